/*
 * Turns mouse and keyboard input on the tree into changes of the item model, menu commands and
 * notices. A left press goes to the check box or arms a drag; movement past the threshold starts
 * the drag, and the release records source and target for others to read. A right click selects
 * the item under the pointer, then shows a menu whose command acts on that selection. HitTest and
 * ItemRect work out the same row layout independently, so a change to one needs the same change in
 * the other.
 */
#include "friends/CFriendTreeCtrl.h"

#include "engine/util/CStringHashPool.h"
#include "friends/CFriendManagerBase.h"
#include "friends/FriendTexts.h"
#include "platform/Cp949.h"

#include <cstdlib>
#include <cstring>

using plat::KR;
using plat::Point;
using plat::Rect;
using plat::ui::Menu;

namespace {

constexpr int kLabelEditId = 1;

// The in-place edit of a label: Enter keeps the text, Esc drops it, and
// leaving the edit keeps it, as the tree control's own edit did.
class LabelEditBox final : public plat::ui::Edit {
public:
    explicit LabelEditBox(CFriendTreeCtrl& tree) : tree_(tree) {}
    // Asks for all keys, so that a surrounding dialog does not use up Enter and Esc before
    // OnKeyDown sees them.
    unsigned OnGetDlgCode() override { return plat::ui::DlgWantAllKeys | Edit::OnGetDlgCode(); }
    void OnKeyDown(plat::ui::Key key, unsigned mods) override {
        if (key == plat::ui::Key::Return || key == plat::ui::Key::Escape) {
            // This call destroys the edit's window while its own handler is running. The object
            // lives on in labelEdit_, but the key must not go on to the base class, hence the
            // return.
            tree_.OnEndLabelEdit(key == plat::ui::Key::Return);
            return;
        }
        Edit::OnKeyDown(key, mods);
    }

private:
    CFriendTreeCtrl& tree_;
};

}  // namespace

CFriendTreeCtrl::CFriendTreeCtrl(CFriendManagerBase& manager) : manager_(manager) {}

// The edit holds a reference to this control, so it goes first, while the other members still
// exist.
CFriendTreeCtrl::~CFriendTreeCtrl() { labelEdit_.reset(); }

void CFriendTreeCtrl::AttachResources() {
    if (IsWindow()) created_ = 1;
}

void CFriendTreeCtrl::Destroy() {
    // Tests the flag and not Created(), so that the image list and menu are emptied even when the
    // window has already gone.
    if (created_) {
        imageList_.Clear();
        menu_.Clear();
        DestroyWindow();
    }
    model_.DeleteAllItems();
    ResetFields();
}

// Leaves the settings of SetMoveTargetMenu as they are. The press point is not reset either, as it
// means nothing while pressItem_ is 0.
void CFriendTreeCtrl::ResetFields() {
    created_ = 0;
    keyDown_ = 0;
    popup_ = nullptr;
    checkSlots_.fill(0);
    appended_ = 0;
    appendCount_ = 0;
    moveTargets_.fill(0);
    editing_ = 0;
    editItem_ = 0;
    editMax_ = 0;
    std::memset(editedName_, 0, sizeof editedName_);
    editTooLong_ = 0;
    clickItem_ = dblClickItem_ = 0;
    checkToggled_ = 0;
    dragDone_ = 0;
    dragSource_ = dragTarget_ = 0;
    dragImage_.reset();
    dragging_ = 0;
    dragItem_ = dropItem_ = 0;
    pressItem_ = 0;
}

// Until this is called appendPopup_ is -1, which matches no sub-menu, so OnContextMenu appends no
// group names.
void CFriendTreeCtrl::SetMoveTargetMenu(int popup, int index, int firstId) {
    appendPopup_ = popup;
    appendIndex_ = index;
    appendFirstId_ = firstId;
}

// Counts the steps up to the root: a group gives 0, a friend 1, and item 0 gives -1.
int CFriendTreeCtrl::Level(Item item) const {
    int level = -1;
    for (Item i = item; i != 0; i = model_.GetParent(i)) ++level;
    return level;
}

CFriendTreeCtrl::Item CFriendTreeCtrl::HitTest(Point pt, bool* onCheckBox) const {
    if (onCheckBox) *onCheckBox = false;
    // Negative values must be refused before the division: -5 / 16 is 0 and would hit the first
    // row.
    if (pt.y < 0 || pt.x < 0 || pt.x >= GetClientRect().Width()) return 0;
    const auto rows = model_.VisibleItems();
    // With y = 40 the row is 40 / 16 = 2, the third visible item. A friend there (level 1) has its
    // check box at x 19 to 34; the rest of the row still counts as the item.
    const auto row = static_cast<std::size_t>(pt.y / kRowHeight);
    if (row >= rows.size()) return 0;
    const Item item = rows[row];
    const int x = Level(item) * kIndent;
    if (onCheckBox) *onCheckBox = pt.x >= x && pt.x < x + kCheckWidth;
    return item;
}

// The label's part of the row, right of the check box: a friend in row 2 starts at x = 19 + 16 =
// 35, y = 32. An item that is not visible gives an empty rectangle.
Rect CFriendTreeCtrl::ItemRect(Item item) const {
    const auto rows = model_.VisibleItems();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row] != item) continue;
        const int x = Level(item) * kIndent + kCheckWidth;
        return Rect::FromSize(x, static_cast<int>(row) * kRowHeight, GetClientRect().Width() - x, kRowHeight);
    }
    return {};
}

// Slot and check mark change together. An item about to be deleted must pass through here first,
// or its slot would keep a dead handle.
void CFriendTreeCtrl::Uncheck(Item item) {
    for (Item& slot : checkSlots_)
        if (slot == item) slot = 0;
    model_.SetCheck(item, false);
}

void CFriendTreeCtrl::UncheckAll() {
    for (Item& slot : checkSlots_) {
        // Writes to the model, so the items must still exist when this runs.
        if (slot) model_.SetCheck(slot, false);
        slot = 0;
    }
}

void CFriendTreeCtrl::OnCheckBoxClick(Item item) {
    if (!Created() || !item) return;
    checkToggled_ = 1;
    // Groups, offline friends and requests cannot be invited.
    if (model_.GetChild(item) || Icon(item) < friendtext::kIconOnline) {
        model_.SetCheck(item, false);
        return;
    }
    if (model_.GetCheck(item)) {
        Uncheck(item);
        return;
    }
    // Takes the first free slot, so slot order need not be click order: after checking A, B, C and
    // unchecking B, a newly checked D lands in slot 1.
    for (Item& slot : checkSlots_) {
        if (slot == 0) {
            slot = item;
            model_.SetCheck(item, true);
            return;
        }
    }
    model_.SetCheck(item, false);
    manager_.PostMessage(
        friendtext::Format(KR("체크 박스에 동시에 체크가능한 인원은 최대 %d명입니다.").c_str(), kCheckSlots).c_str());
}

void CFriendTreeCtrl::OnContextMenu(Point screenPt) {
    if (!Created()) return;
    const Item item = HitTest(ScreenToClient(screenPt));
    if (!item) return;
    // The command handler reads the selected item to learn whom the command is for, so the
    // selection must be made before the menu opens.
    model_.SelectItem(item);
    const bool group = IsGroup(item);
    if (!group && Icon(item) == friendtext::kIconRequestSent) return;
    const int sub = group ? kGroupMenu : Icon(item) == friendtext::kIconDeleteAsked ? kDeleteAskedMenu : kFriendMenu;
    popup_ = menu_.GetSubMenu(sub);
    if (!popup_) return;

    Menu* moveMenu = nullptr;
    appendCount_ = 0;
    if (sub == appendPopup_ && (moveMenu = popup_->GetSubMenu(appendIndex_))) {
        appended_ = 1;
        const Item own = model_.GetParent(item);
        for (Item g : model_.Children(plat::ui::TreeRoot)) {
            // Skips the friend's present group. With groups A, B, C and a friend in B, A gets the
            // first id and C the next, at indices 0 and 1 of moveTargets_; the command's id is
            // turned back into that index.
            if (g == own || appendCount_ >= kMoveTargets) continue;
            moveMenu->AppendItem(appendFirstId_ + appendCount_, friendtext::GroupNameFromLabel(model_.GetItemText(g)));
            moveTargets_[static_cast<std::size_t>(appendCount_++)] = g;
        }
    }
    if (sub == kFriendMenu) {
        const bool online = Icon(item) >= friendtext::kIconOnline;
        // The menu is reused for each friend, so the state is set both ways each time.
        for (int id : {kChat, kWhisper, kLocate}) popup_->EnableItem(id, online);
        if (online) popup_->EnableItem(kDelete, true);
    }
    // The menu belongs to the main window, the owner of the panel the tree
    // lies in; the chosen command reaches the manager through it.
    plat::ui::Window* top = GetTopLevel();
    plat::ui::TrackPopupMenu(*popup_, screenPt, top->GetOwner() ? top->GetOwner() : top);
    // The menu outlives this call, so the appended names must come out again or the next right
    // click would add them twice. moveTargets_ stays filled, because the chosen command still
    // looks its group up there.
    if (moveMenu)
        for (int i = 0; i < appendCount_; ++i) moveMenu->DeleteItem(appendFirstId_ + i);
    appended_ = 0;
    popup_ = nullptr;
}

void CFriendTreeCtrl::OnBeginDrag(Item item) {
    if (!Created() || !item || IsGroup(item)) return;
    // Set by an accepted drop and cleared by ResetFields; while it stands, a new drag gets this
    // notice.
    if (dragDone_) {
        manager_.PostMessage(KR("=그룹이동실패=\n현재 Drag를 처리 중입니다.\n오랫동안 이 메세지가 뜰 경우 친구창을 닫고 다시 "
                                "열어주세요.")
                                 .c_str());
        return;
    }
    dragImage_ = std::make_unique<plat::ui::ImageList>();
    dragImage_->Create(kCheckWidth, kRowHeight);
    dragging_ = 1;
    dragItem_ = item;
    SetCapture();
}

void CFriendTreeCtrl::OnDragMove(Point pt) {
    if (dragging_) dropItem_ = HitTest(pt);
}

void CFriendTreeCtrl::EndDrag() {
    dragging_ = 0;
    dropItem_ = 0;
    dragImage_.reset();
    if (HasCapture()) ReleaseCapture();
}

void CFriendTreeCtrl::OnDrop(Point pt) {
    if (!dragging_) return;
    const Item source = dragItem_;
    Item target = HitTest(pt);
    // The drag state is taken down before the target is judged, so each return below leaves no
    // drag behind.
    dragItem_ = 0;
    EndDrag();
    if (!target || target == source) return;
    if (!IsGroup(target)) {
        // A friend stands for its group; one of the source's own group is no move.
        if (model_.GetParent(target) == model_.GetParent(source)) {
            model_.SelectItem(source);
            return;
        }
        target = model_.GetParent(target);
    }
    model_.Expand(target, true);
    dragDone_ = 1;
    dragSource_ = source;
    dragTarget_ = target;
}

void CFriendTreeCtrl::OnItemDblClk(Item item) {
    dblClickItem_ = item;
    // A double click never opens or closes a group.
    if (!item || IsGroup(item)) return;
    if (model_.GetChild(item)) model_.Expand(item, !model_.IsExpanded(item));
}

bool CFriendTreeCtrl::StartRename(Item group, int maxBytes) {
    if (!Created() || editing_ || !model_.Exists(group)) return false;
    // Blocks a second rename until OnEndLabelEdit clears it.
    editing_ = 1;
    editItem_ = group;
    editMax_ = maxBytes;
    // Also frees the edit object of an earlier rename, whose window is already destroyed.
    labelEdit_ = std::make_unique<LabelEditBox>(*this);
    labelEdit_->Create(this, ItemRect(group), kLabelEditId);
    labelEdit_->SetLimitText(static_cast<std::size_t>(maxBytes));
    // The label also carries the friend counts; the edit must show the bare name.
    const std::string name = friendtext::GroupNameFromLabel(model_.GetItemText(group));
    labelEdit_->SetWindowText(name);
    labelEdit_->SetSel(0, name.size());
    labelEdit_->SetFocus();
    return true;
}

void CFriendTreeCtrl::OnEndLabelEdit(bool accepted) {
    if (!editing_) return;
    // Cleared before the window goes: losing the focus can call this again with accepted true,
    // which after Esc would keep the text that was to be dropped.
    editing_ = 0;
    if (accepted && labelEdit_) {
        const std::string text = labelEdit_->GetWindowText();
        CStringHashPool::CopyKey(editedName_, text.c_str(), sizeof editedName_);
        // Measures the whole text, not the copy cut to the buffer. With a limit of 12, 12 bytes
        // pass and 13 set the flag.
        editTooLong_ = static_cast<int>(text.size()) > editMax_ ? 1 : 0;
    }
    // The label stays as it was: the new name is never sent in this client.
    if (labelEdit_) labelEdit_->DestroyWindow();
    editItem_ = 0;
    if (IsWindow()) SetFocus();
}

void CFriendTreeCtrl::OnLButtonDown(unsigned, Point pt) {
    if (!Created()) return;
    // Taking the focus also ends an open rename, through the edit's KillFocus notice.
    SetFocus();
    bool onCheck = false;
    const Item item = HitTest(pt, &onCheck);
    if (!item) return;
    if (onCheck) {
        // A click on the check box neither selects the item nor arms a drag.
        OnCheckBoxClick(item);
        return;
    }
    model_.SelectItem(item);
    clickItem_ = item;
    pressItem_ = item;
    pressPt_ = pt;
    SetCapture();
}

void CFriendTreeCtrl::OnMouseMove(unsigned, Point pt) {
    if (dragging_) {
        OnDragMove(pt);
        return;
    }
    // Either axis is enough: from (50, 20), a move to (53, 23) is still a click, one to (54, 20)
    // starts a drag.
    if (pressItem_ && (std::abs(pt.x - pressPt_.x) >= kDragDistance || std::abs(pt.y - pressPt_.y) >= kDragDistance)) {
        const Item item = pressItem_;
        // Cleared first, so that a refused drag, such as that of a group, is not tried again on
        // each further move.
        pressItem_ = 0;
        OnBeginDrag(item);
        OnDragMove(pt);
    }
}

void CFriendTreeCtrl::OnLButtonUp(unsigned, Point pt) {
    pressItem_ = 0;
    if (dragging_) OnDrop(pt);
    // OnDrop has already released the capture; this serves a press that never became a drag.
    if (HasCapture()) ReleaseCapture();
}

void CFriendTreeCtrl::OnLButtonDblClk(unsigned, Point pt) {
    if (Created()) OnItemDblClk(HitTest(pt));
}

// The menu is placed in screen coordinates; OnContextMenu converts back for its hit test.
void CFriendTreeCtrl::OnRButtonUp(unsigned, Point pt) { OnContextMenu(ClientToScreen(pt)); }

void CFriendTreeCtrl::OnKeyDown(plat::ui::Key key, unsigned mods) {
    keyDown_ = 1;
    Window::OnKeyDown(key, mods);
}

bool CFriendTreeCtrl::OnCommand(int id, plat::ui::Cmd code) {
    if (id == kLabelEditId && code == plat::ui::Cmd::KillFocus) {
        OnEndLabelEdit(true);
        return true;
    }
    return Window::OnCommand(id, code);
}
