#pragma once
// Sound output: decoded in-memory sounds, a mixer of 2D voices on the audio
// device, streams from files, and a positional provider that plays nothing.
//
// Contract:
//  - The output is 44100 frames per second, 16-bit, stereo.
//  - A voice plays one decoded sound with a volume (0..1), a pan (0 left,
//    0.5 centre, 1 right; the centre gives both sides the full volume), a
//    loop count (0 endless, 1 once, n times) and a playback rate in source
//    frames per second (resampled linearly). Status: VoiceDone after set-up
//    and after the last loop, VoicePlaying, VoiceStopped after StopVoice.
//  - All calls come from the main thread; the SDL device mixes on its own
//    audio thread. Every call is safe against the mixer (one lock).
//  - OpenAudio: PDROME_HEADLESS=1 gives the null device, which plays
//    nothing audible but still moves its voices along by the clock in force
//    (Clock.h: a VirtualClock in tests), or by MixFrames on demand, and
//    records every voice started. Otherwise the output over SDL's drivers
//    (a PulseAudio server played to by pulse/PulseAudio.h's output in the
//    place of SDL's own driver), kept by a thread of its own
//    (OpenKeptAudio). Every device writes a trace line
//    "sound<TAB>name" for each 2D voice started. A failure of the audio
//    system itself (its decoder library) gives no device and its error text.
//  - The keeper thread opens the kept output, at start-up too: until its
//    first try has answered, voices wait where they are. An output that
//    cannot be opened at start-up, or that is lost (its device removed, its
//    sound server gone, at any moment and however often), is opened again
//    by the keeper, which tries every few seconds (1, 2, then every 4 s);
//    the main thread never waits for it. Standard error gets one line when the
//    output cannot be opened at start-up ("Sound: no audio output (reason);
//    the sound is off until one opens"), one when it is lost ("Sound: the
//    audio output was lost; trying to open it again"), and one each time it
//    is back ("Sound: the audio output is back (name)"). While it is down,
//    voices that play once run out by the clock in force, as on the null
//    device, and endless ones wait where they were; once it is back the
//    endless ones go on from there and none that plays once is heard again.
//  - Decoders: PCM WAV (8 or 16 bit, mono or stereo), IMA-ADPCM WAV and MP3
//    (MPEG audio, any rate; mono or stereo). Decoding happens once, into a
//    SoundImage that any number of voices share.
#include "platform/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr int kAudioRate = 44100;

// File types, as the sound library numbered them.
enum SoundFileType : int {
    kSoundUnknown = 0,
    kSoundPcmWav = 1,
    kSoundAdpcmWav = 2,
    kSoundOtherWav = 3,  // a WAV whose encoding is neither PCM nor IMA-ADPCM
    kSoundMp3 = 13,
};

struct SoundImage {
    int channels = 0;        // 1 or 2
    int rate = 0;            // frames per second as recorded
    std::vector<s16> pcm;    // interleaved
    std::size_t Frames() const { return channels ? pcm.size() / static_cast<std::size_t>(channels) : 0; }
};
using SoundRef = std::shared_ptr<const SoundImage>;

int SoundFileTypeOf(const u8* data, std::size_t size);
// nullptr when the bytes are no sound this layer decodes, or are damaged.
SoundRef DecodeSound(const u8* data, std::size_t size);
SoundRef DecodeSoundFile(std::string_view path);  // ReadWholeFile + DecodeSound

enum VoiceStatus : int { kVoiceDone = 2, kVoicePlaying = 4, kVoiceStopped = 8 };

// What a voice was started with (the device's record; tests read it).
struct StartedSound {
    std::string name;
    int loopCount;
    float volume;
    float pan;
    int rate;
    bool positional;
};

class AudioDevice {
public:
    virtual ~AudioDevice();

    bool IsNull() const { return null_; }

    // 2D voices. Handles are > 0; 0 means no voice. Calls on unknown handles
    // do nothing (status: kVoiceDone).
    int AllocateVoice();
    void ReleaseVoice(int voice);
    // Resets the voice for a new sound: stopped at its start, loop once,
    // volume 1, centre, the sound's own rate. A null sound plays nothing.
    void SetVoiceSound(int voice, SoundRef sound, std::string_view name);
    void SetLoopCount(int voice, int count);
    void SetVolumePan(int voice, float volume, float pan);
    void SetRate(int voice, int rate);
    void StartVoice(int voice);
    void StopVoice(int voice);
    int Status(int voice);
    int Rate(int voice);

    // Streams: a voice over a sound file, decoded when opened (0: the file is
    // missing or no sound). Closed with ReleaseVoice.
    int OpenStream(std::string_view path);

    // The positional provider: named, opens, hands out voices that record
    // their start and play nothing (their status is done at once).
    static std::vector<std::string> PositionalProviders();
    bool OpenPositional(std::string_view name);
    void ClosePositional();
    int AllocatePositionalVoice();  // 0 when no provider is open
    void ReleasePositionalVoice(int voice);
    void SetPositionalSound(int voice, SoundRef sound, std::string_view name);
    void StartPositionalVoice(int voice, int loopCount, float volume);
    void StopPositionalVoice(int voice);
    int PositionalStatus(int voice);

    // Mixes the next frames into out (stereo interleaved), moving voices on.
    // The SDL device calls it from its audio thread; tests call it on the
    // null device.
    void Mix(s16* out, std::size_t frames);
    // The null device: moves the voices on by frames, the output discarded.
    void MixFrames(std::size_t frames);

    std::vector<StartedSound> Started() const;
    void ClearStarted();

    struct State;

protected:
    explicit AudioDevice(bool null);
    // The null device, and an output that is down, catch up with the clock
    // before each call.
    void CatchUp();
    // The keeper's: the output went down, or is about to come back up.
    void SetOutputDown(bool down);
    std::unique_ptr<State> state_;

private:
    bool null_;
};

// What plays a mixer's output (the SDL device; tests give a fake). Its calls
// come from the keeper's thread (and its destructor's Close, once that
// thread has ended).
class AudioOutput {
public:
    virtual ~AudioOutput();
    // Starts calling mixer.Mix from a thread of its own; false with the
    // reason when nothing can play.
    virtual bool Open(AudioDevice& mixer, std::string* why) = 0;
    // False once an open output has been lost.
    virtual bool Alive() = 0;
    // Stops the calls to Mix (returns when none runs); then Open again.
    virtual void Close() = 0;
    // What plays, for the line that says the output is back.
    virtual std::string Name() = 0;
};

// How often the keeper looks at an open output and how it spaces its tries
// to open one (each wait twice the one before, up to the last).
struct KeeperTimes {
    int watchMs = 250;
    int firstRetryMs = 1000;
    int lastRetryMs = 4000;
};

// A device that mixes into the output and keeps it open (see above).
std::unique_ptr<AudioDevice> OpenKeptAudio(std::unique_ptr<AudioOutput> output, KeeperTimes times = {});

// The audio system's start-up. nullptr with the error text on failure.
std::unique_ptr<AudioDevice> OpenAudio(std::string* error);
std::unique_ptr<AudioDevice> OpenNullAudio();
// Tests: the next OpenAudio calls fail with this text (empty: they work).
void SetAudioStartupFailure(std::string text);

}  // namespace plat
