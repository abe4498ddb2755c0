/*
 * Holds one shared set of frame fonts and draws text with a black shadow. CreateFrameFonts fills
 * the set; until then DefaultUiFont hands out a fallback.
 */
#include "platform/ui/Fonts.h"

namespace plat::ui {

namespace {
FrameFonts g_fonts;
}

bool CreateFrameFonts(std::string_view face) {
    g_fonts.normal = CreateFont(face, 12, 400);
    g_fonts.small = CreateFont(face, 11, 300);
    g_fonts.title = CreateFont(face, 14, 700);
    // On false, the fonts that could be made stay in the set.
    return g_fonts.normal && g_fonts.small && g_fonts.title;
}

const FrameFonts& GetFrameFonts() { return g_fonts; }

FontPtr DefaultUiFont() {
    if (g_fonts.normal) return g_fonts.normal;
    // Made on the first call that needs it, then kept for later ones.
    static FontPtr fallback = CreateFont("", 12, 400);
    return fallback;
}

void DrawShadowText(Canvas& dc, std::string_view text, const Rect& rect, unsigned flags, u32 rgb) {
    BkMode mode = dc.SetBkMode(BkMode::Transparent);
    u32 old = dc.SetTextColor(0x000000);
    Rect shadow = rect.Offset(1, 1);
    // The shadow goes first so that the coloured text covers it where they overlap.
    dc.DrawText(text, shadow, flags);
    dc.SetTextColor(rgb);
    Rect r = rect;
    dc.DrawText(text, r, flags);
    dc.SetTextColor(old);
    dc.SetBkMode(mode);
}

void TextOutShadow(Canvas& dc, int x, int y, std::string_view text, u32 rgb) {
    BkMode mode = dc.SetBkMode(BkMode::Transparent);
    u32 old = dc.SetTextColor(0x000000);
    dc.TextOut(x + 1, y + 1, text);
    dc.SetTextColor(rgb);
    dc.TextOut(x, y, text);
    dc.SetTextColor(old);
    dc.SetBkMode(mode);
}

}  // namespace plat::ui
