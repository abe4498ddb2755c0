// The frame's hot paths against a memcpy of the same bytes in the same run: a
// 640 x 480 colour-keyed blit (goal: within 4x of memcpy), the present of a
// full frame on the null display, and the frame scaled 2x into a window's
// picture (against a memcpy of the 1280 x 960 picture), by the display's
// whole-factor scale and, for comparison, by the nearest-pixel stretch blit;
// and the filtered full-screen stretch at 2.25x, whole and a band of rows.
#include "platform/Display.h"
#include "platform/Surface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace plat;

namespace {

double NsPerCopy(std::size_t bytes) {
    std::vector<u8> a(bytes, 1), b(bytes, 2);
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// A sprite-like source: a third of the pixels are the key.
Surface Sprite(PixelFormat f) {
    Surface s(640, 480, f);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) s.SetPixel(x, y, ((x / 7 + y / 5) % 3 == 0) ? 0 : Rgb(x & 255, y & 255, 99));
    s.SetColorKey(0);
    return s;
}

template <typename F>
void Measure(benchmark::State& state, std::size_t bytes, F&& body) {
    double copyNs = NsPerCopy(bytes);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        auto t1 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    double perIter = total / static_cast<double>(state.iterations());
    state.counters["memcpy_ns"] = copyNs;
    state.counters["ratio_to_memcpy"] = perIter / copyNs;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_KeyedBlit(benchmark::State& state) {
    PixelFormat f = static_cast<PixelFormat>(state.range(0));
    Surface src = Sprite(f);
    Surface dst(640, 480, f);
    Measure(state, dst.ByteSize(), [&] {
        BltFast(dst, 0, 0, src, 640, 480, true);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_KeyedBlit)->Arg(static_cast<int>(PixelFormat::Xrgb8888))->Arg(static_cast<int>(PixelFormat::Rgb565));

void BM_PresentNull(benchmark::State& state) {
    auto display = CreateNullDisplay();
    display->Open("bench", true);
    Surface frame(640, 480, PixelFormat::Xrgb8888);
    Fill(frame, frame.Bounds(), 0x336699);
    Measure(state, frame.ByteSize(), [&] {
        display->Present(frame);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_PresentNull);

void BM_ScaleWhole2(benchmark::State& state) {
    PixelFormat f = static_cast<PixelFormat>(state.range(0));
    Surface frame = Sprite(f);
    Surface window(1280, 960, f);
    Measure(state, window.ByteSize(), [&] {
        ScaleWhole(window.Data(), window.Pitch(), {1280, 960}, {0, 0}, frame.Data(), frame.Pitch(), BytesPerPixel(f), 640, 0,
                   480, 2);
        benchmark::DoNotOptimize(window.Data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_ScaleWhole2)->Arg(static_cast<int>(PixelFormat::Xrgb8888))->Arg(static_cast<int>(PixelFormat::Rgb565));

// Full screen on a 1920 x 1080 screen: the frame stretched, filtered, into
// 1440 x 1080 of the picture; all its rows (a race's frame), or a band of 40
// (the channel list's turning car), against a memcpy of the 1440 x 1080
// pixels.
void BM_StretchFullScreen(benchmark::State& state) {
    Surface frame = Sprite(PixelFormat::Xrgb8888);
    Surface screen(1920, 1080, PixelFormat::Xrgb8888);
    const Rect to{240, 0, 1680, 1080};
    const int rows = static_cast<int>(state.range(0)), top = (480 - rows) / 2;
    Measure(state, static_cast<std::size_t>(to.Width()) * to.Height() * 4, [&] {
        StretchRows(screen.Data(), screen.Pitch(), {1920, 1080}, to, frame.Data(), frame.Pitch(), {640, 480}, 4, top,
                    top + rows, true);
        benchmark::DoNotOptimize(screen.Data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_StretchFullScreen)->Arg(480)->Arg(40);

void BM_StretchBlit2(benchmark::State& state) {
    Surface frame = Sprite(PixelFormat::Xrgb8888);
    Surface window(1280, 960, PixelFormat::Xrgb8888);
    Measure(state, window.ByteSize(), [&] {
        StretchBlit(window, window.Bounds(), frame, frame.Bounds(), kBlitPlain);
        benchmark::DoNotOptimize(window.Data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_StretchBlit2);

}  // namespace
