// The SDL audio output: 44100 Hz, 16-bit stereo, mixed by the project's own
// mixer on SDL's audio thread.
#include "platform/Audio.h"

#include <SDL.h>

namespace plat {

namespace {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice() : AudioDevice(false) {}
    ~SdlAudioDevice() override {
        // Closing waits for a running callback, so the mixer is never used
        // after this device is gone.
        if (id_) SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open() {
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioDevice::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!id_) return false;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

private:
    static void Callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioDevice*>(user);
        self->Mix(reinterpret_cast<s16*>(stream), static_cast<std::size_t>(len) / 4);
    }
    SDL_AudioDeviceID id_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeSdlAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto dev = std::make_unique<SdlAudioDevice>();
    if (!dev->Open()) return nullptr;  // the destructor quits the subsystem
    return dev;
}

}  // namespace plat
