/*
 * Appends coloured lines to a chat pane and keeps the newest in view. The public Add functions
 * only pick a colour and wording; they all end in AppendLine, which inserts, colours, scrolls and
 * traces.
 */
#include "lobbyui/controls/CChatRichEdit.h"

#include "platform/Text.h"
#include "platform/Trace.h"

namespace {
// 8 and 9 points at the interface's 96 dots per inch.
constexpr int kPixels8pt = 11;
// A point is 1/72 inch: 9 * 96 / 72 = 12, and 8 points give 10.67, rounded to 11.
constexpr int kPixels9pt = 12;
}  // namespace

void CChatRichEdit::PreSubclassWindow() {
    SetFont(plat::CreateFont("MS Sans Serif", kPixels8pt), false);
    ScrollToBottom();
}

bool CChatRichEdit::Create(plat::ui::Window* parent, const plat::Rect& rect, int id, const std::string& fontFace) {
    if (!RichEdit::Create(parent, rect, id)) return false;
    SetFont(plat::CreateFont(fontFace, kPixels9pt), false);
    return true;
}

void CChatRichEdit::AppendLine(const std::string& line, u32 colour) {
    int lines = GetLineCount();
    // An empty pane still counts one line, of length 0, so lines stays 1 and no line feed is
    // added; with one written line it becomes 2.
    if (LineLength(lines - 1) != 0) ++lines;
    const std::string text = lines >= 2 ? "\n" + line : line;
    const std::size_t start = GetTextLength();
    SetSel(start, start);
    ReplaceSel(text);
    // Selecting from the old end colours just the new text, so earlier lines keep their colours.
    SetSel(start, GetTextLength());
    SetSelectionColor(colour);
    HideSelection(true);
    ScrollToBottom();
    plat::trace::Line(line);
}

void CChatRichEdit::AddChatLine(const std::string& text, bool own) { AppendLine(text, own ? kOwnColour : kOtherColour); }

void CChatRichEdit::AddTeamLine(const std::string& text, bool own) { AppendLine(text, own ? kOwnColour : kTeamColour); }

void CChatRichEdit::AddWhisperLine(const std::string& ownName, const std::string& sender, const std::string& target,
                                   const std::string& text) {
    const std::string line = sender != ownName ? "[From  " + sender + "] : " + text : "[To  " + target + "] : " + text;
    AppendLine(line, kWhisperColour);
}

void CChatRichEdit::AddSystemLine(const std::string& text) { AppendLine(text, kSystemColour); }

void CChatRichEdit::AddWhisperLine(const char* ownName, const char* sender, const char* target, const char* text) {
    // Building a std::string from null is undefined, so null becomes an empty text first.
    auto s = [](const char* t) { return std::string(t ? t : ""); };
    AddWhisperLine(s(ownName), s(sender), s(target), s(text));
}

int CChatRichEdit::GetVisibleLineCount() const {
    const int lines = GetLineCount();
    if (lines <= 1) return lines;
    // The difference of two positions cancels the scroll offset. It needs a second line, hence the
    // early return above.
    const int lineHeight = PosFromChar(static_cast<std::size_t>(LineIndex(1))).y -
                           PosFromChar(static_cast<std::size_t>(LineIndex(0))).y;
    // Lines that do not advance cannot be counted by height: all of them fit.
    if (lineHeight <= 0) return lines;
    return std::min(lines, GetWindowRect().Height() / lineHeight);
}

void CChatRichEdit::ScrollToBottom() {
    // With 20 lines, the first visible at 5 and 7 fitting, 8 lines lie below and are scrolled.
    const int n = GetLineCount() - GetFirstVisibleLine() - GetVisibleLineCount();
    if (n >= 1) LineScroll(n);
}
