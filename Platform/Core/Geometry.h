/*
 * Float points and rectangles whose tests count both edges as inside; the moving methods change
 * the rectangle in place and return it for chaining.
 */
#pragma once

// Points and rectangles in platform units. A rectangle includes both edge
// pixels: left 0, right 9 is ten pixels wide and Width() says 9.

struct BPoint {
    float x = 0;
    float y = 0;
    BPoint() = default;
    BPoint(float px, float py) : x(px), y(py) {}
    bool operator==(const BPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const BPoint& o) const { return !(*this == o); }
};

struct BRect {
    float left = 0;
    float top = 0;
    // Right below left makes a default rectangle invalid, so it contains no point and intersects
    // nothing.
    float right = -1;
    float bottom = -1;
    BRect() = default;
    BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    bool IsValid() const { return left <= right && top <= bottom; }
    BPoint LeftTop() const { return BPoint(left, top); }
    BPoint RightBottom() const { return BPoint(right, bottom); }
    bool Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    // Shared edges count: 0 to 9 meets 9 to 12 in column 9, but not 10 to 12.
    bool Intersects(const BRect& r) const
    {
        return IsValid() && r.IsValid() && left <= r.right && r.left <= right && top <= r.bottom && r.top <= bottom;
    }
    BRect& OffsetBy(float dx, float dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
    // Positive amounts shrink: 0 to 9 inset by 5 becomes 5 to 4, which is invalid.
    BRect& InsetBy(float dx, float dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
    bool operator==(const BRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const BRect& o) const { return !(*this == o); }
};
