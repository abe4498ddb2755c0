/*
 * Computes the bar's geometry afresh from its rectangle and the count, page and position, so
 * drawing and hit testing can share one result. ScrollBarMouse turns a window's mouse messages
 * into Press, Drag and Release, and these move the position through SetPos, whose result decides
 * whether the owner's callback runs.
 */
#include "platform/ui/ScrollBar.h"

#include "platform/ui/Window.h"

#include <algorithm>

namespace plat::ui {

bool ScrollBar::SetPos(int p) {
    p = std::clamp(p, 0, MaxPos());
    if (p == pos) return false;
    pos = p;
    return true;
}

Rect ScrollBar::UpArrow(const Rect& bar) const {
    // Half the height is the limit, so the arrows never overlap: a bar 20 high gets two arrows of
    // 10 and no track.
    int h = std::min(Width, bar.Height() / 2);
    return {bar.left, bar.top, bar.right, bar.top + h};
}

Rect ScrollBar::DownArrow(const Rect& bar) const {
    int h = std::min(Width, bar.Height() / 2);
    return {bar.left, bar.bottom - h, bar.right, bar.bottom};
}

// With a track of 100, page 10 and count 50 the thumb is 20 long and has 80 to travel; position 20
// of 40 puts it 40 below the up arrow. The length is at least 8 unless the track itself is
// shorter. A hidden bar or one without a track gives an empty rectangle.
Rect ScrollBar::Thumb(const Rect& bar) const {
    Rect up = UpArrow(bar), down = DownArrow(bar);
    int track = down.top - up.bottom;
    if (!Shown() || track <= 0) return {};
    int len = std::max(8, track * page / std::max(1, count));
    len = std::min(len, track);
    int span = track - len;
    int max = MaxPos();
    int top = up.bottom + (max > 0 ? span * pos / max : 0);
    return {bar.left, top, bar.right, top + len};
}

ScrollBar::Part ScrollBar::HitPart(const Rect& bar, Point pt) const {
    if (!Shown() || !bar.Contains(pt)) return Part::None;
    if (UpArrow(bar).Contains(pt)) return Part::Up;
    if (DownArrow(bar).Contains(pt)) return Part::Down;
    Rect t = Thumb(bar);
    if (t.Contains(pt)) return Part::Thumb;
    return pt.y < t.top ? Part::PageUp : Part::PageDown;
}

bool ScrollBar::Press(const Rect& bar, Point pt) {
    switch (HitPart(bar, pt)) {
    case Part::Up: return SetPos(pos - 1);
    case Part::Down: return SetPos(pos + 1);
    case Part::PageUp: return SetPos(pos - page);
    case Part::PageDown: return SetPos(pos + page);
    case Part::Thumb:
        dragging = true;
        // Keeps the grabbed point of the thumb under the pointer, so the thumb does not jump on
        // the first move.
        dragOffset = pt.y - Thumb(bar).top;
        return false;
    case Part::None: return false;
    }
    return false;
}

bool ScrollBar::Drag(const Rect& bar, Point pt) {
    if (!dragging) return false;
    Rect up = UpArrow(bar), down = DownArrow(bar);
    Rect t = Thumb(bar);
    int span = (down.top - up.bottom) - t.Height();
    if (span <= 0) return false;
    int top = pt.y - dragOffset - up.bottom;
    // The inverse of Thumb, rounded to the nearest line: with 80 to travel and a top position of
    // 40, an offset of 41 gives (1640 + 40) / 80 = 21. SetPos clamps a pointer dragged past either
    // end.
    int p = (top * MaxPos() + span / 2) / span;
    return SetPos(p);
}

bool ScrollBarMouse(Window& w, ScrollBar& sb, const Rect& bar, const Message& msg, bool& tracking,
                    const std::function<void()>& changed) {
    switch (msg.kind) {
    case MsgKind::LButtonDown:
    case MsgKind::LButtonDblClk:
        if (!sb.Shown() || !bar.Contains(msg.pt)) return false;
        w.SetFocus();
        if (sb.Press(bar, msg.pt)) changed();
        // Set for a press on any part, so the moves and the release after an arrow click are taken
        // too; Drag ignores them unless the thumb is held.
        tracking = true;
        w.SetCapture();
        return true;
    case MsgKind::MouseMove:
        if (!tracking) return false;
        if (sb.Drag(bar, msg.pt)) changed();
        return true;
    case MsgKind::LButtonUp:
        if (!tracking) return false;
        tracking = false;
        sb.Release();
        if (w.HasCapture()) w.ReleaseCapture();
        return true;
    default: return false;
    }
}

}  // namespace plat::ui
