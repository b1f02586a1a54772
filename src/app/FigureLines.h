#pragma once

#include <QStaticText>
#include <QString>
#include <QWidget>

#include <vector>

namespace quilvaron {

// Lines of plain text that change many times a second, such as the figures of
// the diagnostics window. Each line keeps its own layout until its text
// changes; setting the text it already shows does nothing, a changed line
// repaints only its own strip, and the window is laid out again only when the
// size the lines need has changed.
class FigureLines : public QWidget {
public:
    explicit FigureLines(QWidget* parent = nullptr);

    // Lines are separated by "\n".
    void setText(const QString& text);
    QString text() const { return shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QStaticText layout;
        qreal width = 0;
    };

    void layOut(Line& line, const QString& text) const;
    QRect lineRect(int index) const;
    int top() const;
    QSize neededSize() const;

    QString shown;
    std::vector<Line> lines;
    QSize needed;
};

} // namespace quilvaron
