#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace quilvaron {

// The newest drawing of a surface, magnified by a whole factor with every
// pixel repeated, on a dark rounded ground. The magnified picture is kept and
// brought up to date only where a new drawing differs from the one before,
// and only that area is repainted; the window is laid out again only when the
// picture changes size.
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
    // Lays image on the ground into grounded[front], opaque, at its own size.
    void ground(const QImage& image);
    // Where grounded[front] differs from the other, in its own pixels.
    QRegion changedArea() const;
    void magnify(const QRect& area);

    QImage grounded[2]; // the newest picture on the ground, and the one before
    int front = 0;
    QImage magnified; // grounded[front], every pixel repeated factor times
    int factor = 1;
    QSize shown;
};

} // namespace quilvaron
