// The SDL audio output: 44100 Hz, 16-bit stereo, mixed by the project's own
// mixer on SDL's audio thread. Its opening and closing take the whole audio
// driver up and down (SDL_AudioInit, SDL_AudioQuit), not only the device:
// a driver that lost its sound server keeps no connection that could be
// used again, and one chosen while no server ran was another driver.
#include "platform/Audio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// A driver that started but could not open a device (a sound card another
// program holds, a configuration without one) is tried again only after
// this long: the libraries of such drivers write their complaints on
// standard error at every try.
constexpr auto kOpenFailedPause = std::chrono::seconds(30);

// An open device whose callback has not run for this long has lost its
// stream: SDL reports a removed device for PulseAudio, but its PipeWire
// driver only stops calling when the server goes. A callback runs every
// 23 ms; seconds without one are no scheduling hiccup.
constexpr auto kStalled = std::chrono::seconds(5);

class SdlAudioOutput final : public AudioOutput {
public:
    ~SdlAudioOutput() override { Close(); }

    bool Open(AudioDevice& mixer, std::string* why) override {
        // The first time, SDL chooses (SDL_AUDIODRIVER, or its own order);
        // later, the drivers it would have tried up to the one it chose.
        const std::vector<std::string> drivers = candidates_.empty() ? std::vector<std::string>{""} : candidates_;
        std::string reason = "no audio driver";
        for (const std::string& name : drivers) {
            auto failed = openFailed_.find(name);
            if (failed != openFailed_.end() && Clock::now() - failed->second < kOpenFailedPause) continue;
            SDL_ClearError();
            if (SDL_AudioInit(name.empty() ? nullptr : name.c_str()) != 0) {
                reason = SDL_GetError();
                continue;
            }
            const char* current = SDL_GetCurrentAudioDriver();
            driver_ = current ? current : "";
            if (candidates_.empty()) candidates_ = TriedBefore(driver_);
            if (OpenDevice(mixer)) {
                openFailed_.erase(driver_);
                return true;
            }
            reason = SDL_GetError();
            openFailed_[driver_] = Clock::now();
            SDL_AudioQuit();
        }
        if (candidates_.empty()) candidates_ = TriedBefore("");
        if (why) *why = reason;
        return false;
    }

    bool Alive() override {
        if (!id_ || SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) return false;
        return Clock::now() - Clock::time_point(Clock::duration(lastCall_.load())) < kStalled;
    }

    void Close() override {
        // Closing waits for a running callback, so the mixer is not used
        // after this.
        if (id_) SDL_CloseAudioDevice(id_);
        id_ = 0;
        SDL_AudioQuit();
    }

    std::string Name() override { return driver_; }

private:
    // The drivers to try again: with SDL_AUDIODRIVER set, SDL's own choice
    // again; else those of SDL's order up to the one that started (all but
    // the file and silent ones when none did), so that a driver SDL never
    // reached, whose library may have things to say, stays untouched.
    static std::vector<std::string> TriedBefore(const std::string& started) {
        const char* env = std::getenv("SDL_AUDIODRIVER");
        if (env && *env) return {""};
        std::vector<std::string> out;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            std::string name = SDL_GetAudioDriver(i);
            if (name == "disk" || name == "dummy") continue;
            out.push_back(name);
            if (name == started) break;
        }
        return out;
    }

    bool OpenDevice(AudioDevice& mixer) {
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioOutput::Callback;
        want.userdata = this;
        mixer_ = &mixer;
        lastCall_ = Clock::now().time_since_epoch().count();
        SDL_AudioSpec have{};
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!id_) return false;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    static void Callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOutput*>(user);
        self->lastCall_ = Clock::now().time_since_epoch().count();
        self->mixer_->Mix(reinterpret_cast<s16*>(stream), static_cast<std::size_t>(len) / 4);
    }

    SDL_AudioDeviceID id_ = 0;
    AudioDevice* mixer_ = nullptr;
    std::atomic<Clock::rep> lastCall_{0};  // the callback's last run, written on SDL's thread
    std::string driver_;
    std::vector<std::string> candidates_;
    std::map<std::string, Clock::time_point> openFailed_;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSdlAudioOutput() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace plat
