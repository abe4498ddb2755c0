/*
 * Turns drawing calls in logical coordinates into calls on the surface routines (Fill, Blit, Line,
 * Font::Draw), adding the origin and passing the clip along. All that a caller can change sits in
 * one State, so Save and Restore just copy it to and from a stack. Both TextOut and DrawText end
 * in DrawLine, the second after LayoutText has placed its lines. Measuring needs a font but no
 * surface.
 */
#include "platform/Canvas.h"

#include "platform/Cp949.h"

#include <algorithm>

namespace plat {

Canvas::Canvas(Surface* surface) : surface_(surface) {
    if (surface_) state_.clip = surface_->Bounds();
}

Canvas::Canvas(Surface* surface, Point origin, const Rect& clip) : surface_(surface) {
    state_.origin = origin;
    if (surface_) state_.clip = clip.Intersect(surface_->Bounds());
}

// Goes back from surface to logical coordinates: with the origin at (10, 20), a clip starting at
// surface (10, 20) is reported as starting at (0, 0).
Rect Canvas::ClipBox() const { return state_.clip.Offset(-state_.origin.x, -state_.origin.y); }

// Can only narrow the clip; to widen it again, use Restore or SetClipSurface.
void Canvas::IntersectClip(const Rect& logical) { state_.clip = state_.clip.Intersect(ToSurface(logical)); }

void Canvas::SetClipSurface(const Rect& surfaceRect) {
    // Cutting to the bounds keeps the clip inside the surface, which GetPixel and SetPixel rely
    // on: they test a point against the clip alone.
    if (surface_) state_.clip = surfaceRect.Intersect(surface_->Bounds());
}

void Canvas::Save() { saved_.push_back(state_); }

void Canvas::Restore() {
    if (saved_.empty()) return;
    state_ = std::move(saved_.back());
    saved_.pop_back();
}

FontPtr Canvas::SelectFont(FontPtr font) {
    // The swap leaves the former font in the parameter, so the return hands back what the caller
    // must select again. The three setters below work the same way.
    std::swap(font, state_.font);
    return font;
}

u32 Canvas::SetTextColor(u32 rgb) {
    std::swap(rgb, state_.textColor);
    return rgb;
}

BkMode Canvas::SetBkMode(BkMode mode) {
    std::swap(mode, state_.bkMode);
    return mode;
}

u32 Canvas::SetBkColor(u32 rgb) {
    std::swap(rgb, state_.bkColor);
    return rgb;
}

void Canvas::TextOut(int x, int y, std::string_view text) {
    // DrawLine uses the surface and the font without testing them, so its callers must do it
    // first.
    if (!surface_ || !state_.font || state_.clip.IsEmpty()) return;
    TextLine line;
    line.text = std::string(text);
    line.width = state_.font->Extent(text).cx;
    DrawLine(line, x, y, state_.clip);
}

// Here x and y are logical but the clip is already in surface coordinates. The background must be
// filled before the glyphs, or it would cover them.
void Canvas::DrawLine(const TextLine& line, int x, int y, const std::optional<Rect>& clip) {
    const Font& font = *state_.font;
    int sx = x + state_.origin.x, sy = y + state_.origin.y;
    if (state_.bkMode == BkMode::Opaque)
        Fill(*surface_, Rect::FromSize(sx, sy, line.width, font.Height()), state_.bkColor, clip);
    font.Draw(*surface_, sx, sy, line.text, state_.textColor, clip);
    // The underline is a byte index into the text; a negative one or one past the end draws
    // nothing.
    if (line.underline >= 0 && static_cast<std::size_t>(line.underline) < line.text.size()) {
        std::string_view t = line.text;
        int left = font.Extent(t.substr(0, line.underline)).cx;
        // A lead byte with another byte after it makes a two-byte character, underlined across its
        // full width. A lead byte that ends the text counts as one byte, so substr is not asked
        // for half a pair.
        std::size_t n = t.size() - line.underline >= 2 && Cp949IsLead(static_cast<unsigned char>(t[line.underline])) ? 2 : 1;
        int w = font.Extent(t.substr(line.underline, n)).cx;
        int uy = sy + font.Ascent() + 1;
        Fill(*surface_, {sx + left, uy, sx + left + w, uy + 1}, state_.textColor, clip);
    }
}

Size Canvas::GetTextExtent(std::string_view text) const {
    if (!state_.font) return {0, 0};
    return state_.font->Extent(text);
}

int Canvas::DrawText(std::string_view text, Rect& rect, unsigned flags) {
    if (!state_.font) return 0;
    std::vector<TextLine> lines;
    int height = LayoutText(*state_.font, text, rect, flags, lines);
    // Returns before the surface test, so text can be measured on a canvas without one. The left
    // and top of rect stay as given.
    if (flags & kTextCalcRect) {
        int width = 0;
        for (const TextLine& l : lines) width = std::max(width, l.width);
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        return height;
    }
    if (!surface_) return height;
    Rect clip = state_.clip;
    // Even with kTextNoClip the canvas's own clip still applies; the flag only drops the cut to
    // rect.
    if (!(flags & kTextNoClip)) clip = clip.Intersect(ToSurface(rect));
    if (clip.IsEmpty()) return height;
    for (const TextLine& l : lines) DrawLine(l, l.x, l.y, clip);
    return height;
}

void Canvas::FillRect(const Rect& rect, u32 rgb) {
    if (surface_) Fill(*surface_, ToSurface(rect), rgb, state_.clip);
}

void Canvas::FrameRect(const Rect& rect, u32 rgb) {
    // The plat:: is needed, as the bare name would find this member instead of the free function.
    if (surface_) plat::FrameRect(*surface_, ToSurface(rect), rgb, state_.clip);
}

void Canvas::Rectangle(const Rect& rect, u32 penRgb, std::optional<u32> brushRgb) {
    if (!surface_ || rect.IsEmpty()) return;
    // Fills only inside the one-pixel outline: for (0, 0, 10, 10) that is pixels 1 to 8 each way.
    if (brushRgb) FillRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, *brushRgb);
    FrameRect(rect, penRgb);
}

void Canvas::LineTo(int x, int y, u32 rgb) {
    if (surface_) {
        Point o = state_.origin;
        Line(*surface_, {state_.pen.x + o.x, state_.pen.y + o.y}, {x + o.x, y + o.y}, rgb, state_.clip);
    }
    // The pen is kept in logical coordinates and moves even when nothing can be drawn.
    state_.pen = {x, y};
}

void Canvas::DrawFocusRect(const Rect& rect) {
    if (surface_) FocusRect(*surface_, ToSurface(rect), state_.clip);
}

u32 Canvas::GetPixel(int x, int y) const {
    Point p{x + state_.origin.x, y + state_.origin.y};
    if (!surface_ || !state_.clip.Contains(p)) return 0xFFFFFFFF;
    return surface_->GetPixel(p.x, p.y);
}

void Canvas::SetPixel(int x, int y, u32 rgb) {
    Point p{x + state_.origin.x, y + state_.origin.y};
    if (surface_ && state_.clip.Contains(p)) surface_->SetPixel(p.x, p.y, rgb);
}

void Canvas::BitBlt(int x, int y, int w, int h, const Surface& src, int sx, int sy, unsigned flags) {
    if (!surface_ || w < 1 || h < 1) return;
    Blit(*surface_, x + state_.origin.x, y + state_.origin.y, src, Rect::FromSize(sx, sy, w, h), flags, state_.clip);
}

void Canvas::StretchBlt(const Rect& dst, const Surface& src, const Rect& srcRect, unsigned flags) {
    if (surface_) StretchBlit(*surface_, ToSurface(dst), src, srcRect, flags, state_.clip);
}

void Canvas::StretchHalftone(const Rect& dst, const Surface& src, const Rect& srcRect) {
    if (surface_) plat::StretchHalftone(*surface_, ToSurface(dst), src, srcRect, state_.clip);
}

void Canvas::Draw8(int x, int y, const u8* pixels, int width, int height, const Palette256& palette,
                   Transfer8Mode mode) {
    if (!surface_) return;
    Transfer8(*surface_, x + state_.origin.x, y + state_.origin.y, pixels, width, height, Stride8(width), false,
              palette, mode, state_.clip);
}

// The top and left lines stop one pixel short, so the bottom-right colour takes the two shared
// corners. For (0, 0, 10, 10) the top line covers x 0 to 8 and the right line is column 9; the
// inner shadow of a raised edge is row 8 and column 8.
void DrawBevel(Canvas& dc, const Rect& r, bool raised) {
    constexpr u32 kWhite = 0xFFFFFF, kShadow = 0x808080, kDark = 0x404040;
    u32 tl = raised ? kWhite : kShadow;
    u32 br = raised ? kDark : kWhite;
    dc.FillRect({r.left, r.top, r.right - 1, r.top + 1}, tl);
    dc.FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    dc.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, br);
    dc.FillRect({r.right - 1, r.top, r.right, r.bottom}, br);
    if (raised) {
        dc.FillRect({r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, kShadow);
        dc.FillRect({r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, kShadow);
    }
}

}  // namespace plat
