// The rollback's worst step: seven remote cars whose inputs arrive 25 frames
// late and one car state 246 frames late, all applied in one step of a race
// of eight cars (each record replays the world from its frame). The goal is
// below 1 ms, 2.5 % of the 40 ms step; "of_step" reports the mean step as a
// fraction of 40 ms.
#include "tests/race/RaceFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void RollbackWorstStep(benchmark::State& state) {
    racetest::Client c({0, 1, 2, 3, 4, 5, 6, 7}, 0);
    c.Start();
    for (int i = 0; i < 300; ++i) c.Step();
    double seconds = 0.0;
    u8 bits = 1;
    for (auto _ : state) {
        const u32 f = c.m.frameNumber;
        bits = bits == 1 ? 5 : 1;
        for (u8 car = 1; car < 8; ++car) c.Deliver(GameMessage::InputRelay, racetest::InputRelay(car, f - 25, bits));
        CarStateEvent e;
        e.frame = f - 246;
        e.car = 3;
        e.x = -300.0f;
        e.z = -1110.0f;
        e.heading = 1.5707964f;
        c.Deliver(GameMessage::CarStateUpdate, racetest::CarState(e));
        const auto t0 = std::chrono::steady_clock::now();
        c.Step();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        c.net->sent.clear();
    }
    state.counters["of_step"] = seconds / static_cast<double>(state.iterations()) / 0.04;
}
BENCHMARK(RollbackWorstStep)->Unit(benchmark::kMicrosecond);

}  // namespace
