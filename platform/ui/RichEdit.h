#pragma once
// The rich-text pane: read-only coloured text that wraps, with a vertical
// scroll bar; the chat panes build on it.
//
// Contract:
//  - The text is CP949 with "\n" between lines (paragraphs); every byte has
//    a colour. Offsets are byte offsets; a line break counts one.
//    GetWindowText gives the text with CR LF between lines.
//  - ReplaceSel replaces the selection; the new text takes the default
//    colour. SetSelectionColor colours the selection.
//  - Lines are visual lines: a paragraph wider than the pane wraps (at
//    blanks, or between characters when a word is too long) once a measure
//    is installed; without one a paragraph is one line. GetLineCount counts
//    them (1 for an empty pane), as do the first visible line, LineScroll
//    and PosFromChar.
//  - The pane keeps at most MaxLines paragraphs: appending more drops the
//    oldest (the platform's pane refused appends silently past its size).
//    The drop happens after the appending handler returns (a posted task),
//    so the offsets it holds stay valid; the view then stays at the bottom.
//  - A line costs the same however much the pane holds: a replacement lays
//    out again only the paragraphs it touches (an appended paragraph alone),
//    the drop forgets the dropped paragraphs' lines and keeps the others',
//    and each character of a wrapped paragraph is measured once, since a
//    measure adds up (a text is as wide as its characters together, as the
//    fonts' extents are).
//  - The wheel scrolls three lines a notch; the scroll bar shows while the
//    lines do not fit and works as a non-client part (a pane that ignores
//    clicks still scrolls by it); clicks elsewhere only take the focus.
//  - StreamOutRtf writes the text and colours as rich text (one colour table,
//    \cf runs, \par between lines, \'hh for bytes above 0x7F); StreamInRtf
//    reads that form back (and any rich text made of the same words,
//    ignoring the rest), replacing the content. Empty input empties the pane.
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Window.h"

#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ui {

class RichEdit : public Window {
public:
    static constexpr std::size_t DefaultMaxLines = 500;

    RichEdit();
    bool Create(Window* parent, const Rect& rect, int id, u32 style = StyleReadOnly | StyleVScroll | StyleMultiLine,
                bool visible = true);
    // Lines are the font's height plus two apart; wrapping measures with it.
    void OnSetFont() override;

    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
    std::string_view Text() const { return std::string_view(text_).substr(dead_); }
    std::span<const u32> Colors() const { return std::span<const u32>(colors_).subspan(dead_); }
    std::size_t GetTextLength() const { return text_.size() - dead_; }

    void SetSel(std::size_t start, std::size_t end);  // npos: the end
    void GetSel(std::size_t& start, std::size_t& end) const;
    void ReplaceSel(std::string_view text);
    void SetSelectionColor(u32 rgb);
    void SetDefaultColor(u32 rgb) { defaultColor_ = rgb; }
    u32 DefaultColor() const { return defaultColor_; }
    void HideSelection(bool hide) { hideSel_ = hide; Invalidate(false); }
    bool SelectionHidden() const { return hideSel_; }
    void SetBackgroundColor(u32 rgb) { back_ = rgb; Invalidate(true); }
    u32 BackgroundColor() const { return back_; }
    void SetMaxLines(std::size_t n) {
        maxLines_ = n ? n : 1;
        if (Trim()) Refit();
    }
    std::size_t MaxLines() const { return maxLines_; }

    // Visual lines.
    int GetLineCount() const;
    int GetFirstVisibleLine() const { return scroll_.pos; }
    int LineIndex(int line) const;        // offset of the line's first byte, -1 for a bad line
    int LineFromChar(std::size_t offset) const;
    std::size_t LineLength(int line) const;
    void LineScroll(int lines);
    void ScrollToBottom();                 // the last line at the bottom
    // Top-left of the character at offset in client coordinates (offsets past
    // the end give the end).
    Point PosFromChar(std::size_t offset) const;
    int VisibleLineCount() const;         // whole lines that fit
    int LineHeight() const { return lineHeight_; }
    void SetLineHeight(int h) { lineHeight_ = h > 0 ? h : 1; Relayout(); }
    // Pixel width of CP949 text in the pane's font (the painter installs it):
    // the sum of its characters' widths.
    void SetMeasure(std::function<int(std::string_view)> measure) { measure_ = std::move(measure); Relayout(); }
    Rect TextArea() const;               // client area less the scroll bar and the margins
    Rect ScrollBarRect() const;
    const ScrollBar& GetScrollBar() const { return scroll_; }

    std::string StreamOutRtf() const;
    bool StreamInRtf(std::string_view rtf);

    void OnLButtonDown(unsigned mods, Point pt) override;
    bool OnNcMouseEvent(const Message& msg) override;
    bool OnMouseWheel(unsigned mods, int delta, Point screenPt) override;
    unsigned OnGetDlgCode() override { return DlgWantArrows; }
    void OnPaint(PaintDC& dc) override;
    bool OnEraseBkgnd(PaintDC& dc) override;

private:
    struct VisualLine {
        std::size_t start = 0;  // offset of the first byte
        std::size_t end = 0;    // offset past the last byte shown (before the break)
    };

    // Every paragraph laid out again (the width, the font or the whole text
    // changed).
    void Relayout();
    // The visual lines of the paragraphs from the one at offset from to the
    // one that ends at offset to (a line break or the text's end).
    void LayParagraphs(std::size_t from, std::size_t to, std::deque<VisualLine>& out) const;
    // The index of the first visual line starting at offset or later.
    std::size_t FirstLineFrom(std::size_t offset) const;
    // The scroll range after lines came or went; all laid out again only
    // when the scroll bar's showing changed the width.
    void Refit();
    // The whole text replaced (its layout still to come), the cap applied.
    void TakeNewText(std::string text, std::vector<u32> colors, std::size_t selection);
    // Drops the oldest paragraphs past the cap with their lines; true when
    // any went.
    bool Trim();
    void ScheduleTrim();
    void UpdateScroll();

    // The text and a colour for each byte. The live text starts at dead_:
    // the bytes before it belong to dropped lines and are given back in
    // bulk. The selection and the visual lines are offsets into text_.
    std::string text_;
    std::vector<u32> colors_;
    std::size_t dead_ = 0;
    std::size_t selStart_ = 0;
    std::size_t selEnd_ = 0;
    u32 defaultColor_ = 0x000000;
    u32 back_ = 0xFFFFFF;
    bool hideSel_ = false;
    std::size_t breaks_ = 0;  // line breaks in the live text: its paragraphs less one
    std::size_t maxLines_ = DefaultMaxLines;
    int lineHeight_ = 14;
    std::function<int(std::string_view)> measure_;
    std::deque<VisualLine> lines_;
    ScrollBar scroll_;
    bool scrolling_ = false;
    bool trimPosted_ = false;
};

}  // namespace plat::ui
