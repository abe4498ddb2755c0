#pragma once
// CP949 text: every text inside the program is CP949 bytes, as the data files
// and the wire carry it. It becomes Unicode only inside the text rasteriser
// and comes from Unicode only at the keyboard and input-method boundary.
//
// A CP949 character is one byte below 0x81, or a lead byte 0x81..0xFE and a
// trail byte. Cutting and case folding respect those boundaries: a trail byte
// is never taken for an ASCII letter, and no cut splits a character.
#include <string>
#include <string_view>

namespace plat {

std::string Cp949ToUtf8(std::string_view cp949);
std::string Utf8ToCp949(std::string_view utf8);

// Text in another encoding, named by its label (a web page's charset), to
// UTF-8; a character that does not convert becomes one '?'. False (out
// untouched) when no encoding of that name is known.
bool CharsetToUtf8(std::string_view text, std::string_view charset, std::string& out);
// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// A Korean literal of the system, written readable (UTF-8) in the source and
// converted to CP949 once; the returned reference stays valid.
const std::string& KR(const char* utf8Literal);

inline bool Cp949IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// Bytes of the character starting at s[i] (1 or 2; 1 for a lead byte at the end).
std::size_t Cp949CharLen(std::string_view s, std::size_t i);
// Length of the longest prefix of s that is at most maxBytes long and ends on
// a character boundary.
std::size_t Cp949FitLength(std::string_view s, std::size_t maxBytes);
inline std::string Cp949Cut(std::string_view s, std::size_t maxBytes) {
    return std::string(s.substr(0, Cp949FitLength(s, maxBytes)));
}
// Number of characters.
std::size_t Cp949Count(std::string_view s);

// ASCII case folding that leaves every byte of a double-byte character alone.
std::string Cp949AsciiLower(std::string_view s);
std::string Cp949AsciiUpper(std::string_view s);
// Compares ignoring the case of ASCII letters (not inside double-byte characters).
int Cp949CaseCompare(std::string_view a, std::string_view b);
inline bool Cp949CaseEqual(std::string_view a, std::string_view b) { return Cp949CaseCompare(a, b) == 0; }

}  // namespace plat
