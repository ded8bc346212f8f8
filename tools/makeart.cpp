// Draws the UI's sprites (icons, buttons, panels, the countdown's digits, the results
// screen's chapter pictures) from simple shapes into PNG files, and their 9-slice borders
// into slices.json:
//
//   makeart <sprites folder>           writes <name>.png for every sprite and slices.json
//   makeart --check <sprites folder>   fails when a file is missing, out of date or not ours
//   makeart --sheet <file.png>         all sprites on one sheet, to look at them together
//
// The same run gives the same bytes. The check compares pixels with a tolerance of a few
// levels, so that another maths library's last bit does not fail it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "tools/ArtPainter.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

// Sliced borders in pixels: left, bottom, right, top.
struct Slices {
    // SlicesJson writes the borders in this order, so a literal such as {44, 50, 44, 44} means 50
    // at the bottom.
    int left, bottom, right, top;
};

struct Sprite {
    std::string name;
    Image image;
    bool sliced = false;
    Slices slices{0, 0, 0, 0};
};

// A glossy candy colour: light top, saturated bottom, a darker lip under it.
struct Candy {
    Rgba top, bottom, lip;
};
const Candy kGreen{Hex("#8CF29A"), Hex("#2FB94A"), Hex("#1F8E38")};
const Candy kOrange{Hex("#FFC857"), Hex("#FF8A00"), Hex("#CC6400")};
const Candy kBlue{Hex("#86C1FF"), Hex("#2E7BF0"), Hex("#1D56B8")};
const Candy kRed{Hex("#FF8589"), Hex("#E0363D"), Hex("#A92228")};
const Candy kPurple{Hex("#E29BFF"), Hex("#9B46E0"), Hex("#6F2AAB")};
const Candy kSlate{Hex("#6E7F9E"), Hex("#4A5873"), Hex("#374256")};
const Candy kGrey{Hex("#C3CAD6"), Hex("#7D889B"), Hex("#5C6677")};
const Rgba kWhite = Hex("#FFFFFF");
const Rgba kInk = Hex("#1E2A3A");

// A raised rounded body: shadow, white rim, lip, face with a gloss band near its top.
void Raised(Image& img, V2 centre, V2 half, double radius, const Candy& c, double rim, double lip) {
    // y grows downwards. The face is lip pixels shorter than the body and shares its top edge,
    // which leaves the lip showing below. With centre y 61, half height 49 and lip 8 the body
    // spans 12 to 110 and the face 12 to 102.
    const Shape body = RoundRect(centre, half, radius);
    const Shape face = RoundRect(centre - V2{0, lip / 2}, half - V2{0, lip / 2}, radius);
    const Shape outer = Grow(body, rim);
    // Painted from back to front: each later fill covers part of the one before, so the white rim
    // and the lip show only where nothing lies over them.
    img.Shadow(outer, {0, 5}, rim * 2 + 6, Hex("#0B162270"));
    img.Fill(outer, Solid(kWhite));
    img.Fill(body, Solid(c.lip));
    const double y0 = centre.y - half.y, y1 = centre.y + half.y - lip;
    img.Fill(face, Vertical(c.top, c.bottom, y0, y1));
    // The gloss grows with the body up to 14. A half height of 49 gives 13.72, so with the body's
    // top at 12 the band's centre lies at 12 + 13.72 + 5 = 30.72, and it is 13.72 high.
    const double glossH = std::min(half.y * 0.28, 14.0);
    img.Fill(RoundRect(V2{centre.x, y0 + glossH + 5}, V2{half.x - radius * 0.6, glossH / 2}, glossH / 2),
             Solid(WithAlpha(kWhite, 0.35)));
}

// A raised disc, the round buttons' body.
void RaisedDisc(Image& img, V2 centre, double radius, const Candy& c, double rim, double lip) {
    const Shape body = Circle(centre, radius);
    // The face moves up by half the lip and loses as much radius, so the tops meet. In Close,
    // centre y 62, radius 52 and lip 7 give a body from 10 to 114 and a face from 10 to 107.
    // Unlike in Raised, the lip also shows thinly at the sides.
    const Shape face = Circle(centre - V2{0, lip / 2}, radius - lip / 2);
    const Shape outer = Grow(body, rim);
    img.Shadow(outer, {0, 5}, rim * 2 + 6, Hex("#0B162270"));
    img.Fill(outer, Solid(kWhite));
    img.Fill(body, Solid(c.lip));
    img.Fill(face, Vertical(c.top, c.bottom, centre.y - radius, centre.y + radius - lip));
    img.Fill(Intersect(Circle(centre - V2{0, radius * 0.45}, radius * 0.55), face), Solid(WithAlpha(kWhite, 0.22)));
}

// A white icon with a faint shadow, drawn on a button's face.
void Glyph(Image& img, const Shape& s, Rgba colour = kWhite) {
    img.Shadow(s, {0, 3}, 5, Hex("#0B162255"));
    img.Fill(s, Solid(colour));
}

Sprite SlicedButton(const std::string& name, const Candy& c) {
    Image img(128, 128);
    Raised(img, {64, 61}, {54, 49}, 34, c, 5, 8);
    // The body starts at x 10 and its corners have radius 34, so a side border of 44 keeps them
    // out of the stretched middle. The bottom border is larger, as the lip and the shadow lie
    // there. What stretches is 40 by 34 pixels.
    return {name, img, true, {44, 50, 44, 44}};
}

// Both states use the same canvas and borders, and nearly the same body, so a tab can swap its
// picture without its layout moving. The raised one repeats SlicedButton's numbers; the flat one
// has no lip and spans 14 to 110, the range of its blend.
Sprite Tab(const std::string& name, const Candy& c, bool raised) {
    Image img(128, 128);
    if (raised) {
        Raised(img, {64, 61}, {54, 49}, 34, c, 5, 8);
    } else {
        const Shape body = RoundRect({64, 62}, {54, 48}, 34);
        img.Fill(Grow(body, 3), Solid(WithAlpha(kWhite, 0.45)));
        img.Fill(body, Vertical(c.top, c.bottom, 14, 110));
    }
    return {name, img, true, {44, 50, 44, 44}};
}

// A translucent box with a thin light edge: rows, the name field.
Sprite Box(const std::string& name, Rgba top, Rgba bottom, Rgba edge, double edgeWidth) {
    Image img(96, 96);
    // The body spans 5 to 91 across and 5 to 89 down, which leaves room for an edge of up to 5
    // pixels; a wider one would be cut off by the canvas. The corners end at 5 + 26 = 31, inside
    // the border of 36.
    const Shape body = RoundRect({48, 47}, {43, 42}, 26);
    img.Shadow(body, {0, 4}, 8, Hex("#0B162250"));
    // The edge is a whole larger shape, not a ring, so its colour also lies under a translucent
    // body.
    img.Fill(Grow(body, edgeWidth), Solid(edge));
    img.Fill(body, Vertical(top, bottom, 5, 89));
    return {name, img, true, {36, 36, 36, 36}};
}

Sprite Panel() {
    Image img(160, 160);
    // The white rim widens the body to 2 to 158, just inside the 160 canvas. The corners end at 8
    // + 46 = 54, within the 64 border, and 32 pixels in the middle stretch.
    const Shape body = RoundRect({80, 80}, {72, 72}, 46);
    img.Shadow(Grow(body, 6), {0, 6}, 16, Hex("#0B162280"));
    img.Fill(Grow(body, 6), Solid(kWhite));
    img.Fill(body, Vertical(Hex("#34528AF2"), Hex("#1E2A4AF2"), 8, 152));
    img.Fill(Outline(Grow(body, -8), 3), Solid(WithAlpha(kWhite, 0.12)));
    return {"panel", img, true, {64, 64, 64, 64}};
}

Sprite Tile() {
    Image img(96, 96);
    const Shape body = RoundRect({48, 47}, {42, 42}, 24);
    img.Shadow(Grow(body, 4), {0, 4}, 8, Hex("#0B162260"));
    img.Fill(Grow(body, 4), Solid(kWhite));
    img.Fill(body, Vertical(Hex("#6FA2FF"), Hex("#3A5FC8"), 5, 89));
    // The faint line sits 5 pixels inside the body, well within the 38 border, so stretching
    // lengthens it but does not thicken it.
    img.Fill(Outline(Grow(body, -5), 2), Solid(WithAlpha(kWhite, 0.25)));
    return {"tile", img, true, {38, 38, 38, 38}};
}

// Builds the lock round c, with each offset and width multiplied by s. The shackle's arc from 180
// to 360 degrees is its upper half, as angles turn clockwise from the right with y downwards. Its
// ends at -12 lie below the body's top at -14, so the two join without a gap.
Shape Padlock(V2 c, double s) {
    const Shape body = RoundRect(c + V2{0, 14 * s}, V2{34, 28} * s, 9 * s);
    const Shape shackle = Union({Arc(c + V2{0, -12 * s}, 21 * s, 180, 360, 11 * s),
                                 Segment(c + V2{-21 * s, -12 * s}, c + V2{-21 * s, 4 * s}, 11 * s),
                                 Segment(c + V2{21 * s, -12 * s}, c + V2{21 * s, 4 * s}, 11 * s)});
    const Shape hole = Union(Circle(c + V2{0, 9 * s}, 7 * s), Segment(c + V2{0, 9 * s}, c + V2{0, 24 * s}, 6 * s));
    return Union(Subtract(body, hole), shackle);
}

// Covers a store tile (230 x 230 on the canvas, at 1:1) whose item is not owned yet.
Sprite LockShade() {
    Image img(230, 230);
    const Shape tile = RoundRect({115, 114}, {111, 111}, 28);
    img.Fill(tile, Solid(Hex("#0B1622B0")));
    const Shape lock = Padlock({115, 96}, 1.35);
    img.Shadow(Grow(lock, 5), {0, 4}, 10, Hex("#00000080"));
    img.Fill(Grow(lock, 5), Solid(kWhite));
    img.Fill(lock, Vertical(Hex("#FFE27A"), Hex("#F5A300"), 55, 150));
    img.Fill(Intersect(Grow(Padlock({115, 96}, 1.35), 0), Circle({115, 108}, 9)), Solid(Hex("#8A5A00")));
    return {"lock_shade", img};
}

Sprite Coin() {
    Image img(96, 96);
    const V2 c{48, 46};
    img.Sticker(Circle(c, 40), Vertical(Hex("#FFE680"), Hex("#F29D00"), 6, 86), 4);
    img.Fill(Circle(c, 30), Vertical(Hex("#FFD84D"), Hex("#FFAE00"), 16, 76));
    img.Fill(Outline(Circle(c, 31), 3), Solid(Hex("#D98200")));
    const Shape star = Star(c + V2{0, 1}, 19, 8.5, 5, 0);
    img.Fill(Grow(star, 1.5), Solid(Hex("#D98200")));
    img.Fill(star, Vertical(Hex("#FFF8D0"), Hex("#FFD54D"), 28, 66));
    img.Fill(Arc(c, 35, 195, 250, 4), Solid(WithAlpha(kWhite, 0.7)));
    return {"coin", img};
}

Sprite People() {
    Image img(96, 96);
    const Shape figure = Union(Circle({48, 30}, 15), RoundRect({48, 68}, {27, 18}, 16));
    img.Sticker(figure, Vertical(Hex("#86C1FF"), Hex("#2E7BF0"), 14, 86), 5);
    img.Fill(Circle({43, 25}, 5), Solid(WithAlpha(kWhite, 0.5)));
    return {"people", img};
}

// Small marks are drawn at twice their size on the canvas, so they stay sharp on big screens.
Sprite TipDot() {
    Image img(96, 96);
    RaisedDisc(img, {48, 46}, 36, kRed, 6, 5);
    Glyph(img, Union(Segment({48, 26}, {48, 52}, 13), Circle({48, 67}, 7.5)));
    return {"tip_dot", img};
}

Sprite Check() {
    Image img(112, 112);
    RaisedDisc(img, {56, 54}, 44, kGreen, 6, 5);
    Glyph(img, Union(Segment({33, 56}, {50, 73}, 15), Segment({50, 73}, {81, 38}, 15)));
    return {"check", img};
}

Sprite Close() {
    Image img(128, 128);
    RaisedDisc(img, {64, 62}, 52, kRed, 6, 7);
    Glyph(img, Union(Segment({45, 41}, {83, 79}, 17), Segment({83, 41}, {45, 79}, 17)));
    return {"close", img};
}

Shape Speaker(V2 c) {
    return Grow(Polygon({c + V2{-30, -14}, c + V2{-12, -14}, c + V2{10, -34}, c + V2{10, 34}, c + V2{-12, 14},
                         c + V2{-30, 14}}),
                3);
}

Sprite SoundOn() {
    // The third argument scales the drawing: 120 pixels at 0.8 hold 150 units, so x 75 is the
    // middle and the measures below are in units.
    Image img(120, 120, 0.8);
    RaisedDisc(img, {75, 72}, 62, kBlue, 6, 7);
    const V2 c{68, 70};
    // The waves are arcs to either side of 0 degrees, so they open to the right. Both are centred
    // 8 units right of c, with radii of 24 and 42.
    Glyph(img, Union({Speaker(c), Arc(c + V2{8, 0}, 24, -50, 50, 9), Arc(c + V2{8, 0}, 42, -48, 48, 9)}));
    return {"sound_on", img};
}

Sprite SoundOff() {
    Image img(120, 120, 0.8);
    RaisedDisc(img, {75, 72}, 62, kGrey, 6, 7);
    // The speaker stands 6 units further left than in SoundOn. Its right edge at 62 + 13 = 75
    // leaves room for the cross, whose strokes start at 90.
    const V2 c{62, 70};
    Glyph(img, Speaker(c));
    const Shape cross = Union(Segment({90, 56}, {114, 82}, 10), Segment({114, 56}, {90, 82}, 10));
    img.Fill(Grow(cross, 4), Solid(kWhite));
    img.Fill(cross, Solid(Hex("#E5484D")));
    return {"sound_off", img};
}

Sprite Store() {
    Image img(120, 120, 0.8);
    RaisedDisc(img, {75, 72}, 62, kPurple, 6, 7);
    const V2 c{75, 72};
    const Shape shirt = Grow(Polygon({c + V2{-15, -32}, c + V2{0, -24}, c + V2{15, -32}, c + V2{40, -16},
                                      c + V2{30, 0}, c + V2{21, -6}, c + V2{21, 32}, c + V2{-21, 32},
                                      c + V2{-21, -6}, c + V2{-30, 0}, c + V2{-40, -16}}),
                             3);
    Glyph(img, shirt);
    img.Fill(Star(c + V2{0, 6}, 11, 5, 5, 0), Solid(Hex("#FFB020")));
    return {"store", img};
}

Sprite EditButton() {
    Image img(120, 110);
    Raised(img, {60, 53}, {50, 44}, 30, kOrange, 5, 7);
    // A pencil along x, then turned to point down-left.
    const V2 c{60, 50};
    const Shape body = RoundRect(c + V2{6, 0}, V2{22, 9}, 3);
    const Shape tip = Polygon({c + V2{-16, -9}, c + V2{-16, 9}, c + V2{-32, 0}});
    const Shape end = RoundRect(c + V2{33, 0}, V2{6, 9}, 3);
    const Shape pencil = Turn(Union({body, tip, end}), c, -45);
    Glyph(img, pencil);
    // The dark lead is the tip's last 6 units. The tip narrows from 9 at -16 to 0 at -32, so at
    // -26 its half width is 9 x 6 / 16 = 3.4, close to the 3.5 drawn. It takes the same centre and
    // angle as the pencil, else it would come away from it.
    img.Fill(Turn(Polygon({c + V2{-26, -3.5}, c + V2{-26, 3.5}, c + V2{-32, 0}}), c, -45), Solid(kInk));
    img.Fill(Turn(RoundRect(c + V2{33, 0}, V2{6, 9}, 3), c, -45), Solid(Hex("#FF6B8A")));
    return {"edit", img};
}

// "AD" in strokes on a red tag; drawn at twice the badge's size.
Sprite AdBadge() {
    Image img(160, 100);
    Raised(img, {80, 47}, {70, 38}, 22, kRed, 5, 6);
    const double w = 12;
    const Shape a = Union({Segment({30, 70}, {47, 22}, w), Segment({47, 22}, {64, 70}, w), Segment({37, 55}, {57, 55}, w)});
    // The arc's radius of 24 round y 46 meets the bars at 22 and 70.
    const Shape d = Union({Segment({86, 22}, {86, 70}, w), Segment({86, 22}, {100, 22}, w), Segment({86, 70}, {100, 70}, w),
                           Arc({100, 46}, 24, -90, 90, w)});
    Glyph(img, Union(a, d));
    return {"ad_badge", img};
}

// The results bar: its groove and its fill, both sliced lengthwise.
Sprite BarBg() {
    Image img(64, 44);
    // Radius 21 makes both ends half circles. They end 1 + 21 = 22 pixels in, at the side borders,
    // so they keep their shape while the 20 pixels between them stretch. Borders of 0 at top and
    // bottom leave the height uncut.
    const Shape groove = RoundRect({32, 22}, {31, 21}, 21);
    img.Fill(groove, Solid(Hex("#0B1622B8")));
    img.Fill(Outline(Grow(groove, -1), 2.5), Solid(WithAlpha(kWhite, 0.55)));
    return {"bar_bg", img, true, {22, 0, 22, 0}};
}

Sprite BarFill() {
    Image img(64, 44);
    const Shape fill = RoundRect({32, 22}, {27, 16}, 16);
    img.Fill(fill, Vertical(Hex("#9BF5A4"), Hex("#22A844"), 6, 38));
    img.Fill(RoundRect({32, 14}, {19, 3}, 3), Solid(WithAlpha(kWhite, 0.5)));
    return {"bar_fill", img, true, {22, 0, 22, 0}};
}

// The bar's end caps, drawn light so the image's colour tints them.
Sprite Cap() {
    Image img(56, 56);
    const V2 c{28, 27};
    img.Shadow(Circle(c, 25), {0, 3}, 6, Hex("#0B162266"));
    img.Fill(Circle(c, 25), Solid(Hex("#FFFFFF")));
    img.Fill(Circle(c, 20), Vertical(Hex("#FFFFFF"), Hex("#BFC6D2"), 7, 47));
    img.Fill(Circle(c + V2{-6, -7}, 5), Solid(WithAlpha(kWhite, 0.8)));
    return {"cap", img};
}

Sprite Dot() {
    Image img(52, 52);
    img.Shadow(Circle({26, 26}, 19), {0, 3}, 6, Hex("#0B162266"));
    img.Fill(Circle({26, 25}, 19), Vertical(Hex("#FFFFFF"), Hex("#E4E9F2"), 6, 44));
    return {"dot", img};
}

// The revive countdown: the groove and the ring that drains from it.
// Drawn smaller than they show: soft shapes lose nothing and the files stay small.
Sprite RingTrack() {
    // 208 pixels hold 380 units, so (190, 190) is the middle. Ring has the same canvas, scale and
    // centre; keep them equal, or the ring no longer lies in its track.
    Image img(208, 208, 208.0 / 380);
    const V2 c{190, 190};
    // An outline's width straddles its line: 58 round radius 150 covers 121 to 179, where the two
    // thin white edges go.
    img.Fill(Outline(Circle(c, 150), 58), Solid(Hex("#0B162273")));
    img.Fill(Outline(Circle(c, 179), 3), Solid(WithAlpha(kWhite, 0.6)));
    img.Fill(Outline(Circle(c, 121), 3), Solid(WithAlpha(kWhite, 0.6)));
    return {"ring_track", img};
}

Sprite Ring() {
    Image img(208, 208, 208.0 / 380);
    const V2 c{190, 190};
    // The band covers 127 to 173 and with its rim 122 to 178, one unit inside the track's edges on
    // either side.
    const Shape band = Outline(Circle(c, 150), 46);
    img.Fill(Grow(band, 5), Solid(kWhite));
    img.Fill(band, Vertical(Hex("#9BF5A4"), Hex("#22A844"), 16, 364));
    img.Fill(Outline(Circle(c, 163), 5), Solid(WithAlpha(kWhite, 0.4)));
    return {"ring", img};
}

// The countdown's backdrop and its digits, built from strokes.
Sprite CountRing() {
    Image img(210, 210, 0.5);
    const V2 c{210, 210};
    img.Fill(Circle(c, 178), Solid(Hex("#1E2A3A8C")));
    img.Shadow(Outline(Circle(c, 182), 12), {0, 6}, 12, Hex("#0B162260"));
    img.Fill(Outline(Circle(c, 182), 12), Solid(kWhite));
    img.Fill(Outline(Circle(c, 168), 9), Solid(Hex("#FF9F1C")));
    return {"count_ring", img};
}

Sprite Digit(const std::string& name, int w, const Shape& strokes) {
    // Strokes are given in units of a canvas w wide and 300 high. w * 3 / 5 is the 0.6 scale in
    // whole numbers: 300 gives 180 pixels, 440 gives 264.
    Image img(w * 3 / 5, 180, 0.6);
    const Shape rim = Grow(strokes, 12);
    img.Shadow(rim, {0, 10}, 18, Hex("#0B162280"));
    img.Fill(rim, Solid(kWhite));
    // The strokes, moved down by 8 in a darker colour, show as an underside once the bright ones
    // cover the rest. The rim of 12 still leaves white below them.
    img.Fill(Intersect(Move(strokes, {0, 8}), rim), Solid(Hex("#C85A00")));
    img.Fill(strokes, Vertical(Hex("#FFE866"), Hex("#FF8A00"), 40, 260));
    return {name, img};
}

std::vector<Sprite> Digits() {
    const double w = 50;
    std::vector<Sprite> out;
    // Angles may run past 360: 200 to 450 goes over the top and the right to the bottom. The upper
    // arc ends at y 150 and the lower starts at 142, a step that strokes 50 wide hide.
    out.push_back(Digit("count_3", 300, Union(Arc({146, 96}, 54, 200, 450, w), Arc({146, 200}, 58, 270, 520, w))));
    // The arc ends at 385, that is 25 degrees, at about (203, 128), where the slanted stroke takes
    // over.
    out.push_back(Digit("count_2", 300,
                        Union({Arc({150, 104}, 58, 190, 385, w), Segment({203, 128}, {94, 240}, w),
                               Segment({94, 240}, {214, 240}, w)})));
    out.push_back(Digit("count_1", 300, Union(Segment({162, 56}, {162, 244}, w), Segment({162, 56}, {108, 96}, w))));
    // The G's arc runs from 25 round by the bottom, left and top to 320, so its gap faces right,
    // where the two bars go.
    out.push_back(Digit("count_go", 440,
                        Union({Arc({120, 150}, 72, 25, 320, w), Segment({130, 160}, {190, 160}, w),
                               Segment({190, 160}, {190, 196}, w), Outline(Circle({326, 150}, 72), w)})));
    return out;
}

// A picture of one kind of level scene, with a band at the bottom for its name.
enum class Scene { Grass, Desert, Snow, Volcano };

Sprite Chapter(const std::string& name, Scene kind) {
    Image img(150, 150);
    const Shape frame = RoundRect({75, 73}, {66, 66}, 24);
    const Shape rim = Grow(frame, 5);
    img.Shadow(rim, {0, 5}, 12, Hex("#0B162280"));
    img.Fill(rim, Solid(kWhite));
    struct Look {
        Rgba skyTop, skyBottom, sea, land, landDark;
    };
    // The last branch also takes a kind added to Scene later, while the switch below would draw
    // nothing for it; a new kind needs an entry in both.
    const Look look = kind == Scene::Grass    ? Look{Hex("#5EC8FF"), Hex("#BDEBFF"), Hex("#2E9BE6"), Hex("#6CD45A"), Hex("#3FA53A")}
                      : kind == Scene::Desert ? Look{Hex("#FFB45E"), Hex("#FFE3A3"), Hex("#2EB3C9"), Hex("#F2C36B"), Hex("#D9994A")}
                      : kind == Scene::Snow   ? Look{Hex("#7CC2F0"), Hex("#E2F4FF"), Hex("#3F8FD6"), Hex("#F4FAFF"), Hex("#B9D6EC")}
                                              : Look{Hex("#5A1E3A"), Hex("#E0603A"), Hex("#3A2A5A"), Hex("#5A4A52"), Hex("#3A2E36")};
    // Painted from far to near, each step covering the last. Shapes such as the sea, which runs
    // from x -5 to 155, reach past the card, so they pass frame as the clip that keeps them off
    // the white rim.
    img.Fill(frame, Vertical(look.skyTop, look.skyBottom, 7, 100));
    // Sun (or the volcano's glow).
    if (kind != Scene::Volcano) img.Fill(Circle({112, 36}, 14), Solid(Hex(kind == Scene::Snow ? "#FFFFFFE6" : "#FFF176")), frame);
    if (kind == Scene::Grass || kind == Scene::Snow) {
        img.Fill(Union({Circle({34, 36}, 9), Circle({46, 32}, 12), Circle({58, 37}, 8)}), Solid(WithAlpha(kWhite, 0.9)), frame);
    }
    // Sea and the island.
    img.Fill(RoundRect({75, 118}, {80, 26}, 0), Vertical(look.sea, Mix(look.sea, kInk, 0.35), 92, 140), frame);
    img.Fill(Segment({20, 104}, {40, 104}, 3), Solid(WithAlpha(kWhite, 0.55)), frame);
    img.Fill(Segment({108, 112}, {130, 112}, 3), Solid(WithAlpha(kWhite, 0.55)), frame);
    // The circle's top is at y 88 and the box cuts it off at 107, which leaves a low mound about
    // 89 wide.
    const Shape island = Intersect(Circle({75, 150}, 62), RoundRect({75, 95}, {80, 12}, 0));
    img.Fill(Move(island, {0, 3}), Solid(look.landDark), frame);
    img.Fill(island, Solid(look.land), frame);
    switch (kind) {
    case Scene::Grass: {
        img.Fill(RoundRect({56, 80}, {3, 10}, 2), Solid(Hex("#8A5A2B")), frame);
        img.Fill(Union({Circle({56, 62}, 13), Circle({47, 70}, 9), Circle({65, 70}, 9)}), Vertical(Hex("#7EE06A"), Hex("#2E9A3A"), 49, 79), frame);
        img.Fill(RoundRect({96, 82}, {2, 7}, 1.5), Solid(Hex("#8A5A2B")), frame);
        img.Fill(Circle({96, 72}, 9), Vertical(Hex("#7EE06A"), Hex("#2E9A3A"), 63, 81), frame);
        break;
    }
    case Scene::Desert: {
        const Shape cactus = Union({Segment({70, 88}, {70, 52}, 11), Segment({58, 74}, {58, 62}, 8),
                                    Segment({58, 74}, {70, 74}, 8), Segment({83, 68}, {83, 58}, 8), Segment({83, 68}, {70, 68}, 8)});
        img.Fill(Grow(cactus, 2), Solid(Hex("#2E7A3A")), frame);
        img.Fill(cactus, Vertical(Hex("#6CD45A"), Hex("#3FA53A"), 50, 90), frame);
        img.Fill(Polygon({{96, 88}, {112, 66}, {128, 88}}), Solid(Hex("#E0A850")), frame);
        break;
    }
    case Scene::Snow: {
        img.Fill(Polygon({{40, 92}, {74, 40}, {108, 92}}), Solid(Hex("#8FB8DA")), frame);
        // The snow cap shares the peak at (74, 40). Its corners at y 58 lie 12 from the middle, as
        // the mountain's sides nearly do there: 34 x 18 / 52 = 11.8.
        img.Fill(Polygon({{62, 58}, {74, 40}, {86, 58}, {80, 55}, {74, 60}, {68, 55}}), Solid(kWhite), frame);
        for (const double x : {30.0, 116.0}) {
            img.Fill(Polygon({{x - 10, 90}, {x, 66}, {x + 10, 90}}), Solid(Hex("#2E8A5A")), frame);
            img.Fill(Polygon({{x - 5, 75}, {x, 66}, {x + 5, 75}}), Solid(kWhite), frame);
        }
        break;
    }
    case Scene::Volcano: {
        img.Fill(Union({Circle({82, 30}, 10), Circle({92, 22}, 8), Circle({72, 24}, 7)}), Solid(Hex("#8A7A86C0")), frame);
        img.Fill(Polygon({{36, 94}, {64, 46}, {88, 46}, {116, 94}}), Vertical(Hex("#6A4A4A"), Hex("#3A2A30"), 46, 94), frame);
        img.Fill(RoundRect({76, 47}, {13, 4}, 3), Solid(Hex("#FFB020")), frame);
        img.Fill(Union(Segment({70, 48}, {62, 72}, 5), Segment({82, 48}, {90, 80}, 5)), Solid(Hex("#FF6A1A")), frame);
        break;
    }
    }
    // The band the chapter's name sits on.
    img.Fill(RoundRect({75, 124}, {80, 16}, 0), Solid(Hex("#0B1622A0")), frame);
    // No clip here: the line straddles the frame's edge, and clipping would cut its outer half.
    img.Fill(Outline(frame, 2), Solid(WithAlpha(kWhite, 0.35)), nullptr);
    return {name, img};
}

// Pale so the image's colour tints them: a racer and a stack of bricks for the store.
Sprite SkinSwatch() {
    Image img(150, 130);
    const Shape figure = Union({Circle({75, 32}, 21), RoundRect({75, 82}, {30, 30}, 18), Segment({45, 62}, {32, 90}, 15),
                                Segment({105, 62}, {118, 90}, 15)});
    img.Shadow(Grow(figure, 4), {0, 4}, 10, Hex("#0B162260"));
    img.Fill(Grow(figure, 4), Solid(Hex("#FFFFFF")));
    img.Fill(figure, Vertical(Hex("#FFFFFF"), Hex("#B8C0CE"), 12, 112));
    img.Fill(Union(Circle({67, 30}, 4), Circle({83, 30}, 4)), Solid(kInk));
    img.Fill(Circle({68, 24}, 6), Solid(WithAlpha(kWhite, 0.6)));
    return {"swatch_skin", img};
}

Sprite BrickSwatch() {
    Image img(150, 130);
    for (int i = 0; i < 3; ++i) {
        // Bricks go from the bottom up, at y 98, 68 and 38, the middle one shifted 10 to the left.
        // They are 26 high with rims of 3, so neighbouring rims overlap by 2 and the upper one
        // lies on top.
        const double y = 98 - i * 30.0, x = 75 + (i == 1 ? -6 : 4);
        const Shape brick = RoundRect({x, y}, {46, 13}, 5);
        img.Shadow(Grow(brick, 3), {0, 4}, 8, Hex("#0B162260"));
        img.Fill(Grow(brick, 3), Solid(kWhite));
        img.Fill(brick, Vertical(Hex("#FFFFFF"), Hex("#AEB7C6"), y - 13, y + 13));
        img.Fill(RoundRect({x, y - 7}, {38, 2.5}, 2), Solid(WithAlpha(kWhite, 0.9)));
    }
    return {"swatch_brick", img};
}

// Each mode of main works from this list. A sprite left out is not written, and --check then
// reports its PNG in the folder as not drawn here. The order also sets the sheet's layout and the
// lines of slices.json, so moving a sliced sprite past another puts the stored slices.json out of
// date.
std::vector<Sprite> AllSprites() {
    std::vector<Sprite> s;
    s.push_back(SlicedButton("btn_green", kGreen));
    s.push_back(SlicedButton("btn_orange", kOrange));
    s.push_back(SlicedButton("btn_blue", kBlue));
    s.push_back(Tab("tab_on", kOrange, true));
    s.push_back(Tab("tab_off", kSlate, false));
    s.push_back(Box("box_dark", Hex("#2A3A55C8"), Hex("#1A2438C8"), Hex("#FFFFFF70"), 3));
    s.push_back(Box("box_orange", Hex("#FFB547F0"), Hex("#FF8A00F0"), Hex("#FFFFFF"), 4));
    s.push_back(Panel());
    s.push_back(Tile());
    s.push_back(LockShade());
    s.push_back(Coin());
    s.push_back(People());
    s.push_back(TipDot());
    s.push_back(Check());
    s.push_back(Close());
    s.push_back(SoundOn());
    s.push_back(SoundOff());
    s.push_back(Store());
    s.push_back(EditButton());
    s.push_back(AdBadge());
    s.push_back(BarBg());
    s.push_back(BarFill());
    s.push_back(Cap());
    s.push_back(Dot());
    s.push_back(RingTrack());
    s.push_back(Ring());
    s.push_back(CountRing());
    for (Sprite& d : Digits()) s.push_back(std::move(d));
    s.push_back(Chapter("chapter_grass", Scene::Grass));
    s.push_back(Chapter("chapter_desert", Scene::Desert));
    s.push_back(Chapter("chapter_snow", Scene::Snow));
    s.push_back(Chapter("chapter_volcano", Scene::Volcano));
    s.push_back(SkinSwatch());
    s.push_back(BrickSwatch());
    return s;
}

// One entry reads "btn_green": [44, 50, 44, 44]. --check compares this text character by
// character, so a change of spacing counts as a change. Names are written without escaping and
// must hold no quotes or backslashes.
std::string SlicesJson(const std::vector<Sprite>& sprites) {
    std::ostringstream out;
    out << "{\n";
    bool first = true;
    for (const Sprite& s : sprites) {
        if (!s.sliced) continue;
        out << (first ? "" : ",\n") << "  \"" << s.name << "\": [" << s.slices.left << ", " << s.slices.bottom << ", "
            << s.slices.right << ", " << s.slices.top << "]";
        first = false;
    }
    out << "\n}\n";
    return out.str();
}

// A missing file reads as an empty text, which never equals SlicesJson's, so --check reports it as
// out of date.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An error when the file differs from the image by more than a few levels anywhere.
bool SameImage(const fs::path& file, const Image& image, std::string& problem) {
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds, to match the four bytes a pixel compared below;
    // n gets the file's own channel count.
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!pixels) {
        problem = fs::exists(file) ? std::string("cannot be read (") + stbi_failure_reason() + ")" : "is missing";
        return false;
    }
    // Sizes come first, since the loop reads pixels by the length of the drawn image.
    bool same = w == image.Width() && h == image.Height();
    if (!same) problem = "is " + std::to_string(w) + " x " + std::to_string(h) + ", the tool draws " +
                         std::to_string(image.Width()) + " x " + std::to_string(image.Height());
    if (same) {
        const std::vector<std::uint8_t> want = image.Rgba8();
        for (std::size_t i = 0; i < want.size() && same; ++i)
            if (std::abs(int(want[i]) - int(pixels[i])) > 3) {
                same = false;
                // Four bytes make a pixel: at width 128, byte 1030 is in pixel 257, reported as
                // (1, 2).
                problem = "differs at pixel (" + std::to_string(i / 4 % std::size_t(w)) + ", " +
                          std::to_string(i / 4 / std::size_t(w)) + ")";
            }
    }
    stbi_image_free(pixels);
    return same;
}

// Every sprite side by side on a sky-blue ground, in rows of a fixed width.
bool WriteSheet(const std::vector<Sprite>& sprites, const fs::path& file) {
    const int width = 1100, gap = 12;
    struct Place {
        int x, y;
    };
    // Places are worked out first, because the sheet's height is known only after the last row.
    std::vector<Place> places;
    int x = gap, y = gap, rowHeight = 0;
    for (const Sprite& s : sprites) {
        // A sprite wraps when it and its gap would pass 1100. The first row ends with the panel:
        // 928 + 160 + 12 is exactly 1100 and fits. The tile starts the next row at y 12 + 160 + 12
        // = 184.
        if (x + s.image.Width() + gap > width) x = gap, y += rowHeight + gap, rowHeight = 0;
        places.push_back({x, y});
        x += s.image.Width() + gap;
        rowHeight = std::max(rowHeight, s.image.Height());
    }
    const int height = y + rowHeight + gap;
    std::vector<std::uint8_t> sheet(std::size_t(width * height) * 4);
    for (int i = 0; i < width * height; ++i) {
        const bool light = ((i % width) / 16 + (i / width) / 16) % 2 == 0;
        const std::uint8_t rgb[3] = {std::uint8_t(light ? 96 : 84), std::uint8_t(light ? 140 : 126), std::uint8_t(light ? 190 : 176)};
        for (int k = 0; k < 3; ++k) sheet[std::size_t(i) * 4 + k] = rgb[k];
        sheet[std::size_t(i) * 4 + 3] = 255;
    }
    for (std::size_t n = 0; n < sprites.size(); ++n) {
        const Image& img = sprites[n].image;
        const std::vector<std::uint8_t> px = img.Rgba8();
        for (int j = 0; j < img.Height(); ++j)
            for (int i = 0; i < img.Width(); ++i) {
                const std::uint8_t* src = &px[std::size_t(j * img.Width() + i) * 4];
                std::uint8_t* dst = &sheet[std::size_t((places[n].y + j) * width + places[n].x + i) * 4];
                const int a = src[3];
                // Blends by alpha, with colours not premultiplied: white at alpha 128 over 96
                // gives (255 x 128 + 96 x 127) / 255 = 175. Only the three colours change; the
                // sheet stays opaque.
                for (int k = 0; k < 3; ++k) dst[k] = std::uint8_t((src[k] * a + dst[k] * (255 - a)) / 255);
            }
    }
    return stbi_write_png(file.string().c_str(), width, height, 4, sheet.data(), width * 4) != 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    const bool sheet = argc == 3 && std::string(argv[1]) == "--sheet";
    if (argc != 2 && !check && !sheet) {
        std::fprintf(stderr, "usage: makeart [--check] <sprites folder> | makeart --sheet <file.png>\n");
        return 2;
    }
    const fs::path dir = argv[argc - 1];
    const std::vector<Sprite> sprites = AllSprites();
    if (sheet) return WriteSheet(sprites, dir) ? 0 : 1;
    const std::string slices = SlicesJson(sprites);
    int failures = 0;
    if (check) {
        std::map<std::string, bool> ours;
        for (const Sprite& s : sprites) {
            ours[s.name + ".png"] = true;
            std::string problem;
            if (!SameImage(dir / (s.name + ".png"), s.image, problem)) {
                std::fprintf(stderr, "[E] %s: %s; run makeart %s\n", (dir / (s.name + ".png")).c_str(), problem.c_str(),
                             dir.c_str());
                ++failures;
            }
        }
        if (ReadAll(dir / "slices.json") != slices) {
            std::fprintf(stderr, "[E] %s: out of date with the sprites' borders; run makeart %s\n",
                         (dir / "slices.json").c_str(), dir.c_str());
            ++failures;
        }
        // directory_iterator throws on a missing folder; that case has already been reported file
        // by file above.
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().extension() == ".png" && !ours.count(entry.path().filename().string())) {
                    std::fprintf(stderr, "[E] %s: not drawn by makeart\n", entry.path().c_str());
                    ++failures;
                }
        if (failures == 0) std::printf("makeart: %zu sprites, all up to date\n", sprites.size());
        return failures ? 1 : 0;
    }
    fs::create_directories(dir);
    std::size_t bytes = 0;
    for (const Sprite& s : sprites) {
        const std::vector<std::uint8_t> png = EncodePng(s.image);
        std::ofstream out(dir / (s.name + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        // Failing to open and failing to write both end here, and the loop goes on, so one run
        // names each such file.
        if (!out) {
            std::fprintf(stderr, "[E] %s: cannot be written\n", (dir / (s.name + ".png")).c_str());
            ++failures;
        }
        bytes += png.size();
    }
    std::ofstream(dir / "slices.json", std::ios::binary) << slices;
    std::printf("makeart: %zu sprites, %zu bytes\n", sprites.size(), bytes);
    return failures ? 1 : 0;
}
