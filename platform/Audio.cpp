/*
 * Turns WAV and MP3 bytes into shared 16-bit images and plays them through a software mixer. A
 * decoded sound is put into a voice slot; once started, its position is carried forward either by
 * Mix, which an open output calls, or by the clock through CatchUp. Voices and clock bookkeeping
 * sit in one State behind one mutex, shared by callers and the audio thread. A keeper thread opens
 * and watches the output, and hands voices with a finite loop count to the clock while it is down.
 * Set a voice's sound first, then loops, volume and rate, then start it.
 */
#include "platform/Audio.h"

#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Thread.h"
#include "platform/Trace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat {

// sdl/SdlAudio.cpp
std::unique_ptr<AudioOutput> MakeSdlAudioOutput();
// Mp3Decoder.cpp
SoundRef DecodeMp3(const u8* data, std::size_t size);
bool Mp3Startup(std::string* error);

namespace {

const char* const kPositionalName = "Miles Fast 2D Positional Audio";
// Above any real recording rate; rates from files and callers are held to it.
constexpr int kMaxRate = 1000000;

std::mutex g_failureMutex;
// Empty means no forced failure. A text set here makes each OpenAudio call fail until an empty one
// replaces it.
std::string g_startupFailure;

// ---- WAV -------------------------------------------------------------------

u32 Le16(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); }
// Built up byte by byte, so p needs no alignment and the host's byte order does not matter: 44 AC
// 00 00 gives 44100.
u32 Le32(const u8* p) { return Le16(p) | (Le16(p + 2) << 16); }

struct WavInfo {
    u32 tag = 0;
    u32 channels = 0;
    u32 rate = 0;
    u32 blockAlign = 0;
    u32 bits = 0;
    u32 samplesPerBlock = 0;  // IMA-ADPCM, 0 when the header omits it
    u32 factFrames = 0;       // 0 when there is no fact chunk
    const u8* data = nullptr;
    std::size_t dataSize = 0;
    bool haveFmt = false;
};

bool IsRiffWave(const u8* p, std::size_t n) {
    return n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0;
}

// Walks the chunks; every size is checked against what remains.
bool ParseWav(const u8* p, std::size_t n, WavInfo& w) {
    if (!IsRiffWave(p, n)) return false;
    std::size_t at = 12;
    // at starts at 12 with n at least 12 and moves on only to a next within n, so the unsigned n -
    // at cannot wrap.
    while (n - at >= 8) {
        const u8* head = p + at;
        std::size_t size = Le32(head + 4);
        std::size_t body = at + 8;
        std::size_t avail = n - body;
        bool isData = std::memcmp(head, "data", 4) == 0;
        if (size > avail) {
            if (!isData) return false;
            size = avail;  // a cut data chunk: keep what is there
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16) return false;
            const u8* f = p + body;
            w.tag = Le16(f);
            w.channels = Le16(f + 2);
            w.rate = Le32(f + 4);
            w.blockAlign = Le16(f + 12);
            w.bits = Le16(f + 14);
            // The extension length at offset 16 must cover the two-byte field at 18. A plain
            // 16-byte fmt chunk leaves samplesPerBlock at 0, and DecodeIma works it out from
            // blockAlign.
            if (size >= 20 && Le16(f + 16) >= 2) w.samplesPerBlock = Le16(f + 18);
            w.haveFmt = true;
        } else if (std::memcmp(head, "fact", 4) == 0 && size >= 4) {
            w.factFrames = Le32(p + body);
        } else if (isData && !w.data) {
            w.data = p + body;
            w.dataSize = size;
        }
        // Chunks are padded to an even length: after a body of 5 bytes the next header is 6 on. If
        // the pad after the last chunk is missing, next lands past n and the walk ends without an
        // error.
        std::size_t next = body + size + (size & 1);
        if (next <= at || next > n) break;
        at = next;
    }
    return w.haveFmt && w.data;
}

// The frame size comes from channels and bits, not from blockAlign. Bytes after the last whole
// frame are dropped: 10 bytes of 16-bit stereo give 2 frames.
SoundRef DecodePcm(const WavInfo& w) {
    if (w.channels < 1 || w.channels > 2 || w.rate == 0 || w.rate > kMaxRate || (w.bits != 8 && w.bits != 16))
        return nullptr;
    auto img = std::make_shared<SoundImage>();
    img->channels = static_cast<int>(w.channels);
    img->rate = static_cast<int>(w.rate);
    std::size_t frameBytes = w.channels * (w.bits / 8);
    std::size_t frames = w.dataSize / frameBytes;
    img->pcm.resize(frames * w.channels);
    const u8* d = w.data;
    for (std::size_t i = 0; i < img->pcm.size(); ++i) {
        // 8-bit WAV samples are unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and
        // 255 becomes 32512. 16-bit ones are already signed and need only the cast.
        if (w.bits == 8)
            img->pcm[i] = static_cast<s16>((static_cast<int>(d[i]) - 128) * 256);
        else
            img->pcm[i] = static_cast<s16>(Le16(d + 2 * i));
    }
    return img;
}

const int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Decoder state of one channel. It carries over from nibble to nibble, so none may be skipped, and
// each block header sets it anew.
struct ImaState {
    int predictor;
    int index;
    // Bits 4, 2 and 1 add the whole, half and quarter step to a base of an eighth, each shift
    // rounding down; bit 8 is the sign. From predictor 0 and index 0 (step 7), nibble 7 gives 0 +
    // 1 + 3 + 7 = 11 and index 8; nibble 15 gives -11.
    s16 Next(unsigned nibble) {
        int step = kImaSteps[index];
        int diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        if (nibble & 8) diff = -diff;
        predictor = std::clamp(predictor + diff, -32768, 32767);
        index = std::clamp(index + kImaIndex[nibble & 15], 0, 88);
        return static_cast<s16>(predictor);
    }
};

// Each block: per channel a header (first sample, step index, reserved), then
// groups of four bytes per channel in turn, eight samples a group, low nibble
// first. A short last block decodes as far as its whole groups go.
SoundRef DecodeIma(const WavInfo& w) {
    u32 ch = w.channels;
    // A block must hold more than its channel headers. This also keeps the unsigned subtraction
    // below from wrapping and blockAlign from being a zero divisor.
    if (ch < 1 || ch > 2 || w.rate == 0 || w.rate > kMaxRate || w.bits != 4 || w.blockAlign <= 4 * ch)
        return nullptr;
    auto img = std::make_shared<SoundImage>();
    img->channels = static_cast<int>(ch);
    img->rate = static_cast<int>(w.rate);
    // One sample from the header plus two per data byte, shared among the channels: blockAlign 256
    // in mono gives 1 + 252 * 2 = 505 frames, and 512 in stereo gives 505 too. A header that
    // claims more is held to this.
    std::size_t perBlockMax = 1 + (static_cast<std::size_t>(w.blockAlign) - 4 * ch) * 2 / ch;
    std::size_t perBlock = w.samplesPerBlock ? std::min<std::size_t>(w.samplesPerBlock, perBlockMax) : perBlockMax;
    std::vector<s16>& out = img->pcm;
    out.reserve((w.dataSize / w.blockAlign + 1) * perBlock * ch);
    for (std::size_t at = 0; w.dataSize - at >= 4 * ch; at += w.blockAlign) {
        const u8* b = w.data + at;
        std::size_t blockSize = std::min<std::size_t>(w.blockAlign, w.dataSize - at);
        ImaState st[2];
        for (u32 c = 0; c < ch; ++c) {
            st[c].predictor = static_cast<s16>(Le16(b + 4 * c));
            st[c].index = std::min<int>(b[4 * c + 2], 88);
        }
        std::size_t base = out.size();
        for (u32 c = 0; c < ch; ++c) out.push_back(static_cast<s16>(st[c].predictor));
        std::size_t groups = (blockSize - 4 * ch) / (4 * ch);
        std::size_t frames = std::min(perBlock, 1 + groups * 8);
        // The block's space is made first because the groups bring eight samples of one channel at
        // a time, while pcm is interleaved and has to be filled by position.
        out.resize(base + frames * ch);
        for (std::size_t g = 0; g < groups; ++g) {
            for (u32 c = 0; c < ch; ++c) {
                // In stereo with g = 1 and c = 1, q is 8 + (2 + 1) * 4 = 20 bytes into the block.
                const u8* q = b + 4 * ch + (g * ch + c) * 4;
                for (int k = 0; k < 8; ++k) {
                    std::size_t frame = 1 + g * 8 + static_cast<std::size_t>(k);
                    unsigned nib = (k & 1) ? (q[k / 2] >> 4) : (q[k / 2] & 15);
                    s16 s = st[c].Next(nib);
                    if (frame < frames) out[base + frame * ch + c] = s;
                }
            }
        }
        // Leaves before at passes the end of the data, where the unsigned dataSize - at would wrap
        // and the loop would go on.
        if (w.dataSize - at <= w.blockAlign) break;
    }
    // The fact count can only shorten the sound, cutting what fills up the last block; a larger
    // count is ignored.
    if (w.factFrames && w.factFrames < img->Frames()) out.resize(static_cast<std::size_t>(w.factFrames) * ch);
    return img;
}

// Accepts an ID3 tag, or an MPEG frame sync (eleven set bits) whose layer bits are not the
// reserved 00. Only the start is looked at, so a match does not mean that the rest decodes.
bool LooksLikeMp3(const u8* p, std::size_t n) {
    if (n >= 3 && std::memcmp(p, "ID3", 3) == 0) return true;
    return n >= 2 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0;
}

}  // namespace

// A RIFF WAVE that fails to parse counts as kSoundOtherWav, not as unknown; DecodeSound gives
// nullptr for both.
int SoundFileTypeOf(const u8* data, std::size_t size) {
    if (!data) return kSoundUnknown;
    if (IsRiffWave(data, size)) {
        WavInfo w;
        if (!ParseWav(data, size, w)) return kSoundOtherWav;
        if (w.tag == 1) return kSoundPcmWav;
        if (w.tag == 0x11) return kSoundAdpcmWav;
        return kSoundOtherWav;
    }
    if (LooksLikeMp3(data, size)) return kSoundMp3;
    return kSoundUnknown;
}

SoundRef DecodeSound(const u8* data, std::size_t size) {
    switch (SoundFileTypeOf(data, size)) {
    case kSoundPcmWav: {
        WavInfo w;
        // The result needs no check: SoundFileTypeOf gives this type only after ParseWav succeeded
        // on the same bytes.
        ParseWav(data, size, w);
        return DecodePcm(w);
    }
    case kSoundAdpcmWav: {
        WavInfo w;
        ParseWav(data, size, w);
        return DecodeIma(w);
    }
    case kSoundMp3: return DecodeMp3(data, size);
    default: return nullptr;
    }
}

SoundRef DecodeSoundFile(std::string_view path) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    return DecodeSound(bytes.data(), bytes.size());
}

// ---- the mixer ---------------------------------------------------------------

namespace {

// One slot of the mixer. A default Voice is a free slot, so assigning Voice{} frees one and drops
// its share of the sound.
struct Voice {
    bool used = false;
    bool positional = false;
    SoundRef sound;
    std::string name;
    int status = kVoiceDone;
    int loopCount = 1;
    int loopsLeft = 1;  // 0: endless
    float volume = 1.0f;
    float pan = 0.5f;
    int rate = kAudioRate;
    // Frame two and a half is 0x280000000: the whole frame in the upper half, the fraction in the
    // lower.
    u64 pos = 0;   // source frames, 32.32 fixed point
    u64 step = 1ull << 32;
};

// Rounded up, so a rate in an exact ratio to the output (52920 = 1.2 x 44100)
// ends on the exact output frame.
u64 StepFor(int rate) {
    // Rounded down, 52920 source frames at that rate would fall just short after 44100 output
    // frames and take one more. The clamp keeps the step above 0 and at about 22.7 source frames
    // at most, which Advance relies on.
    rate = std::clamp(rate, 1, kMaxRate);
    return ((static_cast<u64>(rate) << 32) + kAudioRate - 1) / static_cast<u64>(kAudioRate);
}

// The end of the sound was passed (pos >= len): loop, as often as the step
// went past it, or finish. False when it finished.
bool Wrap(Voice& v, u64 len) {
    // len must not be 0. With 10 frames, position 25 and 3 loops left, the voice goes to 15 with 2
    // left, then to 5 with 1 left, and plays on. From position 35 the last pass is overrun too,
    // and it is done.
    while (v.pos >= len) {
        if (v.loopsLeft == 1) {
            v.status = kVoiceDone;
            v.pos = 0;
            return false;
        }
        if (v.loopsLeft == 0) {
            v.pos %= len;
            return true;
        }
        --v.loopsLeft;
        v.pos -= len;
    }
    return true;
}

// Moves a voice on without producing sound. A missing or empty sound is done at once, which also
// keeps a len of 0 away from Wrap.
void Advance(Voice& v, std::size_t frames) {
    if (v.status != kVoicePlaying) return;
    u64 len = v.sound ? static_cast<u64>(v.sound->Frames()) << 32 : 0;
    if (len == 0) {
        v.status = kVoiceDone;
        return;
    }
    while (frames > 0 && v.status == kVoicePlaying) {
        // The step stays below 2^37, so a chunk of 2^20 frames adds less than 2^57 and the u64
        // cannot overflow, however far the clock has jumped.
        std::size_t chunk = std::min<std::size_t>(frames, 1u << 20);
        frames -= chunk;
        v.pos += static_cast<u64>(chunk) * v.step;
        Wrap(v, len);
    }
}

void MixVoice(Voice& v, float* acc, std::size_t frames) {
    if (v.status != kVoicePlaying) return;
    const SoundImage* s = v.sound.get();
    std::size_t nframes = s ? s->Frames() : 0;
    if (nframes == 0) {
        v.status = kVoiceDone;
        return;
    }
    const u64 len = static_cast<u64>(nframes) << 32;
    const s16* pcm = s->pcm.data();
    const bool stereo = s->channels == 2;
    const float scale = 1.0f / 32768.0f;
    const float pan = std::clamp(v.pan, 0.0f, 1.0f);
    const float vol = std::clamp(v.volume, 0.0f, 1.0f);
    // Panning only turns down the far side: pan 0.5 gives both sides 1, 0.25 gives left 1 and
    // right 0.5, and 1 gives left 0.
    const float gl = vol * std::min(1.0f, 2.0f * (1.0f - pan)) * scale;
    const float gr = vol * std::min(1.0f, 2.0f * pan) * scale;
    const float fracScale = 1.0f / 4294967296.0f;
    u64 pos = v.pos;
    const u64 step = v.step;
    for (std::size_t i = 0; i < frames; ++i) {
        if (pos >= len) {
            v.pos = pos;
            if (!Wrap(v, len)) return;
            pos = v.pos;
        }
        std::size_t idx = static_cast<std::size_t>(pos >> 32);
        std::size_t nxt = idx + 1;
        // Past the last frame, a voice with another pass to come blends into frame 0, so the loop
        // joins smoothly; on its last pass the final frame is held.
        if (nxt >= nframes) nxt = v.loopsLeft == 1 ? idx : 0;
        float f = static_cast<float>(static_cast<u32>(pos)) * fracScale;
        float l, r;
        if (stereo) {
            float a = pcm[2 * idx], b = pcm[2 * nxt];
            float c = pcm[2 * idx + 1], d = pcm[2 * nxt + 1];
            l = a + (b - a) * f;
            r = c + (d - c) * f;
        } else {
            float a = pcm[idx], b = pcm[nxt];
            l = r = a + (b - a) * f;
        }
        acc[2 * i] += l * gl;
        acc[2 * i + 1] += r * gr;
        pos += step;
    }
    v.pos = pos;
    // Settles an end reached with the last frame mixed, so Status reports done right after this
    // call and not only after the next.
    if (pos >= len) Wrap(v, len);
}

}  // namespace

struct AudioDevice::State {
    // CatchUp and the helpers below expect this to be held already. It is not recursive, so a
    // method that holds it must not call another that locks.
    std::mutex mutex;
    // Released slots are reused and growth can move the elements, so a pointer from Get is good
    // only under the lock and until the next Allocate.
    std::vector<Voice> voices;  // handle = index + 1
    std::vector<float> acc;
    std::vector<StartedSound> started;
    bool positionalOpen = false;
    bool outputDown = false;
    bool clockStarted = false;
    u32 lastMs = 0;
    u64 msRemainder = 0;  // thousandths of a frame not yet mixed

    // 2D and positional voices share one run of handles; asking for the wrong kind gives nullptr,
    // as a free slot does.
    Voice* Get(int h, bool positional) {
        if (h <= 0 || static_cast<std::size_t>(h) > voices.size()) return nullptr;
        Voice& v = voices[static_cast<std::size_t>(h) - 1];
        return v.used && v.positional == positional ? &v : nullptr;
    }
    int Allocate(bool positional) {
        std::size_t i = 0;
        while (i < voices.size() && voices[i].used) ++i;
        if (i == voices.size()) voices.emplace_back();
        voices[i] = Voice{};
        voices[i].used = true;
        voices[i].positional = positional;
        return static_cast<int>(i + 1);
    }
    void Release(int h, bool positional) {
        if (Voice* v = Get(h, positional)) *v = Voice{};
    }
    // endless: the voices that loop for ever move on too.
    void AdvanceAll(std::size_t frames, bool endless = true) {
        for (Voice& v : voices)
            if (v.used && !v.positional && (endless || v.loopsLeft != 0)) Advance(v, frames);
    }
};

AudioDevice::AudioDevice(bool null) : state_(std::make_unique<State>()), null_(null) {}
// Defined here because deleting state_ needs the complete State, which the header only declares.
AudioDevice::~AudioDevice() = default;

// Turns the clock time since the last call into frames and moves the voices on. Methods call it
// before they change a voice, so that the time gone by counts under the old settings. Unless the
// device is null or its output is down it does nothing, as Mix does the moving.
void AudioDevice::CatchUp() {
    State& s = *state_;
    if (!null_ && !s.outputDown) return;
    u32 now = NowMs();
    if (!s.clockStarted) {
        s.clockStarted = true;
        s.lastMs = now;
        return;
    }
    u32 delta = now - s.lastMs;
    s.lastMs = now;
    // One millisecond is 44.1 frames: the first gives 44 and carries 100 thousandths, and ten
    // calls a millisecond apart add up to exactly 441. Without the carry the voices would fall
    // behind the clock.
    u64 thousandths = static_cast<u64>(delta) * kAudioRate + s.msRemainder;
    s.msRemainder = thousandths % 1000;
    std::size_t frames = static_cast<std::size_t>(thousandths / 1000);
    if (frames) s.AdvanceAll(frames, null_);
}

void AudioDevice::SetOutputDown(bool down) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    if (!down) {
        // Back: what plays once is not heard again (its time went by while
        // nothing played); what loops for ever goes on where it waited.
        for (Voice& v : s.voices)
            if (v.used && !v.positional && v.status == kVoicePlaying && v.loopsLeft != 0) {
                v.status = kVoiceDone;
                v.pos = 0;
            }
    }
    // Down, the clock counts from now.
    s.outputDown = down;
    s.clockStarted = down;
    s.lastMs = NowMs();
    s.msRemainder = 0;
}

int AudioDevice::AllocateVoice() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    return state_->Allocate(false);
}

void AudioDevice::ReleaseVoice(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    state_->Release(voice, false);
}

void AudioDevice::SetVoiceSound(int voice, SoundRef sound, std::string_view name) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    Voice* v = state_->Get(voice, false);
    if (!v) return;
    Voice fresh;
    fresh.used = true;
    // Has to come before the move below, which empties sound.
    fresh.rate = sound && sound->rate > 0 ? sound->rate : kAudioRate;
    fresh.step = StepFor(fresh.rate);
    fresh.sound = std::move(sound);
    fresh.name = std::string(name);
    *v = std::move(fresh);
}

void AudioDevice::SetLoopCount(int voice, int count) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    if (Voice* v = state_->Get(voice, false)) {
        // Negative counts become 0 and so mean endless. loopsLeft is set as well, so a voice
        // already playing takes the new count from its current pass on.
        v->loopCount = std::max(count, 0);
        v->loopsLeft = v->loopCount;
    }
}

void AudioDevice::SetVolumePan(int voice, float volume, float pan) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    if (Voice* v = state_->Get(voice, false)) {
        v->volume = volume;
        v->pan = pan;
    }
}

void AudioDevice::SetRate(int voice, int rate) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    if (Voice* v = state_->Get(voice, false)) {
        // Kept as given, so Rate returns what was set, while StepFor clamps: rate 0 plays at one
        // source frame per second. The position stays, so a playing voice changes pitch where it
        // is.
        v->rate = rate;
        v->step = StepFor(rate);
    }
}

void AudioDevice::StartVoice(int voice) {
    // Copied out so that the trace line is written after the lock is released and Mix does not
    // wait for it.
    std::string name;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        CatchUp();
        Voice* v = state_->Get(voice, false);
        if (!v) return;
        // A start always begins at the top, as after a stop or the end.
        v->pos = 0;
        v->loopsLeft = v->loopCount;
        v->status = v->sound && v->sound->Frames() ? kVoicePlaying : kVoiceDone;
        // Only the null device keeps the record: an output device would grow
        // it with every sound of a long session.
        if (null_) state_->started.push_back({v->name, v->loopCount, v->volume, v->pan, v->rate, false});
        name = v->name;
    }
    trace::Event("sound", {name});
}

void AudioDevice::StopVoice(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    if (Voice* v = state_->Get(voice, false)) {
        v->status = kVoiceStopped;
        v->pos = 0;
    }
}

int AudioDevice::Status(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    Voice* v = state_->Get(voice, false);
    return v ? v->status : kVoiceDone;
}

int AudioDevice::Rate(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* v = state_->Get(voice, false);
    return v ? v->rate : 0;
}

int AudioDevice::OpenStream(std::string_view path) {
    // Decoded first and without the lock: a bad file takes up no slot, and the mixer runs on
    // meanwhile. The two calls below lock for themselves.
    SoundRef sound = DecodeSoundFile(path);
    if (!sound) return 0;
    int h = AllocateVoice();
    SetVoiceSound(h, std::move(sound), path);
    return h;
}

std::vector<std::string> AudioDevice::PositionalProviders() { return {kPositionalName}; }

bool AudioDevice::OpenPositional(std::string_view name) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (name != kPositionalName) return false;
    state_->positionalOpen = true;
    return true;
}

// Frees the positional slots too, so handles still held by callers stop working.
void AudioDevice::ClosePositional() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->positionalOpen = false;
    for (Voice& v : state_->voices)
        if (v.used && v.positional) v = Voice{};
}

int AudioDevice::AllocatePositionalVoice() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->positionalOpen ? state_->Allocate(true) : 0;
}

void AudioDevice::ReleasePositionalVoice(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->Release(voice, true);
}

void AudioDevice::SetPositionalSound(int voice, SoundRef sound, std::string_view name) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* v = state_->Get(voice, true)) {
        v->sound = std::move(sound);
        v->name = std::string(name);
        v->status = kVoiceDone;
    }
}

void AudioDevice::StartPositionalVoice(int voice, int loopCount, float volume) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* v = state_->Get(voice, true)) {
        v->status = kVoiceDone;  // the stand-in plays nothing
        if (null_) state_->started.push_back({v->name, loopCount, volume, 0.5f, 0, true});
    }
}

void AudioDevice::StopPositionalVoice(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* v = state_->Get(voice, true)) v->status = kVoiceStopped;
}

int AudioDevice::PositionalStatus(int voice) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* v = state_->Get(voice, true);
    return v ? v->status : kVoiceDone;
}

void AudioDevice::Mix(s16* out, std::size_t frames) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    s.acc.assign(frames * 2, 0.0f);
    // An output that has just come back mixes no voice that plays once
    // before the keeper has ended them.
    for (Voice& v : s.voices)
        if (v.used && !v.positional && !(s.outputDown && v.loopsLeft != 0)) MixVoice(v, s.acc.data(), frames);
    for (std::size_t i = 0; i < frames * 2; ++i) {
        // Voices are summed as floats and limited only here, so two that reach 30000 together end
        // at 32767 and do not wrap round to a negative sample.
        float x = s.acc[i] * 32768.0f;
        x = std::clamp(x, -32768.0f, 32767.0f);
        out[i] = static_cast<s16>(x);
    }
}

void AudioDevice::MixFrames(std::size_t frames) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CatchUp();
    state_->AdvanceAll(frames);
}

std::vector<StartedSound> AudioDevice::Started() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->started;
}

void AudioDevice::ClearStarted() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->started.clear();
}

namespace {
class NullAudioDevice final : public AudioDevice {
public:
    // Starts the clock at opening, so that the first call counts the time since then. No lock is
    // needed yet, as no other thread has the device.
    NullAudioDevice() : AudioDevice(true) { CatchUp(); }
};
}  // namespace

std::unique_ptr<AudioDevice> OpenNullAudio() { return std::make_unique<NullAudioDevice>(); }

AudioOutput::~AudioOutput() = default;

namespace {

void SoundLine(const std::string& text) { WriteFailure("Sound", text); }

// The mixer over an output, and the thread that keeps the output open: it
// watches an open one and tries to open a closed one, so the main thread
// never waits for a sound server.
class KeptAudioDevice final : public AudioDevice {
public:
    KeptAudioDevice(std::unique_ptr<AudioOutput> output, KeeperTimes times)
        : AudioDevice(false), output_(std::move(output)), times_(times) {
        // Started in the body, when the members that the keeper uses are all built.
        thread_ = StartThread([this] { Keep(); });
    }
    ~KeptAudioDevice() override {
        {
            // Set under the mutex, so the keeper cannot miss the wake-up between its check of
            // stop_ and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Waits for an Open in progress as well.
        thread_.join();
        // The output's calls to Mix end here, before the mixer goes.
        if (open_) output_->Close();
    }

private:
    // True when the wait ended because the device is going.
    bool Wait(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is tested before sleeping and at each wake-up: a stop that came early ends
        // the wait at once, and a spurious wake-up does not end it.
        return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
    }

    void Keep() {
        // The first opening is the keeper's too: a sound server that is slow
        // to answer at start-up holds this thread, never the main one.
        std::string why;
        open_ = output_->Open(*this, &why);
        if (!open_) {
            SetOutputDown(true);
            SoundLine("no audio output (" + why + "); the sound is off until one opens");
        }
        int retry = times_.firstRetryMs;
        // With the default times an open output is looked at every 250 ms, and a closed one is
        // tried after 1000, 2000 and then each further 4000 ms.
        while (!Wait(open_ ? times_.watchMs : retry)) {
            if (open_) {
                if (output_->Alive()) continue;
                // Close comes first: once it returns no Mix is running, so the output and the
                // clock do not both move the voices.
                output_->Close();
                open_ = false;
                SetOutputDown(true);
                SoundLine("the audio output was lost; trying to open it again");
                retry = times_.firstRetryMs;
                continue;
            }
            why.clear();
            open_ = output_->Open(*this, &why);
            if (open_) {
                SetOutputDown(false);
                SoundLine("the audio output is back (" + output_->Name() + ")");
                continue;
            }
            retry = std::min(retry * 2, times_.lastRetryMs);
        }
    }

    std::unique_ptr<AudioOutput> output_;
    KeeperTimes times_;
    bool open_ = false;  // the keeper's thread's, and the destructor's once it has joined
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenKeptAudio(std::unique_ptr<AudioOutput> output, KeeperTimes times) {
    return std::make_unique<KeptAudioDevice>(std::move(output), times);
}

// A device in return does not mean that an output is open: the keeper opens it on its own thread
// and may still fail.
std::unique_ptr<AudioDevice> OpenAudio(std::string* error) {
    {
        std::lock_guard<std::mutex> lock(g_failureMutex);
        if (!g_startupFailure.empty()) {
            if (error) *error = g_startupFailure;
            return nullptr;
        }
    }
    // The decoder library is the part of the audio system that cannot be
    // done without; a missing output device only makes it silent.
    if (!Mp3Startup(error)) return nullptr;
    // Comes after the decoder's start-up, so the null device needs a working decoder too.
    if (env::Headless()) return OpenNullAudio();
    return OpenKeptAudio(MakeSdlAudioOutput());
}

void SetAudioStartupFailure(std::string text) {
    std::lock_guard<std::mutex> lock(g_failureMutex);
    g_startupFailure = std::move(text);
}

}  // namespace plat
