#pragma once
// The interface's fonts and its shadowed text.
//
// Contract:
//  - The frame's fonts: normal 12 pixels weight 400, small 11 pixels weight
//    300, and the 14-pixel bold titles, all of one face (the text of
//    "PD_FONT", which the caller looks up), Hangul through the Korean
//    fallback when the face lacks it.
//  - DefaultUiFont is the normal frame font once made, else the fallback
//    face at 12 pixels.
//  - Shadowed text: black one pixel right and down, then the colour, with a
//    transparent background; the context's colour and mode are restored.
#include "platform/Canvas.h"
#include "platform/Text.h"

#include <string_view>

namespace plat::ui {

struct FrameFonts {
    FontPtr normal;  // 12 px, 400
    FontPtr small;   // 11 px, 300
    FontPtr title;   // 14 px, 700
};

// Makes the shared frame fonts; false when no font is installed.
bool CreateFrameFonts(std::string_view faceCp949);
const FrameFonts& GetFrameFonts();
FontPtr DefaultUiFont();

void DrawShadowText(Canvas& dc, std::string_view cp949, const Rect& rect, unsigned flags, u32 rgb);
void TextOutShadow(Canvas& dc, int x, int y, std::string_view cp949, u32 rgb);

}  // namespace plat::ui
