/*
 * Drives the friend manager and its panels through simulated desktop input, and lets tests read
 * the outcome as main window commands, queued notices, sound effects and frames at the peer. A
 * button press or menu choice travels through the window layer to the manager, which may answer
 * with a notice or a frame. The desktop, screen, input and main loop are shared by the whole
 * process, so SetUp clears leftovers before it builds, and TearDown takes the panels down before
 * their owner. The mouse helpers end with Pump, so posted work has run by the time a test looks at
 * the result.
 */
#pragma once
// The friend panels built in process, as the client never builds them: a
// main window that offers its commands to the friend manager as the frame
// does, the four panels created under it, a messenger peer on the loopback,
// the window layer on a null display and a virtual clock.
#include "FriendTestSupport.h"

#include "client/frame/CMainFrame.h"
#include "client/manager/CClientManager.h"
#include "friends/CFriendTreeView.h"
#include "friends/panels/CFriendPanels.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace friendtest {

class MainWindow final : public plat::ui::Window {
public:
    explicit MainWindow(CFriendManager& manager) : manager_(manager) {}
    bool OnCommand(int id, plat::ui::Cmd code) override {
        commands.push_back(id);
        // The id is recorded before the manager sees it, so a test can read it whether or not the
        // command was accepted. A nonzero answer ends the handling here; zero passes the command
        // on to the base window.
        if (manager_.ProcessCommand(CFriendManager::kCommandMessage, static_cast<u32>(id), 0) != 0) return true;
        return Window::OnCommand(id, code);
    }
    std::vector<int> commands;

private:
    CFriendManager& manager_;
};

class PanelTest : public ::testing::Test, public IFriendPanelHost {
protected:
    using Item = CFriendTreeCtrl::Item;

    void SetUp() override {
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::MainLoop().BindToCurrentThread();
        plat::ui::TheDesktop().Reset();
        plat::GetInput().Reset();
        display = plat::CreateNullDisplay();
        display->Open("test", true);
        plat::ui::TheScreen().Attach(*display);
        plat::ClearRecordedBoxes();
        ASSERT_TRUE(main.CreateWindowed(nullptr, plat::Rect::FromSize(0, 0, 640, 480), 0, 0, true));
        plat::ui::TheDesktop().SetMainWindow(&main);
        panels = std::make_unique<CFriendPanels>(manager, *this, lobby);
        ASSERT_TRUE(panels->Create());
        ASSERT_TRUE(peer.Attach(*manager.Messenger()));
        // The tracker stands in for the popup menu's modal loop: it returns menuChoice at once. It
        // keeps pointers, not copies, so a menu read later from menus shows its state after
        // closing.
        plat::ui::SetMenuTracker([this](const plat::ui::Menu& m, plat::Point) {
            menus.push_back(&m);
            return menuChoice;
        });
    }
    void TearDown() override {
        // The tracker captures this fixture and has to go before the fixture does. The panels
        // follow while their owner window still exists, and the screen is detached while the
        // display is still alive.
        plat::ui::SetMenuTracker(nullptr);
        panels.reset();
        main.DestroyWindow();
        plat::ui::TheScreen().Detach();
        plat::GetInput().Reset();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::ui::TheDesktop().Reset();
        plat::ClearRecordedBoxes();
    }

    // IFriendPanelHost
    plat::ui::Window* Owner() override { return &main; }
    void PlayEffect(const char* name, const char* file) override {
        effects.push_back(std::string(name) + ":" + file);
    }

    CFriendTreeView& Tree() { return *manager.Tree(); }
    CFriendTreeCtrl& Ctrl() { return manager.Tree()->Ctrl(); }
    plat::ui::TreeModel& Model() { return Ctrl().Model(); }
    std::string Label(Item i) { return plat::Cp949ToUtf8(Model().GetItemText(i)); }
    std::vector<std::string> Labels(Item parent) {
        std::vector<std::string> out;
        for (Item i : Model().Children(parent)) out.push_back(Label(i));
        return out;
    }
    // AddGroup's refusal of -1 becomes item 0 here, and Friend does the same. Item 0 is also what
    // Labels takes for the top level, so check for a refusal before passing the result on.
    Item Group(const char* utf8) {
        const int g = Tree().AddGroup(plat::KR(utf8).c_str());
        return g > 0 ? static_cast<Item>(g) : 0;
    }
    Item Friend(const char* group, const char* name, s16 presence, int relation) {
        const int f = Tree().AddFriend(plat::KR(group).c_str(), name, presence, relation);
        return f > 0 ? static_cast<Item>(f) : 0;
    }
    void ShowFriendPanel() {
        panels->ShowPopup(CFriendPanels::kFriendPopup);
        Pump();
    }
    // A point of the item's row on the desktop: its check box or its label.
    plat::Point RowPoint(Item i, bool checkBox) {
        const int row = [&] {
            const auto rows = Model().VisibleItems();
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (rows[r] == i) return static_cast<int>(r);
            return -1;
        }();
        EXPECT_GE(row, 0);
        // The point is worked out from the item's place among the visible rows: the check box of a
        // level 1 item in row 2 is at x = kIndent + 4, y = 2 * kRowHeight + 5. An item under a
        // closed group has no row and fails the expectation above.
        const int x = Ctrl().Level(i) * CFriendTreeCtrl::kIndent + (checkBox ? 4 : CFriendTreeCtrl::kCheckWidth + 10);
        return Ctrl().ClientToScreen({x, row * CFriendTreeCtrl::kRowHeight + 5});
    }
    void Click(plat::Point p) {
        plat::ui::TheDesktop().Click(p);
        Pump();
    }
    void RightClick(plat::Point p) {
        plat::ui::TheDesktop().MouseMove(p);
        plat::ui::TheDesktop().MouseButton(false, true, p);
        plat::ui::TheDesktop().MouseButton(false, false, p);
        Pump();
    }
    void Drag(plat::Point from, plat::Point to) {
        auto& d = plat::ui::TheDesktop();
        d.MouseMove(from);
        d.MouseButton(true, true, from);
        // A short step with the button held comes before the jump to the target, so the drag
        // starts near its source.
        d.MouseMove({from.x + 5, from.y + 5});
        d.MouseMove(to);
        d.MouseButton(true, false, to);
        Pump();
        // The next press is no double click.
        clock.Advance(1000);
    }
    void Pump() { plat::MainLoop().DispatchPending(); }
    std::vector<std::string> Notices() { return NoticeTexts(*manager.Notices()); }
    void ClearNotices() { manager.Notices()->Reset(); }

    plat::VirtualClock clock{100000};
    // Declared after clock, so it is destroyed first, and before the manager, so the manager is
    // built with the virtual clock already in place.
    plat::ScopedClock scoped{clock};
    std::unique_ptr<plat::Display> display;
    CFriendManager manager;
    MainWindow main{manager};
    // The lobby dialogs' context of a client built without devices.
    CClientManager client;
    CMainFrame clientFrame{client};
    LobbyContext lobby{clientFrame,      *client.title,     *client.network, *client.sound, *client.strings,
                       *client.resources, *client.info, client.settings, client};
    std::unique_ptr<CFriendPanels> panels;
    MessengerPeer peer;
    std::vector<std::string> effects;
    std::vector<const plat::ui::Menu*> menus;
    int menuChoice = 0;
};

}  // namespace friendtest
