#pragma once
// Pictures of the web's formats (GIF, JPEG, PNG, BMP), as the launcher's
// news page shows them: decoded from the bytes a server sent into plain
// 32-bit pixels, and drawn scaled over a surface through their transparency.
//
// Contract:
//  - DecodePicture tells the format by its signature, never by a name or a
//    content type, and reads GIF (its first frame, on the logical screen),
//    JPEG (CMYK and YCCK ones too, their inks taken as inverted, as Adobe's
//    tools write them and browsers read them), PNG (any bit depth,
//    interlaced or not, its gamma to sRGB) and BMP (as ReadBmp reads it);
//    anything else, and a file cut short or damaged, fails with a reason (a
//    JPEG damaged past its start shows what could be read, as browsers show
//    it).
//  - A picture whose header gives a side of more than kMaxPictureSide pixels
//    or more than maxPixels pixels in all fails before anything is decoded,
//    so a small file cannot claim a huge picture's memory.
//  - Pixels are 0xAARRGGBB, top row first, not premultiplied: a GIF's
//    transparent colour and a PNG's alpha or transparent colour give alpha 0
//    (or the PNG's own alpha); other pixels are opaque.
//  - Decoding keeps no state between calls: any thread may decode. Drawing
//    writes a surface and is for the surface's thread.
#include "platform/Geometry.h"
#include "platform/Surface.h"
#include "platform/Types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

inline constexpr int kMaxPictureSide = 4096;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<u32> argb;  // width * height, top row first
    bool Valid() const { return width > 0 && height > 0; }
};

bool DecodePicture(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error);

// Draws the whole picture scaled to dst (each pixel takes the nearest source
// pixel), blended over what is there by its alpha; clipped to the surface
// and to clip.
void DrawPicture(Surface& target, const Rect& dst, const Picture& picture,
                 const std::optional<Rect>& clip = std::nullopt);

}  // namespace plat
