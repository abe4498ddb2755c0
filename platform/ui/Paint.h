#pragma once
// Drawing of windows, and the composed 640 x 480 frame.
//
// Contract:
//  - A PaintDC is a Canvas (Canvas.h) in a window's client coordinates,
//    clipped to the window's seen area (the window and its ancestors' client
//    areas) and, during a paint, to the update area. A context without a
//    surface (no compositor installed: headless bookkeeping) draws nothing.
//  - Each top-level window (the frame, each popup) has a retained surface of
//    its size; its children paint into it. The compositor lays the seen
//    top-level surfaces into the frame bottom to top, so what a window draws
//    outside a paint (GetDC: a window context drawn from a timer) is covered
//    by every popup above it and stays hidden under them.
//  - Erasing: a window whose OnEraseBkgnd answers false is filled with the
//    face colour; the frame's retained surface starts black.
//  - Present composes the frame (painting what is pending first) and hands
//    it to the display. With auto-present on, that happens after every pump
//    of native events in which something changed.
#include "platform/Canvas.h"
#include "platform/Geometry.h"
#include "platform/Surface.h"

#include <map>
#include <memory>

namespace plat {
class Display;
}

namespace plat::ui {

class Window;

inline constexpr u32 kFaceColor = 0xD4D0C8;  // the button face of the era's desktop

class PaintDC : public Canvas {
public:
    PaintDC() = default;
    // origin and clip in desktop coordinates (headless contexts).
    PaintDC(Point origin, Rect clip) : origin_(origin), clip_(clip) {}
    // origin and clip in the surface's coordinates.
    PaintDC(Surface* surface, Point origin, Rect clip, Point desktopOrigin)
        : Canvas(surface, origin, clip), origin_(desktopOrigin), clip_(clip.Offset(desktopOrigin.x - origin.x, desktopOrigin.y - origin.y)) {}

    // The client area's top-left corner in desktop coordinates.
    Point DesktopOrigin() const { return origin_; }
    // The clip in client coordinates.
    Rect ClientClip() const { return clip_.Offset(-origin_.x, -origin_.y); }

private:
    Point origin_;
    Rect clip_;  // desktop coordinates
};

// A context for drawing in a window outside a paint (GetDC). The frame is
// marked changed when it goes.
class WindowDC : public PaintDC {
public:
    explicit WindowDC(Window& w);
    ~WindowDC();
};

class Compositor {
public:
    // Installs the painter on the desktop; one compositor at a time.
    void Install(PixelFormat format = PixelFormat::Xrgb8888);
    void Uninstall();
    bool Installed() const { return installed_; }
    PixelFormat Format() const { return format_; }

    // The retained surface of a top-level window (made or resized on demand).
    Surface* SurfaceOf(Window& topLevel);
    // A context for w (client coordinates) clipped to its seen area.
    PaintDC ContextFor(Window& w, const Rect* clientClip = nullptr);

    // Paints what is pending and composes the frame.
    const Surface& Compose();
    const Surface& Frame() const { return frame_; }
    bool Present(Display& display);

    // Drops the surfaces of windows that are gone.
    void Prune();

private:
    void Paint(Window& w, const Rect& clientClip, bool erase);
    bool installed_ = false;
    PixelFormat format_ = PixelFormat::Xrgb8888;
    std::map<const Window*, std::pair<std::weak_ptr<Window*>, std::unique_ptr<Surface>>> surfaces_;
    Surface frame_;
};

Compositor& TheCompositor();

}  // namespace plat::ui
