#include "platform/TextPicture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace plat {

namespace {

// The format's round trip of a colour (ColorToPixel, then PixelToColor), and
// its raw pixel, inline: the replay runs for most pixels of a text.
template <PixelFormat F>
inline u32 ToPixel(u32 c) {
    if constexpr (F == PixelFormat::Xrgb8888) return c & 0xFFFFFF;
    else if constexpr (F == PixelFormat::Rgb565) return ((c >> 8) & 0xF800) + ((c >> 5) & 0x7E0) + ((c >> 3) & 0x1F);
    else return ((c >> 9) & 0x7C00) + ((c >> 6) & 0x3E0) + ((c >> 3) & 0x1F);
}
template <PixelFormat F>
inline u32 ToColour(u32 p) {
    if constexpr (F == PixelFormat::Xrgb8888) return p & 0xFFFFFF;
    else if constexpr (F == PixelFormat::Rgb565) return (((p >> 11) & 31) << 19) | (((p >> 5) & 63) << 10) | ((p & 31) << 3);
    else return (((p >> 10) & 31) << 19) | (((p >> 5) & 31) << 11) | ((p & 31) << 3);
}

// The three channels of a colour in 16-bit lanes, and back.
inline u64 Lanes(u32 c) { return (c & 255) | static_cast<u64>((c >> 8) & 255) << 16 | static_cast<u64>((c >> 16) & 255) << 32; }
inline u32 Colour(u64 l) { return static_cast<u32>(l & 255) | static_cast<u32>((l >> 16) & 255) << 8 | static_cast<u32>((l >> 32) & 255) << 16; }

// BlendText on all three channels at once: each lane's c a + d (255 - a) +
// 127 stays below 65536, and (x + (x >> 8) + 1) >> 8 is x / 255 for every
// such x.
inline u64 BlendLanes(u64 d, u64 colourTimesAlphaPlus127, u32 alpha) {
    constexpr u64 kLow = 0x00FF00FF00FFull, kOne = 0x000100010001ull;
    const u64 x = d * (255 - alpha) + colourTimesAlphaPlus127;
    return ((x + ((x >> 8) & kLow) + kOne) >> 8) & kLow;
}

}  // namespace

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
                        waiting[i].push_back({rgb, a, Lanes(rgb) * a + 0x007F007F007Full});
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


template <PixelFormat F>
void TextPicture::DrawIn(Surface& dst, int x, int y, const Rect& c) const {
    using T = std::conditional_t<F == PixelFormat::Xrgb8888, u32, u16>;
    const int ox = x + left_, oy = y + top_;
    for (const Span& s : spans_) {
        const int py = oy + s.row;
        if (py < c.top || py >= c.bottom) continue;
        const int from = std::max(ox + s.x, c.left), to = std::min(ox + s.x + s.n, c.right);
        if (from >= to) continue;
        u8* row = dst.Row(py) + static_cast<std::size_t>(from) * sizeof(T);
        if (s.blends == 0) {
            const u32* v = values_.data() + static_cast<std::size_t>(s.row) * width_ + (from - ox);
            if constexpr (sizeof(T) == 4) {
                std::memcpy(row, v, static_cast<std::size_t>(to - from) * 4);
            } else {
                for (int k = 0; k < to - from; ++k) {
                    const T p = static_cast<T>(v[k]);
                    std::memcpy(row + 2 * k, &p, 2);
                }
            }
            continue;
        }
        T raw;
        std::memcpy(&raw, row, sizeof raw);
        u32 colour = ToColour<F>(raw);
        if constexpr (F == PixelFormat::Xrgb8888) {
            // The format keeps every channel whole: the blends run in lanes.
            u64 l = Lanes(colour);
            for (const Blend* b = blends_.data() + s.first, *end = b + s.blends; b != end; ++b)
                l = BlendLanes(l, b->lanes, b->alpha);
            colour = Colour(l);
        } else {
            for (const Blend* b = blends_.data() + s.first, *end = b + s.blends; b != end; ++b)
                colour = ToColour<F>(ToPixel<F>(BlendText(colour, b->rgb, b->alpha)));
        }
        raw = static_cast<T>(ToPixel<F>(colour));
        std::memcpy(row, &raw, sizeof raw);
    }
}

bool TextPicture::Draw(Surface& dst, int x, int y, const Rect& clip) const {
    if (!dst.Valid() || dst.Format() != format_) return false;
    const Rect c = dst.Bounds().Intersect(clip);
    if (c.IsEmpty() || spans_.empty()) return true;
    switch (format_) {
    case PixelFormat::Xrgb8888: DrawIn<PixelFormat::Xrgb8888>(dst, x, y, c); break;
    case PixelFormat::Rgb565: DrawIn<PixelFormat::Rgb565>(dst, x, y, c); break;
    case PixelFormat::Rgb555: DrawIn<PixelFormat::Rgb555>(dst, x, y, c); break;
    }
    return true;
}

}  // namespace plat
