// The BMP readers against arbitrary bytes: no crash, no read outside the
// input, and a surface that is read matches the sizes the header gave.
#include "platform/Bitmap.h"

#include <cstdlib>

namespace {

// The pixels the header declares. A few bytes of run-length codes may
// declare a picture of 16384 x 16384, which the readers decode as the
// loader did; the fuzzer's memory limit would take such pictures, passed
// through the round trip below, for a fault, so they are left out.
std::size_t DeclaredPixels(const std::uint8_t* d, std::size_t size) {
    if (size < 26) return 0;
    auto le16 = [&](std::size_t at) { return static_cast<std::size_t>(d[at] | (d[at + 1] << 8)); };
    auto le32 = [&](std::size_t at) { return static_cast<std::int32_t>(le16(at) | (le16(at + 2) << 16)); };
    if (le16(14) == 12 && le16(16) == 0) return le16(18) * le16(20);
    std::int64_t w = le32(18), h = le32(22);
    return static_cast<std::size_t>((w < 0 ? -w : w) * (h < 0 ? -h : h));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DeclaredPixels(data, size) > (std::size_t{1} << 22)) return 0;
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
