#pragma once
// The single-line edit.
//
// Contract:
//  - The text is CP949. Offsets (caret, selection) are byte offsets that
//    always lie on character boundaries; a Hangul character is two bytes.
//  - SetLimitText limits what the player types, in bytes (0: the largest
//    limit); a character that does not fit whole is refused (Cmd::MaxText to
//    the parent) and nothing of it is kept. SetWindowText is not cut by the
//    limit, as the platform's was not; ReplaceSel keeps the whole characters
//    that fit.
//  - Typing: printable ASCII arrives as OnChar; Backspace (OnChar 0x08)
//    deletes the selection or the character before the caret; Delete the
//    selection or the character after it; Left, Right, Home and End move the
//    caret (with Shift: extend the selection). Enter, Esc and Tab type
//    nothing. Every change sends Cmd::Change to the parent.
//  - Korean input: the input method's composition is shown inline at the
//    caret (replacing the selection) while it is typed, and is not part of
//    the text; committed text is inserted whole characters at a time. A
//    composition that would not fit the limit is not shown. CommitComposition
//    (a key ended it) inserts what was composed. While the edit has the
//    focus it tells the desktop where its caret is after every change
//    (CaretRect), where the input method opens its candidate window.
//  - StylePassword shows one '*' per character, and takes the keys as typed:
//    the input method composes nothing there (Input::SetTextInput).
//  - Colours come from the parent's OnCtlColor (CtlType::Edit).
#include "platform/ui/Window.h"

#include <functional>

namespace plat::ui {

class Edit : public Window {
public:
    Edit();
    bool Create(Window* parent, const Rect& rect, int id, u32 style = StyleTabStop, bool visible = true);

    void SetLimitText(std::size_t bytes);
    std::size_t GetLimitText() const { return limit_; }
    void SetWindowText(std::string_view text) override;
    void SetPasswordChar(bool password) { ModifyStyle(StylePassword, password ? u32{StylePassword} : 0u); Invalidate(true); }

    void SetSel(std::size_t start, std::size_t end);
    void GetSel(std::size_t& start, std::size_t& end) const;
    std::size_t Caret() const { return caret_; }
    // Replaces the selection with text, keeping the whole characters that fit
    // the limit; returns whether all of it fitted.
    bool ReplaceSel(std::string_view text);
    void Clear() { SetWindowText(""); }

    const std::string& Composition() const { return comp_; }
    // What the edit shows: the text (masked for passwords) with the
    // composition at the caret.
    std::string DisplayText() const;
    // Byte offset in DisplayText() where the caret is drawn.
    std::size_t DisplayCaret() const;

    // Pixel width of CP949 text in the edit's font (the painter installs it);
    // used to place the caret from a click and to scroll the view.
    void SetMeasure(std::function<int(std::string_view)> measure) { measure_ = std::move(measure); }

    void OnChar(unsigned ch, unsigned mods) override;
    void OnKeyDown(Key key, unsigned mods) override;
    void OnImeText(std::string_view cp949) override;
    void OnImeComposition(std::string_view cp949) override;
    bool HasComposition() const override { return !comp_.empty(); }
    void CommitComposition() override;
    void OnLButtonDown(unsigned mods, Point pt) override;
    void OnMouseMove(unsigned mods, Point pt) override;
    void OnLButtonUp(unsigned mods, Point pt) override;
    void OnSetFocus(Window* old) override;
    void OnKillFocus(Window* next) override;
    unsigned OnGetDlgCode() override { return DlgWantChars | DlgWantArrows | DlgHasSetSel; }
    void OnPaint(PaintDC& dc) override;

    // The first display byte shown at the left edge (horizontal scroll).
    std::size_t ScrollOffset() const { return scroll_; }
    // The caret as it is drawn, one pixel wide and the font's height, in
    // client coordinates.
    Rect CaretRect() const;
    // The first display byte shown once the caret is kept in view: the
    // scroll moves by whole characters, from where it is now.
    std::size_t ScrollFor(std::string_view shown, std::size_t caret, int avail,
                          const std::function<int(std::size_t)>& width) const;

private:
    void ReportCaret();
    bool Fits(std::size_t adding, std::size_t removing) const;
    void DeleteRange(std::size_t from, std::size_t to);
    void Changed();
    std::size_t PrevChar(std::size_t at) const;
    std::size_t NextChar(std::size_t at) const;
    std::size_t OffsetFromX(int x) const;
    void MoveCaret(std::size_t to, bool extend);

    std::size_t limit_ = 0x7FFFFFFE;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::string comp_;
    std::size_t scroll_ = 0;
    bool selecting_ = false;
    std::function<int(std::string_view)> measure_;
};

}  // namespace plat::ui
