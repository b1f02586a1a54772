/*
 * Gives points, sizes and rectangles as plain values, with the arithmetic on them. A rectangle's
 * width or height may be negative, so the minimum and maximum functions compare both edges, and
 * the hit, overlap and standardizing functions build on them instead of trusting the origin to be
 * the lowest corner.
 */
#pragma once

// Core Graphics geometry in points, origin at the bottom left, y upwards.

#include <algorithm>
#include <cmath>

namespace quilvaron::quartz {

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    // Compares fields, not areas: a rectangle of negative width differs from its standardized
    // form, so CALayer::setFrame() standardizes before it compares.
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{x, y}, {width, height}}; }

// With x 10 and width -4 the edges are 10 and 6, so the minimum is 6 and the maximum 10.
inline CGFloat CGRectGetMinX(const CGRect& r) { return std::min(r.origin.x, r.origin.x + r.size.width); }
inline CGFloat CGRectGetMaxX(const CGRect& r) { return std::max(r.origin.x, r.origin.x + r.size.width); }
// Needs no ordering of the edges: 10 + -4 / 2 is 8, midway between 6 and 10.
inline CGFloat CGRectGetMidX(const CGRect& r) { return r.origin.x + r.size.width / 2; }
inline CGFloat CGRectGetMinY(const CGRect& r) { return std::min(r.origin.y, r.origin.y + r.size.height); }
inline CGFloat CGRectGetMaxY(const CGRect& r) { return std::max(r.origin.y, r.origin.y + r.size.height); }
inline CGFloat CGRectGetMidY(const CGRect& r) { return r.origin.y + r.size.height / 2; }
inline CGFloat CGRectGetWidth(const CGRect& r) { return std::abs(r.size.width); }
inline CGFloat CGRectGetHeight(const CGRect& r) { return std::abs(r.size.height); }

inline CGRect CGRectStandardize(const CGRect& r)
{
    return CGRectMake(CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetWidth(r), CGRectGetHeight(r));
}

// The point lies in the rectangle: minimum edges inclusive, maximum edges exclusive.
inline bool CGRectContainsPoint(const CGRect& r, const CGPoint& p)
{
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

// The rectangles share an area; an empty rectangle intersects nothing.
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b)
{
    // The comparisons below would accept a zero-width rectangle at x 5 inside one from 0 to 10,
    // since 5 < 10 and 0 < 5.
    if (a.size.width == 0 || a.size.height == 0 || b.size.width == 0 || b.size.height == 0)
        return false;
    // Strict, so rectangles that only touch share nothing: 0 to 10 and 10 to 20 fail at 10 < 10.
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a)
        && CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}

inline CGRect CGRectOffset(const CGRect& r, CGFloat dx, CGFloat dy)
{
    // Moves the origin alone; a negative size keeps its sign.
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

} // namespace quilvaron::quartz
