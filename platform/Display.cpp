#include "platform/Display.h"

#include "platform/Bitmap.h"
#include "platform/Env.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
