#pragma once
// What a lobby dialog's pictures must fit, as data: the dialog's background
// file, its control table, its strip buttons and the rectangles it paints
// itself (texts, pictures, bars, marks). Each dialog defines its layout
// beside its control table, from the same constants its code places and
// paints with, so a moved control or text moves here too. The data-tree
// generator reads every layout (LobbyDialogLayouts) to draw the stand-in
// backgrounds around what the client draws and to label what it does not.
#include "platform/Geometry.h"
#include "platform/ui/Dialog.h"

#include <span>

// One command button of a dialog's table: its control id, rectangle (only
// the corner counts: the strip's frame gives the size), strip in the title
// directory, and tooltip: the text of tooltipKey, else the literal
// tooltipText (CP949; "" never shows).
struct HoverButtonRow {
    int id;
    plat::Rect rect;
    const char* bitmap;
    const char* tooltipKey;
    const char* tooltipText = "";
};

// A rectangle the dialog paints over its background.
struct PaintedArea {
    enum class Kind : unsigned char {
        Text,     // texts (white with a black shadow)
        Picture,  // a car preview, a map picture: filled by the dialog
        Bar,      // a stat or experience bar's full length
        Mark,     // an icon or badge of "lobby.nri" or an image list
    };
    Kind kind;
    // An empty rectangle is a point: where a mark is drawn (its anchor).
    plat::Rect rect;
    // A mark: the animation of "lobby.nri" it draws ("cash", "car_class" ...)
    // or "level" (a level icon, drawn from its corner); else what it shows
    // ("price", "preview"), which the generator's labels name.
    const char* name;
};

// The empty rectangle of a mark's point.
constexpr plat::Rect PointArea(plat::Point p) { return {p.x, p.y, p.x, p.y}; }

struct DialogLayout {
    const char* background;                    // file in the title directory
    const plat::ui::DialogTemplate* controls;  // the dialog's control table
    std::span<const HoverButtonRow> buttons;   // its strip buttons set up from a table
    std::span<const PaintedArea> painted;
};
