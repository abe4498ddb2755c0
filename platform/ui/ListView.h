#pragma once
// The report-mode list view and its header.
//
// Contract:
//  - Rows hold one text per column (CP949), an image index, item data and
//    state bits (LVIS_*; the overlay and state-image bits ride along). Rows
//    are drawn below the header, one row height apart, from the top index.
//  - Row height = the larger of the text height and the small image list's
//    image height, plus one; the header is the text height plus six high.
//  - Item rectangles (client coordinates): Bounds spans the columns; Icon is
//    the image's place at the left of column 0 (empty without a small image
//    list); Label the rest of column 0. Sub-item rectangles span their
//    column (Bounds) or, for column 0, the label.
//  - Count per page = the rows that fit whole below the header.
//  - A left press selects the row under it (only that row; none below the
//    last row) and focuses the list; the release sends Notify::Click with
//    the row of the press (-1: none). A double click selects and sends
//    Notify::DblClk. Up, Down, Home, End, PageUp and PageDown move the
//    selection and scroll it into view. Every selection change sends
//    Notify::ItemChanged. The wheel scrolls three rows a notch.
//  - StyleOwnerDraw: every visible row is painted by the parent's OnDrawItem
//    or else the list's DrawItem (itemId = row, state ODS_SELECTED when the
//    row is selected, ODS_FOCUS when it has the focus mark and the list the
//    focus).
//  - The header sends its parent (the list) Notify::HeaderItemClick when a
//    press and release of the left button land on the same item; a press on
//    a divider (3 pixels either side of an item's right edge) asks
//    Notify::HeaderBeginTrack first and resizes the column by dragging
//    unless the answer is non-zero; a double click on a divider asks
//    Notify::HeaderDividerDblClick. The list passes header clicks on to its
//    own parent as Notify::ColumnClick (subItem = the column) and the other
//    header notifications as they are.
//  - Header painting asks the header's owner through Notify::CustomDraw
//    (detail: a CustomDraw record): the control stages (prepaint, preerase),
//    then, when the answer has CDRF_NOTIFYITEMDRAW, the item prepaint stage
//    for each item; CDRF_SKIPDEFAULT skips the default drawing.
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Window.h"

#include <string>
#include <vector>

namespace plat::ui {

class ImageList;

enum ListItemState : unsigned {
    LVIS_FOCUSED = 0x1,
    LVIS_SELECTED = 0x2,
    LVIS_CUT = 0x4,
    LVIS_DROPHILITED = 0x8,
    LVIS_OVERLAYMASK = 0x0F00,
    LVIS_STATEIMAGEMASK = 0xF000,
};

enum class ColumnFormat { Left, Right, Center };
enum class ItemRect { Bounds, Icon, Label, SelectBounds };

enum ListExStyle : u32 { LVS_EX_FULLROWSELECT = 0x20, LVS_EX_FLATSB = 0x100 };

// Custom-draw stages and answers (the framework's values).
enum CustomDrawStage : u32 { CDDS_PREPAINT = 0x1, CDDS_PREERASE = 0x3, CDDS_ITEM = 0x10000, CDDS_ITEMPREPAINT = 0x10001 };
enum CustomDrawResult : intptr_t { CDRF_DODEFAULT = 0x0, CDRF_SKIPDEFAULT = 0x4, CDRF_NOTIFYITEMDRAW = 0x20 };

struct CustomDraw {
    u32 stage = CDDS_PREPAINT;
    Rect rc;        // the control's client rectangle, or the item's
    int item = -1;
    PaintDC* dc = nullptr;
};

struct HeaderItem {
    std::string text;
    int width = 0;
    ColumnFormat format = ColumnFormat::Left;
};

class Header : public Window {
public:
    bool Create(Window* list, int id);
    int InsertItem(int index, std::string_view text, int width, ColumnFormat format);
    bool DeleteItem(int index);
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    const HeaderItem* GetItem(int index) const;
    bool SetItemWidth(int index, int width);
    Rect GetItemRect(int index) const;
    // The item under x, and whether x is on its right divider.
    int HitTest(Point pt, bool* onDivider = nullptr) const;
    // The resize cursor shows over a divider unless OnSetCursor answers true.
    bool ResizeCursorShown() const { return resizeCursor_; }

    void OnLButtonDown(unsigned mods, Point pt) override;
    void OnLButtonUp(unsigned mods, Point pt) override;
    void OnLButtonDblClk(unsigned mods, Point pt) override;
    void OnMouseMove(unsigned mods, Point pt) override;
    void OnCaptureChanged() override;
    void OnPaint(PaintDC& dc) override;
    int PressedItem() const { return pressed_; }

private:
    std::vector<HeaderItem> items_;
    int pressed_ = -1;
    int tracking_ = -1;
    int trackStartX_ = 0;
    int trackStartWidth_ = 0;
    bool resizeCursor_ = false;
};

struct ListRow {
    std::vector<std::string> texts;
    int image = -1;
    intptr_t data = 0;
    unsigned state = 0;
};

class ListView : public Window {
public:
    ListView();
    bool Create(Window* parent, const Rect& rect, int id, u32 style = StyleTabStop | StyleOwnerDraw,
                bool visible = true);

    // Columns.
    int InsertColumn(int index, std::string_view text, ColumnFormat format, int width);
    bool DeleteColumn(int index);
    int GetColumnCount() const { return header_->GetItemCount(); }
    const HeaderItem* GetColumn(int index) const { return header_->GetItem(index); }
    int GetColumnWidth(int index) const;
    Header& GetHeaderCtrl() { return *header_; }
    // The header is replaced by a subclass of it (the framework's
    // subclassing of the list's header): the columns move to it, and it
    // paints and notifies from then on. The header object must outlive the
    // list's use of it.
    void SubclassHeader(Header& header);

    // Rows.
    int InsertItem(int index, std::string_view text, int image = -1);
    bool SetItemText(int row, int sub, std::string_view text);
    std::string GetItemText(int row, int sub) const;
    bool SetItemData(int row, intptr_t data);
    intptr_t GetItemData(int row) const;
    bool SetItemImage(int row, int image);
    int GetItemImage(int row) const;
    bool SetItemState(int row, unsigned state, unsigned mask);
    unsigned GetItemState(int row, unsigned mask) const;
    bool DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(rows_.size()); }
    const ListRow* GetRow(int row) const;
    // The next row after 'after' (-1: from the start) whose state has all of mask.
    int GetNextItem(int after, unsigned mask) const;
    int GetSelectedItem() const { return GetNextItem(-1, LVIS_SELECTED); }
    // Swaps two rows' texts, image, data and the state bits of mask.
    void SwapRows(int a, int b, unsigned stateMask);

    // Geometry.
    bool GetItemRect(int row, Rect& out, ItemRect code) const;
    bool GetSubItemRect(int row, int sub, ItemRect code, Rect& out) const;
    int GetTopIndex() const { return scroll_.pos; }
    void SetTopIndex(int top);
    int GetCountPerPage() const;
    bool EnsureVisible(int row);
    int HitTest(Point pt, int* sub = nullptr) const;
    int RowHeight() const;
    int HeaderHeight() const { return textHeight_ + 6; }
    Rect RowArea() const;  // below the header, left of the scroll bar
    Rect ScrollBarRect() const;
    const ScrollBar& GetScrollBar() const { return scroll_; }

    // Look.
    void SetImageList(const ImageList* small) { small_ = small; Invalidate(true); }
    const ImageList* GetImageList() const { return small_; }
    void SetStateImageList(const ImageList* state) { stateImages_ = state; }
    const ImageList* GetStateImageList() const { return stateImages_; }
    void SetTextHeight(int h) { textHeight_ = h; Layout(); }
    int TextHeight() const { return textHeight_; }
    void SetBkColor(u32 rgb) { bk_ = rgb; Invalidate(true); }
    u32 GetBkColor() const { return bk_; }
    void SetTextColor(u32 rgb) { textColor_ = rgb; Invalidate(false); }
    u32 GetTextColor() const { return textColor_; }
    void SetTextBkColor(u32 rgb) { textBk_ = rgb; }
    u32 GetTextBkColor() const { return textBk_; }
    void SetExtendedStyle(u32 ex) { exStyle_ = ex; }
    u32 GetExtendedStyle() const { return exStyle_; }

    // Messages.
    void OnLButtonDown(unsigned mods, Point pt) override;
    void OnLButtonUp(unsigned mods, Point pt) override;
    void OnLButtonDblClk(unsigned mods, Point pt) override;
    bool OnNcMouseEvent(const Message& msg) override;
    bool OnMouseWheel(unsigned mods, int delta, Point screenPt) override;
    void OnKeyDown(Key key, unsigned mods) override;
    void OnSetFont() override;
    void OnSetFocus(Window* old) override { Invalidate(false); }
    void OnKillFocus(Window* next) override { Invalidate(false); }
    unsigned OnGetDlgCode() override { return DlgWantArrows | DlgWantChars; }
    intptr_t OnNotify(NotifyInfo& info) override;
    void OnPaint(PaintDC& dc) override;
    bool OnEraseBkgnd(PaintDC& dc) override;

protected:
    void Layout();
    void SelectOnly(int row);
    void NotifyCode(Notify code, int row, Point pt);

    Header ownHeader_;
    Header* header_ = &ownHeader_;
    std::vector<ListRow> rows_;
    ScrollBar scroll_;
    const ImageList* small_ = nullptr;
    const ImageList* stateImages_ = nullptr;
    int textHeight_ = 12;
    u32 bk_ = 0xFFFFFF;
    u32 textColor_ = 0x000000;
    u32 textBk_ = 0xFFFFFF;
    u32 exStyle_ = 0;
    int pressRow_ = -2;  // -2: no press pending
    bool scrolling_ = false;
};

}  // namespace plat::ui
