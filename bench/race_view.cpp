// The race view's cost over a lap of the generated track, each part against
// a memset of the 640 x 480 render target timed in the same iterations,
// interleaved (counter "ratio": part time / memset time):
//   BM_RaceViewFrame  the whole frame as the race composes it (ComposeFrame:
//                     backdrop, ground fill and transfer, scenery and eight
//                     cars drawn far to near);
//   BM_GroundFill     the geometry pass and fill alone;
//   BM_Backdrop       the three sky layers alone;
//   BM_RaceFrame      the frame with everything a racer sees: the view with
//                     the eight cars wearing their parts, then the in-race
//                     display of a race of eight (dashboard, lap, clock,
//                     ranks, item panel, minimap, chat input and five chat
//                     lines), drawn by the race's own KUI; its counter
//                     "over_view" is its time over the race view's
//                     (ComposeFrame) on the same poses in the same iterations;
//   BM_GroundFillForm, BM_BackdropForm, BM_GroundTransferForm: each form of
//                     the ground fill, the sky and the transfer that this
//                     processor has, one benchmark each (the others use the
//                     forms chosen at start-up, named in the context lines).
// The chase camera moves on by one of 64 poses along the centreline at every
// iteration, so every heading, bend and straight is in the figure. Each
// benchmark runs five times and reports the median and the spread
// (see bench/README.md for how to measure).
#include "engine/graphics/KGroundFill.h"
#include "engine/graphics/KMap.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "platform/Display.h"
#include "platform/WrappedLayers8.h"
#include "race/display/KUI.h"
#include "tests/fixtures/DataTree.h"
#include "tests/fixtures/EngineData.h"
#include "tests/race/RaceFixture.h"
#include "tests/fixtures/VikWrite.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kLapPoses = 64;

struct Pose {
    float x, z, heading;
};

// The generated loop's centreline at arc length s, driven anticlockwise seen
// from above: the lower straight towards +x, the right bend, the upper
// straight towards -x, the left bend.
Pose CentreLine(float s) {
    using L = fixtures::TrackLayout;
    const float straight = 2.0f * L::kStraightHalf, bend = kPi * L::kRadius;
    const float lap = 2.0f * (straight + bend);
    s = std::fmod(s, lap);
    if (s < 0.0f) s += lap;
    auto wrap = [](float h) { return h < 0.0f ? h + 2.0f * kPi : h; };
    if (s < straight) return {-L::kStraightHalf + s, -L::kRadius, kPi / 2.0f};
    s -= straight;
    if (s < bend) {
        float a = -kPi / 2.0f + s / L::kRadius;
        return {L::kStraightHalf + L::kRadius * std::cos(a), L::kRadius * std::sin(a), wrap(-a)};
    }
    s -= bend;
    if (s < straight) return {L::kStraightHalf - s, L::kRadius, 3.0f * kPi / 2.0f};
    s -= straight;
    float a = kPi / 2.0f + s / L::kRadius;
    return {-L::kStraightHalf + L::kRadius * std::cos(a), L::kRadius * std::sin(a), wrap(-a)};
}

float LapLength() {
    using L = fixtures::TrackLayout;
    return 2.0f * (2.0f * L::kStraightHalf + kPi * L::kRadius);
}

// The staged race: the data tree's track with its scenery and a car archive,
// loaded once into a renderer on the null display.
struct RaceView {
    std::unique_ptr<plat::Display> display = plat::CreateNullDisplay();
    KRenderer renderer;
    KMap map;
    KViewport viewport;
    KSprite car;
    std::string dir;
    bool ok = false;
    int pose = 0;

    RaceView() {
        plat::SetDisplay(display.get());
        plat::ForceMode(plat::ModeOf(plat::PixelFormat::Xrgb8888));
        char tmpl[] = "/tmp/pdbench.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        if (!fixtures::WriteDataTree(dir) || !renderer.Init(nullptr, 1, 640, 480, "")) return;
        const std::string data = dir + "/data/local/austr/";
        ok = map.Load(&renderer, nullptr, (data + "map/track01.vik").c_str(), (data + "spr").c_str()) &&
             car.Load((data + "spr/car01.nri").c_str(), &renderer, 1) && map.geometry;
        viewport.Setup(&renderer, nullptr, nullptr, 1.5707964f);
    }
    ~RaceView() {
        plat::ForceMode(std::nullopt);
        plat::SetDisplay(nullptr);
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }

    // The chase camera 320 behind the leading car at the next pose of the lap.
    float NextPose() {
        const float s = LapLength() * static_cast<float>(pose) / kLapPoses;
        pose = (pose + 1) % kLapPoses;
        const Pose p = CentreLine(s);
        viewport.position[0] = p.x - 320.0f * std::sin(p.heading);
        viewport.position[1] = 300.0f;
        viewport.position[2] = p.z - 320.0f * std::cos(p.heading);
        viewport.pitch = 0.10821041f;
        viewport.heading = p.heading;
        viewport.UpdateView();
        return s;
    }
};

RaceView& Race() {
    static RaceView race;
    return race;
}

// Everything the race draws into one frame, in its order. The in-race
// display adds its HUD at the end.
// The field from the camera's car on, two abreast, 150 units apart.
// With a car record, each car also wears its equipped parts.
void DrawCars(RaceView& v, float s, const KCarInfo* parts = nullptr) {
    for (int i = 0; i < 8; ++i) {
        const Pose p = CentreLine(s + 150.0f * static_cast<float>(i / 2));
        const float side = (i & 1) ? 80.0f : -80.0f;
        const float at[3] = {p.x + side * std::cos(p.heading), 0.0f, p.z - side * std::sin(p.heading)};
        v.car.DrawInWorld(&v.viewport, at, parts ? "0" : nullptr, 0, parts ? 2 : 0, 0, parts);
    }
}

void ComposeFrame(RaceView& v, float s) {
    v.map.DrawBackdropAndGround(&v.viewport);
    v.map.DrawSprites(&v.viewport);
    DrawCars(v, s);
    v.viewport.FlushDrawQueue();
}

void GroundOnly(RaceView& v, float) {
    const KMapMesh& m = v.map.geometry->mesh;
    v.viewport.DrawGeometry(reinterpret_cast<const float(*)[3]>(m.vertices.data()), m.VertexCount(),
                            m.indices.data(), m.IndexCount(), reinterpret_cast<const float(*)[2]>(m.uvs.data()),
                            m.uvIndices.data(), m.UvCount(), KViewport::kFill);
}

void BackdropOnly(RaceView& v, float) { v.map.DrawBackdrop(&v.viewport); }
void TransferOnly(RaceView& v, float) { v.viewport.BlitGround(); }
void SpritesOnly(RaceView& v, float s) {
    v.map.DrawSprites(&v.viewport);
    DrawCars(v, s);
    v.viewport.FlushDrawQueue();
}

// The in-race display of a race of eight: the race's own KUI, its archives
// loaded from the data tree into the bench's renderer, five chat lines
// posted and the chat input open; the cars wear every part of car01.
struct Hud {
    racetest::Client client{{0, 1, 2, 3, 4, 5, 6, 7}, 0};
    KSprite ui, item, ob;
    KCarInfo parts;
    KUI* display = nullptr;
    const char* why = nullptr;

    explicit Hud(RaceView& v) {
        const std::string spr = v.dir + "/data/local/austr/spr/";
        if (!ui.Load((spr + "ui.nri").c_str(), &v.renderer, 1) || !item.Load((spr + "item.nri").c_str(), &v.renderer, 1) ||
            !ob.Load((spr + "ob.nri").c_str(), &v.renderer, 1)) {
            why = "the display's archives did not load";
            return;
        }
        client.m.uiArchive = &ui;
        client.m.itemArchive = &item;
        client.m.objectArchive = &ob;
        client.Start();
        for (int i = 0; i < 300; ++i) client.Step();
        display = client.scene->Display();
        if (!display) {
            why = "the race made no display (its game link lost?)";
            return;
        }
        const char* lines[] = {"gg", "nice drift!", "watch the bend", "boost ready", "see you at the line"};
        for (int i = 0; i < 5; ++i) PostRaceLine(client.scene, lines[i], static_cast<RaceLineColour>(2 + i % 4));
        client.m.raceChatOpen = 1;
        int slot = 0;
        for (const auto& [file, names] : fixtures::EngineTreeCarSprites()) {
            if (file != "car01.nri") continue;
            for (const std::string& n : names) {
                KPartInfo& p = parts.parts[slot];
                p.partId = static_cast<u8>(slot++);
                std::snprintf(p.nameKey, sizeof p.nameKey, "%s", n.c_str());
                p.flags = 0x40;  // equipped
            }
        }
    }
    ~Hud() {
        // The archives are the bench's, not the client manager's to free.
        client.m.uiArchive = client.m.itemArchive = client.m.objectArchive = nullptr;
    }
};

Hud& TheHud() {
    static Hud hud(Race());
    return hud;
}

void WholeRaceFrame(RaceView& v, float s) {
    Hud& hud = TheHud();
    v.map.DrawBackdropAndGround(&v.viewport);
    v.map.DrawSprites(&v.viewport);
    DrawCars(v, s, &hud.parts);
    v.viewport.FlushDrawQueue();
    hud.display->Render(&v.viewport);
}

// The in-race display alone, over whatever the target holds.
void DisplayOnly(RaceView& v, float) { TheHud().display->Render(&v.viewport); }

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration times one memset of the render target, then the part at the
// next pose of the lap. With a reference part, the iteration also times the
// reference on the same pose, after a memset of its own, and "over_view" is
// the part's time over the reference's: both in the same iterations, so that
// the machine's slower and faster minutes weigh on both alike.
void Measure(benchmark::State& state, void (*part)(RaceView&, float), void (*reference)(RaceView&, float) = nullptr) {
    RaceView& race = Race();
    if (!race.ok) {
        state.SkipWithError("the data tree's track or car did not load");
        return;
    }
    plat::Surface& target = race.renderer.RenderTarget();
    double memsetNs = 0, partNs = 0, referenceNs = 0;
    int fillByte = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::memset(target.Data(), ++fillByte & 0xFF, target.ByteSize());
        benchmark::ClobberMemory();
        memsetNs += Since(t0);
        const float s = race.NextPose();
        // The reference before the part in every other iteration, after it
        // in the others: whichever runs second finds the pose's texels in
        // the caches.
        const bool referenceFirst = reference && (fillByte & 1);
        auto timeReference = [&] {
            std::memset(target.Data(), fillByte & 0xFF, target.ByteSize());
            benchmark::ClobberMemory();
            t0 = std::chrono::steady_clock::now();
            reference(race, s);
            benchmark::ClobberMemory();
            referenceNs += Since(t0);
        };
        if (referenceFirst) {
            timeReference();
            std::memset(target.Data(), fillByte & 0xFF, target.ByteSize());
            benchmark::ClobberMemory();
        }
        t0 = std::chrono::steady_clock::now();
        part(race, s);
        benchmark::ClobberMemory();
        const double ns = Since(t0);
        partNs += ns;
        state.SetIterationTime(ns * 1e-9);
        if (reference && !referenceFirst) timeReference();
    }
    state.counters["memset_us"] = memsetNs / 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio"] = memsetNs > 0 ? partNs / memsetNs : 0;
    if (reference) state.counters["over_view"] = referenceNs > 0 ? partNs / referenceNs : 0;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void BM_RaceViewFrame(benchmark::State& state) { Measure(state, ComposeFrame); }
// False, the benchmark skipped, where the display could not be made.
bool DisplayReady(benchmark::State& state) {
    if (!Race().ok || TheHud().display) return true;
    state.SkipWithError(TheHud().why);
    return false;
}
void BM_RaceFrame(benchmark::State& state) {
    if (DisplayReady(state)) Measure(state, WholeRaceFrame, ComposeFrame);
}
void BM_GroundFill(benchmark::State& state) { Measure(state, GroundOnly); }
void BM_RaceDisplay(benchmark::State& state) {
    if (DisplayReady(state)) Measure(state, DisplayOnly);
}

// One form of a part, the chosen one restored after.
void BM_GroundFillForm(benchmark::State& state) {
    const GroundFillPath path = static_cast<GroundFillPath>(state.range(0)), chosen = ChosenGroundFillPath();
    state.SetLabel(GroundFillPathName(path));
    if (!SetGroundFillPath(path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    Measure(state, GroundOnly);
    SetGroundFillPath(chosen);
}
void BM_BackdropForm(benchmark::State& state) {
    const bool pass = state.range(0) == 1, chosen = plat::WrappedLayers8::Preferred();
    state.SetLabel(pass ? "one pass of byte permutes" : "keyed blits of the layers");
    if (pass && !plat::WrappedLayers8::Available()) {
        state.SkipWithError("not on this processor");
        return;
    }
    plat::WrappedLayers8::Prefer(pass);
    Measure(state, BackdropOnly);
    plat::WrappedLayers8::Prefer(chosen);
}
plat::Transfer8Cache::Form g_transferForm;
void TransferFormOnly(RaceView& v, float) {
    static plat::Transfer8Cache caches[2];
    plat::Transfer8Cache& c = caches[g_transferForm == plat::Transfer8Cache::Form::Permutes ? 1 : 0];
    c.UseForm(g_transferForm);
    KRenderer& r = v.renderer;
    c.Draw(r.RenderTarget(), 0, KRenderer::kHorizon, r.GroundImage(), KRenderer::kGroundWidth, KRenderer::kGroundHeight,
           KRenderer::kGroundWidth, true, plat::Palette256::FromBgrx(r.GroundColorTable()));
}
void BM_GroundTransferForm(benchmark::State& state) {
    g_transferForm = state.range(0) == 1 ? plat::Transfer8Cache::Form::Permutes : plat::Transfer8Cache::Form::Pairs;
    state.SetLabel(state.range(0) == 1 ? "byte permutes" : "table of pairs");
    if (!plat::Transfer8Cache::FormAvailable(g_transferForm)) {
        state.SkipWithError("not on this processor");
        return;
    }
    Measure(state, TransferFormOnly);
}
void BM_Backdrop(benchmark::State& state) { Measure(state, BackdropOnly); }
void BM_GroundTransfer(benchmark::State& state) { Measure(state, TransferOnly); }
void BM_WorldSprites(benchmark::State& state) { Measure(state, SpritesOnly); }

}  // namespace

#define PD_RACE_BENCHMARK(f)                                                                                   \
    BENCHMARK(f)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true) \
        ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)
PD_RACE_BENCHMARK(BM_RaceViewFrame);
PD_RACE_BENCHMARK(BM_RaceFrame);
PD_RACE_BENCHMARK(BM_GroundFill);
PD_RACE_BENCHMARK(BM_RaceDisplay);
PD_RACE_BENCHMARK(BM_Backdrop);
PD_RACE_BENCHMARK(BM_GroundTransfer);
PD_RACE_BENCHMARK(BM_WorldSprites);
// Only the forms this processor has: one it lacks is no failure of the run.
PD_RACE_BENCHMARK(BM_GroundFillForm)->Apply([](benchmark::internal::Benchmark* b) {
    for (int p = 0; p < kGroundFillPaths; ++p)
        if (GroundFillPathAvailable(static_cast<GroundFillPath>(p))) b->Arg(p);
});
PD_RACE_BENCHMARK(BM_BackdropForm)->Apply([](benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (plat::WrappedLayers8::Available()) b->Arg(1);
});
PD_RACE_BENCHMARK(BM_GroundTransferForm)->Apply([](benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (plat::Transfer8Cache::FormAvailable(plat::Transfer8Cache::Form::Permutes)) b->Arg(1);
});

// The forms chosen at start-up, beside the figures.
[[maybe_unused]] const bool kFormsNamed = [] {
    benchmark::AddCustomContext("ground fill form", GroundFillPathName(ChosenGroundFillPath()));
    benchmark::AddCustomContext("sky form", plat::WrappedLayers8::Preferred() ? "one pass of byte permutes"
                                                                              : "keyed blits of the layers");
    benchmark::AddCustomContext("transfer form", plat::Transfer8Cache::FastestForm() == plat::Transfer8Cache::Form::Permutes
                                                     ? "byte permutes"
                                                     : "table of pairs");
    return true;
}();
