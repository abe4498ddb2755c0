#include "platform/Display.h"

#include "platform/Bitmap.h"
#include "platform/Env.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

Display* MakeSdlDisplay();   // sdl/SdlDisplay.cpp; nullptr without a display to open

namespace {
Display* g_display = nullptr;
std::optional<DisplayMode> g_forced;
int g_shotCount = 0;
}  // namespace

DisplayMode ModeOf(PixelFormat f) { return {BitsPerPixel(f), RedMask(f), GreenMask(f), BlueMask(f)}; }

std::optional<PixelFormat> FormatForMode(const DisplayMode& mode) {
    if (mode.bits == 32) return PixelFormat::Xrgb8888;
    if (mode.bits == 16) {
        if (mode.redMask == 0xF800 && mode.greenMask == 0x7E0 && mode.blueMask == 0x1F) return PixelFormat::Rgb565;
        return PixelFormat::Rgb555;
    }
    return std::nullopt;
}

Display& GetDisplay() {
    if (g_display) return *g_display;
    static Display* chosen = [] {
        Display* d = env::Headless() ? nullptr : MakeSdlDisplay();
        if (d) return d;
        static std::unique_ptr<Display> null = CreateNullDisplay();
        return null.get();
    }();
    return *chosen;
}

void SetDisplay(Display* display) { g_display = display; }

void ForceMode(std::optional<DisplayMode> mode) { g_forced = mode; }
std::optional<DisplayMode> ForcedMode() { return g_forced; }

bool SaveShot(std::string_view tag) {
    const Surface* frame = GetDisplay().LastFrame();
    return frame && SaveShotOf(*frame, tag);
}

bool SaveShotOf(const Surface& picture, std::string_view tag) {
    const std::string& dir = env::ShotsDir();
    if (dir.empty() || !picture.Valid()) return false;
    // The tag becomes part of a file name: keep it to a safe alphabet.
    std::string safe;
    for (char c : tag.substr(0, 64)) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += ok ? c : '_';
    }
    char name[96];
    std::snprintf(name, sizeof name, "%04d_%s.bmp", ++g_shotCount, safe.c_str());
    MakeDirectories(dir);
    return SaveBmp24(JoinPath(dir, name), picture);
}

int WholeFactor(Size area, Size frame) {
    if (frame.cx < 1 || frame.cy < 1) return 1;
    return std::max(1, std::min(area.cx / frame.cx, area.cy / frame.cy));
}

Rect FrameLayout(Size output, bool wholeFactor, Size frame) {
    if (output.cx < 1 || output.cy < 1 || frame.cx < 1 || frame.cy < 1) return {};
    int w, h;
    if (wholeFactor) {
        int k = WholeFactor(output, frame);
        w = frame.cx * k;
        h = frame.cy * k;
    } else if (static_cast<long long>(output.cx) * frame.cy <= static_cast<long long>(output.cy) * frame.cx) {
        w = output.cx;
        h = static_cast<int>(static_cast<long long>(output.cx) * frame.cy / frame.cx);
    } else {
        h = output.cy;
        w = static_cast<int>(static_cast<long long>(output.cy) * frame.cx / frame.cy);
    }
    int x = (output.cx - w) / 2, y = (output.cy - h) / 2;
    return {x, y, x + w, y + h};
}

namespace {

// Rows need not be aligned to their pixel size (a caller's pitch is its
// own), so single pixels move through memcpy, which compiles to plain moves.
template <typename T>
void PutPixels(u8* out, const u8* in, int count) {
    T p;
    std::memcpy(&p, in, sizeof p);
    for (int k = 0; k < count; ++k, out += sizeof p) std::memcpy(out, &p, sizeof p);
}

// The common window: each pixel doubled, a vector of pixels at a time
// unpacked with itself (2.5 times as fast as the compiler's own loop).
template <typename T>
void DoubleRow(u8* out, const u8* in, int width) {
    int x = 0;
#if defined(__SSE2__)
    constexpr int kLanes = 16 / sizeof(T);
    for (; x + kLanes <= width; x += kLanes) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * sizeof(T)));
        const __m128i lo = sizeof(T) == 4 ? _mm_unpacklo_epi32(v, v) : _mm_unpacklo_epi16(v, v);
        const __m128i hi = sizeof(T) == 4 ? _mm_unpackhi_epi32(v, v) : _mm_unpackhi_epi16(v, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x * sizeof(T)), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * x + kLanes) * sizeof(T)), hi);
    }
#endif
    for (; x < width; ++x) PutPixels<T>(out + 2 * x * sizeof(T), in + x * sizeof(T), 2);
}

template <typename T>
void WidenRow(u8* out, const u8* in, int width, int factor) {
    if (factor == 2) return DoubleRow<T>(out, in, width);
    for (int x = 0; x < width; ++x, in += sizeof(T), out += factor * sizeof(T)) PutPixels<T>(out, in, factor);
}

void WidenBytes(u8* out, const u8* in, int width, int bytesPerPixel, int factor) {
    for (int x = 0; x < width; ++x, in += bytesPerPixel)
        for (int k = 0; k < factor; ++k, out += bytesPerPixel) std::memcpy(out, in, static_cast<std::size_t>(bytesPerPixel));
}

// `width` pixels, each repeated factor times.
void Widen(u8* out, const u8* in, int width, int bytesPerPixel, int factor) {
    if (factor == 1) std::memcpy(out, in, static_cast<std::size_t>(width) * bytesPerPixel);
    else if (bytesPerPixel == 4) WidenRow<u32>(out, in, width, factor);
    else if (bytesPerPixel == 2) WidenRow<u16>(out, in, width, factor);
    else WidenBytes(out, in, width, bytesPerPixel, factor);
}

// Part of one pixel's block: the pixel repeated count times.
void Repeat(u8* out, const u8* in, int count, int bytesPerPixel) {
    if (bytesPerPixel == 4) PutPixels<u32>(out, in, count);
    else if (bytesPerPixel == 2) PutPixels<u16>(out, in, count);
    else WidenBytes(out, in, 1, bytesPerPixel, count);
}

}  // namespace

Rect ScaleWhole(u8* out, int outPitch, Size output, Point at, const u8* frame, int framePitch, int bytesPerPixel,
                int width, int rowBegin, int rowEnd, int factor) {
    if (factor < 1 || width < 1 || bytesPerPixel < 1 || rowBegin >= rowEnd) return {};
    // In 64 bits: a frame far outside the output must not wrap into it.
    const long long k = factor;
    const long long left = std::max<long long>(0, at.x), right = std::min<long long>(output.cx, at.x + width * k);
    const long long top = std::max<long long>(0, at.y + rowBegin * k);
    const long long bottom = std::min<long long>(output.cy, at.y + rowEnd * k);
    if (left >= right || top >= bottom) return {};
    // The frame's columns from the first that reaches the output; where the
    // output's edge cuts a block, that pixel shows only its part.
    const int cut = static_cast<int>((left - at.x) % k);
    const int first = static_cast<int>((left - at.x) / k);
    const int span = static_cast<int>(right - left);
    const std::size_t spanBytes = static_cast<std::size_t>(span) * bytesPerPixel;
    for (long long y = top; y < bottom;) {
        const long long row = (y - at.y) / k;
        const long long blockEnd = std::min(bottom, at.y + (row + 1) * k);
        const u8* in = frame + static_cast<std::ptrdiff_t>(row) * framePitch;
        u8* line = out + static_cast<std::ptrdiff_t>(y) * outPitch + static_cast<std::ptrdiff_t>(left) * bytesPerPixel;
        int done = 0, column = first;
        if (cut) {
            done = std::min(factor - cut, span);
            Repeat(line, in + column++ * bytesPerPixel, done, bytesPerPixel);
        }
        if (const int whole = (span - done) / factor; whole > 0) {
            Widen(line + done * bytesPerPixel, in + column * bytesPerPixel, whole, bytesPerPixel, factor);
            done += whole * factor;
            column += whole;
        }
        if (done < span) Repeat(line + done * bytesPerPixel, in + column * bytesPerPixel, span - done, bytesPerPixel);
        // The block's other rows repeat its first.
        for (long long r = y + 1; r < blockEnd; ++r)
            std::memcpy(out + static_cast<std::ptrdiff_t>(r) * outPitch + static_cast<std::ptrdiff_t>(left) * bytesPerPixel,
                        line, spanBytes);
        y = blockEnd;
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

namespace {

// Where one output pixel reads the frame along one axis: the frame pixel
// `index` weighted 128 - weight and the next one weighted `weight` (of 128).
struct Tap {
    int index = 0, weight = 0;
};

// The taps of SDL's linear stretch: output centres stepped in 16.16 fixed
// point from half a step, the frame's pixel centres at whole positions; an
// output pixel before the frame's first centre or past its last takes that
// pixel alone. source >= 2.
std::vector<Tap> LinearTaps(int source, int output) {
    std::vector<Tap> taps(static_cast<std::size_t>(output));
    const long long step = (static_cast<long long>(source) << 16) / output;
    long long at = (step + 1) / 2 - 0x8000;
    for (Tap& t : taps) {
        if (at < 0) t = {0, 0};
        else if ((at >> 16) > source - 2) t = {source - 2, 128};
        else t = {static_cast<int>(at >> 16), static_cast<int>((at >> 9) & 127)};
        at += step;
    }
    return taps;
}

// The nearest frame pixel of each output pixel, as SDL's stretch picks it.
std::vector<int> NearestTaps(int source, int output) {
    std::vector<int> taps(static_cast<std::size_t>(output));
    const unsigned long long step = (static_cast<unsigned long long>(source) << 16) / output;
    unsigned long long at = step / 2;
    for (int& t : taps) {
        t = static_cast<int>(std::min<unsigned long long>(at >> 16, source - 1));
        at += step;
    }
    return taps;
}

// A frame row stretched across, each output pixel's channels its two
// neighbours' weighted, in 128ths (at most 255 * 128).
void StretchAcross(u16* wide, const u8* row, const Tap* taps, int count) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int j = 0; j < count; ++j, wide += 4) {
        const u8* p = row + taps[j].index * 4;
        const int w = taps[j].weight;
#if defined(__SSE2__)
        const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        const __m128i pairs = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        const __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32((128 - w) | (w << 16)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(wide), _mm_packs_epi32(sum, sum));
#else
        for (int c = 0; c < 4; ++c) wide[c] = static_cast<u16>((128 - w) * p[c] + w * p[4 + c]);
#endif
    }
}

// Two stretched rows blended down into output bytes. The weights multiply
// out as SDL's stretch multiplies them (down, then across) and the sum is
// rounded down once, from 128ths of 128ths, so the bytes are its bytes.
void BlendDown(u8* out, const u16* top, const u16* bottom, int weight, int values) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i weights = _mm_set1_epi32((128 - weight) | (weight << 16)), zero = _mm_setzero_si128();
    for (; i + 8 <= values; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), 14);
        const __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), 14);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero));
    }
#endif
    for (; i < values; ++i) out[i] = static_cast<u8>(((128 - weight) * top[i] + weight * bottom[i]) >> 14);
}

}  // namespace

Rect StretchRows(u8* out, int outPitch, Size output, const Rect& to, const u8* frame, int framePitch, Size frameSize,
                 int bytesPerPixel, int rowBegin, int rowEnd, bool filtered) {
    const int fw = frameSize.cx, fh = frameSize.cy;
    if (to.IsEmpty() || to.left < 0 || to.top < 0 || to.right > output.cx || to.bottom > output.cy || fw < 1 || fh < 1 ||
        bytesPerPixel < 1 || bytesPerPixel > 4)
        return {};
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, fh);
    if (rowBegin >= rowEnd) return {};
    const int w = to.Width(), h = to.Height();
    int first = -1, last = -1;
    if (filtered && bytesPerPixel == 4 && fw >= 2 && fh >= 2) {
        const std::vector<Tap> across = LinearTaps(fw, w), down = LinearTaps(fh, h);
        // Each frame row is stretched across once, into one of two rows
        // held: the output rows go down the frame, two rows at a time.
        std::vector<u16> wide[2] = {std::vector<u16>(static_cast<std::size_t>(w) * 4),
                                    std::vector<u16>(static_cast<std::size_t>(w) * 4)};
        int held[2] = {-1, -1};
        auto stretched = [&](int row, int keep) -> const u16* {
            for (int k = 0; k < 2; ++k)
                if (held[k] == row) return wide[k].data();
            const int k = held[0] == keep ? 1 : 0;
            StretchAcross(wide[k].data(), frame + static_cast<std::ptrdiff_t>(row) * framePitch, across.data(), w);
            held[k] = row;
            return wide[k].data();
        };
        for (int y = 0; y < h; ++y) {
            const Tap t = down[static_cast<std::size_t>(y)];
            // The frame rows this output row reads: a row of weight 0 counts for nothing.
            const int top = t.weight == 128 ? t.index + 1 : t.index, bottom = t.weight == 0 ? t.index : t.index + 1;
            if (bottom < rowBegin || top >= rowEnd) continue;
            const u16* upper = stretched(top, -1);
            const u16* lower = bottom == top ? upper : stretched(bottom, top);
            BlendDown(out + static_cast<std::ptrdiff_t>(to.top + y) * outPitch + to.left * 4, upper, lower,
                      top == bottom ? 0 : t.weight, w * 4);
            if (first < 0) first = y;
            last = y;
        }
    } else {
        const std::vector<int> across = NearestTaps(fw, w), down = NearestTaps(fh, h);
        for (int y = 0; y < h; ++y) {
            const int fy = down[static_cast<std::size_t>(y)];
            if (fy < rowBegin || fy >= rowEnd) continue;
            u8* line = out + static_cast<std::ptrdiff_t>(to.top + y) * outPitch + to.left * bytesPerPixel;
            if (first >= 0 && down[static_cast<std::size_t>(y - 1)] == fy) {
                std::memcpy(line, line - outPitch, static_cast<std::size_t>(w) * bytesPerPixel);
            } else {
                const u8* in = frame + static_cast<std::ptrdiff_t>(fy) * framePitch;
                for (int x = 0; x < w; ++x)
                    std::memcpy(line + x * bytesPerPixel, in + across[static_cast<std::size_t>(x)] * bytesPerPixel,
                                static_cast<std::size_t>(bytesPerPixel));
            }
            if (first < 0) first = y;
            last = y;
        }
    }
    if (first < 0) return {};
    return {to.left, to.top + first, to.right, to.top + last + 1};
}

Point OutputToFrame(Point p, const Rect& layout, Size frame) {
    if (layout.IsEmpty()) return {};
    long long x = static_cast<long long>(p.x - layout.left) * frame.cx;
    long long y = static_cast<long long>(p.y - layout.top) * frame.cy;
    // Floor division, so points left of or above the frame clamp to 0.
    auto floordiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int fx = static_cast<int>(floordiv(x, layout.Width()));
    int fy = static_cast<int>(floordiv(y, layout.Height()));
    return {std::clamp(fx, 0, frame.cx - 1), std::clamp(fy, 0, frame.cy - 1)};
}

}  // namespace plat
