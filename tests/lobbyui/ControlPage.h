/*
 * Builds a dialog from a fixed table of control rows and binds every row but the swatch's to a
 * typed member when the dialog exchanges its data. Clicks and the four shop actions become strings
 * in one log, in the order they arrive, so a test can compare whole sequences. WithControlPage
 * puts the page into the lobby's dialog factory: a test makes the frame with that factory,
 * switches to the item-shop page and casts what it gets back to ControlPage. The rows give just
 * ids, rectangles and styles; images, columns and texts are left to the tests.
 */
#pragma once
// A page holding one of every lobby control, for the controls' tests and the
// picture of them. It is the frame's item-shop page, so its item buttons'
// double clicks reach its own shop actions, which it records.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/LobbyDialogs.h"
#include "lobbyui/controls/CCarButton.h"
#include "lobbyui/controls/CChannelListCtrl.h"
#include "lobbyui/controls/CChatEdit.h"
#include "lobbyui/controls/CChatRichEdit.h"
#include "lobbyui/controls/CColorButton.h"
#include "lobbyui/controls/CEmoticonButton.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CPartsButton.h"
#include "lobbyui/controls/CPlayerSlot.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CRoomListCtrl.h"
#include "lobbyui/controls/CSortListCtrl.h"

#include <string>
#include <vector>

namespace lobbytest {

// The values run on from 1001, and some tests spell them out: "click 1002" is kRadio and "click
// 1004" is kCar. Add new ids at the end, or those expected logs no longer match.
enum ControlId : int {
    kHover = 1001, kRadio, kEmoticon, kCar, kSlot, kSortList, kChannelList, kRoomList, kChat, kChatEdit, kSwatch,
    kParts
};

inline const plat::ui::ControlRow kControlRows[] = {
    {kHover, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(10, 10, 10, 10), 0, true, ""},
    {kRadio, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(10, 70, 10, 10), 0, true, ""},
    {kEmoticon, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(100, 70, 10, 10), 0, true, ""},
    {kCar, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(10, 160, 10, 10), 0, true, ""},
    {kSlot, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(10, 260, 10, 10), 0, true, ""},
    {kSortList, plat::ui::ControlKind::ListView, plat::Rect::FromSize(200, 10, 200, 110), 0, true, ""},
    {kChannelList, plat::ui::ControlKind::ListView, plat::Rect::FromSize(200, 130, 200, 80),
     plat::ui::StyleShowSelAlways, true, ""},
    {kRoomList, plat::ui::ControlKind::ListView, plat::Rect::FromSize(420, 10, 210, 110), 0, true, ""},
    {kChat, plat::ui::ControlKind::RichEdit, plat::Rect::FromSize(200, 230, 300, 100),
     plat::ui::StyleReadOnly | plat::ui::StyleMultiLine | plat::ui::StyleVScroll, true, ""},
    {kChatEdit, plat::ui::ControlKind::Edit, plat::Rect::FromSize(200, 340, 300, 16), plat::ui::StyleTabStop, true, ""},
    {kSwatch, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(130, 160, 40, 30), 0, true, ""},
    {kParts, plat::ui::ControlKind::OwnerDrawButton, plat::Rect::FromSize(200, 380, 10, 10), 0, true, ""},
};

struct ControlPage : CBitmapDialog, IShopItemActions {
    // Bases are constructed before members, so the base receives the address of tmpl before tmpl
    // holds anything. It may keep the pointer, but must not read through it during construction.
    explicit ControlPage(const LobbyContext& context)
        : CBitmapDialog(context, &tmpl, 168), tmpl{true, {640, 480}, 0, kControlRows, plat::ui::kUnitsSansSerif8, true, false} {}
    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override {
        SetBackgroundPath(TitlePath("bg_itemshop.bmp"));
        return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
    }
    // kSwatch has no line here because the swatch attaches itself: SetColor takes the row's id and
    // the page, and returns false when no such row exists.
    void DoDataExchange(plat::ui::DataExchange& dx) override {
        plat::ui::DDX_Control(dx, kHover, hover);
        plat::ui::DDX_Control(dx, kRadio, radio);
        plat::ui::DDX_Control(dx, kEmoticon, emoticon);
        plat::ui::DDX_Control(dx, kCar, car);
        plat::ui::DDX_Control(dx, kSlot, slot);
        plat::ui::DDX_Control(dx, kSortList, list);
        plat::ui::DDX_Control(dx, kChannelList, channels);
        plat::ui::DDX_Control(dx, kRoomList, rooms);
        plat::ui::DDX_Control(dx, kChat, chat);
        plat::ui::DDX_Control(dx, kChatEdit, chatEdit);
        plat::ui::DDX_Control(dx, kParts, parts);
    }
    void OnTick() override {}
    // The click is logged before the base handles it, and the command is passed on either way, so
    // recording does not change what a click does.
    bool OnCommand(int id, plat::ui::Cmd code) override {
        if (code == plat::ui::Cmd::Clicked) log.push_back("click " + std::to_string(id));
        return CBitmapDialog::OnCommand(id, code);
    }
    // These actions share the log with the clicks, which is how a test can see that "buy" falls
    // between two "click 1002" entries.
    void BuyItem() override { log.push_back("buy"); }
    void SellItem() override { log.push_back("sell"); }
    void AttachEmoticon() override { log.push_back("attach"); }
    void DetachEmoticon() override { log.push_back("detach"); }

    plat::ui::DialogTemplate tmpl;
    CHoverButton hover;
    CRadioButton radio;
    CEmoticonButton emoticon;
    CCarButton car;
    CPlayerSlot slot;
    CSortListCtrl list;
    CChannelListCtrl channels;
    CRoomListCtrl rooms;
    CChatRichEdit chat;
    CChatEdit chatEdit;
    CColorButton swatch;
    CPartsButton parts;
    std::vector<std::string> log;
};

// The lobby's dialogs with the control page as the item-shop page.
inline LobbyDialogFactory WithControlPage() {
    LobbyDialogFactory dialogs = LobbyDialogs();
    // The lambda captures nothing and asks a fresh LobbyDialogs() for the other pages. Calling the
    // local factory's own page member here would recurse, and a reference to that local would
    // dangle after the return.
    dialogs.page = [](Page page, const LobbyContext& c) -> std::unique_ptr<CFrameDialog> {
        if (page == Page::ItemShop) return std::make_unique<ControlPage>(c);
        return LobbyDialogs().page(page, c);
    };
    return dialogs;
}

}  // namespace lobbytest
