/*
 * Turns sound names into driver slots and keeps track of which slots are loaded. The first
 * PlayEffect for a name loads a slot and records it in effects_; later calls find it there by a
 * linear search. Music uses the single slot in bgmSlot_, where -1 means none: PlayBgm loads the
 * track and ResumeBgm starts it. Driver calls go through Driver(), and without a driver they are
 * skipped. Releasing the effects resets the driver's slots as a whole, so no slot number taken
 * earlier may be used afterwards.
 */
#include "engine/sound/KSoundManager.h"

#include "engine/sound/KAudioDriver.h"
#include "engine/sound/KSoundDevice.h"
#include "engine/resources/KResourceManager.h"


namespace {
constexpr int kAgeLimit = 25;

std::string JoinBackslash(const std::string& dir, const char* file) { return dir + "\\" + file; }
}  // namespace

KSoundManager::KSoundManager() = default;

KSoundManager::~KSoundManager() { ReleaseAll(); }

bool KSoundManager::Init(KSoundDevice* device, std::string soundDir, std::string bgmDir) {
    device_ = device;
    soundDir_ = std::move(soundDir);
    bgmDir_ = std::move(bgmDir);
    ready_ = 1;
    return true;
}

// Without a resource manager both directories are empty, so a path is then just a backslash and
// the file name.
bool KSoundManager::Init(KSoundDevice* device, KResourceManager* resources) {
    // The getters share one buffer, so each text is copied before the next call.
    std::string soundDir = resources ? resources->GetSoundDir() : "";
    std::string bgmDir = resources ? resources->GetBgmDir() : "";
    return Init(device, std::move(soundDir), std::move(bgmDir));
}

// Null before Init, with a null device, or while the device has no driver, so callers test the
// result each time.
KAudioDriver* KSoundManager::Driver() const { return ready_ && device_ ? device_->GetDriver() : nullptr; }

const KSoundManager::Effect* KSoundManager::Find(const char* name) const {
    if (!name) return nullptr;
    for (const Effect& e : effects_)
        if (e.name == name) return &e;
    return nullptr;
}

int KSoundManager::EffectSlot(const char* name) const {
    const Effect* e = Find(name);
    return e ? static_cast<int>(e->slot) : 0;
}

void KSoundManager::PlayEffect(const char* name, const char* fileName, u8 loop, u8 streamed, float volume) {
    KAudioDriver* driver = Driver();
    if (!driver || !effectsOn_ || !name) return;
    const Effect* e = Find(name);
    int slot;
    if (e) {
        slot = static_cast<int>(e->slot);
    } else {
        if (!fileName) return;
        std::string path = JoinBackslash(soundDir_, fileName);
        slot = driver->Load(path.c_str(), streamed ? KAudioDriver::kStream : KAudioDriver::kSample2D);
        // A failed load records nothing, so the next call with this name tries the file again.
        if (slot == 0) return;
        effects_.push_back({static_cast<u32>(slot), name, fileName});
    }
    // The slot's volume is set before the playing test, so a new sound starts at it and a running
    // one changes to it.
    driver->SetVolume(slot, volume);
    if (driver->IsPlaying(slot)) return;
    driver->Play(slot, loop != 0, true);
}

// Only playback ends here: the entry and its slot stay, so a later PlayEffect needs no new Load.
void KSoundManager::StopEffect(const char* name) {
    KAudioDriver* driver = Driver();
    if (!driver || !effectsOn_) return;
    if (const Effect* e = Find(name)) driver->Stop(static_cast<int>(e->slot));
}

void KSoundManager::SetEffectRate(const char* name, int rate) {
    KAudioDriver* driver = Driver();
    if (!driver) return;
    if (const Effect* e = Find(name)) driver->SetRate(static_cast<int>(e->slot), rate);
}

void KSoundManager::PlayBgm(const char* fileName) {
    KAudioDriver* driver = Driver();
    if (!driver || !bgmOn_ || !fileName) return;
    // The old track is unloaded before the new one is tried, so a failed load leaves no music
    // rather than the previous track.
    StopBgm();
    std::string path = JoinBackslash(bgmDir_, fileName);
    int slot = driver->Load(path.c_str(), KAudioDriver::kSample2D);
    // The driver reports failure as 0, which becomes the -1 that the other music methods test for.
    bgmSlot_ = slot != 0 ? slot : -1;
}

void KSoundManager::ResumeBgm(u8 loop) {
    KAudioDriver* driver = Driver();
    if (!driver || bgmSlot_ == -1) return;
    if (!driver->IsPlaying(bgmSlot_)) driver->Play(bgmSlot_, loop != 0, true);
}

void KSoundManager::StopBgm() {
    KAudioDriver* driver = Driver();
    if (!driver || bgmSlot_ == -1) return;
    driver->Stop(bgmSlot_);
    driver->Unload(bgmSlot_);
    bgmSlot_ = -1;
}

void KSoundManager::SetBgmRate(int rate) {
    KAudioDriver* driver = Driver();
    if (driver && bgmSlot_ != -1) driver->SetRate(bgmSlot_, rate);
}

void KSoundManager::ReleaseExtra() {
    if (KAudioDriver* driver = Driver())
        for (const Effect& e : extraEffects_) driver->Stop(static_cast<int>(e.slot));
    extraEffects_.clear();
}

// Frees every driver slot and image. The music's slot goes with them, so it
// is forgotten here rather than kept as a number another sound may get.
void KSoundManager::ReleaseEffects() {
    KAudioDriver* driver = Driver();
    // Stopping comes first, while the recorded slot numbers still mean these sounds; after
    // ResetSlots they no longer do.
    if (driver)
        for (const Effect& e : effects_) driver->Stop(static_cast<int>(e.slot));
    effects_.clear();
    if (driver) {
        driver->ReleaseHandles();
        driver->ResetSlots();
    }
    bgmSlot_ = -1;
}

void KSoundManager::ReleaseAll() {
    // The extra effects go first because ReleaseEffects resets the slots that their entries refer
    // to.
    ReleaseExtra();
    ReleaseEffects();
    StopBgm();
}

void KSoundManager::SetEffectsOn(u8 on) {
    effectsOn_ = on;
    // This drops the music slot as well, so music needs a new PlayBgm and ResumeBgm after the
    // effects are switched off.
    if (!on) ReleaseEffects();
}

void KSoundManager::SetBgmOn(u8 on) {
    bgmOn_ = on;
    if (!on) StopBgm();
}

void KSoundManager::SetExtraEffectsOn(u8 on) {
    extraOn_ = on;
    if (!on) ReleaseExtra();
}

void KSoundManager::AgeCache(int) {
    if (KAudioDriver* driver = Driver()) driver->AgeCache(kAgeLimit);
}
