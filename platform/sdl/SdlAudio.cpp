// The audio output over SDL's drivers: 44100 Hz, 16-bit stereo, mixed by the
// project's own mixer on the driver's audio thread. Its opening and closing
// take the whole audio driver up and down (SDL_AudioInit, SDL_AudioQuit),
// not only the device: a driver that lost its sound server keeps no
// connection that could be used again, and one chosen while no server ran
// was another driver.
//
// SDL's PulseAudio driver is never started: in its place, in SDL's order and
// under its name, stands the output of pulse/PulseAudio.cpp (see there why).
#include "platform/Audio.h"
#include "platform/pulse/PulseAudio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <strings.h>
#include <vector>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPulse = "pulseaudio";

// A driver of SDL's that started but could not open a device twice running
// (a sound card another program holds, a configuration without one) is
// tried again only after this long: the libraries of such drivers write
// their complaints on standard error at every try. One failure is no
// pattern: a server that went away between the driver's start and the
// device's opening is back, or another stands, at the next try. The
// PulseAudio output writes nothing and is never held back: a server without
// a sink now may have one at the next try, or be another server.
constexpr auto kOpenFailedPause = std::chrono::seconds(30);

// An open device whose callback has not run for this long has lost its
// stream: SDL reports a removed device for most drivers, but its PipeWire
// driver only stops calling when the server goes. A callback runs every
// 23 ms; seconds without one are no scheduling hiccup.
constexpr auto kStalled = std::chrono::seconds(5);

class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput() : pulse_(MakePulseAudioOutput()) {}
    ~SdlAudioOutput() override { Close(); }

    bool Open(AudioDevice& mixer, std::string* why) override {
        if (candidates_.empty()) candidates_ = Drivers();
        std::string reason = "no audio driver";
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const std::string name = candidates_[i];
            Failures& failed = failures_[name];
            if (failed.count >= 2 && Clock::now() - failed.last < kOpenFailedPause) continue;
            bool started = false;
            if (OpenDriver(name, mixer, &started, &reason)) {
                failures_.erase(name);
                Keep(i);
                return true;
            }
            if (!started) continue;
            Keep(i);
            if (IsPulse(name)) continue;
            ++failed.count;
            failed.last = Clock::now();
        }
        if (why) *why = reason;
        return false;
    }

    bool Alive() override {
        if (pulseOpen_) return pulse_->Alive();
        if (!id_ || SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) return false;
        return Clock::now() - Clock::time_point(Clock::duration(lastCall_.load())) < kStalled;
    }

    void Close() override {
        if (pulseOpen_) {
            pulse_->Close();
            pulseOpen_ = false;
        }
        if (!sdlStarted_) return;
        // Closing waits for a running callback, so the mixer is not used
        // after this.
        if (id_) SDL_CloseAudioDevice(id_);
        id_ = 0;
        SDL_AudioQuit();
        sdlStarted_ = false;
    }

    std::string Name() override { return driver_; }

private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
    };

    // The drivers to try, in order: those SDL_AUDIODRIVER names, else SDL's
    // own order but for the file and silent ones.
    static std::vector<std::string> Drivers() {
        std::vector<std::string> out;
        const char* env = std::getenv("SDL_AUDIODRIVER");
        if (env && *env) {
            std::string list = env;
            for (std::size_t at = 0; at <= list.size();) {
                std::size_t end = list.find(',', at);
                if (end == std::string::npos) end = list.size();
                if (end > at) out.push_back(list.substr(at, end - at));
                at = end + 1;
            }
            return out;
        }
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            std::string name = SDL_GetAudioDriver(i);
            if (name != "disk" && name != "dummy") out.push_back(name);
        }
        return out;
    }

    // Once a driver has started, the drivers after it are left alone from
    // then on: a driver never reached, whose library may have things to
    // say, stays untouched, as when SDL chooses.
    void Keep(std::size_t last) {
        if (!trimmed_) candidates_.resize(last + 1);
        trimmed_ = true;
    }

    // started: the driver itself came up (its server took the connection),
    // whether or not the device then opened.
    static bool IsPulse(const std::string& name) { return strcasecmp(name.c_str(), kPulse) == 0; }

    bool OpenDriver(const std::string& name, AudioDevice& mixer, bool* started, std::string* reason) {
        if (IsPulse(name)) {
            pulseOpen_ = pulse_->Open(mixer, reason);
            *started = pulseOpen_ || pulse_->ServerReached();
            if (pulseOpen_) driver_ = kPulse;
            return pulseOpen_;
        }
        SDL_ClearError();
        if (SDL_AudioInit(name.c_str()) != 0) {
            *reason = SDL_GetError();
            return false;
        }
        *started = sdlStarted_ = true;
        const char* current = SDL_GetCurrentAudioDriver();
        driver_ = current ? current : name;
        if (OpenDevice(mixer)) return true;
        *reason = SDL_GetError();
        SDL_AudioQuit();
        sdlStarted_ = false;
        return false;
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

    std::unique_ptr<PulseAudioOutput> pulse_;
    bool pulseOpen_ = false;
    bool sdlStarted_ = false;
    SDL_AudioDeviceID id_ = 0;
    AudioDevice* mixer_ = nullptr;
    std::atomic<Clock::rep> lastCall_{0};  // the callback's last run, written on SDL's thread
    std::string driver_;
    std::vector<std::string> candidates_;
    bool trimmed_ = false;
    std::map<std::string, Failures> failures_;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSdlAudioOutput() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace plat
