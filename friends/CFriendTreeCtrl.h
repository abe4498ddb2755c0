#pragma once
// The friend tree's control: groups at the top level, friends below their
// group, each item with an icon by state (also its item data and sort key)
// and a check mark. Online friends can be checked, at most five at once, to
// be invited or whispered together; a right click opens the group or friend
// menu; a group can be renamed in place; a friend can be dragged onto
// another group.
//
// Its window, image list and menu come from the friend panel, which this
// client never builds; without them the control does nothing. No widget
// draws the tree: items lie in rows of kRowHeight pixels in display order,
// indented by level, each with its check box at the row's left.
//
// What it asks of the friend list goes through the manager (notices); the
// chosen menu commands go to the main window, which offers them to the
// manager and so to CFriendTreeView::OnCommand.
#include "platform/Types.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TreeModel.h"
#include "platform/ui/Window.h"

#include <array>
#include <memory>

class CFriendManagerBase;

class CFriendTreeCtrl : public plat::ui::Window {
public:
    using Item = plat::ui::TreeItem;
    static constexpr int kCheckSlots = 5;
    static constexpr int kMoveTargets = 5;
    static constexpr int kRowHeight = 16;
    static constexpr int kIndent = 19;
    static constexpr int kCheckWidth = 16;
    static constexpr int kDragDistance = 4;
    // The context menu's sub-menus and command ids.
    enum SubMenu : int { kGroupMenu = 0, kFriendMenu = 1, kDeleteAskedMenu = 2 };
    enum Command : int {
        kChat = 32771, kWhisper = 32772, kLocate = 32773, kDelete = 32774, kReRequest = 32780, kDeleteAsked = 32781,
        kRenameGroup = 32782, kDeleteGroup = 32783, kCreateGroup = 32784, kMoveLabel = 32795, kMoveFirst = 32796,
        kMoveLast = 32800, kFirstCommand = kChat, kLastCommand = kMoveLast,
    };

    explicit CFriendTreeCtrl(CFriendManagerBase& manager);
    ~CFriendTreeCtrl() override;

    // The panel hands over the loaded image list and menu once the window
    // exists; from then on the control is created.
    void AttachResources();
    bool Created() const { return created_ != 0 && IsWindow(); }
    // Frees the image list and the menu and destroys the window (when
    // created), then resets every field.
    void Destroy();

    plat::ui::TreeModel& Model() { return model_; }
    const plat::ui::TreeModel& Model() const { return model_; }
    plat::ui::ImageList& Images() { return imageList_; }
    plat::ui::Menu& ContextMenu() { return menu_; }
    // Where group names go in the menu: the sub-menu, the position of the
    // move-to-group entry in it, and the first id of the appended items.
    void SetMoveTargetMenu(int popup, int index, int firstId);

    // Check slots: the checked friends, 0 where free.
    Item CheckSlot(int i) const { return i >= 0 && i < kCheckSlots ? checkSlots_[static_cast<std::size_t>(i)] : 0; }
    void Uncheck(Item item);
    void UncheckAll();
    Item MoveTarget(int i) const { return i >= 0 && i < kMoveTargets ? moveTargets_[static_cast<std::size_t>(i)] : 0; }

    // Renaming a group: the in-place edit over its row, showing its name
    // all selected, at most maxBytes long.
    bool StartRename(Item group, int maxBytes);
    bool Editing() const { return editing_ != 0; }
    const char* EditedName() const { return editedName_; }
    bool EditTooLong() const { return editTooLong_ != 0; }
    plat::ui::Edit* LabelEdit() { return labelEdit_.get(); }

    // Drag and drop: the last drop waits here; nothing carries it out.
    bool DragDone() const { return dragDone_ != 0; }
    bool Dragging() const { return dragging_ != 0; }
    Item DragSource() const { return dragSource_; }
    Item DragTarget() const { return dragTarget_; }
    Item DropHighlight() const { return dropItem_; }
    Item ClickItem() const { return clickItem_; }
    bool KeyPressed() const { return keyDown_ != 0; }

    // Layout: the item in the row under a client point (0 none), and whether
    // the point is on its check box.
    Item HitTest(plat::Point pt, bool* onCheckBox = nullptr) const;
    plat::Rect ItemRect(Item item) const;
    int Level(Item item) const;

    // The control's notifications, as the mouse produces them.
    void OnCheckBoxClick(Item item);
    void OnContextMenu(plat::Point screenPt);
    void OnBeginDrag(Item item);
    void OnDragMove(plat::Point pt);
    void OnDrop(plat::Point pt);
    void OnItemDblClk(Item item);
    void OnEndLabelEdit(bool accepted);

    // Window handlers.
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnLButtonUp(unsigned mods, plat::Point pt) override;
    void OnLButtonDblClk(unsigned mods, plat::Point pt) override;
    void OnMouseMove(unsigned mods, plat::Point pt) override;
    void OnRButtonUp(unsigned mods, plat::Point pt) override;
    void OnKeyDown(plat::ui::Key key, unsigned mods) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;

private:
    bool IsGroup(Item item) const { return item != 0 && model_.GetParent(item) == 0; }
    int Icon(Item item) const { return model_.GetItemImage(item); }
    void ResetFields();
    void EndDrag();

    CFriendManagerBase& manager_;
    plat::ui::TreeModel model_;
    u8 created_ = 0;
    u8 keyDown_ = 0;
    plat::ui::ImageList imageList_;
    plat::ui::Menu menu_;
    plat::ui::Menu* popup_ = nullptr;
    std::array<Item, kCheckSlots> checkSlots_{};
    int appended_ = 0;
    int appendPopup_ = -1;
    int appendIndex_ = 0;
    int appendCount_ = 0;
    int appendFirstId_ = kMoveFirst;
    std::array<Item, kMoveTargets> moveTargets_{};
    int editing_ = 0;
    Item editItem_ = 0;
    int editMax_ = 0;
    char editedName_[260] = {};
    int editTooLong_ = 0;
    Item clickItem_ = 0;
    Item dblClickItem_ = 0;
    u8 checkToggled_ = 0;
    int dragDone_ = 0;
    Item dragSource_ = 0;
    Item dragTarget_ = 0;
    std::unique_ptr<plat::ui::ImageList> dragImage_;
    u8 dragging_ = 0;
    Item dragItem_ = 0;
    Item dropItem_ = 0;
    // A left press that may become a drag.
    Item pressItem_ = 0;
    plat::Point pressPt_;
    std::unique_ptr<plat::ui::Edit> labelEdit_;
};
