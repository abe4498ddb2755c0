#pragma once
// The friend manager's side of the friend tree: fills the control from the
// friend and group tables, keeps the five group items, reads names back from
// labels and turns the context menu's commands into manager calls.
//
// Without the control's window (this client never builds the friend panel)
// every operation returns at once: items -1, names empty, commands 0.
#include "friends/CFriendTreeCtrl.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <string>

class CFriendManagerBase;

class CFriendTreeView {
public:
    static constexpr int kGroupPlaces = 5;
    static constexpr int kCheckSlots = CFriendTreeCtrl::kCheckSlots;
    static constexpr int kGroupNameMax = 13;

    explicit CFriendTreeView(CFriendManagerBase& manager);
    virtual ~CFriendTreeView();
    CFriendTreeView(const CFriendTreeView&) = delete;
    CFriendTreeView& operator=(const CFriendTreeView&) = delete;

    // Empties the tree and fills it again from the tables.
    void Rebuild();
    void Fill();
    // The new group's item, or -1 (the name exists, or five groups do).
    int AddGroup(const char* name);
    // The new friend's item under the named group, or -1 (the name is in the
    // tree already, or no group has that name).
    int AddFriend(const char* groupName, const char* name, s16 presence, int relation);
    void RemoveFriend(int item);
    void ExpandGroupOf(int item, int isGroup);
    // The name of the friend in check slot i; empty when the slot is free.
    std::string CheckedName(int i) const;
    void UncheckAll();
    // Resets the control (freeing its window and resources) and the groups.
    void Clear();
    // The main window's menu commands (the framework's command message, the
    // id in the low word); always 0, so the frame handles every command too.
    virtual int OnCommand(u32 message, std::uintptr_t wparam, std::intptr_t lparam);

    CFriendTreeCtrl& Ctrl() { return ctrl_; }
    int GroupItem(int place) const { return groupItems_[static_cast<std::size_t>(place)]; }
    int GroupCount() const { return groupCount_; }
    // The group item of that name, or 0.
    CFriendTreeCtrl::Item FindGroup(const std::string& name) const;
    void RefreshGroupLabel(CFriendTreeCtrl::Item group);
    void SortGroup(CFriendTreeCtrl::Item group);

private:
    void ResetPlaces();
    void CreateGroup();
    void DeleteGroup(CFriendTreeCtrl::Item group);
    void RenameGroup(CFriendTreeCtrl::Item group);

    CFriendManagerBase& manager_;
    std::array<int, kGroupPlaces> groupItems_;
    int groupCount_ = 0;
    CFriendTreeCtrl ctrl_;
};
