// The BMP readers against arbitrary bytes: no crash, no read outside the
// input, and a surface that is read matches the sizes the header gave.
#include "platform/Bitmap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Surface s;
    if (plat::ReadBmp(data, size, plat::PixelFormat::Rgb565, s)) {
        if (!s.Valid() || s.Width() > 16384 || s.Height() > 16384) std::abort();
        std::vector<u8> again = plat::EncodeBmp24(s);
        plat::Surface t;
        if (!plat::ReadBmp(again.data(), again.size(), plat::PixelFormat::Rgb565, t)) std::abort();
    }
    plat::IndexedImage img;
    if (plat::ReadBmpIndexed(data, size, img)) {
        if (img.pixels.size() != static_cast<std::size_t>(plat::Stride8(img.width)) * img.height) std::abort();
    }
    return 0;
}
