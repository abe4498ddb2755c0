/*
 * Keeps one line of CP949 text as bytes, with the selection lying between the caret and an anchor.
 * Keys, mouse and input method text move these two offsets or change the bytes; an edit then goes
 * through Changed, which repaints, reports the caret and tells the parent. The composition stays
 * apart in comp_ and is merged in at the caret when the display text is built. Display offsets
 * therefore differ from text offsets behind a password mask or after a composition.
 */
#include "platform/ui/Edit.h"

#include "platform/Cp949.h"
#include "platform/ui/Look.h"

#include <algorithm>

namespace plat::ui {

Edit::Edit() {
    // The font is looked up at each call, so a later font change is followed. Without a font each
    // byte counts 6 pixels: "abc" is 18 wide.
    measure_ = [this](std::string_view s) {
        FontPtr f = GetFont();
        return f ? f->Extent(s).cx : static_cast<int>(s.size()) * 6;
    };
}

bool Edit::Create(Window* parent, const Rect& rect, int id, u32 style, bool visible) {
    return CreateWindowed(parent, rect, style | StyleChild, id, visible);
}

// Text already longer than the new limit stays; the limit is applied when something is inserted.
void Edit::SetLimitText(std::size_t bytes) { limit_ = bytes ? bytes : 0x7FFFFFFE; }

void Edit::SetWindowText(std::string_view text) {
    text_.assign(text);
    // The old offsets may lie past the end of the new text, so they are reset before Changed
    // reports the caret.
    caret_ = anchor_ = 0;
    scroll_ = 0;
    comp_.clear();
    Changed();
}

std::size_t Edit::PrevChar(std::size_t at) const {
    // Walk from the start: a trail byte can look like a lead byte.
    std::size_t i = 0, prev = 0;
    while (i < at && i < text_.size()) {
        prev = i;
        i += Cp949CharLen(text_, i);
    }
    return prev;
}

std::size_t Edit::NextChar(std::size_t at) const {
    if (at >= text_.size()) return text_.size();
    return std::min(text_.size(), at + Cp949CharLen(text_, at));
}

// Rounds an offset down to the start of the character holding it. With a two-byte character
// followed by "a", offset 1 gives 0 and offset 2 stays 2; anything past the end gives the size.
static std::size_t SnapToChar(const std::string& s, std::size_t at) {
    if (at >= s.size()) return s.size();
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = Cp949CharLen(s, i);
        if (i + n > at) return i;
        i += n;
    }
    return s.size();
}

void Edit::SetSel(std::size_t start, std::size_t end) {
    if (start == static_cast<std::size_t>(-1)) {
        anchor_ = caret_;  // -1 removes the selection
    } else {
        anchor_ = SnapToChar(text_, start);
        // An end of -1 converts to the largest offset and snaps to the text size, so SetSel(0, -1)
        // selects everything. The end may lie before the start.
        caret_ = SnapToChar(text_, end);
    }
    Invalidate(true);
    ReportCaret();
}

void Edit::GetSel(std::size_t& start, std::size_t& end) const {
    // Extending to the left puts the caret before the anchor, so the two are sorted here.
    start = std::min(anchor_, caret_);
    end = std::max(anchor_, caret_);
}

bool Edit::Fits(std::size_t adding, std::size_t removing) const {
    // The sizes are unsigned: removing must not exceed the text size.
    return text_.size() - removing + adding <= limit_;
}

void Edit::Changed() {
    Invalidate(true);
    ReportCaret();
    NotifyParentCommand(Cmd::Change);
}

std::size_t Edit::ScrollFor(std::string_view shown, std::size_t caret, int avail,
                            const std::function<int(std::size_t)>& width) const {
    // Starting no further than the caret brings the view back when the caret moved left of it.
    // Then whole characters are dropped until the caret fits: with 6-pixel characters, avail 10
    // and the caret at 3, the scroll goes from 0 to 2, leaving 6 pixels.
    std::size_t scroll = std::min(scroll_, caret);
    while (scroll < caret && width(caret) - width(scroll) > avail) scroll += Cp949CharLen(shown, scroll);
    return scroll > shown.size() ? 0 : scroll;
}

Rect Edit::CaretRect() const {
    const Rect c = GetClientRect();
    FontPtr font = GetFont();
    const int height = font ? font->Height() : c.Height();
    const std::string shown = DisplayText();
    const std::size_t caret = std::min(DisplayCaret(), shown.size());
    auto width = [&](std::size_t n) { return measure_ ? measure_(std::string_view(shown).substr(0, n)) : 0; };
    const std::size_t scroll = ScrollFor(shown, caret, std::max(1, c.Width() - 2), width);
    // The text starts one pixel in from the left edge; the clamp keeps the caret's single pixel
    // inside the client area.
    const int x = std::min(1 + width(caret) - width(scroll), std::max(0, c.right - 1));
    return Rect::FromSize(x, (c.Height() - height) / 2, 1, height);
}

void Edit::ReportCaret() {
    if (!HasFocus() || (GetStyle() & StyleReadOnly)) return;
    const Point o = ClientOrigin();
    TheDesktop().RequestTextInput(true, CaretRect().Offset(o.x, o.y), !(GetStyle() & StylePassword));
}

// Sends no notification; the caller follows with Changed.
void Edit::DeleteRange(std::size_t from, std::size_t to) {
    if (to <= from) return;
    text_.erase(from, to - from);
    caret_ = anchor_ = from;
}

bool Edit::ReplaceSel(std::string_view text) {
    std::size_t s, e;
    GetSel(s, e);
    // Room is what the limit leaves once the selection is gone. Comparing first avoids unsigned
    // wraparound when SetWindowText stored more than the limit: limit 10, text 12, selection 1
    // gives room 0.
    std::size_t room = limit_ > text_.size() - (e - s) ? limit_ - (text_.size() - (e - s)) : 0;
    std::size_t keep = Cp949FitLength(text, room);
    // With nothing selected and nothing that fits, the text is untouched, so the parent gets
    // MaxText without Change.
    if (keep == 0 && e == s && !text.empty()) {
        NotifyParentCommand(Cmd::MaxText);
        return false;
    }
    text_.replace(s, e - s, text.substr(0, keep));
    caret_ = anchor_ = s + keep;
    Changed();
    if (keep < text.size()) {
        NotifyParentCommand(Cmd::MaxText);
        return false;
    }
    return true;
}

void Edit::OnChar(unsigned ch, unsigned) {
    if (GetStyle() & StyleReadOnly) return;
    if (ch == 0x08) {
        std::size_t s, e;
        GetSel(s, e);
        if (s != e) {
            DeleteRange(s, e);
        } else if (caret_ > 0) {
            DeleteRange(PrevChar(caret_), caret_);
        } else {
            return;
        }
        Changed();
        return;
    }
    // Bytes from 0x80 up are refused, since one alone could be half a character; Hangul comes in
    // through OnImeText.
    if (ch < 0x20 || ch >= 0x80) return;  // Enter, Esc, Tab and other controls type nothing
    char c = static_cast<char>(ch);
    ReplaceSel(std::string_view(&c, 1));
}

void Edit::MoveCaret(std::size_t to, bool extend) {
    caret_ = to;
    if (!extend) anchor_ = to;
    Invalidate(true);
    ReportCaret();
}

void Edit::OnKeyDown(Key key, unsigned mods) {
    bool shift = (mods & ModShift) != 0;
    std::size_t s, e;
    GetSel(s, e);
    switch (key) {
    case Key::Left:
        // Without Shift, an arrow collapses the selection to its near end instead of stepping a
        // character.
        if (!shift && s != e) MoveCaret(s, false);
        else MoveCaret(PrevChar(caret_), shift);
        break;
    case Key::Right:
        if (!shift && s != e) MoveCaret(e, false);
        else MoveCaret(NextChar(caret_), shift);
        break;
    case Key::Home: MoveCaret(0, shift); break;
    case Key::End: MoveCaret(text_.size(), shift); break;
    case Key::Delete:
        if (GetStyle() & StyleReadOnly) break;
        if (s != e) {
            DeleteRange(s, e);
        } else if (caret_ < text_.size()) {
            DeleteRange(caret_, NextChar(caret_));
        } else {
            break;
        }
        Changed();
        break;
    default: break;
    }
}

void Edit::OnImeComposition(std::string_view cp949) {
    if (GetStyle() & StyleReadOnly) return;
    std::size_t s, e;
    GetSel(s, e);
    if (!cp949.empty() && s != e) {
        // Composing replaces the selection, as typing does.
        DeleteRange(s, e);
        Changed();
    }
    // The selection is already deleted, so nothing more is removed. The composition is measured
    // against the limit before it becomes part of the text.
    if (!cp949.empty() && !Fits(cp949.size(), 0)) {
        // No room: the character being composed is refused.
        if (!comp_.empty()) NotifyParentCommand(Cmd::MaxText);
        comp_.clear();
        Invalidate(true);
        return;
    }
    comp_.assign(cp949);
    Invalidate(true);
    ReportCaret();
}

void Edit::OnImeText(std::string_view cp949) {
    if (GetStyle() & StyleReadOnly) return;
    comp_.clear();
    // Whole characters, one at a time: the first that does not fit ends it.
    std::size_t i = 0;
    while (i < cp949.size()) {
        std::size_t n = Cp949CharLen(cp949, i);
        std::size_t s, e;
        GetSel(s, e);
        if (!Fits(n, e - s)) {
            NotifyParentCommand(Cmd::MaxText);
            break;
        }
        // The first character replaces the selection; the caret and anchor then coincide, so later
        // ones are inserted after it.
        text_.replace(s, e - s, cp949.substr(i, n));
        caret_ = anchor_ = s + n;
        i += n;
    }
    Changed();
}

void Edit::CommitComposition() {
    if (comp_.empty()) return;
    // Moved out first because OnImeText clears comp_ while still reading its argument.
    std::string c = std::move(comp_);
    comp_.clear();
    OnImeText(c);
}

std::string Edit::DisplayText() const {
    std::string shown;
    if (GetStyle() & StylePassword) {
        shown.assign(Cp949Count(text_), '*');
        std::string before = text_.substr(0, caret_);
        // The mask has one byte per character, so the caret's byte offset becomes a character
        // count: after one Hangul character, byte 2 is position 1.
        std::size_t at = Cp949Count(before);
        if (!comp_.empty()) shown.insert(at, std::string(Cp949Count(comp_), '*'));
        return shown;
    }
    shown = text_;
    if (!comp_.empty()) shown.insert(caret_, comp_);
    return shown;
}

std::size_t Edit::DisplayCaret() const {
    std::size_t at = (GetStyle() & StylePassword) ? Cp949Count(text_.substr(0, caret_)) : caret_;
    if (!comp_.empty()) at += (GetStyle() & StylePassword) ? Cp949Count(comp_) : comp_.size();
    return at;
}

std::size_t Edit::OffsetFromX(int x) const {
    if (!measure_) return text_.size();
    // Compare against the text as shown (masked for passwords).
    bool pw = (GetStyle() & StylePassword) != 0;
    std::string shown = pw ? std::string(Cp949Count(text_), '*') : text_;
    std::size_t start = std::min(scroll_, shown.size());
    int base = measure_(std::string_view(shown).substr(0, start));
    std::size_t i = start, chars = Cp949Count(shown.substr(0, start));
    x += base;
    while (i < shown.size()) {
        std::size_t n = Cp949CharLen(shown, i);
        int left = measure_(std::string_view(shown).substr(0, i));
        int right = measure_(std::string_view(shown).substr(0, i + n));
        // A click left of a character's middle lands before it, otherwise after. With 6-pixel
        // characters and no scroll, x = 8 gives offset 1 (middle 9) and x = 10 gives offset 2.
        if (x < (left + right) / 2) break;
        i += n;
        ++chars;
    }
    if (!pw) return i;
    // Back from characters to bytes of the real text.
    std::size_t b = 0;
    for (std::size_t c = 0; c < chars && b < text_.size(); ++c) b += Cp949CharLen(text_, b);
    return b;
}

void Edit::OnLButtonDown(unsigned mods, Point pt) {
    SetFocus();
    // The composition goes into the text before the click is measured, because OffsetFromX
    // measures text_ without it.
    CommitComposition();
    // Takes off the one-pixel left margin that CaretRect adds.
    MoveCaret(OffsetFromX(pt.x - 1), (mods & ModShift) != 0);
    selecting_ = true;
    SetCapture();
}

void Edit::OnMouseMove(unsigned, Point pt) {
    if (!selecting_ || !HasCapture()) return;
    MoveCaret(OffsetFromX(pt.x - 1), true);
}

void Edit::OnLButtonUp(unsigned, Point) {
    selecting_ = false;
    if (HasCapture()) ReleaseCapture();
}

void Edit::OnSetFocus(Window*) {
    // ReportCaret returns early for a read-only edit, so text input is turned off here.
    if (GetStyle() & StyleReadOnly) TheDesktop().RequestTextInput(false);
    ReportCaret();
    Invalidate(true);
    NotifyParentCommand(Cmd::SetFocus);
}

void Edit::OnKillFocus(Window*) {
    // Committing first keeps a half-typed character and sends its Change before KillFocus.
    CommitComposition();
    TheDesktop().RequestTextInput(false);
    Invalidate(true);
    NotifyParentCommand(Cmd::KillFocus);
}

}  // namespace plat::ui
