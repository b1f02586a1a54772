#pragma once

// AppKit geometry: the same types as Core Graphics, in points, with the origin
// at the bottom left of the primary screen and y pointing up.

#include "quartz/CGGeometry.h"

namespace quilvaron::appkit {

using CGFloat = quartz::CGFloat;
using NSPoint = quartz::CGPoint;
using NSSize = quartz::CGSize;
using NSRect = quartz::CGRect;

inline constexpr NSPoint NSZeroPoint{};
inline constexpr NSSize NSZeroSize{};
inline constexpr NSRect NSZeroRect{};

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) { return {x, y}; }
inline NSSize NSMakeSize(CGFloat width, CGFloat height) { return {width, height}; }
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return quartz::CGRectMake(x, y, width, height); }

inline CGFloat NSMinX(const NSRect& r) { return quartz::CGRectGetMinX(r); }
inline CGFloat NSMaxX(const NSRect& r) { return quartz::CGRectGetMaxX(r); }
inline CGFloat NSMidX(const NSRect& r) { return quartz::CGRectGetMidX(r); }
inline CGFloat NSMinY(const NSRect& r) { return quartz::CGRectGetMinY(r); }
inline CGFloat NSMaxY(const NSRect& r) { return quartz::CGRectGetMaxY(r); }
inline CGFloat NSMidY(const NSRect& r) { return quartz::CGRectGetMidY(r); }
inline CGFloat NSWidth(const NSRect& r) { return quartz::CGRectGetWidth(r); }
inline CGFloat NSHeight(const NSRect& r) { return quartz::CGRectGetHeight(r); }

inline bool NSIsEmptyRect(const NSRect& r) { return !(r.size.width > 0 && r.size.height > 0); }

// Minimum edges inclusive, maximum edges exclusive.
inline bool NSPointInRect(const NSPoint& p, const NSRect& r) { return quartz::CGRectContainsPoint(r, p); }

// False when either rectangle has no width or no height.
inline bool NSIntersectsRect(const NSRect& a, const NSRect& b)
{
    if (NSIsEmptyRect(a) || NSIsEmptyRect(b))
        return false;
    return quartz::CGRectIntersectsRect(a, b);
}

struct NSEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    friend bool operator==(const NSEdgeInsets&, const NSEdgeInsets&) = default;
};

inline constexpr NSEdgeInsets NSEdgeInsetsZero{};

inline NSEdgeInsets NSEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right)
{
    return {top, left, bottom, right};
}

} // namespace quilvaron::appkit
