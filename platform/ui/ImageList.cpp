/*
 * Cuts bitmap strips into equally sized images and draws them by index, plain, keyed or blended
 * with the highlight colour. Create must set the size before Add accepts a strip.
 */
#include "platform/ui/ImageList.h"

#include "platform/Bitmap.h"

namespace plat::ui {

bool ImageList::Create(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return false;
    size_ = {cx, cy};
    // A second Create empties the list, so earlier indices no longer hold.
    images_.clear();
    return true;
}

int ImageList::Add(const Surface& strip, std::optional<u32> mask) {
    if (size_.cx <= 0 || !strip.Valid() || strip.Height() < size_.cy) return -1;
    // Leftover columns are ignored: a strip 40 wide with 16-pixel images gives 2.
    int n = strip.Width() / size_.cx;
    if (n <= 0) return -1;
    int first = GetImageCount();
    for (int i = 0; i < n; ++i) {
        Surface img(size_.cx, size_.cy, strip.Format());
        Blit(img, 0, 0, strip, Rect::FromSize(i * size_.cx, 0, size_.cx, size_.cy));
        img.SetColorKey(mask);
        images_.push_back(std::move(img));
    }
    // The new images follow on from this index.
    return first;
}

int ImageList::AddFromFile(std::string_view path, PixelFormat format, std::optional<u32> mask) {
    Surface strip;
    if (!LoadBmpFile(path, format, strip)) return -1;
    return Add(strip, mask);
}

bool ImageList::Draw(Canvas& dc, int index, Point at, unsigned style) const {
    if (index < 0 || index >= GetImageCount()) return false;
    const Surface& img = images_[static_cast<std::size_t>(index)];
    // Keyed drawing needs both the style and an image that has a colour key.
    unsigned flags = (style & ILD_TRANSPARENT) && img.HasColorKey() ? kBlitKeyed : kBlitPlain;
    if (!(style & ILD_BLEND50)) {
        dc.BitBlt(at.x, at.y, size_.cx, size_.cy, img, 0, 0, flags);
        return true;
    }
    // Blending works on a copy, so the stored image keeps its colours.
    Surface mixed = img;
    for (int y = 0; y < mixed.Height(); ++y)
        for (int x = 0; x < mixed.Width(); ++x) {
            // Key pixels stay unmixed, or a keyed blit would no longer skip them.
            if (img.HasColorKey() && img.GetRaw(x, y) == img.ColorKeyPixel()) continue;
            u32 c = img.GetPixel(x, y);
            // Each channel is averaged separately, rounding down: 255 and 100 give 177.
            u32 r = (((c >> 16) & 0xFF) + ((kHighlightColor >> 16) & 0xFF)) / 2;
            u32 g = (((c >> 8) & 0xFF) + ((kHighlightColor >> 8) & 0xFF)) / 2;
            u32 b = ((c & 0xFF) + (kHighlightColor & 0xFF)) / 2;
            u32 raw = ColorToPixel(img.Format(), (r << 16) | (g << 8) | b);
            // Keep a mixed pixel from landing on the key by chance.
            if (img.HasColorKey() && raw == img.ColorKeyPixel()) raw ^= 1;
            mixed.SetRaw(x, y, raw);
        }
    dc.BitBlt(at.x, at.y, size_.cx, size_.cy, mixed, 0, 0, flags);
    return true;
}

}  // namespace plat::ui
