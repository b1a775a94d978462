// The pieces the pictures are composed of, drawn with the generator's rasterizer.
#include "scene_parts.h"

#include <algorithm>
#include <array>

namespace qvpics {
namespace {

// Maps a workstation's own units (origin at the keyboard's front edge, y up negative)
// to canvas positions.
struct Placement {
    // Canvas position of the workstation's unit origin: the middle of the keyboard's front edge.
    Point origin;
    float scale;

    // Scales the unit offset and adds the origin. Example: base (140, 164) at scale 1 puts the
    // monitor top at(-50, -122) at (90, 42).
    Point at(float x, float y) const { return {origin.x + x * scale, origin.y + y * scale}; }
    // The corner radius is scaled like the coordinates, so the parts keep their shape at any
    // scale.
    Shape box(float left, float top, float right, float bottom, float radius) const {
        Point a = at(left, top), b = at(right, bottom);
        return roundedRect(a.x, a.y, b.x, b.y, radius * scale);
    }
    Shape shape(std::initializer_list<Point> corners) const {
        std::vector<Point> placed;
        for (Point p : corners) placed.push_back(at(p.x, p.y));
        return polygon(std::move(placed));
    }
};

float widthOf(Bounds b) { return b.right - b.left; }
float heightOf(Bounds b) { return b.bottom - b.top; }

// A gradient along the bounds' full height, from `top` at the upper edge to `bottom` at the lower
// one.
Paint vertical(Bounds b, Colour top, Colour bottom) { return linear({b.left, b.top}, top, {b.left, b.bottom}, bottom); }

// A thin line along a shape's edge.
void edge(Canvas& canvas, const Shape& shape, float halfWidth, Colour colour, float opacity) {
    fill(canvas, outline(shape, halfWidth), solid(colour), opacity);
}

// Window frame with shadow and title bar; returns the client area below the title.
Bounds drawWindowFrame(Canvas& canvas, Bounds area, Colour titleColour) {
    // All sizes are hundredths of the window's height, so the frame looks the same at any size.
    // Example: a 70-pixel window has a 9.8-pixel title bar.
    float unit = heightOf(area) / 100.0f;
    float radius = std::max(1.0f, 3 * unit);
    // The shadow is offset 2 units right and 3 down and drawn before the frame, so only its right
    // and bottom edges show.
    fill(canvas, roundedRect(area.left + 2 * unit, area.top + 3 * unit, area.right + 2 * unit, area.bottom + 3 * unit, radius),
         solid(tone::ink), 0.22f, std::max(1.0f, 6 * unit));
    Shape frame = roundedRect(area.left, area.top, area.right, area.bottom, radius);
    fill(canvas, frame, solid(hexColour(0xF8FAFD)));
    float titleBottom = area.top + 14 * unit;
    // Clipping the rounded frame to the title strip rounds only the title bar's top corners.
    Shape title = intersect(roundedRect(area.left, area.top, area.right, area.bottom, radius),
                            rect(area.left, area.top, area.right, titleBottom));
    fill(canvas, title, linear({area.left, 0}, titleColour, {area.right, 0}, mix(titleColour, tone::ink, 0.35f)));
    fill(canvas, roundedRect(area.left + 5 * unit, area.top + 5 * unit, area.left + widthOf(area) * 0.42f, area.top + 9 * unit, unit),
         solid(tone::white), 0.75f);
    // Two title-bar buttons, 6 units wide on a 9-unit pitch, placed from the right edge.
    for (int i = 0; i < 2; ++i) {
        float right = area.right - 4 * unit - float(i) * 9 * unit;
        fill(canvas, roundedRect(right - 6 * unit, area.top + 4 * unit, right, area.top + 10 * unit, unit), solid(tone::white),
             0.55f);
    }
    edge(canvas, frame, std::max(0.35f, 0.5f * unit), tone::ink, 0.45f);
    // The client area starts at the bottom of the title bar, so callers lay their content out
    // below it.
    return {area.left, titleBottom, area.right, area.bottom};
}

// A short grey bar standing for a line of text.
void textBar(Canvas& canvas, float left, float top, float right, float height, Colour colour, float opacity) {
    // Half the height as the corner radius gives round ends.
    fill(canvas, roundedRect(left, top, right, top + height, height / 2), solid(colour), opacity);
}

// A cabinet seen from the front and a little from the right: its top and right faces
// drawn `depth` back, then its front shaded from `frontTop` to `frontBottom`. Returns
// the front, on which the caller draws the cabinet's details.
struct CabinetShades {
    uint32_t topFace, sideFace, frontTop, frontBottom;
};

// The top face and the side face are parallelograms shifted `depth` up and to the right; they are
// drawn first so the front drawn after covers their edges. The whole cabinet reaches `depth`
// beyond `right` and above `top`, so callers pass a front that is that much smaller than their
// area.
Shape drawCabinet(Canvas& canvas, float left, float top, float right, float bottom, float depth, CabinetShades shades) {
    fill(canvas, polygon({{left, top}, {left + depth, top - depth}, {right + depth, top - depth}, {right, top}}),
         solid(hexColour(shades.topFace)));
    fill(canvas, polygon({{right, top}, {right + depth, top - depth}, {right + depth, bottom - depth}, {right, bottom}}),
         solid(hexColour(shades.sideFace)));
    Shape front = rect(left, top, right, bottom);
    fill(canvas, front, vertical(front.bounds, hexColour(shades.frontTop), hexColour(shades.frontBottom)));
    return front;
}

}  // namespace

void drawSkyAndFloor(Canvas& canvas, float horizon) {
    float width = float(canvas.width()), height = float(canvas.height());
    // The sky gradient ends at the horizon and the two soft glows are placed relative to the
    // horizon, so any horizon height keeps the same look.
    fillAll(canvas, linear({0, 0}, hexColour(0xCFE2F3), {0, horizon}, hexColour(0xEEF4FA)));
    fill(canvas, circle({width * 0.14f, horizon * 0.25f}, horizon * 0.55f), solid(tone::white), 0.35f, horizon * 0.3f);
    fill(canvas, circle({width * 0.62f, horizon * 0.05f}, horizon * 0.4f), solid(tone::white), 0.25f, horizon * 0.3f);
    fill(canvas, rect(0, horizon, width, height), linear({0, horizon}, hexColour(0xE2EAF3), {0, height}, tone::paper));
    // A one-pixel line marks the horizon over the join between sky and floor.
    fill(canvas, rect(0, horizon - 0.5f, width, horizon + 0.5f), solid(tone::lightGrey), 0.8f);
}

void drawFloorShadow(Canvas& canvas, Point centre, float halfWidth) {
    // The ellipse is a tenth as tall as it is wide, with a floor of 2 pixels, so small shadows
    // stay visible.
    fill(canvas, ellipse(centre, halfWidth, std::max(2.0f, halfWidth * 0.1f)), solid(tone::ink), 0.2f,
         std::max(2.0f, halfWidth * 0.12f));
}

void drawWorkstation(Canvas& canvas, Point base, float scale, ScreenContent screen) {
    Placement p{base, scale};
    // The shadow sits one unit in front of the keyboard and is 62 units wide on each side, wider
    // than the keyboard (52) and the monitor (50).
    drawFloorShadow(canvas, p.at(0, 1), 62 * scale);

    // System unit behind the keyboard.
    Shape unit = p.box(-56, -36, 56, -8, 3);
    fill(canvas, unit, vertical(unit.bounds, hexColour(0xEDF1F5), hexColour(0xC3CDD8)));
    // Drive slots, a badge and a power light with its glow go on the system unit before the
    // monitor, which partly covers it.
    fill(canvas, p.box(16, -28, 46, -24.5f, 0.8f), solid(tone::charcoal), 0.85f);
    fill(canvas, p.box(16, -20, 46, -17, 0.8f), solid(tone::grey), 0.8f);
    fill(canvas, p.box(-42, -27, -22, -23, 1), solid(tone::blue), 0.9f);
    fill(canvas, circle(p.at(-48, -16), 1.8f * scale), solid(tone::teal));
    fill(canvas, circle(p.at(-48, -16), 4 * scale), solid(tone::teal), 0.3f, 3 * scale);
    edge(canvas, unit, 0.45f, tone::ink, 0.35f);

    // Monitor on its stand.
    Shape stand = p.shape({{-16, -36}, {16, -36}, {10, -44}, {-10, -44}});
    fill(canvas, stand, vertical(stand.bounds, tone::grey, tone::lightGrey));
    Shape casing = p.box(-50, -122, 50, -43, 6);
    fill(canvas, casing, vertical(casing.bounds, hexColour(0xF1F4F8), hexColour(0xC8D2DD)));
    edge(canvas, casing, 0.45f, tone::ink, 0.35f);
    Shape glass = p.box(-43, -115, 43, -51, 3);
    fill(canvas, glass, vertical(glass.bounds, hexColour(0x1C375A), hexColour(0x2E5E8E)));
    Point glassTopLeft = p.at(-43, -115), glassBottomRight = p.at(43, -51);
    // The screen content is laid out in the glass's canvas bounds, with margins as fractions of
    // the glass, so it scales with the workstation.
    Bounds inside{glassTopLeft.x, glassTopLeft.y, glassBottomRight.x, glassBottomRight.y};
    float w = widthOf(inside), h = heightOf(inside);
    switch (screen) {
    case ScreenContent::Dialog:
        drawDialogWindow(canvas, {inside.left + w * 0.14f, inside.top + h * 0.14f, inside.right - w * 0.14f, inside.bottom - h * 0.1f},
                         tone::teal);
        break;
    case ScreenContent::Editor:
        drawEditorWindow(canvas, {inside.left + w * 0.08f, inside.top + h * 0.1f, inside.right - w * 0.08f, inside.bottom - h * 0.08f});
        break;
    case ScreenContent::Desktop:
        // Three desktop icons stacked at the left, the middle one amber.
        for (int i = 0; i < 3; ++i) {
            float top = inside.top + h * (0.12f + 0.27f * float(i));
            fill(canvas, roundedRect(inside.left + w * 0.06f, top, inside.left + w * 0.16f, top + h * 0.16f, 1),
                 solid(i == 1 ? tone::amber : tone::paleTeal), 0.9f);
        }
        drawDialogWindow(canvas, {inside.left + w * 0.3f, inside.top + h * 0.15f, inside.right - w * 0.08f, inside.bottom - h * 0.12f},
                         tone::blue);
        break;
    }
    // A faint white wedge clipped to the glass, drawn after the screen content, reads as glare.
    fill(canvas, intersect(glass, p.shape({{-43, -115}, {5, -115}, {-25, -51}, {-43, -51}})), solid(tone::white), 0.07f);

    // Keyboard in front.
    Shape keyboard = p.shape({{-52, 0}, {52, 0}, {46, -9}, {-46, -9}});
    fill(canvas, keyboard, vertical(keyboard.bounds, hexColour(0xDCE3EA), hexColour(0xB8C3CF)));
    for (int row = 0; row < 3; ++row) {
        float y = -7.2f + float(row) * 2.4f;
        // Each lower row reaches 2.2 units further on each side, following the keyboard's widening
        // trapezoid; keys are 4 units wide on a 5.2-unit pitch.
        float reach = 43 + float(row) * 2.2f;
        for (float x = -reach; x < reach - 3; x += 5.2f) fill(canvas, p.box(x, y, x + 4, y + 1.5f, 0.4f), solid(tone::grey), 0.75f);
    }
    edge(canvas, keyboard, 0.4f, tone::ink, 0.3f);
}

void drawMainframe(Canvas& canvas, Bounds area, int cabinets) {
    // Depth and gap follow the area's width. The depth is taken off the width once, so the last
    // cabinet's side face ends exactly on the right edge. Example: 2 cabinets in 74 pixels give
    // depth 3.7, gap 1.11 and cabinets 34.595 wide, so the last front ends at 388.3 and its side
    // face at 392.
    float depth = widthOf(area) * 0.05f;
    float gap = widthOf(area) * 0.015f;
    float cabinetWidth = (widthOf(area) - depth - gap * float(cabinets - 1)) / float(cabinets);
    drawFloorShadow(canvas, {(area.left + area.right) / 2, area.bottom}, widthOf(area) * 0.55f);
    // Cabinets are drawn left to right. Because the gap is narrower than the depth, each front
    // covers most of the side face of the cabinet before it.
    for (int i = 0; i < cabinets; ++i) {
        float left = area.left + float(i) * (cabinetWidth + gap);
        float right = left + cabinetWidth;
        float top = area.top + depth;
        float bottom = area.bottom;
        float h = bottom - top;
        const Shape front = drawCabinet(canvas, left, top, right, bottom, depth, {0x5A6676, 0x1F252E, 0x434E5E, 0x272E39});
        float stripLeft = left + cabinetWidth * 0.14f, stripRight = left + cabinetWidth * 0.24f;
        Shape strip = rect(stripLeft, top + h * 0.08f, stripRight, bottom - h * 0.08f);
        // A soft wide fill under the gradient strip gives it a glow.
        fill(canvas, strip, solid(tone::sky), 0.35f, cabinetWidth * 0.12f);
        fill(canvas, strip, vertical(strip.bounds, tone::sky, tone::teal));
        Shape panel = roundedRect(left + cabinetWidth * 0.36f, top + h * 0.08f, right - cabinetWidth * 0.12f, top + h * 0.22f, 1.5f);
        fill(canvas, panel, solid(hexColour(0x1A2029)));
        // The third light alternates by cabinet, pale teal on even ones and coral on odd ones.
        std::array<Colour, 3> lights{tone::amber, tone::paleTeal, i % 2 == 0 ? tone::paleTeal : tone::coral};
        for (size_t l = 0; l < lights.size(); ++l) {
            // The three lights sit at 22%, 50% and 78% of the panel width.
            float x = panel.bounds.left + (panel.bounds.right - panel.bounds.left) * (0.22f + 0.28f * float(l));
            fill(canvas, circle({x, (panel.bounds.top + panel.bounds.bottom) / 2}, std::max(1.0f, cabinetWidth * 0.035f)),
                 solid(lights[l]));
        }
        for (int v = 0; v < 6; ++v) {
            float y = top + h * (0.55f + 0.065f * float(v));
            fill(canvas, rect(left + cabinetWidth * 0.36f, y, right - cabinetWidth * 0.12f, y + 1), solid(tone::grey), 0.35f);
        }
        edge(canvas, front, 0.4f, tone::ink, 0.6f);
    }
}

void drawTowerServer(Canvas& canvas, Bounds area) {
    // The front is the area less `depth` on the right and at the top. Example: the 42-pixel area
    // at 420 gets depth 7.56 and a front from 420 to 454.44.
    float depth = widthOf(area) * 0.18f;
    float left = area.left, right = area.right - depth, top = area.top + depth, bottom = area.bottom;
    float w = right - left, h = bottom - top;
    drawFloorShadow(canvas, {(area.left + area.right) / 2, bottom}, widthOf(area) * 0.75f);
    const Shape front = drawCabinet(canvas, left, top, right, bottom, depth, {0x6B7787, 0x252C36, 0x4A5566, 0x2B323D});
    // Two drive bays, each with a slot line on its right.
    for (int bay = 0; bay < 2; ++bay) {
        float y = top + h * (0.1f + 0.1f * float(bay));
        fill(canvas, roundedRect(left + w * 0.15f, y, right - w * 0.15f, y + h * 0.06f, 1), solid(hexColour(0x1B2129)));
        fill(canvas, rect(left + w * 0.6f, y + h * 0.025f, right - w * 0.22f, y + h * 0.035f), solid(tone::grey), 0.7f);
    }
    Shape badge = rect(left + w * 0.15f, top + h * 0.36f, right - w * 0.15f, top + h * 0.4f);
    // A soft wide fill under the gradient badge gives it a glow.
    fill(canvas, badge, solid(tone::paleTeal), 0.4f, w * 0.15f);
    fill(canvas, badge, linear({left, 0}, tone::teal, {right, 0}, tone::sky));
    fill(canvas, circle({left + w * 0.22f, top + h * 0.48f}, std::max(1.0f, w * 0.04f)), solid(tone::paleTeal));
    for (int v = 0; v < 8; ++v) {
        float y = top + h * (0.58f + 0.045f * float(v));
        fill(canvas, rect(left + w * 0.15f, y, right - w * 0.15f, y + 1), solid(tone::grey), 0.35f);
    }
    edge(canvas, front, 0.4f, tone::ink, 0.6f);
}

void drawMidrangeSystem(Canvas& canvas, Bounds area) {
    float depth = widthOf(area) * 0.12f;
    float left = area.left, right = area.right - depth, top = area.top + depth, bottom = area.bottom;
    float w = right - left, h = bottom - top;
    drawFloorShadow(canvas, {(area.left + area.right) / 2, bottom}, widthOf(area) * 0.65f);
    const Shape front = drawCabinet(canvas, left, top, right, bottom, depth, {0x4B5360, 0x171B21, 0x323945, 0x1D222A});
    // The diagonal band is clipped to the front and rises toward the right, from 78..94% of the
    // height at the left edge to 30..46% at the right.
    Shape band = intersect(front, polygon({{left, top + h * 0.78f}, {right, top + h * 0.30f}, {right, top + h * 0.46f},
                                           {left, top + h * 0.94f}}));
    fill(canvas, band, linear({left, bottom}, tone::blue, {right, top}, tone::violet));
    Shape display = roundedRect(left + w * 0.12f, top + h * 0.08f, left + w * 0.55f, top + h * 0.17f, 1);
    fill(canvas, display, solid(tone::paleTeal), 0.9f);
    fill(canvas, rect(left + w * 0.16f, top + h * 0.115f, left + w * 0.42f, top + h * 0.135f), solid(tone::teal), 0.9f);
    fill(canvas, circle({right - w * 0.15f, top + h * 0.125f}, std::max(1.0f, w * 0.025f)), solid(tone::amber));
    edge(canvas, front, 0.4f, tone::ink, 0.6f);
}

void drawVirtualMachines(Canvas& canvas, Bounds area, int machines) {
    std::array<Colour, 4> hues{tone::teal, tone::blue, tone::violet, tone::coral};
    // Windows are 58% by 50% of the area and stepped so that the first touches its top left corner
    // and the last its bottom right. Example: 3 machines in 152 by 90 step by 31.92 and 22.5. With
    // one machine the steps are 0, which avoids dividing by zero.
    float w = widthOf(area) * 0.58f, h = heightOf(area) * 0.5f;
    float stepX = machines > 1 ? (widthOf(area) - w) / float(machines - 1) : 0;
    float stepY = machines > 1 ? (heightOf(area) - h) / float(machines - 1) : 0;
    for (int i = 0; i < machines; ++i) {
        Bounds window{area.left + stepX * float(i), area.top + stepY * float(i), area.left + stepX * float(i) + w,
                      area.top + stepY * float(i) + h};
        // Colours cycle through the four hues, and later windows are drawn over earlier ones.
        Bounds client = drawWindowFrame(canvas, window, hues[size_t(i) % hues.size()]);
        float line = heightOf(client) / 6;
        for (int row = 0; row < 4; ++row) {
            float top = client.top + line * (0.8f + float(row));
            // A fixed formula gives each row and window a different bar length, from 35% to 83% of
            // the client width.
            float reach = 0.35f + 0.12f * float((row * 7 + i * 3) % 5);
            textBar(canvas, client.left + widthOf(client) * 0.08f, top, client.left + widthOf(client) * reach, line * 0.45f,
                    tone::charcoal, 0.45f);
        }
    }
}

void drawDialogWindow(Canvas& canvas, Bounds area, Colour titleColour) {
    Bounds client = drawWindowFrame(canvas, area, titleColour);
    float unit = heightOf(area) / 100.0f;
    float w = widthOf(area);
    float thin = std::max(0.3f, 0.5f * unit);
    for (int row = 0; row < 2; ++row) {
        // Two label-and-field rows, 12 and 30 units below the client top; only the first field
        // gets a line of text.
        float y = client.top + (12 + 18 * float(row)) * unit;
        textBar(canvas, area.left + 0.07f * w, y, area.left + 0.3f * w, 5 * unit, tone::grey, 0.8f);
        Shape field = roundedRect(area.left + 0.38f * w, y - 3 * unit, area.right - 0.07f * w, y + 8 * unit, 1.5f * unit);
        fill(canvas, field, solid(tone::white));
        edge(canvas, field, thin, tone::grey, 0.8f);
        if (row == 0)
            textBar(canvas, area.left + 0.41f * w, y, area.left + 0.62f * w, 5 * unit, tone::charcoal, 0.6f);
    }
    float checkTop = client.top + 46 * unit;
    // A checkbox 46 units down, with a tick and a label beside it.
    Shape box = roundedRect(area.left + 0.07f * w, checkTop, area.left + 0.07f * w + 8 * unit, checkTop + 8 * unit, unit);
    fill(canvas, box, solid(tone::white));
    edge(canvas, box, thin, tone::grey, 0.9f);
    fill(canvas,
         polyline({{box.bounds.left + 1.8f * unit, checkTop + 4.2f * unit},
                   {box.bounds.left + 3.6f * unit, checkTop + 6.2f * unit},
                   {box.bounds.left + 6.6f * unit, checkTop + 1.8f * unit}},
                  std::max(0.4f, 0.9f * unit)),
         solid(tone::teal));
    textBar(canvas, box.bounds.right + 3 * unit, checkTop + 1.5f * unit, area.left + 0.45f * w, 5 * unit, tone::grey, 0.8f);

    float buttonTop = area.bottom - 16 * unit, buttonBottom = area.bottom - 5 * unit;
    float buttonWidth = 0.22f * w;
    // Buttons are laid out from the right edge; the second one, to the left, gets an outline in
    // the title colour.
    for (int i = 0; i < 2; ++i) {
        float right = area.right - 0.06f * w - float(i) * (buttonWidth + 0.04f * w);
        Shape button = roundedRect(right - buttonWidth, buttonTop, right, buttonBottom, 2 * unit);
        fill(canvas, button, vertical(button.bounds, tone::white, tone::lightGrey));
        edge(canvas, button, thin, i == 1 ? titleColour : tone::grey, 0.9f);
        textBar(canvas, right - buttonWidth * 0.72f, buttonTop + 4 * unit, right - buttonWidth * 0.28f, 3.5f * unit, tone::charcoal, 0.6f);
    }
}

void drawEditorWindow(Canvas& canvas, Bounds area) {
    Bounds client = drawWindowFrame(canvas, area, tone::navy);
    float unit = heightOf(area) / 100.0f;
    float w = widthOf(area);
    float rulerBottom = client.top + 9 * unit;
    fill(canvas, rect(client.left + 0.5f, client.top, client.right - 0.5f, rulerBottom), solid(hexColour(0xE3EAF2)));
    float prefixRight = client.left + 0.14f * w;
    // Ruler ticks every 2.5% of the width, starting just right of the left column and stopping 2
    // pixels short of the client's right edge; every fifth tick is twice as long.
    for (int tick = 0; tick * 0.025f * w < client.right - prefixRight - 2; ++tick) {
        float x = prefixRight + 2 + float(tick) * 0.025f * w;
        float reach = tick % 5 == 0 ? 6 * unit : 3 * unit;
        fill(canvas, rect(x, rulerBottom - reach, x + std::max(0.5f, 0.4f * unit), rulerBottom), solid(tone::charcoal), 0.6f);
    }
    fill(canvas, rect(client.left + 0.5f, rulerBottom, prefixRight, client.bottom - 1.5f * unit), solid(hexColour(0xEAF1F7)));

    static constexpr std::array<float, 9> reaches{0.82f, 0.64f, 0.9f, 0.48f, 0.72f, 0.58f, 0.86f, 0.4f, 0.68f};
    float line = 8.5f * unit;
    int current = 3;
    // Rows are added only while a whole row fits 2 units above the client bottom, so the row count
    // follows the window height.
    for (int row = 0; rulerBottom + line * float(row + 1) < client.bottom - 2 * unit; ++row) {
        float top = rulerBottom + line * float(row);
        if (row == current) fill(canvas, rect(prefixRight, top, client.right - 0.5f, top + line), solid(tone::paleSky));
        textBar(canvas, client.left + 0.025f * w, top + line * 0.35f, prefixRight - 0.025f * w, line * 0.25f, tone::teal, 0.7f);
        float span = client.right - prefixRight - 0.06f * w;
        // Line lengths cycle through `reaches` every nine rows; each line splits at 45% of its
        // length into two bars with a small gap between them.
        float reach = reaches[size_t(row) % reaches.size()];
        float split = prefixRight + 0.03f * w + span * reach * 0.45f;
        textBar(canvas, prefixRight + 0.03f * w, top + line * 0.3f, split, line * 0.38f, tone::charcoal, 0.55f);
        textBar(canvas, split + 0.02f * w, top + line * 0.3f, prefixRight + 0.03f * w + span * reach, line * 0.38f,
                tone::charcoal, 0.55f);
        // The fourth row is highlighted and gets a coral cursor at the start of its second bar.
        if (row == current) {
            float x = split + 0.02f * w;
            fill(canvas, rect(x - 0.5f, top + line * 0.12f, x + std::max(0.5f, 0.6f * unit), top + line * 0.88f), solid(tone::coral));
        }
    }
}

void drawLink(Canvas& canvas, Point from, Point control, Point to, Colour colour, int packets) {
    // A wide, faint pass under a thin, strong one gives the link its glow.
    fill(canvas, curve(from, control, to, 2.5f), solid(colour), 0.18f, 4);
    fill(canvas, curve(from, control, to, 0.8f), solid(colour), 0.9f);
    for (int i = 1; i <= packets; ++i) {
        // Beads are spaced evenly along the curve at i / (packets + 1): 3 packets sit at 0.25, 0.5
        // and 0.75, and 0 packets draws none.
        Point at = curvePoint(from, control, to, float(i) / float(packets + 1));
        fill(canvas, circle(at, 4.5f), solid(colour), 0.35f, 5);
        fill(canvas, circle(at, 2.6f), solid(colour));
        fill(canvas, circle(at, 1.1f), solid(tone::white), 0.9f);
    }
    // The end nodes are drawn last, so they cover the curve's ends.
    drawNode(canvas, from, 2.8f, colour);
    drawNode(canvas, to, 2.8f, colour);
}

void drawNode(Canvas& canvas, Point centre, float radius, Colour colour) {
    // A soft halo 2.2 times the radius, then the solid core, then a white rim.
    fill(canvas, circle(centre, radius * 2.2f), solid(colour), 0.25f, radius * 2);
    fill(canvas, circle(centre, radius), solid(colour));
    fill(canvas, outline(circle(centre, radius), 0.45f), solid(tone::white), 0.7f);
}

}  // namespace qvpics
