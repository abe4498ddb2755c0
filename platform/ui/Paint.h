#pragma once
// Drawing contexts of windows.
//
// Contract:
//  - A PaintDC draws in a window's client coordinates, clipped to a
//    rectangle in desktop coordinates (the window's seen area, the update
//    area during a paint).
//  - A context without a target (headless bookkeeping) accepts every call
//    and draws nothing.
#include "platform/Geometry.h"

namespace plat::ui {

class PaintDC {
public:
    PaintDC() = default;
    PaintDC(Point origin, Rect clip) : origin_(origin), clip_(clip) {}
    virtual ~PaintDC() = default;

    // The client area's top-left corner in desktop coordinates.
    Point Origin() const { return origin_; }
    // The clip in desktop coordinates.
    Rect Clip() const { return clip_; }
    // The clip in client coordinates.
    Rect ClientClip() const { return clip_.Offset(-origin_.x, -origin_.y); }

protected:
    Point origin_;
    Rect clip_;
};

}  // namespace plat::ui
