/*
 * Runs the panel around the friend tree: button clicks become calls on the friend manager, while
 * the panel itself keeps the whisper target and the mode. The tree control lives in the manager's
 * tree view, is bound in DoDataExchange and gets its menu and images in OnInitDialog; both steps
 * are skipped when the manager has no tree. Hiding the window leads into Close, which also resets
 * the manager's session and closes the chat panel.
 */
#include "friends/panels/CFriendPanelDlg.h"

#include "friends/CFriendManagerBase.h"
#include "friends/CFriendTreeView.h"
#include "friends/panels/CFriendPanels.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Text.h"
#include "platform/ui/Paint.h"

#include <cstring>

using plat::KR;
using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using plat::ui::StyleTabStop;

namespace {

const plat::ui::DialogTemplate& Template() {
    static const FriendDialogTemplate t(
        {CFriendPanelDlg::kWidth, CFriendPanelDlg::kHeight},
        {
            {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, Rect{290, 5, 320, 21}, 0, true, KR("닫기").c_str()},
            {CFriendPanelDlg::kChat, ControlKind::OwnerDrawButton, Rect{10, 30, 60, 50}, 0, true, KR("채팅").c_str()},
            {CFriendPanelDlg::kWhisper, ControlKind::OwnerDrawButton, Rect{65, 30, 115, 50}, 0, true,
             KR("귓말").c_str()},
            {CFriendPanelDlg::kFriends, ControlKind::OwnerDrawButton, Rect{120, 30, 170, 50}, 0, true,
             KR("친구").c_str()},
            {CFriendPanelDlg::kGuild, ControlKind::OwnerDrawButton, Rect{175, 30, 225, 50}, 0, true,
             KR("길드").c_str()},
            {CFriendPanelDlg::kInfo, ControlKind::OwnerDrawButton, Rect{230, 30, 280, 50}, 0, true, KR("귓말").c_str()},
            {CFriendPanelDlg::kInvite, ControlKind::OwnerDrawButton, Rect{10, 300, 80, 320}, 0, true,
             KR("초대").c_str()},
            {CFriendPanelDlg::kAddFriend, ControlKind::OwnerDrawButton, Rect{90, 300, 170, 320}, 0, true,
             KR("친구추가").c_str()},
            {CFriendPanelDlg::kTree, ControlKind::Custom, Rect{10, 55, 165, 295},
             StyleTabStop | plat::ui::StyleDoubleClicks, true, "Tree1"},
            {CFriendPanelDlg::kOutput, ControlKind::RichEdit, Rect{170, 55, 320, 295}, 0, true, ""},
            {CFriendPanelDlg::kInput, ControlKind::Edit, Rect{10, 330, 320, 348}, StyleTabStop, true, ""},
        });
    return t.tmpl;
}

}  // namespace

void LoadFriendMenu(plat::ui::Menu& menu) {
    // Starting from an empty menu keeps a second call from doubling the entries.
    menu.Clear();
    plat::ui::Menu& group = menu.AppendPopup("group");
    group.AppendItem(CFriendTreeCtrl::kRenameGroup, KR("그룹 이름바꾸기"));
    group.AppendItem(CFriendTreeCtrl::kDeleteGroup, KR("그룹 삭제"));
    group.AppendItem(CFriendTreeCtrl::kCreateGroup, KR("그룹 생성"));
    plat::ui::Menu& person = menu.AppendPopup("friend");
    person.AppendItem(CFriendTreeCtrl::kChat, KR("채팅하기"));
    person.AppendItem(CFriendTreeCtrl::kWhisper, KR("귓말보내기"));
    person.AppendItem(CFriendTreeCtrl::kLocate, KR("위치확인하기"));
    person.AppendItem(CFriendTreeCtrl::kDelete, KR("리스트에서 삭제"));
    // The place of this sub-menu matters: counted from 0, chat, whisper, locate and delete come
    // first, so it is entry 4, the position OnInitDialog gives to SetMoveTargetMenu. An entry
    // added above it would shift that number.
    plat::ui::Menu& move = person.AppendPopup(KR("그룹이동시키기"));
    move.AppendItem(CFriendTreeCtrl::kMoveLabel, KR("이동시킬그룹"));
    move.AppendSeparator();
    plat::ui::Menu& refused = menu.AppendPopup("state1");
    refused.AppendItem(CFriendTreeCtrl::kReRequest, KR("친구등록 재요청"));
    refused.AppendItem(CFriendTreeCtrl::kDeleteAsked, KR("리스트에서 삭제"));
}

CFriendPanelDlg::CFriendPanelDlg(CFriendPanels& panels, CFriendManagerBase& manager)
    : CFriendDialog(panels, &Template(), kIdd, kInput), manager_(manager) {
    // whisperField_ has no initial value of its own; without this call WhisperField() would return
    // unset bytes with no terminator.
    ResetWhisperTarget();
}

void CFriendPanelDlg::DoDataExchange(plat::ui::DataExchange& dx) {
    // The panel has no tree member: the control is attached to the object inside the manager's
    // tree view, so the panel and the manager work on the same tree.
    if (CFriendTreeView* tree = manager_.Tree()) plat::ui::DDX_Control(dx, kTree, tree->Ctrl());
    plat::ui::DDX_Control(dx, kOutput, output_);
    plat::ui::DDX_Control(dx, kInput, input_);
}

bool CFriendPanelDlg::OnInitDialog() {
    CFriendDialog::OnInitDialog();
    // What the two windows hold is not part of this client: they have no
    // size, so switching them shows nothing.
    modeWindows_[0].CreateWindowed(this, Rect{}, plat::ui::StyleChild, 0, true);
    modeWindows_[1].CreateWindowed(this, Rect{}, plat::ui::StyleChild, 0, false);
    if (CFriendTreeView* tree = manager_.Tree()) {
        CFriendTreeCtrl& ctrl = tree->Ctrl();
        // The icons' pictures are not part of this client: an empty list.
        ctrl.Images().Create(16, 16);
        LoadFriendMenu(ctrl.ContextMenu());
        // Follows LoadFriendMenu because the entry it names exists only once the menu is filled.
        // Rebuild comes last, when the images, menu and resources are in place.
        ctrl.SetMoveTargetMenu(CFriendTreeCtrl::kFriendMenu, 4, CFriendTreeCtrl::kMoveFirst);
        ctrl.AttachResources();
        tree->Rebuild();
    }
    return true;
}

void CFriendPanelDlg::SetMode(int mode) {
    // A call on a hidden panel is dropped and leaves mode_ unchanged, which is why
    // CFriendPanels::ShowPopup sets mode 0 after showing the panel and not before.
    if (!m_bShown) return;
    mode_ = mode;
    modeWindows_[0].ShowWindow(mode == 0);
    modeWindows_[1].ShowWindow(mode != 0);
}

// Leaves the field as 64 spaces plus a terminator. The empty whisperName_, not the blank field, is
// what tells OnPaint that there is no target. Nothing is repainted here; callers that need it
// invalidate the window themselves.
void CFriendPanelDlg::ResetWhisperTarget() {
    std::memset(whisperField_, ' ', kWhisperField);
    whisperField_[kWhisperField] = '\0';
    whisperName_.clear();
}

void CFriendPanelDlg::SetWhisperTarget(const char* name, int) {
    // A null name counts as an empty one. The full name is kept here, while the field below holds
    // at most 64 bytes padded with spaces: a 5-byte name is followed by 59 spaces.
    whisperName_ = name ? name : "";
    // The focus moves to the input line only for a real target, and only once the edit has a
    // window to receive it.
    if (!whisperName_.empty() && input_.IsWindow()) input_.SetFocus();
    std::memset(whisperField_, ' ', kWhisperField);
    // The copy below relies on this cut to give at most kWhisperField bytes; a longer one would
    // overwrite the terminator at index 64.
    const std::string shown = plat::Cp949Cut(whisperName_, kWhisperField);
    std::memcpy(whisperField_, shown.data(), shown.size());
    Invalidate(true);
}

void CFriendPanelDlg::Close(int code) {
    // These steps run whether or not the panel is shown, as only the base class tests m_bShown.
    // OnShowWindow calls Close on hiding, so they can run twice for one closing and must stand
    // repetition.
    if (CFriendTreeView* tree = manager_.Tree()) tree->Rebuild();
    manager_.ResetSession(0);
    if (panels_.Chat().m_bShown) panels_.Chat().Close(0);
    CFriendDialog::Close(code);
}

bool CFriendPanelDlg::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CFriendDialog::OnCommand(id, code);
    switch (id) {
        case kWhisper: {
            std::string name;
            // If GetSingleChecked gives no name, the earlier target is dropped instead of staying
            // in force.
            if (manager_.GetSingleChecked(name, 1))
                SetWhisperTarget(name.c_str(), 0);
            else
                ResetWhisperTarget();
            // Needed for the reset branch, which does not repaint by itself: the old name would
            // stay on the screen.
            Invalidate(true);
            return true;
        }
        case kInvite: manager_.InviteChecked(plat::NowMs()); return true;
        case kInfo: manager_.ShowInfoPanel(); return true;
        case kFriends: return true;
        case kGuild: manager_.GuildNotReady(); return true;
        case kAddFriend: manager_.PostPrompt(""); return true;
        case kChat: manager_.ChatWithChecked(); return true;
        default: return CFriendDialog::OnCommand(id, code);
    }
}

void CFriendPanelDlg::OnPaint(plat::ui::PaintDC& dc) {
    if (whisperName_.empty()) return;
    if (plat::ui::Window* owner = GetOwner(); owner && owner->GetFont()) dc.SelectFont(owner->GetFont());
    dc.SetTextColor(kWhisperText);
    dc.SetBkColor(0xFFFFFF);
    // Opaque mode fills the background behind the padding spaces too, so the name stands on a
    // white strip and not on a patch of its own length.
    dc.SetBkMode(plat::BkMode::Opaque);
    Rect r = kWhisperRect;
    dc.DrawText(whisperField_, r, plat::kTextSingleLine | plat::kTextNoPrefix);
}

void CFriendPanelDlg::OnShowWindow(bool show) {
    CFriendDialog::OnShowWindow(show);
    if (!show) {
        // However the window comes to be hidden, the session and the chat panel are cleaned up as
        // on a normal close.
        Close(0);
        return;
    }
    // Each showing starts with no output, input or target left from the last one.
    output_.SetWindowText("");
    input_.SetWindowText("");
    ResetWhisperTarget();
}

void CFriendPanelDlg::OnDestroy() {
    CFriendDialog::OnDestroy();
    // The manager may reach the other panels from here, so they must still exist when this window
    // is destroyed; the destructor of CFriendPanels destroys it first for that reason.
    manager_.CloseAll(1);
}
