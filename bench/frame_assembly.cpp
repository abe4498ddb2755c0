// Bytes per second through the receiving side of a connection: arrivals of
// up to 4096 bytes copied into the reassembly buffer (as recv does),
// reassembled, unscrambled in place and delivered to a listener that touches
// each payload; against a plain memcpy of the same bytes in the same run,
// interleaved (counter "vs_memcpy"; the goal is at least 0.25). Five runs
// each, median and spread reported.
#include "engine/network/FrameHeader.h"
#include "engine/network/KFrameAssembler.h"
#include "engine/network/KPacketListener.h"
#include "engine/network/PacketKeyTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

class Sink : public KPacketListener {
public:
    bool OnPacket(u8 type, const u8* payload, u32 length) override {
        sum += type + length + (length ? payload[0] + payload[length - 1] : 0);
        return true;
    }
    u64 sum = 0;
};

// About 1 MB of frames whose payloads cycle through the given sizes.
std::vector<u8> Stream(const std::vector<std::size_t>& sizes) {
    std::array<u32, 100> t{};
    for (u32 i = 0; i < 100; ++i) t[i] = i * 37u + 11u;
    PacketKeyTable::Set(t);
    std::vector<u8> out;
    std::vector<u8> payload(FrameHeader::kMaxPayload);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<u8>(i * 13);
    u8 frame[FrameHeader::kMaxFrame];
    for (std::size_t i = 0; out.size() < (1u << 20); ++i) {
        std::size_t n = sizes[i % sizes.size()];
        std::size_t len = BuildFrameWithKey(frame, sizeof frame, static_cast<u8>(1 + i % 99), static_cast<u8>(i), payload.data(), n);
        out.insert(out.end(), frame, frame + len);
    }
    return out;
}

// The frames of a stream.
std::size_t Frames(const std::vector<u8>& s) {
    std::size_t n = 0;
    for (std::size_t at = 0; at + 4 <= s.size(); at += static_cast<std::size_t>(s[at] | (s[at + 1] << 8))) ++n;
    return n;
}

std::size_t Assemble(KFrameAssembler& a, const std::vector<u8>& s) {
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t n = s.size() - at;
        if (n > a.SpaceLeft()) n = a.SpaceLeft();
        std::memcpy(a.Space(), s.data() + at, n);
        a.Push(n);
        at += n;
    }
    return at;
}

// Each iteration times one plain memcpy of the whole stream into a buffer of
// its size (the baseline) and then the stream through the assembler, so the
// two alternate under the same conditions.
void Run(benchmark::State& state, const std::vector<std::size_t>& sizes) {
    const std::vector<u8> s = Stream(sizes);
    std::vector<u8> target(s.size());
    KFrameAssembler a;
    Sink sink;
    a.SetListener(&sink);
    double copy = 0, assemble = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(target.data(), s.data(), s.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Assemble(a, s));
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        copy += std::chrono::duration<double>(t1 - t0).count();
        const double seconds = std::chrono::duration<double>(t2 - t1).count();
        assemble += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
    // Rate through the assembler over memcpy's rate; the goal is at least 0.25.
    state.counters["vs_memcpy"] = assemble > 0 ? copy / assemble : 0;
    state.counters["ns_per_frame"] = assemble * 1e9 / static_cast<double>(state.iterations()) /
                                     static_cast<double>(Frames(s));
    benchmark::DoNotOptimize(sink.sum);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void BM_FramesMixed(benchmark::State& state) { Run(state, {12, 40, 300, 1500, 4092, 7, 600}); }
void BM_FramesSmall(benchmark::State& state) { Run(state, {8, 16, 30, 60}); }
void BM_FramesLarge(benchmark::State& state) { Run(state, {4092, 3000}); }

}  // namespace

#define PD_FRAME_BENCHMARK(f) \
    BENCHMARK(f)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)
PD_FRAME_BENCHMARK(BM_FramesMixed);
PD_FRAME_BENCHMARK(BM_FramesSmall);
PD_FRAME_BENCHMARK(BM_FramesLarge);
