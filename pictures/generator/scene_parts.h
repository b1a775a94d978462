// The pieces the pictures are composed of: the workstation, the hosts, dialog and
// editor windows, links with travelling packets, sky and floor, in one shared set of
// colours so that every picture belongs to the same family.
#pragma once
#include "canvas.h"
#include "shapes.h"

namespace qvpics {

// The family's colours.
namespace tone {
inline const Colour ink = hexColour(0x22324A);
inline const Colour navy = hexColour(0x234876);
inline const Colour blue = hexColour(0x3F77B5);
inline const Colour sky = hexColour(0x8DBBE2);
inline const Colour paleSky = hexColour(0xD9E8F5);
inline const Colour paper = hexColour(0xF3F6FA);
inline const Colour white = hexColour(0xFFFFFF);
inline const Colour teal = hexColour(0x2A9D8F);
inline const Colour paleTeal = hexColour(0x9AD8CE);
inline const Colour amber = hexColour(0xF2A541);
inline const Colour coral = hexColour(0xE07A5F);
inline const Colour violet = hexColour(0x6C5CA8);
inline const Colour grey = hexColour(0x8A97A8);
inline const Colour lightGrey = hexColour(0xD3DBE4);
inline const Colour charcoal = hexColour(0x353D4A);
}  // namespace tone

// What a workstation's screen shows.
enum class ScreenContent { Dialog, Editor, Desktop };

// Light sky over the whole canvas, meeting a calm floor at `horizon`.
void drawSkyAndFloor(Canvas& canvas, float horizon);
// A soft shadow on the floor under an object.
void drawFloorShadow(Canvas& canvas, Point centre, float halfWidth);

// A desktop workstation (system unit, monitor, keyboard) standing on `base`
// (the middle of the keyboard's front edge), drawn `scale` times its normal size
// (normal: about 110 wide, 120 high).
void drawWorkstation(Canvas& canvas, Point base, float scale, ScreenContent screen);
// A row of large host cabinets filling `area`.
void drawMainframe(Canvas& canvas, Bounds area, int cabinets);
// A tall single-box server filling `area`.
void drawTowerServer(Canvas& canvas, Bounds area);
// A midrange system: a dark box with a slanted front band, filling `area`.
void drawMidrangeSystem(Canvas& canvas, Bounds area);
// Several virtual machine windows fanned out from `area`'s top left to its bottom right.
void drawVirtualMachines(Canvas& canvas, Bounds area, int machines);

// A dialog window with title bar, labels, entry fields, a check box and two buttons.
void drawDialogWindow(Canvas& canvas, Bounds area, Colour titleColour);
// The record editor's window: title bar, ruler, prefix area and lines of records.
void drawEditorWindow(Canvas& canvas, Bounds area);

// A link between two points along a curve through `control`, with `packets` glowing
// packets spread along it.
void drawLink(Canvas& canvas, Point from, Point control, Point to, Colour colour, int packets);
// A network node: a ringed dot with a soft glow.
void drawNode(Canvas& canvas, Point centre, float radius, Colour colour);

}  // namespace qvpics
