// The pictures of the library. Information pages keep their lower right calm, where the
// agent writes its lines of text, and their lower left, where it shows service states.
#include "picture_catalogue.h"

#include <algorithm>
#include <array>

#include "scene_parts.h"

namespace qvpics {
namespace {

// The information pages are 600 by 200, so a horizon at 150 leaves a 50-pixel floor strip along
// their bottom; every page's hosts stand with their bottoms at 146, just above that line.
constexpr float pageHorizon = 150;

// Main window background of the connection program: a dusk-blue room with a grid floor,
// a workstation and the links that reach it.
void drawBackground(Canvas& canvas) {
    // The sky and the two soft glows are placed in fractions of the canvas size, so the same
    // drawing serves both background recipes (161 and 162), which share the 640 by 480 size.
    float width = float(canvas.width()), height = float(canvas.height());
    fillAll(canvas, linear({0, 0}, hexColour(0x17304F), {0, height}, hexColour(0x2C5B86)));
    fill(canvas, circle({width * 0.72f, height * 0.78f}, height * 0.55f), solid(hexColour(0x4E8CBB)), 0.45f, height * 0.6f);
    fill(canvas, circle({width * 0.2f, height * 0.15f}, height * 0.3f), solid(hexColour(0x3A6E9C)), 0.35f, height * 0.4f);

    // The floor takes the lower 36% of the canvas; for 480 rows the horizon lands at y 307.2.
    float horizon = height * 0.64f;
    Shape floor = rect(0, horizon, width, height);
    // Only the x of this point is used below: the floor lines converge horizontally toward the
    // centre column.
    Point vanishing{width / 2, horizon - height * 0.18f};
    // The start runs from -width to 2 * width in tenths of the width, giving 31 lines, so the
    // converging lines still cover the floor's outer corners; each line is clipped to the floor
    // rectangle. Example at width 640: the line starting at x 0 reaches the horizon at 320 + (0 -
    // 320) * 0.2 = 256.
    for (float x = -width; x <= 2 * width; x += width / 10) {
        Point bottom{x, height};
        Point top{vanishing.x + (x - vanishing.x) * 0.2f, horizon};
        fill(canvas, intersect(segment(top, bottom, 0.6f), floor), solid(tone::white), 0.08f);
    }
    // Seven cross lines, with t squared spacing them closer near the horizon and wider toward the
    // viewer. At height 480 the second line sits 172.8 * (1/36) = 4.8 pixels below the horizon and
    // the last one on the bottom edge.
    for (int row = 0; row < 7; ++row) {
        float t = float(row) / 6;
        float y = horizon + (height - horizon) * t * t;
        fill(canvas, rect(0, y - 0.6f, width, y + 0.6f), solid(tone::white), 0.08f);
    }

    struct Star {
        Point at;
        bool warm;
    };
    // Node positions are absolute pixels for the 640 by 480 canvas and all lie in its upper half,
    // above the floor; `warm` picks a larger amber dot instead of a sky one.
    const std::array<Star, 11> nodes{{{{70, 60}, false},
                                      {{170, 120}, true},
                                      {{250, 50}, false},
                                      {{360, 95}, false},
                                      {{450, 40}, true},
                                      {{560, 85}, false},
                                      {{600, 190}, false},
                                      {{500, 200}, false},
                                      {{110, 220}, false},
                                      {{40, 150}, false},
                                      {{300, 170}, false}}};
    // Each pair holds two indices into `nodes`, so every value must stay below 11.
    const std::array<std::array<int, 2>, 14> links{{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 3}, {1, 8},
                                                    {8, 9}, {9, 0}, {3, 10}, {10, 1}, {2, 4}}};
    for (const auto& link : links)
        fill(canvas, segment(nodes[size_t(link[0])].at, nodes[size_t(link[1])].at, 0.7f), solid(tone::paleSky), 0.18f);

    // With the scale of 1.3 used below, the monitor reaches from y 432 up to about 432 - 122 * 1.3
    // = 273.4, so the curves start 150 pixels above the keyboard edge, near the monitor's top.
    Point workstation{width / 2, height * 0.9f};
    // Only these four nodes get a link down to the workstation.
    for (size_t i : {size_t(1), size_t(3), size_t(10), size_t(7)}) {
        Point to = nodes[i].at;
        // The control point sits halfway across and 60 pixels above a 60/40 blend of the two
        // heights, so each curve bows upward. For node 1 at (170, 120): x = 245, y = 259.2 + 48 -
        // 60 = 247.2.
        Point control{(workstation.x + to.x) / 2, (workstation.y * 0.6f + to.y * 0.4f) - 60};
        // A wide faint pass under a narrow, stronger one gives each curve a glow.
        fill(canvas, curve({workstation.x, workstation.y - 150}, control, to, 1.6f), solid(tone::sky), 0.12f, 3);
        fill(canvas, curve({workstation.x, workstation.y - 150}, control, to, 0.6f), solid(tone::sky), 0.35f);
    }
    // Nodes are drawn after the links and curves so each dot covers the line ends that meet there.
    for (const Star& node : nodes) drawNode(canvas, node.at, node.warm ? 3.2f : 2.4f, node.warm ? tone::amber : tone::sky);

    // Drawn last, the workstation covers the lower ends of the curves.
    drawWorkstation(canvas, workstation, 1.3f, ScreenContent::Desktop);
}

// Every information page starts from the same sky and floor, split at `pageHorizon`.
void drawPageSetting(Canvas& canvas) { drawSkyAndFloor(canvas, pageHorizon); }

// Overview: one workstation, three kinds of host, three links.
void drawPageOverview(Canvas& canvas) {
    drawPageSetting(canvas);
    drawMainframe(canvas, {318, 62, 392, 146}, 2);
    drawTowerServer(canvas, {420, 58, 462, 146});
    drawMidrangeSystem(canvas, {490, 76, 550, 146});
    // All three links start at the workstation's monitor and end at one host each; the last
    // argument is the number of packet beads spaced along the link.
    drawLink(canvas, {200, 64}, {270, 20}, {330, 70}, tone::teal, 1);
    drawLink(canvas, {200, 64}, {320, 0}, {432, 72}, tone::blue, 2);
    drawLink(canvas, {200, 64}, {370, -10}, {505, 90}, tone::violet, 3);
    drawWorkstation(canvas, {150, 166}, 1.0f, ScreenContent::Desktop);
}

// OS/390: a dialog travels from the host to the workstation.
void drawPageOs390(Canvas& canvas) {
    drawPageSetting(canvas);
    drawMainframe(canvas, {440, 38, 572, 146}, 3);
    // Control points above the canvas make the link arc high: at its middle this curve reaches
    // 0.25 * 70 + 0.5 * (-5) + 0.25 * 66 = 31.5.
    drawLink(canvas, {196, 70}, {320, -5}, {448, 66}, tone::amber, 3);
    drawDialogWindow(canvas, {238, 70, 368, 140}, tone::teal);
    drawWorkstation(canvas, {140, 164}, 1.0f, ScreenContent::Dialog);
}

// MVS: a data set opened in the record editor.
void drawPageMvs(Canvas& canvas) {
    drawPageSetting(canvas);
    drawMainframe(canvas, {455, 44, 565, 146}, 2);
    drawLink(canvas, {196, 70}, {330, -5}, {462, 70}, tone::blue, 3);
    drawEditorWindow(canvas, {228, 66, 385, 146});
    drawWorkstation(canvas, {140, 164}, 1.0f, ScreenContent::Editor);
}

// AIX: a TCP/IP network between the workstation and a server.
void drawPageAix(Canvas& canvas) {
    drawPageSetting(canvas);
    drawTowerServer(canvas, {478, 30, 548, 146});
    // Five mesh points with seven wires between them; `wires` indexes `mesh`, so every value must
    // be below 5.
    const std::array<Point, 5> mesh{{{250, 42}, {318, 22}, {392, 44}, {350, 84}, {282, 90}}};
    const std::array<std::array<int, 2>, 7> wires{{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {1, 3}, {0, 3}}};
    for (const auto& wire : wires)
        fill(canvas, segment(mesh[size_t(wire[0])], mesh[size_t(wire[1])], 0.8f), solid(tone::blue), 0.55f);
    // The workstation reaches the mesh at its first point, and the third point links on to the
    // server.
    drawLink(canvas, {196, 70}, {215, 40}, mesh[0], tone::blue, 1);
    drawLink(canvas, mesh[2], {450, 40}, {486, 70}, tone::blue, 1);
    // Mesh nodes are drawn over the wires so that the wire ends are hidden.
    for (const Point& node : mesh) drawNode(canvas, node, 3.5f, tone::blue);
    drawDialogWindow(canvas, {222, 104, 330, 156}, tone::blue);
    drawWorkstation(canvas, {140, 164}, 1.0f, ScreenContent::Desktop);
}

// OS/400: an APPC session of two parallel links to a midrange system.
void drawPageOs400(Canvas& canvas) {
    drawPageSetting(canvas);
    drawMidrangeSystem(canvas, {462, 42, 556, 146});
    drawLink(canvas, {196, 66}, {330, -8}, {470, 70}, tone::violet, 3);
    drawLink(canvas, {196, 76}, {330, 8}, {470, 82}, tone::amber, 2);
    drawDialogWindow(canvas, {240, 78, 370, 146}, tone::violet);
    drawWorkstation(canvas, {140, 164}, 1.0f, ScreenContent::Dialog);
}

// VM: virtual machines fan out of the host, one of them linked to the workstation.
void drawPageVm(Canvas& canvas) {
    drawPageSetting(canvas);
    drawMainframe(canvas, {478, 62, 568, 146}, 2);
    drawVirtualMachines(canvas, {318, 14, 470, 104}, 3);
    drawLink(canvas, {196, 70}, {260, 20}, {322, 40}, tone::teal, 2);
    drawWorkstation(canvas, {140, 164}, 1.0f, ScreenContent::Editor);
}

// The service pictures sit on a tile whose corners match the pages' floor.
void drawTile(Canvas& canvas, Colour top, Colour bottom) {
    // The inset (5%) and the corner radius (20%) follow the shorter side. For the 40 by 40 pipe
    // tile that is an inset of 2 and a radius of 8.
    float size = float(std::min(canvas.width(), canvas.height()));
    float inset = size * 0.05f, radius = size * 0.2f;
    Shape tile = roundedRect(inset, inset, float(canvas.width()) - inset, float(canvas.height()) - inset, radius);
    fill(canvas, tile, linear({0, 0}, top, {0, float(canvas.height())}, bottom));
    fill(canvas, outline(tile, 0.5f), solid(tone::ink), 0.35f);
}

// Named pipe: a flanged pipe with the flow running through it.
void drawPipeEmblem(Canvas& canvas) {
    drawTile(canvas, hexColour(0x3DB3A4), hexColour(0x1F7F74));
    // Emblem coordinates are pixels of their recipe's canvas: this one assumes 40 by 40, the globe
    // 64 by 64 (centre 32, 32), the APPC units 36 by 32 and the bead 8 by 8.
    Shape pipe = rect(8, 13, 32, 23);
    fill(canvas, pipe, linear({0, 13}, tone::white, {0, 23}, hexColour(0xA9C4D0)));
    // The flanges at 6..10 and 30..34 overlap both ends of the pipe body (8..32) and are drawn
    // after it, so they sit on top of it.
    for (float x : {6.0f, 30.0f}) {
        Shape flange = roundedRect(x, 10.5f, x + 4, 25.5f, 1);
        fill(canvas, flange, linear({0, 10}, hexColour(0xF4F8FB), {0, 26}, hexColour(0x8FAAB8)));
        fill(canvas, outline(flange, 0.4f), solid(tone::ink), 0.4f);
    }
    // Three chevrons below the pipe point right, in the direction of flow.
    fill(canvas, polyline({{13, 28}, {17, 31}, {13, 34}}, 1.2f), solid(tone::amber));
    fill(canvas, polyline({{20, 28}, {24, 31}, {20, 34}}, 1.2f), solid(tone::amber));
    fill(canvas, polyline({{27, 28}, {31, 31}, {27, 34}}, 1.2f), solid(tone::amber));
}

// TCP/IP: a globe with nodes around it.
void drawGlobeEmblem(Canvas& canvas) {
    drawTile(canvas, hexColour(0x4A8FD0), hexColour(0x24548F));
    Point centre{32, 32};
    float radius = 17;
    const std::array<Point, 3> nodes{{{12, 13}, {53, 17}, {45, 54}}};
    // The spokes are drawn before the globe, so the globe covers their inner ends and only the
    // parts outside it show.
    for (const Point& node : nodes) fill(canvas, segment(centre, node, 0.9f), solid(tone::paleSky), 0.8f);
    Shape globe = circle(centre, radius);
    fill(canvas, globe, radial({26, 25}, radius * 1.6f, hexColour(0xBFE1FA), hexColour(0x2F6DB0)));
    // Two ellipse outlines as tall as the globe and clipped to it draw the meridians; the
    // rectangle after them adds the central one, and the loop after that adds three parallels 9
    // pixels apart.
    for (float rx : {6.0f, 12.0f}) fill(canvas, intersect(outline(ellipse(centre, rx, radius), 0.6f), globe), solid(tone::white), 0.7f);
    fill(canvas, intersect(rect(centre.x - 0.6f, 10, centre.x + 0.6f, 54), globe), solid(tone::white), 0.7f);
    for (float dy : {-9.0f, 0.0f, 9.0f})
        fill(canvas, intersect(rect(0, centre.y + dy - 0.6f, 64, centre.y + dy + 0.6f), globe), solid(tone::white), 0.7f);
    fill(canvas, outline(globe, 0.7f), solid(tone::ink), 0.5f);
    for (const Point& node : nodes) {
        fill(canvas, circle(node, 4.2f), solid(tone::amber));
        fill(canvas, outline(circle(node, 4.2f), 0.6f), solid(tone::white), 0.9f);
    }
}

// APPC: two logical units joined by a session.
void drawAppcEmblem(Canvas& canvas) {
    drawTile(canvas, hexColour(0x8373C4), hexColour(0x4A3F85));
    // The two session bars are drawn first, so the units drawn over them cover their ends and only
    // the gap between x 14 and 22 stays visible.
    fill(canvas, rect(10, 13.4f, 26, 14.8f), solid(tone::paleSky));
    fill(canvas, rect(10, 17.2f, 26, 18.6f), solid(tone::paleSky));
    for (float left : {4.0f, 22.0f}) {
        Shape unit = roundedRect(left, 10, left + 10, 22, 1.5f);
        fill(canvas, unit, linear({0, 10}, tone::white, {0, 22}, tone::lightGrey));
        fill(canvas, rect(left + 2.5f, 13, left + 7.5f, 14.2f), solid(tone::violet));
        fill(canvas, rect(left + 2.5f, 16.5f, left + 6, 17.7f), solid(tone::violet), 0.7f);
    }
    // The amber diamond is centred on x 18, between the two units.
    fill(canvas, polygon({{18, 12}, {21, 16}, {18, 20}, {15, 16}}), solid(tone::amber));
}

// Session mark: a small warm bead.
void drawSessionMark(Canvas& canvas) {
    // The bead fills the 8 by 8 canvas with a margin of 0.7; its gradient centre is offset up and
    // left to suggest a highlight.
    Shape bead = circle({4, 4}, 3.3f);
    fill(canvas, bead, radial({3.2f, 3.0f}, 4, hexColour(0xFFE0A0), hexColour(0xD9822B)));
    fill(canvas, outline(bead, 0.35f), solid(hexColour(0x8A4B12)), 0.6f);
}

}  // namespace

const std::vector<PictureRecipe>& pictureRecipes() {
    using enum BitmapHeaderForm;
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the rest of the program.
    static const std::vector<PictureRecipe> recipes{
        {161, 640, 480, 4, Os2v1, Dithering::ErrorDiffusion, drawBackground, {tone::amber, tone::paleTeal, tone::charcoal}},
        {162, 640, 480, 8, Os2v1, Dithering::ErrorDiffusion, drawBackground, {}},
        {168, 600, 200, 8, Os2v1, Dithering::ErrorDiffusion, drawPageOverview, {}},
        {170, 600, 200, 8, Os2v1, Dithering::ErrorDiffusion, drawPageMvs, {}},
        {171, 600, 200, 8, Os2v1, Dithering::ErrorDiffusion, drawPageOs390, {}},
        {172, 600, 200, 8, Os2v1, Dithering::ErrorDiffusion, drawPageAix, {}},
        {173, 600, 200, 8, Os2v1, Dithering::ErrorDiffusion, drawPageOs400, {}},
        {174, 600, 200, 8, Os2v1, Dithering::ErrorDiffusion, drawPageVm, {}},
        {175, 40, 40, 4, Os2v2, Dithering::None, drawPipeEmblem, {}},
        {176, 64, 64, 4, Os2v2, Dithering::None, drawGlobeEmblem, {}},
        {177, 36, 32, 4, Os2v2, Dithering::None, drawAppcEmblem, {}},
        {178, 8, 8, 4, Os2v2, Dithering::None, drawSessionMark, {}},
    };
    return recipes;
}

}  // namespace qvpics
