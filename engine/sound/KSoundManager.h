#pragma once
// The client's one way to sound: named effects, loaded from the sound
// directory on first use and kept loaded until the next Reset (the client
// manager resets it with the race objects, on entering TITLE and GAME), and
// one music track from the music directory. Honours the effects and music
// switches.
//
// The effect name is the key: the file matters only on the first call for a
// name, so "car_hit_3" and "car_hit_4" are two voices of "car_hit.wav".
// A playing effect is never restarted; a further PlayEffect only sets its
// volume. Called from the main thread only; the sound device must outlive
// the manager (its destructor releases the driver's slots).
#include "platform/Types.h"

#include <string>
#include <vector>

class KAudioDriver;
class KResourceManager;
class KSoundDevice;

class KSoundManager {
public:
    KSoundManager();
    virtual ~KSoundManager();

    // The directories are the resource manager's sound and music directories
    // (backslash paths, as it gives them).
    bool Init(KSoundDevice* device, std::string soundDir, std::string bgmDir);
    // The client's form: the directories come from the resource manager.
    bool Init(KSoundDevice* device, KResourceManager* resources);

    void PlayEffect(const char* name, const char* fileName, u8 loop, u8 streamed, float volume);
    void StopEffect(const char* name);
    void SetEffectRate(const char* name, int rate);

    void PlayBgm(const char* fileName);
    void ResumeBgm(u8 loop);
    void StopBgm();
    void SetBgmRate(int rate);

    void SetEffectsOn(u8 on);
    void SetBgmOn(u8 on);
    void SetExtraEffectsOn(u8 on);

    // Ages the driver's image caches; the argument is not used (the limit is 25).
    void AgeCache(int unused);
    void Reset() { ReleaseAll(); }
    void ReleaseAll();

    // The driver slot of a loaded effect (0: not loaded), and of the music (-1: none).
    int EffectSlot(const char* name) const;
    std::size_t EffectCount() const { return effects_.size(); }
    int BgmSlot() const { return bgmSlot_; }
    bool EffectsOn() const { return effectsOn_ != 0; }
    bool BgmOn() const { return bgmOn_ != 0; }

private:
    struct Effect {
        u32 slot;
        std::string name;
        std::string fileName;
    };
    KAudioDriver* Driver() const;
    const Effect* Find(const char* name) const;
    void ReleaseExtra();
    void ReleaseEffects();

    KSoundDevice* device_ = nullptr;
    std::string soundDir_;
    std::string bgmDir_;
    std::vector<Effect> effects_;
    std::vector<Effect> extraEffects_;  // nothing fills it; released like the other
    u8 ready_ = 0;
    int bgmSlot_ = -1;
    u8 effectsOn_ = 1;
    u8 bgmOn_ = 1;
    u8 extraOn_ = 1;
};
