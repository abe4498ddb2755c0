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

}  // namespace

void ScaleWhole(u8* outOrigin, int outPitch, const u8* frame, int framePitch, int bytesPerPixel, int width,
                int rowBegin, int rowEnd, int factor) {
    if (factor < 1 || width < 1) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * factor * bytesPerPixel;
    for (int y = rowBegin; y < rowEnd; ++y) {
        const u8* in = frame + static_cast<std::ptrdiff_t>(y) * framePitch;
        u8* out = outOrigin + static_cast<std::ptrdiff_t>(y) * factor * outPitch;
        if (factor == 1) {
            std::memcpy(out, in, rowBytes);
            continue;
        }
        if (bytesPerPixel == 4)
            WidenRow<u32>(out, in, width, factor);
        else if (bytesPerPixel == 2)
            WidenRow<u16>(out, in, width, factor);
        else
            WidenBytes(out, in, width, bytesPerPixel, factor);
        // The other rows of the block repeat the first.
        for (int k = 1; k < factor; ++k) std::memcpy(out + static_cast<std::ptrdiff_t>(k) * outPitch, out, rowBytes);
    }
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
