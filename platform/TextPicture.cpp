#include "platform/TextPicture.h"

#include <algorithm>
#include <cstring>

namespace plat {

void TextPicture::Build(const Font& font, std::string_view cp949, const Pass* passes, int count, PixelFormat format) {
    format_ = format;
    left_ = top_ = width_ = height_ = 0;
    values_.clear();
    spans_.clear();
    blends_.clear();
    std::vector<Font::Ink> inks;
    font.Inks(cp949, inks);
    if (inks.empty() || !passes || count < 1) return;
    Rect box{};
    bool any = false;
    for (int p = 0; p < count; ++p)
        for (const Font::Ink& g : inks) {
            const Rect r = Rect::FromSize(g.x + passes[p].dx, g.y + passes[p].dy, g.width, g.height);
            box = any ? Rect{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                             std::max(box.bottom, r.bottom)}
                      : r;
            any = true;
        }
    left_ = box.left;
    top_ = box.top;
    width_ = box.Width();
    height_ = box.Height();

    // Each pixel as the passes leave it: untouched; a final raw value (once a
    // pass covers it wholly, the blends after it start from a known pixel);
    // or blends still waiting for the pixel underneath.
    enum : u8 { kUntouched, kFinal, kBlended };
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    std::vector<u8> kind(n, kUntouched);
    values_.assign(n, 0);
    std::vector<std::vector<Blend>> waiting(n);
    for (int p = 0; p < count; ++p) {
        const u32 rgb = passes[p].rgb & 0xFFFFFF;
        for (const Font::Ink& g : inks) {
            const int gx = g.x + passes[p].dx - left_, gy = g.y + passes[p].dy - top_;
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const u32 a = g.coverage[static_cast<std::size_t>(y) * g.width + x];
                    if (a == 0) continue;
                    const std::size_t i = static_cast<std::size_t>(gy + y) * width_ + (gx + x);
                    if (a == 255) {
                        kind[i] = kFinal;
                        values_[i] = ColorToPixel(format, rgb);
                        waiting[i].clear();
                    } else if (kind[i] == kFinal) {
                        values_[i] = ColorToPixel(format, BlendText(PixelToColor(format, values_[i]), rgb, a));
                    } else {
                        kind[i] = kBlended;
                        waiting[i].push_back({rgb, a});
                    }
                }
        }
    }
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_;) {
            const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
            if (kind[i] == kUntouched) {
                ++x;
            } else if (kind[i] == kBlended) {
                spans_.push_back({y, x, 1, static_cast<u32>(blends_.size()), static_cast<u32>(waiting[i].size())});
                blends_.insert(blends_.end(), waiting[i].begin(), waiting[i].end());
                ++x;
            } else {
                int end = x;
                while (end < width_ && kind[static_cast<std::size_t>(y) * width_ + end] == kFinal) ++end;
                spans_.push_back({y, x, end - x, 0, 0});
                x = end;
            }
        }
    }
}

bool TextPicture::Draw(Surface& dst, int x, int y, const Rect& clip) const {
    if (!dst.Valid() || dst.Format() != format_) return false;
    const Rect c = dst.Bounds().Intersect(clip);
    if (c.IsEmpty() || spans_.empty()) return true;
    const int bytes = BytesPerPixel(format_);
    const int ox = x + left_, oy = y + top_;
    for (const Span& s : spans_) {
        const int py = oy + s.row;
        if (py < c.top || py >= c.bottom) continue;
        const int from = std::max(ox + s.x, c.left), to = std::min(ox + s.x + s.n, c.right);
        if (from >= to) continue;
        if (s.blends == 0) {
            const u32* v = values_.data() + static_cast<std::size_t>(s.row) * width_ + (from - ox);
            u8* d = dst.Row(py) + static_cast<std::size_t>(from) * bytes;
            if (bytes == 4) {
                std::memcpy(d, v, static_cast<std::size_t>(to - from) * 4);
            } else {
                for (int k = 0; k < to - from; ++k) {
                    const u16 p = static_cast<u16>(v[k]);
                    std::memcpy(d + 2 * k, &p, 2);
                }
            }
            continue;
        }
        u32 pixel = dst.GetPixel(from, py);
        for (u32 b = s.first; b < s.first + s.blends; ++b)
            pixel = PixelToColor(format_, ColorToPixel(format_, BlendText(pixel, blends_[b].rgb, blends_[b].alpha)));
        dst.SetPixel(from, py, pixel);
    }
    return true;
}

}  // namespace plat
