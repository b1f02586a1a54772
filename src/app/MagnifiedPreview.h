#pragma once

#include <QImage>
#include <QWidget>

namespace quilvaron {

// The newest drawing of a surface, magnified by a whole factor with every
// pixel repeated, on a dark rounded ground. The picture is laid on the ground
// at its own size, and magnified only as it is painted: a new picture
// repaints only the area it covers, and the window is laid out again only
// when that area changes size.
class MagnifiedPreview : public QWidget {
public:
    explicit MagnifiedPreview(QWidget* parent = nullptr);

    void setImage(const QImage& image, int factor);

    // The magnified picture's size (empty before the first), and where it lies.
    QSize shownSize() const { return shown; }
    QRect imageRect() const;

    // The window makes room for the whole picture, as for a label's.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage grounded; // the picture on the ground, opaque, at its own size
    QSize shown;
};

} // namespace quilvaron
