#pragma once
// A drawing context over a surface: what a window system device context was
// to the screens (paint, window, item and memory contexts). The window layer
// makes one per window with the window's origin and visible clip; a memory
// context is a Canvas over a Surface of its own.
//
// Contract:
//  - Coordinates given to a canvas are logical: pixel (x, y) lands on
//    surface pixel (x + origin.x, y + origin.y). The clip rectangle is in
//    surface coordinates and is always inside the surface; nothing a canvas
//    does writes outside it. IntersectClip narrows it (logical coordinates).
//  - State: selected font, text colour (default black), background mode
//    (default opaque) and colour (default white), pen position. Select/Set
//    calls return the previous value so callers restore it; Save/Restore keep
//    a stack of the whole state (origin and clip included).
//  - An invalid canvas (no surface) accepts every call and draws nothing;
//    Valid() says whether it has a surface. Text calls with no font draw
//    nothing and measure (0, 0).
//  - TextOut draws one line at (x, y) = the cell's top-left, "&" and "\n" not
//    interpreted; in opaque mode the extent is filled with the background
//    colour first.
//  - DrawText lays the text out in rect (Text.h flags) and draws it; returns
//    the text height. With kTextCalcRect it only measures and sets rect's
//    right and bottom. Without kTextNoClip the text is clipped to rect.
//  - Colours are 0x00RRGGBB; fills exclude the right and bottom edges.
#include "platform/Geometry.h"
#include "platform/Surface.h"
#include "platform/Text.h"

#include <optional>
#include <string_view>
#include <vector>

namespace plat {

enum class BkMode : u8 { Transparent, Opaque };

class Canvas {
public:
    Canvas() = default;
    // A canvas over the whole surface, origin (0, 0).
    explicit Canvas(Surface* surface);
    // A canvas with an origin and a clip (surface coordinates; cut to the surface).
    Canvas(Surface* surface, Point origin, const Rect& clip);

    bool Valid() const { return surface_ != nullptr; }
    Surface* GetSurface() const { return surface_; }
    Point Origin() const { return state_.origin; }
    void SetOrigin(Point origin) { state_.origin = origin; }
    Rect ClipBox() const;  // logical coordinates
    void IntersectClip(const Rect& logical);
    void SetClipSurface(const Rect& surfaceRect);  // replaces, cut to the surface

    void Save();
    void Restore();  // does nothing without a matching Save

    FontPtr SelectFont(FontPtr font);
    const FontPtr& GetFont() const { return state_.font; }
    u32 SetTextColor(u32 rgb);
    u32 GetTextColor() const { return state_.textColor; }
    BkMode SetBkMode(BkMode mode);
    u32 SetBkColor(u32 rgb);

    // ---- text ----
    void TextOut(int x, int y, std::string_view cp949);
    Size GetTextExtent(std::string_view cp949) const;
    int DrawText(std::string_view cp949, Rect& rect, unsigned flags);

    // ---- shapes ----
    void FillRect(const Rect& rect, u32 rgb);
    void FrameRect(const Rect& rect, u32 rgb);
    // Outline in the pen colour and, when given, the inside in the brush colour.
    void Rectangle(const Rect& rect, u32 penRgb, std::optional<u32> brushRgb);
    void MoveTo(int x, int y) { state_.pen = {x, y}; }
    // A line from the pen position to (x, y), end point excluded; the pen moves there.
    void LineTo(int x, int y, u32 rgb);
    void DrawFocusRect(const Rect& rect);
    u32 GetPixel(int x, int y) const;  // 0xFFFFFFFF outside the clip, as the window system answered
    void SetPixel(int x, int y, u32 rgb);

    // ---- blits from surfaces (source coordinates are surface pixels) ----
    void BitBlt(int x, int y, int w, int h, const Surface& src, int sx, int sy, unsigned flags = kBlitPlain);
    void StretchBlt(const Rect& dst, const Surface& src, const Rect& srcRect, unsigned flags = kBlitPlain);
    void StretchHalftone(const Rect& dst, const Surface& src, const Rect& srcRect);
    // An 8-bit top-down image (rows of Stride8(width) bytes) through the palette.
    void Draw8(int x, int y, const u8* pixels, int width, int height, const Palette256& palette,
               Transfer8Mode mode = Transfer8Mode::Copy);

private:
    struct State {
        Point origin;
        Rect clip;
        FontPtr font;
        u32 textColor = 0x000000;
        u32 bkColor = 0xFFFFFF;
        BkMode bkMode = BkMode::Opaque;
        Point pen;
    };
    Rect ToSurface(const Rect& logical) const { return logical.Offset(state_.origin.x, state_.origin.y); }
    void DrawLine(const TextLine& line, int x, int y, const std::optional<Rect>& clip);

    Surface* surface_ = nullptr;
    State state_;
    std::vector<State> saved_;
};

// The era's three-dimensional edge of a control: raised (white top-left,
// dark bottom-right with a grey inner shadow) or sunken (grey top-left,
// white bottom-right).
void DrawBevel(Canvas& dc, const Rect& r, bool raised);

}  // namespace plat
