// Shapes as signed distances, paints, and the fill that blends them onto a canvas.
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace qvpics {
namespace {

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Widens a box by `by` on every side, to make room for stroke half widths and soft edges.
Bounds grow(Bounds b, float by) { return {b.left - by, b.top - by, b.right + by, b.bottom + by}; }

// Smallest box holding all the points. It starts from the first point, so the list needs at least
// one.
Bounds around(const std::vector<Point>& points) {
    Bounds b{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const Point& p : points) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

// Projects p onto the line through a and b, clamps the parameter t to 0..1 so the nearest point
// stays on the segment, and measures to that point. A zero-length segment takes t = 0, which gives
// the distance to a. For a=(0,0), b=(10,0) and p=(15,3), t clamps from 1.5 to 1, so the result is
// length(5,3), about 5.83.
float segmentDistance(Point p, Point a, Point b) {
    float abx = b.x - a.x, aby = b.y - a.y;
    float apx = p.x - a.x, apy = p.y - a.y;
    float lengthSquared = abx * abx + aby * aby;
    float t = lengthSquared > 0 ? std::clamp((apx * abx + apy * aby) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return length(apx - abx * t, apy - aby * t);
}

}  // namespace

Shape circle(Point centre, float radius) {
    return {{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius},
            [=](Point p) { return length(p.x - centre.x, p.y - centre.y) - radius; }};
}

Shape ellipse(Point centre, float radiusX, float radiusY) {
    // Distance in the unit circle's space, scaled back by the smaller radius: close
    // enough at the edge for smooth edges.
    float smaller = std::min(radiusX, radiusY);
    return {{centre.x - radiusX, centre.y - radiusY, centre.x + radiusX, centre.y + radiusY}, [=](Point p) {
                return (length((p.x - centre.x) / radiusX, (p.y - centre.y) / radiusY) - 1.0f) * smaller;
            }};
}

Shape roundedRect(float left, float top, float right, float bottom, float radius) {
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // hx and hy are the half sizes of the inner box whose corners are the centres of the rounding
    // circles. Measuring to that box and then subtracting the radius rounds the corners. For the
    // square 0..10 with radius 0, the point (12,5) gives qx=2 and qy=-5, so the distance is 2. The
    // centre (5,5) gives -5, the distance to the nearest side, negated.
    float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    return {{left, top, right, bottom}, [=](Point p) {
                float qx = std::abs(p.x - cx) - hx, qy = std::abs(p.y - cy) - hy;
                return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
            }};
}

Shape rect(float left, float top, float right, float bottom) { return roundedRect(left, top, right, bottom, 0); }

Shape segment(Point from, Point to, float halfWidth) {
    // The endpoints' box grown by the half width covers the round caps.
    return {grow(around({from, to}), halfWidth), [=](Point p) { return segmentDistance(p, from, to) - halfWidth; }};
}

Shape polygon(std::vector<Point> corners) {
    Bounds bounds = around(corners);
    return {bounds, [corners = std::move(corners)](Point p) {
                float nearest = 1e30f;
                bool inside = false;
                // j trails i and starts at the last corner, so each pass visits one edge and the
                // last pass closes the polygon.
                for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                    const Point& a = corners[i];
                    const Point& b = corners[j];
                    nearest = std::min(nearest, segmentDistance(p, a, b));
                    bool crosses = (a.y > p.y) != (b.y > p.y);
                    // Even-odd rule: inside toggles for each edge that straddles p's height and
                    // crosses the ray to the right of p. The division runs only when the edge
                    // crosses, so b.y never equals a.y there.
                    if (crosses && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
                }
                // The size is the distance to the nearest edge and the sign comes from the
                // crossing count, so concave corners and either winding both work.
                return inside ? -nearest : nearest;
            }};
}

Shape polyline(std::vector<Point> points, float halfWidth) {
    Bounds bounds = grow(around(points), halfWidth);
    return {bounds, [points = std::move(points), halfWidth](Point p) {
                float nearest = 1e30f;
                // With fewer than two points no segment is measured, the distance stays at 1e30
                // and nothing is covered.
                for (size_t i = 1; i < points.size(); ++i)
                    nearest = std::min(nearest, segmentDistance(p, points[i - 1], points[i]));
                return nearest - halfWidth;
            }};
}

Point curvePoint(Point from, Point control, Point to, float t) {
    float u = 1 - t;
    // Quadratic Bézier: t=0 gives from and t=1 gives to. At t=0.5 the point is a quarter of from,
    // half of control and a quarter of to.
    return {u * u * from.x + 2 * u * t * control.x + t * t * to.x, u * u * from.y + 2 * u * t * control.y + t * t * to.y};
}

Shape curve(Point from, Point control, Point to, float halfWidth) {
    // The curve becomes 32 straight segments through 33 sampled points. The bounds come from those
    // points.
    constexpr int pieces = 32;
    std::vector<Point> points;
    for (int i = 0; i <= pieces; ++i) points.push_back(curvePoint(from, control, to, float(i) / pieces));
    return polyline(std::move(points), halfWidth);
}

Shape outline(Shape shape, float halfWidth) {
    // The absolute distance puts the band half inside and half outside the original edge,
    // 2*halfWidth wide in all.
    return {grow(shape.bounds, halfWidth),
            [inner = std::move(shape.distance), halfWidth](Point p) { return std::abs(inner(p)) - halfWidth; }};
}

Shape intersect(Shape a, Shape b) {
    Bounds bounds{std::max(a.bounds.left, b.bounds.left), std::max(a.bounds.top, b.bounds.top),
                  std::min(a.bounds.right, b.bounds.right), std::min(a.bounds.bottom, b.bounds.bottom)};
    // The larger distance is negative only where both shapes are inside. The bounds are the
    // overlap of the two boxes.
    return {bounds, [da = std::move(a.distance), db = std::move(b.distance)](Point p) { return std::max(da(p), db(p)); }};
}

Shape subtract(Shape from, Shape cut) {
    // Negating the cut's distance swaps its inside and outside. The result keeps `from`'s bounds,
    // since cutting only removes area.
    return {from.bounds,
            [da = std::move(from.distance), db = std::move(cut.distance)](Point p) { return std::max(da(p), -db(p)); }};
}

Shape unite(std::vector<Shape> parts) {
    // Starts from the first part, so the list must not be empty.
    Bounds bounds = parts.front().bounds;
    for (const Shape& part : parts) {
        bounds.left = std::min(bounds.left, part.bounds.left);
        bounds.top = std::min(bounds.top, part.bounds.top);
        bounds.right = std::max(bounds.right, part.bounds.right);
        bounds.bottom = std::max(bounds.bottom, part.bounds.bottom);
    }
    return {bounds, [parts = std::move(parts)](Point p) {
                float nearest = 1e30f;
                for (const Shape& part : parts) nearest = std::min(nearest, part.distance(p));
                return nearest;
            }};
}

Paint solid(Colour colour) {
    return [=](Point) { return colour; };
}

Paint linear(Point from, Colour c0, Point to, Colour c1) {
    float dx = to.x - from.x, dy = to.y - from.y;
    float lengthSquared = std::max(dx * dx + dy * dy, 1e-6f);
    // Projection of p onto from->to divided by the squared length gives 0 at from and 1 at to.
    // Points beyond either end give values outside 0..1, and these go to mix unclamped. The 1e-6
    // floor above avoids dividing by zero when from equals to.
    return [=](Point p) { return mix(c0, c1, ((p.x - from.x) * dx + (p.y - from.y) * dy) / lengthSquared); };
}

Paint radial(Point centre, float radius, Colour inner, Colour outer) {
    return [=](Point p) { return mix(inner, outer, length(p.x - centre.x, p.y - centre.y) / radius); };
}

void fill(Canvas& canvas, const Shape& shape, const Paint& paint, float opacity, float softness) {
    // Grown by softness plus one pixel so the faded rim is visited, then clipped to the canvas. A
    // shape wholly off the canvas leaves the loops empty.
    Bounds area = grow(shape.bounds, softness + 1);
    int left = std::max(0, int(std::floor(area.left)));
    int top = std::max(0, int(std::floor(area.top)));
    int right = std::min(canvas.width() - 1, int(std::ceil(area.right)));
    int bottom = std::min(canvas.height() - 1, int(std::ceil(area.bottom)));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            Point centre{float(x) + 0.5f, float(y) + 0.5f};
            // Coverage is 0.5 on the edge and ramps over a band softness wide. With softness 1, a
            // distance of -0.5 gives full coverage and +0.5 gives none. With softness 8 the fade
            // spans -4..4.
            float coverage = std::clamp(0.5f - shape.distance(centre) / softness, 0.0f, 1.0f);
            if (coverage > 0) canvas.blend(x, y, paint(centre), coverage * opacity);
        }
    }
}

void fillAll(Canvas& canvas, const Paint& paint) {
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) canvas.blend(x, y, paint({float(x) + 0.5f, float(y) + 0.5f}), 1);
}

}  // namespace qvpics
