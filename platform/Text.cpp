// Text layout in a rectangle: prefixes, line breaks, word breaks, ellipsis
// and alignment, measured with the font's advances.
#include "platform/Cp949.h"
#include "platform/Text.h"

namespace plat {

// Walks the text by whole CP949 characters, so a marked double-byte character is copied in one
// piece. The mark is taken from the output's length, not the input's: "a&bc" gives "abc" with mark
// 1. With several prefixes the last one wins.
std::string StripPrefixes(std::string_view s, int* marked) {
    std::string out;
    int mark = -1;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            if (i + 1 >= s.size()) break;  // a last lone "&" shows nothing
            if (s[i + 1] == '&') {
                out += '&';
                i += 2;
                continue;
            }
            ++i;
            mark = static_cast<int>(out.size());
        }
        std::size_t n = Cp949CharLen(s, i);
        out.append(s.substr(i, n));
        i += n;
    }
    if (marked) *marked = mark;
    return out;
}

namespace {

struct Para {
    std::string text;
    int mark = -1;
};

// Character starts of s (byte offsets), one per CP949 character, plus the end.
std::vector<std::size_t> Starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); i += Cp949CharLen(s, i)) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// The mark counts bytes from the paragraph's start, so it is rebased to the line: mark 4 in a line
// starting at byte 3 becomes 1. Lines that do not hold the marked character keep -1.
void AddLine(std::vector<TextLine>& lines, const Para& p, std::size_t from, std::size_t to) {
    TextLine line;
    line.text = p.text.substr(from, to - from);
    if (p.mark >= 0 && static_cast<std::size_t>(p.mark) >= from && static_cast<std::size_t>(p.mark) < to)
        line.underline = p.mark - static_cast<int>(from);
    lines.push_back(std::move(line));
}

// Greedy breaking: a line may end after blanks, or before or after a
// double-byte character; a piece that fits no line is cut at a character.
void BreakParagraph(const Font& font, const Para& p, int maxWidth, std::vector<TextLine>& lines) {
    std::vector<int> adv;
    font.Advances(p.text, adv);
    // Has one entry more than adv, so st[k + 1] is valid for every character k below n.
    std::vector<std::size_t> st = Starts(p.text);
    const std::size_t n = adv.size();
    auto isBlank = [&](std::size_t k) { return p.text[st[k]] == ' '; };
    auto isWide = [&](std::size_t k) { return st[k + 1] - st[k] == 2; };
    std::size_t start = 0;
    if (n == 0) {
        AddLine(lines, p, 0, 0);
        return;
    }
    while (start < n) {
        int w = 0;
        std::size_t k = start;
        std::size_t lastBreak = start;  // a character index where the line may end (exclusive)
        while (k < n) {
            // Taking at least one character even when it is too wide keeps the outer loop moving.
            // Blanks may run past the edge because they are trimmed from the line's end.
            if (w + adv[k] > maxWidth && k > start && !isBlank(k)) break;
            w += adv[k];
            ++k;
            // The break is noted only in front of a non-blank, so a run of blanks stays with the
            // line before it. With 6-pixel characters and a width of 24, "ab cd" takes four
            // characters, goes back to the break at 3 and gives "ab" and "cd".
            if (k < n && (isBlank(k - 1) || isWide(k - 1) || isWide(k)) && !isBlank(k)) lastBreak = k;
        }
        std::size_t end = k;
        // When the rest of the paragraph fits, k is n and the noted break is ignored.
        if (k < n && lastBreak > start) end = lastBreak;
        // Blanks at the break belong to neither line.
        std::size_t shown = end;
        while (shown > start && isBlank(shown - 1)) --shown;
        AddLine(lines, p, st[start], st[shown]);
        start = end;
        while (start < n && isBlank(start)) ++start;
    }
}

// Keeps the longest run of whole characters that leaves room for the dots. Six 6-pixel characters
// in a width of 30, with dots 18 wide, leave two characters and "...". If not even the dots fit,
// they are still the whole line.
void Ellipsize(const Font& font, TextLine& line, int maxWidth) {
    if (font.Extent(line.text).cx <= maxWidth) return;
    const int dots = font.Extent("...").cx;
    std::vector<int> adv;
    font.Advances(line.text, adv);
    std::vector<std::size_t> st = Starts(line.text);
    int w = 0;
    std::size_t k = 0;
    while (k < adv.size() && w + adv[k] + dots <= maxWidth) w += adv[k++];
    line.text = line.text.substr(0, st[k]) + "...";
    // The marked character was cut away, so nothing is left to underline.
    if (line.underline >= static_cast<int>(st[k])) line.underline = -1;
}

}  // namespace

// Works in three steps: split into paragraphs, break those into lines, then place each line.
// Ellipsis comes before the width is taken, because centring and right alignment need the width of
// the shortened text.
int LayoutText(const Font& font, std::string_view s, const Rect& rect, unsigned flags, std::vector<TextLine>& lines) {
    lines.clear();
    const bool single = flags & kTextSingleLine;
    std::vector<Para> paras;
    auto addPara = [&](std::string_view raw) {
        Para p;
        if (flags & kTextNoPrefix)
            p.text = std::string(raw);
        else
            p.text = StripPrefixes(raw, &p.mark);
        paras.push_back(std::move(p));
    };
    if (single) {
        std::string joined;
        for (char c : s)
            if (c != '\n' && c != '\r') joined += c;
        addPara(joined);
    } else {
        std::size_t from = 0;
        // A line feed at the end opens one more, empty paragraph, and empty text still gives one;
        // each counts as a line in the returned height.
        while (true) {
            std::size_t nl = s.find('\n', from);
            std::string_view part = s.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
            if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
            addPara(part);
            if (nl == std::string_view::npos) break;
            from = nl + 1;
        }
    }
    const int maxWidth = rect.Width();
    for (const Para& p : paras) {
        if (!single && (flags & kTextWordBreak))
            BreakParagraph(font, p, maxWidth, lines);
        else
            AddLine(lines, p, 0, p.text.size());
    }
    const int h = font.Height();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = lines[i];
        if (flags & kTextEndEllipsis) Ellipsize(font, line, maxWidth);
        line.width = font.Extent(line.text).cx;
        if (flags & kTextCenter)
            line.x = rect.left + (maxWidth - line.width) / 2;
        else if (flags & kTextRight)
            line.x = rect.right - line.width;
        else
            line.x = rect.left;
        // Single-line text has exactly one line here, so the vertical flags need no line offset.
        if (single && (flags & kTextVCenter))
            line.y = rect.top + (rect.Height() - h) / 2;
        else if (single && (flags & kTextBottom))
            line.y = rect.bottom - h;
        else
            line.y = rect.top + static_cast<int>(i) * h;
    }
    return static_cast<int>(lines.size()) * h;
}

}  // namespace plat
