/*
 * Draws in software on 16-bit and 32-bit surfaces: copies, stretches, fills, lines and 8-bit
 * palette images. Blit, StretchBlit and the Transfer8 calls clip their rectangle once and pass the
 * visible part to row loops templated on the pixel type, which then write without bounds tests. A
 * keyed copy can use the source's key runs, which FindKeyRuns stores per row and which are dropped
 * when the surface is created anew or its key changes. Transfer8Cache keeps the tables made from a
 * palette between draws and rebuilds them when the palette, the pixel format or the form changes.
 */
#include "platform/Surface.h"

#include "platform/FormChoice.h"

#include <algorithm>
#include <cstring>

namespace plat {

int BytesPerPixel(PixelFormat f) { return f == PixelFormat::Xrgb8888 ? 4 : 2; }
int BitsPerPixel(PixelFormat f) { return f == PixelFormat::Xrgb8888 ? 32 : 16; }

u32 RedMask(PixelFormat f) {
    switch (f) {
    case PixelFormat::Xrgb8888: return 0xFF0000;
    case PixelFormat::Rgb565: return 0xF800;
    case PixelFormat::Rgb555: return 0x7C00;
    }
    return 0;
}
u32 GreenMask(PixelFormat f) {
    switch (f) {
    case PixelFormat::Xrgb8888: return 0x00FF00;
    case PixelFormat::Rgb565: return 0x07E0;
    case PixelFormat::Rgb555: return 0x03E0;
    }
    return 0;
}
u32 BlueMask(PixelFormat f) {
    switch (f) {
    case PixelFormat::Xrgb8888: return 0x0000FF;
    case PixelFormat::Rgb565: return 0x001F;
    case PixelFormat::Rgb555: return 0x001F;
    }
    return 0;
}

// Packs a 0xRRGGBB colour by cutting off the low bits of each channel, without rounding. In
// Rgb565, 0xFF8040 gives 0xF800 + 0x400 + 0x8 = 0xFC08.
u32 ColorToPixel(PixelFormat f, u32 c) {
    switch (f) {
    case PixelFormat::Xrgb8888: return c & 0xFFFFFF;
    case PixelFormat::Rgb565: return ((c >> 8) & 0xF800) + ((c >> 5) & 0x7E0) + ((c >> 3) & 0x1F);
    case PixelFormat::Rgb555: return ((c >> 9) & 0x7C00) + ((c >> 6) & 0x3E0) + ((c >> 3) & 0x1F);
    }
    return 0;
}

// Puts each channel back into the high bits of its byte and leaves the low bits zero, so full red
// in Rgb565 (0xF800) comes back as 0xF80000, not 0xFF0000. Packing that colour again gives the
// same pixel.
u32 PixelToColor(PixelFormat f, u32 p) {
    switch (f) {
    case PixelFormat::Xrgb8888: return p & 0xFFFFFF;
    case PixelFormat::Rgb565: return (((p >> 11) & 31) << 19) | (((p >> 5) & 63) << 10) | ((p & 31) << 3);
    case PixelFormat::Rgb555: return (((p >> 10) & 31) << 19) | (((p >> 5) & 31) << 11) | ((p & 31) << 3);
    }
    return 0;
}

// The bits that carry colour; in Rgb555 this leaves out the top bit. XOR with it inverts a pixel.
static u32 AllBits(PixelFormat f) { return RedMask(f) | GreenMask(f) | BlueMask(f); }

Surface::Surface(int width, int height, PixelFormat format) { Create(width, height, format); }

// Both outcomes discard the old picture and key: a bad size leaves an empty surface, a good one
// starts with zeroed pixels and no key. The limit of 16384 lets column numbers fit the u16 fields
// of KeySpan and keeps the largest buffer at 16384 * 4 * 16384 = 2^30 bytes.
bool Surface::Create(int width, int height, PixelFormat format) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        *this = Surface();
        return false;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    // Rows follow each other without padding: three 16-bit pixels make a pitch of 6. A row start
    // therefore has no 16-byte alignment to rely on.
    pitch_ = width * BytesPerPixel(format);
    hasKey_ = false;
    key_ = 0;
    keyRuns_.valid = false;
    data_.assign(static_cast<std::size_t>(pitch_) * height, 0);
    return true;
}

// The key is held as a packed pixel, so in a 16-bit format colours that differ only in the bits
// cut off are the same key. Runs found for the old key no longer apply and are dropped.
void Surface::SetColorKey(std::optional<u32> rgb) {
    hasKey_ = rgb.has_value();
    key_ = rgb ? ColorToPixel(format_, *rgb) : 0;
    keyRuns_.valid = false;
}

namespace {

// Opaque runs closer than this are drawn as one keyed span: testing the few
// key pixels between them costs less than starting another span.
constexpr int kMergeGap = 32;

// Collects the runs of non-key pixels in a row as [begin, end) columns. A run waits in span until
// the next one shows whether the two merge: [2, 10) and [20, 30) are 10 apart and become one mixed
// span [2, 30), while a run starting at 70 is 40 further on and opens a new span. A row of key
// pixels alone adds nothing.
template <typename T>
void FindRowSpans(const T* row, int width, T key, std::vector<Surface::KeySpan>& out) {
    int x = 0;
    bool open = false;
    Surface::KeySpan span{};
    while (x < width) {
        while (x < width && row[x] == key) ++x;
        if (x == width) break;
        const int begin = x;
        while (x < width && row[x] != key) ++x;
        // The gap now lies inside the span, so mixed is set to tell the drawing code that it must
        // still test each pixel there.
        if (open && begin - span.end < kMergeGap) {
            span.end = static_cast<u16>(x);
            span.mixed = true;
            continue;
        }
        if (open) out.push_back(span);
        span = {static_cast<u16>(begin), static_cast<u16>(x), false};
        open = true;
    }
    // The last span is still waiting when the row ends.
    if (open) out.push_back(span);
}

}  // namespace

// Puts the spans of all rows into one list; row y owns the entries from rowStart[y] up to
// rowStart[y + 1], hence the one extra element. Without pixels or a key the runs stay marked as
// invalid.
void Surface::FindKeyRuns() {
    keyRuns_.valid = false;
    keyRuns_.rowStart.assign(static_cast<std::size_t>(height_) + 1, 0);
    keyRuns_.spans.clear();
    if (!Valid() || !hasKey_) return;
    for (int y = 0; y < height_; ++y) {
        const u8* row = data_.data() + static_cast<std::size_t>(y) * pitch_;
        // Whole pixel values compare with the key, as the keyed row copy does.
        if (format_ == PixelFormat::Xrgb8888) {
            FindRowSpans<u32>(reinterpret_cast<const u32*>(row), width_, key_, keyRuns_.spans);
        } else {
            FindRowSpans<u16>(reinterpret_cast<const u16*>(row), width_, static_cast<u16>(key_), keyRuns_.spans);
        }
        keyRuns_.rowStart[static_cast<std::size_t>(y) + 1] = static_cast<u32>(keyRuns_.spans.size());
    }
    // One unmixed, full-width span per row means there is no key pixel at all. The count alone
    // would not prove it: a row without spans next to a row with two gives the same total.
    keyRuns_.opaque = keyRuns_.spans.size() == static_cast<std::size_t>(height_) &&
                      std::all_of(keyRuns_.spans.begin(), keyRuns_.spans.end(), [this](const KeySpan& k) {
                          return k.begin == 0 && k.end == width_ && !k.mixed;
                      });
    keyRuns_.valid = true;
}

// Positions outside the surface read as 0, which a caller cannot tell from a black pixel. The
// spare top byte of a 32-bit pixel is masked off.
u32 Surface::GetRaw(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const u8* p = Row(y) + x * BytesPerPixel(format_);
    if (format_ == PixelFormat::Xrgb8888) {
        u32 v;
        std::memcpy(&v, p, 4);
        return v & 0xFFFFFF;
    }
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// Writes outside the surface are dropped. A 32-bit pixel is stored with its top byte as given, and
// the keyed copies compare all 32 bits.
void Surface::SetRaw(int x, int y, u32 pixel) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    u8* p = Row(y) + x * BytesPerPixel(format_);
    if (format_ == PixelFormat::Xrgb8888) {
        std::memcpy(p, &pixel, 4);
    } else {
        u16 v = static_cast<u16>(pixel);
        std::memcpy(p, &v, 2);
    }
}

namespace {

// The surface's own bounds apply even without a clip, and a clip can only shrink them. The row
// loops rely on this to write unchecked.
Rect ClipOf(const Surface& dst, const std::optional<Rect>& clip) {
    Rect r = dst.Bounds();
    if (clip) r = r.Intersect(*clip);
    return r;
}

// Keyed row copy, 16 bytes at a time: the key test and the select are done
// lane-wise so the loop stays close to a plain copy.
template <typename T>
void KeyedRow(T* __restrict d, const T* __restrict s, int n, T key) {
    // One vector holds four 32-bit or eight 16-bit pixels.
    typedef T V __attribute__((vector_size(16)));
    constexpr int lanes = 16 / sizeof(T);
    V kv;
    for (int l = 0; l < lanes; ++l) kv[l] = key;
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        V sv, dv;
        // Loading through memcpy allows any alignment; s and d can start at any column.
        std::memcpy(&sv, s + i, 16);
        std::memcpy(&dv, d + i, 16);
        // Lanes equal to the key become all ones and the others zero, so the select below takes
        // either the old destination pixel or the source pixel whole.
        V m = reinterpret_cast<V>(sv == kv);
        dv = (dv & m) | (sv & ~m);
        std::memcpy(d + i, &dv, 16);
    }
    // The pixels left over when n is not a multiple of the lane count.
    for (; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

// A keyed row through the source's key runs: columns [sx, sx + n) of source
// row sy to d.
template <typename T>
void SpanRow(T* __restrict d, const Surface& src, int sx, int sy, int n, T key) {
    const T* s = reinterpret_cast<const T*>(src.Row(sy));
    const int end = sx + n;
    // Spans are in column order, so those left of the window are passed over and the first one
    // starting at or past its end stops the loop.
    for (const Surface::KeySpan* k = src.KeySpansBegin(sy), *last = src.KeySpansEnd(sy); k != last; ++k) {
        if (k->end <= sx) continue;
        if (k->begin >= end) break;
        // Cuts the span to the window: with sx = 10 and n = 20, the span [4, 15) becomes [10, 15)
        // and lands at d + 0.
        const int b = k->begin > sx ? k->begin : sx;
        const int e = k->end < end ? k->end : end;
        // Only a mixed span contains key pixels; the others can be copied without a test.
        if (k->mixed)
            KeyedRow<T>(d + (b - sx), s + b, e - b, key);
        else
            std::memcpy(d + (b - sx), s + b, static_cast<std::size_t>(e - b) * sizeof(T));
    }
}

// Expects rectangles already clipped to both surfaces and equal pixel formats; nothing is tested
// here.
template <typename T>
void CopyRows(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h, bool keyed) {
    const T key = static_cast<T>(src.ColorKeyPixel());
    bool sameSurface = &dst == &src;
    // When a surface is copied down onto itself the bottom row goes first; starting at the top
    // would overwrite source rows before they are read.
    bool upward = sameSurface && dy > sy;
    // A source without a key pixel copies as it would unkeyed.
    if (keyed && !sameSurface && src.KeyRunsOpaque()) keyed = false;
    // A copy within one surface changes the very pixels the runs describe, so it goes through the
    // row buffer instead.
    const bool spans = keyed && !sameSurface && src.HasKeyRuns();
    for (int k = 0; k < h; ++k) {
        int j = upward ? h - 1 - k : k;
        T* d = reinterpret_cast<T*>(dst.Row(dy + j)) + dx;
        const T* s = reinterpret_cast<const T*>(src.Row(sy + j)) + sx;
        if (spans)
            SpanRow<T>(d, src, sx, sy + j, w, key);
        else if (keyed && !sameSurface)
            KeyedRow<T>(d, s, w, key);
        else if (keyed) {
            // Overlapping keyed copy: go through a row buffer.
            std::vector<T> row(s, s + w);
            for (int i = 0; i < w; ++i)
                if (row[i] != key) d[i] = row[i];
        } else
            std::memmove(d, s, static_cast<std::size_t>(w) * sizeof(T));
    }
}

// Both 16-bit formats share one loop, since copying and comparing whole pixels does not depend on
// the channel layout.
void CopyRect(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h, bool keyed) {
    if (dst.Format() == PixelFormat::Xrgb8888)
        CopyRows<u32>(dst, dx, dy, src, sx, sy, w, h, keyed);
    else
        CopyRows<u16>(dst, dx, dy, src, sx, sy, w, h, keyed);
}

}  // namespace

bool Blit(Surface& dst, int x, int y, const Surface& src, const Rect& srcRect, unsigned flags,
          const std::optional<Rect>& clip) {
    if (!dst.Valid() || !src.Valid() || dst.Format() != src.Format()) return false;
    Rect s = srcRect.Intersect(src.Bounds());
    // Nothing left to draw counts as success; false is kept for unusable surfaces and differing
    // formats.
    if (s.IsEmpty()) return true;
    // What is cut off the source at the left or top moves the destination by as much: a source
    // rectangle starting at column -5 shifts x by 5.
    x += s.left - srcRect.left;
    y += s.top - srcRect.top;
    Rect d = Rect::FromSize(x, y, s.Width(), s.Height()).Intersect(ClipOf(dst, clip));
    if (d.IsEmpty()) return true;
    bool keyed = (flags & kBlitKeyed) && src.HasColorKey();
    // The source start follows the clip: with x = -3 the visible part begins at 0, so reading
    // starts 0 - (-3) = 3 columns further in.
    CopyRect(dst, d.left, d.top, src, s.left + (d.left - x), s.top + (d.top - y), d.Width(), d.Height(), keyed);
    return true;
}

// Copies from the source's top left corner and does not clip: a size larger than the source, or a
// target that is not wholly inside dst, returns false with nothing drawn. An empty size succeeds
// before the surfaces are looked at.
bool BltFast(Surface& dst, int x, int y, const Surface& src, int width, int height, bool keyed) {
    if (width < 1 || height < 1) return true;
    if (!dst.Valid() || !src.Valid() || dst.Format() != src.Format()) return false;
    if (width > src.Width() || height > src.Height()) return false;
    if (x < 0 || y < 0 || x + width > dst.Width() || y + height > dst.Height()) return false;
    CopyRect(dst, x, y, src, 0, 0, width, height, keyed && src.HasColorKey());
    return true;
}

namespace {

// Stretches by picking the nearest lower source pixel, without blending. Positions are mapped from
// the full rectangle d and only vis is drawn, so clipping does not shift or rescale the picture.
template <typename T>
void StretchRows(Surface& dst, const Rect& d, const Rect& vis, const Surface& src, const Rect& s, bool mirror,
                 bool keyed) {
    const T key = static_cast<T>(src.ColorKeyPixel());
    const int n = vis.Width();
    int local[1024];
    std::vector<int> wide;
    int* cols = local;
    // Up to 1024 visible columns the map fits on the stack; wider ones need the vector.
    if (n > 1024) {
        wide.resize(static_cast<std::size_t>(n));
        cols = wide.data();
    }
    const s64 sw = s.Width(), sh = s.Height(), dw = d.Width(), dh = d.Height();
    for (int i = vis.left; i < vis.right; ++i) {
        // The column map is worked out once for all rows. Stretching 4 columns to 10, column 7
        // reads offset 7 * 4 / 10 = 2, or s.right - 1 - 2 when mirrored. As i - d.left is below
        // dw, the offset stays below sw.
        s64 off = (static_cast<s64>(i - d.left) * sw) / dw;
        cols[i - vis.left] = mirror ? static_cast<int>(s.right - 1 - off) : static_cast<int>(s.left + off);
    }
    // With key runs, only the columns that map into a row's opaque bounds
    // are looked at (the columns run monotonically through the source).
    const bool runs = keyed && src.HasKeyRuns();
    for (int j = vis.top; j < vis.bottom; ++j) {
        int sy = static_cast<int>(s.top + (static_cast<s64>(j - d.top) * sh) / dh);
        const T* srow = reinterpret_cast<const T*>(src.Row(sy));
        T* drow = reinterpret_cast<T*>(dst.Row(j)) + vis.left;
        int from = 0, to = n;
        if (runs) {
            const Surface::KeySpan *first = src.KeySpansBegin(sy), *last = src.KeySpansEnd(sy);
            // A row without spans holds only key pixels and draws nothing.
            if (first == last) continue;
            // The first begin and the last end bound everything opaque in the row. Key pixels may
            // lie between them, so the loop below still tests.
            const int b = first->begin, e = (last - 1)->end;
            if (mirror) {
                // Mirrored columns fall from left to right, so the tests turn round. Columns 9 7 5
                // 3 1 with b = 3 and e = 8 give from = 1 and to = 4, which draws 7, 5 and 3.
                from = static_cast<int>(std::partition_point(cols, cols + n, [e](int c) { return c >= e; }) - cols);
                to = static_cast<int>(std::partition_point(cols, cols + n, [b](int c) { return c >= b; }) - cols);
            } else {
                // Here the columns rise: 0 2 4 6 8 with b = 3 and e = 7 give from = 2 and to = 4,
                // which draws 4 and 6.
                from = static_cast<int>(std::partition_point(cols, cols + n, [b](int c) { return c < b; }) - cols);
                to = static_cast<int>(std::partition_point(cols, cols + n, [e](int c) { return c < e; }) - cols);
            }
        }
        if (keyed) {
            for (int i = from; i < to; ++i) {
                T v = srow[cols[i]];
                if (v != key) drow[i] = v;
            }
        } else {
            for (int i = 0; i < n; ++i) drow[i] = srow[cols[i]];
        }
    }
}

}  // namespace

bool StretchBlit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect, unsigned flags,
                 const std::optional<Rect>& clip) {
    if (!dst.Valid() || !src.Valid() || dst.Format() != src.Format()) return false;
    // Returning on empty rectangles here also keeps the divisions by the destination size away
    // from zero.
    if (dstRect.IsEmpty() || srcRect.IsEmpty()) return true;
    // A source rectangle outside the source is refused, as the blitter did.
    if (srcRect.Intersect(src.Bounds()) != srcRect) return false;
    Rect vis = dstRect.Intersect(ClipOf(dst, clip));
    if (vis.IsEmpty()) return true;
    bool mirror = flags & kBlitMirror;
    bool keyed = (flags & kBlitKeyed) && src.HasColorKey();
    // Within one surface a pixel could be read after it was drawn over, so the source is copied
    // first.
    if (&dst == &src) {
        Surface copy = src;
        if (dst.Format() == PixelFormat::Xrgb8888)
            StretchRows<u32>(dst, dstRect, vis, copy, srcRect, mirror, keyed);
        else
            StretchRows<u16>(dst, dstRect, vis, copy, srcRect, mirror, keyed);
        return true;
    }
    if (dst.Format() == PixelFormat::Xrgb8888)
        StretchRows<u32>(dst, dstRect, vis, src, srcRect, mirror, keyed);
    else
        StretchRows<u16>(dst, dstRect, vis, src, srcRect, mirror, keyed);
    return true;
}

namespace {

// Source spans of each destination pixel along one axis, as (index, weight)
// pairs; weights of one destination pixel sum to the source length, in units
// of 1/destination length.
struct Tap {
    // Column or row in the source surface itself, with the rectangle's start already added.
    int index;
    s64 weight;
};

// Both axes are scaled to whole numbers: destination pixel i covers [i * srcLen, (i + 1) *
// srcLen), source pixel k covers [k * dstLen, (k + 1) * dstLen), and the weight is their overlap.
// Shrinking 3 pixels to 2, pixel 0 covers [0, 3) and takes source 0 with weight 2 and source 1
// with weight 1. from and to count from the start of the destination rectangle, and out[0] belongs
// to from.
void Taps(int srcStart, int srcLen, int dstLen, int from, int to, std::vector<std::vector<Tap>>& out) {
    out.assign(static_cast<std::size_t>(to - from), {});
    for (int i = from; i < to; ++i) {
        s64 a = static_cast<s64>(i) * srcLen;  // footprint [a, b) in 1/dstLen units
        s64 b = a + srcLen;
        auto& taps = out[i - from];
        for (s64 k = a / dstLen; k * dstLen < b && k < srcLen; ++k) {
            s64 lo = std::max(a, k * dstLen), hi = std::min(b, (k + 1) * dstLen);
            if (hi > lo) taps.push_back({srcStart + static_cast<int>(k), hi - lo});
        }
    }
}

}  // namespace

// Averages the source area under each destination pixel. It works on colours instead of raw
// pixels, so the two surfaces may differ in format, and it takes no account of a colour key.
bool StretchHalftone(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect,
                     const std::optional<Rect>& clip) {
    if (!dst.Valid() || !src.Valid()) return false;
    if (dstRect.IsEmpty() || srcRect.IsEmpty()) return true;
    if (srcRect.Intersect(src.Bounds()) != srcRect) return false;
    Rect vis = dstRect.Intersect(ClipOf(dst, clip));
    if (vis.IsEmpty()) return true;
    std::vector<std::vector<Tap>> xs, ys;
    Taps(srcRect.left, srcRect.Width(), dstRect.Width(), vis.left - dstRect.left, vis.right - dstRect.left, xs);
    Taps(srcRect.top, srcRect.Height(), dstRect.Height(), vis.top - dstRect.top, vis.bottom - dstRect.top, ys);
    const Surface* from = &src;
    Surface copy;
    // A later pixel may need source pixels that were already drawn over, so a surface stretched
    // onto itself is read from a copy.
    if (&dst == &src) {
        copy = src;
        from = &copy;
    }
    // The weights along each axis sum to that axis's source length, so the products for one pixel
    // sum to this total and a channel's mean cannot exceed 255.
    const s64 total = static_cast<s64>(srcRect.Width()) * srcRect.Height();
    for (int j = vis.top; j < vis.bottom; ++j) {
        const auto& ty = ys[j - vis.top];
        for (int i = vis.left; i < vis.right; ++i) {
            const auto& tx = xs[i - vis.left];
            s64 r = 0, g = 0, b = 0;
            for (const Tap& y : ty)
                for (const Tap& x : tx) {
                    u32 c = from->GetPixel(x.index, y.index);
                    s64 w = x.weight * y.weight;
                    r += ((c >> 16) & 255) * w;
                    g += ((c >> 8) & 255) * w;
                    b += (c & 255) * w;
                }
            // Adding half the total before dividing rounds to the nearest value: a sum of 7 over a
            // total of 2 gives (7 + 1) / 2 = 4.
            u32 c = Rgb(static_cast<u32>((r + total / 2) / total), static_cast<u32>((g + total / 2) / total),
                        static_cast<u32>((b + total / 2) / total));
            dst.SetPixel(i, j, c);
        }
    }
    return true;
}

// pixel must already be in dst's format; Fill converts a colour first. A 16-bit surface takes its
// low 16 bits.
void FillRaw(Surface& dst, const Rect& rect, u32 pixel, const std::optional<Rect>& clip) {
    if (!dst.Valid()) return;
    Rect r = rect.Intersect(ClipOf(dst, clip));
    if (r.IsEmpty()) return;
    for (int y = r.top; y < r.bottom; ++y) {
        if (dst.Format() == PixelFormat::Xrgb8888) {
            u32* p = reinterpret_cast<u32*>(dst.Row(y)) + r.left;
            std::fill(p, p + r.Width(), pixel);
        } else {
            u16* p = reinterpret_cast<u16*>(dst.Row(y)) + r.left;
            std::fill(p, p + r.Width(), static_cast<u16>(pixel));
        }
    }
}

void Fill(Surface& dst, const Rect& rect, u32 rgb, const std::optional<Rect>& clip) {
    FillRaw(dst, rect, ColorToPixel(dst.Format(), rgb), clip);
}

// Bresenham's line. The loop ends on reaching to, so that point is not drawn, equal points draw
// nothing, and lines joined end to start set each joint once. The clip is tested per pixel while
// the whole line is walked, so a clipped line keeps the same steps as an unclipped one.
void Line(Surface& dst, Point from, Point to, u32 rgb, const std::optional<Rect>& clip) {
    if (!dst.Valid()) return;
    Rect c = ClipOf(dst, clip);
    u32 pixel = ColorToPixel(dst.Format(), rgb);
    int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    int err = dx - dy;
    int x = from.x, y = from.y;
    while (x != to.x || y != to.y) {
        if (c.Contains({x, y})) dst.SetRaw(x, y, pixel);
        // Both tests use this one value, so a step can move along both axes. From (0, 0) to (4, 2)
        // err starts at 2 and the pixels set are (0, 0), (1, 0), (2, 1) and (3, 1).
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// Draws a border one pixel wide just inside r; the side strips leave out the top and bottom rows,
// which are already filled.
void FrameRect(Surface& dst, const Rect& r, u32 rgb, const std::optional<Rect>& clip) {
    if (r.IsEmpty()) return;
    Fill(dst, {r.left, r.top, r.right, r.top + 1}, rgb, clip);
    Fill(dst, {r.left, r.bottom - 1, r.right, r.bottom}, rgb, clip);
    Fill(dst, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, rgb, clip);
    Fill(dst, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, rgb, clip);
}

// Inverts every second pixel of the border, so a second call with the same rectangle and clip
// brings the colours back.
void FocusRect(Surface& dst, const Rect& r, const std::optional<Rect>& clip) {
    if (!dst.Valid() || r.IsEmpty()) return;
    Rect c = ClipOf(dst, clip);
    const u32 all = AllBits(dst.Format());
    auto flip = [&](int x, int y) {
        // The dots follow surface coordinates, not the corner of r, so frames at different places
        // share one pattern.
        if (((x + y) & 1) == 0 && c.Contains({x, y})) dst.SetRaw(x, y, dst.GetRaw(x, y) ^ all);
    };
    for (int x = r.left; x < r.right; ++x) {
        flip(x, r.top);
        // In a rectangle one row high, top and bottom are the same pixels and a second flip would
        // undo the first. The test for the right side below does the same for a width of one.
        if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        flip(r.left, y);
        if (r.right - 1 > r.left) flip(r.right - 1, y);
    }
}

// Reads 256 packed triples, so rgb must point to at least 768 bytes.
Palette256 Palette256::FromRgb(const u8* rgb) {
    Palette256 p;
    for (int i = 0; i < 256; ++i) p.colour[i] = Rgb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    return p;
}

// Reads 256 four-byte entries with blue first, 1024 bytes in all; the fourth byte of an entry is
// ignored.
Palette256 Palette256::FromBgrx(const u8* q) {
    Palette256 p;
    for (int i = 0; i < 256; ++i) p.colour[i] = Rgb(q[i * 4 + 2], q[i * 4 + 1], q[i * 4]);
    return p;
}

namespace {

template <typename T>
void Transfer8Rows(Surface& dst, const Rect& vis, int x, int y, const u8* pixels, int height, int stride,
                   bool bottomUp, const u32* table, const bool* skip) {
    for (int j = vis.top; j < vis.bottom; ++j) {
        int row = j - y;
        // A bottom-up image stores its top row last: with height 10, row 2 starts 10 - 1 - 2 = 7
        // strides in. Adding vis.left - x passes over the columns clipped at the left.
        const u8* s = pixels + static_cast<std::size_t>(bottomUp ? height - 1 - row : row) * stride + (vis.left - x);
        T* d = reinterpret_cast<T*>(dst.Row(j)) + vis.left;
        const int n = vis.Width();
        if (skip) {
            for (int i = 0; i < n; ++i)
                if (!skip[s[i]]) d[i] = static_cast<T>(table[s[i]]);
        } else {
            for (int i = 0; i < n; ++i) d[i] = static_cast<T>(table[s[i]]);
        }
    }
}

}  // namespace

void Transfer8(Surface& dst, int x, int y, const u8* pixels, int width, int height, int stride, bool bottomUp,
               const Palette256& palette, Transfer8Mode mode, const std::optional<Rect>& clip) {
    // A stride below the width is refused, negative ones included; row order is given by bottomUp
    // alone.
    if (!dst.Valid() || !pixels || width < 1 || height < 1 || stride < width) return;
    Rect vis = Rect::FromSize(x, y, width, height).Intersect(ClipOf(dst, clip));
    if (vis.IsEmpty()) return;
    u32 table[256];
    bool skip[256];
    for (int i = 0; i < 256; ++i) {
        table[i] = ColorToPixel(dst.Format(), palette.colour[i]);
        // Black is judged by the palette colour, not by the packed pixel: 0x000004 packs to 0 in
        // Rgb565 but is still drawn.
        skip[i] = (palette.colour[i] & 0xFFFFFF) == 0;
    }
    const bool* skipTable = mode == Transfer8Mode::SkipBlack ? skip : nullptr;
    if (dst.Format() == PixelFormat::Xrgb8888)
        Transfer8Rows<u32>(dst, vis, x, y, pixels, height, stride, bottomUp, table, skipTable);
    else
        Transfer8Rows<u16>(dst, vis, x, y, pixels, height, stride, bottomUp, table, skipTable);
}

namespace {

// Draws two pixels per lookup: two neighbouring index bytes, read as one u16, select an entry of
// pairs that holds both finished pixels.
template <typename T>
void PairRows(Surface& dst, const Rect& vis, int x, int y, const u8* pixels, int height, int stride, bool bottomUp,
              const u64* pairs, const u32* table) {
    const int n = vis.Width();
    for (int j = vis.top; j < vis.bottom; ++j) {
        int row = j - y;
        const u8* s = pixels + static_cast<std::size_t>(bottomUp ? height - 1 - row : row) * stride + (vis.left - x);
        u8* d = dst.Row(j) + static_cast<std::size_t>(vis.left) * sizeof(T);
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            u16 two;
            std::memcpy(&two, s + i, 2);
            // Copies the entry's low four bytes for 16-bit pixels and all eight for 32-bit ones,
            // which matches how Build packs them.
            std::memcpy(d + i * sizeof(T), &pairs[two], 2 * sizeof(T));
        }
        // The last pixel of an odd width goes through the single table; reading a pair here would
        // run past the visible part of the row.
        if (i < n) {
            const T last = static_cast<T>(table[s[i]]);
            std::memcpy(d + i * sizeof(T), &last, sizeof(T));
        }
    }
}

}  // namespace

// Pairs needs nothing special, so there is always a form to fall back on.
bool Transfer8Cache::FormAvailable(Form form) { return form == Form::Pairs || PaletteRowsAvailable(); }

Transfer8Cache::Form Transfer8Cache::FastestForm() {
    // Measured at the first call and kept for the life of the process; the language guards the
    // initialisation when several threads arrive at once.
    static const Form fastest = [] {
        // The workload: a band of the ground image's width in every index,
        // through a palette of distinct colours, into a 32-bit surface.
        constexpr int kWidth = 640, kHeight = 24;
        std::vector<u8> image(static_cast<std::size_t>(kWidth) * kHeight);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 37 + (i >> 7));
        Palette256 palette;
        for (u32 i = 0; i < 256; ++i) palette.colour[i] = (i * 0x010305u) & 0xFFFFFF;
        Surface target(kWidth, kHeight, PixelFormat::Xrgb8888);
        const bool available[2] = {FormAvailable(Form::Pairs), FormAvailable(Form::Permutes)};
        Transfer8Cache caches[2];
        // The forms are set by hand because a Draw without one would have Build call FastestForm
        // again while this static is still being initialised.
        caches[0].UseForm(Form::Pairs);
        caches[1].UseForm(Form::Permutes);
        // The first round also turns the palette into each form's table.
        const int f = plat::FastestForm(2, available, 6, [&](int form) {
            caches[form].Draw(target, 0, 0, image.data(), kWidth, kHeight, kWidth, true, palette);
        });
        return f == 1 ? Form::Permutes : Form::Pairs;
    }();
    return fastest;
}

// An unavailable form is refused and the current one stays. The new form's table may be missing or
// out of date, so valid_ is cleared to make the next Build fill it.
bool Transfer8Cache::UseForm(Form form) {
    if (!FormAvailable(form)) return false;
    form_ = form;
    formSet_ = true;
    valid_ = false;
    return true;
}

// With the tables built ahead, later draws with the same format and palette find them valid, and
// Build returns without writing to the cache.
void Transfer8Cache::Prepare(Surface& dst, const Palette256& palette) {
    dst.Data();  // forgets its key runs here, not on the threads that draw
    Build(dst.Format(), palette);
}

void Transfer8Cache::Build(PixelFormat f, const Palette256& palette) {
    if (!formSet_) UseForm(FastestForm());
    // The palette is compared by content, so a caller may change colours in place or pass another
    // object with the same colours.
    if (valid_ && f == format_ && std::memcmp(palette.colour, palette_.colour, sizeof palette_.colour) == 0) return;
    palette_ = palette;
    format_ = f;
    u32* table = table_;
    for (int i = 0; i < 256; ++i) table[i] = ColorToPixel(f, palette.colour[i]);
    if (form_ == Form::Permutes) {
        rows_.Build(BytesPerPixel(f), table, 0);
    } else {
        // One entry for each pair of index bytes, 65536 * 8 bytes = 512 KB, all rewritten at each
        // rebuild.
        pairs_.resize(65536);
        // Little-endian: the first index is the low byte and the first pixel the low half.
        const int shift = f == PixelFormat::Xrgb8888 ? 32 : 16;
        // Index 3 followed by 5 reads as 5 * 256 + 3 = 1283, and that entry holds table[3] in the
        // low part and table[5] above it.
        for (u32 b = 0; b < 256; ++b)
            for (u32 a = 0; a < 256; ++a) pairs_[a | b << 8] = table[a] | static_cast<u64>(table[b]) << shift;
    }
    valid_ = true;
}

// Draws what Transfer8 draws when it skips nothing, but keeps its tables for the next call.
void Transfer8Cache::Draw(Surface& dst, int x, int y, const u8* pixels, int width, int height, int stride,
                          bool bottomUp, const Palette256& palette, const std::optional<Rect>& clip) {
    if (!dst.Valid() || !pixels || width < 1 || height < 1 || stride < width) return;
    Rect vis = Rect::FromSize(x, y, width, height).Intersect(ClipOf(dst, clip));
    if (vis.IsEmpty()) return;
    const PixelFormat f = dst.Format();
    // Comes after the clip test, so an image wholly out of view costs no rebuild.
    Build(f, palette);
    const u32* table = table_;
    if (form_ == Form::Permutes) {
        const int bytes = BytesPerPixel(f);
        for (int j = vis.top; j < vis.bottom; ++j) {
            const int row = j - y;
            const u8* s = pixels + static_cast<std::size_t>(bottomUp ? height - 1 - row : row) * stride + (vis.left - x);
            PaletteRow(dst.Row(j) + static_cast<std::size_t>(vis.left) * bytes, s, vis.Width(), rows_);
        }
    } else if (f == PixelFormat::Xrgb8888) {
        PairRows<u32>(dst, vis, x, y, pixels, height, stride, bottomUp, pairs_.data(), table);
    } else {
        PairRows<u16>(dst, vis, x, y, pixels, height, stride, bottomUp, pairs_.data(), table);
    }
}

}  // namespace plat
