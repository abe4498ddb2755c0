// The generated data tree's stand-in pictures as a player reads them: each
// background keeps free what its dialogs draw there (their control tables,
// strip buttons and painted areas, lobbyui/DialogLayout.h), places all its
// titles and labels, and follows a moved control; each strip tells its
// frames apart and carries its words unless the client draws its own; the
// race's banners carry their words and leave the race in view; the soccer
// result's goal lists read on their side panels.
#include "engine/graphics/KSprite.h"
#include "lobbyui/LobbyDialogs.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "race/display/KUI_Match.h"
#include "tests/fixtures/DataTree.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/LobbyBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using plat::Rect;

std::string Show(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The layouts by their background file.
std::map<std::string, std::vector<const DialogLayout*>> ByBackground() {
    std::map<std::string, std::vector<const DialogLayout*>> out;
    for (const DialogLayout* l : LobbyDialogLayouts()) out[l->background].push_back(l);
    return out;
}

const fixtures::LobbyBitmap* Bitmap(const std::vector<fixtures::LobbyBitmap>& all, const char* file) {
    for (const fixtures::LobbyBitmap& b : all)
        if (std::strcmp(b.file, file) == 0) return &b;
    return nullptr;
}

plat::Surface Decode(const std::string& bmp) {
    plat::Surface s;
    EXPECT_TRUE(plat::ReadBmp(reinterpret_cast<const u8*>(bmp.data()), bmp.size(), plat::PixelFormat::Xrgb8888, s));
    return s;
}

// What a dialog covers of its background, found from its layout and the
// written strips: every control row, a strip button by its corner and one
// frame of its strip (three frames), every painted area (a mark by where
// the generator's art lies).
std::vector<Rect> Covered(const DialogLayout& layout, const std::vector<fixtures::LobbyBitmap>& bitmaps) {
    std::vector<Rect> out;
    auto button = [&](const HoverButtonRow& b) {
        const fixtures::LobbyBitmap* strip = Bitmap(bitmaps, b.bitmap);
        if (!strip) return b.rect;
        const plat::Surface s = Decode(strip->bytes);
        return Rect::FromSize(b.rect.left, b.rect.top, s.Width() / 3, s.Height());
    };
    for (const plat::ui::ControlRow& row : layout.controls->controls) {
        Rect r = row.rect;
        for (const HoverButtonRow& b : layout.buttons)
            if (b.id == row.id) r = button(b);
        out.push_back(r);
    }
    for (const HoverButtonRow& b : layout.buttons) out.push_back(button(b));
    for (const PaintedArea& a : layout.painted) {
        Rect r = a.rect;
        if (a.kind == PaintedArea::Kind::Mark) r = r.Union(fixtures::LobbyMarkArea(a.name, {a.rect.left, a.rect.top}));
        out.push_back(r);
    }
    return out;
}

TEST(StandInPictures, EveryBackgroundKeepsWhatItsDialogsDrawFreeAndPlacesAllItsWords) {
    const std::vector<fixtures::LobbyBitmap>& bitmaps = fixtures::LobbyBitmaps();
    const auto groups = ByBackground();
    ASSERT_GE(groups.size(), 25u);  // ten pages less the race's, sixteen popups and the web shop, two sharing one
    for (const auto& [file, layouts] : groups) {
        SCOPED_TRACE(file);
        const fixtures::LobbyBackgroundArt art = fixtures::DrawLobbyBackground(file, layouts);
        EXPECT_TRUE(art.unplaced.empty()) << art.unplaced.front();
        const fixtures::LobbyBitmap* written = Bitmap(bitmaps, file.c_str());
        ASSERT_NE(written, nullptr) << "not in the tree";
        const plat::Surface s = Decode(written->bytes);
        ASSERT_EQ(s.Width(), layouts.front()->controls->size.cx);
        ASSERT_EQ(s.Height(), layouts.front()->controls->size.cy);
        for (const DialogLayout* layout : layouts)
            for (const Rect& covered : Covered(*layout, bitmaps)) {
                for (const Rect& ink : art.inks)
                    EXPECT_TRUE(ink.Intersect(covered).IsEmpty()) << "words at " << Show(ink) << " under " << Show(covered);
                // The words are white: no white pixel lies where the client draws.
                const Rect inside = covered.Intersect(s.Bounds());
                int white = 0;
                for (int y = inside.top; y < inside.bottom; ++y)
                    for (int x = inside.left; x < inside.right; ++x) white += s.GetPixel(x, y) == 0xFFFFFF;
                EXPECT_EQ(white, 0) << Show(covered);
            }
    }
}

// A control moved onto the channel page's title takes the title's place:
// the title goes to the next free one.
TEST(StandInPictures, AMovedControlMovesTheFreeAreaWithIt) {
    const DialogLayout* channel = nullptr;
    for (const DialogLayout* l : LobbyDialogLayouts())
        if (std::strcmp(l->background, "bg_channel.bmp") == 0) channel = l;
    ASSERT_NE(channel, nullptr);
    const DialogLayout* one[] = {channel};
    const fixtures::LobbyBackgroundArt before = fixtures::DrawLobbyBackground("bg_channel.bmp", one);
    ASSERT_TRUE(before.unplaced.empty());
    ASSERT_FALSE(before.inks.empty());
    const Rect title = before.inks.front();  // the title comes first

    std::vector<plat::ui::ControlRow> rows(channel->controls->controls.begin(), channel->controls->controls.end());
    rows.push_back({4242, plat::ui::ControlKind::ListView, {title.left - 2, title.top - 2, title.right + 2, title.bottom + 2},
                    0, true, ""});
    plat::ui::DialogTemplate moved = *channel->controls;
    moved.controls = rows;
    const DialogLayout changed{channel->background, &moved, channel->buttons, channel->painted};
    const DialogLayout* other[] = {&changed};
    const fixtures::LobbyBackgroundArt after = fixtures::DrawLobbyBackground("bg_channel.bmp", other);
    EXPECT_TRUE(after.unplaced.empty()) << after.unplaced.front();
    ASSERT_FALSE(after.inks.empty());
    EXPECT_NE(after.inks.front(), title);
    for (const Rect& ink : after.inks) EXPECT_TRUE(ink.Intersect(rows.back().rect).IsEmpty()) << Show(ink);
}

// A player's name is drawn from the left of its field, whatever its
// length: the words (or the level icon) that say whose it is come before it,
// above it or to its left, so nothing has to read on from its last letter.
TEST(StandInPictures, ADrawnNameIsLabelledBeforeItsField) {
    int names = 0;
    for (const auto& [file, layouts] : ByBackground()) {
        const fixtures::LobbyBackgroundArt art = fixtures::DrawLobbyBackground(file, layouts);
        for (const DialogLayout* layout : layouts)
            for (const PaintedArea& a : layout->painted) {
                if (a.kind != PaintedArea::Kind::Text || (std::strcmp(a.name, "name") && std::strcmp(a.name, "inviter")))
                    continue;
                SCOPED_TRACE(file + " " + a.name);
                ++names;
                std::vector<Rect> before = art.inks;
                for (const PaintedArea& m : layout->painted)
                    if (m.kind == PaintedArea::Kind::Mark) before.push_back(fixtures::LobbyMarkArea(m.name, {m.rect.left, m.rect.top}));
                bool labelled = false;
                for (const Rect& ink : before) {
                    const bool above = ink.bottom <= a.rect.top && ink.bottom >= a.rect.top - 16 &&
                                       ink.left < a.rect.right && ink.right > a.rect.left;
                    const bool left = ink.right <= a.rect.left && ink.right >= a.rect.left - 16 &&
                                      ink.top < a.rect.bottom && ink.bottom > a.rect.top;
                    labelled = labelled || above || left;
                }
                EXPECT_TRUE(labelled) << "at " << Show(a.rect);
            }
    }
    EXPECT_GE(names, 6);  // the invitation, its refusal, the invite request, the expulsion popups, the profile
}

// The invite request shows over the invite list, whose buttons stay in view
// below it: the two are told apart by their colours.
TEST(StandInPictures, TheInviteRequestIsColouredApartFromTheListUnderIt) {
    // The body's colour: the mean of the free column inside the right frame.
    auto mean = [](const char* file) {
        const fixtures::LobbyBitmap* b = Bitmap(fixtures::LobbyBitmaps(), file);
        EXPECT_NE(b, nullptr) << file;
        long sum[3] = {};
        if (!b) return std::vector<long>(3);
        const plat::Surface s = Decode(b->bytes);
        for (int y = 4; y < s.Height() - 4; ++y)
            for (int k = 0; k < 3; ++k) sum[k] += (s.GetPixel(s.Width() - 6, y) >> (16 - 8 * k)) & 0xFF;
        const long n = s.Height() - 8;
        return std::vector<long>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    const std::vector<long> request = mean("bg_inviterequest.bmp"), list = mean("bg_invitelist.bmp");
    long apart = 0;
    for (int k = 0; k < 3; ++k) apart += std::abs(request[k] - list[k]);
    EXPECT_GE(apart, 48) << request[0] << "," << request[1] << "," << request[2] << " over " << list[0] << ","
                         << list[1] << "," << list[2];
}

// The strips whose labels (or items) the client draws on them carry none.
const std::set<std::string> kClientLabelled = {
    "btn_class.bmp",        "btn_carlist.bmp",    "btn_shopslot.bmp",           "btn_myitemslot.bmp",
    "btn_checkslot.bmp",    "btn_carchoice.bmp",  "btn_emotshop_shopslot.bmp",  "btn_emotshop_attachslot.bmp",
    "btn_emotshop_myslot.bmp", "btn_partslistN.bmp", "btn_partslistA.bmp",     "btn_roomnormal.bmp",
};

TEST(StandInPictures, StripsTellTheirFramesApartAndCarryWordsOnlyWhereTheClientDrawsNone) {
    int labelled = 0;
    for (const fixtures::LobbyBitmap& b : fixtures::LobbyBitmaps()) {
        const plat::Size frame = fixtures::LobbyStripFrame(b.file);
        if (frame.cx <= 0) continue;  // a background or an icon list
        SCOPED_TRACE(b.file);
        const plat::Surface s = Decode(b.bytes);
        const int frames = s.Width() / frame.cx;
        ASSERT_GE(frames, 3);
        std::set<u32> bodies;
        for (int f = 0; f < frames; ++f) bodies.insert(s.GetPixel(f * frame.cx + 3, frame.cy / 2));
        EXPECT_EQ(static_cast<int>(bodies.size()), frames) << "frames alike";
        int white = 0;  // the words and symbols, inside the first frame's rims
        for (int y = 3; y < frame.cy - 3; ++y)
            for (int x = 3; x < frame.cx - 3; ++x) white += s.GetPixel(x, y) == 0xFFFFFF;
        if (kClientLabelled.count(b.file)) {
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_GT(white, 3);
            ++labelled;
        }
    }
    EXPECT_GE(labelled, 60);
}

// The level icons as a player reads them in a list: image i carries the
// number i (the client draws image = level), its digits and their outline
// on the disc, and no pixel of the icon near the magenta the image list
// keys out (such a pixel is drawn, a pink speck on the list).
TEST(StandInPictures, LevelIconsReadTheirLevelOnTheirDiscWithNothingNearTheKey) {
    constexpr u32 kKey = 0xFF00FF;
    const fixtures::LobbyBitmap* b = Bitmap(fixtures::LobbyBitmaps(), "icons_level.bmp");
    ASSERT_NE(b, nullptr);
    const plat::Surface s = Decode(b->bytes);
    constexpr int kSize = 16, kLevels = 22;
    ASSERT_EQ(s.Width(), kSize * kLevels);
    ASSERT_EQ(s.Height(), kSize);
    auto channel = [](u32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    auto nearKey = [&](u32 c) {
        const int dr = 255 - channel(c, 16), dg = channel(c, 8), db = 255 - channel(c, 0);
        return c != kKey && dr * dr + dg * dg + db * db < 150 * 150;
    };
    auto ink = [&](u32 c) { return channel(c, 16) >= 0xF0 && channel(c, 8) >= 0xF0 && channel(c, 0) >= 0xF0; };
    // The digits of an icon, left to right: the runs of columns with ink,
    // each cut to its ink's rows.
    using Mask = std::vector<std::string>;
    auto digits = [&](int icon) {
        std::vector<Mask> out;
        auto column = [&](int x) {
            for (int y = 0; y < kSize; ++y)
                if (ink(s.GetPixel(icon * kSize + x, y))) return true;
            return false;
        };
        for (int x = 0; x < kSize;) {
            if (!column(x)) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < kSize && column(x)) ++x;
            Mask rows;
            for (int y = 0; y < kSize; ++y) {
                std::string row;
                for (int cx = from; cx < x; ++cx) row += ink(s.GetPixel(icon * kSize + cx, y)) ? '#' : '.';
                if (row.find('#') != std::string::npos) rows.push_back(row);
            }
            out.push_back(rows);
        }
        return out;
    };
    std::map<char, Mask> shapes;  // each digit as the one-digit icons show it
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        int specks = 0, spilled = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const u32 c = s.GetPixel(level * kSize + x, y);
                specks += nearKey(c);
                // The digits' ink lies two pixels inside the disc: their
                // outline and edges are on it, never on the key.
                if (!ink(c)) continue;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        const bool off = nx < 0 || ny < 0 || nx >= kSize || ny >= kSize;
                        spilled += off || s.GetPixel(level * kSize + nx, ny) == kKey;
                    }
            }
        EXPECT_EQ(specks, 0);
        EXPECT_EQ(spilled, 0);
        const std::string number = std::to_string(level);
        const std::vector<Mask> shown = digits(level);
        ASSERT_EQ(shown.size(), number.size());
        if (level < 10) {
            shapes[number[0]] = shown[0];
            continue;
        }
        for (std::size_t k = 0; k < number.size(); ++k)
            EXPECT_EQ(shown[k], shapes[number[k]]) << "digit " << k << " is not " << number[k];
    }
}

// Where a banner's frame lies when drawn where the display draws it (its
// anchor's point), how many of its pixels are the words' white, and how
// many are drawn at all.
struct Drawn {
    Rect box;
    int white = 0;
    int opaque = 0;
};

Drawn DrawFrame(KSprite& sprite, const char* name, int frame, int x, int y) {
    plat::Surface screen(640, 480, plat::PixelFormat::Xrgb8888);
    plat::Canvas dc(&screen);
    sprite.DrawToDC(&dc, name, frame, x, y);
    Drawn d;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) {
            const u32 c = screen.GetPixel(px, py);
            if (c) d.box = d.box.Union(Rect::FromSize(px, py, 1, 1));
            d.white += c == 0xFFFFFF;
            d.opaque += c != 0;
        }
    return d;
}

TEST(StandInPictures, RaceBannersCarryTheirWordsAndLeaveTheRaceInView) {
    fixtures::ScratchDir dir("pdbanners.");
    ASSERT_TRUE(fixtures::WriteDataTree(dir.path()));
    KSprite ui;
    ASSERT_TRUE(ui.Load((dir.path() + "/data/local/austr/spr/ui.nri").c_str(), nullptr, 0));
    struct Banner {
        const char* name;
        int x, y;  // where the display draws it
    };
    const Banner banners[] = {
        // The first place's and the goal's pictures are drawn at the screen's corner.
        {"goal_1st", 0, 0},          {"soccer_goal_win", 0, 0}, {"soccer_goal_lose", 0, 0},
        {"goal_2nd", 310, 200},      {"goal_6th", 310, 200},    {"goal_failed", 310, 200},
        {"soccer_timeout", 310, 200}, {"soccer_gameover", 310, 200}, {"game_reverse", 230, 200},
        {"team_result_state", 320, 121}, {"soccer_kick_off", 320, 220}, {"battle_ready", 320, 220},
    };
    for (const Banner& b : banners) {
        SCOPED_TRACE(b.name);
        const int frames = ui.GetFrameCount(b.name);
        ASSERT_GT(frames, 0);
        for (int f = 0; f < frames; ++f) {
            const Drawn d = DrawFrame(ui, b.name, f, b.x, b.y);
            EXPECT_GT(d.white, 40) << "frame " << f << " carries no words";
            EXPECT_LE(d.box.Width() * d.box.Height(), 640 * 480 / 4) << "frame " << f << " covers " << Show(d.box);
            EXPECT_EQ(d.box.Intersect({0, 0, 640, 480}), d.box) << "frame " << f << " leaves the screen";
        }
    }
    // The draw: its own words, apart from the win's and the loss's.
    EXPECT_NE(DrawFrame(ui, "team_result_state", 2, 320, 121).white, DrawFrame(ui, "team_result_state", 0, 320, 121).white);
}

// The loading pictures, drawn where the client draws them (at the frame's
// corner), fill the whole frame and carry their words: no part of the
// frame before them shows while a race loads.
TEST(StandInPictures, TheLoadingPicturesFillTheFrameFromItsCorner) {
    fixtures::ScratchDir dir("pdloading.");
    ASSERT_TRUE(fixtures::WriteDataTree(dir.path()));
    KSprite loading;
    ASSERT_TRUE(loading.Load((dir.path() + "/data/local/austr/spr/loadsplsh.nri").c_str(), nullptr, 0));
    const int frames = loading.GetFrameCount("load");
    ASSERT_GE(frames, 1);
    for (int f = 0; f < frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Drawn d = DrawFrame(loading, "load", f, 0, 0);
        EXPECT_EQ(d.box, (Rect{0, 0, 640, 480}));
        EXPECT_EQ(d.opaque, 640 * 480);
        EXPECT_GT(d.white, 400) << "no words";
    }
}

// The in-race display's panels hold what the display draws on them (at the
// points where it draws both), on a backing of their own: the race behind
// them (the barrier's white, another car's energy bar) never shows through
// the digits a player reads, and the battle's own energy, drawn from below
// the screen, lands in the item panel apart from the item pictures.
TEST(StandInPictures, RaceDisplayPanelsAreBackedAndHoldWhatIsDrawnOnThem) {
    fixtures::ScratchDir dir("pdpanels.");
    ASSERT_TRUE(fixtures::WriteDataTree(dir.path()));
    std::map<std::string, KSprite> archives;
    for (const char* name : {"ui", "item", "battle"})
        ASSERT_TRUE(archives[name].Load((dir.path() + "/data/local/austr/spr/" + name + ".nri").c_str(), nullptr, 0));
    struct At {
        const char* archive;
        const char* name;
        int frame, x, y;
    };
    struct Case {
        At panel;
        std::vector<At> held;
    };
    const int team = 320, row = 52;  // the team result's panel arrived; the result table's first row
    const Case cases[] = {
        {{"ui", "panel_lap", 0, 10, 350}, {{"ui", "font_lap", 8, 75, 370}, {"ui", "font_lap", 3, 107, 370}}},
        {{"ui", "panel_dashboard", 0, 480, 362},
         {{"ui", "panel_dashboard_bar", 20, 480, 362}, {"ui", "font_dashboard", 8, 548, 420}, {"ui", "font_dashboard", 8, 578, 420}}},
        {{"ui", "panel_time", 0, 465, 10}, {{"ui", "font_lap", 8, 480, 48}, {"ui", "font_lap", 8, 586, 48}}},
        {{"ui", "panel_time", 0, 465, 395}, {{"ui", "font_lap", 8, 480, 430}, {"ui", "font_lap", 8, 586, 430}}},
        {{"ui", "panel_myrank", 0, 280, 10}, {{"ui", "font_rank", 7, 310, 40}}},
        {{"ui", "panel_item", 0, 10, 401},
         {{"item", "item_1", 0, 37, 431}, {"item", "item_132", 1, 196, 431}, {"ui", "panel_item", 1, 37, 431},
          {"ui", "game_itemdelay", 0, 9, 462}, {"ui", "game_itemdelaygage", 0, 47, 464},
          {"battle", "energy_red", 3, 60, 500}, {"battle", "energy_blue", 0, 60, 500}, {"battle", "font", 9, 60, 500}}},
        {{"ui", "team_panel", 0, team, 275},
         {{"ui", "team_result_font", 8, team - 110, 265}, {"ui", "team_result_font", 8, team + 66 + 44, 265},
          {"ui", "game_two_operator", 0, team + 8, 336}, {"ui", "font_dashboard", 8, team + 32 + 45, 327},
          {"ui", "game_two_operator", 1, team + 8, 366}, {"ui", "font_dashboard", 8, team + 16, 357},
          {"ui", "font_dashboard", 8, team + 16 + 60, 357}}},
        {{"ui", "team_panel", 1, 70, 275}, {}},
        {{"ui", "team_panel", 2, 570, 275}, {}},
        {{"ui", "soccer_team_panel", 0, 60, 50}, {{"ui", "team_result_font", 8, 180, 50}, {"ui", "team_result_font", 8, 235, 50}}},
        {{"ui", "soccer_team_panel", 1, 570, 50}, {{"ui", "team_result_font", 8, 410, 50}, {"ui", "team_result_font", 8, 465, 50}}},
        {{"ui", "game_result_panel", 1, 81, row - 12},
         {{"ui", "font_lap", 8, 81 + 170, row + 8}, {"ui", "font_lap", 8, 81 + 170 + 14 * 7, row + 8},
          {"ui", "game_two_operator", 0, 81 + 315, row + 16}, {"ui", "font_lap", 8, 81 + 372 + 15 * 3, row + 8},
          {"ui", "game_pd", 0, 81 + 435, row + 13}}},
    };
    auto draw = [&](const At& a) { return DrawFrame(archives[a.archive], a.name, a.frame, a.x, a.y); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel.name) + " frame " + std::to_string(c.panel.frame));
        const Drawn panel = draw(c.panel);
        ASSERT_GT(panel.opaque, 0);
        EXPECT_EQ(panel.opaque, panel.box.Width() * panel.box.Height()) << "see-through inside " << Show(panel.box);
        EXPECT_EQ(panel.box.Intersect({0, 0, 640, 480}), panel.box) << Show(panel.box);
        for (const At& h : c.held) {
            const Drawn d = draw(h);
            ASSERT_GT(d.opaque, 0) << h.name;
            EXPECT_EQ(d.box.Intersect(panel.box), d.box) << h.name << " at " << Show(d.box) << " off " << Show(panel.box);
        }
    }
    // The battle's energy and hits beside the item pictures, not over them;
    // the lap panel ends above the item panel.
    for (const char* energy : {"energy_red", "font"})
        for (int j = 0; j < 4; ++j) {
            const Rect picture = draw({"item", "item_1", 0, 37 + 53 * j, 431}).box;
            EXPECT_TRUE(draw({"battle", energy, 3, 60, 500}).box.Intersect(picture).IsEmpty()) << energy << " over slot " << j;
        }
    EXPECT_TRUE(draw({"ui", "panel_lap", 0, 10, 350}).box.Intersect(draw({"ui", "panel_item", 0, 10, 401}).box).IsEmpty());
}

// Contrast of two colours as a reader's eye weighs them (the ratio of
// their relative luminances, each plus 0.05): 1 for alike, 21 for black on white.
double Contrast(u32 a, u32 b) {
    auto luminance = [](u32 rgb) {
        auto channel = [](u32 v) {
            const double c = v / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) + 0.0722 * channel(rgb & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The soccer result's goal lists: names in either team's colour (an own goal
// lists its scorer, in his own team's colour, on the other side) with a
// black outline of one pixel. Where a list lies, its side panel's backing
// sets the outline apart from it, so a name's shape reads, and each colour
// too: a near-black backing swallowed the outline, and the blue with it.
TEST(StandInPictures, TheGoalListsReadOnTheirSidePanels) {
    fixtures::ScratchDir dir("pdgoallists.");
    ASSERT_TRUE(fixtures::WriteDataTree(dir.path()));
    KSprite ui;
    ASSERT_TRUE(ui.Load((dir.path() + "/data/local/austr/spr/ui.nri").c_str(), nullptr, 0));
    struct Side {
        int frame, x, y;  // where the display draws the panel
        int column;       // and the list's names
    };
    const Side sides[] = {{1, 70, 275, 25}, {2, 570, 275, 525}};
    // Nine entries of 20 rows from y 200, each name up to 100 pixels wide.
    const Rect list = Rect::FromSize(0, 200, 100, 180);
    for (const Side& side : sides) {
        SCOPED_TRACE("team_panel frame " + std::to_string(side.frame));
        plat::Surface screen(640, 480, plat::PixelFormat::Xrgb8888);
        plat::Canvas dc(&screen);
        ui.DrawToDC(&dc, "team_panel", side.frame, side.x, side.y);
        std::set<u32> backing;
        for (int y = list.top; y < list.bottom; ++y)
            for (int x = side.column; x < side.column + list.Width(); ++x) backing.insert(screen.GetPixel(x, y));
        for (u32 c : backing) {
            char rgb[8];
            std::snprintf(rgb, sizeof rgb, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
            SCOPED_TRACE(std::string("backing ") + rgb);
            EXPECT_GE(Contrast(c, 0x000000), 7.0) << "the names' outline is lost on the backing";
            EXPECT_GE(Contrast(c, KUI_Match::kRed), 3.0);
            EXPECT_GE(Contrast(c, KUI_Match::kBlue), 3.0);
        }
    }
}

}  // namespace
