#pragma once
// The drop-list combo box: a closed field showing the selection and a list
// that drops down under it.
//
// Contract:
//  - Entries are CP949 texts kept in insertion order, each with item data.
//  - FindString(after, prefix): the first entry after index 'after' whose
//    text begins with prefix, ignoring the case of ASCII letters; the search
//    runs to the end, then wraps to the start and stops at 'after' itself
//    (-1: the whole list from the start). -1 when none matches.
//  - A press on the field drops the list down (Cmd::DropDown to the parent
//    first) or closes it; a click on an entry selects it, closes the list and
//    sends Cmd::SelChange, then Cmd::CloseUp. A press outside closes it.
//    Getting the focus sends Cmd::SetFocus.
//  - Keys: Up and Down step the selection (Cmd::SelChange); a typed
//    character selects the next entry that begins with it (FindString from
//    the selection); F4 or Alt+Down opens and closes; while the list is
//    down, Enter takes the entry under the pointer and Esc closes.
//  - The dropped list shows up to eight entries and scrolls with the wheel.
#include "platform/ui/Window.h"

#include <string>
#include <vector>

namespace plat::ui {

class ComboBox;

// The dropped-down part: a top-level popup over everything.
class ComboList : public Window {
public:
    explicit ComboList(ComboBox& combo) : combo_(combo) {}
    int HotItem() const { return hot_; }
    int TopIndex() const { return top_; }
    int ItemAt(Point pt) const;
    void OnLButtonDown(unsigned mods, Point pt) override;
    void OnLButtonUp(unsigned mods, Point pt) override;
    void OnMouseMove(unsigned mods, Point pt) override;
    bool OnMouseWheel(unsigned mods, int delta, Point screenPt) override;
    void OnPaint(PaintDC& dc) override;

private:
    friend class ComboBox;
    ComboBox& combo_;
    int hot_ = -1;
    int top_ = 0;
};

class ComboBox : public Window {
public:
    ComboBox();
    ~ComboBox() override;
    bool Create(Window* parent, const Rect& rect, int id, u32 style = StyleTabStop, bool visible = true);

    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    int DeleteString(int index);  // the count left, -1 for a bad index
    void ResetContent();
    int GetCount() const { return static_cast<int>(items_.size()); }
    int GetCurSel() const { return cur_; }
    int SetCurSel(int index);  // -1 or a bad index clears the selection (returns -1)
    std::string GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    int FindString(int after, std::string_view prefix) const;
    int FindStringExact(int after, std::string_view text) const;
    bool SetItemData(int index, intptr_t data);
    intptr_t GetItemData(int index) const;
    std::string GetWindowText() const override { return cur_ >= 0 ? items_[static_cast<std::size_t>(cur_)].text : std::string(); }

    void ShowDropDown(bool show);
    bool GetDroppedState() const { return list_.IsWindowVisible(); }
    ComboList& DroppedList() { return list_; }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int h) { itemHeight_ = h; }
    static constexpr int MaxVisible = 8;

    void OnLButtonDown(unsigned mods, Point pt) override;
    void OnLButtonDblClk(unsigned mods, Point pt) override { OnLButtonDown(mods, pt); }
    void OnKeyDown(Key key, unsigned mods) override;
    void OnSysKeyDown(Key key, unsigned mods) override;
    void OnChar(unsigned ch, unsigned mods) override;
    bool OnMouseWheel(unsigned mods, int delta, Point screenPt) override;
    void OnSetFocus(Window* old) override;
    void OnKillFocus(Window* next) override;
    void OnShowWindow(bool show) override;
    void OnDestroy() override;
    unsigned OnGetDlgCode() override;
    void OnPaint(PaintDC& dc) override;

private:
    friend class ComboList;
    struct Item {
        std::string text;
        intptr_t data = 0;
    };
    void Choose(int index);  // from the list: select, close, notify
    void Step(int index);    // from the keys: select, notify
    std::vector<Item> items_;
    int cur_ = -1;
    int itemHeight_ = 14;
    ComboList list_;
};

}  // namespace plat::ui
