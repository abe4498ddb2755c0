#pragma once
// Image lists: equally sized images cut from one strip, drawn with a
// transparent colour.
//
// Contract:
//  - Create gives an empty list of images cx x cy; Add cuts a strip into
//    images left to right (as many whole images as the strip is wide; its
//    top cy rows) and returns the index of the first, -1 when none fits.
//  - The mask colour (magenta for the interface's lists) is transparent when
//    drawn with ILD_TRANSPARENT; ILD_BLEND50 mixes the picture half and half
//    with the highlight colour (highlighted rows).
//  - Draw of an index outside the list draws nothing and answers false.
//  - The strip's pixel format must be the target's (the compositor's).
#include "platform/Canvas.h"
#include "platform/Geometry.h"
#include "platform/Surface.h"

#include <optional>
#include <string_view>
#include <vector>

namespace plat::ui {

enum ImageDraw : unsigned { ILD_NORMAL = 0, ILD_TRANSPARENT = 1, ILD_BLEND50 = 4 };
inline constexpr u32 kHighlightColor = 0x0A246A;

class ImageList {
public:
    bool Create(int cx, int cy);
    Size ImageSize() const { return size_; }
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    int Add(const Surface& strip, std::optional<u32> maskColor);
    // Loads a BMP strip (Files.h lookup) and adds it.
    int AddFromFile(std::string_view path, PixelFormat format, std::optional<u32> maskColor);
    bool Draw(Canvas& dc, int index, Point at, unsigned style = ILD_TRANSPARENT) const;
    void Clear() { images_.clear(); }

private:
    Size size_;
    std::vector<Surface> images_;
};

}  // namespace plat::ui
