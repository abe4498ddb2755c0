// Mixing 32 looping voices (mono and stereo, own rates and resampled ones)
// for one second of output, in the audio thread's 1024-frame pieces.
// "of_real_time" is the share of one core the mixer takes while playing:
// the goal is under 0.01.
#include "platform/Audio.h"

#include "tests/fixtures/SoundFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

plat::SoundRef Sound(int channels, int rate, int frames) {
    auto img = std::make_shared<plat::SoundImage>();
    img->channels = channels;
    img->rate = rate;
    auto tone = fixtures::Tone(frames, rate, 440.0, 6000);
    for (auto s : tone)
        for (int c = 0; c < channels; ++c) img->pcm.push_back(s);
    return img;
}

void BM_Mix32VoicesOneSecond(benchmark::State& state) {
    auto dev = plat::OpenNullAudio();
    plat::SoundRef sounds[] = {Sound(1, 22050, 11025), Sound(2, 44100, 30000), Sound(1, 44100, 5000)};
    for (int i = 0; i < 32; ++i) {
        int v = dev->AllocateVoice();
        dev->SetVoiceSound(v, sounds[i % 3], "bench");
        dev->SetLoopCount(v, 0);
        dev->SetVolumePan(v, 0.2f, 0.5f);
        if (i % 4 == 0) dev->SetRate(v, 52920);
        dev->StartVoice(v);
    }
    std::vector<s16> out(1024 * 2);
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int done = 0; done < plat::kAudioRate; done += 1024) {
            dev->Mix(out.data(), 1024);
            benchmark::DoNotOptimize(out.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["of_real_time"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);

// The floor: clearing the same output bytes.
void BM_MemsetOneSecondOfOutput(benchmark::State& state) {
    std::vector<s16> out(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < plat::kAudioRate; done += 1024) {
            std::memset(out.data(), 0, out.size() * sizeof(s16));
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_MemsetOneSecondOfOutput)->Unit(benchmark::kMillisecond);

}  // namespace
