// The lobby controls driven as a player drives them (clicks, pointer moves
// and keys through the desktop, the virtual clock for hover times), checked
// in the composed frame and in the requests that reach the wire.
#include "ControlPage.h"
#include "LobbyTestEnv.h"
#include "LobbyWire.h"

#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "platform/ServerIni.h"
#include "platform/ui/Paint.h"
#include "tests/fixtures/BmpWrite.h"
#include "tests/fixtures/FileWrite.h"

#include <cstring>

using namespace lobbytest;
using plat::Point;
using plat::Rect;

namespace {

// Frame n of every test strip is one solid colour.
constexpr u32 kFrameColours[] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000};

// Gives each test a frame already switched to the control page, with the own player at level 5 and
// number 3. The frame owns the page, so the page pointer is good for as long as the frame is.
class ControlsTest : public LobbyTest {
protected:
    void SetUp() override {
        // The base runs first because it provides the manager that the next line reads. The
        // player's record is in place before the frame and its pages are made.
        LobbyTest::SetUp();
        title = manager.title.get();
        title->ownInfo = new PlayerInfo;  // the title manager owns its own record
        title->ownInfo->level = 5;
        title->ownInfo->number = 3;
        MakeFrame(WithControlPage());
        frame->SetPage(Page::ItemShop);
        page = static_cast<ControlPage*>(frame->GetPage(Page::ItemShop));
    }
    // Writes a bitmap of solid frames side by side and returns its path for a button's setup. At
    // most five frames are possible, as there are five colours. For width 22 and four frames the
    // image is 88 wide, and x = 45 falls in frame 45 / 22 = 2, colour 0x300000.
    std::string Strip(const char* name, int frameWidth, int height, int frames) {
        std::vector<u32> px(static_cast<std::size_t>(frameWidth * frames * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < frameWidth * frames; ++x) px[y * frameWidth * frames + x] = kFrameColours[x / frameWidth];
        const std::string path = titleDir + "/" + name;
        EXPECT_TRUE(fixtures::WriteFile(path, fixtures::Bmp24(frameWidth * frames, height, px)));
        return path;
    }
    // Composes anew for every read, so a change made just before is already in the pixel. The
    // point is in screen coordinates.
    u32 Pixel(Point p) { return plat::ui::TheCompositor().Compose().GetPixel(p.x, p.y); }
    // The strip frame a button shows, read at its top-left corner.
    int FrameShown(const plat::ui::Window& w) {
        const Point p = w.ClientToScreen({1, 1});
        const u32 c = Pixel(p);
        for (int i = 0; i < 5; ++i)
            if (c == kFrameColours[i]) return i;
        // A colour outside the strip gives -1, which matches no frame index, so the comparison in
        // the test fails plainly.
        return -1;
    }
    // After the move the clock advances a little and the loop runs, so that work the move set off
    // is done before the test looks at the button.
    void Hover(Point p) {
        plat::ui::TheDesktop().MouseMove(p);
        clock.Advance(5);
        Pump();
    }
    plat::ui::Desktop& Desk() { return plat::ui::TheDesktop(); }

    CTitleManager* title = nullptr;
    ControlPage* page = nullptr;
};

TEST_F(ControlsTest, ItemButtonsTakeAQuarterOfTheirStripAndKeepTheirItemAsThePartSays) {
    // The strip is 88 by 30, so the button becomes 88 / 4 = 22 wide and 30 high; the 5 by 5 size
    // given here is replaced. The item set below covers just the upper 15 rows.
    const Rect at = Rect::FromSize(10, 70, 5, 5);
    CBitmapDialog::SetupRadioButton(&page->radio, &at, Strip("btn_r.bmp", 22, 30, 4).c_str(), "");
    EXPECT_EQ(page->radio.GetWindowRect(), Rect::FromSize(10, 70, 22, 30));  // 90 / 4 = 22 (a 2-pixel rest)
    page->radio.SetItem(nullptr, 0, 0, 22, 15, 0, nullptr, "A", 3, 0, CRadioButton::kBuy, 0);
    page->radio.SetItem(nullptr, 0, 0, 22, 15, 0, nullptr, "A", 0, 0, CRadioButton::kBuy, 0);
    EXPECT_EQ(page->radio.Count(), 3);  // a count of 0 keeps the one shown
    EXPECT_EQ(FrameShown(page->radio), 0);
    Hover(page->radio.ClientToScreen({5, 5}));
    EXPECT_EQ(FrameShown(page->radio), 2);
    // A press below the item rectangle marks it pressed but does not select;
    // the release there leaves it pressed until the pointer leaves.
    const Point below = page->radio.ClientToScreen({5, 20});
    // y = 20 is inside the 30-pixel button but past the item's 15 rows, so the press reaches the
    // button and misses the item.
    Desk().MouseButton(true, true, below);
    Desk().MouseButton(true, false, below);
    EXPECT_FALSE(page->radio.IsSelected());
    EXPECT_EQ(FrameShown(page->radio), 1);
    // Any point off the button would do: leaving is what clears the pressed frame, since the
    // release did not.
    Hover({600, 450});
    EXPECT_EQ(FrameShown(page->radio), 0);
    // Inside the item rectangle a press selects: frame 3 whatever the pointer does.
    Desk().Click(page->radio.ClientToScreen({5, 5}));
    EXPECT_TRUE(page->radio.IsSelected());
    EXPECT_EQ(FrameShown(page->radio), 3);
    // Reset does empty the count, unlike SetItem with 0 above, and leaves the button with no frame
    // at all, which FrameIndex reports as -1.
    page->radio.Reset();
    EXPECT_EQ(page->radio.Count(), 0);
    EXPECT_EQ(page->radio.FrameIndex(), -1);
}

// The item covers the whole 40 by 40 button, so the double click lands on it. The log has to read
// click, action, click; for kAttach the middle entry is missing and the two clicks remain.
TEST_F(ControlsTest, ADoubleClickOnAShopItemGivesTwoClicksWithTheShopsActionBetween) {
    const Rect at = Rect::FromSize(10, 70, 5, 5);
    CBitmapDialog::SetupRadioButton(&page->radio, &at, Strip("btn_r.bmp", 40, 40, 4).c_str(), nullptr);
    struct Case {
        int kind;
        const char* action;
    };
    for (const Case& c : {Case{CRadioButton::kBuy, "buy"}, Case{CRadioButton::kSell, "sell"},
                          Case{CRadioButton::kAttach, nullptr}}) {
        SCOPED_TRACE(c.kind);
        page->log.clear();
        page->radio.SetItem(nullptr, 0, 0, 40, 40, 0, nullptr, "", 0, 0, c.kind, 0);
        // Keeps this double click apart from the one of the previous case, which hit the same
        // point.
        clock.Advance(1000);
        Desk().DoubleClick(page->radio.ClientToScreen({10, 10}));
        std::vector<std::string> want{"click 1002"};
        if (c.action) want.push_back(c.action);  // attach is the emoticon shop's, not this page's
        want.push_back("click 1002");
        EXPECT_EQ(page->log, want);
    }
}

// Strip mode 1 expects five frames: the strip is 150 wide, so the button is 30. The argument that
// is -1 and then 2 is the key; -1 means none, and the ordinary frames apply.
TEST_F(ControlsTest, AnEmoticonButtonWithAKeyShowsItsFifthFrameWhateverElse) {
    page->emoticon.SetStripMode(1);
    const Rect at = Rect::FromSize(100, 70, 5, 5);
    CBitmapDialog::SetupRadioButton(&page->emoticon, &at, Strip("btn_e.bmp", 30, 30, 5).c_str(), nullptr);
    EXPECT_EQ(page->emoticon.GetWindowRect().Width(), 30);
    page->emoticon.SetItem(nullptr, 0, 0, 30, 30, 0, nullptr, "", -1, 0, CRadioButton::kAttach);
    EXPECT_EQ(FrameShown(page->emoticon), 0);
    page->emoticon.SetItem(nullptr, 0, 0, 30, 30, 0, nullptr, "", 2, 0, CRadioButton::kAttach);
    Hover(page->emoticon.ClientToScreen({5, 5}));
    Desk().Click(page->emoticon.ClientToScreen({5, 5}));
    EXPECT_TRUE(page->emoticon.IsSelected());
    // The button is hovered and selected here, which without a key would give frame 3. The key
    // outranks both and gives index 4, the fifth frame.
    EXPECT_EQ(FrameShown(page->emoticon), 4);
}

// The four readings fit one rule: the frame is twice the selected state plus one while held. That
// gives 1 held, 2 selected, 3 held while selected and 0 after the second click. The selection
// flips on release, not on press.
TEST_F(ControlsTest, ACarButtonClickedTwiceShowsFrameTwoThenFrameZero) {
    const Rect at = Rect::FromSize(10, 160, 5, 5);
    CBitmapDialog::SetupCarButton(&page->car, &at, Strip("btn_c.bmp", 50, 40, 4).c_str(), nullptr);
    page->car.SetItem(nullptr, 0, 0, 50, 40, -1, nullptr, nullptr, 0, 0, 0, 1.0f);
    const Point p = page->car.ClientToScreen({10, 10});
    Desk().MouseButton(true, true, p);
    EXPECT_EQ(FrameShown(page->car), 1);  // held, not selected
    Desk().MouseButton(true, false, p);
    EXPECT_EQ(FrameShown(page->car), 2);
    EXPECT_EQ(page->car.m_bSelected, 1);
    // The pause makes the second press a new single click; the log then holds one entry for each
    // press and release.
    clock.Advance(1000);
    Desk().MouseButton(true, true, p);
    EXPECT_EQ(FrameShown(page->car), 3);  // held while selected
    Desk().MouseButton(true, false, p);
    EXPECT_EQ(FrameShown(page->car), 0);
    EXPECT_EQ(page->log, (std::vector<std::string>{"click 1004", "click 1004"}));
}

// ---------------------------------------------------------------- lists

std::vector<std::string> Column(CSortListCtrl& l, int c) {
    // Reads the cells from the top row down, so the result is the order the list has after a sort.
    std::vector<std::string> out;
    for (int r = 0; r < l.GetItemCount(); ++r) out.push_back(l.GetItemText(r, c));
    return out;
}

// Replaces the list's rows and gives each its original index as item data. The row number returned
// by InsertItem is used for the rest, so text and data go to the row that was actually made.
void Fill(CSortListCtrl& l, const std::vector<std::pair<std::string, std::string>>& rows) {
    l.DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = l.InsertItem(static_cast<int>(i), rows[i].first);
        l.SetItemText(r, 1, rows[i].second);
        l.SetItemData(r, static_cast<intptr_t>(i));
    }
}

TEST_F(ControlsTest, HeaderClicksSortAscendingThenDescendingByBytesAndTheRoomNumbersByValue) {
    CSortListCtrl& l = page->list;
    l.InsertColumn(0, "No", plat::ui::ColumnFormat::Left, 60);
    l.InsertColumn(1, "Name", plat::ui::ColumnFormat::Left, 120);
    l.m_nColumnCount = 2;
    // As text "10" comes before "2" and "9", while as numbers it would come last, so this data
    // tells the two orders apart. The two "10" rows are identical, so nothing here fixes the order
    // of equal rows.
    Fill(l, {{"9", "b"}, {"10", "a"}, {"2", "c"}, {"10", "a"}});
    const Rect header = l.GetHeaderCtrl().WindowRectOnScreen();
    auto clickHeader = [&](int x) {
        clock.Advance(1000);  // never a double click
        Desk().Click({header.left + x, header.top + 3});
    };
    clickHeader(100);
    EXPECT_EQ(Column(l, 1), (std::vector<std::string>{"a", "a", "b", "c"}));
    EXPECT_EQ(Column(l, 0), (std::vector<std::string>{"10", "10", "9", "2"}));  // rows move whole
    // A second click on the same column turns the order round; a click on a different column
    // starts ascending again.
    clickHeader(100);
    EXPECT_EQ(Column(l, 1), (std::vector<std::string>{"c", "b", "a", "a"}));
    clickHeader(10);  // another column: ascending, byte order
    EXPECT_EQ(Column(l, 0), (std::vector<std::string>{"10", "10", "2", "9"}));
    EXPECT_TRUE(l.SortAscending());

    CRoomListCtrl& rooms = page->rooms;
    rooms.InsertColumn(0, "No", plat::ui::ColumnFormat::Right, 60);
    rooms.InsertColumn(1, "Name", plat::ui::ColumnFormat::Left, 120);
    rooms.m_nColumnCount = 2;
    // The room list compares column 0 by value: 9, 9, 10, 100. By bytes the same cells would come
    // out as 10, 100, 9, 9.
    Fill(rooms, {{"10", "x"}, {"9", "y"}, {"100", "z"}, {"9", "w"}});
    const Rect rh = rooms.GetHeaderCtrl().WindowRectOnScreen();
    Desk().Click({rh.left + 10, rh.top + 3});
    EXPECT_EQ(Column(rooms, 0), (std::vector<std::string>{"9", "9", "10", "100"}));
    // The header's own count bounds the sort, whatever the owner set.
    rooms.m_nColumnCount = 5;
    // Column 3 is within the owner's count of 5 but past the header's two columns, so the sort is
    // refused with false.
    EXPECT_FALSE(rooms.SortRows(3, true, 0, -1));
}

TEST_F(ControlsTest, HeaderDividersNeitherResizeNorShowTheResizeCursor) {
    CSortListCtrl& l = page->list;
    l.InsertColumn(0, "No", plat::ui::ColumnFormat::Left, 60);
    l.InsertColumn(1, "Name", plat::ui::ColumnFormat::Left, 120);
    const Rect header = l.GetHeaderCtrl().WindowRectOnScreen();
    // x = 60 is the right edge of the first column, where a header that could be resized would
    // take hold. The drag goes 40 further, so a width of 100 would mean that the divider had
    // moved.
    const Point divider{header.left + 60, header.top + 3};
    Desk().MouseMove(divider);
    EXPECT_FALSE(l.GetHeaderCtrl().ResizeCursorShown());
    Desk().MouseButton(true, true, divider);
    Desk().MouseMove({divider.x + 40, divider.y});
    Desk().MouseButton(true, false, {divider.x + 40, divider.y});
    EXPECT_EQ(l.GetColumnWidth(0), 60);
    // The header is drawn in the lobby's teal, not the desktop's face.
    EXPECT_EQ(Pixel({header.left + 30, header.top + header.Height() / 2 + 4}), 0x1C9EADu);
}

// A cell's tooltip id is row * 1024 + column + 1. Row 1, column 1 gives 1026, and row 0, column 1
// gives 2. The added 1 keeps 0 free, so id 0 names no cell and has an empty text.
TEST_F(ControlsTest, CellTooltipsNameTheCellAndStopAt79Bytes) {
    CSortListCtrl& l = page->list;
    l.InsertColumn(0, "No", plat::ui::ColumnFormat::Left, 60);
    l.InsertColumn(1, "Name", plat::ui::ColumnFormat::Left, 120);
    l.m_nColumnCount = 2;
    Fill(l, {{"1", std::string(100, 'x')}, {"2", "two"}});
    Rect row1;
    l.GetItemRect(1, row1, plat::ui::ItemRect::Bounds);
    Rect cell;
    // The columns span 0 to 60 and 60 to 180, so 70 is in the second one and 190, tried at the
    // end, is past both and gives -1.
    const int id = l.OnToolHitTest({row1.left + 70, row1.top + 2}, cell);
    EXPECT_EQ(id, 1 * 1024 + 1 + 1);
    EXPECT_EQ(l.OnToolTipText(id), "two");
    EXPECT_EQ(l.OnToolTipText(0 * 1024 + 1 + 1), std::string(79, 'x'));
    EXPECT_EQ(l.OnToolTipText(0), "");
    EXPECT_EQ(l.OnToolHitTest({row1.left + 190, row1.top + 2}, cell), -1);  // past the columns
}

// Counts the pixels of a colour in a rectangle of the composed frame.
int PixelsOf(const plat::Surface& s, const Rect& r, u32 colour) {
    // The right and bottom edges are not counted, and the rectangle has to be in the surface's own
    // coordinates. Each comparison adds 1 or 0.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += s.GetPixel(x, y) == colour;
    return n;
}

TEST_F(ControlsTest, ChannelsOutsideThePlayersLevelAreGreyWithoutShadowOpenOnesYellow) {
    CChannelListCtrl& l = page->channels;
    l.InsertColumn(0, "Channel", plat::ui::ColumnFormat::Left, 120);
    l.InsertColumn(1, "Users", plat::ui::ColumnFormat::Right, 60);
    l.m_nColumnCount = 2;
    // At level 5 the first channel fits (0 to 10) and the second does not (its minimum is 6).
    title->channels[0].minimumLevel = 0, title->channels[0].maximumLevel = 10;  // open at level 5
    title->channels[1].minimumLevel = 6, title->channels[1].maximumLevel = 21;  // closed
    // The rows in the other order: the item data, not the position, names the channel.
    Fill(l, {{"HHHH", "HH"}, {"HHHH", "HH"}});
    // Overrides the data Fill has set, so row 0 stands for channel 1, the closed one. A list that
    // went by position would swap the colours and fail.
    l.SetItemData(0, 1);
    l.SetItemData(1, 0);
    const plat::Surface& s = plat::ui::TheCompositor().Compose();
    Rect closed, open;
    l.GetItemRect(0, closed, plat::ui::ItemRect::Bounds);
    l.GetItemRect(1, open, plat::ui::ItemRect::Bounds);
    // Item rectangles are relative to the list's client area, while the composed frame is read in
    // screen coordinates, so the client origin has to be added.
    closed = closed.Offset(l.ClientOrigin().x, l.ClientOrigin().y);
    open = open.Offset(l.ClientOrigin().x, l.ClientOrigin().y);
    // Text pixels are tested as more than 10, which leaves room for the font's shapes. Colours
    // that must be absent are tested as exactly 0, so one black pixel would betray a shadow.
    EXPECT_GT(PixelsOf(s, open, 0xFFFF00), 10);
    EXPECT_GT(PixelsOf(s, open, 0x000000), 10);  // shadowed
    EXPECT_GT(PixelsOf(s, closed, 0xC0C0C0), 10);
    EXPECT_EQ(PixelsOf(s, closed, 0x000000), 0);
    EXPECT_EQ(PixelsOf(s, closed, 0xFFFF00), 0);
    // Selected (the list shows its selection always): the closed row turns white.
    l.SetItemState(0, plat::ui::LVIS_SELECTED, plat::ui::LVIS_SELECTED);
    const plat::Surface& s2 = plat::ui::TheCompositor().Compose();
    EXPECT_GT(PixelsOf(s2, closed, 0xFFFFFF), 10);
    EXPECT_EQ(PixelsOf(s2, closed, 0x000000), 0);
}

// ---------------------------------------------------------------- chat

TEST_F(ControlsTest, ChatLinesTakeTheirFormsAndColoursAndTheFirstHasNoLineFeed) {
    CChatRichEdit& c = page->chat;
    c.AddChatLine("hi", true);
    EXPECT_EQ(c.Text(), "hi");
    // The arguments are own name, sender, receiver and text. When the own name is the receiver the
    // line reads "[From  bob]"; when it is the sender, as in the next call, it reads "[To  bob]".
    c.AddWhisperLine("me", "bob", "me", "psst");
    c.AddWhisperLine("me", "me", "bob", "back");
    c.AddTeamLine("go", false);
    c.AddSystemLine("notice");
    c.AddChatLine("yo", false);
    EXPECT_EQ(c.Text(), "hi\n[From  bob] : psst\n[To  bob] : back\ngo\nnotice\nyo");
    struct Case {
        const char* text;
        u32 colour;
    };
    for (const Case& k : {Case{"hi", 0xFFFF00}, Case{"[From  bob]", 0xFFDEB5}, Case{"[To  bob]", 0xFFDEB5},
                          Case{"go", 0x00FFFF}, Case{"notice", 0x4AFF00}, Case{"yo", 0xFFFFFF}}) {
        // The colours run parallel to the text, so the position found also indexes the colour. The
        // search stops at the first match, so each case text must not occur earlier in another
        // line.
        const std::size_t at = c.Text().find(k.text);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(c.Colors()[at], k.colour) << k.text;
    }
    // Clicks into the pane leave its selection and caret where they were.
    std::size_t s0, e0, s1, e1;
    c.GetSel(s0, e0);
    Desk().DoubleClick(c.ClientToScreen({20, 10}));
    c.GetSel(s1, e1);
    EXPECT_EQ(std::make_pair(s0, e0), std::make_pair(s1, e1));
}

TEST_F(ControlsTest, ThePaneFollowsTheNewestLineAndDropsTheOldestPastItsCap) {
    CChatRichEdit& c = page->chat;
    c.SetMaxLines(20);
    for (int i = 0; i < 30; ++i) c.AddChatLine("line " + std::to_string(i), false);
    Pump();
    EXPECT_EQ(c.Text().substr(0, 8), "line 10\n");
    EXPECT_EQ(c.GetFirstVisibleLine() + c.GetVisibleLineCount(), c.GetLineCount());
    c.LineScroll(-10);  // the player scrolls back up
    // A new line brings the pane back to the end even when the player has scrolled up to read
    // older ones.
    c.AddSystemLine("new");
    EXPECT_EQ(c.GetFirstVisibleLine() + c.GetVisibleLineCount(), c.GetLineCount());
}

// ---------------------------------------------------------------- player slot

TEST_F(ControlsTest, APlayerSlotShowsTheStripOfItsPlayersPlace) {
    CPlayerSlot& s = page->slot;
    // The strips are loaded before any player is set; the cases then change the room around one
    // and the same record.
    s.LoadStateBitmaps(10, 260, 111, 361);
    PlayerInfo p;
    p.occupied = 1;
    struct Case {
        bool observer, teamMode;
        u16 master, number;
        u8 team, players;
        int strip;
    };
    // The observer flag gives the observer strip. In team mode team 0 is red, team 1 normal and 9
    // an observer. Without teams the number is held against the room's player limit: 7 with a
    // limit of 7 is an observer, 7 with a limit of 8 is a player. A number equal to the room's
    // master selects the master form of the strip, but team 9 stays an observer even then.
    const Case cases[] = {
        {true, false, 0, 7, 0, 8, CPlayerSlot::kStripObserver},   {false, true, 0, 2, 0, 8, CPlayerSlot::kStripRed},
        {false, true, 0, 2, 1, 8, CPlayerSlot::kStripNormal},     {false, true, 0, 2, 9, 8, CPlayerSlot::kStripObserver},
        {false, false, 0, 7, 0, 7, CPlayerSlot::kStripObserver},  {false, false, 0, 7, 0, 8, CPlayerSlot::kStripNormal},
        {false, false, 2, 2, 0, 8, CPlayerSlot::kStripMaster},    {false, true, 2, 2, 0, 8, CPlayerSlot::kStripRedMaster},
        {false, true, 2, 2, 1, 8, CPlayerSlot::kStripMaster},     {false, true, 2, 2, 9, 8, CPlayerSlot::kStripObserver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.observer << c.teamMode << " master " << c.master << " number " << c.number
                                        << " team " << int(c.team));
        session.observer = c.observer;
        session.Room().teamMode = c.teamMode;
        title->currentRoom.master = c.master;
        title->currentRoom.players = c.players;
        p.number = c.number;
        p.team = c.team;
        // The session and room values are set before the player is handed over, so the strip is
        // read with the whole case in place.
        s.SetPlayer(&p);
        EXPECT_EQ(s.CurrentStrip(), c.strip);
    }
    s.m_nSlotState = CPlayerSlot::kClosed;  // a place the room's limit closes draws nothing
    const Point corner = s.ClientToScreen({50, 50});
    // Assigning the state field repaints nothing by itself, so each change is followed by
    // Invalidate. The first reading is what lies behind the closed slot, and the occupied slot
    // must differ from it.
    s.Invalidate(true);
    const u32 before = Pixel(corner);
    s.m_nSlotState = CPlayerSlot::kOccupied;
    s.Invalidate(true);
    EXPECT_NE(Pixel(corner), before);
}

// ---------------------------------------------------------------- parts row and swatch

TEST_F(ControlsTest, APartsRowReleasesOrAsksOnceNamingEveryConflictAndSendsTheExactRequest) {
    Wire wire(*manager.network);
    strings["PD_PARTS_IS_EQUIP"] = "is fitted.";
    strings["PD_PARTS_RELEASE"] = " Release?";
    strings["P_WING"] = "Wing", strings["P_FIN"] = "Fin", strings["P_NOSE"] = "Nose";
    LoadTexts();
    KCarInfo car;
    // Prepares one part in its slot. textC works as a set of bits numbered by part id: a set bit
    // means the two parts go together. Filling it with 0xFF makes the part conflict with nothing
    // until a test clears bits.
    auto part = [&](int slot, u8 id, const char* key, bool equipped) {
        KPartInfo& p = car.parts[slot];
        p.partId = id;
        std::strcpy(p.nameKey, key);
        p.flags = equipped ? 0x40 : 0;
        std::memset(p.textC, 0xFF, sizeof p.textC);
        return &p;
    };
    // The wing (id 10, slot 0) and the fin (id 20, slot 4) are fitted, while the nose (id 30, slot
    // 9) is not. Their slots and ids rise together, which gives the order in the box and in the
    // request.
    KPartInfo* wing = part(0, 10, "P_WING", true);
    part(4, 20, "P_FIN", true);
    KPartInfo* nose = part(9, 30, "P_NOSE", false);
    CPartsButton& row = page->parts;
    row.Place(200, 380, 350, 407);
    std::vector<std::string> boxes;
    // A click on the row; a box it shows is answered with the command given.
    auto click = [&](int answer = 0) {
        clock.Advance(1000);
        // The answer is queued before the click, so it is waiting when the box opens and the loop
        // runs. An answer of 0 queues nothing and is for clicks that should show no box.
        if (answer)
            plat::MainLoop().Post([&boxes, answer] {
                plat::ui::Window* active = plat::ui::TheDesktop().GetActiveWindow();
                auto* box = dynamic_cast<CMessageBox*>(active);
                ASSERT_NE(box, nullptr);
                boxes.push_back(box->GetText());
                EXPECT_EQ(box->GetKind(), MessageBoxKind::OkCancel);
                box->SendCommand(answer);
            });
        Desk().Click(row.ClientToScreen({20, 10}));
        Pump();
    };
    // An equipped part that conflicts with nothing is released.
    row.SetPart(car.parts, wing, 0x0102);
    click();
    // 0x0102 travels low byte first, as 0x02, 0x01. Then comes the part to fit, with 255 when
    // there is none, then the number of parts to release and their ids: here one, id 10.
    EXPECT_EQ(wire.Next(), (std::vector<u8>{54, 0x02, 0x01, 255, 1, 10}));
    // The nose cannot be worn with the wing and the fin: one box names both
    // in slot order; OK sends both ids.
    nose->textC[10 / 8] &= static_cast<u8>(~(1 << (10 % 8)));
    // Id 20 is byte 20 / 8 = 2, bit 20 % 8 = 4, so that byte goes from 0xFF to 0xEF. The line
    // above does the same for id 10: byte 1, bit 2, leaving 0xFB.
    nose->textC[20 / 8] &= static_cast<u8>(~(1 << (20 % 8)));
    row.SetPart(car.parts, nose, 0x0102);
    click(plat::ui::IDCANCEL);
    // Cancel must send nothing at all; the car stays as it was, so the next click asks the same
    // question again.
    EXPECT_TRUE(wire.Quiet());
    click(plat::ui::IDOK);
    EXPECT_EQ(wire.Next(), (std::vector<u8>{54, 0x02, 0x01, 30, 2, 10, 20}));
    // Two boxes in all, one cancelled and one confirmed; the release of the wing further up asked
    // nothing.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "[Nose] is fitted. [Wing] [Fin] Release?");
    // A part without conflicts that is not fitted is equipped.
    std::memset(nose->textC, 0xFF, sizeof nose->textC);
    row.SetPart(car.parts, nose, 0x0102);
    click();
    // Fitting without a conflict uses the same layout with a count of 0 and no ids after it.
    EXPECT_EQ(wire.Next(), (std::vector<u8>{54, 0x02, 0x01, 30, 0}));
    // A press that began elsewhere does nothing on release.
    Desk().MouseButton(true, true, {630, 470});
    Desk().MouseButton(true, false, row.ClientToScreen({20, 10}));
    EXPECT_TRUE(wire.Quiet());
}

// Ring edges are worked out per colour channel from white. The inner top is 31 + 192 = 223, which
// is 0xDF, and the inner bottom is 255 / 3 = 85, which is 0x55. The rings take two pixels on each
// side, and the probe in the middle reads the plain colour.
TEST_F(ControlsTest, ASwatchOfDepthTwoShowsTwoRaisedRings) {
    ASSERT_TRUE(page->swatch.SetColor(kSwatch, page, 0x3060C0, 0xFFFFFF, 0xFFFFFF, 2));
    EXPECT_FALSE(CColorButton().SetColor(4242, page, 0, 0, 0, 2));  // no such row
    const Rect r = page->swatch.WindowRectOnScreen();
    EXPECT_EQ(Pixel({r.left + 5, r.top}), 0xFFFFFFu);           // outer top: 63 + 192
    EXPECT_EQ(Pixel({r.left + 5, r.bottom - 1}), 0x7F7F7Fu);    // outer bottom: 255 / 2
    EXPECT_EQ(Pixel({r.left + 5, r.top + 1}), 0xDFDFDFu);       // inner top: 31 + 192
    EXPECT_EQ(Pixel({r.left + 5, r.bottom - 2}), 0x555555u);    // inner bottom: 255 / 3
    EXPECT_EQ(Pixel({r.left + 20, r.top + 15}), 0x3060C0u);
    // Selecting turns the relief round: the top edge becomes the dark one and the bottom edge
    // white.
    page->swatch.Select();
    EXPECT_EQ(Pixel({r.left + 5, r.top}), 0x808080u);  // one sunken ring
    EXPECT_EQ(Pixel({r.left + 5, r.bottom - 1}), 0xFFFFFFu);
}

}  // namespace
