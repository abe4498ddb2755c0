/*
 * Both start-up paths give the device a new driver, which destroys any earlier one, and then ask
 * that driver to open the same provider.
 */
#include "engine/sound/KSoundDevice.h"

#include "engine/sound/KAudioDriver.h"

KSoundDevice::KSoundDevice() = default;
KSoundDevice::~KSoundDevice() = default;

bool KSoundDevice::Init() {
    driver_ = std::make_unique<KAudioDriver>("mss");
    driver_->OpenProvider("Miles Fast 2D Positional Audio");
    return true;
}

void KSoundDevice::InitWith(std::unique_ptr<KAudioDriver> driver) {
    driver_ = std::move(driver);
    if (driver_) driver_->OpenProvider("Miles Fast 2D Positional Audio");
}
