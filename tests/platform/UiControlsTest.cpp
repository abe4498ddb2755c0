// The controls' behaviour headless: edit, list and header, combo, rich
// text, tooltips, tree model.
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListView.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/TreeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace plat;
using namespace plat::ui;

namespace {

// Gives each test a 640 x 480 main window that logs what its controls report, and a clock that
// moves only when the test advances it. Input goes in through TheDesktop(), so a test drives the
// controls by clicks and keys and then reads their state or the frame's log.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loop and the desktop are shared by the tests, so both are reset before the frame is
        // made; otherwise windows or pending work of the test before could reach this one.
        MainLoop().Reset();
        MainLoop().BindToCurrentThread();
        TheDesktop().Reset();
        frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
        TheDesktop().SetMainWindow(&frame);
    }
    void TearDown() override {
        // The frame is destroyed while the desktop and loop it was created under are still set up;
        // resetting them comes after.
        frame.DestroyWindow();
        MainLoop().Reset();
        TheDesktop().Reset();
    }
    struct Frame : Window {
        std::vector<std::string> log;
        bool OnCommand(int id, Cmd code) override {
            // Logs the id and the code's numeric value, so a command with code 5 from control 1004
            // reads "cmd 1004 5". The tests compare these strings whole, so the format must not
            // change.
            log.push_back("cmd " + std::to_string(id) + " " + std::to_string(static_cast<int>(code)));
            return true;
        }
        intptr_t OnNotify(NotifyInfo& n) override {
            // The four numbers are id, code, item and sub-item: "notify 1001 0 3 0" is code 0 from
            // control 1001 for item 3, sub-item 0.
            log.push_back("notify " + std::to_string(n.id) + " " + std::to_string(static_cast<int>(n.code)) + " " +
                          std::to_string(n.item) + " " + std::to_string(n.subItem));
            return answer;
        }
        intptr_t answer = 0;
    } frame;
    VirtualClock clock{1000};
    // Built from clock, so it must stay declared after it; members are destroyed in reverse, and
    // the clock therefore outlives its use here.
    ScopedClock scoped{clock};
};

TEST_F(ControlTest, EditLimitedToTenBytesRefusesTheSixthHangulCharacter) {
    Edit e;
    ASSERT_TRUE(e.Create(&frame, Rect::FromSize(10, 10, 100, 14), 1004));
    // The limit counts bytes, and a Hangul character takes two in this encoding, so 10 bytes hold
    // exactly five of them.
    e.SetLimitText(10);
    e.SetFocus();
    Desktop& d = TheDesktop();
    const std::string five = KR("가나다라마");
    d.TextInput(five);
    EXPECT_EQ(e.GetWindowText(), five);
    // Cleared so that the "cmd 1004 5" looked for below can only come from the refused input.
    frame.log.clear();
    d.Composition(KR("ㅂ"));  // the sixth: not shown, refused
    EXPECT_EQ(e.DisplayText(), five);
    d.TextInput(KR("바"));
    EXPECT_EQ(e.GetWindowText(), five);
    EXPECT_NE(std::find(frame.log.begin(), frame.log.end(), "cmd 1004 5"), frame.log.end());  // MaxText
    d.Char('x');  // one byte does not fit either
    EXPECT_EQ(e.GetWindowText().size(), 10u);

    // Committed text keeps its whole characters up to the limit.
    e.SetWindowText("");
    // Twelve bytes arrive in one commit; the first ten are kept rather than the whole commit being
    // refused.
    d.TextInput(KR("가나다라마바"));
    EXPECT_EQ(e.GetWindowText(), five);
    e.SetWindowText("abcdefghi");  // 9 bytes: a Hangul character does not fit whole
    e.SetSel(9, 9);
    d.TextInput(KR("가"));
    EXPECT_EQ(e.GetWindowText(), "abcdefghi");
    // The refused Hangul character would have made 9 + 2 = 11 bytes; a single byte still fits and
    // fills the edit to 10.
    d.Char('j');
    EXPECT_EQ(e.GetWindowText(), "abcdefghij");
    e.DestroyWindow();
}

TEST_F(ControlTest, EditCaretSelectionKeysAndPassword) {
    Edit e;
    e.Create(&frame, Rect::FromSize(10, 10, 100, 14), 7);
    e.SetFocus();
    Desktop& d = TheDesktop();
    d.TextInput("ab");
    d.TextInput(KR("한글"));
    d.TextInput("c");
    ASSERT_EQ(e.GetWindowText(), "ab" + KR("한글") + "c");
    // The text is 2 + 4 + 1 = 7 bytes with the caret at its end. The first Left passes c (7 to 6),
    // the second a Hangul character (6 to 4): the caret is a byte offset that moves by characters.
    d.PressKey(Key::Left);
    d.PressKey(Key::Left);  // before 글: two bytes back
    EXPECT_EQ(e.Caret(), 4u);
    d.PressKey(Key::Back);  // deletes 한, whole
    EXPECT_EQ(e.GetWindowText(), "ab" + KR("글") + "c");
    // Back left the caret at 2, in front of the remaining Hangul character, so Delete takes both
    // of its bytes.
    d.PressKey(Key::Delete);
    EXPECT_EQ(e.GetWindowText(), "abc");
    d.PressKey(Key::Home);
    // From offset 0, each Shift+Right takes in one character, leaving the half-open selection 0 to
    // 2 over "ab".
    d.PressKey(Key::Right, ModShift);
    d.PressKey(Key::Right, ModShift);
    std::size_t s, t;
    e.GetSel(s, t);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(t, 2u);
    d.TextInput("Z");  // replaces the selection
    EXPECT_EQ(e.GetWindowText(), "Zc");
    d.PressKey(Key::End);
    d.Composition(KR("ㅎ"));  // shown inline, not yet text
    EXPECT_EQ(e.DisplayText(), "Zc" + KR("ㅎ"));
    EXPECT_EQ(e.GetWindowText(), "Zc");
    d.Composition(KR("하"));
    // The commit takes the place of the composition instead of adding to it, so the syllable
    // appears once.
    d.TextInput(KR("하"));
    EXPECT_EQ(e.GetWindowText(), "Zc" + KR("하"));
    e.SetPasswordChar(true);
    // One star per character, not per byte: the text has four bytes but three characters.
    EXPECT_EQ(e.DisplayText(), "***");
    // A size of 4 leaves 3 bytes for text. "Zc" takes two and the Hangul character needs two more,
    // so it is left out whole.
    EXPECT_EQ(e.GetWindowText(4), "Zc");  // max - 1 bytes, never half a character
    d.PressKey(Key::Return);  // types nothing in a single-line edit
    d.PressKey(Key::Escape);
    EXPECT_EQ(e.GetWindowText(), "Zc" + KR("하"));
    e.DestroyWindow();
}

// Takes two of its header's notifications for itself: clicks are recorded instead of being passed
// on, and the start of a divider drag is answered with 1, which refuses it. Everything else goes
// to ListView::OnNotify.
struct SortList : ListView {
    std::vector<int> sorted;
    intptr_t OnNotify(NotifyInfo& info) override {
        if (info.from == &GetHeaderCtrl() && info.code == Notify::HeaderItemClick) {
            sorted.push_back(info.item);
            return 0;
        }
        if (info.from == &GetHeaderCtrl() && info.code == Notify::HeaderBeginTrack) return 1;  // no resizing
        return ListView::OnNotify(info);
    }
};

TEST_F(ControlTest, ListHeaderClicksReachTheSortHookAndResizingIsRefused) {
    SortList list;
    ASSERT_TRUE(list.Create(&frame, Rect::FromSize(14, 77, 398, 207), 1016));
    list.InsertColumn(0, "No", ColumnFormat::Left, 42);
    list.InsertColumn(1, "Type", ColumnFormat::Left, 84);
    list.InsertColumn(2, "Name", ColumnFormat::Left, 166);
    Desktop& d = TheDesktop();
    Point origin = list.ClientToScreen({0, 0});
    // Column 0 covers x 0 to 41 and column 1 x 42 to 125, so x = 60 hits column 1 and x = 10
    // column 0, giving {1, 1, 0} in click order.
    d.Click({origin.x + 60, origin.y + 5});
    // A second passes between the clicks so that two at the same spot count as separate clicks and
    // not as a double click.
    clock.Advance(1000);
    d.Click({origin.x + 60, origin.y + 5});
    clock.Advance(1000);
    d.Click({origin.x + 10, origin.y + 5});
    EXPECT_EQ(list.sorted, (std::vector<int>{1, 1, 0}));
    clock.Advance(1000);
    // Dragging the divider between columns 0 and 1 changes nothing.
    d.MouseMove({origin.x + 42, origin.y + 5});
    // The press at x = 42 is on the right edge of column 0. Moving to 90 would widen it to 90 if
    // the drag were allowed, and the release there, over column 1, must not count as a header
    // click either.
    d.MouseButton(true, true, {origin.x + 42, origin.y + 5});
    d.MouseMove({origin.x + 90, origin.y + 5});
    d.MouseButton(true, false, {origin.x + 90, origin.y + 5});
    EXPECT_EQ(list.GetColumnWidth(0), 42);
    EXPECT_EQ(list.sorted.size(), 3u);

    // Without the hook the list passes the click on as a column click.
    ListView plain;
    plain.Create(&frame, Rect::FromSize(441, 77, 184, 179), 1017);
    plain.InsertColumn(0, "ID", ColumnFormat::Left, 130);
    plain.InsertColumn(1, "Sex", ColumnFormat::Left, 37);
    frame.log.clear();
    clock.Advance(1000);
    Point o2 = plain.ClientToScreen({0, 0});
    // Column 1 starts at 130, so x = 140 is inside it. The header has no row, hence item -1 with
    // sub-item 1.
    d.Click({o2.x + 140, o2.y + 5});
    // The whole log is compared, so a second notification for the same click would fail too.
    EXPECT_EQ(frame.log, (std::vector<std::string>{"notify 1017 3 -1 1"}));
    list.DestroyWindow();
    plain.DestroyWindow();
}

TEST_F(ControlTest, ListRowsGeometrySelectionAndClicks) {
    ImageList icons;
    icons.Create(12, 12);
    ListView list;
    list.Create(&frame, Rect::FromSize(0, 0, 200, 100), 1001);
    list.SetTextHeight(12);
    list.InsertColumn(0, "A", ColumnFormat::Left, 120);
    list.InsertColumn(1, "B", ColumnFormat::Right, 60);
    for (int i = 0; i < 10; ++i) {
        int r = list.InsertItem(i, "row" + std::to_string(i), i % 3);
        list.SetItemText(r, 1, std::to_string(i));
        // The data is 100 plus the row's first index, which lets a row be recognised after it has
        // moved.
        list.SetItemData(r, 100 + i);
    }
    list.SetImageList(&icons);
    // Row height: max(text 12, icon 12) + 1; header 18; (100 - 18) / 13 = 6.
    EXPECT_EQ(list.RowHeight(), 13);
    EXPECT_EQ(list.GetCountPerPage(), 6);
    Rect r;
    ASSERT_TRUE(list.GetItemRect(2, r, ItemRect::Bounds));
    // Row 2 starts at 18 + 2 * 13 = 44 and ends at 57. Its right edge is the sum of the columns,
    // 120 + 60 = 180, not the list's width of 200.
    EXPECT_EQ(r, (Rect{0, 18 + 26, 180, 18 + 39}));
    list.GetItemRect(2, r, ItemRect::Icon);
    EXPECT_EQ(r, (Rect{0, 44, 12, 57}));
    list.GetItemRect(2, r, ItemRect::Label);
    // The label begins where the 12-pixel icon ends and stops at the right edge of column 0.
    EXPECT_EQ(r, (Rect{12, 44, 120, 57}));
    list.GetSubItemRect(2, 1, ItemRect::Label, r);
    EXPECT_EQ(r, (Rect{120, 44, 180, 57}));

    frame.log.clear();
    Desktop& d = TheDesktop();
    // y = 18 + 39 + 2 = 59 lies two pixels into row 3.
    d.Click(list.ClientToScreen({30, 18 + 13 * 3 + 2}));
    EXPECT_EQ(list.GetSelectedItem(), 3);
    EXPECT_EQ(frame.log.back(), "notify 1001 0 3 0");  // NM_CLICK of row 3
    // Nothing calls SetFocus on the list, so the key reaches it only because the click gave it the
    // focus.
    d.PressKey(Key::Down);
    EXPECT_EQ(list.GetSelectedItem(), 4);
    d.PressKey(Key::End);
    EXPECT_EQ(list.GetSelectedItem(), 9);
    // With six rows to a page, showing row 9 at the bottom puts row 9 - 6 + 1 = 4 at the top.
    EXPECT_EQ(list.GetTopIndex(), 4);
    clock.Advance(1000);
    d.DoubleClick(list.ClientToScreen({30, 18 + 13 * 1 + 2}));
    EXPECT_EQ(frame.log.back(), "notify 1001 1 5 0");  // NM_DBLCLK of row 4 + 1
    EXPECT_EQ(list.GetItemData(5), 105);
    // The double click left row 5 selected. The swap must carry its text, selected state and item
    // data to row 0 together.
    list.SwapRows(5, 0, 0xFF0F);
    EXPECT_EQ(list.GetItemText(0, 0), "row5");
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), static_cast<unsigned>(LVIS_SELECTED));
    EXPECT_EQ(list.GetItemData(0), 105);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    list.DestroyWindow();
}

TEST_F(ControlTest, ComboPrefixSearchIsCaseInsensitiveAndWraps) {
    ComboBox c;
    c.Create(&frame, Rect::FromSize(14, 433, 66, 20), 1113);
    c.AddString("All");
    c.AddString("Team");
    c.AddString("alice");
    c.AddString(KR("가나"));
    c.AddString("Bob");
    // A search starts at the entry after the given index, so -1 starts at entry 0.
    EXPECT_EQ(c.FindString(-1, "a"), 0);
    // Entry 0 also begins with the letter, but the search starts at 1 and meets "alice" at 2
    // first.
    EXPECT_EQ(c.FindString(0, "A"), 2);
    EXPECT_EQ(c.FindString(2, "a"), 0);  // wraps to the start
    EXPECT_EQ(c.FindString(4, "te"), 1);
    EXPECT_EQ(c.FindString(1, "te"), 1);  // ends at the start entry itself
    EXPECT_EQ(c.FindString(-1, KR("가")), 3);
    EXPECT_EQ(c.FindString(-1, "z"), -1);
    // DeleteString returns the number of entries left. The later ones move up, so "Bob" goes from
    // 4 to 3, the index the typed letter must find below.
    EXPECT_EQ(c.DeleteString(2), 4);
    EXPECT_EQ(c.GetLBText(2), KR("가나"));

    // Typing a letter steps through the entries that begin with it.
    c.SetFocus();
    c.SetCurSel(0);
    frame.log.clear();
    TheDesktop().TextInput("b");
    EXPECT_EQ(c.GetCurSel(), 3);
    EXPECT_EQ(frame.log, (std::vector<std::string>{"cmd 1113 6"}));  // SelChange

    // Dropping down tells the parent first; a click on an entry takes it.
    frame.log.clear();
    TheDesktop().Click(c.ClientToScreen({5, 5}));
    ASSERT_TRUE(c.GetDroppedState());
    // Only the first log entry is checked: the notice must come before whatever else the opening
    // reports.
    EXPECT_EQ(frame.log.front(), "cmd 1113 7");  // DropDown
    Rect list = c.DroppedList().WindowRectOnScreen();
    // One item height plus 3 pixels below the list's top is inside the second entry, index 1.
    TheDesktop().Click({list.left + 5, list.top + c.ItemHeight() + 3});
    EXPECT_FALSE(c.GetDroppedState());
    EXPECT_EQ(c.GetCurSel(), 1);
    c.DestroyWindow();
}

TEST_F(ControlTest, RichEditKeepsCappedColouredLinesAndStreamsThemBetweenPanes) {
    RichEdit pane;
    pane.Create(&frame, Rect::FromSize(17, 313, 395, 115), 1005);
    pane.SetMaxLines(4);
    // Appends a line as a chat does: insert at the end, then select what was inserted to colour
    // it. The newline goes before each line but the first, so the text never ends in an empty line
    // that would count towards the cap.
    auto add = [&](const std::string& text, u32 colour) {
        std::size_t end = pane.GetTextLength();
        std::string line = pane.GetTextLength() ? "\n" + text : text;
        pane.SetSel(end, end);
        pane.ReplaceSel(line);
        pane.SetSel(end, pane.GetTextLength());
        pane.SetSelectionColor(colour);
        pane.HideSelection(true);
        pane.ScrollToBottom();
    };
    add("one", 0xFFFF00);
    add(KR("둘 {\\}"), 0x4AFF00);
    EXPECT_EQ(pane.GetLineCount(), 2);
    // GetWindowText separates lines with "\r\n", while Text(), used below, has a plain '\n'.
    EXPECT_EQ(pane.GetWindowText(), "one\r\n" + KR("둘 {\\}"));
    add("three", 0xFFFFFF);
    add("four", 0xFFDEB5);
    add("five", 0xFFFFFF);
    MainLoop().DispatchPending();  // the cap applies once the handler that appended returns
    EXPECT_EQ(pane.GetLineCount(), 4);  // the oldest line went
    EXPECT_EQ(pane.Text().substr(0, pane.Text().find('\n')), KR("둘 {\\}"));
    // The colours must be dropped along with the characters of the oldest line, or the remaining
    // text would show the colours of its predecessors.
    EXPECT_EQ(pane.Colors()[0], 0x4AFF00u);

    // The first remaining line contains a backslash and braces, which are RTF syntax, so the trip
    // to the other pane works only if they are escaped on the way out.
    std::string rtf = pane.StreamOutRtf();
    RichEdit other;
    other.Create(&frame, Rect::FromSize(17, 10, 395, 115), 1006);
    ASSERT_TRUE(other.StreamInRtf(rtf));
    EXPECT_EQ(other.Text(), pane.Text());
    EXPECT_TRUE(std::ranges::equal(other.Colors(), pane.Colors()));
    ASSERT_TRUE(other.StreamInRtf(""));  // an empty source empties the pane
    EXPECT_EQ(other.GetTextLength(), 0u);
    EXPECT_FALSE(other.StreamInRtf("{\\rtf1 \\'4"));  // a cut escape is refused
    // A control byte in the text survives the trip (a raw CR would be dropped).
    ASSERT_TRUE(other.StreamInRtf("{\\rtf1 a\\'0db}"));
    RichEdit third;
    third.Create(&frame, Rect::FromSize(17, 10, 395, 115), 1007);
    ASSERT_TRUE(third.StreamInRtf(other.StreamOutRtf()));
    EXPECT_EQ(third.Text(), "a\rb");

    // Scrolling: eight lines of 14 pixels in a 115-pixel pane.
    pane.SetMaxLines(100);
    for (int i = 0; i < 6; ++i) add("more", 0xFFFFFF);
    MainLoop().DispatchPending();
    // The four lines kept plus six new ones make 10. The pane shows 115 / 14 = 8 whole lines, so
    // at the bottom the first visible one is 10 - 8 = 2.
    EXPECT_EQ(pane.GetLineCount(), 10);
    EXPECT_EQ(pane.VisibleLineCount(), 8);
    EXPECT_EQ(pane.GetFirstVisibleLine(), 2);
    TheDesktop().MouseWheel(120, pane.ClientToScreen({50, 50}));
    EXPECT_EQ(pane.GetFirstVisibleLine(), 0);
    add("last", 0xFFFFFF);
    // The eleventh line is followed at once: 11 - 8 = 3.
    EXPECT_EQ(pane.GetFirstVisibleLine(), 3);
    EXPECT_EQ(pane.PosFromChar(pane.LineIndex(4)).y, 14);
    pane.DestroyWindow();
    other.DestroyWindow();
}

TEST_F(ControlTest, APaneThatIgnoresClicksStillScrollsByItsScrollBar) {
    struct ChatPane : RichEdit {
        int clicks = 0;
        // Does not call the base class, so a click in the text gets none of RichEdit's own
        // handling; the scroll bar has to work without this method.
        void OnLButtonDown(unsigned, Point) override { ++clicks; }  // clicks change nothing
    } pane;
    pane.Create(&frame, Rect::FromSize(0, 0, 200, 70), 1);  // 5 lines of 14
    std::string text;
    // Twelve lines against five visible ones make the scroll bar necessary.
    for (int i = 0; i < 12; ++i) text += (i ? "\n" : "") + std::string("line");
    pane.SetWindowText(text);
    ASSERT_TRUE(pane.GetScrollBar().Shown());
    Desktop& d = TheDesktop();
    d.Click(pane.ClientToScreen({195, 65}));  // the down arrow
    EXPECT_EQ(pane.GetFirstVisibleLine(), 1);
    // The scroll bar takes the press before the pane sees it, so the count stays at 0 while the
    // view moves by one line.
    EXPECT_EQ(pane.clicks, 0);
    clock.Advance(1000);
    d.Click(pane.ClientToScreen({50, 30}));
    EXPECT_EQ(pane.clicks, 1);
    EXPECT_EQ(pane.GetFirstVisibleLine(), 1);
    pane.DestroyWindow();
}

TEST_F(ControlTest, RichEditWrapsLongLinesWithAMeasure) {
    RichEdit pane;
    pane.Create(&frame, Rect::FromSize(0, 0, 60 + 2, 100), 1);
    pane.SetMeasure([](std::string_view s) { return static_cast<int>(s.size()) * 6; });  // 10 bytes a line
    pane.SetWindowText("hello world again" + KR("가나다라마바"));
    // "hello " | "world " | "again" + 2 Hangul ... wrapped at blanks, then between characters.
    ASSERT_GE(pane.GetLineCount(), 3);
    // "hello world" needs 11 bytes, or 66 pixels of the 60 available, so the line breaks after
    // "hello" and keeps the blank at its end.
    EXPECT_EQ(pane.Text().substr(pane.LineIndex(0), pane.LineLength(0)), "hello ");
    // No line may exceed 10 bytes, including those cut inside the run of Hangul, which has no
    // blank to break at.
    for (int i = 0; i < pane.GetLineCount(); ++i) EXPECT_LE(pane.LineLength(i) * 6, 60u);
    pane.DestroyWindow();
}

// The visual lines as (offset, length).
std::vector<std::pair<int, std::size_t>> LinesOf(const RichEdit& pane) {
    std::vector<std::pair<int, std::size_t>> lines;
    for (int i = 0; i < pane.GetLineCount(); ++i) lines.emplace_back(pane.LineIndex(i), pane.LineLength(i));
    return lines;
}

// A change lays out only the paragraphs it touches and the cap forgets the
// dropped ones' lines: after each step the lines are those a whole layout of
// the pane gives (a measure installed lays out everything again): wraps at
// blanks and inside Hangul words, changes inside, across and between
// paragraphs, the scroll bar coming and going, the oldest paragraphs
// dropped again and again.
TEST_F(ControlTest, RichEditLaysOutEachChangeAsAWholeLayoutWould) {
    const auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
    RichEdit pane;
    // The width leaves room for 60 pixels of text beside the scroll bar. When the bar goes, its
    // width is added to the text's, so lines wrap elsewhere and everything must be laid out
    // afresh.
    pane.Create(&frame, Rect::FromSize(0, 0, 60 + 2 + ScrollBar::Width, 56), 1);  // 4 lines of 10 or 12 bytes
    pane.SetMeasure(measure);
    pane.SetMaxLines(6);
    // As a position this means the end of the text: {kEnd, kEnd} appends and {0, kEnd} replaces
    // everything.
    constexpr std::size_t kEnd = std::string::npos;
    struct Step {
        std::size_t start, end;
        std::string text;
    };
    // The steps build on one another. After "front " is inserted, replacing 3 to 14 ("nt hello
    // wo") with "X\nY" splits the first paragraph into "froX" and "Yrld again"; removing 2 to 9
    // then joins them to "fr again".
    std::vector<Step> steps = {
        {kEnd, kEnd, "hello world again"},
        {kEnd, kEnd, "\nshort"},
        {kEnd, kEnd, "\n" + KR("가나다라마바사아자차카")},
        {0, 0, "front "},
        {3, 14, "X\nY"},
        {2, 9, ""},
        {0, kEnd, "one"},
        {kEnd, kEnd, "\n"},
        {kEnd, kEnd, "tail on the empty paragraph"},
    };
    // Twelve appended lines against a cap of six make the oldest ones go repeatedly.
    for (int i = 0; i < 12; ++i) steps.push_back({kEnd, kEnd, "\nline " + std::to_string(i) + " of the burst"});
    // Splits the first paragraph held while the pane is at its cap, so a change at the front and a
    // drop happen together.
    steps.push_back({4, 4, "\n"});
    for (const Step& step : steps) {
        pane.SetSel(step.start, step.end);
        pane.ReplaceSel(step.text);
        // The cap is applied from the loop, so it has to run before the lines are read.
        MainLoop().DispatchPending();
        // The lines and the bar's state are copied before SetMeasure lays everything out again;
        // read afterwards, the comparison would be of the whole layout with itself.
        const auto lines = LinesOf(pane);
        const bool bar = pane.GetScrollBar().Shown();
        // After an append the caret must sit at the end of the text even if dropped paragraphs
        // have moved that end.
        if (step.start == kEnd) {
            std::size_t s, e;
            pane.GetSel(s, e);
            EXPECT_EQ(s, pane.GetTextLength()) << step.text;
        }
        pane.SetMeasure(measure);
        EXPECT_EQ(lines, LinesOf(pane)) << step.text;
        EXPECT_EQ(bar, pane.GetScrollBar().Shown()) << step.text;
    }
    pane.DestroyWindow();
}

// What one appended line costs is measuring that line: the same bytes go
// through the measure whether the pane holds five lines or is full and
// drops its oldest.
TEST_F(ControlTest, AnAppendedLineIsMeasuredAloneHoweverMuchThePaneHolds) {
    // Returns how many bytes go through the measure when one line is appended to a pane that
    // already holds the given number of lines.
    auto measuredByOneLine = [&](int held) {
        std::size_t measured = 0;
        RichEdit pane;
        pane.Create(&frame, Rect::FromSize(0, 0, 200, 30), 1);
        pane.SetMeasure([&](std::string_view s) {
            measured += s.size();
            return static_cast<int>(s.size()) * 6;
        });
        // 8 + 64 + 9 = 81 bytes, 486 pixels at 6 each, so in a pane 200 wide the line wraps, and
        // its run of 64 letters has to be cut between characters.
        const std::string line = "user1 : " + std::string(64, 'x') + " and more";
        for (int i = 0; i < held; ++i) {
            pane.SetSel(pane.GetTextLength(), pane.GetTextLength());
            pane.ReplaceSel(i ? "\n" + line : line);
            MainLoop().DispatchPending();
        }
        // Filling the pane was measured too; from here only the last append counts.
        measured = 0;
        pane.SetSel(pane.GetTextLength(), pane.GetTextLength());
        pane.ReplaceSel("\n" + line);
        MainLoop().DispatchPending();
        // The text must still start with a whole line after a drop, so nothing is cut off in the
        // middle of one.
        EXPECT_EQ(pane.Text().substr(0, line.size()), line);
        pane.DestroyWindow();
        return measured;
    };
    const std::size_t few = measuredByOneLine(5);
    // Without this, a measure that was never called would make both counts 0 and the comparison
    // below would pass.
    EXPECT_GT(few, 0u);
    // Filled up to the default cap, the pane must drop a line for the next append, and that must
    // cost no extra measuring.
    EXPECT_EQ(measuredByOneLine(static_cast<int>(RichEdit::DefaultMaxLines)), few);
}

TEST_F(ControlTest, TooltipShowsAfterTheDelayAndNeverWithEmptyText) {
    struct Tooled : Window {
        ToolTip tip;
        std::string text = "PD_REFRESH_LIST";
        // Creates the tip on the first message that comes by, with the client area as its tool,
        // and passes it every message. Returning false lets the message go on to the window
        // itself.
        bool PreTranslateMessage(Message& msg) override {
            if (!tip.IsWindow()) {
                tip.Create(this);
                tip.AddTool(this, text, GetClientRect());
            }
            tip.RelayEvent(msg);
            return false;
        }
    } button;
    button.CreateWindowed(&frame, Rect::FromSize(15, 422, 91, 49), StyleChild, 1007, true);
    Desktop& d = TheDesktop();
    d.MouseMove({20, 430});
    // Still hidden after 400 and shown after 550 in total, so the delay must lie between the two.
    clock.Advance(400);
    EXPECT_FALSE(button.tip.IsShown());
    clock.Advance(150);
    ASSERT_TRUE(button.tip.IsShown());
    EXPECT_EQ(button.tip.ShownText(), "PD_REFRESH_LIST");
    EXPECT_EQ(button.tip.GetToolCount(), 1);
    d.MouseMove({300, 200});
    clock.Advance(200);
    EXPECT_FALSE(button.tip.IsShown());
    // The tool received its text when it was added, so the new one is set through the tip. With
    // empty text, even a wait of 1000 shows nothing.
    button.tip.UpdateTipText("", &button);
    d.MouseMove({20, 430});
    clock.Advance(1000);
    EXPECT_FALSE(button.tip.IsShown());
    button.DestroyWindow();
}

TEST_F(ControlTest, ListCellTooltipsAskTheListForTheirText) {
    struct CellList : ListView {
        // Gives each cell its own id and rectangle, so moving to another cell can be told from
        // staying in one. Row 1, sub-item 2 gives 1024 + 2 + 1 = 1027; the + 1 keeps the first
        // cell from being 0, and -1 means no row is there.
        int OnToolHitTest(Point pt, Rect& r) override {
            int sub = -1;
            int row = HitTest(pt, &sub);
            if (row < 0) return -1;
            GetSubItemRect(row, sub, ItemRect::Bounds, r);
            return row * 1024 + sub + 1;
        }
        intptr_t OnNotify(NotifyInfo& n) override {
            if (n.code == Notify::NeedText) {
                // The text is supplied only when the tip asks for it. Of these 100 bytes the tip
                // shows 79, as checked below.
                n.text = std::string(100, 'x');
                return 1;
            }
            return ListView::OnNotify(n);
        }
    } list;
    list.Create(&frame, Rect::FromSize(0, 0, 200, 100), 1);
    list.InsertColumn(0, "A", ColumnFormat::Left, 100);
    list.InsertItem(0, "a");
    list.EnableToolTips(true);
    // y = 20 is below the 18-pixel header, so the pointer is on row 0.
    TheDesktop().MouseMove(list.ClientToScreen({10, 20}));
    clock.Advance(600);
    EXPECT_TRUE(SharedToolTip().IsShown());
    EXPECT_EQ(SharedToolTip().ShownText().size(), 79u);
    TheDesktop().MouseMove({500, 400});
    clock.Advance(200);
    EXPECT_FALSE(SharedToolTip().IsShown());
    list.DestroyWindow();
}

TEST(TreeModelTest, ItemsOrderExpansionAndDeletion) {
    TreeModel t;
    TreeItem friends = t.InsertItem("friends");
    TreeItem b = t.InsertItem("bob", friends);
    TreeItem a = t.InsertItem("alice", friends, TreeFirst);
    // An item given as the last argument is the one to insert after, so "carol" goes between
    // "alice" and "bob".
    TreeItem c = t.InsertItem("carol", friends, a);
    TreeItem other = t.InsertItem("others");
    EXPECT_EQ(t.Children(friends), (std::vector<TreeItem>{a, c, b}));
    EXPECT_EQ(t.GetNextSibling(a), c);
    // 0 stands for no item, here because "alice" is the first child.
    EXPECT_EQ(t.GetPrevSibling(a), 0u);
    EXPECT_EQ(t.GetParent(b), friends);
    // A new item starts collapsed: its children exist but are not among the visible items until it
    // is expanded.
    EXPECT_EQ(t.VisibleItems(), (std::vector<TreeItem>{friends, other}));
    t.Expand(friends, true);
    EXPECT_EQ(t.VisibleItems(), (std::vector<TreeItem>{friends, a, c, b, other}));
    t.SelectItem(c);
    t.SetItemData(c, 42);
    EXPECT_EQ(t.GetItemData(c), 42);
    // Deleting a parent removes its children too, and with "carol" goes the selection. Her old
    // handle stays harmless to use: it reads as empty text and is refused as a parent, which
    // leaves "others" as the only item.
    EXPECT_TRUE(t.DeleteItem(friends));
    EXPECT_FALSE(t.Exists(c));
    EXPECT_EQ(t.GetSelectedItem(), 0u);
    EXPECT_EQ(t.GetItemText(c), "");
    EXPECT_EQ(t.InsertItem("x", c), 0u);  // a deleted parent
    EXPECT_EQ(t.GetCount(), 1u);
}

}  // namespace
