/*
 * Fills the tree control from the group and friend tables and turns its menu commands into
 * requests to the manager. Names are not stored apart from the labels: lookups parse them back out
 * of the label text, so the functions that build and parse labels must stay in step. Filling runs
 * groups first, then friends, and writes each item's handle into its record. An item's icon number
 * also serves as its sort key and tells online friends from the rest.
 */
#include "friends/CFriendTreeView.h"

#include "friends/CFriendGroupTable.h"
#include "friends/CFriendManagerBase.h"
#include "friends/CFriendTable.h"
#include "friends/FriendTexts.h"
#include "platform/Cp949.h"

using Item = CFriendTreeCtrl::Item;
using friendtext::Format;
using plat::KR;
using plat::ui::TreeModel;

namespace {
// The value of WM_COMMAND, which carries the command id in the low word of wparam.
constexpr u32 kCommandMessage = 0x0111;
// The records and places hold -1 for no item while the model uses 0; these two functions translate
// between them.
int ToHandle(Item item) { return item ? static_cast<int>(item) : -1; }
Item FromHandle(int handle) { return handle > 0 ? static_cast<Item>(handle) : 0; }
}  // namespace

CFriendTreeView::CFriendTreeView(CFriendManagerBase& manager) : manager_(manager), ctrl_(manager) { ResetPlaces(); }

CFriendTreeView::~CFriendTreeView() { Clear(); }

// -1 marks a free place, which AddGroup looks for.
void CFriendTreeView::ResetPlaces() {
    groupItems_.fill(-1);
    groupCount_ = 0;
}

// Compares the bare name, since the counts in the label change as friends come and go. Returns 0
// when no group matches.
Item CFriendTreeView::FindGroup(const std::string& name) const {
    const TreeModel& m = ctrl_.Model();
    for (Item g : m.Children(plat::ui::TreeRoot))
        if (friendtext::GroupNameFromLabel(m.GetItemText(g)) == name) return g;
    return 0;
}

void CFriendTreeView::Rebuild() {
    if (!ctrl_.Created()) return;
    // Must come before the items are deleted, as it clears their check marks in the model. The
    // places are freed too, or Fill would soon find none left for its groups.
    ctrl_.UncheckAll();
    ResetPlaces();
    ctrl_.Model().DeleteAllItems();
    Fill();
    ctrl_.Invalidate();
}

void CFriendTreeView::Fill() {
    if (!ctrl_.Created()) return;
    if (CFriendGroupTable* groups = manager_.Groups()) {
        // Groups must exist before the friends, because AddFriend finds its group by name and
        // gives -1 without it. The handles written here replace those of an earlier fill.
        for (int i = 0; GroupRecord* g = groups->NthGroup(i); ++i) g->treeItem = AddGroup(g->name);
        if (CFriendTable* friends = manager_.Friends()) {
            for (int i = 0; FriendRecord* f = friends->NthFriend(i); ++i)
                f->treeItem = AddFriend(groups->GroupNameById(f->groupId), f->name, f->presence, f->relation);
        }
    }
    for (Item g : ctrl_.Model().Children(plat::ui::TreeRoot)) {
        RefreshGroupLabel(g);
        SortGroup(g);
    }
}

int CFriendTreeView::AddGroup(const char* name) {
    if (!ctrl_.Created() || !name) return -1;
    // A name already in the tree gives -1, not the handle of the existing item.
    if (FindGroup(name)) return -1;
    // The size of groupItems_ limits the number of groups; with no free place the result is -1.
    for (int& place : groupItems_) {
        if (place != -1) continue;
        TreeModel& m = ctrl_.Model();
        const Item g = m.InsertItem(friendtext::GroupLabel(name, 0, 0), plat::ui::TreeRoot, plat::ui::TreeSort);
        m.SetItemImage(g, friendtext::kIconGroup);
        m.SetItemData(g, friendtext::kIconGroup);
        place = ToHandle(g);
        ++groupCount_;
        return place;
    }
    return -1;
}

int CFriendTreeView::AddFriend(const char* groupName, const char* name, s16 presence, int relation) {
    if (!ctrl_.Created() || !groupName || !name) return -1;
    TreeModel& m = ctrl_.Model();
    // Looks through all groups, not just the target one, so a shown name appears once in the whole
    // tree.
    for (Item g : m.Children(plat::ui::TreeRoot))
        for (Item f : m.Children(g))
            if (friendtext::NameFromLabel(m.GetItemText(f)) == name) return -1;
    const Item group = FindGroup(groupName);
    if (!group) return -1;
    const int icon = friendtext::IconFor(presence, relation);
    const Item item = m.InsertItem(friendtext::FriendLabel(name, presence, relation), group, plat::ui::TreeSort);
    // The image is what the online count reads and the item data is what the sort compares, so
    // both are set before the two calls below.
    m.SetItemImage(item, icon);
    m.SetItemData(item, icon);
    RefreshGroupLabel(group);
    SortGroup(group);
    return ToHandle(item);
}

void CFriendTreeView::RemoveFriend(int handle) {
    const Item item = FromHandle(handle);
    if (!ctrl_.Created() || !ctrl_.Model().Exists(item)) return;
    // The parent has to be read and the check slot freed while the item still exists. Removal
    // leaves the others in order, so no sort follows.
    const Item group = ctrl_.Model().GetParent(item);
    ctrl_.Uncheck(item);
    ctrl_.Model().DeleteItem(item);
    if (group) RefreshGroupLabel(group);
}

// Rebuilds the label from its own name and a fresh count: five friends, two of them with an online
// icon, give 2 and 5.
void CFriendTreeView::RefreshGroupLabel(Item group) {
    TreeModel& m = ctrl_.Model();
    int online = 0, total = 0;
    for (Item f : m.Children(group)) {
        ++total;
        if (m.GetItemImage(f) >= friendtext::kIconOnline) ++online;
    }
    m.SetItemText(group, friendtext::GroupLabel(friendtext::GroupNameFromLabel(m.GetItemText(group)), online, total));
}

void CFriendTreeView::SortGroup(Item group) {
    // Highest icon first: online friends, then offline ones, then requests.
    ctrl_.Model().SortChildren(group, [](intptr_t a, intptr_t b) { return a > b ? -1 : a < b ? 1 : 0; });
}

// With isGroup non-zero the handle is the group itself, otherwise a friend whose parent is opened.
void CFriendTreeView::ExpandGroupOf(int handle, int isGroup) {
    const Item item = FromHandle(handle);
    if (!ctrl_.Created() || !ctrl_.Model().Exists(item)) return;
    ctrl_.Model().Expand(isGroup ? item : ctrl_.Model().GetParent(item), true);
}

// A free slot or an index out of range gives an empty string. Free slots can lie between used
// ones, so an empty result does not mean the end of the list.
std::string CFriendTreeView::CheckedName(int i) const {
    const Item item = ctrl_.CheckSlot(i);
    if (!ctrl_.Created() || !item) return {};
    return friendtext::NameFromLabel(ctrl_.Model().GetItemText(item));
}

void CFriendTreeView::UncheckAll() {
    if (ctrl_.Created()) ctrl_.UncheckAll();
}

void CFriendTreeView::Clear() {
    // Works for a control that was never created too: the model is emptied in either case.
    ctrl_.Destroy();
    ResetPlaces();
}

void CFriendTreeView::CreateGroup() {
    const std::string base = KR("새 그룹");
    std::string name = base;
    // Tries the plain name, then the suffixes 1 to 5: if the plain name and suffix 1 are taken,
    // suffix 2 is sent. Suffix 5 goes out without a lookup of its own.
    for (int n = 1; FindGroup(name) && n <= 5; ++n) name = Format("%s%d", base.c_str(), n);
    manager_.RequestCreateGroup(name.c_str());
}

void CFriendTreeView::DeleteGroup(Item group) {
    const std::string name = friendtext::GroupNameFromLabel(ctrl_.Model().GetItemText(group));
    // The default group is refused first, whether or not it has friends; after that, just an empty
    // group reaches the manager.
    if (name == friendtext::DefaultGroup()) {
        manager_.PostMessage(
            Format(KR("=그룹삭제실패=\n기본그룹 [%s] 는 삭제할수 없습니다.").c_str(), friendtext::DefaultGroup()).c_str());
    } else if (ctrl_.Model().GetChild(group)) {
        manager_.PostMessage(KR("그룹삭제실패=\n친구가 있는 그룹은 삭제할수 없습니다.\n그룹안의 친구를 다른 그룹으로 "
                                "이동후 삭제해 주십시요.")
                                 .c_str());
    } else {
        manager_.RequestDeleteGroup(name.c_str());
    }
}

void CFriendTreeView::RenameGroup(Item group) {
    if (ctrl_.Editing()) return;
    const std::string name = friendtext::GroupNameFromLabel(ctrl_.Model().GetItemText(group));
    if (name == friendtext::DefaultGroup()) {
        manager_.PostMessage(Format(KR("=그룹이름변경실패=\n기본그룹 [%s] 는 폴더 명을 바꿀수 없습니다.").c_str(),
                                    friendtext::DefaultGroup())
                                 .c_str());
        return;
    }
    ctrl_.StartRename(group, kGroupNameMax);
}

// Returns 0 even for a command it carried out, so the caller goes on as if it had not been taken.
int CFriendTreeView::OnCommand(u32 message, std::uintptr_t wparam, std::intptr_t) {
    // Other messages belong to the control's own procedure, which has
    // nothing to do with the frame's.
    if (message != kCommandMessage || !ctrl_.Created()) return 0;
    const Item selected = ctrl_.Model().GetSelectedItem();
    // The high word is not part of the id: 0x00018003 gives 0x8003 = 32771, which is kChat.
    const int id = static_cast<int>(wparam & 0xFFFF);
    if (id < CFriendTreeCtrl::kFirstCommand || id > CFriendTreeCtrl::kLastCommand) return 0;
    // The right click that opened the menu selected this item. The group commands read their name
    // from the item again.
    const std::string name = friendtext::NameFromLabel(ctrl_.Model().GetItemText(selected));
    switch (id) {
    case CFriendTreeCtrl::kChat: manager_.InviteToChat(name.c_str()); break;
    case CFriendTreeCtrl::kWhisper: manager_.Whisper(name.c_str()); break;
    case CFriendTreeCtrl::kLocate: manager_.RequestLocateFriend(name.c_str()); break;
    case CFriendTreeCtrl::kDelete:
    case CFriendTreeCtrl::kDeleteAsked: manager_.ConfirmDeleteFriend(name.c_str()); break;
    case CFriendTreeCtrl::kReRequest: manager_.RequestAddFriend(name.c_str(), 1); break;
    case CFriendTreeCtrl::kRenameGroup:
        if (selected) RenameGroup(selected);
        break;
    case CFriendTreeCtrl::kDeleteGroup:
        if (selected) DeleteGroup(selected);
        break;
    case CFriendTreeCtrl::kCreateGroup: CreateGroup(); break;
    default:
        // Id 32798 means index 2 of the targets stored when the menu was built. Ids below
        // kMoveFirst that have no case, such as kMoveLabel, do nothing.
        if (id >= CFriendTreeCtrl::kMoveFirst) {
            const Item target = ctrl_.MoveTarget(id - CFriendTreeCtrl::kMoveFirst);
            if (target) {
                const std::string group = friendtext::GroupNameFromLabel(ctrl_.Model().GetItemText(target));
                manager_.RequestMoveFriend(name.c_str(), group.c_str());
            }
        }
        break;
    }
    return 0;
}
