#pragma once
// The flat vertical scroll bar inside lists and rich-text panes (there are no
// stand-alone scroll-bar controls).
//
// Contract:
//  - A bar over a range of lines [0, count) of which 'page' are visible at
//    once, the first visible being 'pos' (0 .. count - page). It shows only
//    while count > page.
//  - Pressing an arrow scrolls one line, the track above or below the thumb
//    one page; dragging the thumb scrolls proportionally. Moves are clamped.
#include "platform/Geometry.h"

#include <functional>

namespace plat::ui {

struct ScrollBar {
    static constexpr int Width = 16;

    int count = 0;
    int page = 1;
    int pos = 0;
    // Drag state.
    bool dragging = false;
    int dragOffset = 0;

    bool Shown() const { return count > page; }
    int MaxPos() const { return count > page ? count - page : 0; }
    bool SetPos(int p);  // clamped; true when it changed
    void Clamp() { SetPos(pos); }

    // Geometry inside 'bar' (the bar's rectangle).
    Rect UpArrow(const Rect& bar) const;
    Rect DownArrow(const Rect& bar) const;
    Rect Thumb(const Rect& bar) const;

    enum class Part { None, Up, Down, PageUp, PageDown, Thumb };
    Part HitPart(const Rect& bar, Point pt) const;
    // A press on the bar: scrolls or starts a drag; true when pos changed.
    bool Press(const Rect& bar, Point pt);
    bool Drag(const Rect& bar, Point pt);
    void Release() { dragging = false; }
};

class Window;
struct Message;
// The scroll bar's share of a window's mouse messages: presses on the bar,
// the drag that follows and its release. True when taken; changed() runs
// when the position moved.
bool ScrollBarMouse(Window& w, ScrollBar& sb, const Rect& bar, const Message& msg, bool& tracking,
                    const std::function<void()>& changed);

}  // namespace plat::ui
