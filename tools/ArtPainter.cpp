/*
 * Shapes and paints are closures that answer for a single point, and the combining functions wrap
 * shapes in further closures, so no distance is computed until an Image method walks its pixels.
 * Fill and Shadow turn the distance at a pixel's centre into a coverage and hand it to Over, which
 * blends into a premultiplied buffer, so later calls lie on top of earlier ones. Rgba8 undoes the
 * premultiplying, and EncodePng packs its bytes.
 */
#include "tools/ArtPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <stb/stb_image_write.h>

namespace art {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Length(V2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// How much of a pixel a shape at distance d covers: a one-pixel ramp across the edge.
double Coverage(double d) { return Clamp01(0.5 - d); }

} // namespace

Rgba Hex(const char* hex) {
    // The leading # may be left out. Eight digits carry alpha: in #0B162266 the last pair gives
    // 102 / 255 = 0.4.
    const std::string s(hex + (hex[0] == '#' ? 1 : 0));
    const auto byte = [&](std::size_t at) { return double(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0; };
    return Rgba{byte(0), byte(2), byte(4), s.size() >= 8 ? byte(6) : 1.0};
}

Rgba Mix(Rgba a, Rgba b, double t) {
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba WithAlpha(Rgba c, double a) { return Rgba{c.r, c.g, c.b, a}; }

Shape Circle(V2 centre, double radius) {
    return [=](V2 p) { return Length(p - centre) - radius; };
}

Shape RoundRect(V2 centre, V2 half, double radius) {
    return [=](V2 p) {
        // The corners mirror each other, so q measures from one corner circle's centre. With
        // centre 0, half 10 by 5 and radius 2, the point (13, 0) gives q = (5, -3) and a distance
        // of 5 - 2 = 3; the middle gives q = (-8, -3) and -3 - 2 = -5.
        const V2 q{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
        const V2 outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
        return Length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
    };
}

Shape Segment(V2 a, V2 b, double width) {
    return [=](V2 p) {
        const V2 ab = b - a, ap = p - a;
        const double len2 = Dot(ab, ab);
        // Clamping t to the ends is what rounds them; a segment of no length would divide by zero,
        // so it becomes a dot at a.
        const double t = len2 > 0 ? Clamp01(Dot(ap, ab) / len2) : 0.0;
        return Length(ap - ab * t) - width / 2;
    };
}

Shape Arc(V2 centre, double radius, double a0, double a1, double width) {
    const auto at = [=](double deg) {
        const double r = deg * kPi / 180;
        return centre + V2{std::cos(r), std::sin(r)} * radius;
    };
    const V2 e0 = at(a0), e1 = at(a1);
    return [=](V2 p) {
        const V2 d = p - centre;
        // Brings the angle into the turn that starts at a0, so arcs may run past 360: from 300 to
        // 400 degrees, a point at 30 becomes 390 and lies on the arc.
        double angle = std::atan2(d.y, d.x) * 180 / kPi;
        while (angle < a0) angle += 360;
        while (angle >= a0 + 360) angle -= 360;
        if (angle <= a1) return std::abs(Length(d) - radius) - width / 2;
        return std::min(Length(p - e0), Length(p - e1)) - width / 2;
    };
}

Shape Polygon(std::vector<V2> v) {
    return [v = std::move(v)](V2 p) {
        double d = Dot(p - v[0], p - v[0]);
        double sign = 1;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const V2 e = v[j] - v[i], w = p - v[i];
            // The edge's squared length is a divisor, so neighbouring points must differ.
            const V2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
            d = std::min(d, Dot(b, b));
            // Each edge that a level ray from the point crosses flips the sign; an odd number of
            // crossings leaves it negative, which is inside.
            const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        return sign * std::sqrt(d);
    };
}

Shape Star(V2 centre, double outer, double inner, int points, double rotationDegrees) {
    std::vector<V2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Taking off 90 puts the first tip at the top, as y runs down. Five points make ten
        // corners 36 degrees apart.
        const double a = (rotationDegrees - 90 + 180.0 * i / points) * kPi / 180;
        const double r = i % 2 ? inner : outer;
        v.push_back(centre + V2{std::cos(a), std::sin(a)} * r);
    }
    return Polygon(std::move(v));
}

Shape Union(Shape a, Shape b) {
    return [=](V2 p) { return std::min(a(p), b(p)); };
}

Shape Union(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](V2 p) {
        // An empty union keeps this distance everywhere and so paints nothing.
        double d = 1e9;
        for (const Shape& s : shapes) d = std::min(d, s(p));
        return d;
    };
}

Shape Subtract(Shape a, Shape b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}

Shape Intersect(Shape a, Shape b) {
    return [=](V2 p) { return std::max(a(p), b(p)); };
}

Shape Grow(Shape s, double d) {
    return [=](V2 p) { return s(p) - d; };
}

Shape Outline(Shape s, double width) {
    return [=](V2 p) { return std::abs(s(p)) - width / 2; };
}

Shape Move(Shape s, V2 by) {
    return [=](V2 p) { return s(p - by); };
}

Shape Turn(Shape s, V2 pivot, double degrees) {
    // The sample point is turned the other way, which turns the shape by degrees.
    const double r = -degrees * kPi / 180, c = std::cos(r), n = std::sin(r);
    return [=](V2 p) {
        const V2 d = p - pivot;
        return s(pivot + V2{d.x * c - d.y * n, d.x * n + d.y * c});
    };
}

Paint Solid(Rgba c) {
    return [=](V2) { return c; };
}

Paint Vertical(Rgba top, Rgba bottom, double y0, double y1) {
    return [=](V2 p) { return Mix(top, bottom, Clamp01((p.y - y0) / (y1 - y0))); };
}

Image::Image(int width, int height) : Image(width, height, 1.0) {}

Image::Image(int width, int height, double scale)
    : _w(width), _h(height), _scale(scale), _px(std::size_t(width * height), Rgba{0, 0, 0, 0}) {}

void Image::Over(int i, Rgba c, double coverage) {
    const double a = c.a * coverage;
    if (a <= 0) return;
    // The stored pixel is premultiplied and c is straight, so only c is multiplied by the new
    // alpha.
    Rgba& d = _px[std::size_t(i)];
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

void Image::Fill(const Shape& shape, const Paint& paint, const Shape& clip) {
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x) {
            const V2 p = At(x, y);
            // The distance comes in design units; times the scale it is in pixels, so edges stay
            // one pixel soft at every scale.
            double coverage = Coverage(shape(p) * _scale);
            if (coverage > 0 && clip) coverage *= Coverage(clip(p) * _scale);
            if (coverage > 0) Over(y * _w + x, paint(p), coverage);
        }
}

void Image::Shadow(const Shape& shape, V2 offset, double blur, Rgba colour) {
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x) {
            const double d = shape(At(x, y) - offset);
            // Fades from full at blur / 2 inside the edge to nothing at blur / 2 outside, so blur
            // must not be 0.
            double t = Clamp01(0.5 - d / blur);
            t = t * t * (3 - 2 * t);
            if (t > 0) Over(y * _w + x, colour, t);
        }
}

void Image::Sticker(const Shape& shape, const Paint& paint, double outline, V2 shadowOffset) {
    const Shape rim = Grow(shape, outline);
    Shadow(rim, shadowOffset, outline * 2 + 4, Hex("#0B162266"));
    Fill(rim, Solid(Hex("#FFFFFF")));
    Fill(shape, paint);
}

std::vector<std::uint8_t> Image::Rgba8() const {
    std::vector<std::uint8_t> out(_px.size() * 4, 0);
    const auto byte = [](double v) { return std::uint8_t(std::lround(Clamp01(v) * 255)); };
    for (std::size_t i = 0; i < _px.size(); ++i) {
        const Rgba& p = _px[i];
        const std::uint8_t a = byte(p.a);
        // Skipping these pixels leaves their colour 0 and keeps the divisions below away from a
        // zero alpha.
        if (a == 0) continue;
        out[i * 4 + 0] = byte(p.r / p.a);
        out[i * 4 + 1] = byte(p.g / p.a);
        out[i * 4 + 2] = byte(p.b / p.a);
        out[i * 4 + 3] = a;
    }
    return out;
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    const std::vector<std::uint8_t> pixels = image.Rgba8();
    std::vector<std::uint8_t> out;
    const auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(context)->insert(static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
    };
    // A global of stb_image_write, so the level also holds for later writes in the same process.
    stbi_write_png_compression_level = 9;
    stbi_write_png_to_func(append, &out, image.Width(), image.Height(), 4, pixels.data(), image.Width() * 4);
    return out;
}

} // namespace art
