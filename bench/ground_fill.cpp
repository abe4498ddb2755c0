// The race view's cost: one full software ground fill of the 640 x 258
// ground image from a chase camera over the generated track, and one whole
// race-view frame (backdrop, ground fill and transfer, 8 car-sized sprites
// queued in the world and drawn far to near), each against a memset of the
// 640 x 480 render target in the same run (goal for the frame: within 8x).
#include "engine/graphics/KMap.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "platform/Display.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/SpriteWrite.h"
#include "tests/fixtures/VikWrite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

double NsPerMemset(void* data, std::size_t bytes) {
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memset(data, i & 0xFF, bytes);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

struct Race {
    std::unique_ptr<plat::Display> display = plat::CreateNullDisplay();
    KRenderer renderer;
    KMap map;
    KViewport viewport;
    KSprite car;
    bool ok = false;

    Race() {
        plat::SetDisplay(display.get());
        plat::ForceMode(plat::ModeOf(plat::PixelFormat::Xrgb8888));
        if (!renderer.Init(nullptr, 1, 640, 480, "")) return;
        // Files in the working directory: the benchmark runs from the build tree.
        const std::string track = "bench_track.vik", carFile = "bench_car.nri";
        fixtures::WriteFile(track, fixtures::VikFile(fixtures::GeneratedTrack()));
        fixtures::NriArchive a;
        a.rle = true;
        a.palette = std::vector<std::uint32_t>(256, 0xC02020);
        a.palette[0] = 0;
        a.frames = {fixtures::MarkedImage(48, 48, 5, 9, 3)};
        fixtures::NriAnimFrame f;
        f.parts = {{0, -24, -40, 0}};
        a.animations = {{"0", {f}}};
        fixtures::WriteFile(carFile, fixtures::NriFile(a));
        ok = map.Load(&renderer, nullptr, track.c_str(), ".") && car.Load(carFile.c_str(), &renderer, 1);
        viewport.Setup(&renderer, nullptr, nullptr, 1.5707964f);
        // The chase camera 320 behind a car on the lower straight, looking along it.
        const float heading = 1.5707964f;
        viewport.position[0] = -700.0f - 320.0f * std::sin(heading);
        viewport.position[1] = 300.0f;
        viewport.position[2] = -1200.0f - 320.0f * std::cos(heading);
        viewport.pitch = 0.10821041f;
        viewport.heading = heading;
        viewport.UpdateView();
    }
    ~Race() {
        plat::ForceMode(std::nullopt);
        plat::SetDisplay(nullptr);
    }
    void Ground() {
        const KMapMesh& m = map.geometry->mesh;
        viewport.DrawGeometry(reinterpret_cast<const float(*)[3]>(m.vertices.data()), m.VertexCount(),
                              m.indices.data(), m.IndexCount(), reinterpret_cast<const float(*)[2]>(m.uvs.data()),
                              m.uvIndices.data(), m.UvCount(), KViewport::kFill);
    }
    void Frame() {
        map.DrawBackdrop(&viewport);
        map.DrawGround(&viewport);
        for (int i = 0; i < 8; ++i) {
            // The field ahead, two abreast, 150 units apart.
            const float at[3] = {-700.0f + 150.0f * static_cast<float>(i / 2), 0.0f,
                                 -1200.0f + ((i & 1) ? 80.0f : -80.0f)};
            car.DrawInWorld(&viewport, at, nullptr, 0, 0, 0, nullptr);
        }
        viewport.FlushDrawQueue();
    }
};

template <typename F>
void Measure(benchmark::State& state, Race& race, F&& body) {
    if (!race.ok) {
        state.SkipWithError("the track or the car did not load");
        return;
    }
    plat::Surface& target = race.renderer.RenderTarget();
    double memsetNs = NsPerMemset(target.Data(), target.ByteSize());
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    double perIter = total / static_cast<double>(state.iterations());
    state.counters["memset_ns"] = memsetNs;
    state.counters["ratio_to_memset"] = perIter / memsetNs;
}

void BM_GroundFill(benchmark::State& state) {
    Race race;
    Measure(state, race, [&race] { race.Ground(); });
}
BENCHMARK(BM_GroundFill)->Unit(benchmark::kMicrosecond);

void BM_RaceViewFrame(benchmark::State& state) {
    Race race;
    Measure(state, race, [&race] { race.Frame(); });
}
BENCHMARK(BM_RaceViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
