#pragma once
// A line of text drawn over itself in several passes (an outline: black at
// offsets around it, then its colour), kept as what those draws do to each
// pixel, so that a text drawn every frame is rasterised once rather than
// once a pass a frame.
//
// Contract:
//  - Build records Font::Draw of the text at each pass's offset in each
//    pass's colour, in pass order, for surfaces of one pixel format.
//  - Draw(dst, x, y, clip) writes exactly what those Font::Draw calls would
//    write at (x + dx, y + dy) into dst, whatever dst holds, wherever the
//    text lands and however it is clipped: a pixel some pass covers wholly
//    gets its final value directly; a pixel covered only in part replays
//    the blends of its passes, in order, on the pixel it finds, through the
//    format as the draws did; pixels no pass touches are left alone.
//  - Draw on a surface of another format than the one built for draws
//    nothing and gives false.
#include "platform/Geometry.h"
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <string_view>
#include <vector>

namespace plat {

class TextPicture {
public:
    struct Pass {
        int dx, dy;
        u32 rgb;
    };

    void Build(const Font& font, std::string_view cp949, const Pass* passes, int count, PixelFormat format);
    bool Draw(Surface& dst, int x, int y, const Rect& clip) const;

    PixelFormat Format() const { return format_; }
    // The box of the pixels it writes, from the text's position.
    Rect Bounds() const { return Rect::FromSize(left_, top_, width_, height_); }

private:
    struct Blend {
        u32 rgb;
        u32 alpha;  // 1..254
        u64 lanes;  // rgb's channels in 16-bit lanes, times alpha, plus 127
    };
    // Pixels [x, x + n) of a row of the box: final pixels (blends 0) copied
    // from the row's values, or, in a 16-bit format, one pixel (n 1) whose
    // blends replay.
    struct Span {
        int row, x, n;
        u32 first, blends;
    };

    template <PixelFormat F>
    void DrawIn(Surface& dst, int x, int y, const Rect& clip) const;
    void DrawPartsXrgb(Surface& dst, int ox, int oy, const Rect& clip) const;
    void BatchParts(const std::vector<std::vector<Blend>>& waiting, const std::vector<u8>& blended);

    // In a 32-bit format the pixels covered only in part replay four at a
    // time: in batches of four pixels with as many blends, each blend of a
    // batch as two vectors of four pixels' 16-bit channel lanes (255 - alpha,
    // and colour times alpha plus 127). A batch short of four pixels is
    // padded with lanes that write nothing (row -1).
    struct Part {
        int row, x;
    };
    struct Batch {
        u32 first, blends;  // into batchLanes_: blends x (4 + 4) lanes
    };

    PixelFormat format_ = PixelFormat::Xrgb8888;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::vector<u32> values_;  // the final raw pixels, width_ x height_
    std::vector<Span> spans_;  // row by row, left to right
    std::vector<Blend> blends_;  // 16-bit formats
    std::vector<Part> parts_;  // four a batch
    std::vector<Batch> batches_;
    std::vector<u64> batchLanes_;
};

}  // namespace plat
