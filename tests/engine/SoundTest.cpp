/*
 * Tests sound at two levels: the driver, which hands out numbered slots, caches file images and
 * starts voices, and the manager, which plays effects by name and one piece of music on top of it.
 * Both run over the null device, whose list of started voices shows what was played. Sounds end
 * only when a test advances the virtual clock, and error boxes are recorded rather than shown. The
 * manager fixture reuses the driver fixture's files but moves its driver into a KSoundDevice, so
 * from then on the driver is reached through that device.
 */
#include "engine/sound/KAudioDriver.h"
#include "engine/sound/KSoundDevice.h"
#include "engine/sound/KSoundManager.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/SoundFiles.h"

#include <gtest/gtest.h>

namespace {

// A sound directory of short tones under the build tree, a driver over the
// null device, and a clock that only moves when the test says so.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a directory named after itself, so tests do not share files.
        dir = std::string(PD_BINARY_DIR) + "/test-sound/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        plat::MakeDirectories(dir + "/bgm");
        Write("lobby_ok.wav", 2205);       // 0.1 s at 22050
        Write("lobby_cancle.wav", 4410);
        Write("car_engine1.wav", 22050);
        Write("bomb_drop.wav", 2205);      // asked for as "Bomb_Drop.wav"
        fixtures::WriteFile(dir + "/bgm/lobby.mp3", fixtures::ToneMp3());
        plat::MakeDirectories(dir + "/emot");
        Write("emot/smile.wav", 2205);
        fixtures::WriteFile(dir + "/broken.wav", "RIFF\x04\0\0\0WAVE");
        fixtures::WriteFile(dir + "/text.wav", "just some text");
        // The record of boxes outlives a single test, so it is emptied before tests that count
        // them.
        plat::ClearRecordedBoxes();
    }
    // Writes a mono 16-bit tone with a peak of 8000. Its length is frames / 22050 seconds, so 4410
    // frames last 0.2 s.
    void Write(const std::string& name, int frames) {
        fixtures::WriteFile(dir + "/" + name, fixtures::PcmWav16(fixtures::Tone(frames, 22050, 440.0, 8000), 1, 22050));
    }
    // Joins with a backslash although the files are written with slashes, so loads also depend on
    // the separator being converted. Cache lookups must use this same spelling.
    std::string Path(const std::string& name) const { return dir + "\\" + name; }
    int LoadPath(const std::string& name) { return driver->Load(Path(name).c_str(), KAudioDriver::kSample2D); }
    plat::AudioDevice& Dev() { return *driver->Device(); }

    plat::VirtualClock clock{1000};
    // Declared after clock, which it refers to, and before driver: members are destroyed in
    // reverse, so the driver goes while the virtual clock is still installed.
    plat::ScopedClock scoped{clock};
    std::string dir;
    std::unique_ptr<KAudioDriver> driver = std::make_unique<KAudioDriver>(plat::OpenNullAudio());
};

// ---- the driver -----------------------------------------------------------------------

TEST_F(SoundTest, SamePathIsReadOnceAndAnUnusedImageIsFreedByThe26thAgeing) {
    int a = LoadPath("lobby_ok.wav");
    int b = LoadPath("lobby_ok.wav");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, a);
    EXPECT_EQ(driver->FileReads(), 1);
    driver->Unload(a);
    driver->AgeCache(25);  // still used by b: never ages
    driver->Unload(b);
    // An unused image is freed when its age passes the limit, not when it reaches it: 25 calls
    // keep it and one more would drop it.
    for (int i = 0; i < 25; ++i) driver->AgeCache(25);
    EXPECT_TRUE(driver->IsCached(Path("lobby_ok.wav")));
    int c = LoadPath("lobby_ok.wav");  // reused, and its age starts again on release
    EXPECT_EQ(driver->FileReads(), 1);
    // Without the restart of the age, the 25 calls from before would count and the next ageing
    // would free the image.
    driver->Unload(c);
    for (int i = 0; i < 25; ++i) driver->AgeCache(25);
    EXPECT_TRUE(driver->IsCached(Path("lobby_ok.wav")));
    driver->AgeCache(25);
    EXPECT_FALSE(driver->IsCached(Path("lobby_ok.wav")));
    LoadPath("lobby_ok.wav");
    EXPECT_EQ(driver->FileReads(), 2);
}

// There are 16 voices. A new sound may take one from a one-shot but not from a loop, and when
// loops hold them all it stays silent.
TEST_F(SoundTest, SixteenLoopsKeepTheirVoicesAndOneShotsGiveWay) {
    std::vector<int> loops;
    for (int i = 0; i < 16; ++i) {
        loops.push_back(LoadPath("car_engine1.wav"));
        driver->Play(loops.back(), true, true);
    }
    // Loading still succeeds here, since slots are separate from voices; only the play finds
    // nothing to use.
    int shot = LoadPath("lobby_ok.wav");
    driver->Play(shot, false, true);
    EXPECT_FALSE(driver->IsPlaying(shot));
    for (int s : loops) EXPECT_TRUE(driver->IsPlaying(s));
    EXPECT_EQ(Dev().Started().size(), 16u);

    // Stops the loops and frees their voices, so the second half starts with all 16 available.
    driver->ResetSlots();
    std::vector<int> shots;
    for (int i = 0; i < 16; ++i) {
        shots.push_back(LoadPath("car_engine1.wav"));
        driver->Play(shots.back(), false, true);
    }
    int late = LoadPath("lobby_ok.wav");
    driver->Play(late, false, true);
    EXPECT_TRUE(driver->IsPlaying(late));
    EXPECT_FALSE(driver->IsPlaying(shots[0]));  // cut off: the first busy one-shot
    // A slot that lost its voice reports 0. If it kept the old number, later calls on it would act
    // on the sound that took over.
    EXPECT_EQ(driver->SlotVoice(shots[0]), 0);
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_TRUE(driver->IsPlaying(shots[i]));
}

TEST_F(SoundTest, LoopFlagGivesTheLoopCountAndOneShotsFinish) {
    int once = LoadPath("lobby_ok.wav");
    int forever = LoadPath("lobby_ok.wav");
    driver->Play(once, false, true);
    driver->Play(forever, true, true);
    auto started = Dev().Started();
    ASSERT_EQ(started.size(), 2u);
    // The device counts plays: 1 is a single pass and 0 repeats without end.
    EXPECT_EQ(started[0].loopCount, 1);
    EXPECT_EQ(started[1].loopCount, 0);
    EXPECT_FLOAT_EQ(started[0].pan, 0.5f);
    clock.Advance(1000);  // ten times the sound's length
    EXPECT_FALSE(driver->IsPlaying(once));
    EXPECT_TRUE(driver->IsPlaying(forever));
    driver->Stop(forever);
    EXPECT_FALSE(driver->IsPlaying(forever));
}

TEST_F(SoundTest, RateAndVolumeReachThePlayingVoice) {
    int s = LoadPath("car_engine1.wav");
    // A loaded slot starts at full volume, before anything is set.
    EXPECT_FLOAT_EQ(driver->SlotVolume(s), 1.0f);
    driver->Play(s, true, true);
    driver->SetRate(s, 52920);
    driver->SetVolume(s, 0.5f);
    EXPECT_EQ(Dev().Rate(driver->SlotVoice(s)), 52920);
    std::vector<s16> out(200);
    // Mixing 100 stereo frames fills 200 samples.
    Dev().Mix(out.data(), 100);
    int peak = 0;
    for (s16 v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // The lower bound proves that the voice is heard at all, so silence cannot pass the upper one,
    // which leaves 1 for rounding.
    EXPECT_GT(peak, 2000);
    EXPECT_LE(peak, 4001);  // the tone's 8000 at half volume
}

TEST_F(SoundTest, SlotNumbersWrapPastTheLastAndNeverGiveZero) {
    std::vector<int> all;
    // Slot 0 is the failure value and is not handed out, so 1024 slots give 1023 loads, numbered 1
    // to 1023.
    for (int i = 0; i < KAudioDriver::kSlots - 1; ++i) all.push_back(LoadPath("lobby_ok.wav"));
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 1023);
    EXPECT_EQ(LoadPath("lobby_ok.wav"), 0);  // full
    // Freed in the order 5, 2 to show that the next number comes from the search position, not
    // from the slot freed last. The search wraps to 2, then goes on to 5.
    driver->Unload(5);
    driver->Unload(2);
    EXPECT_EQ(LoadPath("lobby_ok.wav"), 2);  // from the cursor at 1023, past 0
    EXPECT_EQ(LoadPath("lobby_ok.wav"), 5);
}

TEST_F(SoundTest, ResetFreesEverySlotAndStopsWhatStillPlays) {
    int s = LoadPath("car_engine1.wav");
    driver->Play(s, true, true);
    // Read before the reset, because the slot no longer leads to its voice afterwards.
    int voice = driver->SlotVoice(s);
    driver->ResetSlots();
    EXPECT_NE(Dev().Status(voice), plat::kVoicePlaying);
    // A reset drops the cached images at once, unlike an unload, which leaves them to age.
    EXPECT_EQ(driver->CachedImages(), 0u);
    EXPECT_EQ(driver->SlotKind(s), KAudioDriver::kFree);
    EXPECT_FALSE(driver->IsPlaying(s));
    // Playing a freed slot number does nothing.
    driver->Play(s, true, true);
    EXPECT_FALSE(driver->IsPlaying(s));
    // The search position is reset too, so numbering begins again at 1.
    EXPECT_EQ(LoadPath("lobby_ok.wav"), 1);
}

TEST_F(SoundTest, BadFilesAreReportedOncePerPathAndPlayNothing) {
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"missing.wav", "%s file not exist!!\n"},
        {"text.wav", "%s file does not support that file format!!\n"},
        {"broken.wav", "%s file does not support that file format!!\n"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count below covers one path only.
        plat::ClearRecordedBoxes();
        int s = LoadPath(c.file);
        // A bad sample file still takes a slot, one that plays nothing, so callers cannot detect
        // the failure by testing for 0.
        ASSERT_NE(s, 0) << c.file;
        // The second load of the same path must not add another box.
        LoadPath(c.file);
        driver->Play(s, false, true);
        EXPECT_FALSE(driver->IsPlaying(s));
        auto boxes = plat::RecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        char want[600];
        // The case's text serves as the format, with the path in the same backslash form that was
        // loaded.
        std::snprintf(want, sizeof want, c.text, Path(c.file).c_str());
        EXPECT_EQ(boxes[0].caption, "Kistu Error Messaging System");
        EXPECT_EQ(boxes[0].text, want);
        EXPECT_FALSE(boxes[0].owned);
    }
}

// The file on disk is bomb_drop.wav, so on a file system that minds case the lookup has to ignore
// it.
TEST_F(SoundTest, NamesDifferingInCaseFindTheFile) {
    int s = LoadPath("Bomb_Drop.wav");
    driver->Play(s, false, true);
    EXPECT_TRUE(driver->IsPlaying(s));
    EXPECT_TRUE(plat::RecordedBoxes().empty());
}

TEST_F(SoundTest, PositionalAndStreamSlotsWork) {
    ASSERT_TRUE(driver->OpenProvider("Miles Fast 2D Positional Audio"));
    EXPECT_FALSE(driver->OpenProvider("No Such Provider"));
    int p = driver->Load(Path("lobby_ok.wav").c_str(), KAudioDriver::kSample3D);
    ASSERT_NE(p, 0);
    EXPECT_EQ(driver->SlotKind(p), KAudioDriver::kSample3D);
    driver->Play(p, false, true);
    EXPECT_FALSE(driver->IsPlaying(p));  // the stand-in plays nothing
    // The play did reach the device and was marked positional, even though nothing is heard.
    ASSERT_FALSE(Dev().Started().empty());
    EXPECT_TRUE(Dev().Started().back().positional);

    // A missing stream gives 0, unlike a missing sample, which still gets a slot.
    EXPECT_EQ(driver->Load(Path("missing.mp3").c_str(), KAudioDriver::kStream), 0);
    std::vector<int> streams;
    for (int i = 0; i < KAudioDriver::kStreamHandles; ++i) {
        streams.push_back(driver->Load(Path("bgm\\lobby.mp3").c_str(), KAudioDriver::kStream));
        ASSERT_NE(streams.back(), 0);
        // Each stream has to be playing to keep its handle; a stopped one can be taken over, as
        // the end of this test shows.
        driver->Play(streams.back(), true, false);
        EXPECT_TRUE(driver->IsPlaying(streams.back()));
    }
    EXPECT_EQ(driver->Load(Path("bgm\\lobby.mp3").c_str(), KAudioDriver::kStream), 0);  // all 8 busy
    driver->Stop(streams[3]);
    int again = driver->Load(Path("bgm\\lobby.mp3").c_str(), KAudioDriver::kStream);
    EXPECT_NE(again, 0);  // the paused stream's handle is reused
    driver->Unload(again);
}

// A failed start must not stop the game: Init still returns true and the driver exists without a
// device, so the calls below have to cope with a null one.
TEST(SoundStartup, FailureShowsTheLibraryTextAndLeavesSilence) {
    plat::ClearRecordedBoxes();
    plat::SetAudioStartupFailure("audio system unavailable");
    KSoundDevice device;
    EXPECT_TRUE(device.Init());
    // Cleared straight after use, because the setting is global and would make later devices fail
    // as well.
    plat::SetAudioStartupFailure("");
    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Miles Sound System");
    EXPECT_EQ(boxes[0].text, "audio system unavailable");
    KAudioDriver* driver = device.GetDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Device(), nullptr);
    KSoundManager manager;
    manager.Init(&device, "nowhere", "nowhere\\bgm");
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    manager.PlayBgm("lobby.mp3");
    manager.ResumeBgm(1);
    manager.SetBgmRate(52920);
    manager.ReleaseAll();
    // One box from the start-up and one for each missing file make 3. Files are still looked for
    // without a device, while the resume and rate calls add nothing.
    EXPECT_EQ(plat::RecordedBoxes().size(), 3u);  // plus the two missing files, nothing else
}

// ---- the sound manager --------------------------------------------------------------

class SoundManagerTest : public SoundTest {
protected:
    void SetUp() override {
        // Must come first: it sets dir and writes the files that the manager is pointed at.
        SoundTest::SetUp();
        // Leaves the base fixture's driver pointer null, so LoadPath and the base Dev() must not
        // be used in these tests.
        device.InitWith(std::move(driver));
        manager.Init(&device, dir, dir + "\\bgm");
    }
    KAudioDriver& Drv() { return *device.GetDriver(); }
    // Hides the base version, which would go through the moved-out pointer.
    plat::AudioDevice& Dev() { return *Drv().Device(); }
    // Declared before manager, which is given its address, so that it is destroyed after it.
    KSoundDevice device;
    KSoundManager manager;
};

// While a name's sound plays, another play of it starts no second voice; once the sound has ended,
// the same entry is played again.
TEST_F(SoundManagerTest, ASecondPlayWhilePlayingOnlySetsTheVolume) {
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 0.7f);
    int slot = manager.EffectSlot("lobby_ok");
    EXPECT_EQ(Dev().Started().size(), 1u);
    EXPECT_FLOAT_EQ(Drv().SlotVolume(slot), 0.7f);
    // The tone lasts 100 ms, so 200 ms is past its end.
    clock.Advance(200);  // the sound is over
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    EXPECT_EQ(Dev().Started().size(), 2u);
    EXPECT_EQ(manager.EffectCount(), 1u);
}

TEST_F(SoundManagerTest, TheNameIsTheKeyAndTheFileMattersOnlyFirst) {
    manager.PlayEffect("lobby_ok", "lobby_cancle.wav", 0, 0, 1.0f);
    // Longer than the 200 ms of lobby_cancle.wav, so the next call really starts a voice.
    clock.Advance(500);
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    auto started = Dev().Started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].name, Path("lobby_cancle.wav"));
    // The second file name was not even opened, because the entry under that key already had its
    // sound.
    EXPECT_FALSE(Drv().IsCached(Path("lobby_ok.wav")));
    // one voice per car from one file
    manager.PlayEffect("car_engine1_0", "car_engine1.wav", 1, 0, 1.0f);
    // A different name gets its own slot, so two cars can differ in rate while sharing one image.
    manager.PlayEffect("car_engine1_1", "car_engine1.wav", 1, 0, 1.0f);
    EXPECT_NE(manager.EffectSlot("car_engine1_0"), manager.EffectSlot("car_engine1_1"));
    // One read for lobby_cancle.wav and one for car_engine1.wav, which both cars share.
    EXPECT_EQ(Drv().FileReads(), 2);
    manager.SetEffectRate("car_engine1_1", 30000);
    EXPECT_EQ(Dev().Rate(Drv().SlotVoice(manager.EffectSlot("car_engine1_1"))), 30000);
    manager.StopEffect("car_engine1_0");
    EXPECT_FALSE(Drv().IsPlaying(manager.EffectSlot("car_engine1_0")));
    EXPECT_NE(manager.EffectSlot("car_engine1_0"), 0);  // stays loaded
    // an emoticon's sound, named with its own leading separator
    manager.PlayEffect("smile", "\\emot\\Smile.wav", 0, 0, 1.0f);
    EXPECT_TRUE(Drv().IsPlaying(manager.EffectSlot("smile")));
    EXPECT_TRUE(plat::RecordedBoxes().empty());
}

TEST_F(SoundManagerTest, MusicLoadsOnPlayStartsOnResumeAndTakesItsRate) {
    // Only loads the music; the sound begins with ResumeBgm, so callers need both, in this order.
    manager.PlayBgm("lobby.mp3");
    int slot = manager.BgmSlot();
    ASSERT_GT(slot, 0);
    EXPECT_FALSE(Drv().IsPlaying(slot));
    manager.ResumeBgm(1);
    EXPECT_TRUE(Drv().IsPlaying(slot));
    EXPECT_EQ(Dev().Started().back().loopCount, 0);
    manager.SetBgmRate(52920);
    EXPECT_EQ(Dev().Rate(Drv().SlotVoice(slot)), 52920);
    manager.ResumeBgm(1);  // already playing: not started again
    EXPECT_EQ(Dev().Started().size(), 1u);
    // Gives the slot back, after which -1 stands for no music.
    manager.StopBgm();
    EXPECT_EQ(manager.BgmSlot(), -1);
    EXPECT_TRUE(Drv().IsCached(Path("bgm\\lobby.mp3")));  // ages, reused if played again soon
}

TEST_F(SoundManagerTest, MusicSwitch) {
    // While the switch is off, PlayBgm loads nothing and ResumeBgm has nothing to start.
    manager.SetBgmOn(0);
    manager.PlayBgm("lobby.mp3");
    manager.ResumeBgm(1);
    EXPECT_EQ(manager.BgmSlot(), -1);
    EXPECT_TRUE(Dev().Started().empty());
    manager.SetBgmOn(1);
    manager.PlayBgm("lobby.mp3");
    manager.ResumeBgm(1);
    // Kept in a local, because the manager forgets the number when the switch goes off.
    int slot = manager.BgmSlot();
    manager.SetBgmOn(0);
    EXPECT_EQ(manager.BgmSlot(), -1);
    EXPECT_FALSE(Drv().IsPlaying(slot));
    // Switching back on does not bring the music back: a new PlayBgm and ResumeBgm are needed, and
    // the count of started voices stays at 1.
    manager.SetBgmOn(1);
    EXPECT_FALSE(Drv().IsPlaying(slot));
    EXPECT_EQ(Dev().Started().size(), 1u);
}

TEST_F(SoundManagerTest, EffectsSwitchSilencesAndReleases) {
    manager.PlayEffect("car_engine1_0", "car_engine1.wav", 1, 0, 1.0f);
    int slot = manager.EffectSlot("car_engine1_0");
    manager.SetEffectsOn(0);
    EXPECT_FALSE(Drv().IsPlaying(slot));
    // Switching off empties the list rather than muting it, so sounds must be loaded again
    // afterwards.
    EXPECT_EQ(manager.EffectCount(), 0u);
    // A play while off is dropped without adding an entry.
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    EXPECT_EQ(manager.EffectCount(), 0u);
    manager.SetEffectsOn(1);
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    EXPECT_TRUE(Drv().IsPlaying(manager.EffectSlot("lobby_ok")));
}

// Releasing the slots frees the music's slot too; a kept number would later
// stop and unload whatever sound got that slot next.
TEST_F(SoundManagerTest, ReleasingTheSlotsForgetsTheMusic) {
    for (int way = 0; way < 2; ++way) {
        manager.SetEffectsOn(1);
        manager.PlayBgm("lobby.mp3");
        manager.ResumeBgm(1);
        // The first pass releases the slots through the effects switch, the second through Reset.
        way == 0 ? manager.SetEffectsOn(0) : manager.Reset();
        EXPECT_EQ(manager.BgmSlot(), -1) << way;
        // Needed in the first pass, where the switch is still off and the effect would be ignored.
        manager.SetEffectsOn(1);
        manager.PlayEffect("car_engine1_0", "car_engine1.wav", 1, 0, 1.0f);
        int effect = manager.EffectSlot("car_engine1_0");
        EXPECT_EQ(effect, 1);  // the number the music had
        // With the music forgotten this has nothing to stop. Had the manager kept slot 1, it would
        // silence the car engine.
        manager.StopBgm();
        manager.PlayBgm("lobby.mp3");
        EXPECT_TRUE(Drv().IsPlaying(effect)) << way;
        EXPECT_EQ(Drv().SlotKind(effect), KAudioDriver::kSample2D);
        // Starts numbering again, so the music gets slot 1 in the second pass too.
        manager.Reset();
    }
}

TEST_F(SoundManagerTest, ResetEmptiesTheListAndTheNextPlayReloads) {
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    EXPECT_EQ(Drv().FileReads(), 1);
    manager.Reset();
    EXPECT_EQ(manager.EffectCount(), 0u);
    EXPECT_EQ(Drv().CachedImages(), 0u);
    manager.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    // Reset drops the image along with the entry, so the same file is read a second time.
    EXPECT_EQ(Drv().FileReads(), 2);
    EXPECT_EQ(manager.EffectCount(), 1u);
}

TEST_F(SoundManagerTest, AgeingAlwaysUsesTheLimit25) {
    manager.PlayBgm("lobby.mp3");
    manager.StopBgm();
    // The argument is ignored. Were 1 the limit, the image would be gone by the second call, and
    // were 1000 used below, it would survive that one.
    for (int i = 0; i < 25; ++i) manager.AgeCache(1);
    EXPECT_TRUE(Drv().IsCached(Path("bgm\\lobby.mp3")));
    manager.AgeCache(1000);
    EXPECT_FALSE(Drv().IsCached(Path("bgm\\lobby.mp3")));
}

TEST_F(SoundManagerTest, NothingHappensBeforeInit) {
    // A separate manager that is not given a device, unlike the fixture's own. Its calls must
    // return quietly and leave it empty.
    KSoundManager fresh;
    fresh.PlayEffect("lobby_ok", "lobby_ok.wav", 0, 0, 1.0f);
    fresh.PlayBgm("lobby.mp3");
    fresh.ResumeBgm(1);
    fresh.StopEffect("lobby_ok");
    EXPECT_EQ(fresh.EffectCount(), 0u);
    EXPECT_EQ(fresh.BgmSlot(), -1);
}

}  // namespace
