/*
 * Keeps the columns and rows of a report list, works out where they lie, and turns mouse and key
 * input into selection, scrolling and column resizing, which the owner hears of through
 * NotifyParent. Column widths live only in the header, and the list reads them afresh whenever it
 * needs geometry. Each row has its own text vector, which may be shorter than the column count.
 * Header notices arrive in ListView::OnNotify, which translates or forwards them. scroll_ holds
 * copies of the row count and page size, so code that changes the rows or the height must refresh
 * it.
 */
#include "platform/ui/ListView.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/Look.h"

#include <algorithm>

namespace plat::ui {

// ---------------------------------------------------------------- Header

bool Header::Create(Window* list, int id) {
    // The height of 18 is only a start: ListView::Layout moves the header to HeaderHeight()
    // straight after creating it.
    return CreateWindowed(list, Rect::FromSize(0, 0, list->GetClientRect().Width(), 18),
                          StyleChild | StyleDoubleClicks, id, true);
}

int Header::InsertItem(int index, std::string_view text, int width, ColumnFormat format) {
    // An index out of range, -1 included, appends, so callers must go by the returned index.
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    items_.insert(items_.begin() + index, HeaderItem{std::string(text), std::max(0, width), format});
    Invalidate(true);
    return index;
}

bool Header::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return false;
    items_.erase(items_.begin() + index);
    Invalidate(true);
    return true;
}

const HeaderItem* Header::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return &items_[static_cast<std::size_t>(index)];
}

bool Header::SetItemWidth(int index, int width) {
    if (index < 0 || index >= GetItemCount()) return false;
    items_[static_cast<std::size_t>(index)].width = std::max(0, width);
    Invalidate(true);
    // The list's cells take their widths from this header, so the list has to be repainted along
    // with it.
    if (GetParent()) GetParent()->Invalidate(true);
    return true;
}

Rect Header::GetItemRect(int index) const {
    if (index < 0 || index >= GetItemCount()) return {};
    int x = 0;
    // Left edges are not stored but summed from the widths before the item: widths 100, 60 and 80
    // put item 2 at x 160 to 240.
    for (int i = 0; i < index; ++i) x += items_[static_cast<std::size_t>(i)].width;
    return {x, 0, x + items_[static_cast<std::size_t>(index)].width, GetClientRect().Height()};
}

int Header::HitTest(Point pt, bool* onDivider) const {
    if (onDivider) *onDivider = false;
    if (pt.y < 0 || pt.y >= GetClientRect().Height()) return -1;
    int x = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        int right = x + items_[static_cast<std::size_t>(i)].width;
        // The divider test comes first and reaches into the next item. With widths 100 and 60, x =
        // 102 answers item 0 with onDivider set, while a caller that passes no onDivider gets item
        // 1 for the same point.
        if (onDivider && pt.x >= right - 3 && pt.x <= right + 3) {
            *onDivider = true;
            return i;
        }
        if (pt.x >= x && pt.x < right) return i;
        x = right;
    }
    return -1;
}

void Header::OnLButtonDown(unsigned, Point pt) {
    bool divider = false;
    int item = HitTest(pt, &divider);
    if (item < 0) return;
    if (divider) {
        NotifyInfo n;
        n.code = Notify::HeaderBeginTrack;
        n.item = item;
        n.pt = pt;
        // The question is asked before any tracking state or capture is set, so a refusal leaves
        // nothing to undo.
        if (NotifyParent(n) != 0) return;  // the owner refused resizing
        tracking_ = item;
        trackStartX_ = pt.x;
        trackStartWidth_ = items_[static_cast<std::size_t>(item)].width;
        SetCapture();
        return;
    }
    pressed_ = item;
    SetCapture();
    Invalidate(true);
}

void Header::OnLButtonDblClk(unsigned mods, Point pt) {
    bool divider = false;
    int item = HitTest(pt, &divider);
    if (item >= 0 && divider) {
        NotifyInfo n;
        n.code = Notify::HeaderDividerDblClick;
        n.item = item;
        n.pt = pt;
        NotifyParent(n);
        return;
    }
    // A second quick press on an item counts as an ordinary press; without this, fast clicking on
    // a column would lose every other click.
    OnLButtonDown(mods, pt);
}

void Header::OnMouseMove(unsigned, Point pt) {
    bool divider = false;
    HitTest(pt, &divider);
    // OnSetCursor is asked only when the point is on a divider, because of the short circuit.
    resizeCursor_ = divider && !OnSetCursor();
    // The width is worked out from the press, not from the previous move, so clamping at zero
    // loses nothing. A column 80 wide pressed at x 200 is 30 wide at x 150, 0 at x 100 and 90 at x
    // 210.
    if (tracking_ >= 0 && HasCapture()) SetItemWidth(tracking_, trackStartWidth_ + pt.x - trackStartX_);
}

void Header::OnLButtonUp(unsigned, Point pt) {
    if (!HasCapture()) return;
    // Both fields are read before the capture goes, since OnCaptureChanged resets them to -1.
    int item = pressed_;
    bool wasTracking = tracking_ >= 0;
    auto alive = Handle();
    ReleaseCapture();
    // Releasing the capture can run code that destroys this header, so no member is touched until
    // the handle shows that it still lives.
    if (alive.expired() || !*alive.lock() || wasTracking || item < 0) return;
    // No onDivider is passed, so a release within 3 pixels of an edge still counts for the item
    // whose bounds hold it.
    if (HitTest(pt) == item) {
        NotifyInfo n;
        n.code = Notify::HeaderItemClick;
        n.item = item;
        n.button = 0;
        n.pt = pt;
        NotifyParent(n);
    }
}

// Ends a press or a resize whichever way the capture is lost, so no gesture stays half done. A
// column keeps the width it had reached.
void Header::OnCaptureChanged() {
    pressed_ = -1;
    tracking_ = -1;
    Invalidate(true);
}

// ---------------------------------------------------------------- ListView

ListView::ListView() = default;

bool ListView::Create(Window* parent, const Rect& rect, int id, u32 style, bool visible) {
    if (!CreateWindowed(parent, rect, style | StyleChild | StyleDoubleClicks, id, visible)) return false;
    // Runs the font path once by hand: it measures the text height and, through Layout, creates
    // the header window.
    OnSetFont();
    return true;
}

// Brings the header window and the scroll range in line with the client size, text height and row
// count. It does nothing before the list has a window, so SetTextHeight may be called earlier and
// takes effect at creation.
void ListView::Layout() {
    if (!IsWindow()) return;
    if (!header_->IsWindow()) header_->Create(this, 0);
    header_->MoveWindow(Rect::FromSize(0, 0, GetClientRect().Width(), HeaderHeight()));
    scroll_.count = GetItemCount();
    // The page is at least 1 even when no whole row fits below the header.
    scroll_.page = std::max(1, GetCountPerPage());
    scroll_.Clamp();
    Invalidate(true);
}

void ListView::OnSetFont() {
    FontPtr f = GetFont();
    // Without a font the last text height stays in force.
    if (f) textHeight_ = f->Height();
    Layout();
}

void ListView::SubclassHeader(Header& header) {
    if (&header == header_) return;
    // The columns move to the new header; the old one goes.
    for (int i = 0; i < header_->GetItemCount(); ++i) {
        // Columns go in at 0, 1, 2 and so on, so items the new header already holds end up behind
        // them.
        const HeaderItem* h = header_->GetItem(i);
        header.InsertItem(i, h->text, h->width, h->format);
    }
    if (header_->IsWindow()) header_->DestroyWindow();
    // The pointer changes before Layout runs, which then gives the new header a window if it has
    // none.
    header_ = &header;
    Layout();
}

int ListView::InsertColumn(int index, std::string_view text, ColumnFormat format, int width) {
    if (!header_->IsWindow()) Layout();
    int at = header_->InsertItem(index, text, width, format);
    // Later texts must stay under their columns, so a row with A, B, C becomes A, empty, B, C for
    // a new column 1. Shorter rows need nothing, as a missing text reads as empty. The position is
    // the header's answer, because the requested index may have been turned into an append.
    for (auto& r : rows_)
        if (static_cast<int>(r.texts.size()) > at) r.texts.insert(r.texts.begin() + at, std::string());
    Invalidate(true);
    return at;
}

bool ListView::DeleteColumn(int index) {
    // The header checks the index, so a bad one returns before any row loses a text.
    if (!header_->DeleteItem(index)) return false;
    for (auto& r : rows_)
        if (static_cast<int>(r.texts.size()) > index) r.texts.erase(r.texts.begin() + index);
    Invalidate(true);
    return true;
}

int ListView::GetColumnWidth(int index) const {
    const HeaderItem* h = header_->GetItem(index);
    return h ? h->width : 0;
}

int ListView::InsertItem(int index, std::string_view text, int image) {
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    ListRow r;
    // A new row holds the text of column 0 only; SetItemText adds the others as they are set.
    r.texts.emplace_back(text);
    r.image = image;
    rows_.insert(rows_.begin() + index, std::move(r));
    scroll_.count = GetItemCount();
    Invalidate(true);
    return index;
}

bool ListView::SetItemText(int row, int sub, std::string_view text) {
    if (row < 0 || row >= GetItemCount() || sub < 0) return false;
    auto& t = rows_[static_cast<std::size_t>(row)].texts;
    // Texts grow on demand: setting sub 3 on a row with one text leaves empty ones at 1 and 2. The
    // column count is not consulted.
    if (static_cast<int>(t.size()) <= sub) t.resize(static_cast<std::size_t>(sub) + 1);
    t[static_cast<std::size_t>(sub)].assign(text);
    Invalidate(false);
    return true;
}

std::string ListView::GetItemText(int row, int sub) const {
    if (row < 0 || row >= GetItemCount() || sub < 0) return {};
    const auto& t = rows_[static_cast<std::size_t>(row)].texts;
    return sub < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(sub)] : std::string();
}

bool ListView::SetItemData(int row, intptr_t data) {
    if (row < 0 || row >= GetItemCount()) return false;
    rows_[static_cast<std::size_t>(row)].data = data;
    return true;
}

intptr_t ListView::GetItemData(int row) const {
    return (row < 0 || row >= GetItemCount()) ? 0 : rows_[static_cast<std::size_t>(row)].data;
}

bool ListView::SetItemImage(int row, int image) {
    if (row < 0 || row >= GetItemCount()) return false;
    rows_[static_cast<std::size_t>(row)].image = image;
    Invalidate(false);
    return true;
}

int ListView::GetItemImage(int row) const {
    return (row < 0 || row >= GetItemCount()) ? -1 : rows_[static_cast<std::size_t>(row)].image;
}

bool ListView::SetItemState(int row, unsigned state, unsigned mask) {
    if (row < 0 || row >= GetItemCount()) return false;
    auto& s = rows_[static_cast<std::size_t>(row)].state;
    // Bits outside mask survive: state 0x1 with LVIS_SELECTED as both state and mask becomes 0x3.
    // An unchanged result skips the repaint.
    unsigned next = (s & ~mask) | (state & mask);
    if (next == s) return true;
    s = next;
    Invalidate(false);
    return true;
}

unsigned ListView::GetItemState(int row, unsigned mask) const {
    return (row < 0 || row >= GetItemCount()) ? 0 : rows_[static_cast<std::size_t>(row)].state & mask;
}

bool ListView::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return false;
    rows_.erase(rows_.begin() + row);
    scroll_.count = GetItemCount();
    // With fewer rows the top index may lie too far down, so it is brought back into range before
    // the repaint.
    scroll_.Clamp();
    Invalidate(true);
    return true;
}

void ListView::DeleteAllItems() {
    rows_.clear();
    scroll_.count = 0;
    scroll_.pos = 0;
    Invalidate(true);
}

const ListRow* ListView::GetRow(int row) const {
    return (row < 0 || row >= GetItemCount()) ? nullptr : &rows_[static_cast<std::size_t>(row)];
}

int ListView::GetNextItem(int after, unsigned mask) const {
    // A value of after below -1 also starts at row 0. A mask of 0 matches the first row looked at.
    for (int i = std::max(0, after + 1); i < GetItemCount(); ++i)
        if ((rows_[static_cast<std::size_t>(i)].state & mask) == mask) return i;
    return -1;
}

void ListView::SwapRows(int a, int b, unsigned stateMask) {
    if (a < 0 || b < 0 || a >= GetItemCount() || b >= GetItemCount() || a == b) return;
    auto& ra = rows_[static_cast<std::size_t>(a)];
    auto& rb = rows_[static_cast<std::size_t>(b)];
    std::swap(ra.texts, rb.texts);
    std::swap(ra.image, rb.image);
    std::swap(ra.data, rb.data);
    // Both states are copied first, or the first write would feed the second. With stateMask
    // LVIS_SELECTED, states 0x3 and 0x0 become 0x1 and 0x2: the selection travels with the texts
    // while the focus mark stays at its index.
    unsigned sa = ra.state, sb = rb.state;
    ra.state = (sa & ~stateMask) | (sb & stateMask);
    rb.state = (sb & ~stateMask) | (sa & stateMask);
    Invalidate(false);
}

int ListView::RowHeight() const {
    int icon = small_ ? small_->ImageSize().cy : 0;
    // The extra pixel also keeps the result above zero, which the divisions in GetCountPerPage and
    // HitTest rely on.
    return std::max(textHeight_, icon) + 1;
}

Rect ListView::RowArea() const {
    Rect c = GetClientRect();
    Rect r{0, HeaderHeight(), c.right, c.bottom};
    if (scroll_.Shown()) r.right -= ScrollBar::Width;
    return r;
}

Rect ListView::ScrollBarRect() const {
    Rect c = GetClientRect();
    return {c.right - ScrollBar::Width, HeaderHeight(), c.right, c.bottom};
}

int ListView::GetCountPerPage() const {
    // For a client height of 205 and text height 12 without images, 187 pixels remain below the
    // header and rows are 13 high, which gives 14; the partly visible fifteenth is not counted.
    int h = GetClientRect().Height() - HeaderHeight();
    return h > 0 ? h / RowHeight() : 0;
}

void ListView::SetTopIndex(int top) {
    // Page and count are refreshed before SetPos, so the new position is judged by the current
    // size and rows.
    scroll_.page = std::max(1, GetCountPerPage());
    scroll_.count = GetItemCount();
    if (scroll_.SetPos(top)) Invalidate(true);
}

bool ListView::EnsureVisible(int row) {
    if (row < 0 || row >= GetItemCount()) return false;
    // Scrolls no further than needed: a row above the view becomes the top one, a row below it the
    // last whole one. With 10 rows a page and top index 0, row 12 gives top index 3.
    int per = std::max(1, GetCountPerPage());
    if (row < GetTopIndex()) SetTopIndex(row);
    else if (row >= GetTopIndex() + per) SetTopIndex(row - per + 1);
    return true;
}

bool ListView::GetItemRect(int row, Rect& out, ItemRect code) const {
    if (row < 0 || row >= GetItemCount()) return false;
    // Rows scrolled out of view get a rectangle too: row 2 under top index 5 starts three row
    // heights above the header's lower edge.
    int top = HeaderHeight() + (row - GetTopIndex()) * RowHeight();
    int width = 0;
    for (int i = 0; i < GetColumnCount(); ++i) width += GetColumnWidth(i);
    Rect bounds{0, top, width, top + RowHeight()};
    int col0 = GetColumnWidth(0);
    int icon = small_ ? small_->ImageSize().cx : 0;
    switch (code) {
    case ItemRect::Bounds: out = bounds; break;
    case ItemRect::Icon: out = {0, top, icon, top + RowHeight()}; break;
    // The larger value keeps the rectangle from turning inside out: an icon 16 wide in a column of
    // 10 gives an empty label at x 16.
    case ItemRect::Label: out = {icon, top, std::max(icon, col0), top + RowHeight()}; break;
    case ItemRect::SelectBounds:
        out = (exStyle_ & LVS_EX_FULLROWSELECT) ? bounds : Rect{0, top, std::max(icon, col0), top + RowHeight()};
        break;
    }
    return true;
}

bool ListView::GetSubItemRect(int row, int sub, ItemRect code, Rect& out) const {
    if (sub < 0 || sub >= std::max(1, GetColumnCount())) return false;
    if (!GetItemRect(row, out, ItemRect::Bounds)) return false;
    // Only column 0 tells icon from label, and its Bounds is the whole row. Other columns answer
    // their full width for every code.
    if (sub == 0) return GetItemRect(row, out, code == ItemRect::Bounds ? ItemRect::Bounds : code);
    int x = 0;
    for (int i = 0; i < sub; ++i) x += GetColumnWidth(i);
    out.left = x;
    out.right = x + GetColumnWidth(sub);
    return true;
}

int ListView::HitTest(Point pt, int* sub) const {
    if (sub) *sub = -1;
    Rect area = RowArea();
    if (!area.Contains(pt)) return -1;
    // With the header 18 high, rows of 13 and top index 5, y = 50 gives 5 + 32 / 13 = row 7. A
    // point to the right of the last column still misses, as the loop below finds no column for
    // it.
    int row = GetTopIndex() + (pt.y - area.top) / RowHeight();
    if (row >= GetItemCount()) return -1;
    int x = 0;
    for (int i = 0; i < GetColumnCount(); ++i) {
        int w = GetColumnWidth(i);
        if (pt.x >= x && pt.x < x + w) {
            if (sub) *sub = i;
            return row;
        }
        x += w;
    }
    return -1;
}

void ListView::NotifyCode(Notify code, int row, Point pt) {
    NotifyInfo n;
    n.code = code;
    n.item = row;
    n.pt = pt;
    int sub = -1;
    // The column comes from the point and the row from the caller, so after a drag the two may
    // belong to different cells.
    HitTest(pt, &sub);
    n.subItem = sub;
    NotifyParent(n);
}

// Visits every row, because SetItemState can have selected several. However many rows change, the
// owner gets one notice, with item -1 when the selection was cleared.
void ListView::SelectOnly(int row) {
    bool changed = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        unsigned want = i == row ? (LVIS_SELECTED | LVIS_FOCUSED) : 0u;
        auto& s = rows_[static_cast<std::size_t>(i)].state;
        unsigned next = (s & ~(LVIS_SELECTED | LVIS_FOCUSED)) | want;
        // A press below the rows keeps the focus mark where it was.
        if (row < 0) next = (s & ~LVIS_SELECTED);
        if (next != s) {
            s = next;
            changed = true;
        }
    }
    if (!changed) return;
    Invalidate(false);
    // The notice goes out after the loop, so the owner sees the finished states and no reference
    // into rows_ is held if it adds or deletes rows.
    NotifyInfo n;
    n.code = Notify::ItemChanged;
    n.item = row;
    NotifyParent(n);
}

bool ListView::OnNcMouseEvent(const Message& msg) {
    return ScrollBarMouse(*this, scroll_, ScrollBarRect(), msg, scrolling_, [this] { Invalidate(true); });
}

void ListView::OnLButtonDown(unsigned, Point pt) {
    SetFocus();
    int row = HitTest(pt);
    SelectOnly(row);
    // A press off the rows is kept as -1 and still gets its Click.
    pressRow_ = row;
    SetCapture();
}

void ListView::OnLButtonUp(unsigned, Point pt) {
    // The release that ends a double click stops here, since OnLButtonDblClk records no press.
    if (pressRow_ == -2) return;
    int row = pressRow_;
    // Cleared before the capture is released, so a nested release cannot send a second Click.
    pressRow_ = -2;
    auto alive = Handle();
    if (HasCapture()) ReleaseCapture();
    if (alive.expired() || !*alive.lock()) return;
    NotifyCode(Notify::Click, row, pt);
}

void ListView::OnLButtonDblClk(unsigned, Point pt) {
    SetFocus();
    int row = HitTest(pt);
    SelectOnly(row);
    NotifyCode(Notify::DblClk, row, pt);
}

bool ListView::OnMouseWheel(unsigned, int delta, Point) {
    // One notch is 120, positive when turned away from the user, so 240 moves six rows up. Less
    // than a notch truncates to 0 and is swallowed.
    int lines = -(delta / 120) * 3;
    if (lines == 0) return true;
    SetTopIndex(GetTopIndex() + lines);
    return true;
}

void ListView::OnKeyDown(Key key, unsigned) {
    if (rows_.empty()) return;
    // The focus mark outlasts a press below the rows, which clears only the selection, so the keys
    // carry on from the marked row.
    int cur = GetNextItem(-1, LVIS_FOCUSED);
    if (cur < 0) cur = GetSelectedItem();
    int per = std::max(1, GetCountPerPage());
    int next = cur;
    switch (key) {
    case Key::Up: next = cur < 0 ? 0 : cur - 1; break;
    case Key::Down: next = cur < 0 ? 0 : cur + 1; break;
    case Key::Home: next = 0; break;
    case Key::End: next = GetItemCount() - 1; break;
    case Key::Prior: next = cur - per; break;
    case Key::Next: next = cur + per; break;
    default: return;
    }
    // Steps past either end are brought back here, as is a page step with no current row. Clamping
    // needs at least one row, hence the early return for an empty list.
    next = std::clamp(next, 0, GetItemCount() - 1);
    SelectOnly(next);
    EnsureVisible(next);
}

intptr_t ListView::OnNotify(NotifyInfo& info) {
    // After SubclassHeader only the new header is listened to.
    if (info.from != header_) return 0;
    if (info.code == Notify::HeaderItemClick) {
        NotifyInfo n;
        n.code = Notify::ColumnClick;
        n.subItem = info.item;
        n.button = info.button;
        return NotifyParent(n);
    }
    // Answered here without asking the list's owner, so a header whose parent is a plain list gets
    // the default drawing.
    if (info.code == Notify::CustomDraw) return CDRF_DODEFAULT;
    // Track, drag and divider notices go on to the list's owner.
    NotifyInfo n = info;
    // The owner's answer goes back to the header, which is how a refusal of HeaderBeginTrack
    // reaches Header::OnLButtonDown.
    return NotifyParent(n);
}

}  // namespace plat::ui
