#include "PolylineStroker.h"

#include "PixelBlend.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

// Points further out than this are not drawn.
constexpr double maxReach = 1e6;

// Points that lie this close (in pixels) to the chord that skips them are
// left out: the drawn line moves by no more than that.
constexpr double simplification = 0.03;
constexpr int maxSkipped = 16;

bool nearChord(const QPointF& p, const QPointF& from, const QPointF& to)
{
    const QPointF chord = to - from;
    const QPointF offset = p - from;
    const double cross = chord.x() * offset.y() - chord.y() * offset.x();
    const double lengthSquared = chord.x() * chord.x() + chord.y() * chord.y();
    if (lengthSquared == 0.0)
        return offset.x() * offset.x() + offset.y() * offset.y() <= simplification * simplification;
    // Beyond either end of the chord a point is not on it, whatever its
    // distance to the line through it.
    const double along = chord.x() * offset.x() + chord.y() * offset.y();
    return along >= 0.0 && along <= lengthSquared
        && cross * cross <= simplification * simplification * lengthSquared;
}

inline int floorToInt(float x)
{
    const int i = int(x);
    return x < float(i) ? i - 1 : i;
}

inline int ceilToInt(float x)
{
    return -floorToInt(-x);
}

} // namespace

void PolylineStroker::cover(const QPointF& a, const QPointF& b, double reach, double share, bool antialiased)
{
    const float r = float(reach);
    const float ax = float(a.x());
    const float ay = float(a.y());
    const float dx = float(b.x() - a.x());
    const float dy = float(b.y() - a.y());
    const int x0 = std::max(floorToInt(std::min(ax, ax + dx) - r), 0);
    const int x1 = std::min(ceilToInt(std::max(ax, ax + dx) + r), width - 1);
    const int y0 = std::max(floorToInt(std::min(ay, ay + dy) - r), 0);
    const int y1 = std::min(ceilToInt(std::max(ay, ay + dy) + r), height - 1);
    if (x0 > x1 || y0 > y1)
        return;
    const float lengthSquared = dx * dx + dy * dy;
    const float inverse = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
    const float scale = float(share);
    const float rr = r * r;
    float* const cells = coverage.data();
    std::uint32_t* const marks = stamps.data();
    int* const queue = touched.data();
    const std::uint32_t stamp = current;
    const int stride = width;
    std::size_t queued = touchedCount;

    // Sweeping along the segment's longer side, only the pixels across it
    // whose centres are within reach of the part of the segment near the
    // sweep position can be covered: a few per step.
    const bool columnwise = std::abs(dx) >= std::abs(dy);
    const float along = columnwise ? dx : dy;
    const float start = columnwise ? ax : ay;
    const float otherStart = columnwise ? ay : ax;
    const float otherDelta = columnwise ? dy : dx;
    const float alongInverse = along != 0.0f ? 1.0f / along : 0.0f;
    const int sweepFirst = columnwise ? x0 : y0;
    const int sweepLast = columnwise ? x1 : y1;
    const int acrossLow = columnwise ? y0 : x0;
    const int acrossHigh = columnwise ? y1 : x1;

    for (int sweep = sweepFirst; sweep <= sweepLast; ++sweep) {
        const float centre = float(sweep) + 0.5f - start;
        float ta = 0.0f;
        float tb = 1.0f;
        if (along != 0.0f) {
            ta = std::clamp((centre - r) * alongInverse, 0.0f, 1.0f);
            tb = std::clamp((centre + r) * alongInverse, 0.0f, 1.0f);
        }
        const float ua = otherStart + ta * otherDelta;
        const float ub = otherStart + tb * otherDelta;
        const int first = std::max(acrossLow, floorToInt(std::min(ua, ub) - r));
        const int last = std::min(acrossHigh, ceilToInt(std::max(ua, ub) + r));
        // The pixel centre relative to the segment's start, stepped along
        // rather than converted from the pixel's index each time.
        const float offsetAcross = float(first) + 0.5f - (columnwise ? ay : ax);
        const float stepX = columnwise ? 0.0f : 1.0f;
        const float stepY = columnwise ? 1.0f : 0.0f;
        float px = columnwise ? centre : offsetAcross;
        float py = columnwise ? offsetAcross : centre;
        int index = columnwise ? first * stride + sweep : sweep * stride + first;
        const int indexStep = columnwise ? stride : 1;
        for (int step = first; step <= last; ++step, px += stepX, py += stepY, index += indexStep) {
            const float t = std::clamp((px * dx + py * dy) * inverse, 0.0f, 1.0f);
            const float ex = px - t * dx;
            const float ey = py - t * dy;
            const float distanceSquared = ex * ex + ey * ey;
            if (distanceSquared >= rr)
                continue;
            const float c = antialiased ? std::min(r - std::sqrt(distanceSquared), 1.0f) * scale : 1.0f;
            if (marks[index] != stamp) {
                marks[index] = stamp;
                cells[index] = c;
                queue[queued++] = index;
            } else if (c > cells[index]) {
                cells[index] = c;
            }
        }
    }
    touchedCount = queued;
}

void PolylineStroker::stroke(QImage& target, const QPointF* points, int count, double penWidth, const Paint& paint,
                             double opacity, bool antialiased)
{
    if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied || count < 2
        || !(penWidth > 0.0) || !(opacity > 0.0))
        return;
    for (int i = 0; i < count; ++i)
        if (!(std::abs(points[i].x()) <= maxReach) || !(std::abs(points[i].y()) <= maxReach))
            return;

    if (target.width() != width || target.height() != height) {
        width = target.width();
        height = target.height();
        coverage.assign(std::size_t(width) * std::size_t(height), 0.0f);
        stamps.assign(coverage.size(), 0);
        // Each pixel is queued at most once per polyline.
        touched.assign(coverage.size(), 0);
        current = 0;
    }
    if (++current == 0) { // the stamps wrapped round: start them afresh
        std::fill(stamps.begin(), stamps.end(), 0);
        current = 1;
    }
    touchedCount = 0;

    // Pens thinner than a pixel are drawn a pixel wide, fainter.
    const double drawn = std::max(penWidth, 1.0);
    const double reach = antialiased ? drawn / 2 + 0.5 : drawn / 2;
    const double share = penWidth / drawn;
    // Long runs of tiny, nearly straight segments (a smooth curve finely
    // divided) are drawn as the few chords that stay within a small
    // fraction of a pixel of them.
    int anchor = 0;
    while (anchor < count - 1) {
        int end = anchor + 1;
        while (end + 1 < count && end - anchor <= maxSkipped) {
            bool straight = true;
            for (int k = anchor + 1; k <= end && straight; ++k)
                straight = nearChord(points[k], points[anchor], points[end + 1]);
            if (!straight)
                break;
            ++end;
        }
        cover(points[anchor], points[end], reach, share, antialiased);
        anchor = end;
    }

    const auto strength = float(std::clamp(opacity, 0.0, 1.0));
    const QPointF along = paint.to - paint.from;
    const double alongSquared = along.x() * along.x() + along.y() * along.y();
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (std::size_t i = 0; i < touchedCount; ++i) {
        const int index = touched[i];
        const int x = index % width;
        const int y = index / width;
        QRgb colour = paint.solid;
        if (paint.ramp) {
            const double t = alongSquared > 0.0 ? ((x + 0.5 - paint.from.x()) * along.x()
                                                   + (y + 0.5 - paint.from.y()) * along.y())
                    / alongSquared
                                                : 0.0;
            colour = paint.ramp[int(std::lround(std::clamp(t, 0.0, 1.0) * 255.0))];
        }
        auto* pixel = reinterpret_cast<QRgb*>(bits + y * stride) + x;
        *pixel = blendOver(*pixel, colour, coverage[std::size_t(index)] * strength);
    }
}

} // namespace quilvaron
