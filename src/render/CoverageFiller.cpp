#include "CoverageFiller.h"

#include "PixelBlend.h"

#include <QImage>
#include <QRectF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quilvaron {
namespace {

// Largest distance, in pixels, between an arc and its chords (before they
// are moved out to keep the enclosed area).
constexpr double flatness = 0.02;
constexpr int maxChordsPerQuarter = 16;
// Signed coverage in the masks: this value is a wholly covered pixel.
constexpr int fullCoverage = 4096;
// Shapes are placed on a grid of 1 / phases px.
constexpr int phases = 32;
// Shapes whose corner rows hold more pixels, or that lie further out, are
// not drawn.
constexpr double maxCornerPixels = 65536.0;
constexpr double maxReach = 1e7;
// Beyond this many kept masks (about a megabyte at the sizes the bar look
// draws) all are dropped.
constexpr std::size_t maxMasks = 4096;
// The table of masks starts this small and grows as they come.
constexpr std::size_t initialSlots = 64;

inline int floorToInt(double x)
{
    const int i = int(x);
    return x < i ? i - 1 : i;
}

inline int ceilToInt(double x)
{
    return -floorToInt(-x);
}

inline double onGrid(double x)
{
    return std::round(x * phases) / phases;
}

// The sub-pixel phase of a value on the grid, 0..phases-1.
inline int phaseOf(double onGridValue)
{
    // A whole number already: the value lies on the grid.
    return int((onGridValue - std::floor(onGridValue)) * phases);
}

// Integral of clamp(v, 0, 1) from 0 to u.
inline double rampIntegral(double u)
{
    if (u <= 0.0)
        return 0.0;
    if (u < 1.0)
        return 0.5 * u * u;
    return u - 0.5;
}

// alpha: coverage times opacity, 0..255.
inline void blendPixel(QRgb& pixel, QRgb colour, unsigned alpha)
{
    if (alpha == 0)
        return;
    if (alpha >= 255 && qAlpha(colour) == 255) {
        pixel = colour;
        return;
    }
    const QRgb source = alpha >= 255 ? colour : scaleChannels(colour, alpha);
    // Most pixels a shape covers are still clear, and stay as exact without
    // the sum.
    pixel = pixel == 0 ? source : source + scaleChannels(pixel, 255u - qAlpha(source));
}

// A radius between 0 and limit; anything not a positive number is 0.
inline double clampedRadius(double radius, double limit)
{
    return radius > 0.0 ? std::min(radius, limit) : 0.0;
}

inline unsigned toByte(double fraction)
{
    return unsigned(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0));
}

inline QRgb colourAt(const CoverageFiller::Paint& paint, int column, QRgb rowColour)
{
    return paint.byColumn ? paint.byColumn[column] : rowColour;
}

// The rows a Top mask holds: from the one holding the top edge (at anchor
// within it) through the top corners.
inline int topMaskRows(double anchor, double ry)
{
    return ceilToInt(anchor + ry);
}

// The first row of a Bottom mask, relative to the one holding the bottom edge.
inline int bottomMaskFirstRow(double anchor, double ry)
{
    return floorToInt(anchor - ry);
}

} // namespace

const std::vector<QPointF>& CoverageFiller::unitQuarter(double radius)
{
    if (radius == quarterRadius)
        return quarter;
    quarterRadius = radius;
    int chords = 1;
    if (radius > flatness) {
        const double step = 2.0 * std::acos(1.0 - flatness / radius);
        chords = std::clamp(ceilToInt(std::numbers::pi / 2.0 / step), 1, maxChordsPerQuarter);
    }
    // (sin, cos) of the angles i / chords of a quarter turn, pushed out so
    // that the chords enclose as much area as the arc.
    const double step = std::numbers::pi / 2.0 / chords;
    const double outward = std::sqrt(step / std::sin(step));
    quarter.resize(std::size_t(chords) + 1);
    for (int i = 0; i <= chords; ++i)
        quarter[std::size_t(i)] = QPointF(std::sin(step * i), std::cos(step * i)) * outward;
    return quarter;
}

void CoverageFiller::addRowCrossing(int row, double xFrom, double xTo, double signedHeight)
{
    float* line = cells.data() + std::size_t(row - firstRow) * std::size_t(columns + 1);
    const double lo = std::min(xFrom, xTo);
    const double hi = std::max(xFrom, xTo);
    const int cell = floorToInt(lo);

    // Most crossings stay inside one cell: the area right of the edge is
    // then set by the crossing's mean position in it.
    if (cell >= 0 && hi <= cell + 1.0) {
        const double inside = 0.5 * (lo + hi) - cell;
        line[cell] += float(signedHeight * (1.0 - inside));
        if (cell < columns)
            line[cell + 1] += float(signedHeight * inside);
        return;
    }

    // Share of cell c's band lying right of the edge: 0 left of it, 1 beyond.
    const double width = hi - lo;
    auto rightShare = [&](int c) { return (rampIntegral(c + 1 - lo) - rampIntegral(c + 1 - hi)) / width; };
    const int first = std::max(cell, 0);
    const int last = std::min(floorToInt(hi) + 1, columns);
    double previous = 0.0;
    for (int c = first; c <= last; ++c) {
        const double share = c == last ? 1.0 : rightShare(c);
        line[c] += float(signedHeight * (share - previous));
        previous = share;
    }
}

void CoverageFiller::addEdge(QPointF from, QPointF to)
{
    if (from.y() == to.y())
        return;
    const double direction = from.y() < to.y() ? 1.0 : -1.0;
    if (from.y() > to.y())
        std::swap(from, to);
    const int startRow = std::max(floorToInt(from.y()), firstRow);
    const int endRow = std::min(ceilToInt(to.y()), firstRow + rows);
    if (startRow >= endRow)
        return;
    const double slope = (to.x() - from.x()) / (to.y() - from.y());
    for (int row = startRow; row < endRow; ++row) {
        const double bandTop = std::max(from.y(), double(row));
        const double bandBottom = std::min(to.y(), double(row + 1));
        addRowCrossing(row, from.x() + (bandTop - from.y()) * slope, from.x() + (bandBottom - from.y()) * slope,
                       direction * (bandBottom - bandTop));
    }
}

// The chords of one corner, in clockwise order (y grows downwards): 0 is the
// top right corner, 1 the bottom right, 2 the bottom left, 3 the top left.
void CoverageFiller::addCorner(QPointF centre, double rx, double ry, int which)
{
    const std::vector<QPointF>& unit = unitQuarter(std::max(rx, ry));
    auto point = [&](const QPointF& u) {
        switch (which) {
        case 0:
            return QPointF(centre.x() + rx * u.x(), centre.y() - ry * u.y());
        case 1:
            return QPointF(centre.x() + rx * u.y(), centre.y() + ry * u.x());
        case 2:
            return QPointF(centre.x() - rx * u.x(), centre.y() + ry * u.y());
        default:
            return QPointF(centre.x() - rx * u.y(), centre.y() - ry * u.x());
        }
    };
    QPointF previous = point(unit.front());
    for (std::size_t i = 1; i < unit.size(); ++i) {
        const QPointF next = point(unit[i]);
        addEdge(previous, next);
        previous = next;
    }
}

CoverageFiller::Mask CoverageFiller::buildMask(const MaskKey& key)
{
    // The shape in coordinates whose origin is the pixel holding the anchor
    // edge (the top, or for Bottom the bottom) and the left edge. Its sides run
    // on past the rows of the mask, as if the shape went on straight.
    const double left = double(key.phaseX) / phases;
    const double right = left + key.width;
    const double anchor = double(key.phaseY) / phases;
    double upper = 0.0; // where the sides begin
    double lower = 0.0; // and end
    if (key.part == Part::Top) {
        firstRow = 0;
        rows = topMaskRows(anchor, key.ry);
        upper = anchor + key.ry;
        lower = rows + 1.0;
    } else {
        firstRow = bottomMaskFirstRow(anchor, key.ry);
        rows = ceilToInt(anchor) - firstRow;
        upper = firstRow - 1.0;
        lower = anchor - key.ry;
    }
    columns = ceilToInt(right);
    cells.assign(std::size_t(rows) * std::size_t(columns + 1), 0.0f);
    if (key.part == Part::Top) {
        addCorner(QPointF(left + key.rx, upper), key.rx, key.ry, 3);
        addCorner(QPointF(right - key.rx, upper), key.rx, key.ry, 0);
    } else {
        addCorner(QPointF(right - key.rx, lower), key.rx, key.ry, 1);
        addCorner(QPointF(left + key.rx, lower), key.rx, key.ry, 2);
    }
    addEdge(QPointF(right, upper), QPointF(right, lower));
    addEdge(QPointF(left, lower), QPointF(left, upper));

    Mask built;
    built.firstRow = firstRow;
    built.rows = rows;
    built.columns = columns;
    built.offset = store.size();
    store.resize(built.offset + std::size_t(rows) * std::size_t(columns));
    for (int r = 0; r < rows; ++r) {
        const float* line = cells.data() + std::size_t(r) * std::size_t(columns + 1);
        std::int16_t* out = store.data() + built.offset + std::size_t(r) * std::size_t(columns);
        float sum = 0.0f;
        for (int c = 0; c < columns; ++c) {
            sum += line[c];
            out[c] = std::int16_t(std::lround(std::clamp(sum, -2.0f, 2.0f) * fullCoverage));
        }
    }
    return built;
}

// The rows of a shape whose corner masks meet, relative to its top row: those
// only the top mask reaches, then those both reach, then those only the
// bottom mask reaches. Each mask holds the shape as if it went on straight
// past its rows, so adding them where both reach counts the straight strip
// between the sides twice; left and right are the sides, relative to the
// left column. The two corner masks are made for this only and not kept.
CoverageFiller::Mask CoverageFiller::buildWholeMask(const MaskKey& top, const MaskKey& bottom, int rowsApart,
                                                    double left, double right)
{
    const std::size_t kept = store.size();
    const Mask upper = buildMask(top);
    const Mask lower = buildMask(bottom);
    const int lowerBegin = rowsApart + lower.firstRow;
    const int columns = upper.columns;
    Mask whole;
    whole.rows = lowerBegin + lower.rows;
    whole.columns = columns;
    joined.assign(std::size_t(whole.rows) * std::size_t(columns), 0);
    for (int y = 0; y < whole.rows; ++y) {
        std::int16_t* out = joined.data() + std::size_t(y) * std::size_t(columns);
        const bool inUpper = y < upper.rows;
        const bool inLower = y >= lowerBegin;
        const std::int16_t* a = inUpper ? rowOf(upper, y) : nullptr;
        const std::int16_t* b = inLower ? rowOf(lower, y - lowerBegin) : nullptr;
        for (int c = 0; c < columns; ++c) {
            if (a && b) {
                const double strip = std::max(0.0, std::min(right, c + 1.0) - std::max(left, double(c)));
                out[c] = std::int16_t(a[c] + b[c] + int(std::lround(strip * fullCoverage)));
            } else {
                out[c] = a ? a[c] : b[c];
            }
        }
    }
    store.resize(kept);
    whole.offset = kept;
    store.insert(store.end(), joined.begin(), joined.end());
    return whole;
}

CoverageFiller::Slot& CoverageFiller::place(const MaskKey& key)
{
    std::uint64_t h = std::uint64_t(key.phaseX) | std::uint64_t(key.phaseY) << 8 | std::uint64_t(key.part) << 16
        | std::uint64_t(std::uint32_t(key.span)) << 24;
    for (const double value : {key.width, key.rx, key.ry})
        h = (h ^ std::bit_cast<std::uint64_t>(value)) * 0x100000001b3ull;
    const std::size_t last = table.size() - 1;
    for (std::size_t i = std::size_t(h ^ (h >> 29)) & last;; i = (i + 1) & last) {
        if (!table[i].used || table[i].key == key)
            return table[i];
    }
}

void CoverageFiller::keep(const MaskKey& key, const Mask& built)
{
    Slot& slot = place(key);
    slot.key = key;
    slot.mask = built;
    slot.used = true;
    ++maskCount;
    // At most half the places are used, so that a search ends soon.
    if (2 * maskCount <= table.size())
        return;
    std::vector<Slot> old(2 * table.size());
    old.swap(table);
    for (const Slot& kept : old)
        if (kept.used)
            place(kept.key) = kept;
}

CoverageFiller::Mask CoverageFiller::mask(const MaskKey& key)
{
    if (const Slot& found = place(key); found.used)
        return found.mask;
    const Mask built = buildMask(key);
    keep(key, built);
    return built;
}

void CoverageFiller::forgetMasks()
{
    std::fill(table.begin(), table.end(), Slot());
    maskCount = 0;
    store.clear();
}

namespace {

// Blends rows [rowBegin, rowEnd) of columns [column, column + columns),
// clipped to the image, with the signed coverage of each row that
// coverageRow(row) points to (fullCoverage is wholly covered).
template <typename CoverageRow>
void blendCoverage(QImage& target, int column, int columns, int rowBegin, int rowEnd,
                   const CoverageFiller::Paint& paint, double opacity, CoverageRow coverageRow)
{
    const unsigned strength = toByte(opacity);
    const int firstColumn = std::max(column, 0);
    const int endColumn = std::min(column + columns, target.width());
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, target.height());
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int y = rowBegin; y < rowEnd; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(bits + y * stride);
        const auto* coverage = coverageRow(y) - column;
        const QRgb rowColour = paint.byRow ? paint.byRow[y] : paint.solid;
        auto alphaAt = [&](int x) {
            const auto amount = unsigned(std::min(std::abs(int(coverage[x])), fullCoverage));
            return (amount * strength + fullCoverage / 2) / fullCoverage;
        };
        if (paint.byColumn) {
            for (int x = firstColumn; x < endColumn; ++x)
                blendPixel(pixels[x], paint.byColumn[x], alphaAt(x));
        } else {
            for (int x = firstColumn; x < endColumn; ++x)
                blendPixel(pixels[x], rowColour, alphaAt(x));
        }
    }
}

} // namespace

void CoverageFiller::blendStraightRows(QImage& target, double left, double right, int rowBegin, int rowEnd,
                                       const Paint& paint, double opacity)
{
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, target.height());
    const int firstColumn = std::max(floorToInt(left), 0);
    const int lastColumn = std::min(ceilToInt(right), target.width()) - 1;
    if (rowBegin >= rowEnd || firstColumn > lastColumn)
        return;
    const unsigned inner = toByte(opacity);
    auto edgeAlpha = [&](int x) { return toByte(opacity * (std::min(right, x + 1.0) - std::max(left, double(x)))); };
    const unsigned leftAlpha = edgeAlpha(firstColumn);
    const unsigned rightAlpha = edgeAlpha(lastColumn);
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int y = rowBegin; y < rowEnd; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(bits + y * stride);
        const QRgb rowColour = paint.byRow ? paint.byRow[y] : paint.solid;
        blendPixel(pixels[firstColumn], colourAt(paint, firstColumn, rowColour), leftAlpha);
        if (lastColumn == firstColumn)
            continue;
        blendPixel(pixels[lastColumn], colourAt(paint, lastColumn, rowColour), rightAlpha);
        // The columns between are wholly covered.
        if (paint.byColumn) {
            for (int x = firstColumn + 1; x < lastColumn; ++x)
                blendPixel(pixels[x], paint.byColumn[x], inner);
        } else if (inner == 255 && qAlpha(rowColour) == 255) {
            std::fill(pixels + firstColumn + 1, pixels + lastColumn, rowColour);
        } else if (inner > 0) {
            // The same source for every pixel of the row, worked out once.
            const QRgb source = inner >= 255 ? rowColour : scaleChannels(rowColour, inner);
            const unsigned keep = 255u - qAlpha(source);
            for (int x = firstColumn + 1; x < lastColumn; ++x)
                pixels[x] = pixels[x] == 0 ? source : source + scaleChannels(pixels[x], keep);
        }
    }
}

void CoverageFiller::fillRoundedRect(QImage& target, const QRectF& rect, double radiusX, double radiusY,
                                     const Paint& paint, double opacity)
{
    if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied || !(rect.width() > 0.0)
        || !(rect.height() > 0.0) || !(opacity > 0.0))
        return;
    if (!(std::abs(rect.left()) <= maxReach) || !(std::abs(rect.top()) <= maxReach)
        || !(std::abs(rect.bottom()) <= maxReach) || !(rect.width() <= maxReach))
        return;
    const double width = rect.width();
    const double left = onGrid(rect.left());
    const double right = left + width;
    const double top = onGrid(rect.top());
    const double bottom = onGrid(rect.bottom());
    const double height = bottom - top;
    if (!(height > 0.0) || right <= 0.0 || left >= target.width() || bottom <= 0.0 || top >= target.height())
        return;
    const double rx = clampedRadius(radiusX, width / 2);
    const double ry = clampedRadius(radiusY, height / 2);
    if ((width + 2.0) * (ry + 2.0) > maxCornerPixels)
        return;

    // A shape may add two masks at once, so make room for them first.
    if (maskCount + 2 > maxMasks)
        forgetMasks();
    if (table.empty())
        table.resize(initialSlots);
    const int column = floorToInt(left);
    const int topRow = floorToInt(top);
    const int bottomRow = floorToInt(bottom);
    const MaskKey topKey{width, rx, ry, Part::Top, phaseOf(left), phaseOf(top)};
    const MaskKey bottomKey{width, rx, ry, Part::Bottom, phaseOf(left), phaseOf(bottom)};
    const int upperEnd = topRow + topMaskRows(double(topKey.phaseY) / phases, ry);
    const int lowerBegin = bottomRow + bottomMaskFirstRow(double(bottomKey.phaseY) / phases, ry);

    if (upperEnd <= lowerBegin) {
        const Mask upper = mask(topKey);
        const Mask lower = mask(bottomKey);
        blendCoverage(target, column, upper.columns, topRow, upperEnd, paint, opacity,
                      [&](int y) { return rowOf(upper, y - topRow); });
        blendStraightRows(target, left, right, upperEnd, lowerBegin, paint, opacity);
        blendCoverage(target, column, lower.columns, lowerBegin, lowerBegin + lower.rows, paint, opacity,
                      [&](int y) { return rowOf(lower, y - lowerBegin); });
        return;
    }
    // A shape so low that its corner rows meet is kept whole.
    const MaskKey wholeKey{width, rx, ry, Part::Whole, topKey.phaseX, topKey.phaseY, int(std::lround(height * phases))};
    Mask whole;
    if (const Slot& found = place(wholeKey); found.used) {
        whole = found.mask;
    } else {
        whole = buildWholeMask(topKey, bottomKey, bottomRow - topRow, left - column, right - column);
        keep(wholeKey, whole);
    }
    blendCoverage(target, column, whole.columns, topRow, topRow + whole.rows, paint, opacity,
                  [&](int y) { return rowOf(whole, y - topRow); });
}

} // namespace quilvaron
