// The news page's pictures come from any web server: whatever the bytes,
// decoding ends without a crash or a read outside them, fails with a
// reason, or gives a picture within its limits whose pixels are all there;
// drawing it scaled and cut by the surface's edges stays inside the surface.
#include "platform/Picture.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kBudget = 1 << 20;
    plat::Picture p;
    std::string error;
    if (!plat::DecodePicture(std::string_view(reinterpret_cast<const char*>(data), size), kBudget, p, error)) {
        if (error.empty() || p.Valid()) std::abort();
        return 0;
    }
    if (!p.Valid() || p.width > plat::kMaxPictureSide || p.height > plat::kMaxPictureSide ||
        static_cast<std::size_t>(p.width) * p.height > kBudget ||
        p.argb.size() != static_cast<std::size_t>(p.width) * p.height)
        std::abort();
    plat::Surface s(48, 32, plat::PixelFormat::Xrgb8888);
    plat::DrawPicture(s, plat::Rect{-7, -5, 61, 20}, p);
    plat::DrawPicture(s, plat::Rect::FromSize(40, 30, 3 * p.width, 1), p, plat::Rect{0, 0, 45, 31});
    return 0;
}
