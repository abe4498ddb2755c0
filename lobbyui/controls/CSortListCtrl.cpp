/*
 * Sorts, hit-tests and paints a report list whose rows live in the base ListView. A header click
 * arrives through OnNotify, updates the sort column and direction, and lets SortRows swap rows in
 * place before a repaint. Tooltips depend on one id scheme: OnToolHitTest packs row and column
 * into an id, and OnToolTipText unpacks it when the text is asked for. DrawItem asks the virtual
 * LookOf for colours, so a derived list changes the look without repeating the painting.
 */
#include "lobbyui/controls/CSortListCtrl.h"

#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Paint.h"

#include <climits>
#include <cstring>

using namespace plat::ui;

namespace {

constexpr unsigned kSwapStateMask = 0xFF0F;
constexpr int kToolIdRowStride = 1024;
constexpr std::size_t kToolTextBytes = 79;

// The value of the leading decimal digits, as atoi reads them (blanks and a
// sign first); 0 without digits. Saturates instead of overflowing.
long long TextToInt(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Clamping after each digit keeps v at INT_MAX or below, so the next v * 10 + 9 still fits
        // in long long. With the sign applied last, "-12ab" gives -12 and "ab" gives 0.
        if (v > INT_MAX) v = INT_MAX;
    }
    return negative ? -v : v;
}

// Byte order, unsigned.
int CompareBytes(const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

CSortListCtrl::CSortListCtrl() = default;

// The owner-draw style is what brings rows to DrawItem, and m_header has to be attached because
// OnNotify recognises header messages by its address.
void CSortListCtrl::PreSubclassWindow() {
    ModifyStyle(0, StyleOwnerDraw);
    SubclassHeader(m_header);
    EnableToolTips(true);
}

void CSortListCtrl::OnColumnClick(int column, int button) {
    if (button != 0) return;
    // The direction has to be settled before m_nSortColumn is overwritten, since the comparison
    // needs the previous column. m_nSortColumn starts at -1, so the very first click sorts
    // ascending.
    m_bAscending = column == m_nSortColumn ? !m_bAscending : 1;
    m_nSortColumn = column;
    SortRows(column, m_bAscending != 0, 0, -1, NumericColumn(column));
    Invalidate(true);
}

bool CSortListCtrl::SortRows(int column, bool ascending, int low, int high, bool numeric) {
    if (column < 0 || column >= GetHeaderCtrl().GetItemCount()) return false;
    if (high == -1) high = GetItemCount() - 1;
    // Besides a reversed range this covers an empty list (high becomes -1) and a single row, so
    // false does not always mean a bad column.
    if (high <= low) return false;
    // -1, 0, 1 for row a against the pivot, in the sort's direction.
    const std::string pivotText = GetItemText((low + high) / 2, column);
    // The pivot's text and value are kept as copies, because the swaps below may move the pivot
    // row itself.
    const long long pivotValue = TextToInt(pivotText);
    auto order = [&](int row) {
        int c;
        if (numeric) {
            const long long v = TextToInt(GetItemText(row, column));
            c = v < pivotValue ? -1 : v > pivotValue ? 1 : 0;
        } else {
            c = CompareBytes(GetItemText(row, column), pivotText);
        }
        return ascending ? c : -c;
    };
    auto equal = [&](int a, int b) {
        const std::string ta = GetItemText(a, column), tb = GetItemText(b, column);
        return numeric ? TextToInt(ta) == TextToInt(tb) : ta == tb;
    };
    int lo = low, hi = high;
    // Rows equal to the pivot stop both scans, and both indexes then step even without a swap,
    // which keeps the loop moving on duplicates. For 3, 1, 2 ascending the pivot is 1: lo stays at
    // the 3, hi walks back to the 1, and the swap gives 1, 3, 2 with lo = 1 and hi = 0, leaving
    // only rows 1..2 to sort.
    while (lo <= hi) {
        while (lo < high && order(lo) < 0) ++lo;
        while (hi > low && order(hi) > 0) --hi;
        if (lo <= hi) {
            if (!equal(lo, hi)) SwapRows(lo, hi, kSwapStateMask);
            ++lo;
            --hi;
        }
    }
    if (low < hi) SortRows(column, ascending, low, hi, numeric);
    if (lo < high) SortRows(column, ascending, lo, high, numeric);
    return true;
}

int CSortListCtrl::CellRectFromPoint(plat::Point pt, plat::Rect* cell, int* column) const {
    const int top = GetTopIndex();
    const int last = std::min(top + GetCountPerPage(), GetItemCount());
    const plat::Rect client = GetClientRect();
    for (int row = top; row < last; ++row) {
        plat::Rect bounds;
        if (!GetItemRect(row, bounds, ItemRect::Bounds) || !bounds.Contains(pt)) continue;
        // Cells are found by adding up column widths from the row's left edge, each half-open:
        // with widths 40 and 60, an offset of 40 belongs to column 1 and an offset of 100 to none,
        // which returns -1.
        int x = bounds.left;
        for (int c = 0; c < m_nColumnCount; ++c) {
            const int w = GetColumnWidth(c);
            if (pt.x >= x && pt.x < x + w) {
                if (cell) *cell = {x, bounds.top, std::min(x + w, client.right), bounds.bottom};
                if (column) *column = c;
                return row;
            }
            x += w;
        }
        return -1;
    }
    return -1;
}

int CSortListCtrl::OnToolHitTest(plat::Point pt, plat::Rect& toolRect) {
    int column = 0;
    const int row = CellRectFromPoint(pt, &toolRect, &column);
    if (row < 0) return -1;
    // The + 1 keeps id 0 free. Row 2, column 3 gives 2052, from which OnToolTipText gets 2051 /
    // 1024 = 2 and 2051 % 1024 = 3 back; columns must stay below 1024 for this to work.
    return row * kToolIdRowStride + column + 1;
}

std::string CSortListCtrl::OnToolTipText(int id) const {
    if (id <= 0) return {};
    const int row = (id - 1) / kToolIdRowStride, column = (id - 1) % kToolIdRowStride;
    return plat::Cp949Cut(GetItemText(row, column), kToolTextBytes);
}

intptr_t CSortListCtrl::OnNotify(NotifyInfo& info) {
    if (info.code == Notify::NeedText) {
        info.text = OnToolTipText(info.item);
        return 1;
    }
    if (info.from != &m_header) return ListView::OnNotify(info);
    switch (info.code) {
    case Notify::HeaderItemClick: OnColumnClick(info.item, info.button); return 0;
    // Columns are neither resized nor reordered.
    case Notify::HeaderBeginTrack:
    case Notify::HeaderBeginDrag:
    case Notify::HeaderDividerDblClick: return 1;
    default: return ListView::OnNotify(info);
    }
}

bool CSortListCtrl::RowHighlighted(unsigned rowState) const {
    return (rowState & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
}

bool CSortListCtrl::SelectionShown(unsigned rowState) const {
    if (rowState & LVIS_DROPHILITED) return true;
    return (rowState & LVIS_SELECTED) && (HasFocus() || (GetStyle() & StyleShowSelAlways));
}

CSortListCtrl::RowLook CSortListCtrl::LookOf(int, unsigned rowState) const {
    RowLook look;
    look.highlighted = RowHighlighted(rowState);
    look.label = look.columns = look.highlighted ? m_crHighlightedText : m_crText;
    return look;
}

void CSortListCtrl::DrawItem(DrawItemInfo& info) {
    if (!info.dc) return;
    PaintDC& dc = *info.dc;
    const int row = info.itemId;
    const ListRow* r = GetRow(row);
    if (!r) return;
    // Saved only after the early returns, so a path that saves also reaches Restore, which undoes
    // the font, colour and mode changes below.
    dc.Save();
    const RowLook look = LookOf(row, r->state);
    plat::Rect bounds, label, icon;
    GetItemRect(row, bounds, ItemRect::Bounds);
    GetItemRect(row, label, ItemRect::Label);
    GetItemRect(row, icon, ItemRect::Icon);
    dc.SelectFont(GetFrameFonts().normal ? GetFrameFonts().normal : GetFont());
    const int blank = dc.GetTextExtent(" ").cx;
    dc.SetBkMode(plat::BkMode::Transparent);
    if (look.highlighted) dc.FillRect({label.left, bounds.top, bounds.right, bounds.bottom}, m_crHighlightBack);
    else dc.FillRect(bounds, m_crBack);
    // State images count from 1 in bits 12 to 15, with 0 for none: state 0x3000 gives 3 and draws
    // list image 2.
    const int stateImage = static_cast<int>((r->state & LVIS_STATEIMAGEMASK) >> 12);
    if (stateImage > 0 && GetStateImageList())
        GetStateImageList()->Draw(dc, stateImage - 1, {bounds.left, bounds.top}, ILD_TRANSPARENT);
    if (GetImageList())
        GetImageList()->Draw(dc, r->image, {icon.left, icon.top}, ILD_TRANSPARENT | (look.highlighted ? ILD_BLEND50 : 0u));

    auto text = [&](const std::string& s, plat::Rect rc, unsigned flags, u32 colour, bool shadow) {
        if (shadow) {
            plat::Rect sh = rc.Offset(1, 1);
            dc.SetTextColor(0x000000);
            dc.DrawText(s, sh, flags);
        }
        dc.SetTextColor(colour);
        dc.DrawText(s, rc, flags);
    };
    plat::Rect l{label.left + blank / 2, label.top, label.right - blank, label.bottom};
    text(GetItemText(row, 0), l,
         plat::kTextVCenter | plat::kTextWordBreak | plat::kTextSingleLine | plat::kTextNoClip | plat::kTextNoPrefix |
             plat::kTextEndEllipsis,
         look.label, look.labelShadow);
    for (int c = 1; c < m_nColumnCount; ++c) {
        const HeaderItem* h = GetColumn(c);
        unsigned align = plat::kTextLeft;
        if (h && look.keepAlignment)
            align = h->format == ColumnFormat::Right ? plat::kTextRight
                    : h->format == ColumnFormat::Center ? plat::kTextCenter
                                                        : plat::kTextLeft;
        plat::Rect sub;
        if (!GetSubItemRect(row, c, ItemRect::Label, sub)) continue;
        sub = {sub.left + blank, sub.top, sub.right - blank, sub.bottom};
        text(GetItemText(row, c), sub,
             align | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix | plat::kTextEndEllipsis,
             look.columns, look.columnShadow);
    }
    dc.Restore();
}
