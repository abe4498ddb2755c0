// Drawing of decoded pictures: scaled by nearest pixel, blended by alpha.
#include "platform/Picture.h"

#include "platform/Text.h"  // the blend of a coverage

#include <vector>

namespace plat {

void DrawPicture(Surface& target, const Rect& dst, const Picture& picture, const std::optional<Rect>& clip) {
    if (!target.Valid() || !picture.Valid() || dst.IsEmpty()) return;
    Rect r = dst.Intersect(target.Bounds());
    if (clip) r = r.Intersect(*clip);
    if (r.IsEmpty()) return;
    const long dw = dst.Width(), dh = dst.Height();
    // The source column of each destination column, fixed by the whole
    // rectangle so that a clipped edge does not shift the picture.
    std::vector<int> columns(static_cast<std::size_t>(r.Width()));
    for (int x = r.left; x < r.right; ++x)
        columns[static_cast<std::size_t>(x - r.left)] = static_cast<int>((x - dst.left) * picture.width / dw);
    for (int y = r.top; y < r.bottom; ++y) {
        const int sy = static_cast<int>((y - dst.top) * picture.height / dh);
        const u32* row = picture.argb.data() + static_cast<std::size_t>(sy) * picture.width;
        for (int x = r.left; x < r.right; ++x) {
            const u32 p = row[columns[static_cast<std::size_t>(x - r.left)]];
            const u32 a = p >> 24;
            if (a == 0) continue;
            const u32 rgb = p & 0xFFFFFF;
            if (a == 255) {
                target.SetPixel(x, y, rgb);
                continue;
            }
            target.SetPixel(x, y, BlendText(target.GetPixel(x, y), rgb, a));
        }
    }
}

}  // namespace plat
