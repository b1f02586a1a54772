#include "FigureLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStringView>

#include <algorithm>
#include <cmath>

namespace quilvaron {

FigureLines::FigureLines(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FigureLines::layOut(Line& line, const QString& text) const
{
    line.layout.setText(text);
    line.layout.prepare(QTransform(), font());
    line.width = line.layout.size().width();
}

void FigureLines::setText(const QString& text)
{
    if (text == shown)
        return;
    shown = text;

    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('\n'));
    const size_t count = text.isEmpty() ? 0 : size_t(parts.size());
    const size_t before = lines.size();
    const int topBefore = top();
    if (count != before)
        lines.resize(count);
    const bool moved = top() != topBefore;

    for (size_t i = 0; i < count; ++i) {
        Line& line = lines[i];
        const bool fresh = i >= before;
        if (!fresh && line.layout.text() == parts[i])
            continue;
        layOut(line, parts[i].toString());
        if (!moved)
            update(lineRect(int(i)));
    }
    if (moved || count < before)
        update();

    const QSize size = neededSize();
    if (size != needed) {
        needed = size;
        updateGeometry();
    }
}

QSize FigureLines::neededSize() const
{
    qreal widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    return {int(std::ceil(widest)), QFontMetrics(font()).lineSpacing() * int(lines.size())};
}

QSize FigureLines::sizeHint() const
{
    return needed;
}

QSize FigureLines::minimumSizeHint() const
{
    return needed;
}

int FigureLines::top() const
{
    // Centred vertically, as a label centres its text.
    const int spacing = QFontMetrics(font()).lineSpacing();
    return std::max(0, (height() - spacing * int(lines.size())) / 2);
}

QRect FigureLines::lineRect(int index) const
{
    const int spacing = QFontMetrics(font()).lineSpacing();
    return {0, top() + index * spacing, width(), spacing};
}

void FigureLines::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(font()).lineSpacing();
    const int y0 = top();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int y = y0 + int(i) * spacing;
        if (y + spacing < event->rect().top() || y > event->rect().bottom())
            continue;
        painter.drawStaticText(QPointF(0, y), lines[i].layout);
    }
}

void FigureLines::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        for (Line& line : lines)
            layOut(line, line.layout.text());
        needed = neededSize();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace quilvaron
