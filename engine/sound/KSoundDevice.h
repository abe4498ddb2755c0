#pragma once
// The engine's sound device: owns the audio driver once started.
#include <memory>

class KAudioDriver;

class KSoundDevice {
public:
    KSoundDevice();
    virtual ~KSoundDevice();

    // Starts the driver (redistribution directory "mss") and opens the
    // positional provider; the provider's result does not matter. Always
    // true: a failed sound start-up leaves a silent driver.
    bool Init();
    // Tests: a driver over a given device.
    void InitWith(std::unique_ptr<KAudioDriver> driver);

    KAudioDriver* GetDriver() const { return driver_.get(); }

private:
    std::unique_ptr<KAudioDriver> driver_;
};
