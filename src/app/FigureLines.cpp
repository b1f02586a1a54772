/*
 * Turns text into positioned glyph runs, line by line, and paints those runs. Setting a text
 * compares each line with the stored one, lays out the lines that differ and asks for a repaint of
 * the part that changed. Laying out tries the glyph table first and falls back on a full text
 * layout, whose result can mark more character pairs as plain, so that later lines skip the
 * layout. The table belongs to one font, so a font change rebuilds it before the lines are laid
 * out again.
 */
#include "FigureLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStringView>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

// The glyphs and places a line of known characters takes, one glyph per
// character, each at the one before plus its advance; the width is that of
// the text up to its last character that is not a space, as the layout
// measures it. False if a character has no usable glyph.
template <typename Glyphs, typename PairIsPlain>
bool placeGlyphs(const Glyphs& glyphs, QStringView text, PairIsPlain pairIsPlain, QList<quint32>& indexes,
                 QList<QPointF>& positions, qreal& width, qreal& advance)
{
    // The lists are resized before the characters are checked, so after a false return they hold
    // partial results and must be thrown away.
    indexes.resize(text.size());
    positions.resize(text.size());
    qreal x = 0;
    width = 0;
    int previous = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = int(text[i].unicode()) - Glyphs::first;
        if (c < 0 || c >= Glyphs::count || !glyphs.usable[std::size_t(c)])
            return false;
        if (previous >= 0 && !pairIsPlain(previous, c))
            return false;
        indexes[i] = glyphs.index[std::size_t(c)];
        positions[i] = QPointF(x, glyphs.baseline);
        x += glyphs.advance[std::size_t(c)];
        // With advances of 7, "ab" followed by two spaces gets a width of 14 and an advance of 28.
        if (text[i] != QLatin1Char(' '))
            width = x;
        previous = c;
    }
    advance = x;
    return true;
}

} // namespace

FigureLines::FigureLines(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    learnGlyphs();
}

void FigureLines::learnGlyphs()
{
    // Starting from an empty table also forgets the plain pairs, which were seen in the old font.
    // After either early return below, the font is invalid or no character is usable, so non-empty
    // text goes through the layout.
    glyphs = Glyphs();
    QString ascii;
    for (int c = 0; c < Glyphs::count; ++c)
        ascii += QChar(Glyphs::first + c);
    QTextLayout layout(ascii, font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() || runs.front().positions().isEmpty())
        return;
    const QFontMetricsF metrics(font());
    // A negative bearing means ink outside the glyph's own advance: a smallest bearing of -1.3 is
    // rounded up to 2 and gives a margin of 3.
    glyphs.inkMargin = int(std::ceil(std::max({0.0, -metrics.minLeftBearing(), -metrics.minRightBearing()}))) + 1;
    // The raw font comes from the layout's first run, because the layout may have picked another
    // font than the one asked for.
    glyphs.font = runs.front().rawFont();
    glyphs.baseline = runs.front().positions().front().y();
    const QList<quint32> indexes = glyphs.font.glyphIndexesForString(ascii);
    const QList<QPointF> advances = glyphs.font.advancesForGlyphIndexes(indexes);
    if (indexes.size() != Glyphs::count || advances.size() != Glyphs::count)
        return;
    for (std::size_t c = 0; c < std::size_t(Glyphs::count); ++c) {
        glyphs.index[c] = indexes[qsizetype(c)];
        glyphs.advance[c] = advances[qsizetype(c)].x();
        // Index 0 is the font's missing glyph; a line with such a character is left to the layout,
        // which can take it from another font.
        glyphs.usable[c] = indexes[qsizetype(c)] != 0;
    }
}

bool FigureLines::setFromGlyphs(Line& line, QStringView text) const
{
    if (!glyphs.font.isValid())
        return false;
    if (text.isEmpty()) {
        line.glyphs.clear();
        line.width = line.advance = 0;
        return true;
    }
    QList<quint32> indexes;
    QList<QPointF> positions;
    qreal width = 0, advance = 0;
    // The pair is a cell in a table of 95 by 95: "ab" is 65 * 95 + 66 = 6241.
    const auto known = [this](int a, int b) { return glyphs.plainPairs.test(std::size_t(a * Glyphs::count + b)); };
    // The line is written to only after this succeeds, so a refusal leaves its glyphs as they were
    // for shape() to replace.
    if (!placeGlyphs(glyphs, text, known, indexes, positions, width, advance))
        return false;
    QGlyphRun run;
    run.setRawFont(glyphs.font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    line.glyphs = {run};
    line.width = width;
    line.advance = advance;
    return true;
}

void FigureLines::shape(Line& line, const QString& text)
{
    QTextLayout layout(text, font());
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    line.glyphs = layout.glyphRuns();
    line.width = textLine.isValid() ? textLine.naturalTextWidth() : 0;
    line.advance = textLine.isValid() ? textLine.horizontalAdvance() : 0;

    // Where the layout placed the glyphs as they would be placed from the
    // table, the pairs of this line need no layout from now on.
    if (line.glyphs.size() != 1 || text.size() < 2 || line.glyphs.front().rawFont() != glyphs.font)
        return;
    QList<quint32> indexes;
    QList<QPointF> positions;
    qreal width = 0, advance = 0;
    // Every pair is accepted here, since the aim is to compare the table's placement with the
    // layout's.
    if (!placeGlyphs(glyphs, text, [](int, int) { return true; }, indexes, positions, width, advance))
        return;
    const QGlyphRun& shaped = line.glyphs.front();
    // The comparison is exact and covers the whole line: one kerned pair is enough to keep all the
    // pairs of this line from being learnt.
    if (shaped.glyphIndexes() != indexes || shaped.positions() != positions || width != line.width
        || advance != line.advance)
        return;
    // placeGlyphs() has checked that each character is in the table's range, so these bit
    // positions are valid.
    for (qsizetype i = 1; i < text.size(); ++i)
        glyphs.plainPairs.set(std::size_t((text[i - 1].unicode() - Glyphs::first) * Glyphs::count
                                          + (text[i].unicode() - Glyphs::first)));
}

void FigureLines::layOut(Line& line, const QString& text)
{
    line.text = text;
    if (!setFromGlyphs(line, text))
        shape(line, text);
}

void FigureLines::setText(const QString& text)
{
    if (text == shown)
        return;
    shown = text;

    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('\n'));
    // Splitting an empty text still gives one empty part, so the count is set to zero explicitly.
    const size_t count = text.isEmpty() ? 0 : size_t(parts.size());
    const size_t before = lines.size();
    // Taken before the resize, because top() depends on the number of lines. In a height of 100
    // with a spacing of 16, going from two lines to three moves the top from 34 to 26, and then
    // every line needs repainting.
    const int topBefore = top();
    if (count != before)
        lines.resize(count);
    const bool moved = top() != topBefore;

    for (size_t i = 0; i < count; ++i) {
        Line& line = lines[i];
        const bool fresh = i >= before;
        if (!fresh && line.text == parts[i])
            continue;
        // layOut() overwrites the text and the glyph places, and changedRect() needs the old ones
        // to compare with.
        const Line before = line;
        layOut(line, parts[i].toString());
        if (!moved)
            update(fresh ? lineRect(int(i)) : changedRect(int(i), before, line));
    }
    // Removed lines are not visited by the loop, so their old ink is cleared by a full repaint
    // even where the top stayed at 0.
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
    // Text taller than the widget starts at the upper edge and is cut off at the bottom.
    return std::max(0, (height() - spacing * int(lines.size())) / 2);
}

QRect FigureLines::lineRect(int index) const
{
    const int spacing = QFontMetrics(font()).lineSpacing();
    return {0, top() + index * spacing, width(), spacing};
}

// The two texts must differ. For "12 dB" becoming "15 dB" with advances of 7, one character is
// alike at the start and three at the end, so the change runs from 7 to 14, and a margin of 1
// widens it to 6 to 15.
QRect FigureLines::changedRect(int index, const Line& before, const Line& after) const
{
    const QRect strip = lineRect(index);
    // Places of characters are known where each line is one glyph a character.
    if (before.glyphs.size() != 1 || after.glyphs.size() != 1)
        return strip;
    const QList<QPointF> was = before.glyphs.front().positions();
    const QList<QPointF> is = after.glyphs.front().positions();
    const qsizetype n = before.text.size(), m = after.text.size();
    if (was.size() != n || is.size() != m)
        return strip;
    const qsizetype shorter = std::min(n, m);
    qsizetype first = 0;
    while (first < shorter && before.text[first] == after.text[first])
        ++first;
    qsizetype same = 0; // characters alike at the end
    // The bound keeps the like end from overlapping the like start: for "aa" becoming "aaa" the
    // start takes both characters and none are left for the end.
    while (same < shorter - first && before.text[n - 1 - same] == after.text[m - 1 - same])
        ++same;
    // Where one text is the beginning of the other, only the longer has a glyph at this index.
    qreal from = first < n ? was[first].x() : is[first].x();
    if (first < n && first < m)
        from = std::min(was[first].x(), is[first].x());
    // The change ends where the characters after it stay put, else with the
    // longer of the two texts.
    qreal to = std::max(before.advance, after.advance);
    if (same > 0 && was[n - same].x() == is[m - same].x())
        to = was[n - same].x();
    const int left = int(std::floor(from)) - glyphs.inkMargin;
    const int right = int(std::ceil(to)) + glyphs.inkMargin;
    return QRect(left, strip.top(), right - left, strip.height()).intersected(strip);
}

void FigureLines::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(font()).lineSpacing();
    const int y0 = top();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int y = y0 + int(i) * spacing;
        // Only the lines asked for: changed lines far apart come as one
        // paint, not as every line between them.
        if (!event->region().intersects(QRect(0, y, width(), spacing)))
            continue;
        // The glyph positions already include the baseline, so the run is drawn from the top of
        // its line.
        for (const QGlyphRun& run : lines[i].glyphs)
            painter.drawGlyphRun(QPointF(0, y), run);
    }
}

void FigureLines::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The table must be renewed first, or the lines would be set again from the old font's
        // glyphs.
        learnGlyphs();
        for (Line& line : lines)
            layOut(line, QString(line.text));
        needed = neededSize();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace quilvaron
