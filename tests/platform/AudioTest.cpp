/*
 * Tests sound decoding, the voice mixer, the recovery of a lost output and the choice of device at
 * startup. Decoder tests build a file image in memory, sometimes damage it, and compare what
 * DecodeSound returns. Mixer tests set up a voice, then move it by Mix, by MixFrames or by the
 * virtual clock, and read its status or samples. The kept-output tests share a locked
 * FakeOutputWorld with the keeper's thread, and wait on its counters before looking at the device.
 * The last test mixes on a real audio thread over SDL's dummy driver.
 */
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Trace.h"

#include "tests/fixtures/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

namespace {

using Bytes = std::vector<u8>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The byte buffer dies when this returns, so the tests rely on the sound holding its own samples.
plat::SoundRef Decode(const std::string& file) {
    Bytes b = ToBytes(file);
    return plat::DecodeSound(b.data(), b.size());
}

// A sound at the output rate: n frames of one level.
plat::SoundRef LevelSound(int frames, int value) {
    auto img = std::make_shared<plat::SoundImage>();
    img->channels = 1;
    // At the mixer's own rate one output frame uses one source frame, so 1000 frames here last
    // exactly 1000 mixed frames.
    img->rate = plat::kAudioRate;
    img->pcm.assign(static_cast<std::size_t>(frames), static_cast<s16>(value));
    return img;
}

// ---- decoders -----------------------------------------------------------------

TEST(SoundDecode, FileTypesAsTheLibraryNumberedThem) {
    auto tone = fixtures::Tone(100, 22050, 440.0, 8000);
    std::string floatWav = fixtures::PcmWav16(tone, 1, 22050);
    // Byte 20 is the low byte of the little-endian format tag in a plain WAV header, so this case
    // differs from the PCM one by its tag alone.
    floatWav[20] = 3;  // format tag 3: IEEE float
    struct Case {
        std::string bytes;
        int type;
    } cases[] = {
        {fixtures::PcmWav16(tone, 1, 22050), plat::kSoundPcmWav},
        {fixtures::ImaAdpcmWav(tone, 22050, 256), plat::kSoundAdpcmWav},
        {floatWav, plat::kSoundOtherWav},
        {fixtures::ToneMp3(), plat::kSoundMp3},
        {"not a sound at all", plat::kSoundUnknown},
        {"", plat::kSoundUnknown},
    };
    for (auto& c : cases) {
        Bytes b = ToBytes(c.bytes);
        // The empty case passes a null pointer with size 0, which has to come back as an unknown
        // type.
        EXPECT_EQ(plat::SoundFileTypeOf(b.empty() ? nullptr : b.data(), b.size()), c.type) << c.bytes.substr(0, 8);
    }
    // A WAV of another format is recognised as a type but gives no sound.
    EXPECT_EQ(Decode(floatWav), nullptr);
}

TEST(SoundDecode, PcmKeepsEverySampleAndChannel) {
    std::vector<s16> stereo = {1, -1, 32767, -32768, 100, 200};
    // Six interleaved samples in two channels make three frames. The values include both ends of
    // the 16-bit range, so any scaling or clamping would show.
    auto img = Decode(fixtures::PcmWav16(stereo, 2, 11025));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->channels, 2);
    EXPECT_EQ(img->rate, 11025);
    EXPECT_EQ(img->Frames(), 3u);
    EXPECT_EQ(img->pcm, stereo);
}

// Relative error power of a decoded signal against its source.
double ErrorRatio(const std::vector<s16>& got, const std::vector<s16>& want) {
    // Sums the squared differences and the squared source samples, then divides: 0.01 means the
    // error lies 20 dB under the signal. The loop runs over want, so got needs at least as many
    // samples, and want must not be silent because its power is the divisor.
    double err = 0, power = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        double d = double(got[i]) - want[i];
        err += d * d;
        power += double(want[i]) * want[i];
    }
    return err / power;
}

TEST(SoundDecode, AdpcmDecodesToItsFrameCountAndFollowsTheSource) {
    // An IMA block of 256 bytes mono or 512 stereo holds 505 frames, so this is nine blocks and
    // 455 frames more. The decoder has to report 5000, not the 5050 that ten full blocks hold.
    const int frames = 5000;  // not a whole number of blocks
    auto left = fixtures::Tone(frames, 22050, 440.0, 10000);
    // The right channel has its own pitch and level, so swapped or mixed channels would push the
    // error ratio far over the limit.
    auto right = fixtures::Tone(frames, 22050, 1234.0, 6000);
    std::vector<s16> stereo;
    for (int i = 0; i < frames; ++i) {
        stereo.push_back(left[static_cast<std::size_t>(i)]);
        stereo.push_back(right[static_cast<std::size_t>(i)]);
    }
    struct Case {
        const std::vector<s16>* source;
        int channels;
        int blockAlign;
    } cases[] = {{&left, 1, 256}, {&left, 1, 1024}, {&stereo, 2, 512}, {&stereo, 2, 2048}};
    for (const Case& c : cases) {
        auto img = Decode(fixtures::ImaAdpcmWav(*c.source, c.channels, 22050, c.blockAlign));
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->channels, c.channels);
        EXPECT_EQ(img->rate, 22050);
        ASSERT_EQ(img->Frames(), static_cast<std::size_t>(frames));
        // better than 20 dB: the nibbles were read in their order, each channel its own
        EXPECT_LT(ErrorRatio(img->pcm, *c.source), 0.01) << c.channels << " " << c.blockAlign;
    }
}

TEST(SoundDecode, Mp3DecodesToTheEncodedLength) {
    auto img = Decode(fixtures::ToneMp3());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->channels, 1);
    EXPECT_EQ(img->rate, 44100);
    EXPECT_EQ(img->Frames(), static_cast<std::size_t>(fixtures::kToneMp3Frames));
    int peak = 0;
    for (s16 s : img->pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 6000);  // the tone is there, not silence
}

TEST(SoundDecode, DamagedFilesFailOrDecodeWhatIsThere) {
    std::string pcm = fixtures::PcmWav16(fixtures::Level(1000, 5), 1, 22050);
    std::string adpcm = fixtures::ImaAdpcmWav(fixtures::Tone(3000, 22050, 440.0, 8000), 22050, 256);
    std::string mp3 = fixtures::ToneMp3();
    for (const std::string& whole : {pcm, adpcm, mp3}) {
        std::size_t full = Decode(whole)->Frames();
        // In a WAV with a 44-byte header these cuts fall inside the RIFF id, at the start of the
        // fmt chunk, inside its body and one byte into the samples, which is half a sample. The
        // last cut leaves half the file.
        for (std::size_t cut : {std::size_t{3}, std::size_t{13}, std::size_t{30}, std::size_t{45}, whole.size() / 2}) {
            std::string part = whole.substr(0, cut);
            auto img = Decode(part);  // must not read past the end (ASan)
            if (img) {
                EXPECT_LE(img->Frames(), full);
            }
        }
    }
    std::string huge = pcm;
    // Bytes 16 and 17 are the low half of the fmt chunk's size, so its 16 becomes 65535 in a file
    // of about 2 KB.
    huge[16] = '\xff';  // a fmt chunk longer than the file
    huge[17] = '\xff';
    EXPECT_EQ(Decode(huge), nullptr);
    std::string bigData = pcm;
    // Bytes 40 and 41 are the low half of the data size: 2000 becomes 65535, while 2000 bytes
    // still follow. Those are the 1000 frames expected below.
    bigData[40] = '\xff';  // a data chunk longer than the file keeps what is there
    bigData[41] = '\xff';
    auto img = Decode(bigData);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Frames(), 1000u);
}

// ---- the mixer on the null device -----------------------------------------------------

class MixerTest : public ::testing::Test {
protected:
    // The order of these members matters: the device is built after the virtual clock is in place
    // and destroyed before it goes, so it does not see the real clock.
    plat::VirtualClock clock{5000};
    plat::ScopedClock scoped{clock};
    std::unique_ptr<plat::AudioDevice> dev = plat::OpenNullAudio();

    // A loop count of 0 plays without end. A rate of 0 leaves the voice at the rate of its sound,
    // and a given rate is set after the sound so that it is the one that holds.
    int Voice(plat::SoundRef sound, int loopCount, int rate = 0) {
        int v = dev->AllocateVoice();
        dev->SetVoiceSound(v, std::move(sound), "test");
        dev->SetLoopCount(v, loopCount);
        if (rate) dev->SetRate(v, rate);
        dev->StartVoice(v);
        return v;
    }
    // Returns interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 * i
    // + 1.
    std::vector<s16> Mix(std::size_t frames) {
        std::vector<s16> out(frames * 2);
        dev->Mix(out.data(), frames);
        return out;
    }
};

TEST_F(MixerTest, LoopedVoicePlaysUntilStopped) {
    int v = Voice(LevelSound(1000, 100), 0);
    // Fifty whole passes of the 1000-frame sound without output, then two and a half more that are
    // really mixed, so the status is read in the middle of a pass.
    dev->MixFrames(50000);
    Mix(2500);
    EXPECT_EQ(dev->Status(v), plat::kVoicePlaying);
    dev->StopVoice(v);
    EXPECT_EQ(dev->Status(v), plat::kVoiceStopped);
    // The sound's level is 100, so a stopped voice that still reached the mix would show here.
    EXPECT_EQ(Mix(10)[0], 0);
}

TEST_F(MixerTest, OneShotEndsDoneAndLoopCountsPlayThatManyTimes) {
    for (bool mixed : {false, true}) {
        for (int loops : {1, 3}) {
            int v = Voice(LevelSound(1000, 100), loops);
            std::size_t length = 1000u * static_cast<std::size_t>(loops);
            // Mix and MixFrames have to move a voice by the same amount, so each case runs through
            // both. The void cast is needed because MixFrames returns nothing and both arms of the
            // conditional must agree.
            mixed ? (void)Mix(length - 1) : dev->MixFrames(length - 1);
            EXPECT_EQ(dev->Status(v), plat::kVoicePlaying) << mixed << loops;
            // The status turns to done with the last frame itself, not at the next mix: with 3
            // loops it still plays after 2999 frames and is done after 3000.
            mixed ? (void)Mix(1) : dev->MixFrames(1);
            EXPECT_EQ(dev->Status(v), plat::kVoiceDone) << mixed << loops;
            dev->ReleaseVoice(v);
        }
    }
}

TEST_F(MixerTest, RateOf52920ConsumesOnePointTwoTimesFaster) {
    // 44100 frames last one second at 44100 and 36750 output frames at 52920.
    for (bool mixed : {false, true}) {
        int normal = Voice(LevelSound(44100, 100), 1);
        int fast = Voice(LevelSound(44100, 100), 1, 52920);
        EXPECT_EQ(dev->Rate(fast), 52920);
        mixed ? (void)Mix(36749) : dev->MixFrames(36749);
        EXPECT_EQ(dev->Status(fast), plat::kVoicePlaying);
        mixed ? (void)Mix(1) : dev->MixFrames(1);
        EXPECT_EQ(dev->Status(fast), plat::kVoiceDone);
        // The two voices have had 36750 output frames by now. These 7349 bring the normal one to
        // 44099, one short of its end.
        mixed ? (void)Mix(44100 - 36750 - 1) : dev->MixFrames(44100 - 36750 - 1);
        EXPECT_EQ(dev->Status(normal), plat::kVoicePlaying);
        mixed ? (void)Mix(1) : dev->MixFrames(1);
        EXPECT_EQ(dev->Status(normal), plat::kVoiceDone);
        dev->ReleaseVoice(normal);
        dev->ReleaseVoice(fast);
    }
}

TEST_F(MixerTest, VolumeScalesAndPanSplitsTheAmplitude) {
    struct Case {
        float volume, pan;
        int left, right;
    } cases[] = {
        {1.0f, 0.5f, 16000, 16000}, {0.5f, 0.5f, 8000, 8000}, {0.0f, 0.5f, 0, 0},
        {1.0f, 0.0f, 16000, 0},     {1.0f, 1.0f, 0, 16000},   {0.5f, 0.75f, 4000, 8000},
    };
    // The middle pan gives both sides the full volume, and moving off it lowers only the far side.
    // Volume 0.5 at pan 0.75 gives 8000 on the right, and half of that, 4000, on the left.
    for (const Case& c : cases) {
        int v = Voice(LevelSound(100, 16000), 0);
        dev->SetVolumePan(v, c.volume, c.pan);
        auto out = Mix(10);
        // Entries 4 and 5 are the left and right samples of the third frame.
        EXPECT_EQ(out[4], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[5], c.right) << c.volume << " " << c.pan;
        // The voice loops without end, so left in place it would add its level to the next case.
        dev->ReleaseVoice(v);
    }
}

TEST_F(MixerTest, ResamplesBetweenFramesAndClipsTheSum) {
    auto ramp = std::make_shared<plat::SoundImage>();
    ramp->channels = 1;
    ramp->rate = 22050;
    ramp->pcm = {0, 1000, 2000, 3000};
    int v = Voice(ramp, 1);  // its own rate: half speed, so every other output frame lies between two
    // Output frames read the source at 0, 0.5, 1, 1.5, 2 and 2.5, and the halves are the mean of
    // their neighbours: frame 3 is (1000 + 2000) / 2 = 1500.
    auto out = Mix(6);
    std::vector<int> left;
    for (int i = 0; i < 6; ++i) left.push_back(out[static_cast<std::size_t>(2 * i)]);
    EXPECT_EQ(left, (std::vector<int>{0, 500, 1000, 1500, 2000, 2500}));
    dev->ReleaseVoice(v);
    Voice(LevelSound(100, 30000), 0);
    Voice(LevelSound(100, 30000), 0);
    // The sum is 60000. Kept in 16 bits without a limit it would wrap round to -5536.
    EXPECT_EQ(Mix(1)[0], 32767);
}

TEST_F(MixerTest, NullDeviceKeepsTimeWithTheClock) {
    int v = Voice(LevelSound(44100, 1), 1);
    // The sound lasts exactly 1000 ms. Nothing here calls Mix or MixFrames, so the clock alone has
    // to carry the voice to its end, and not a millisecond early.
    clock.Advance(999);
    EXPECT_EQ(dev->Status(v), plat::kVoicePlaying);
    clock.Advance(1);
    EXPECT_EQ(dev->Status(v), plat::kVoiceDone);
}

TEST_F(MixerTest, RecordsWhatWasStarted) {
    int v = dev->AllocateVoice();
    dev->SetVoiceSound(v, LevelSound(10, 1), "lobby_ok.wav");
    dev->SetLoopCount(v, 0);
    dev->SetVolumePan(v, 0.7f, 0.5f);
    dev->StartVoice(v);
    // The record has to hold the loop count and volume that were set before the start, along with
    // the name.
    auto started = dev->Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].name, "lobby_ok.wav");
    EXPECT_EQ(started[0].loopCount, 0);
    EXPECT_FLOAT_EQ(started[0].volume, 0.7f);
    EXPECT_FALSE(started[0].positional);
    EXPECT_EQ(dev->Status(12345), plat::kVoiceDone);  // unknown handles do nothing
}

// An output device as the SDL one is, without a sound card.
class OutputDevice : public plat::AudioDevice {
public:
    OutputDevice() : AudioDevice(false) {}
};

TEST(AudioOutput, KeepsNoRecordOfWhatWasStarted) {
    OutputDevice dev;
    auto sound = std::make_shared<plat::SoundImage>();
    sound->channels = 1;
    sound->rate = 44100;
    sound->pcm.assign(10, 1000);
    int v = dev.AllocateVoice();
    ASSERT_TRUE(dev.OpenPositional("Miles Fast 2D Positional Audio"));
    int p = dev.AllocatePositionalVoice();
    // Both kinds of start are repeated, since either could leave a record. On a device that plays
    // for hours such a list would grow without limit.
    for (int i = 0; i < 1000; ++i) {
        dev.SetVoiceSound(v, sound, "lobby_ok.wav");
        dev.StartVoice(v);
        dev.StartPositionalVoice(p, 1, 1.0f);
    }
    EXPECT_EQ(dev.Status(v), plat::kVoicePlaying);
    EXPECT_TRUE(dev.Started().empty());
}

TEST_F(MixerTest, StartsAreTraced) {
    std::string path = std::string(PD_BINARY_DIR) + "/audio-trace.txt";
    plat::RemoveFile(path);
    setenv("PDROME_TRACE", path.c_str(), 1);
    // The new variable takes effect with Reload, so each change of the environment in this file is
    // followed by one.
    plat::env::Reload();
    Voice(LevelSound(10, 1), 1);
    int v = dev->AllocateVoice();
    dev->SetVoiceSound(v, LevelSound(10, 1), "sound\\lobby_ok.wav");
    dev->StartVoice(v);
    // The trace has to be closed before the file is read back, and the variable removed before
    // later tests start voices.
    plat::trace::Close();
    unsetenv("PDROME_TRACE");
    plat::env::Reload();
    std::string trace;
    ASSERT_TRUE(plat::ReadWholeFile(path, trace));
    // The name has a single backslash. The trace doubles it, because a backslash also introduces
    // its escapes for tabs and line feeds.
    EXPECT_EQ(trace, "sound\ttest\nsound\tsound\\\\lobby_ok.wav\n");
}

TEST_F(MixerTest, PositionalProviderIsNamedAndPlaysNothing) {
    ASSERT_EQ(plat::AudioDevice::PositionalProviders(), std::vector<std::string>{"Miles Fast 2D Positional Audio"});
    // Handle 0 means no voice, which is the answer until a provider has been opened.
    EXPECT_EQ(dev->AllocatePositionalVoice(), 0);
    EXPECT_FALSE(dev->OpenPositional("Some Other Provider"));
    ASSERT_TRUE(dev->OpenPositional("Miles Fast 2D Positional Audio"));
    int v = dev->AllocatePositionalVoice();
    ASSERT_NE(v, 0);
    dev->SetPositionalSound(v, LevelSound(1000, 1000), "boom.wav");
    dev->StartPositionalVoice(v, 0, 1.0f);
    // The sound has 1000 frames, yet the voice is done as soon as it starts and adds nothing to
    // the mix. The start is still recorded, marked as positional.
    EXPECT_EQ(dev->PositionalStatus(v), plat::kVoiceDone);
    EXPECT_EQ(Mix(1)[0], 0);
    ASSERT_EQ(dev->Started().size(), 1u);
    EXPECT_TRUE(dev->Started()[0].positional);
}

// ---- the kept output -------------------------------------------------------------

// An output the test lets open or not, loses, and mixes by hand (Mix in
// place of its thread).
struct FakeOutputWorld {
    // Guards the fields below: the keeper's thread changes them through FakeOutput while the test
    // reads and sets them.
    std::mutex mutex;
    bool canOpen = true;
    bool alive = true;
    int tries = 0, opens = 0, closes = 0;
    // A server slow to answer: Open waits while held (at most 10 s, then
    // gives up and says so in heldTooLong).
    bool held = false, heldTooLong = false;
    std::condition_variable released;
};

class FakeOutput final : public plat::AudioOutput {
public:
    // The world is shared, not owned, so a test can still read the counters after the device and
    // its output are gone.
    explicit FakeOutput(std::shared_ptr<FakeOutputWorld> world) : w_(std::move(world)) {}
    bool Open(plat::AudioDevice&, std::string* why) override {
        std::unique_lock<std::mutex> lock(w_->mutex);
        // The wait gives up the mutex while it sleeps, which lets the test clear held. When held
        // is already false it returns at once.
        if (!w_->released.wait_for(lock, std::chrono::seconds(10), [this] { return !w_->held; })) {
            w_->heldTooLong = true;
            w_->held = false;
        }
        // Refused attempts count too, so tries running ahead of opens shows the keeper trying
        // again.
        ++w_->tries;
        if (!w_->canOpen) {
            *why = "no server";
            return false;
        }
        ++w_->opens;
        // Opening brings a lost output back to life, whatever alive was before.
        w_->alive = true;
        return true;
    }
    bool Alive() override {
        std::lock_guard<std::mutex> lock(w_->mutex);
        return w_->alive;
    }
    void Close() override {
        std::lock_guard<std::mutex> lock(w_->mutex);
        ++w_->closes;
    }
    std::string Name() override { return "fake"; }

private:
    std::shared_ptr<FakeOutputWorld> w_;
};

class KeptOutputTest : public ::testing::Test {
protected:
    plat::VirtualClock clock{5000};
    plat::ScopedClock scoped{clock};
    std::shared_ptr<FakeOutputWorld> world = std::make_shared<FakeOutputWorld>();

    std::unique_ptr<plat::AudioDevice> Open() {
        return plat::OpenKeptAudio(std::make_unique<FakeOutput>(world), {2, 2, 8});
    }
    void Set(bool canOpen, bool alive) {
        // Both flags change under one lock, so the keeper cannot act on a new canOpen with an old
        // alive.
        std::lock_guard<std::mutex> lock(world->mutex);
        world->canOpen = canOpen;
        world->alive = alive;
    }
    // Waits (as long as a loaded machine needs) for the world to be so.
    void WaitFor(bool (*holds)(const FakeOutputWorld&)) {
        // Gives the keeper at least ten seconds. The lock is dropped before each sleep, or the
        // keeper could not change what is being waited for.
        for (int i = 0; i < 10000; ++i) {
            {
                std::lock_guard<std::mutex> lock(world->mutex);
                if (holds(*world)) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // FAIL leaves only this helper. The test is marked as failed but goes on with its next
        // line.
        FAIL() << "the keeper did not get there";
    }
    static int Voice(plat::AudioDevice& dev, plat::SoundRef sound, int loopCount) {
        int v = dev.AllocateVoice();
        dev.SetVoiceSound(v, std::move(sound), "kept");
        dev.SetLoopCount(v, loopCount);
        dev.StartVoice(v);
        return v;
    }
    // A sound whose every frame says where it is: frame i is i.
    static plat::SoundRef Ramp(int frames) {
        auto img = std::make_shared<plat::SoundImage>();
        img->channels = 1;
        img->rate = plat::kAudioRate;
        for (int i = 0; i < frames; ++i) img->pcm.push_back(static_cast<s16>(i));
        return img;
    }
    static std::vector<s16> Left(plat::AudioDevice& dev, std::size_t frames) {
        std::vector<s16> out(frames * 2);
        dev.Mix(out.data(), frames);
        std::vector<s16> left;
        for (std::size_t i = 0; i < frames; ++i) left.push_back(out[2 * i]);
        return left;
    }
};

// The samples a Ramp gives from a frame on; plus is the level of another voice sounding over it.
std::vector<s16> Frames(int from, int n, int plus = 0) {
    std::vector<s16> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<s16>(from + i + plus));
    return out;
}

TEST_F(KeptOutputTest, ALostOutputIsOpenedAgainTheMusicGoingOnWhereItWasAndNoEffectReplayed) {
    testing::internal::CaptureStderr();
    auto dev = Open();
    EXPECT_FALSE(dev->IsNull());
    WaitFor([](const FakeOutputWorld& w) { return w.opens == 1; });  // on the keeper's thread
    int music = Voice(*dev, Ramp(1000), 0);
    int shot = Voice(*dev, LevelSound(100000, 7), 1);
    // The ramp and the level add up: 0 + 7 in the first frame, 99 + 7 in the last.
    EXPECT_EQ(Left(*dev, 100), Frames(0, 100, 7));
    Set(false, false);
    // Lost, closed, then tried again and again while nothing can open.
    WaitFor([](const FakeOutputWorld& w) { return w.closes == 1 && w.tries >= 4; });
    // Meanwhile the effect runs out by the clock; the music waits.
    clock.Advance(1000);
    // The effect has 99900 frames left, about 2265 ms, so it still plays after 1000 ms and is over
    // after 3000.
    EXPECT_EQ(dev->Status(shot), plat::kVoicePlaying);
    clock.Advance(2000);
    EXPECT_EQ(dev->Status(shot), plat::kVoiceDone);
    // The clock does not move again in this test, so time cannot end this voice. It has to be
    // ended when the output returns.
    int late = Voice(*dev, LevelSound(100000, 5), 1);  // started while nothing plays
    EXPECT_EQ(dev->Status(music), plat::kVoicePlaying);
    Set(true, true);
    WaitFor([](const FakeOutputWorld& w) { return w.opens == 2; });
    // Frames 0 to 99 were mixed before the loss, so the music goes on at 100. A replayed effect
    // would add its 5 or 7 to these samples.
    EXPECT_EQ(Left(*dev, 100), Frames(100, 100));
    // The keeper ends it once the output is open (before it says so).
    for (int i = 0; i < 10000 && dev->Status(late) != plat::kVoiceDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(dev->Status(late), plat::kVoiceDone);
    // Lost a second time: one more line each way.
    Set(false, false);
    // The loss must be noticed before the output is made good again. Otherwise alive could be true
    // once more before the keeper looked, and nothing would be reopened.
    WaitFor([](const FakeOutputWorld& w) { return w.closes == 2; });
    Set(true, true);
    WaitFor([](const FakeOutputWorld& w) { return w.opens == 3; });
    EXPECT_EQ(Left(*dev, 10), Frames(200, 10));
    // The device goes before the capture is read, so that its thread adds nothing more to the
    // text.
    dev.reset();
    std::string twice = "Sound: the audio output was lost; trying to open it again\n"
                        "Sound: the audio output is back (fake)\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), twice + twice);
}

TEST_F(KeptOutputTest, WithoutAnOutputAtStartTheSoundIsOffUntilOneOpens) {
    // Set before the device exists, so that the very first attempt is refused.
    Set(false, false);
    testing::internal::CaptureStderr();
    auto dev = Open();
    int music = Voice(*dev, Ramp(1000), 0);
    // Five seconds are 220500 frames. Music carried along by the clock would stand at frame 500 of
    // its 1000, but it has to start at 0 below.
    clock.Advance(5000);
    WaitFor([](const FakeOutputWorld& w) { return w.tries >= 4; });
    Set(true, true);
    WaitFor([](const FakeOutputWorld& w) { return w.opens == 1; });
    // The music begins where it began: nothing played before.
    EXPECT_EQ(Left(*dev, 50), Frames(0, 50));
    EXPECT_EQ(dev->Status(music), plat::kVoicePlaying);
    dev.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sound: no audio output (no server); the sound is off until one opens\n"
              "Sound: the audio output is back (fake)\n");
    std::lock_guard<std::mutex> lock(world->mutex);
    EXPECT_EQ(world->closes, 1);  // the output closed when the device went
}

// The first opening waits for the server on the keeper's thread: the
// device is there, and takes its voices, while the server has not answered.
TEST_F(KeptOutputTest, ASlowServerAtStartHoldsOnlyTheKeeper) {
    // No lock is needed yet, because the keeper's thread starts with Open below.
    world->held = true;
    // Has to return while held is still true. An opening on this thread would wait out the ten
    // seconds and set heldTooLong.
    auto dev = Open();
    int music = Voice(*dev, Ramp(1000), 0);
    {
        std::lock_guard<std::mutex> lock(world->mutex);
        world->held = false;
    }
    world->released.notify_all();
    WaitFor([](const FakeOutputWorld& w) { return w.opens == 1; });
    EXPECT_FALSE(world->heldTooLong);
    // Nothing played while it waited: the music begins at its start.
    EXPECT_EQ(Left(*dev, 20), Frames(0, 20));
    EXPECT_EQ(dev->Status(music), plat::kVoicePlaying);
}

TEST(AudioStartup, HeadlessGivesTheNullDeviceAndAFailureGivesItsText) {
    std::string error;
    auto dev = plat::OpenAudio(&error);  // the tests run with PDROME_HEADLESS=1
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(dev->IsNull());
    // From here OpenAudio returns no device and hands this text back through error.
    plat::SetAudioStartupFailure("no sound for you");
    EXPECT_EQ(plat::OpenAudio(&error), nullptr);
    EXPECT_EQ(error, "no sound for you");
    plat::SetAudioStartupFailure("");
}

}  // namespace

namespace {

// The real output over SDL's dummy driver: the audio thread mixes while the
// main thread changes voices.
TEST(AudioStartup, SdlDeviceMixesOnItsOwnThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PDROME_HEADLESS", "0", 1);
    plat::env::Reload();
    std::string error;
    auto dev = plat::OpenAudio(&error);
    // Headless mode is restored before the first assertion, so a failure to open cannot leave
    // later tests with a real output.
    setenv("PDROME_HEADLESS", "1", 1);
    plat::env::Reload();
    ASSERT_NE(dev, nullptr) << error;
    EXPECT_FALSE(dev->IsNull());
    int v = dev->AllocateVoice();
    dev->SetVoiceSound(v, LevelSound(441, 1000), "loop");
    dev->SetLoopCount(v, 0);
    dev->StartVoice(v);
    // Volume and rate change 2000 times, the rate from 22050 to 24049, while the other thread may
    // be mixing the same voice. An endless loop must keep playing through all of it.
    for (int i = 0; i < 2000; ++i) {
        dev->SetVolumePan(v, (i % 10) / 10.0f, 0.5f);
        dev->SetRate(v, 22050 + i);
        EXPECT_EQ(dev->Status(v), plat::kVoicePlaying);
    }
    // A one-shot of 10 ms ends by the audio thread's mixing alone.
    int shot = dev->AllocateVoice();
    dev->SetVoiceSound(shot, LevelSound(441, 1000), "shot");
    // No loop count is set for this voice, so it plays once.
    dev->StartVoice(shot);
    // Waits five seconds or a little more before giving up, since the end depends on the real
    // audio thread.
    for (int i = 0; i < 500 && dev->Status(shot) == plat::kVoicePlaying; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dev->Status(shot), plat::kVoiceDone);
    dev.reset();  // closes the device, waiting for the audio thread
}

}  // namespace
