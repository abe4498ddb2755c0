/*
 * Turns a text drawn in several coloured passes into a per-pixel record, then replays that record
 * onto surfaces. Build merges the glyph coverage of all passes into one box and sorts its pixels
 * into untouched, final and still dependent on the background. Final pixels become spans copied
 * from stored values. Dependent pixels keep their list of blends, as one-pixel spans in 16-bit
 * formats and as batches of four in the 32-bit format. Draw clips and picks the code for the
 * format, and its results match the original draws only while the blend arithmetic here agrees
 * with BlendText.
 */
#include "platform/TextPicture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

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
    // The low bits lost in ToPixel come back as zero, so white in Rgb565 returns as 0xF8FCF8. A
    // replay has to include this loss after each blend.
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
    // Shifting the whole word by 8 pulls bits of the next lane into this one, and kLow removes
    // them. With colour 255, alpha 128 and background 0, x is 255 * 128 + 127 = 32767; adding 127
    // and 1 gives 32895, and the shift leaves 128.
    constexpr u64 kLow = 0x00FF00FF00FFull, kOne = 0x000100010001ull;
    const u64 x = d * (255 - alpha) + colourTimesAlphaPlus127;
    return ((x + ((x >> 8) & kLow) + kOne) >> 8) & kLow;
}

}  // namespace

// Clears the old record first, so one object can be built again and an early return leaves an
// empty picture, for which Draw succeeds without writing.
void TextPicture::Build(const Font& font, std::string_view cp949, const Pass* passes, int count, PixelFormat format) {
    format_ = format;
    left_ = top_ = width_ = height_ = 0;
    values_.clear();
    spans_.clear();
    blends_.clear();
    parts_.clear();
    batches_.clear();
    batchLanes_.clear();
    std::vector<Font::Ink> inks;
    font.Inks(cp949, inks);
    if (inks.empty() || !passes || count < 1) return;
    Rect box{};
    bool any = false;
    for (int p = 0; p < count; ++p)
        for (const Font::Ink& g : inks) {
            const Rect r = Rect::FromSize(g.x + passes[p].dx, g.y + passes[p].dy, g.width, g.height);
            // The first box replaces the empty start value, since a union with it would always
            // pull in the origin. Ink from 0 to 10 under passes at dx -1 and +1 gives left -1 and
            // width 12.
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
            // Glyph positions relative to the box's corner, never negative because the box
            // encloses each glyph in each pass.
            const int gx = g.x + passes[p].dx - left_, gy = g.y + passes[p].dy - top_;
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const u32 a = g.coverage[static_cast<std::size_t>(y) * g.width + x];
                    if (a == 0) continue;
                    const std::size_t i = static_cast<std::size_t>(gy + y) * width_ + (gx + x);
                    // Whole coverage hides everything below, so the blends collected so far are
                    // dropped. From here on the pixel stays final, and later passes blend into the
                    // stored value.
                    if (a == 255) {
                        kind[i] = kFinal;
                        values_[i] = ColorToPixel(format, rgb);
                        waiting[i].clear();
                    } else if (kind[i] == kFinal) {
                        // Goes through the pixel format and back, as a separate draw onto a
                        // surface would, so its rounding is kept.
                        values_[i] = ColorToPixel(format, BlendText(PixelToColor(format, values_[i]), rgb, a));
                    } else {
                        kind[i] = kBlended;
                        // The constant adds 127 to each lane. A lane holds at most 255 * 254 + 127
                        // = 64897, so none spills into the next.
                        waiting[i].push_back({rgb, a, Lanes(rgb) * a + 0x007F007F007Full});
                    }
                }
        }
    }
    // A pixel whose blends give one value whatever lies under it is final:
    // each channel's blends, through the format, never fall as the pixel
    // under them rises, so if the darkest and the brightest pixel give one
    // value, every pixel does.
    auto replay = [format](u32 raw, const std::vector<Blend>& blends) {
        u32 c = PixelToColor(format, raw);
        for (const Blend& b : blends) c = PixelToColor(format, ColorToPixel(format, BlendText(c, b.rgb, b.alpha)));
        return ColorToPixel(format, c);
    };
    const u32 brightest = ColorToPixel(format, 0xFFFFFF);
    for (std::size_t i = 0; i < n; ++i) {
        if (kind[i] != kBlended) continue;
        const u32 dark = replay(0, waiting[i]);
        // Example in 32 bits: two blends of black at alpha 254 take 255 to 1 and then to 0, and 0
        // stays 0. Both ends agree, so the pixel can be copied instead of blended.
        if (dark != replay(brightest, waiting[i])) continue;
        kind[i] = kFinal;
        values_[i] = dark;
    }
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_;) {
            const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
            if (kind[i] == kUntouched) {
                ++x;
            } else if (kind[i] == kBlended) {
                if (format != PixelFormat::Xrgb8888) {
                    // The start index must be read before the insert below moves the end of
                    // blends_. A blended pixel has at least one blend, so a count of 0 can mark a
                    // run of final pixels.
                    spans_.push_back({y, x, 1, static_cast<u32>(blends_.size()), static_cast<u32>(waiting[i].size())});
                    blends_.insert(blends_.end(), waiting[i].begin(), waiting[i].end());
                }
                ++x;
            } else {
                int end = x;
                while (end < width_ && kind[static_cast<std::size_t>(y) * width_ + end] == kFinal) ++end;
                spans_.push_back({y, x, end - x, 0, 0});
                x = end;
            }
        }
    }
    if (format == PixelFormat::Xrgb8888) {
        std::vector<u8> blended(n);
        for (std::size_t i = 0; i < n; ++i) blended[i] = kind[i] == kBlended;
        BatchParts(waiting, blended);
    }
}

// Pixels replayed together must run the same number of blends, hence the sort by count. Seven
// pixels with two blends each become one full batch and one with three pixels and a padded place.
// Each batch stores 8 lane words per blend: four factors 255 - alpha, then four colour terms.
void TextPicture::BatchParts(const std::vector<std::vector<Blend>>& waiting, const std::vector<u8>& blended) {
    // By their count of blends, in row order within a count.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < blended.size(); ++i)
        if (blended[i]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return waiting[a].size() < waiting[b].size(); });
    for (std::size_t k = 0; k < order.size();) {
        const std::size_t blends = waiting[order[k]].size();
        // The pixel at k matches itself, so at least one is taken and the outer loop advances.
        std::size_t in = 0;
        while (in < 4 && k + in < order.size() && waiting[order[k + in]].size() == blends) ++in;
        batches_.push_back({static_cast<u32>(batchLanes_.size()), static_cast<u32>(blends)});
        for (std::size_t j = 0; j < blends; ++j) {
            for (std::size_t l = 0; l < 4; ++l) {
                // A padded place gets factor 0 and colour term 0, so its result is 0.
                const u64 a = l < in ? waiting[order[k + l]][j].alpha : 255;
                // Repeats the factor in the three channel lanes; the fourth lane stays 0.
                batchLanes_.push_back((255 - a) * 0x000100010001ull);
            }
            for (std::size_t l = 0; l < 4; ++l) batchLanes_.push_back(l < in ? waiting[order[k + l]][j].lanes : 0);
        }
        for (std::size_t l = 0; l < 4; ++l) {
            const std::size_t i = l < in ? order[k + l] : 0;
            parts_.push_back(l < in ? Part{static_cast<int>(i / static_cast<std::size_t>(width_)),
                                           static_cast<int>(i % static_cast<std::size_t>(width_))}
                                    : Part{-1, 0});
        }
        k += in;
    }
}

// Tests once whether the whole picture lies inside the clip. If so, the batches run in registers
// without a test per pixel; otherwise each pixel is tested and blended alone with the same stored
// lanes, giving the same values.
void TextPicture::DrawPartsXrgb(Surface& dst, int ox, int oy, const Rect& c) const {
    const bool inside = ox >= c.left && oy >= c.top && ox + width_ <= c.right && oy + height_ <= c.bottom;
    for (std::size_t b = 0; b < batches_.size(); ++b) {
        const Part* part = parts_.data() + 4 * b;
        const u64* lanes = batchLanes_.data() + batches_[b].first;
        const u32 blends = batches_[b].blends;
        if (!inside) {
            // Clipped: pixel by pixel, each on its own lanes.
            for (int l = 0; l < 4; ++l) {
                const int py = oy + part[l].row, px = ox + part[l].x;
                // The row test is needed for padding: row -1 plus a positive oy could land on a
                // real row inside the clip.
                if (part[l].row < 0 || py < c.top || py >= c.bottom || px < c.left || px >= c.right) continue;
                u8* at = dst.Row(py) + static_cast<std::size_t>(px) * 4;
                u32 raw;
                std::memcpy(&raw, at, 4);
                u64 d = Lanes(raw & 0xFFFFFF);
                // Words 8j + l and 8j + 4 + l belong to pixel l. The stored factor is 255 - alpha,
                // so it is turned back into alpha for BlendLanes.
                for (u32 j = 0; j < blends; ++j)
                    d = BlendLanes(d, lanes[8 * j + 4 + l], 255 - static_cast<u32>(lanes[8 * j + l] & 0xFFFF));
                raw = Colour(d);
                std::memcpy(at, &raw, 4);
            }
            continue;
        }
        // Padded places load from and store to this array, so the register path needs no special
        // case for a short batch.
        u32 scratch[4] = {};
        u8* at[4];
        __m128i p[4];
        for (int l = 0; l < 4; ++l) {
            at[l] = part[l].row < 0 ? reinterpret_cast<u8*>(scratch + l)
                                    : dst.Row(oy + part[l].row) + static_cast<std::size_t>(ox + part[l].x) * 4;
            int v;
            std::memcpy(&v, at[l], 4);
            p[l] = _mm_cvtsi32_si128(v);
        }
        // The blends of BlendLanes, two pixels to a register: c a + d (255 -
        // a) + 127 stays below 65536, and (x + (x >> 8) + 1) >> 8 is x / 255.
        // (The pixels are put together in registers: a vector load of four
        // pixels just stored one by one would wait for the stores.)
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        // Sets two pixels side by side and widens each byte to 16 bits, blue lowest, which is the
        // lane order of the stored words.
        __m128i lo = _mm_unpacklo_epi8(_mm_unpacklo_epi32(p[0], p[1]), zero);
        __m128i hi = _mm_unpacklo_epi8(_mm_unpacklo_epi32(p[2], p[3]), zero);
        for (u32 j = 0; j < blends; ++j) {
            // Four registers per blend: factors for pixels 0 and 1, factors for 2 and 3, then the
            // colour terms in the same order. The loads are unaligned because a vector of u64 need
            // not start on a 16-byte boundary.
            const __m128i* l = reinterpret_cast<const __m128i*>(lanes + 8 * j);
            const __m128i xl = _mm_add_epi16(_mm_mullo_epi16(lo, _mm_loadu_si128(l)), _mm_loadu_si128(l + 2));
            const __m128i xh = _mm_add_epi16(_mm_mullo_epi16(hi, _mm_loadu_si128(l + 1)), _mm_loadu_si128(l + 3));
            // The shift must be the logical one: sums above 32767 would count as negative in an
            // arithmetic shift.
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(xl, _mm_srli_epi16(xl, 8)), one), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(xh, _mm_srli_epi16(xh, 8)), one), 8);
        }
        // Each lane is at most 255 by now, so the saturating pack changes no value.
        __m128i out = _mm_packus_epi16(lo, hi);
        for (int l = 0; l < 4; ++l, out = _mm_srli_si128(out, 4)) {
            const int v = _mm_cvtsi128_si32(out) & 0xFFFFFF;
            std::memcpy(at[l], &v, 4);
        }
    }
}


// Draws the batches first, then the spans; the order does not matter because no pixel is in both.
// The clip must already lie within the surface, as Draw ensures, since the rows are written
// without further checks.
template <PixelFormat F>
void TextPicture::DrawIn(Surface& dst, int x, int y, const Rect& c) const {
    using T = std::conditional_t<F == PixelFormat::Xrgb8888, u32, u16>;
    const int ox = x + left_, oy = y + top_;
    if constexpr (F == PixelFormat::Xrgb8888) DrawPartsXrgb(dst, ox, oy, c);
    for (const Span& s : spans_) {
        const int py = oy + s.row;
        if (py < c.top || py >= c.bottom) continue;
        // With ox 10, a span at x 2 with n 5 covers 12 to 17; a clip starting at 14 leaves 14 to
        // 17, and the values are read from column 4 of the box.
        const int from = std::max(ox + s.x, c.left), to = std::min(ox + s.x + s.n, c.right);
        if (from >= to) continue;
        u8* row = dst.Row(py) + static_cast<std::size_t>(from) * sizeof(T);
        if (s.blends == 0) {
            const u32* v = values_.data() + static_cast<std::size_t>(s.row) * width_ + (from - ox);
            if constexpr (sizeof(T) == 4) {
                std::memcpy(row, v, static_cast<std::size_t>(to - from) * 4);
            } else {
                for (int k = 0; k < to - from; ++k) {
                    // The values are kept as 32-bit words whatever the format, so each is narrowed
                    // here.
                    const T p = static_cast<T>(v[k]);
                    std::memcpy(row + 2 * k, &p, 2);
                }
            }
            continue;
        }
        // A pixel covered in part, in a 16-bit format (a 32-bit picture keeps
        // those pixels in its batches).
        T raw;
        std::memcpy(&raw, row, sizeof raw);
        u32 colour = ToColour<F>(raw);
        // Each blend starts from what the one before it would have left in the 16-bit pixel, so
        // the blends cannot be merged or reordered.
        for (const Blend* b = blends_.data() + s.first, *end = b + s.blends; b != end; ++b)
            colour = ToColour<F>(ToPixel<F>(BlendText(colour, b->rgb, b->alpha)));
        raw = static_cast<T>(ToPixel<F>(colour));
        std::memcpy(row, &raw, sizeof raw);
    }
}

// False means an invalid surface or another format. A picture that is empty or clipped away
// entirely still counts as drawn.
bool TextPicture::Draw(Surface& dst, int x, int y, const Rect& clip) const {
    if (!dst.Valid() || dst.Format() != format_) return false;
    // Cutting the clip to the surface's bounds is what keeps the writes further down inside its
    // memory.
    const Rect c = dst.Bounds().Intersect(clip);
    if (c.IsEmpty() || (spans_.empty() && batches_.empty())) return true;
    switch (format_) {
    case PixelFormat::Xrgb8888: DrawIn<PixelFormat::Xrgb8888>(dst, x, y, c); break;
    case PixelFormat::Rgb565: DrawIn<PixelFormat::Rgb565>(dst, x, y, c); break;
    case PixelFormat::Rgb555: DrawIn<PixelFormat::Rgb555>(dst, x, y, c); break;
    }
    return true;
}

}  // namespace plat
