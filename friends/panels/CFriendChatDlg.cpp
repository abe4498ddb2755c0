/*
 * Runs the chat panel on top of the shared friend dialog. Its invite button borrows the friend
 * panel by switching that panel to mode 1, and closing the chat sets it back to mode 0. Hiding the
 * window goes through Close as well, so the texts and member rows are cleared however the panel
 * leaves the screen.
 */
#include "friends/panels/CFriendChatDlg.h"

#include "friends/CFriendManagerBase.h"
#include "friends/panels/CFriendPanelDlg.h"
#include "friends/panels/CFriendPanels.h"
#include "platform/Cp949.h"

using plat::KR;
using plat::Rect;
using plat::ui::ControlKind;

namespace {

// Built on first use and kept for the program's life, since the constructor hands its address to
// the base class.
const plat::ui::DialogTemplate& Template() {
    static const FriendDialogTemplate t(
        {CFriendChatDlg::kWidth, CFriendChatDlg::kHeight},
        {
            {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, Rect{290, 5, 320, 21}, 0, true, KR("닫기").c_str()},
            {CFriendChatDlg::kInvite, ControlKind::OwnerDrawButton, Rect{10, 330, 80, 350}, 0, true,
             KR("초대").c_str()},
            {CFriendChatDlg::kMembers, ControlKind::ListView, Rect{10, 30, 320, 120}, 0, true, "List1"},
            {CFriendChatDlg::kOutput, ControlKind::RichEdit, Rect{10, 125, 320, 320}, 0, true, ""},
            {CFriendChatDlg::kInput, ControlKind::Edit, Rect{90, 332, 320, 348}, plat::ui::StyleTabStop, true, ""},
        });
    return t.tmpl;
}

}  // namespace

CFriendChatDlg::CFriendChatDlg(CFriendPanels& panels, CFriendManagerBase& manager)
    : CFriendDialog(panels, &Template(), kIdd, kInput), manager_(manager) {}

void CFriendChatDlg::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kMembers, members_);
    plat::ui::DDX_Control(dx, kOutput, output_);
    plat::ui::DDX_Control(dx, kInput, input_);
}

// Resets the friend panel and empties the controls before the base class closes the dialog.
void CFriendChatDlg::Close(int code) {
    panels_.Friend().SetMode(0);
    output_.SetWindowText("");
    input_.SetWindowText("");
    members_.DeleteAllItems();
    CFriendDialog::Close(code);
}

// Only a click on the invite button is handled here. A hidden friend panel is put in mode 1 before
// it is shown; one already on screen keeps its mode and just gets the focus in its input.
bool CFriendChatDlg::OnCommand(int id, plat::ui::Cmd code) {
    if (id != kInvite || code != plat::ui::Cmd::Clicked) return CFriendDialog::OnCommand(id, code);
    CFriendPanelDlg& panel = panels_.Friend();
    if (!panel.m_bShown) {
        panel.SetMode(1);
        panel.CenterWindow();
        panel.ShowWindow(true);
        panels_.PlayOk();
    } else {
        panel.Input().SetFocus();
    }
    return true;
}

void CFriendChatDlg::OnShowWindow(bool show) {
    CFriendDialog::OnShowWindow(show);
    // Showing needs no more than the base class does; hiding reports state 1 through the manager
    // and then closes.
    if (show) return;
    manager_.SendStateReport(1);
    Close(0);
}

void CFriendChatDlg::OnDestroy() {
    CFriendDialog::OnDestroy();
    members_.DeleteAllItems();
}
