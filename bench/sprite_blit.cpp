// A 640 x 480 sprite frame drawn keyed into the renderer's frame through the
// sprite archive (KSprite::Draw and DrawScaled at scale 1), against a memcpy
// of the same bytes in the same run (goal: within 4x), and the renderer's
// present of a full frame on the null display.
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "platform/Display.h"
#include "tests/fixtures/SpriteWrite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Returns the mean time of one copy over 200 repetitions. Both buffers are filled on construction,
// so their pages are already touched when the clock starts.
double NsPerCopy(std::size_t bytes) {
    std::vector<u8> a(bytes, 1), b(bytes, 2);
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        // Nothing reads the destination, so without these two barriers the compiler could drop the
        // copies and the baseline would be near zero.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// Takes the memcpy baseline once, before the timed loop, then sums the body's own time with a
// separate clock. A body averaging 400000 ns against a copy of 100000 ns reports a ratio of 4.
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

// Passes the sprite's blits and fills straight to the renderer, which it does not own and which
// must outlive it. Project always fails and pushed draw items are dropped.
class Target : public KSpriteTarget {
public:
    explicit Target(KRenderer* r) : r_(r) {}
    bool Blt(const plat::Surface* s, const int src[4], const int dst[4], u8 m) override { return r_->Blt(s, src, dst, m); }
    bool BltFast(const plat::Surface* s, int w, int h, int x, int y, u8 k) override {
        return r_->BltFast(s, w, h, x, y, k);
    }
    void FillRect(const int rect[4], u32 colour) override { r_->FillRect(rect, colour); }
    bool Project(const float*, int*, int*, float*) override { return false; }
    void PushDrawItem(const KDrawItem*) override {}
    const float* CameraPosition() const override { return cam_; }
    float ReferenceWidth() const override { return 1.0f; }

private:
    KRenderer* r_;
    float cam_[3] = {};
};

// Members are destroyed in reverse order, so the display must stay declared first to outlive the
// renderer and the sprite.
struct Scene {
    std::unique_ptr<plat::Display> display = plat::CreateNullDisplay();
    KRenderer renderer;
    KSprite sprite;
    explicit Scene(plat::PixelFormat f) {
        plat::SetDisplay(display.get());
        plat::ForceMode(plat::ModeOf(f));
        renderer.Init(nullptr, 1, 640, 480, "");
        // A third of the pixels are index 0, the key.
        fixtures::NriImage img{640, 480, std::vector<std::uint8_t>(640 * 480)};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                img.pixels[static_cast<std::size_t>(y) * 640 + x] = ((x / 7 + y / 5) % 3 == 0) ? 0 : 1 + (x + y) % 200;
        fixtures::NriArchive a;
        a.rle = true;
        for (int i = 0; i < 256; ++i) a.palette.push_back(i == 0 ? 0 : static_cast<std::uint32_t>(i * 0x010203));
        a.frames = {img};
        fixtures::NriAnimFrame frame;
        frame.parts = {{0, 0, 0, 0}};
        a.animations = {{"big", {frame}}};
        std::string bytes = fixtures::NriFile(a);
        sprite.LoadBytes("big.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &renderer, 1);
    }
    // The display and the forced mode are global, so they are reset here before the display is
    // freed and the next benchmark builds its own scene.
    ~Scene() {
        plat::ForceMode(std::nullopt);
        plat::SetDisplay(nullptr);
    }
};

void BM_SpriteDraw(benchmark::State& state) {
    // Built outside Measure, so encoding and loading the archive are not timed.
    Scene scene(static_cast<plat::PixelFormat>(state.range(0)));
    Target t(&scene.renderer);
    Measure(state, scene.renderer.RenderTarget().ByteSize(), [&] {
        scene.sprite.Draw(&t, "big", 0, 0, 0, 0, 0, 1);
        benchmark::ClobberMemory();
    });
}
// Benchmark arguments are integers, so the pixel format is cast here and cast back from range(0).
BENCHMARK(BM_SpriteDraw)
    ->Arg(static_cast<int>(plat::PixelFormat::Xrgb8888))
    ->Arg(static_cast<int>(plat::PixelFormat::Rgb565));

void BM_SpriteDrawScaled1(benchmark::State& state) {
    Scene scene(static_cast<plat::PixelFormat>(state.range(0)));
    Target t(&scene.renderer);
    Measure(state, scene.renderer.RenderTarget().ByteSize(), [&] {
        scene.sprite.DrawScaled(&t, "big", 0, 0, 0, 1.0f, 0, 0);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_SpriteDrawScaled1)
    ->Arg(static_cast<int>(plat::PixelFormat::Xrgb8888))
    ->Arg(static_cast<int>(plat::PixelFormat::Rgb565));

// Runs in one pixel format and draws no sprite first, so only Present is timed.
void BM_RendererPresent(benchmark::State& state) {
    Scene scene(plat::PixelFormat::Xrgb8888);
    Measure(state, scene.renderer.RenderTarget().ByteSize(), [&] {
        scene.renderer.Present();
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_RendererPresent);

}  // namespace
