#pragma once
// A small painter for the UI's sprites: shapes are signed distance functions (negative
// inside, in pixels), painted one layer over the other with their edges anti-aliased from
// the distance. The sprites of tools/makeart are built from these: a shape, its white
// outline and its soft shadow make a "sticker".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct V2 {
    double x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }

// Straight (not premultiplied) colour, components 0..1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
// "#RRGGBB" or "#RRGGBBAA".
Rgba Hex(const char* hex);
Rgba Mix(Rgba a, Rgba b, double t);
Rgba WithAlpha(Rgba c, double a);

// A shape: signed distance in pixels at a point (pixel centres at x + 0.5, y down).
using Shape = std::function<double(V2)>;
// A paint: the colour at a point.
using Paint = std::function<Rgba(V2)>;

Shape Circle(V2 centre, double radius);
Shape RoundRect(V2 centre, V2 half, double radius);
// A stroke of `width` along a straight segment, round ends.
Shape Segment(V2 a, V2 b, double width);
// A stroke of `width` along a circle's arc from angle a0 to a1 (degrees, a0 < a1, 0 along
// +x and 90 along +y, so clockwise on screen), round ends.
Shape Arc(V2 centre, double radius, double a0, double a1, double width);
Shape Polygon(std::vector<V2> points);
Shape Star(V2 centre, double outer, double inner, int points, double rotationDegrees);

Shape Union(Shape a, Shape b);
Shape Union(std::vector<Shape> shapes);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
// The shape grown by d pixels (shrunk when d < 0).
Shape Grow(Shape s, double d);
// The band of `width` around the shape's edge.
Shape Outline(Shape s, double width);
Shape Move(Shape s, V2 by);
// The shape turned by `degrees` about `pivot`.
Shape Turn(Shape s, V2 pivot, double degrees);

Paint Solid(Rgba c);
// From `top` at y0 to `bottom` at y1, held beyond.
Paint Vertical(Rgba top, Rgba bottom, double y0, double y1);

class Image {
public:
    Image(int width, int height);
    // An image drawn in design units of 1 / scale pixels: shapes, paints and blurs are given
    // in design units, so a sprite can be drawn smaller than it shows and keep its design.
    Image(int width, int height, double scale);
    int Width() const { return _w; }
    int Height() const { return _h; }

    // Paints `paint` over what is there, where `shape` covers the pixel; `clip`, when set,
    // keeps the layer within another shape.
    void Fill(const Shape& shape, const Paint& paint, const Shape& clip = nullptr);
    // A soft shadow of the shape: moved by `offset`, edge blurred over `blur` pixels.
    void Shadow(const Shape& shape, V2 offset, double blur, Rgba colour);
    // The usual sticker: shadow, white outline of `outline` pixels, then the paint.
    void Sticker(const Shape& shape, const Paint& paint, double outline, V2 shadowOffset = {0, 4});

    // 8-bit RGBA rows, top first, straight alpha (colour 0 where nothing is painted).
    std::vector<std::uint8_t> Rgba8() const;

private:
    void Over(int i, Rgba c, double coverage);
    V2 At(int x, int y) const { return V2{(x + 0.5) / _scale, (y + 0.5) / _scale}; }
    int _w, _h;
    double _scale = 1;
    std::vector<Rgba> _px; // premultiplied
};

// The PNG file of an image, the same bytes on every run.
std::vector<std::uint8_t> EncodePng(const Image& image);

} // namespace art
