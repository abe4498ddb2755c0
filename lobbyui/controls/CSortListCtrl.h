#pragma once
// The lists of the lobby: report-view lists drawn in the lobby's colours (a
// teal row background RGB(0, 101, 122), white text with a black shadow on
// the first column, a lighter teal RGB(28, 158, 173) band for the
// highlighted row) under a CListHeaderCtrl whose columns sort on a click and
// can be neither resized nor dragged. Every cell shows its full text as a
// tooltip (at most 79 bytes). CChannelListCtrl and CRoomListCtrl colour
// their rows by meaning.
//
// Use: the control row is ControlKind::ListView; bind the member in
// DoDataExchange (it takes its look when it is made), insert the columns,
// then set m_nColumnCount to the number of columns drawn (the header's own
// count bounds the sort). Rows go in with InsertItem / SetItemText /
// SetItemData / SetItemImage; the owner rebuilds them, and a refill is not
// re-sorted.
//  - A left click on header column c sorts by it: ascending the first time,
//    reversed when c was the last column sorted. Texts compare byte by byte
//    (unsigned), so CP949 orders by its code bytes; rows whose texts are
//    equal are never swapped with each other. A sort moves every column's
//    text, the image, the item data and the state of each row, so owners
//    find a row's record by its item data, never by its position.
#include "lobbyui/controls/CListHeaderCtrl.h"
#include "platform/ui/ListView.h"

#include <string>

class CSortListCtrl : public plat::ui::ListView {
public:
    CSortListCtrl();

    void SetTextColors(u32 normal, u32 highlighted) { m_crText = normal, m_crHighlightedText = highlighted; }
    void SetBkColors(u32 normal, u32 second) { m_crBack = normal, m_crBackSecond = second; }
    void SetHighlightColors(u32 back, u32 text) { m_crHighlightBack = back, m_crHighlightText = text; }

    // The header click's sort (button 0 is the left one).
    void OnColumnClick(int column, int button = 0);
    // Quicksort of rows low..high (high -1: the last row) by the column's
    // texts, or by their leading decimal values when numeric. False for a
    // column the header does not have or an empty range.
    bool SortRows(int column, bool ascending, int low, int high, bool numeric = false);
    int SortColumn() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bAscending != 0; }

    // The row under the point and its cell (column and rectangle, cut at the
    // client area's right edge); -1 outside every visible cell.
    int CellRectFromPoint(plat::Point pt, plat::Rect* cell, int* column) const;
    // The cell text for tool id row * 1024 + column + 1, cut to 79 bytes; ""
    // for id 0.
    std::string OnToolTipText(int id) const;

    CListHeaderCtrl& HeaderCtrl() { return m_header; }

    void PreSubclassWindow() override;
    int OnToolHitTest(plat::Point pt, plat::Rect& toolRect) override;
    intptr_t OnNotify(plat::ui::NotifyInfo& info) override;
    void DrawItem(plat::ui::DrawItemInfo& info) override;

    int m_nColumnCount = 1;

protected:
    // How one row is drawn.
    struct RowLook {
        bool highlighted = false;
        u32 label = 0xFFFFFF;
        bool labelShadow = true;
        u32 columns = 0xFFFFFF;
        bool columnShadow = false;
        bool keepAlignment = true;  // false: every column left-aligned
    };
    // The look DrawItem uses; the lists that colour by meaning override it.
    virtual RowLook LookOf(int row, unsigned rowState) const;
    // Column 0 of the room list sorts by value.
    virtual bool NumericColumn(int column) const { return false; }
    // Selected or dropped on.
    bool RowHighlighted(unsigned rowState) const;
    // The channel and room lists' rule: dropped on, or selected while the
    // list has the focus or shows its selection always.
    bool SelectionShown(unsigned rowState) const;

    u32 m_crText = 0xFFFFFF;
    u32 m_crHighlightedText = 0xFFFFFF;
    u32 m_crBack = 0x00657A;        // RGB(0, 101, 122)
    u32 m_crBackSecond = 0x00657A;  // stored, not drawn
    u32 m_crHighlightText = 0xFFFFFF;
    u32 m_crHighlightBack = 0x1C9EAD;  // RGB(28, 158, 173)
    CListHeaderCtrl m_header;
    int m_nSortColumn = -1;
    int m_bAscending = 1;
};
