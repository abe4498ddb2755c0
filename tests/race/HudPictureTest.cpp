// The in-race display's texts come from pictures recorded once (the rank
// names, the chat lines and the input line, the result table's names): the
// frames must be exactly those of the texts drawn pass by pass, as they were
// drawn before the pictures, on any background, while the texts change,
// blink, move and slide off the screen.
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KViewport.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "tests/race/DisplayFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using displaytest::DisplayRace;

// Two renderers on the null display: one drawing every text pass by pass
// (the reference), one from its pictures.
struct Views {
    explicit Views(plat::PixelFormat format) {
        plat::SetDisplay(display.get());
        plat::ForceMode(plat::ModeOf(format));
        for (int i = 0; i < 2; ++i) {
            ok = renderer[i].Init(nullptr, 1, 640, 480, "") && ok;
            viewport[i].Setup(&renderer[i], nullptr, nullptr, 1.5707964f);
        }
        renderer[0].UseTextPictures(false);
    }
    ~Views() {
        plat::ForceMode(std::nullopt);
        plat::SetDisplay(nullptr);
    }
    // The display over the same background in both; true when the frames match.
    bool Same(KUI& ui, int frame, std::string* where) {
        for (int i = 0; i < 2; ++i) {
            plat::Surface& t = renderer[i].RenderTarget();
            // Black, bands of colour, and a pattern that moves from frame to frame.
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    t.SetPixel(x, y, x < 100 ? 0 : plat::Rgb((x * 7 + frame) & 255, (y * 5) & 255, (x ^ y) & 255));
            ui.Render(&viewport[i]);
        }
        const plat::Surface &a = renderer[0].RenderTarget(), &b = renderer[1].RenderTarget();
        // Text ink where the chat lines and the rank names are.
        for (int y = 20; y < 200; ++y)
            for (int x = 15; x < 300; ++x)
                ink += a.GetPixel(x, y) != (x < 100 ? 0 : plat::PixelToColor(a.Format(), plat::ColorToPixel(a.Format(),
                           plat::Rgb((x * 7 + frame) & 255, (y * 5) & 255, (x ^ y) & 255))));
        if (std::memcmp(a.Data(), b.Data(), a.ByteSize()) == 0) return true;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (a.GetRaw(x, y) != b.GetRaw(x, y)) {
                    *where = "pixel " + std::to_string(x) + "," + std::to_string(y);
                    return false;
                }
        return false;
    }
    std::unique_ptr<plat::Display> display = plat::CreateNullDisplay();
    KRenderer renderer[2];
    KViewport viewport[2];
    bool ok = true;
    long ink = 0;
};

ChatLine Line(const std::string& text, s32 kind) {
    ChatLine l;
    l.used = 1;
    l.secondsToLive = 5;
    l.colourKind = kind;
    SetChatLineText(l, text.c_str());
    return l;
}

TEST(HudPictures, FramesMatchTheTextsDrawnPassByPass) {
    for (plat::PixelFormat format : {plat::PixelFormat::Xrgb8888, plat::PixelFormat::Rgb565}) {
        SCOPED_TRACE(static_cast<int>(format));
        Views views(format);
        ASSERT_TRUE(views.ok);
        DisplayRace d{{0, 1, 2, 3}, 1};
        std::snprintf(d.m.title->roomSlots[2].nickname, sizeof d.m.title->roomSlots[2].nickname, "%s",
                      plat::KR("달리는 사람").c_str());
        d.Start();
        for (int i = 0; i < 260; ++i) d.Tick();
        KUI& ui = d.Ui();
        const std::string lines[] = {"gg", plat::KR("좋은 경기!"), "watch the bend", "boost ready", "see you"};
        std::string where;
        int frame = 0;
        // Chat lines arriving and expiring, the input line typed and blinking.
        d.m.raceChatOpen = 1;
        for (int k = 0; k < 5; ++k) {
            ui.AddChatLine(Line(lines[k], 1 + k));
            d.room.text = std::string("typing ") + lines[k];
            for (int step = 0; step < 12; ++step, ++frame) {
                d.Tick();
                ASSERT_TRUE(views.Same(ui, frame, &where)) << "racing, frame " << frame << ": " << where;
            }
        }
        // The standings: the banner, then the table sliding in from the right.
        std::vector<u8> standings{3};
        for (u8 car : {2, 1, 0})
            for (u8 b : {car, u8(100), u8(0), u8(0xC4), u8(9), u8(0), u8(0), u8(5), u8(3)}) standings.push_back(b);
        for (u8 b : {0, 5, 100, 0, 0xFE, 10, 0}) standings.push_back(b);
        d.Deliver(GameMessage::RaceStandings, standings);
        for (int step = 0; step < 140; ++step, ++frame) {
            d.Tick();
            if (step % 3) continue;
            ASSERT_TRUE(views.Same(ui, frame, &where)) << "results, frame " << frame << ": " << where;
        }
        EXPECT_GT(ui.finishClock, 5.0f);
        EXPECT_GT(views.ink, 20000);  // the texts were there to compare
    }
}

}  // namespace
