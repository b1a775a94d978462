// Shapes and paints of the picture generator's rasterizer. A shape is a signed distance
// (negative inside) with a bounding box; filling blends a paint over the pixels the
// shape covers, with smooth edges taken from the distance.
#pragma once
#include <functional>
#include <vector>

#include "canvas.h"

namespace qvpics {

struct Point {
    float x = 0;
    float y = 0;
};

struct Bounds {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct Shape {
    Bounds bounds;
    std::function<float(Point)> distance;
};

Shape circle(Point centre, float radius);
Shape ellipse(Point centre, float radiusX, float radiusY);
Shape roundedRect(float left, float top, float right, float bottom, float radius);
Shape rect(float left, float top, float right, float bottom);
// A straight stroke with round ends.
Shape segment(Point from, Point to, float halfWidth);
// A closed polygon (any winding, may be concave).
Shape polygon(std::vector<Point> corners);
// An open chain of strokes through the points.
Shape polyline(std::vector<Point> points, float halfWidth);
// A stroke along the quadratic curve from `from` to `to` pulled towards `control`.
Shape curve(Point from, Point control, Point to, float halfWidth);
// The rim of a shape: a band of the given half width around its edge.
Shape outline(Shape shape, float halfWidth);
Shape intersect(Shape a, Shape b);
Shape subtract(Shape from, Shape cut);
Shape unite(std::vector<Shape> parts);

// A point on the quadratic curve at t (0..1).
Point curvePoint(Point from, Point control, Point to, float t);

using Paint = std::function<Colour(Point)>;

Paint solid(Colour colour);
// Blends from `c0` at `from` to `c1` at `to` along the line between them.
Paint linear(Point from, Colour c0, Point to, Colour c1);
// Blends from `inner` at the centre to `outer` at `radius` and beyond.
Paint radial(Point centre, float radius, Colour inner, Colour outer);

// Blends `paint` over the shape. `softness` widens the edge (1 = a crisp, smooth
// edge; larger values make glows and shadows).
void fill(Canvas& canvas, const Shape& shape, const Paint& paint, float opacity = 1, float softness = 1);
// Paints every pixel of the canvas.
void fillAll(Canvas& canvas, const Paint& paint);

}  // namespace qvpics
