/*
 * Gives each top-level window a retained surface, routes painting into it and stacks the surfaces
 * into one frame. The desktop calls back into Paint through the painter set by Install; ContextFor
 * turns a window into a clipped drawing context, for paints and for WindowDC alike. Compose drops
 * dead surfaces, makes the missing ones, runs the pending paints and then copies the visible
 * windows in desktop order.
 */
#include "platform/ui/Paint.h"

#include "platform/Display.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace plat::ui {

Compositor& TheCompositor() {
    static Compositor c;
    return c;
}

void Compositor::Install(PixelFormat format) {
    format_ = format;
    installed_ = true;
    surfaces_.clear();
    // The painter holds this compositor's address, so Uninstall has to take it off the desktop
    // before the compositor goes.
    TheDesktop().SetPainter([this](Window& w, const Rect& clip, bool erase) { Paint(w, clip, erase); });
    for (Window* t : TheDesktop().TopLevels()) t->Invalidate(true);
}

void Compositor::Uninstall() {
    installed_ = false;
    surfaces_.clear();
    TheDesktop().SetPainter(nullptr);
}

void Compositor::Prune() {
    for (auto it = surfaces_.begin(); it != surfaces_.end();) {
        auto alive = it->second.first.lock();
        if (!alive || !*alive) it = surfaces_.erase(it);
        else ++it;
    }
}

Surface* Compositor::SurfaceOf(Window& top) {
    Rect r = top.GetWindowRect();
    int w = std::max(1, r.Width()), h = std::max(1, r.Height());
    auto& slot = surfaces_[&top];
    auto alive = slot.first.lock();
    // The map is keyed by address, and a new window may be allocated where a dead one stood.
    // Checking the handle as well as size and format keeps it from inheriting the old surface.
    if (!slot.second || !alive || !*alive || slot.second->Width() != w || slot.second->Height() != h ||
        slot.second->Format() != format_) {
        slot.first = top.Handle();
        slot.second = std::make_unique<Surface>(w, h, format_);
        top.Invalidate(true);  // a new surface holds nothing yet
    }
    return slot.second.get();
}

// The window's client area in its top-level surface's coordinates, cut by
// every ancestor's client area.
static Rect SeenInSurface(Window& w, Point& surfaceOrigin) {
    Window* top = w.GetTopLevel();
    Point topOrigin{top->GetWindowRect().left, top->GetWindowRect().top};
    Point o = w.ClientOrigin();
    surfaceOrigin = {o.x - topOrigin.x, o.y - topOrigin.y};
    Rect seen = w.GetClientRect().Offset(surfaceOrigin.x, surfaceOrigin.y);
    // The walk starts at the parent, and the clip can only shrink: a child reaching past any
    // ancestor loses that part.
    for (Window* p = w.GetParent(); p; p = p->GetParent()) {
        Point po = p->ClientOrigin();
        seen = seen.Intersect(p->GetClientRect().Offset(po.x - topOrigin.x, po.y - topOrigin.y));
    }
    return seen;
}

PaintDC Compositor::ContextFor(Window& w, const Rect* clientClip) {
    if (!installed_ || !w.IsWindow()) return PaintDC(w.ClientOrigin(), {});
    Surface* s = SurfaceOf(*w.GetTopLevel());
    Point so;
    Rect seen = SeenInSurface(w, so);
    if (clientClip) seen = seen.Intersect(clientClip->Offset(so.x, so.y));
    return PaintDC(s, so, seen, w.ClientOrigin());
}

void Compositor::Paint(Window& w, const Rect& clientClip, bool erase) {
    PaintDC dc = ContextFor(w, &clientClip);
    if (w.GetStyle() & StyleBorder) {
        // The one-pixel border lies outside the client area: draw it in the
        // parent's (or the surface's) space.
        Point so;
        Rect seen = SeenInSurface(w, so);
        (void)seen;
        Surface* s = SurfaceOf(*w.GetTopLevel());
        // Grows the client area by one pixel on each side. A 50 x 20 client at (10, 10) is offset
        // to (9, 9)-(59, 29), and adding 2 gives (9, 9)-(61, 31).
        Rect outer = w.GetClientRect().Offset(so.x - 1, so.y - 1);
        outer.right += 2;
        outer.bottom += 2;
        Rect limit = s->Bounds();
        if (Window* p = w.GetParent()) {
            Point pso;
            limit = SeenInSurface(*p, pso);
        }
        plat::FrameRect(*s, outer, 0x000000, limit);
    }
    if (erase && !w.OnEraseBkgnd(dc)) dc.FillRect(w.GetClientRect(), kFaceColor);
    w.OnPaint(dc);
}

const Surface& Compositor::Compose() {
    Desktop& d = TheDesktop();
    Prune();
    // Making a surface invalidates its window, so this comes before PaintPending; otherwise the
    // new surface would be copied into the frame unpainted.
    if (installed_) {
        for (Window* t : d.TopLevels())
            if (t->IsWindowVisible()) SurfaceOf(*t);
    }
    d.PaintPending();
    if (frame_.Width() != Desktop::Width || frame_.Height() != Desktop::Height || frame_.Format() != format_)
        frame_.Create(Desktop::Width, Desktop::Height, format_);
    else
        Fill(frame_, frame_.Bounds(), 0x000000);
    for (Window* t : d.TopLevels()) {
        if (!t->IsWindowVisible()) continue;
        auto it = surfaces_.find(t);
        if (it == surfaces_.end() || !it->second.second) continue;
        Rect r = t->GetWindowRect();
        Blit(frame_, r.left, r.top, *it->second.second, it->second.second->Bounds());
    }
    d.ClearFrameDirty();
    return frame_;
}

bool Compositor::Present(Display& display) {
    Compose();
    return display.Present(frame_);
}

WindowDC::WindowDC(Window& w) : PaintDC(TheCompositor().ContextFor(w)) {}

WindowDC::~WindowDC() { TheDesktop().MarkFrameDirty(); }

}  // namespace plat::ui
