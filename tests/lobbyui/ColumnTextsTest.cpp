// The lists' fixed texts measured against their columns, with the face the
// generated text table names in PD_FONT at the frame's 12-pixel size. The
// game was laid out for the Korean system face of its days: a Hangul
// syllable 12 pixels wide, a Latin letter, digit or blank 6. Wherever a text
// fitted its column with that face, it must fit with ours; a text that did
// not fit even then would be cut as it was, and be listed here.
#include "tests/fixtures/EngineData.h"

#include "platform/Cp949.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Where a list draws a text in a column of the given width (the list
// controls narrow each rectangle by the width of one blank).
enum class Cell { Header, Label, SubItem };

struct Column {
    const char* list;
    int width;
    int icon;  // the row image before a label (0: none)
    std::vector<std::string> headerKeys;
    std::vector<std::string> cellTexts;  // UTF-8
};

int Space(Cell cell, int width, int icon, int blank) {
    switch (cell) {
    case Cell::Header: return width - 2 * blank;
    case Cell::Label: return width - icon - blank / 2 - blank;
    case Cell::SubItem: return width - 2 * blank;
    }
    return width;
}

// The width in the Korean system face the lists were laid out for: 12 for a
// double-byte character, 6 for a single byte.
int SystemFaceWidth(const std::string& cp949) {
    int w = 0;
    for (std::size_t i = 0; i < cp949.size();) {
        const std::size_t n = plat::Cp949CharLen(cp949, i);
        w += n == 2 ? 12 : 6;
        i += n;
    }
    return w;
}

struct Measured {
    std::string where;  // "list column: text"
    bool fitsLayout;
    bool fitsOurs;
    int ours, laidOut, roomOurs, roomLaidOut;
};

class ColumnTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The table's texts are CP949; the test reads and names them in UTF-8.
        for (const auto& [key, text] : fixtures::EngineTreeTexts()) texts_[key] = plat::Cp949ToUtf8(text);
        ASSERT_TRUE(texts_.count("PD_FONT"));
        font_ = plat::CreateFont(plat::Utf8ToCp949(texts_["PD_FONT"]), 12, 400);
        ASSERT_NE(font_, nullptr);
    }

    std::string Text(const std::string& key) {
        EXPECT_TRUE(texts_.count(key)) << key;
        return texts_[key];
    }

    std::vector<Measured> MeasureAll() {
        // The room kind: "[%s]" of the mode, and for races the item kind too.
        std::vector<std::string> kinds = {"[" + Text("PD_FOOTBALL") + "]", "[" + Text("PD_BATTLE") + "]"};
        for (const char* team : {"PD_SINGLE", "PD_TEAM"})
            for (const char* item : {"PD_GAMETYPE_NOITEM", "PD_GAMETYPE_ITEM", "PD_GAMETYPE_ITEM_DUNGBOMB",
                                     "PD_GAMETYPE_ITEM_MISSLE"})
                kinds.push_back("[" + Text(team) + "][" + Text(item) + "]");
        std::vector<std::string> roomNames, carNames, mapNames, mapLevels;
        for (const auto& [key, text] : texts_) {
            if (key.rfind("PD_ROOM_NAME_", 0) == 0) roomNames.push_back(text);
            if (key.rfind("CAR_NAME_", 0) == 0) carNames.push_back(text);
            if (key.rfind("MAP_TITLE_", 0) == 0) mapNames.push_back(text);
            if (key.rfind("MAP_SUB_", 0) == 0) mapLevels.push_back(text);
        }
        const std::vector<Column> columns = {
            // The lobby's room list and user list.
            {"room list", 42, 12, {"PD_NUMBER"}, {"  1", "200"}},
            {"room list", 84, 0, {"PD_ROOM_TYPE"}, kinds},
            {"room list", 166, 0, {"PD_ROOM_NAME"}, roomNames},
            {"room list", 35, 0, {"PD_USER"}, {"8/8", "0/0"}},
            {"room list", 50, 0, {"PD_MODE"}, {Text("PD_PASSWORD"), Text("PD_NOPASSWORD")}},
            {"user list", 130, 16, {"PD_ID"}, {}},
            {"user list", 37, 0, {"PD_SEX"}, {"♂", "♀"}},
            // The channel list, the invite list, the map list, the car list.
            {"channel list", 146, 0, {"PD_CHANNEL_NAME"}, {}},
            {"channel list", 60, 0, {"PD_USER"}, {"  0/300", "300/300"}},
            {"invite list", 107, 16, {"PD_ID"}, {}},
            {"invite list", 40, 0, {"PD_SEX"}, {"♂", "♀"}},
            {"map list", 93, 0, {"PD_MAP_NAME"}, mapNames},
            {"map list", 56, 0, {"PD_LEVEL"}, mapLevels},
            {"car list", 85, 0, {"PD_CAR_NAME"}, carNames},
        };
        const int blank = font_->Extent(" ").cx;
        std::vector<Measured> out;
        std::map<std::string, int> columnOfList;
        for (const Column& c : columns) {
            const bool first = columnOfList[c.list]++ == 0;
            auto measure = [&](Cell cell, const std::string& utf8) {
                const std::string cp949 = plat::Utf8ToCp949(utf8);
                Measured m;
                m.where = std::string(c.list) + " " + std::to_string(c.width) + ": " + utf8;
                m.ours = font_->Extent(cp949).cx;
                m.laidOut = SystemFaceWidth(cp949);
                m.roomOurs = Space(cell, c.width, c.icon, blank);
                m.roomLaidOut = Space(cell, c.width, c.icon, 6);
                m.fitsOurs = m.ours <= m.roomOurs;
                m.fitsLayout = m.laidOut <= m.roomLaidOut;
                out.push_back(m);
            };
            for (const std::string& key : c.headerKeys) measure(Cell::Header, Text(key));
            for (const std::string& text : c.cellTexts) measure(first ? Cell::Label : Cell::SubItem, text);
        }
        return out;
    }

    std::map<std::string, std::string> texts_;  // UTF-8
    plat::FontPtr font_;
};

TEST_F(ColumnTexts, TheFaceHasTheAdvancesOfTheKoreanSystemFace) {
    struct Case { const char* utf8; int width; } cases[] = {
        {"가", 12}, {"힣", 12}, {"비밀번호 없음", 78}, {"A", 6}, {"w", 6}, {"0", 6}, {" ", 6}, {"[", 6}, {"/", 6},
        {"♂", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(font_->Extent(plat::Utf8ToCp949(c.utf8)).cx, c.width) << c.utf8;
}

TEST_F(ColumnTexts, EveryTextThatFitsItsColumnInTheLayoutsFaceFitsOurs) {
    std::vector<std::string> cutAsBefore;
    for (const Measured& m : MeasureAll()) {
        if (m.fitsLayout)
            EXPECT_TRUE(m.fitsOurs) << m.where << ": " << m.ours << " px in " << m.roomOurs << " (the layout's face: "
                                    << m.laidOut << " in " << m.roomLaidOut << ")";
        else
            cutAsBefore.push_back(m.where);
    }
    // The table's texts are ours: each was chosen to fit where it is shown.
    const std::vector<std::string> expected;
    EXPECT_EQ(cutAsBefore, expected);
}

}  // namespace
