#pragma once
// A race client whose display draws into a recording canvas: every sprite
// (archive, animation, frame, anchor, plain or scaled), clipped gauge, text
// and minimap call, so the display's positions are checked without pixels. Its
// sounds go to the null audio device over a virtual clock (each step moves
// it 40 ms), from short tones written beside the test track; its lobby room
// is a fake with a chat edit.
#include "engine/graphics/KSprite.h"
#include "engine/sound/KAudioDriver.h"
#include "engine/sound/KSoundDevice.h"
#include "engine/sound/KSoundManager.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "race/display/HudCanvas.h"
#include "race/display/KUI.h"
#include "tests/fixtures/SoundFiles.h"
#include "tests/fixtures/SpriteWrite.h"
#include "tests/client/LobbyFixture.h"
#include "tests/race/RaceFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace displaytest {

struct Drawn {
    const KSprite* archive;
    std::string animation;
    int frame, x, y;
    bool scaled;
    float scale;
};

// The frames of the drawn sprites, in drawing order.
inline std::vector<int> Frames(const std::vector<Drawn>& d) {
    std::vector<int> out;
    for (const Drawn& x : d) out.push_back(x.frame);
    return out;
}

struct Written {
    int x, y;
    std::string text;
    u32 colour;
    int font, style;
};

struct Clip {
    std::string animation;
    int src[4], dst[4];
};

class Recorder final : public IHudCanvas {
public:
    void Sprite(KSprite* archive, const char* animation, int frame, int x, int y, Way way, float scale) override {
        sprites.push_back({archive, animation ? animation : "", frame, x, y, way == Way::Scaled, scale});
    }
    void Clipped(KSprite*, const char* animation, int frame, const int src[4], const int dst[4]) override {
        clips.push_back({animation, {src[0], src[1], src[2], src[3]}, {dst[0], dst[1], dst[2], dst[3]}});
    }
    void Text(int x, int y, const char* text, u32 colour, int fontSize, int style) override {
        texts.push_back({x, y, text, colour, fontSize, style});
    }
    void Minimap(KMap*, int x, int y) override { minimaps.push_back({x, y}); }
    // Every byte 7 pixels wide, the 14-pixel font 16 high.
    plat::Size TextExtent(const char* text, int fontSize) override {
        return {7 * static_cast<int>(std::strlen(text)), fontSize + 2};
    }
    void Line(int x1, int y1, int x2, int y2, u32 colour) override { lines.push_back({x1, y1, x2, y2, colour}); }
    struct Drawn1 {
        int x1, y1, x2, y2;
        u32 colour;
    };
    std::vector<Drawn1> lines;

    std::vector<Drawn> Of(const std::string& animation) const {
        std::vector<Drawn> out;
        for (const Drawn& d : sprites)
            if (d.animation == animation) out.push_back(d);
        return out;
    }
    // The texts as the player reads them: the coloured pass of each.
    std::vector<Written> Shown() const {
        std::vector<Written> out;
        for (const Written& t : texts)
            if (t.colour != 0) out.push_back(t);
        return out;
    }
    std::vector<Drawn> sprites;
    std::vector<Clip> clips;
    std::vector<Written> texts;
    std::vector<std::pair<int, int>> minimaps;
};

// The race page and the game room as the race reads them.
class FakeRoom final : public IRaceRoom {
public:
    explicit FakeRoom(CTitleManager& title) : title_(title) {}
    const PlayerInfo* SlotRecord(int slot) override { return &title_.roomSlots[slot]; }
    KSprite* SlotCarSprite(int) override { return nullptr; }
    const char* ChatText() override { return text.c_str(); }
    const char* ChatComposition() override { return composition.c_str(); }
    void ClearChat() override {
        text.clear();
        ++cleared;
    }
    void FocusChat() override { ++focused; }
    void ReleaseChat() override { ++released; }
    std::string text, composition;
    int cleared = 0, focused = 0, released = 0;

private:
    CTitleManager& title_;
};

inline const std::string& SoundDataDir() {
    static const std::string dir = [] {
        const std::string d = racetest::DataDir();
        const std::string sound = d + "/local/austr/sound";
        plat::MakeDirectories(sound + "/bgm");
        plat::MakeDirectories(sound + "/emot");
        for (const char* f : {"lobby_car.wav", "ui_ding.wav", "ui_dong.wav", "ui_cheer.wav", "ui_fail.wav",
                              "ui_reverse.wav", "emot/smile.wav", "ui_kickoff.wav", "ui_battle_ready.wav",
                              "soccer_finish.wav", "soccer_goal.wav"})
            fixtures::WriteFile(sound + "/" + f,
                                fixtures::PcmWav16(fixtures::Tone(2205, 22050, 440.0, 6000), 1, 22050));
        fixtures::WriteFile(sound + "/ui_start_cheer.mp3", fixtures::ToneMp3());
        fixtures::WriteFile(sound + "/bgm/bgm_0.mp3", fixtures::ToneMp3());
        return d;
    }();
    return dir;
}

// An animation of the tests' display archive: frames of ms each, the first
// naming a sound.
struct UiAnim {
    const char* name;
    int frames;
    u32 ms;
    const char* sound = "";
};

// The display's archive in the tests: only the animations whose timing the
// tests follow (the first-place banner, three frames of 0.5 s; the blink),
// and those a test adds.
inline void LoadTestUi(KSprite& ui, const std::vector<UiAnim>& more = {}) {
    fixtures::NriArchive a;
    a.palette = std::vector<std::uint32_t>(256, 0xFFFFFF);
    a.frames = {fixtures::MarkedImage(8, 8, 1, 2, 1)};
    std::vector<UiAnim> anims = {{"goal_1st", 3, 500}, {"minimap_my_pos", 2, 500}};
    anims.insert(anims.end(), more.begin(), more.end());
    for (const UiAnim& u : anims) {
        fixtures::NriAnimation anim{u.name, {}};
        for (int k = 0; k < u.frames; ++k) {
            fixtures::NriAnimFrame f;
            f.value = u.ms;
            f.parts = {{0, 0, 0, 0}};
            if (k == 0) f.tail = u.sound;
            anim.frames.push_back(f);
        }
        a.animations.push_back(anim);
    }
    const std::string bytes = fixtures::NriFile(a);
    ui.LoadBytes("ui.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), nullptr, 0);
}

struct DisplayRace : racetest::Client {
    explicit DisplayRace(std::vector<int> slots = {0, 1, 2}, int own = 1, const char* map = "track01",
                         const std::vector<UiAnim>& more = {})
        : racetest::Client(slots, own, 7, map) {
        SoundDataDir();
        device.InitWith(std::make_unique<KAudioDriver>(plat::OpenNullAudio()));
        m.sound = std::make_unique<KSoundManager>();
        m.sound->Init(&device, m.resources.get());
        m.sound->SetBgmOn(1);
        LoadTestUi(ui, more);
        m.uiArchive = &ui;
        m.itemArchive = &item;
        m.objectArchive = &ob;
        m.title->lobbySprite = &lobby;
        scene->Ctx().room = &room;
    }
    ~DisplayRace() {
        // The archives are the test's, not the client manager's to free.
        m.title->lobbySprite = nullptr;
        m.uiArchive = m.itemArchive = m.objectArchive = nullptr;
        scene->Ctx().room = nullptr;
        m.scene->Reset();
        m.sound.reset();
    }
    KUI& Ui() { return *scene->Display(); }
    Recorder Paint() {
        Recorder r;
        Ui().Paint(r);
        return r;
    }
    // One GAME step, the clock moving with it.
    void Tick() {
        clock.Advance(40);
        m.SetLastStepTime(plat::NowMs());
        Step();
    }
    // The files the null device started since the last call, by name.
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        plat::AudioDevice* d = device.GetDriver()->Device();
        for (const plat::StartedSound& s : d->Started()) {
            const std::size_t cut = s.name.find_last_of("\\/");
            out.push_back(cut == std::string::npos ? s.name : s.name.substr(cut + 1));
        }
        d->ClearStarted();
        return out;
    }

    plat::VirtualClock clock{100000};
    plat::ScopedClock scoped{clock};
    KSoundDevice device;
    KSprite ui, item, ob, lobby;
    FakeRoom room{*m.title};
};

// The car ranked next after `car` (after rank 8 comes 1), other than it; 255
// for none.
inline u8 RankedAfter(const CGameScene& scene, u8 car) {
    const s32 rank = scene.GetRankOfCar(car);
    for (s32 k = 1; k < 8; ++k) {
        const u8 id = scene.GetCarIdAtRank((rank - 1 + k) % 8 + 1);
        if (id != 255 && id != car) return id;
    }
    return 255;
}

}  // namespace displaytest
