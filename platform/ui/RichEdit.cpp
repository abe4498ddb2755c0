/*
 * Holds a coloured, word-wrapped text pane that is cheap to append to and can be saved and loaded
 * as RTF. The bytes are in text_, with one colour per byte in colors_, and lines_ lists the
 * wrapped lines in order of their start offsets. Those offsets and the selection count from the
 * start of text_, while the public calls count from dead_, where the live text begins after old
 * paragraphs were dropped. Edits change text and colours together, then lay out the lines, then
 * update the scroll bar, whose appearance can change the wrap width and force another layout.
 */
#include "platform/ui/RichEdit.h"

#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/ui/Look.h"

#include <algorithm>
#include <cstdio>

namespace plat::ui {

namespace {
constexpr int kMargin = 1;  // the pane's inner margin, left and right
}

RichEdit::RichEdit() {
    // The font is fetched at each call, so a font change needs a new layout but no new measure.
    // Without a font every width is 0 and no paragraph wraps.
    measure_ = [this](std::string_view s) {
        FontPtr f = GetFont();
        return f ? f->Extent(s).cx : 0;
    };
}

void RichEdit::OnSetFont() {
    FontPtr f = GetFont();
    if (f) lineHeight_ = f->Height() + 2;
    Relayout();
}

bool RichEdit::Create(Window* parent, const Rect& rect, int id, u32 style, bool visible) {
    if (!CreateWindowed(parent, rect, style | StyleChild, id, visible)) return false;
    OnSetFont();
    return true;
}

void RichEdit::SetWindowText(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '\r') kept.push_back(c);  // CR LF and CR alone are one break
    std::vector<u32> colors(kept.size(), defaultColor_);
    TakeNewText(std::move(kept), std::move(colors), 0);
    // Reset before Relayout, which clamps the position against the new line count.
    scroll_.pos = 0;
    Relayout();
    Invalidate(true);
}

std::string RichEdit::GetWindowText() const {
    std::string out;
    out.reserve(GetTextLength() + 16);
    for (char c : Text()) {
        if (c == '\n') out += "\r\n";
        else out.push_back(c);
    }
    return out;
}

// Takes offsets in the live text, in either order, and cuts them to its length. With dead_ at 10,
// SetSel(5, 2) stores 12 and 15.
void RichEdit::SetSel(std::size_t start, std::size_t end) {
    start = dead_ + std::min(start, GetTextLength());
    end = dead_ + std::min(end, GetTextLength());
    selStart_ = std::min(start, end);
    selEnd_ = std::max(start, end);
    Invalidate(false);
}

void RichEdit::GetSel(std::size_t& start, std::size_t& end) const {
    start = selStart_ - dead_;
    end = selEnd_ - dead_;
}

// Replaces the selection and leaves it collapsed after the inserted text, which takes the default
// colour; a caller that wants another colour selects the new text again first. Only the touched
// paragraphs are measured, so the cost doesn't grow with the measuring of the whole text.
void RichEdit::ReplaceSel(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r') clean.push_back(c);
    const std::size_t start = selStart_, end = selEnd_;
    // The paragraphs the change touches, as they were: only they are laid
    // out again, and the lines after them move by the change's length. (The
    // dropped text before the live text ends with a line break.)
    const std::size_t before = start ? text_.rfind('\n', start - 1) : std::string::npos;
    const std::size_t paraStart = before == std::string::npos ? 0 : before + 1;
    const std::size_t paraEnd = std::min(text_.find('\n', end), text_.size());
    const auto at = [](auto& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
    // The breaks being removed must be counted while they are still in text_.
    breaks_ -= static_cast<std::size_t>(std::count(at(text_, start), at(text_, end), '\n'));
    breaks_ += static_cast<std::size_t>(std::count(clean.begin(), clean.end(), '\n'));
    text_.replace(start, end - start, clean);
    colors_.erase(at(colors_, start), at(colors_, end));
    colors_.insert(at(colors_, start), clean.size(), defaultColor_);
    selStart_ = selEnd_ = start + clean.size();
    if (lines_.empty()) {
        Relayout();
    } else {
        // A line break appended at a paragraph's end leaves that paragraph
        // as it was: a chat line costs its own measuring alone.
        const bool keeps = start == end && start == paraEnd && !clean.empty() && clean[0] == '\n';
        const std::size_t from = keeps ? paraEnd + 1 : paraStart;
        // Both lookups use offsets from before the change, which lines_ still holds here, so they
        // must precede the shift below.
        const std::size_t first = FirstLineFrom(from);
        const std::size_t last = FirstLineFrom(paraEnd + 1);
        const std::size_t removed = end - start;
        for (std::size_t i = last; i < lines_.size(); ++i) {
            lines_[i].start = lines_[i].start - removed + clean.size();
            lines_[i].end = lines_[i].end - removed + clean.size();
        }
        std::deque<VisualLine> laid;
        LayParagraphs(from, paraEnd - removed + clean.size(), laid);
        lines_.erase(at(lines_, first), at(lines_, last));
        lines_.insert(at(lines_, first), laid.begin(), laid.end());
        Refit();
    }
    ScheduleTrim();
    Invalidate(true);
}

// Colours play no part in measuring, so a repaint is enough and the lines stay valid.
void RichEdit::SetSelectionColor(u32 rgb) {
    for (std::size_t i = selStart_; i < selEnd_ && i < colors_.size(); ++i) colors_[i] = rgb;
    Invalidate(false);
}

void RichEdit::ScheduleTrim() {
    // The cap is applied after the handler that appended returns: it still
    // holds offsets into the text (select the new line, colour it).
    if (trimPosted_) return;
    // Several appends before the loop runs share one posted trim.
    trimPosted_ = true;
    // The control may be destroyed before the posted call runs. The weak handle is tested before
    // any member is touched.
    std::weak_ptr<Window*> h = Handle();
    MainLoop().Post([h, this] {
        auto p = h.lock();
        if (!p || !*p) return;
        trimPosted_ = false;
        if (!Trim()) return;
        // The line count has to be brought up to date first, since MaxPos depends on it.
        Refit();
        scroll_.SetPos(scroll_.MaxPos());
        Invalidate(true);
    });
}

// Expects one colour per byte of text. It leaves lines_ empty, so callers must run Relayout
// afterwards.
void RichEdit::TakeNewText(std::string text, std::vector<u32> colors, std::size_t selection) {
    text_ = std::move(text);
    colors_ = std::move(colors);
    dead_ = 0;
    selStart_ = selEnd_ = selection;
    breaks_ = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
    lines_.clear();
    Trim();
}

// Drops the oldest paragraphs beyond maxLines_ by moving dead_ forward, and answers whether any
// went. With a cap of 3, "a\nb\nc\nd" has 3 breaks, so one paragraph is dropped: dead_ becomes 2
// and breaks_ 2.
bool RichEdit::Trim() {
    if (breaks_ + 1 <= maxLines_) return false;
    const std::size_t drop = breaks_ + 1 - maxLines_;
    std::size_t cut = dead_;
    for (std::size_t n = 0; n < drop; ++n) cut = text_.find('\n', cut) + 1;
    dead_ = cut;
    breaks_ -= drop;
    // A selection inside the dropped text collapses to the start of the live text.
    selStart_ = std::max(selStart_, dead_);
    selEnd_ = std::max(selEnd_, dead_);
    // The dropped paragraphs' lines go; the others keep their layout.
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(FirstLineFrom(dead_)));
    // The dropped bytes are given back once they are as many as the live
    // ones, so that moving the live ones costs each line a share of itself.
    if (dead_ >= text_.size() - dead_) {
        text_.erase(0, dead_);
        colors_.erase(colors_.begin(), colors_.begin() + static_cast<std::ptrdiff_t>(dead_));
        // Everything that holds an offset into text_ has to move with the erased bytes.
        for (VisualLine& l : lines_) {
            l.start -= dead_;
            l.end -= dead_;
        }
        selStart_ -= dead_;
        selEnd_ -= dead_;
        dead_ = 0;
    }
    return true;
}

// The width depends on whether the scroll bar shows, which itself follows from the line count;
// Relayout and Refit settle that circle.
Rect RichEdit::TextArea() const {
    Rect c = GetClientRect();
    Rect r{c.left + kMargin, c.top, c.right - kMargin, c.bottom};
    if ((GetStyle() & StyleVScroll) && scroll_.Shown()) r.right -= ScrollBar::Width;
    return r;
}

Rect RichEdit::ScrollBarRect() const {
    Rect c = GetClientRect();
    return {c.right - ScrollBar::Width, c.top, c.right, c.bottom};
}

int RichEdit::VisibleLineCount() const {
    int h = GetClientRect().Height();
    return std::max(1, h / lineHeight_);
}

// A binary search, so lines_ must stay sorted by start. With lines starting at 0, 10 and 20,
// offset 10 gives 1, offset 11 gives 2, and an offset past the last start gives the line count.
std::size_t RichEdit::FirstLineFrom(std::size_t offset) const {
    return static_cast<std::size_t>(
        std::lower_bound(lines_.begin(), lines_.end(), offset,
                         [](const VisualLine& l, std::size_t at) { return l.start < at; }) -
        lines_.begin());
}

// Expects from at a paragraph's start and to at a paragraph's end (a break or the end of the
// text). Line ends leave out the break, and an empty paragraph still gives one empty line, so
// "ab\n" gives 0-2 and 3-3.
void RichEdit::LayParagraphs(std::size_t from, std::size_t to, std::deque<VisualLine>& out) const {
    const int width = TextArea().Width();
    for (std::size_t p = from;;) {
        std::size_t e = text_.find('\n', p);
        if (e == std::string::npos || e > to) e = to;
        std::string_view para(text_.data() + p, e - p);
        if (!measure_ || width <= 0 || measure_(para) <= width) {
            out.push_back({p, e});
        } else {
            // Each line takes the longest run of characters that fits, cut
            // after its last blank when it has one; one character always goes.
            // The measure adds up, so each character is measured once.
            std::size_t s = 0;
            // With room for five characters of width 1, "abc defg" first takes "abc d", is cut
            // after the blank to "abc ", and goes on with "defg".
            while (s < para.size()) {
                int used = 0;
                std::size_t i = s, lastBlank = 0;
                while (i < para.size()) {
                    const std::size_t n = Cp949CharLen(para, i);
                    const int w = measure_(para.substr(i, n));
                    if (used + w > width) break;
                    used += w;
                    i += n;
                    // The second byte of a CP949 character is never a blank, so looking at the
                    // last byte is enough.
                    if (para[i - 1] == ' ') lastBlank = i;
                }
                if (i >= para.size()) {
                    out.push_back({p + s, e});
                    break;
                }
                // A character wider than the pane is taken anyway; without this the loop would not
                // advance.
                if (i == s) i = s + Cp949CharLen(para, s);
                const std::size_t cut = lastBlank ? lastBlank : i;
                out.push_back({p + s, p + cut});
                s = cut;
            }
        }
        if (e >= to) break;
        p = e + 1;
    }
}

void RichEdit::Relayout() {
    // Two passes: the scroll bar's appearance changes the wrap width.
    for (int pass = 0; pass < 2; ++pass) {
        lines_.clear();
        LayParagraphs(dead_, text_.size(), lines_);
        bool before = scroll_.Shown();
        UpdateScroll();
        if (scroll_.Shown() == before) break;
    }
}

// For use after lines_ was patched in place. The wrap width changes only with the bar's
// appearance, so a full layout is needed only then.
void RichEdit::Refit() {
    const bool before = scroll_.Shown();
    UpdateScroll();
    if (scroll_.Shown() != before) Relayout();
}

void RichEdit::UpdateScroll() {
    scroll_.count = static_cast<int>(lines_.size());
    scroll_.page = VisibleLineCount();
    scroll_.Clamp();
}

int RichEdit::GetLineCount() const { return std::max(1, static_cast<int>(lines_.size())); }

int RichEdit::LineIndex(int line) const {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return -1;
    return static_cast<int>(lines_[static_cast<std::size_t>(line)].start - dead_);
}

std::size_t RichEdit::LineLength(int line) const {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return 0;
    const auto& l = lines_[static_cast<std::size_t>(line)];
    return l.end - l.start;
}

int RichEdit::LineFromChar(std::size_t offset) const {
    const std::size_t after = FirstLineFrom(dead_ + offset + 1);
    return after ? static_cast<int>(after - 1) : 0;
}

void RichEdit::LineScroll(int lines) {
    if (scroll_.SetPos(scroll_.pos + lines)) Invalidate(true);
}

void RichEdit::ScrollToBottom() {
    if (scroll_.SetPos(scroll_.MaxPos())) Invalidate(true);
}

Point RichEdit::PosFromChar(std::size_t offset) const {
    offset = std::min(offset, GetTextLength());
    int line = LineFromChar(offset);
    int x = TextArea().left;
    if (measure_ && line < static_cast<int>(lines_.size())) {
        std::size_t s = lines_[static_cast<std::size_t>(line)].start;
        x += measure_(std::string_view(text_.data() + s, dead_ + offset - s));
    }
    return {x, (line - scroll_.pos) * lineHeight_};
}

bool RichEdit::OnNcMouseEvent(const Message& msg) {
    if (!(GetStyle() & StyleVScroll)) return false;
    return ScrollBarMouse(*this, scroll_, ScrollBarRect(), msg, scrolling_, [this] { Invalidate(true); });
}

void RichEdit::OnLButtonDown(unsigned, Point) { SetFocus(); }

bool RichEdit::OnMouseWheel(unsigned, int delta, Point) {
    // One wheel step is 120 and moves three lines. A positive delta scrolls towards the start.
    LineScroll(-(delta / 120) * 3);
    return true;
}

// ---- rich text ----

std::string RichEdit::StreamOutRtf() const {
    std::vector<u32> table;
    auto index = [&](u32 c) {
        auto it = std::find(table.begin(), table.end(), c);
        if (it != table.end()) return static_cast<int>(it - table.begin()) + 1;
        table.push_back(c);
        return static_cast<int>(table.size());
    };
    std::string body;
    int current = -1;
    char buf[16];
    for (std::size_t i = dead_; i < text_.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text_[i]);
        int ci = index(colors_[i]);
        if (ci != current) {
            std::snprintf(buf, sizeof buf, "\\cf%d ", ci);
            body += buf;
            current = ci;
        }
        if (c == '\n') {
            body += "\\par\n";
            continue;
        }
        if (c == '\\' || c == '{' || c == '}') {
            body.push_back('\\');
            body.push_back(static_cast<char>(c));
        } else if (c >= 0x80 || c < 0x20) {
            // Control bytes too: a raw CR or LF would be dropped when read back.
            std::snprintf(buf, sizeof buf, "\\'%02x", c);
            body += buf;
        } else {
            body.push_back(static_cast<char>(c));
        }
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 ;}}{\\colortbl ;";
    for (u32 c : table) {
        // 0xFF8000 is written as \red255\green128\blue0; and StreamInRtf puts the same three parts
        // together again.
        std::snprintf(buf, sizeof buf, "\\red%u", (c >> 16) & 0xFF);
        out += buf;
        std::snprintf(buf, sizeof buf, "\\green%u", (c >> 8) & 0xFF);
        out += buf;
        std::snprintf(buf, sizeof buf, "\\blue%u;", c & 0xFF);
        out += buf;
    }
    out += "}\n\\f0 ";
    out += body;
    out += "}";
    return out;
}

// Parses into local text and colours, so malformed input returns false with the control unchanged.
// On success the text is replaced and the caret set at its end. Unknown control words are passed
// over.
bool RichEdit::StreamInRtf(std::string_view rtf) {
    std::string text;
    std::vector<u32> colors;
    std::vector<u32> table{defaultColor_};
    u32 color = defaultColor_;
    // Colour-table state.
    u32 r = 0, g = 0, b = 0;
    bool sawColour = false;  // an entry without colour words is the automatic colour
    bool inTable = false;
    int depth = 0;
    int skipDepth = 0;  // inside a group that holds no text (font table ...)
    int tableDepth = 0;
    bool ok = true;
    std::size_t i = 0;
    auto emit = [&](char c) {
        if (skipDepth || inTable) return;
        text.push_back(c);
        colors.push_back(color);
    };
    while (i < rtf.size()) {
        char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            // Compared before depth is lowered, so the brace that closes the skipped group itself
            // ends the skipping, and braces nested inside it do not.
            if (skipDepth && depth == skipDepth) skipDepth = 0;
            if (inTable && depth == tableDepth) inTable = false;
            --depth;
            ++i;
            if (depth < 0) { ok = false; break; }
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == ';' && inTable) {
            // The empty first entry becomes the default colour at index 0, so \cf0 selects it and
            // \cf1 the first real colour.
            table.push_back(sawColour ? (r << 16) | (g << 8) | b : defaultColor_);
            r = g = b = 0;
            sawColour = false;
            ++i;
            continue;
        }
        if (c != '\\') {
            emit(c);
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= rtf.size()) break;
        char d = rtf[i];
        if (d == '\\' || d == '{' || d == '}') {
            emit(d);
            ++i;
            continue;
        }
        if (d == '\'') {
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            int hi = i + 1 < rtf.size() ? hex(rtf[i + 1]) : -1;
            int lo = i + 2 < rtf.size() ? hex(rtf[i + 2]) : -1;
            if (hi < 0 || lo < 0) { ok = false; break; }
            // The digits b0 give 11 * 16 + 0 = 176. A two-byte character arrives as two such
            // escapes, each with its own colour entry.
            emit(static_cast<char>(hi * 16 + lo));
            i += 3;
            continue;
        }
        if (d == '*') {
            if (!skipDepth) skipDepth = depth;
            ++i;
            continue;
        }
        std::size_t w = i;
        while (i < rtf.size() && ((rtf[i] >= 'a' && rtf[i] <= 'z') || (rtf[i] >= 'A' && rtf[i] <= 'Z'))) ++i;
        std::string_view word = rtf.substr(w, i - w);
        bool neg = false;
        if (i < rtf.size() && rtf[i] == '-') { neg = true; ++i; }
        long num = -1;
        if (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9') {
            num = 0;
            while (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9') {
                // Further digits are consumed but no longer added, which keeps the number below
                // 10000000 and free of overflow.
                if (num < 1000000) num = num * 10 + (rtf[i] - '0');
                ++i;
            }
        }
        if (neg) num = -num;
        // One blank after a control word belongs to the word. A second one is text, so text
        // starting with a blank survives being written after "\cf1 ".
        if (i < rtf.size() && rtf[i] == ' ') ++i;
        if (word.empty()) {  // another symbol: ignored
            ++i;
            continue;
        }
        if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict") {
            if (!skipDepth) skipDepth = depth;
        } else if (word == "colortbl") {
            inTable = true;
            tableDepth = depth;
            table.clear();
            sawColour = false;
        } else if (word == "red" && inTable) {
            r = static_cast<u32>(std::clamp(num, 0L, 255L));
            sawColour = true;
        } else if (word == "green" && inTable) {
            g = static_cast<u32>(std::clamp(num, 0L, 255L));
            sawColour = true;
        } else if (word == "blue" && inTable) {
            b = static_cast<u32>(std::clamp(num, 0L, 255L));
            sawColour = true;
        } else if (word == "cf") {
            // A negative number counts as 0, and an index beyond the table falls back to the
            // default colour.
            std::size_t k = num < 0 ? 0 : static_cast<std::size_t>(num);
            color = k < table.size() ? table[k] : defaultColor_;
        } else if (word == "par" || word == "line") {
            emit('\n');
        } else if (word == "tab") {
            emit('\t');
        }
    }
    if (!ok) return false;
    // The length is read before the text is moved away. TakeNewText may then trim and shift this
    // selection along with the text.
    const std::size_t end = text.size();
    TakeNewText(std::move(text), std::move(colors), end);
    Relayout();
    Invalidate(true);
    return true;
}

}  // namespace plat::ui
