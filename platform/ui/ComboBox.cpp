/*
 * Keeps the entries and the selection of a drop-list combo box, and runs the popup list that picks
 * from them. ComboBox owns items_ and cur_; its ComboList holds a reference back plus the hot and
 * top rows, and hands a picked row to Choose(). Keys, typed characters and the wheel go through
 * Step() instead. Both report Cmd::SelChange, while SetCurSel() and the item calls change state
 * without telling the parent. ShowDropDown() opens and closes the list and moves the mouse capture
 * with it.
 */
#include "platform/ui/ComboBox.h"

#include "platform/Cp949.h"
#include "platform/ui/Look.h"

#include <algorithm>

namespace plat::ui {

// ---------------------------------------------------------------- ComboList

int ComboList::ItemAt(Point pt) const {
    if (!GetClientRect().Contains(pt)) return -1;
    // The row height is floored at 1 to avoid dividing by zero. With top_ 3 and height 14, y = 30
    // gives 3 + 2 = entry 5; a point below the last entry gives -1.
    int i = top_ + pt.y / std::max(1, combo_.itemHeight_);
    return i < combo_.GetCount() ? i : -1;
}

void ComboList::OnLButtonDown(unsigned, Point pt) {
    // The list holds the mouse while it is down: a press outside closes it.
    if (!GetClientRect().Contains(pt)) combo_.ShowDropDown(false);
}

void ComboList::OnLButtonUp(unsigned, Point pt) {
    int i = ItemAt(pt);
    // A release outside the rows does nothing, so letting go of the press that opened the list
    // leaves it open.
    if (i >= 0) combo_.Choose(i);
}

void ComboList::OnMouseMove(unsigned, Point pt) {
    int i = ItemAt(pt);
    if (i >= 0 && i != hot_) {
        hot_ = i;
        Invalidate(true);
    }
}

bool ComboList::OnMouseWheel(unsigned, int delta, Point) {
    int visible = std::min(combo_.GetCount(), ComboBox::MaxVisible);
    int maxTop = std::max(0, combo_.GetCount() - visible);
    // One notch of 120 moves one row, and smaller deltas divide to 0. With 20 entries and 8 shown,
    // top_ stays within 0 to 12.
    int next = std::clamp(top_ - delta / 120, 0, maxTop);
    if (next != top_) {
        top_ = next;
        Invalidate(true);
    }
    return true;
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox() : list_(*this) {}
ComboBox::~ComboBox() = default;

bool ComboBox::Create(Window* parent, const Rect& rect, int id, u32 style, bool visible) {
    return CreateWindowed(parent, rect, style | StyleChild | StyleDoubleClicks, id, visible);
}

int ComboBox::AddString(std::string_view text) {
    items_.push_back({std::string(text), 0});
    return GetCount() - 1;
}

int ComboBox::InsertString(int index, std::string_view text) {
    if (index < 0 || index > GetCount()) index = GetCount();
    items_.insert(items_.begin() + index, Item{std::string(text), 0});
    // The selection follows its entry: cur_ 2 becomes 3 after an insert at 1. With no selection
    // cur_ is -1, below every valid index, and stays.
    if (cur_ >= index) ++cur_;
    return index;
}

int ComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return -1;
    items_.erase(items_.begin() + index);
    if (cur_ == index) cur_ = -1;
    else if (cur_ > index) --cur_;
    Invalidate(true);
    return GetCount();
}

void ComboBox::ResetContent() {
    items_.clear();
    cur_ = -1;
    Invalidate(true);
}

int ComboBox::SetCurSel(int index) {
    if (index < 0 || index >= GetCount()) {
        cur_ = -1;
        Invalidate(true);
        return -1;
    }
    cur_ = index;
    Invalidate(true);
    return index;
}

std::string ComboBox::GetLBText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return items_[static_cast<std::size_t>(index)].text;
}

int ComboBox::GetLBTextLen(int index) const {
    if (index < 0 || index >= GetCount()) return -1;
    return static_cast<int>(items_[static_cast<std::size_t>(index)].text.size());
}

static bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    return Cp949CaseEqual(text.substr(0, prefix.size()), prefix);
}

// Tries each index at most once, starting behind after and ending on it: count 5 and after 3 gives
// 4, 0, 1, 2, 3. An after outside the list counts as -1.
template <typename Match>
static int WrapSearch(int count, int after, Match match) {
    if (count == 0) return -1;
    if (after < -1 || after >= count) after = -1;
    int start = after + 1;
    for (int k = 0; k < count; ++k) {
        int i = (start + k) % count;
        if (match(i)) return i;
    }
    return -1;
}

int ComboBox::FindString(int after, std::string_view prefix) const {
    return WrapSearch(GetCount(), after, [&](int i) {
        return StartsWithNoCase(items_[static_cast<std::size_t>(i)].text, prefix);
    });
}

int ComboBox::FindStringExact(int after, std::string_view text) const {
    return WrapSearch(GetCount(), after, [&](int i) {
        return Cp949CaseEqual(items_[static_cast<std::size_t>(i)].text, text);
    });
}

bool ComboBox::SetItemData(int index, intptr_t data) {
    if (index < 0 || index >= GetCount()) return false;
    items_[static_cast<std::size_t>(index)].data = data;
    return true;
}

intptr_t ComboBox::GetItemData(int index) const {
    return (index < 0 || index >= GetCount()) ? 0 : items_[static_cast<std::size_t>(index)].data;
}

void ComboBox::ShowDropDown(bool show) {
    if (!IsWindow() || show == GetDroppedState()) return;
    if (show) {
        // The parent may fill the list or destroy the combo while handling Cmd::DropDown, so the
        // handle is checked afterwards and the count is read only then.
        auto alive = Handle();
        NotifyParentCommand(Cmd::DropDown);
        if (alive.expired() || !*alive.lock()) return;
        Window* top = GetTopLevel();
        if (!list_.IsWindow()) list_.CreateWindowed(top, {}, StyleTopmost | StyleNoActivate, 0, false);
        int visible = std::max(1, std::min(GetCount(), MaxVisible));
        Rect field = WindowRectOnScreen();
        Rect r = Rect::FromSize(field.left, field.bottom, field.Width(), visible * itemHeight_ + 2);
        if (r.bottom > Desktop::Height) r = r.Offset(0, field.top - r.bottom);  // no room below: above
        list_.MoveWindow(r);
        list_.hot_ = cur_;
        // Scrolls so that the selection sits on the last visible row: cur_ 10 of 20 entries with 8
        // visible gives top_ 3. The inner max keeps the clamp's upper bound from going below 0
        // when the list is empty.
        list_.top_ = std::clamp(cur_ < 0 ? 0 : cur_ - visible + 1, 0, std::max(0, GetCount() - visible));
        list_.ShowWindow(true);
        list_.SetCapture();
    } else {
        if (list_.HasCapture()) list_.ReleaseCapture();
        list_.ShowWindow(false);
        NotifyParentCommand(Cmd::CloseUp);
    }
    Invalidate(true);
}

void ComboBox::Choose(int index) {
    auto alive = Handle();
    // Compared before SetCurSel overwrites cur_. Cmd::CloseUp goes out from ShowDropDown, ahead of
    // Cmd::SelChange, and its handler may destroy the combo, hence the handle.
    bool changed = index != cur_;
    SetCurSel(index);
    ShowDropDown(false);
    if (alive.expired() || !*alive.lock()) return;
    if (changed) NotifyParentCommand(Cmd::SelChange);
}

void ComboBox::Step(int index) {
    // Out-of-range and unchanged targets are dropped here, so callers may pass 0 or GetCount() - 1
    // for an empty list, and stepping at either end sends nothing.
    if (index < 0 || index >= GetCount() || index == cur_) return;
    SetCurSel(index);
    if (GetDroppedState()) list_.hot_ = index, list_.Invalidate(true);
    NotifyParentCommand(Cmd::SelChange);
}

void ComboBox::OnLButtonDown(unsigned, Point) {
    SetFocus();
    ShowDropDown(!GetDroppedState());
}

void ComboBox::OnKeyDown(Key key, unsigned) {
    switch (key) {
    case Key::Up: Step(std::max(0, cur_ - 1)); break;
    case Key::Down: Step(cur_ < 0 ? 0 : std::min(GetCount() - 1, cur_ + 1)); break;
    case Key::Home: Step(0); break;
    case Key::End: Step(GetCount() - 1); break;
    case Key::F4: ShowDropDown(!GetDroppedState()); break;
    case Key::Return:
        if (GetDroppedState()) Choose(list_.hot_ >= 0 ? list_.hot_ : cur_);
        break;
    case Key::Escape:
        if (GetDroppedState()) ShowDropDown(false);
        break;
    default: break;
    }
}

void ComboBox::OnSysKeyDown(Key key, unsigned mods) {
    if (key == Key::Down || key == Key::Up) {
        ShowDropDown(!GetDroppedState());
        return;
    }
    Window::OnSysKeyDown(key, mods);
}

void ComboBox::OnChar(unsigned ch, unsigned) {
    if (ch < 0x20 || ch >= 0x80) return;
    char c = static_cast<char>(ch);
    // The search begins after the selection, so repeating a letter cycles through the entries that
    // start with it.
    int i = FindString(cur_, std::string_view(&c, 1));
    if (i >= 0) Step(i);
}

bool ComboBox::OnMouseWheel(unsigned, int delta, Point) {
    if (!HasFocus()) return false;
    if (delta > 0) Step(std::max(0, cur_ - 1));
    else if (delta < 0) Step(cur_ < 0 ? 0 : std::min(GetCount() - 1, cur_ + 1));
    return true;
}

void ComboBox::OnSetFocus(Window*) {
    Invalidate(true);
    NotifyParentCommand(Cmd::SetFocus);
}

void ComboBox::OnKillFocus(Window*) {
    ShowDropDown(false);
    Invalidate(true);
    NotifyParentCommand(Cmd::KillFocus);
}

void ComboBox::OnShowWindow(bool show) {
    // The list is a separate top-level window and has to be closed explicitly when the field is
    // hidden.
    if (!show) ShowDropDown(false);
}

void ComboBox::OnDestroy() { list_.DestroyWindow(); }

// DlgWantAllKeys makes Dialog::IsDialogMessage pass Enter and Esc through to OnKeyDown.
unsigned ComboBox::OnGetDlgCode() {
    // While the list is down, Enter and Esc belong to it.
    return DlgWantArrows | DlgWantChars | (GetDroppedState() ? DlgWantAllKeys : 0u);
}

}  // namespace plat::ui
