// The window layer headless: synthetic input through the desktop.
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ToolTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;
using namespace plat::ui;

namespace {

// Synthetic mouse, key and text input is sent through the desktop to small window subclasses that
// log or count what reaches them, and the tests compare those records with the expected order.
// Time is virtual: hover and double-click timing depend on how far a test advances the clock.
// Painting and posted work wait until PaintPending or DispatchPending is called, or until a loop
// runs, so the place of those calls decides what a log contains. The desktop and the main loop are
// shared state, which the fixture resets before and after each test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop().Reset();
        MainLoop().BindToCurrentThread();
        TheDesktop().Reset();
    }
    void TearDown() override {
        MainLoop().Reset();
        TheDesktop().Reset();
    }
    VirtualClock clock{1000};
    // Comes after the clock it refers to, so it is destroyed first and never outlasts it.
    ScopedClock scoped{clock};
};

// A frame-like top-level window that records what reaches it.
struct Recorder : Window {
    std::vector<std::string> log;
    // The code is logged as its number, so a button's click reads "cmd 1007 0". Returning true
    // marks the command as handled.
    bool OnCommand(int id, Cmd code) override {
        log.push_back("cmd " + std::to_string(id) + " " + std::to_string(static_cast<int>(code)));
        return true;
    }
    bool OnDrawItem(int id, DrawItemInfo& info) override {
        // Only the selected bit is told apart; a focused or disabled button that is not pressed is
        // logged as normal too.
        log.push_back("draw " + std::to_string(id) + ((info.state & ODS_SELECTED) ? " pressed" : " normal"));
        return true;
    }
};

// Logs before passing the message on, so its entry stands ahead of the command that follows. The
// base call keeps the second press working as a press of the button.
struct DblButton : Button {
    std::vector<std::string>* log = nullptr;
    void OnLButtonDblClk(unsigned mods, Point pt) override {
        log->push_back("dblclk");
        Button::OnLButtonDblClk(mods, pt);
    }
};

TEST_F(UiTest, OwnerDrawButtonPressedWhileInsideClickedOnlyOnReleaseInside) {
    Recorder frame;
    ASSERT_TRUE(frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true));
    TheDesktop().SetMainWindow(&frame);
    Button b;
    ASSERT_TRUE(b.Create(&frame, Rect::FromSize(100, 100, 50, 20), 1007, ButtonType::OwnerDraw));
    // The first paint of the new windows is flushed and its entries dropped, so that the log
    // starts with the press.
    TheDesktop().PaintPending();
    frame.log.clear();

    Desktop& d = TheDesktop();
    d.MouseMove({110, 105});
    d.MouseButton(true, true, {110, 105});
    EXPECT_TRUE(b.IsPushed());
    EXPECT_TRUE(b.HasCapture());
    EXPECT_TRUE(b.HasFocus());
    // Painting after each change gives each state an entry of its own; without it, several changes
    // would end in a single draw.
    d.PaintPending();
    d.MouseMove({300, 300});  // outside: drawn normal, capture kept
    EXPECT_FALSE(b.IsPushed());
    d.PaintPending();
    d.MouseMove({120, 110});
    EXPECT_TRUE(b.IsPushed());
    // The release at (120, 110) is inside the button, which spans 100 to 150 by 100 to 120, so it
    // sends the command.
    d.MouseButton(true, false, {120, 110});
    EXPECT_FALSE(b.IsPushed());
    EXPECT_FALSE(b.HasCapture());
    d.PaintPending();
    // The command is sent during the release, so it precedes the last draw. The return to the
    // pressed state at (120, 110) leaves no entry, because nothing was painted before the release.
    EXPECT_EQ(frame.log, (std::vector<std::string>{"draw 1007 pressed", "draw 1007 normal", "cmd 1007 0",
                                                   "draw 1007 normal"}));

    frame.log.clear();
    clock.Advance(1000);  // no double click
    d.MouseButton(true, true, {110, 105});
    d.MouseMove({300, 300});
    d.MouseButton(true, false, {300, 300});  // released outside: no command
    // Nothing has been painted since the log was cleared, so an entry here could only be a
    // command.
    EXPECT_TRUE(frame.log.empty());
    frame.DestroyWindow();
}

// ODS_DISABLED is the button's own state: a disabled page (a purchase
// pending) or a frame disabled under a modal box blocks the button's input
// but does not draw it disabled.
TEST_F(UiTest, OwnerDrawButtonIsDrawnDisabledOnlyWhenItselfIsDisabled) {
    struct Page : Window {
        std::vector<unsigned> states;
        bool OnDrawItem(int, DrawItemInfo& info) override {
            // Masked down to the one bit under test, so focus or selection cannot disturb the
            // comparison.
            states.push_back(info.state & ODS_DISABLED);
            return true;
        }
    } page;
    Window frame;
    ASSERT_TRUE(frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true));
    TheDesktop().SetMainWindow(&frame);
    ASSERT_TRUE(page.CreateWindowed(&frame, {0, 0, 640, 480}, StyleChild, 0, true));
    Button b;
    ASSERT_TRUE(b.Create(&page, Rect::FromSize(100, 100, 50, 20), 1007, ButtonType::OwnerDraw, true));
    ListView list;  // owner-drawn rows: the same rule
    ASSERT_TRUE(list.Create(&page, Rect::FromSize(200, 100, 100, 80), 1010));
    list.InsertColumn(0, "a", ColumnFormat::Left, 90);
    list.InsertItem(0, "row", -1);
    // Repaints both controls and returns the disabled bits of that pass alone: one entry for the
    // button and one for the list's single row.
    auto paint = [&] {
        page.states.clear();
        b.Invalidate(true);
        list.Invalidate(true);
        TheDesktop().PaintPending();
        return page.states;
    };
    using V = std::vector<unsigned>;
    constexpr unsigned off = ODS_DISABLED;
    page.EnableWindow(false);
    // The button's input is blocked by its disabled page, while the next check shows that it is
    // still drawn enabled.
    EXPECT_FALSE(b.TakesInput());
    EXPECT_EQ(paint(), (V{0u, 0u}));
    page.EnableWindow(true);
    // The page is enabled again first, so the frame is the only disabled window and each level
    // above the controls is tested by itself.
    frame.EnableWindow(false);
    EXPECT_EQ(paint(), (V{0u, 0u}));
    frame.EnableWindow(true);
    b.EnableWindow(false);
    list.EnableWindow(false);
    EXPECT_EQ(paint(), (V{off, off}));
    list.DestroyWindow();
    b.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(UiTest, DoubleClickOnOwnerDrawButtonGivesTwoClicksWithTheDoubleClickBetween) {
    Recorder frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    DblButton b;
    // Sharing the frame's log puts commands and double clicks into one sequence, so their order
    // can be checked.
    b.log = &frame.log;
    b.Create(&frame, Rect::FromSize(10, 10, 40, 40), 5, ButtonType::OwnerDraw);
    Window plain;  // no double-click style: the second press is a press
    // Presses and double clicks are counted apart, to show which handler the second press reaches.
    struct Counter : Window {
        int downs = 0, dbl = 0;
        void OnLButtonDown(unsigned, Point) override { ++downs; }
        void OnLButtonDblClk(unsigned, Point) override { ++dbl; }
    } counter;
    counter.CreateWindowed(&frame, Rect::FromSize(100, 10, 40, 40), StyleChild, 6, true);

    TheDesktop().DoubleClick({20, 20});
    // Each of the two releases gives a command, and the second press arrives as the double click
    // between them.
    EXPECT_EQ(frame.log, (std::vector<std::string>{"cmd 5 0", "dblclk", "cmd 5 0"}));
    clock.Advance(1000);
    TheDesktop().DoubleClick({110, 20});
    EXPECT_EQ(counter.downs, 2);
    EXPECT_EQ(counter.dbl, 0);
    // Too slow for a double click.
    clock.Advance(1000);
    frame.log.clear();
    TheDesktop().Click({20, 20});
    // The gap of 600 is longer than the double-click time, so the second press is an ordinary one
    // and no "dblclk" is logged.
    clock.Advance(600);
    TheDesktop().Click({20, 20});
    EXPECT_EQ(frame.log, (std::vector<std::string>{"cmd 5 0", "cmd 5 0"}));
    frame.DestroyWindow();
}

// The hover button's pattern: track on move, hover on, leave off.
struct HoverWindow : Window {
    // True while a request is outstanding. Only the leave clears it, so further moves inside the
    // window ask for nothing new and the hover is not repeated.
    bool tracking = false;
    int hovers = 0, leaves = 0;
    bool hover = false;
    void OnMouseMove(unsigned, Point) override {
        // Asks for both the hover and the leave, with a hover time of 1: one step of the clock
        // after the move is enough.
        if (!tracking) tracking = TrackMouseEvent(TrackFlags::Both, 1);
    }
    void OnMouseHover(unsigned, Point) override {
        hover = true;
        ++hovers;
    }
    void OnMouseLeave() override {
        tracking = false;
        hover = false;
        ++leaves;
    }
};

TEST_F(UiTest, HoverComesAfterTheHoverTimeAndLeaveOnceWhenThePointerLeaves) {
    Window frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    HoverWindow a, b;
    a.CreateWindowed(&frame, Rect::FromSize(0, 0, 50, 50), StyleChild, 1, true);
    b.CreateWindowed(&frame, Rect::FromSize(50, 0, 50, 50), StyleChild, 2, true);
    Desktop& d = TheDesktop();
    d.MouseMove({10, 10});
    EXPECT_FALSE(a.hover);
    clock.Advance(1);
    EXPECT_TRUE(a.hover);
    d.MouseMove({12, 12});
    clock.Advance(10);
    EXPECT_EQ(a.hovers, 1);  // answered once per request
    d.MouseMove({60, 10});  // onto the neighbour
    EXPECT_EQ(a.leaves, 1);
    EXPECT_FALSE(a.hover);
    // The move that made the first window leave also started tracking in its neighbour, so the
    // neighbour hovers without another move.
    clock.Advance(1);
    EXPECT_TRUE(b.hover);
    b.ShowWindow(false);  // hidden under the pointer: leave
    EXPECT_EQ(b.leaves, 1);
    // Both windows have already had their leave, and a further move elsewhere must not give either
    // a second one.
    d.MouseMove({600, 400});
    EXPECT_EQ(a.leaves, 1);
    EXPECT_EQ(b.leaves, 1);
    frame.DestroyWindow();
}

TEST_F(UiTest, AWindowWhoseOwnAreaIsNowhereGetsNoMouseButItsChildrenDo) {
    struct Pressed : Window {
        // Switches the window's own area off and on during the test; while it is false, the base
        // class answers the hit test.
        bool nowhere = false;
        int presses = 0;
        HitArea OnNcHitTest(Point pt) const override { return nowhere ? HitArea::Nowhere : Window::OnNcHitTest(pt); }
        void OnLButtonDown(unsigned, Point) override { ++presses; }
    };
    Pressed frame, child;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    child.CreateWindowed(&frame, Rect::FromSize(10, 10, 20, 20), StyleChild, 9, true);
    frame.nowhere = true;
    EXPECT_EQ(TheDesktop().HitTest({300, 300}), nullptr);
    TheDesktop().Click({300, 300});
    EXPECT_EQ(frame.presses, 0);
    // The search still goes down into the children of a window that answers Nowhere, so the child
    // spanning 10 to 30 gets this press.
    TheDesktop().Click({15, 15});
    EXPECT_EQ(child.presses, 1);
    frame.nowhere = false;
    clock.Advance(1000);
    TheDesktop().Click({300, 300});
    EXPECT_EQ(frame.presses, 1);
    frame.DestroyWindow();
}

TEST_F(UiTest, ShowWindowNoticeOnlyOnRealChangeAndDisabledParentBlocksChildren) {
    struct Shown : Window {
        std::vector<bool> notices;
        int clicks = 0;
        void OnShowWindow(bool s) override { notices.push_back(s); }
        void OnLButtonDown(unsigned, Point) override { ++clicks; }
    };
    Window frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    Shown page, control;
    // Created hidden, so the first ShowWindow(true) is a real change. The four calls that follow
    // change the state twice and give two notices.
    page.CreateWindowed(&frame, {0, 0, 640, 480}, StyleChild, 0, false);
    control.CreateWindowed(&page, Rect::FromSize(10, 10, 20, 20), StyleChild, 9, true);
    page.ShowWindow(true);
    page.ShowWindow(true);
    page.ShowWindow(false);
    page.ShowWindow(false);
    EXPECT_EQ(page.notices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(control.IsWindowVisible());  // shown flag set, parent hidden
    EXPECT_TRUE(control.IsShownFlag());

    page.ShowWindow(true);
    TheDesktop().Click({15, 15});
    EXPECT_EQ(control.clicks, 1);
    // A disabled parent blocks the whole branch: the child is enabled itself, yet neither it nor
    // the page counts this click.
    page.EnableWindow(false);
    TheDesktop().Click({15, 15});
    EXPECT_EQ(control.clicks, 1);
    EXPECT_EQ(page.clicks, 0);
    page.EnableWindow(true);
    control.EnableWindow(false);  // a disabled child: its parent gets the press
    clock.Advance(1000);
    TheDesktop().Click({15, 15});
    EXPECT_EQ(control.clicks, 1);
    EXPECT_EQ(page.clicks, 1);

    // The topmost window under the pointer: a popup over the page.
    Shown popup;
    // Created without the child style, so the frame becomes its owner, not its parent. That is why
    // disabling the frame below leaves the popup reachable.
    popup.CreateWindowed(&frame, Rect::FromSize(0, 0, 100, 100), 0, 0, true);
    EXPECT_EQ(TheDesktop().HitTest({15, 15}), &popup);
    EXPECT_EQ(popup.GetOwner(), &frame);
    frame.EnableWindow(false);  // a disabled owner does not block its popup
    EXPECT_EQ(TheDesktop().HitTest({15, 15}), &popup);
    // Away from the popup, the disabled frame takes the page inside it out of the hit test as
    // well, and nothing is found.
    EXPECT_EQ(TheDesktop().HitTest({300, 300}), nullptr);
    popup.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(UiTest, InvalidationErasesOnlyWhenAskedAndChildrenRepaintAfterTheParent) {
    std::vector<std::string> log;
    struct P : Window {
        std::vector<std::string>* log;
        std::string name;
        bool OnEraseBkgnd(PaintDC&) override {
            log->push_back(name + " erase");
            return true;
        }
        void OnPaint(PaintDC& dc) override {
            // The clip is in the window's own client coordinates, so parent and child log
            // different numbers for the same screen area.
            Rect c = dc.ClientClip();
            log->push_back(name + " paint " + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                           std::to_string(c.right) + "," + std::to_string(c.bottom));
        }
    };
    P frame, child;
    frame.log = child.log = &log;
    frame.name = "frame";
    child.name = "child";
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    child.CreateWindowed(&frame, Rect::FromSize(100, 100, 50, 50), StyleChild, 1, true);
    TheDesktop().PaintPending();
    log.clear();

    // Without the erase flag only OnPaint runs, and the child at 100 to 150 is untouched by this
    // corner.
    frame.InvalidateRect({0, 0, 20, 20}, false);
    TheDesktop().PaintPending();
    EXPECT_EQ(log, (std::vector<std::string>{"frame paint 0,0,20,20"}));
    log.clear();
    frame.InvalidateRect({120, 120, 200, 200}, true);
    TheDesktop().PaintPending();
    // The child covers 100 to 150, so it shares 120 to 150 with the invalid area, which is 20 to
    // 50 in its own coordinates. It comes after the frame, whose erase has just gone over its
    // place.
    EXPECT_EQ(log, (std::vector<std::string>{"frame erase", "frame paint 120,120,200,200", "child erase",
                                             "child paint 20,20,50,50"}));
    log.clear();
    // Two rectangles beside the child: the frame paints the whole of their
    // union, so the child it covers repaints too.
    frame.InvalidateRect({90, 90, 100, 100}, true);
    // The common box runs from 90 to 160 on both axes and contains the whole child, so the child's
    // clip is its full 0,0,50,50.
    frame.InvalidateRect({150, 150, 160, 160}, true);
    TheDesktop().PaintPending();
    EXPECT_EQ(log, (std::vector<std::string>{"frame erase", "frame paint 90,90,160,160", "child erase",
                                             "child paint 0,0,50,50"}));
    log.clear();
    child.ShowWindow(false);  // its place is repainted with erase
    TheDesktop().PaintPending();
    EXPECT_EQ(log, (std::vector<std::string>{"frame erase", "frame paint 100,100,150,150"}));
    frame.DestroyWindow();
}

// A dialog base that, as the bitmap dialogs do, hands Enter to the focus.
const ControlRow kRows[] = {
    {IDOK, ControlKind::OwnerDrawButton, {10, 10, 40, 24}, StyleTabStop},
    {1004, ControlKind::Edit, {10, 40, 100, 52}, StyleTabStop},
};
// Both rows are tab stops and the button stands first, so it receives the focus when a dialog made
// from this template is shown.
const DialogTemplate kTemplate{false, {200, 100}, 0, kRows, kUnitsSansSerif8, true};

struct TestDialog : Dialog {
    TestDialog() : Dialog(&kTemplate) {}
    Edit edit;
    bool forwardEnter = false;
    std::vector<std::string> log;
    // Only the edit is bound to a member. The IDOK row has no binding here, and the dialog makes
    // its control itself.
    void DoDataExchange(DataExchange& dx) override { DDX_Control(dx, 1004, edit); }
    // With forwardEnter set, Return is caught before the base class can turn it into OK, and goes
    // straight to the focused window. It counts as handled even when nothing has the focus.
    bool PreTranslateMessage(Message& msg) override {
        if (forwardEnter && msg.kind == MsgKind::KeyDown && msg.key == Key::Return) {
            if (Window* f = TheDesktop().GetFocus()) f->SendKeyDown(msg.key, msg.mods);
            return true;
        }
        return Dialog::PreTranslateMessage(msg);
    }
    void OnOK() override {
        // The text is logged at the moment of confirming, which shows whether a composition was
        // committed before OnOK ran.
        log.push_back("ok [" + edit.GetWindowText() + "]");
        Dialog::OnOK();
    }
    void OnCancel() override {
        log.push_back("cancel");
        Dialog::OnCancel();
    }
};

TEST_F(UiTest, EscCancelsAndEnterConfirmsInADialogAndInItsEdit) {
    Window frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(&frame));
    ASSERT_TRUE(dlg.edit.IsWindow());
    ASSERT_NE(dlg.GetDlgItem(IDOK), nullptr);  // the unbound row got a control
    dlg.ShowWindow(true);
    dlg.SetFocus();
    Desktop& d = TheDesktop();
    d.PressKey(Key::Escape);
    EXPECT_FALSE(dlg.IsShownFlag());  // a modeless dialog's end hides it
    dlg.ShowWindow(true);
    dlg.SetFocus();
    d.PressKey(Key::Return);
    // The log covers both runs of the dialog; the brackets are empty because nothing has been
    // typed yet.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"cancel", "ok []"}));

    dlg.ShowWindow(true);
    dlg.log.clear();
    dlg.edit.SetFocus();
    d.TextInput("ab");
    d.PressKey(Key::Escape);  // the edit types nothing: the dialog cancels
    dlg.ShowWindow(true);
    dlg.edit.SetFocus();
    d.PressKey(Key::Return);
    // Cancelling only hid the dialog, so the "ab" typed before Esc is still in the edit when Enter
    // confirms the next run.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"cancel", "ok [ab]"}));
    EXPECT_EQ(dlg.edit.GetWindowText(), "ab");

    // Enter handed to the focus: the edit gets it, the dialog does not end.
    dlg.ShowWindow(true);
    dlg.log.clear();
    dlg.forwardEnter = true;
    dlg.edit.SetFocus();
    d.PressKey(Key::Return);
    EXPECT_TRUE(dlg.log.empty());
    EXPECT_TRUE(dlg.IsShownFlag());

    // A composition ended by Enter is committed before the dialog sees Enter.
    dlg.forwardEnter = false;
    d.Composition(KR("한"));
    // The display text already includes the composition after the typed "ab"; Enter then makes it
    // part of the window text.
    EXPECT_EQ(dlg.edit.DisplayText(), "ab" + KR("한"));
    d.PressKey(Key::Return);
    d.TextInput(KR("한"));  // the input method's own commit that follows is dropped
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"ok [ab" + KR("한") + "]"}));
    // If the late commit were taken as new input, the syllable would stand here twice.
    EXPECT_EQ(dlg.edit.GetWindowText(), "ab" + KR("한"));
    dlg.DestroyWindow();
    frame.DestroyWindow();
}

// Neither a tip nor a drop list becomes the active window: each leaves the
// focus where it was, and keys still reach the popup under them (Esc
// cancels it).
TEST_F(UiTest, ShownTooltipsAndDropListsDoNotTakeTheKeysOfTheActivePopup) {
    Window frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(&frame));
    dlg.ShowWindow(true);
    ToolTip tip;
    ASSERT_TRUE(tip.Create(dlg.GetDlgItem(IDOK)));
    tip.ShowWindow(true);
    // Showing the dialog put the focus on its first tab stop, and showing the tip has not moved
    // it.
    ASSERT_EQ(TheDesktop().GetFocus(), dlg.GetDlgItem(IDOK));
    EXPECT_EQ(TheDesktop().GetActiveWindow(), &dlg);

    ComboBox combo;
    ASSERT_TRUE(combo.CreateWindowed(&dlg, Rect::FromSize(10, 60, 100, 120), StyleChild | StyleTabStop, 9, true));
    combo.AddString("one");
    combo.SetFocus();
    combo.ShowDropDown(true);
    ASSERT_TRUE(combo.GetDroppedState());
    EXPECT_TRUE(combo.HasFocus());
    EXPECT_EQ(TheDesktop().GetActiveWindow(), &dlg);
    combo.ShowDropDown(false);
    // The drop list is closed and the combo box gone before Esc is pressed, so that key meets only
    // the dialog and the tip.
    combo.DestroyWindow();
    dlg.GetDlgItem(IDOK)->SetFocus();
    TheDesktop().PressKey(Key::Escape);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"cancel"}));
    // The cancel hides the dialog without destroying it, so the tip is still a window and is
    // destroyed by hand.
    EXPECT_TRUE(tip.IsWindow());
    tip.DestroyWindow();
    dlg.DestroyWindow();
    frame.DestroyWindow();
}

// Where keys go, as the framework delivered them: the focus, else the
// dialog shown in the active window (the frame's page, a popup), and from
// there up the pre-translate walk to the frame; showing a popup activates
// it, hiding it gives the keys back.
TEST_F(UiTest, KeysReachTheFocusElseTheActiveDialogOrPageThroughTheWalk) {
    std::vector<std::string> log;
    struct Walked : Dialog {
        Walked(std::vector<std::string>& l, const char* n, const DialogTemplate* t) : Dialog(t), log(l), name(n) {}
        bool PreTranslateMessage(Message& msg) override {
            // Logs key messages only, then lets the base class act on them; this is how Esc still
            // cancels the popup.
            if (msg.IsKey()) log.push_back(name);
            return Dialog::PreTranslateMessage(msg);
        }
        std::vector<std::string>& log;
        const char* name;
    };
    struct Frame : Window {
        std::vector<std::string>* log = nullptr;
        bool PreTranslateMessage(Message& msg) override {
            if (msg.IsKey()) log->push_back("frame");
            // The frame only watches: returning false lets the key go on to its normal handling.
            return false;
        }
    } frame;
    frame.log = &log;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    // As large as the frame and without any rows, so a page made from it has no control that could
    // take the focus.
    const DialogTemplate pageTemplate{true, {640, 480}, 0, {}, kUnitsSansSerif8, true};
    Walked login(log, "login", &pageTemplate), lobby(log, "lobby", &pageTemplate);
    Walked popup(log, "popup", &kTemplate);
    ASSERT_TRUE(login.Create(&frame) && lobby.Create(&frame) && popup.Create(&frame));
    Desktop& d = TheDesktop();
    // Clears the log, sends a lone key-up and returns a copy, so each result holds the walk of
    // that one message.
    auto press = [&](Key k, unsigned mods = ModNone) {
        log.clear();
        d.KeyUp(k, mods);
        return log;
    };
    using Walk = std::vector<std::string>;

    // A page without controls and without the focus still has its keys.
    login.ShowWindow(true);
    ASSERT_EQ(d.GetFocus(), nullptr);  // a page is no top-level window: showing it activates nothing
    EXPECT_EQ(press(Key::Snapshot), (Walk{"login", "frame"}));
    // The first page is hidden before the second is shown, so only one page is there to receive
    // keys that have no focus.
    login.ShowWindow(false);
    lobby.ShowWindow(true);
    EXPECT_EQ(press(Key::F11), (Walk{"lobby", "frame"}));
    // A disabled page takes no keys; the frame still sees them.
    lobby.EnableWindow(false);
    EXPECT_EQ(press(Key::F11), (Walk{"frame"}));
    lobby.EnableWindow(true);

    // Showing a popup moves the focus into it (its first tab stop), away
    // from the page; its keys walk the popup, then its owner.
    Edit chat;
    ASSERT_TRUE(chat.CreateWindowed(&lobby, Rect::FromSize(10, 400, 200, 16), StyleChild | StyleTabStop, 7, true));
    chat.SetFocus();
    // With the focus in the edit, the walk starts there and passes its parent, the lobby page,
    // before the frame.
    EXPECT_EQ(press(Key::Snapshot), (Walk{"lobby", "frame"}));
    popup.ShowWindow(true);
    EXPECT_EQ(d.GetFocus(), popup.GetDlgItem(IDOK));
    EXPECT_EQ(press(Key::Snapshot), (Walk{"popup", "frame"}));
    d.KeyDown(Key::Escape);  // the popup's cancel, not the page's
    EXPECT_FALSE(popup.IsShownFlag());
    // The focus does not go back to the page's edit. It stays empty, and the next key reaches the
    // lobby because that page is the one shown.
    EXPECT_EQ(d.GetFocus(), nullptr);
    EXPECT_EQ(press(Key::Snapshot), (Walk{"lobby", "frame"}));

    // The window system's close comes as Alt+F4 down the same walk;
    // unfiltered, it closes the main window.
    log.clear();
    d.CloseRequested();
    EXPECT_EQ(log, (Walk{"lobby", "frame"}));
    // The close is carried out when the loop dispatches, not inside CloseRequested, so the frame
    // is gone only after this call.
    MainLoop().DispatchPending();
    EXPECT_FALSE(frame.IsWindow());
}

TEST_F(UiTest, ModalBoxKeepsTheUiTimerRunningAndNeverRunsTheIdleHandler) {
    struct Frame : Window {
        int ticks = 0;
        // The tick count when the box opened; the frame's timer measures five further ticks from
        // it before it presses Esc.
        int ticksAtModal = 0;
        Dialog* box = nullptr;
        void OnTimer(u32 id) override {
            if (id != 100) return;
            ++ticks;
            // The fifth tick during the box: the player presses Esc.
            if (box && box->IsModalRunning() && ticks == ticksAtModal + 5) TheDesktop().PressKey(Key::Escape);
        }
    } frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    ASSERT_TRUE(frame.SetTimer(100, 100));
    TestDialog box;
    frame.box = &box;
    int idle = 0, idleInModal = 0, result = 0;
    bool frameEnabledInModal = true;
    // Posted, so that DoModal starts from inside the running main loop and its own loop is nested
    // in that one.
    MainLoop().Post([&] {
        frame.ticksAtModal = frame.ticks;
        // Samples the frame's enabled flag while the box runs. Both flags that the test reads
        // afterwards are plain locals, since DoModal blocks this function.
        MainLoop().SetTimer(&idle, 1, 50, [&] {
            if (box.IsModalRunning()) frameEnabledInModal = frame.IsWindowEnabled();
        });
        int before = idle;
        result = box.DoModal();
        // The idle handler passed to Run is the only code that raises the counter, so a difference
        // of 0 means the box's loop never called it.
        idleInModal = idle - before;
        MainLoop().KillTimer(&idle, 1);
        // Ends the outer Run once the box is done; otherwise the test would not get past it.
        MainLoop().Quit(0);
    });
    MainLoop().Run([&] {
        ++idle;
        return 10u;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(idleInModal, 0);
    EXPECT_GE(frame.ticks - frame.ticksAtModal, 5);
    EXPECT_FALSE(frameEnabledInModal);
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_FALSE(box.IsWindow());  // a stack box can run again
    frame.DestroyWindow();
}

// A box opened from a page is owned by the page's top-level window, which is
// disabled while it runs: nothing elsewhere on the frame takes a click.
TEST_F(UiTest, ModalBoxOpenedFromAPageDisablesTheWholeFrame) {
    Window frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    Window page, otherPage;
    page.CreateWindowed(&frame, {0, 0, 320, 480}, StyleChild, 0, true);
    otherPage.CreateWindowed(&frame, {320, 0, 640, 480}, StyleChild, 0, true);
    Button other;
    other.Create(&otherPage, Rect::FromSize(10, 10, 50, 20), 1050, ButtonType::Push, true);
    TestDialog box;
    // Starts out true, so the test also fails if the posted check never runs.
    bool otherTookInput = true;
    Window* owner = nullptr;
    // DoModal blocks, so this is posted beforehand and runs in the box's own loop. It takes its
    // samples first, then presses Esc to let DoModal return.
    MainLoop().Post([&] {
        // The button's page starts at x 320, which puts the button at 330 to 380 by 10 to 30 on
        // the screen, with (335, 15) inside it.
        otherTookInput = other.TakesInput() && TheDesktop().HitTest({335, 15}) == &other;
        owner = box.GetOwner();
        TheDesktop().PressKey(Key::Escape);
    });
    EXPECT_EQ(box.DoModal(&page), IDCANCEL);
    EXPECT_FALSE(otherTookInput);
    // The box was opened from the page, but its owner is the frame, the top-level window above
    // that page.
    EXPECT_EQ(owner, &frame);
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_TRUE(page.IsWindowEnabled());
    other.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(UiTest, PreTranslateWalksFromTheTargetUpToTheFrameAndPostsDieWithTheirWindow) {
    struct Walker : Window {
        std::vector<std::string>* log;
        std::string name;
        bool swallow = false;
        bool PreTranslateMessage(Message& msg) override {
            // The walk logs the bare name and the key handler adds " key", which tells being asked
            // about a key from receiving it.
            if (msg.kind == MsgKind::KeyDown) log->push_back(name);
            return swallow;
        }
        void OnKeyDown(Key, unsigned) override { log->push_back(name + " key"); }
        bool OnCommand(int id, Cmd) override {
            log->push_back(name + " cmd " + std::to_string(id));
            return true;
        }
    };
    std::vector<std::string> log;
    Walker frame, popup, control;
    for (Walker* w : {&frame, &popup, &control}) w->log = &log;
    frame.name = "frame";
    popup.name = "popup";
    control.name = "control";
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    popup.CreateWindowed(&frame, Rect::FromSize(100, 100, 200, 100), 0, 0, true);
    control.CreateWindowed(&popup, Rect::FromSize(10, 10, 50, 20), StyleChild, 3, true);
    control.SetFocus();
    TheDesktop().KeyDown(Key::A);
    // The popup is not a child of the frame, yet the walk goes on from it to its owner. The
    // focused control handles the key last, after nobody has stopped it.
    EXPECT_EQ(log, (std::vector<std::string>{"control", "popup", "frame", "control key"}));
    log.clear();
    popup.swallow = true;
    TheDesktop().KeyDown(Key::A);
    // The popup stops the key, so neither the frame further up nor the control's own key handler
    // sees it.
    EXPECT_EQ(log, (std::vector<std::string>{"control", "popup"}));

    log.clear();
    popup.PostCommand(1023);
    control.PostCommand(1);
    // Destroyed with its command still waiting: that one is dropped, while the popup's is
    // delivered by the dispatch.
    control.DestroyWindow();
    MainLoop().DispatchPending();
    EXPECT_EQ(log, (std::vector<std::string>{"popup cmd 1023"}));
    frame.DestroyWindow();
    EXPECT_FALSE(popup.IsWindow());  // owned popups end with their owner
    // Destroying the main window also asks the loop to quit.
    EXPECT_TRUE(MainLoop().QuitRequested());
}

TEST_F(UiTest, CursorCounterAndCentring) {
    Desktop& d = TheDesktop();
    EXPECT_TRUE(d.CursorVisible());
    // ShowCursor returns the counter after the change, and the cursor shows only from 0 up. Two
    // hides lead to -2, so it takes two shows to bring the cursor back.
    EXPECT_EQ(d.ShowCursor(false), -1);
    EXPECT_FALSE(d.CursorVisible());
    EXPECT_EQ(d.ShowCursor(false), -2);
    EXPECT_EQ(d.ShowCursor(true), -1);
    EXPECT_EQ(d.ShowCursor(true), 0);
    EXPECT_TRUE(d.CursorVisible());

    Window frame, page, popup;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    page.CreateWindowed(&frame, Rect::FromSize(0, 0, 640, 480), StyleChild, 0, true);
    popup.CreateWindowed(&frame, Rect::FromSize(0, 0, 360, 160), 0, 0, true);
    page.CenterWindow();
    popup.CenterWindow();
    EXPECT_EQ(page.GetWindowRect(), Rect::FromSize(0, 0, 640, 480));
    // Centred on its owner: (640 - 360) / 2 = 140 and (480 - 160) / 2 = 160. The page is as large
    // as its parent and stays at 0.
    EXPECT_EQ(popup.GetWindowRect(), Rect::FromSize(140, 160, 360, 160));
    Window bordered;
    bordered.CreateWindowed(&frame, Rect::FromSize(10, 10, 100, 50), StyleChild | StyleBorder, 0, true);
    // The border takes one pixel on each side: 100 by 50 leaves a client area of 98 by 48,
    // starting one pixel in, at (11, 11).
    EXPECT_EQ(bordered.GetClientRect(), (Rect{0, 0, 98, 48}));
    EXPECT_EQ(bordered.ClientToScreen({0, 0}), (Point{11, 11}));
    frame.DestroyWindow();
}

TEST_F(UiTest, DialogUnitsConvertWithTheTemplateFont) {
    // The three edits left at template positions.
    EXPECT_EQ(MapDialogRect(Rect::FromSize(50, 33, 49, 7), kUnitsSansSerif8), (Rect{75, 54, 149, 65}));
    // Here x scales by 6/4 and y by 13/8, rounded to the nearest: 25 gives 37.5 and so 38, the
    // right edge 151 gives 226.5 and so 227, and 30 gives 48.75 and so 49.
    EXPECT_EQ(MapDialogRect(Rect::FromSize(25, 30, 126, 7), kUnitsSansSerif8), (Rect{38, 49, 227, 60}));
    // With this font both axes double: 113 becomes 226 and 50 becomes 100.
    EXPECT_EQ(MapDialogRect(Rect::FromSize(113, 50, 30, 7), kUnitsSystem10), (Rect{226, 100, 286, 114}));
    // The exact value is -10.5, which goes to -11; the positive 7.5 below goes to 8.
    EXPECT_EQ(MulDiv(-7, 3, 2), -11);  // half away from zero
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
}

TEST_F(UiTest, ClosesTakeEffectAfterTheHandlerAndAltF4CanBeFiltered) {
    struct Frame : Window {
        bool filterAltF4 = false;
        int closes = 0;
        bool PreTranslateMessage(Message& msg) override {
            // Swallows only the system key-down of F4, and only while the filter is on; everything
            // else passes.
            return filterAltF4 && msg.kind == MsgKind::SysKeyDown && msg.key == Key::F4;
        }
        void OnClose() override {
            // Counted before the base class closes the window, so each close that gets through is
            // recorded.
            ++closes;
            Window::OnClose();
        }
    } frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    frame.filterAltF4 = true;  // the race screen answers Alt+F4 itself
    TheDesktop().CloseRequested();
    TheDesktop().KeyDown(Key::F4, ModAlt);
    MainLoop().DispatchPending();
    // Both ways of closing pass the pre-translate filter, so neither has left a close behind for
    // the dispatch.
    EXPECT_EQ(frame.closes, 0);
    frame.filterAltF4 = false;
    TheDesktop().KeyDown(Key::F4, ModAlt);
    EXPECT_TRUE(frame.IsWindow());  // still there while the key's handler runs
    MainLoop().DispatchPending();
    EXPECT_EQ(frame.closes, 1);
    EXPECT_FALSE(frame.IsWindow());
    EXPECT_TRUE(MainLoop().QuitRequested());
}

TEST_F(UiTest, CaptionDragMovesThePopupAndModalEndGivesTheFocusBack) {
    Window frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    struct Draggable : Window {
        // A press anywhere in the popup starts the drag, as if it had hit a caption.
        void OnLButtonDown(unsigned, Point) override { StartCaptionDrag(); }
    } popup;
    popup.CreateWindowed(&frame, Rect::FromSize(100, 100, 200, 100), 0, 0, true);
    Desktop& d = TheDesktop();
    d.MouseMove({110, 110});
    d.MouseButton(true, true, {110, 110});
    d.MouseMove({160, 130});
    d.MouseButton(true, false, {160, 130});
    d.MouseMove({300, 300});
    // The pointer moved by (50, 20) while the button was down, which takes the corner from (100,
    // 100) to (150, 120). The move to (300, 300) came after the release and no longer counts.
    EXPECT_EQ(popup.GetWindowRect(), Rect::FromSize(150, 120, 200, 100));

    Edit chat;
    chat.Create(&frame, Rect::FromSize(10, 400, 200, 16), 1004);
    chat.SetFocus();
    TestDialog box;
    // Posted before DoModal, so Esc arrives once the box's loop is running and ends it.
    MainLoop().Post([&] { TheDesktop().PressKey(Key::Escape); });
    EXPECT_EQ(box.DoModal(&frame), IDCANCEL);
    // The edit had the focus before the box opened, and it gets it back when the box ends.
    EXPECT_TRUE(chat.HasFocus());
    popup.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
