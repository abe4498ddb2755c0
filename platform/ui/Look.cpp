// The layer's own drawing of the standard controls, in the flat look of the
// era's common controls; colours come from the owners' OnCtlColor.
#include "platform/ui/Look.h"

#include "platform/Cp949.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListView.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/ToolTip.h"

#include <algorithm>

namespace plat::ui {

namespace {

constexpr u32 kWhite = 0xFFFFFF;
constexpr u32 kShadow = 0x808080;
constexpr u32 kGrayText = 0x808080;

// Lets the parent or owner choose a control's colours. OnCtlColor works on a copy of the defaults;
// when it answers false the defaults are put back, so a half-filled answer has no effect. Without
// a parent the defaults stand.
CtlColors AskColors(Window& control, PaintDC& dc, CtlType type, CtlColors defaults) {
    Window* parent = control.GetParentOrOwner();
    CtlColors c = defaults;
    if (parent && !parent->OnCtlColor(dc, control, type, c)) c = defaults;
    return c;
}

void Bevel(Canvas& dc, Rect r, bool raised) { DrawBevel(dc, r, raised); }

// Stacks four one-pixel rows 7, 5, 3 and 1 wide. Pointing down around (8, 8) they lie at y 6 to 9,
// the first covering x 5 to 11 and the last only x 8; pointing up, the widest row is the lowest.
void Triangle(Canvas& dc, Rect r, bool down, u32 rgb) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        int y = down ? cy - 2 + i : cy + 1 - i;
        dc.FillRect({cx - 3 + i, y, cx + 4 - i, y + 1}, rgb);
    }
}

void DrawScrollBar(Canvas& dc, const ScrollBar& sb, const Rect& bar) {
    // Callers need not check for a hidden bar, as nothing is painted for one.
    if (!sb.Shown()) return;
    dc.FillRect(bar, 0xE8E8E8);
    Rect up = sb.UpArrow(bar), down = sb.DownArrow(bar), thumb = sb.Thumb(bar);
    for (Rect a : {up, down}) {
        dc.FillRect(a, kFaceColor);
        dc.FrameRect(a, kShadow);
    }
    Triangle(dc, up, false, 0x000000);
    Triangle(dc, down, true, 0x000000);
    // An empty thumb is left out, so only the arrows and the track show.
    if (!thumb.IsEmpty()) {
        dc.FillRect(thumb, kFaceColor);
        dc.FrameRect(thumb, kShadow);
    }
}

// Paints a disc with a one-pixel ring. Coordinates are doubled so that pixel centres and the
// disc's centre are whole numbers for odd and even sizes alike, which makes the radius d. In a box
// of 13 at the origin, pixel (6, 6) has q = 0 and is filled, (0, 6) has q = 144, between 121 and
// 169, and is ring, and the corner (0, 0) has q = 288 and is left alone.
void Circle(Canvas& dc, Rect box, u32 fill, u32 ring) {
    int d = std::min(box.Width(), box.Height());
    int cx2 = box.left * 2 + d, cy2 = box.top * 2 + d;  // doubled centre
    int r2 = d * d;
    for (int y = box.top; y < box.top + d; ++y)
        for (int x = box.left; x < box.left + d; ++x) {
            int dx = x * 2 + 1 - cx2, dy = y * 2 + 1 - cy2;
            int q = dx * dx + dy * dy;
            if (q > r2) continue;
            dc.SetPixel(x, y, q > (d - 2) * (d - 2) ? ring : fill);
        }
}

}  // namespace

// A push button is finished in the first branch. The other types share the background, the mark's
// place and the caption, and differ only in the mark: square for a check box, round for the rest.
void PaintButtonFace(Button& b, PaintDC& dc) {
    Rect c = b.GetClientRect();
    dc.SelectFont(b.GetFont());
    dc.SetBkMode(BkMode::Transparent);
    bool enabled = b.IsWindowEnabled();
    if (b.GetButtonType() == ButtonType::Push) {
        dc.FillRect(c, kFaceColor);
        Bevel(dc, c, !b.IsPushed());
        dc.SetTextColor(enabled ? 0x000000 : kGrayText);
        // The caption moves one pixel with the sunken bevel, so the whole face seems to go in.
        Rect t = b.IsPushed() ? c.Offset(1, 1) : c;
        dc.DrawText(b.GetWindowText(), t, kTextCenter | kTextVCenter | kTextSingleLine);
        if (b.HasFocus()) dc.DrawFocusRect({c.left + 3, c.top + 3, c.right - 3, c.bottom - 3});
        return;
    }
    CtlColors colors = AskColors(b, dc, CtlType::Button, {0x000000, kFaceColor, false});
    dc.FillRect(c, colors.back);
    // The mark is 13 pixels at most and shrinks to fit a smaller control. In a control 20 high it
    // starts at y (20 - 13) / 2 = 3.
    int box = std::min(13, std::min(c.Width(), c.Height()));
    Rect mark = Rect::FromSize(0, (c.Height() - box) / 2, box, box);
    // The inside turns grey while the button is held down or disabled.
    u32 inside = b.IsPushed() || !enabled ? kFaceColor : kWhite;
    if (b.GetButtonType() == ButtonType::CheckBox) {
        dc.FillRect(mark, inside);
        Bevel(dc, mark, false);
        if (b.GetCheck()) {
            // The tick: a short stroke down, a long one up.
            int x0 = mark.left + 3, y0 = mark.top + box / 2 - 1;
            // For a mark of 13 at (0, 3) the columns x 3 to 9 start at y 8, 9, 10, 9, 8, 7, 6,
            // each three pixels tall. The second condition stops the stroke before the edge of a
            // smaller mark.
            for (int i = 0; i < 7 && x0 + i < mark.right - 2; ++i) {
                int y = i < 3 ? y0 + i : y0 + 4 - i;
                dc.FillRect({x0 + i, y, x0 + i + 1, y + 3}, enabled ? 0x000000 : kGrayText);
            }
        }
    } else {
        Circle(dc, mark, inside, kShadow);
        if (b.GetCheck()) {
            int m = box / 2;
            dc.FillRect({mark.left + m - 2, mark.top + m - 2, mark.left + m + 2, mark.top + m + 2}, 0x000000);
        }
    }
    // The caption is skipped when nothing but the mark fits.
    if (!b.GetWindowText().empty() && c.Width() > box + 3) {
        dc.SetTextColor(enabled ? colors.text : kGrayText);
        Rect t{box + 4, 0, c.right, c.bottom};
        dc.DrawText(b.GetWindowText(), t, kTextLeft | kTextVCenter | kTextSingleLine);
    }
}

void Edit::OnPaint(PaintDC& dc) {
    Rect c = GetClientRect();
    CtlColors colors = AskColors(*this, dc, CtlType::Edit, {0x000000, kWhite, false});
    dc.FillRect(c, colors.back);
    FontPtr font = GetFont();
    if (!font) return;
    dc.SelectFont(font);
    dc.SetBkMode(BkMode::Transparent);
    // The drawn string can differ from text_: it stands for the characters of a password and
    // includes a character being composed. Offsets below refer to this string.
    std::string shown = DisplayText();
    std::size_t caret = std::min(DisplayCaret(), shown.size());
    auto width = [&](std::size_t n) { return font->Extent(std::string_view(shown).substr(0, n)).cx; };
    // Keep the caret in view: scroll by whole characters.
    scroll_ = ScrollFor(shown, caret, std::max(1, c.Width() - 2), width);
    // scroll_ is the offset of the first character drawn, and base is the width hidden to its
    // left. xAt turns an offset into a client x with one pixel of margin: with 30 pixels hidden, a
    // place 50 pixels into the text lands at x 21.
    int base = width(scroll_);
    int y = (c.Height() - font->Height()) / 2;
    auto xAt = [&](std::size_t n) { return 1 + width(n) - base; };
    // The selection (text offsets equal display offsets outside passwords).
    std::size_t s, e;
    GetSel(s, e);
    bool pw = (GetStyle() & StylePassword) != 0;
    // GetSel counts bytes of text_, while a password shows one mark per character. A two-byte
    // character followed by a one-byte one ends at byte 3 but at mark 2.
    if (pw) {
        s = Cp949Count(std::string_view(text_).substr(0, s));
        e = Cp949Count(std::string_view(text_).substr(0, e));
    }
    // During composition the drawn string holds characters that text_ lacks, so the selection
    // offsets would not fit it and no selection is drawn.
    if (!comp_.empty()) s = e = 0;
    dc.SetTextColor(colors.text);
    dc.TextOut(1, y, std::string_view(shown).substr(scroll_));
    // The selected part is drawn a second time over the highlight, beginning at scroll_ when the
    // selection starts further left.
    if (HasFocus() && e > s) {
        Rect sel{xAt(std::max(s, scroll_)), y, xAt(e), y + font->Height()};
        dc.FillRect(sel, kHighlightColor);
        dc.SetTextColor(kWhite);
        dc.TextOut(sel.left, y, std::string_view(shown).substr(std::max(s, scroll_), e - std::max(s, scroll_)));
    }
    if (!comp_.empty()) {
        // The character being composed, underlined where it stands.
        std::size_t cs = caret - (pw ? Cp949Count(comp_) : comp_.size());
        dc.FillRect({xAt(cs), y + font->Height(), xAt(caret), y + font->Height() + 1}, colors.text);
    }
    // Drawn last, so the caret stays visible on top of the text and the selection.
    if (HasFocus()) {
        int x = xAt(caret);
        dc.FillRect({x, y, x + 1, y + font->Height()}, colors.text);
    }
}

// One CustomDraw record and one NotifyInfo serve all the stages, and only their fields change
// between calls. The owner draws through the same dc as the default code.
void Header::OnPaint(PaintDC& dc) {
    Rect c = GetClientRect();
    CustomDraw cd;
    cd.dc = &dc;
    cd.rc = c;
    NotifyInfo n;
    n.code = Notify::CustomDraw;
    n.detail = &cd;
    // The face first: what the owner draws at the control stages stays.
    dc.FillRect(c, kFaceColor);
    cd.stage = CDDS_PREERASE;
    NotifyParent(n);
    cd.stage = CDDS_PREPAINT;
    // Only this answer decides whether items are announced one by one; the one to the pre-erase
    // stage is not used.
    intptr_t paint = NotifyParent(n);
    FontPtr font = GetFont();
    dc.SelectFont(font);
    dc.SetBkMode(BkMode::Transparent);
    for (int i = 0; i < GetItemCount(); ++i) {
        Rect r = GetItemRect(i);
        if (paint & CDRF_NOTIFYITEMDRAW) {
            cd.stage = CDDS_ITEMPREPAINT;
            cd.rc = r;
            cd.item = i;
            n.item = i;
            // Skipping leaves out face, bevel and text alike, so the owner must paint the whole
            // item. For the others the fill below covers what was drawn at the control stages,
            // which then shows only beside the items.
            if (NotifyParent(n) & CDRF_SKIPDEFAULT) continue;
        }
        dc.FillRect(r, kFaceColor);
        Bevel(dc, r, pressed_ != i);
        const HeaderItem& h = items_[static_cast<std::size_t>(i)];
        unsigned align = h.format == ColumnFormat::Right ? kTextRight : h.format == ColumnFormat::Center ? kTextCenter : kTextLeft;
        Rect t{r.left + 6, r.top, r.right - 6, r.bottom};
        if (pressed_ == i) t = t.Offset(1, 1);
        dc.SetTextColor(0x000000);
        dc.DrawText(h.text, t, align | kTextVCenter | kTextSingleLine | kTextEndEllipsis);
    }
}

bool ListView::OnEraseBkgnd(PaintDC& dc) {
    dc.FillRect(GetClientRect(), bk_);
    return true;
}

// Paints the visible rows, either through the owner or with the built-in look, then the scroll
// bar.
void ListView::OnPaint(PaintDC& dc) {
    Rect area = RowArea();
    int per = GetCountPerPage();
    FontPtr font = GetFont();
    // Goes one row beyond the whole ones, so that a row cut off at the bottom is painted too; the
    // clip trims it.
    for (int row = GetTopIndex(); row < GetItemCount() && row <= GetTopIndex() + per; ++row) {
        Rect bounds;
        GetItemRect(row, bounds, ItemRect::Bounds);
        // The built-in fill reaches the edge of the row area even when the columns end before it.
        bounds.right = std::max(bounds.right, area.right);
        // State is saved and restored for each row, so a font, colour or clip that an owner's
        // drawing leaves behind does not carry over to the next.
        dc.Save();
        dc.IntersectClip(area);
        dc.SelectFont(font);
        const ListRow& r = rows_[static_cast<std::size_t>(row)];
        if (GetStyle() & StyleOwnerDraw) {
            DrawItemInfo info;
            info.control = this;
            info.ctlId = GetDlgCtrlID();
            info.itemId = row;
            // The focus mark counts only while the list itself has the focus, although the row
            // keeps its bit.
            info.state = ((r.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                         ((r.state & LVIS_FOCUSED) && HasFocus() ? ODS_FOCUS : 0u) | (IsWindowEnabled() ? 0u : ODS_DISABLED);
            // The owner gets the span of the columns, not the widened rectangle used for the
            // built-in fill.
            GetItemRect(row, info.rcItem, ItemRect::Bounds);
            info.dc = &dc;
            Window* parent = GetParentOrOwner();
            // The parent is asked first, and the list's own DrawItem steps in when there is none
            // or it answers false.
            if (!parent || !parent->OnDrawItem(GetDlgCtrlID(), info)) DrawItem(info);
        } else {
            bool sel = (r.state & LVIS_SELECTED) != 0;
            dc.FillRect(bounds, sel ? kHighlightColor : textBk_);
            dc.SetBkMode(BkMode::Transparent);
            dc.SetTextColor(sel ? kWhite : textColor_);
            if (small_) {
                Rect icon;
                GetItemRect(row, icon, ItemRect::Icon);
                // A row without an image (-1) draws none here, but its label still starts after
                // the icon's place.
                small_->Draw(dc, r.image, {icon.left, icon.top}, ILD_TRANSPARENT | (sel ? ILD_BLEND50 : 0u));
            }
            for (int col = 0; col < GetColumnCount(); ++col) {
                Rect cell;
                // Label makes column 0 start after the icon; the other columns answer their full
                // width.
                GetSubItemRect(row, col, ItemRect::Label, cell);
                cell.left += 2;
                cell.right -= 2;
                const HeaderItem* h = GetColumn(col);
                unsigned align = h->format == ColumnFormat::Right ? kTextRight : h->format == ColumnFormat::Center ? kTextCenter : kTextLeft;
                dc.DrawText(GetItemText(row, col), cell, align | kTextVCenter | kTextSingleLine | kTextEndEllipsis | kTextNoPrefix);
            }
        }
        dc.Restore();
    }
    // Drawn outside the loop because the rows' clip leaves out the bar's strip.
    DrawScrollBar(dc, scroll_, ScrollBarRect());
}

void ComboBox::OnPaint(PaintDC& dc) {
    Rect c = GetClientRect();
    CtlColors colors = AskColors(*this, dc, CtlType::ListBox, {0x000000, kWhite, false});
    dc.FillRect(c, colors.back);
    Bevel(dc, c, false);
    // The button is 15 pixels wide and sits inside the two-pixel border.
    Rect button{c.right - 17, c.top + 2, c.right - 2, c.bottom - 2};
    dc.FillRect(button, kFaceColor);
    Bevel(dc, button, !GetDroppedState());
    Triangle(dc, button, true, IsWindowEnabled() ? 0x000000 : kGrayText);
    Rect text{c.left + 2, c.top + 2, button.left - 1, c.bottom - 2};
    dc.SelectFont(GetFont());
    dc.SetBkMode(BkMode::Transparent);
    // The highlight shows only while the box is closed; once it is dropped, the list marks its own
    // hot row.
    bool hot = HasFocus() && !GetDroppedState();
    if (hot) dc.FillRect(text, kHighlightColor);
    dc.SetTextColor(hot ? kWhite : (IsWindowEnabled() ? colors.text : kGrayText));
    Rect t{text.left + 2, text.top, text.right, text.bottom};
    dc.DrawText(GetWindowText(), t, kTextLeft | kTextVCenter | kTextSingleLine | kTextNoPrefix | kTextEndEllipsis);
}

void ComboList::OnPaint(PaintDC& dc) {
    Rect c = GetClientRect();
    // Colours, font and row height come from the combo box, so the owner is asked about the same
    // control for the closed box and its list.
    CtlColors colors = AskColors(combo_, dc, CtlType::ListBox, {0x000000, kWhite, false});
    dc.FillRect(c, colors.back);
    dc.FrameRect(c, 0x000000);
    dc.SelectFont(combo_.GetFont());
    dc.SetBkMode(BkMode::Transparent);
    int h = combo_.ItemHeight();
    // A row is drawn when its top lies inside the one-pixel frame. With a height of 50 and rows of
    // 16, the tops 0, 16 and 32 are below 48, which gives three rows.
    for (int i = top_; i < combo_.GetCount() && (i - top_) * h < c.Height() - 2; ++i) {
        Rect r{1, 1 + (i - top_) * h, c.right - 1, 1 + (i - top_ + 1) * h};
        bool hot = i == hot_;
        if (hot) dc.FillRect(r, kHighlightColor);
        dc.SetTextColor(hot ? kWhite : colors.text);
        Rect t{r.left + 2, r.top, r.right, r.bottom};
        dc.DrawText(combo_.GetLBText(i), t, kTextLeft | kTextVCenter | kTextSingleLine | kTextNoPrefix);
    }
}

bool RichEdit::OnEraseBkgnd(PaintDC& dc) {
    dc.FillRect(GetClientRect(), back_);
    return true;
}

void RichEdit::OnPaint(PaintDC& dc) {
    FontPtr font = GetFont();
    Rect area = TextArea();
    if (font) {
        dc.Save();
        dc.IntersectClip(area);
        dc.SelectFont(font);
        dc.SetBkMode(BkMode::Transparent);
        int visible = VisibleLineCount();
        // As in the list view, one line more than the whole ones is drawn, and the clip cuts it.
        for (int li = scroll_.pos; li < static_cast<int>(lines_.size()) && li <= scroll_.pos + visible; ++li) {
            const VisualLine& l = lines_[static_cast<std::size_t>(li)];
            int y = (li - scroll_.pos) * lineHeight_ + 1;
            int x = area.left;
            std::size_t i = l.start;
            // Splits the line into runs of one colour. colors_ is indexed by byte, and the scan
            // steps by whole characters so that a two-byte character is never cut in half.
            while (i < l.end) {
                std::size_t j = i;
                while (j < l.end && colors_[j] == colors_[i]) j += Cp949CharLen(text_, j);
                // The last step can pass the end of the line, and the run must not reach into the
                // next one.
                j = std::min(j, l.end);
                std::string_view run(text_.data() + i, j - i);
                bool sel = !hideSel_ && HasFocus() && i >= selStart_ && j <= selEnd_ && selEnd_ > selStart_;
                int w = font->Extent(run).cx;
                if (sel) dc.FillRect({x, y, x + w, y + font->Height()}, kHighlightColor);
                dc.SetTextColor(sel ? kWhite : colors_[i]);
                dc.TextOut(x, y, run);
                // Each run starts where the measured width of the one before it ended.
                x += w;
                i = j;
            }
        }
        dc.Restore();
    }
    // Drawn after the restore, since the text clip would otherwise still apply.
    if (GetStyle() & StyleVScroll) DrawScrollBar(dc, scroll_, ScrollBarRect());
}

void ToolTip::OnPaint(PaintDC& dc) {
    Rect c = GetClientRect();
    dc.FillRect(c, 0xFFFFE1);
    dc.FrameRect(c, 0x000000);
    // The tip draws with the default interface font, not one set on its window, so its size has to
    // be measured with that same font.
    dc.SelectFont(DefaultUiFont());
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(0x000000);
    Rect t{4, 0, c.right - 2, c.bottom};
    dc.DrawText(shown_, t, kTextLeft | kTextVCenter | kTextSingleLine | kTextNoPrefix);
}

}  // namespace plat::ui
