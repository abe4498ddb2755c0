#pragma once
// Fonts and text: CP949 text drawn with FreeType in faces found by
// fontconfig. Text stays CP949 everywhere; it becomes Unicode only here.
// The one exception is the launcher's news page, a web page whose text is
// UTF-8 and may hold characters CP949 lacks: the fonts draw it as it is.
//
// Contract:
//  - A font is asked for by face name (CP949, as the text table gives it),
//    pixel height and weight (400 normal, 700 bold). The height is the cell
//    height, ascent plus descent, as a positive font height of the window
//    system was: a 12-pixel font has lines 12 pixels apart. Fontconfig picks
//    the face; when it has no Hangul, the Korean fallback (NanumGothicCoding,
//    whose advances are those of the Korean system face: Hangul as wide as
//    the font's height, Latin half of it) is used, and a character the face
//    lacks is taken from the fallback. Bold is the face's bold style or,
//    without one, an emboldened regular face.
//  - CreateFont never fails while any font is installed; without one it
//    gives null, and drawing with a null font draws nothing.
//  - Extents: the width is the sum of the advances, the height the font
//    height. A character's advance covers its ink on the right, so text
//    drawn at (x, y) puts no ink right of x + width; ink left of x comes only
//    from glyphs with a negative left bearing (none in the Hangul faces).
//  - Drawing puts the glyphs' coverage over the destination in the text
//    colour (anti-aliased), top-left at (x, y): the cell's top is y and the
//    baseline y + Ascent(). Nothing is drawn outside the clip.
//  - Fonts are shared and immutable; main thread only (the glyph cache is
//    not locked).
#include "platform/Geometry.h"
#include "platform/Surface.h"
#include "platform/Types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Font {
public:
    virtual ~Font() = default;
    virtual int Height() const = 0;
    virtual int Ascent() const = 0;
    virtual int Weight() const = 0;
    // The face that was found (UTF-8 family name), for logs and tests.
    virtual const std::string& FaceName() const = 0;
    // Width and height of one line of CP949 text (no prefix or line-break
    // processing: every byte sequence is a character).
    virtual Size Extent(std::string_view cp949) const = 0;
    // Advance of each character of the text, one entry per CP949 character.
    virtual void Advances(std::string_view cp949, std::vector<int>& out) const = 0;
    virtual void Draw(Surface& dst, int x, int y, std::string_view cp949, u32 rgb,
                      const std::optional<Rect>& clip = std::nullopt) const = 0;
    // What Draw puts down, glyph by glyph in drawing order: each glyph's box
    // from the text's top-left and its rows of coverage (0 none, 255 whole),
    // which Draw blends in with BlendText. Valid while the font lives.
    struct Ink {
        int x, y, width, height;
        const u8* coverage;
    };
    virtual void Inks(std::string_view cp949, std::vector<Ink>& out) const = 0;

    // The same for UTF-8 text (a web page's), with every character drawn
    // from its Unicode value, those CP949 has no code for included (a
    // no-break space, a bullet); a byte that is not UTF-8 draws as U+FFFD.
    virtual Size ExtentUtf8(std::string_view utf8) const = 0;
    virtual void DrawUtf8(Surface& dst, int x, int y, std::string_view utf8, u32 rgb,
                          const std::optional<Rect>& clip = std::nullopt) const = 0;
    // The room a line needs: the highest ascent and the deepest descent of
    // the faces the font draws from (the face found and its fallback), in
    // whole pixels from the cell's baseline. Text is still drawn in its cell
    // (the baseline Ascent() below the top): a line laid out with these
    // puts its cell LineAscent() - Ascent() below the line's top.
    virtual int LineAscent() const = 0;
    virtual int LineDescent() const = 0;
};

// A pixel of colour d under text of colour rgb covering it by a (1..254), as
// Draw writes it (each channel rounded to nearest).
inline u32 BlendText(u32 d, u32 rgb, u32 a) {
    const u32 r = (((rgb >> 16) & 255) * a + ((d >> 16) & 255) * (255 - a) + 127) / 255;
    const u32 g = (((rgb >> 8) & 255) * a + ((d >> 8) & 255) * (255 - a) + 127) / 255;
    const u32 b = ((rgb & 255) * a + (d & 255) * (255 - a) + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

using FontPtr = std::shared_ptr<const Font>;

// The face and weight as the window system named them. A face of "" asks for
// the Korean fallback. The result is cached by (face, height, weight).
FontPtr CreateFont(std::string_view faceCp949, int pixelHeight, int weight = 400);

// ---- Layout in a rectangle, as the window system's DrawText did ----
// The values are those of the window system, so formats kept as numbers in
// the data (a message box's format 1 = centred) keep their meaning.
enum TextFlags : unsigned {
    kTextLeft = 0x0,
    kTextCenter = 0x1,
    kTextRight = 0x2,
    kTextVCenter = 0x4,    // single line only
    kTextBottom = 0x8,     // single line only
    kTextWordBreak = 0x10,  // breaks at blanks and between double-byte characters; a too long word at a character
    kTextSingleLine = 0x20,  // no line breaks: "\n" and "\r" are not drawn
    kTextNoClip = 0x100,   // not clipped to the rectangle
    kTextCalcRect = 0x400,  // measure only: the rectangle's right and bottom are set, nothing drawn
    kTextNoPrefix = 0x800,  // "&" is an ordinary character
    kTextEndEllipsis = 0x8000,  // a line wider than the rectangle is cut and ends in "..."
};

struct TextLine {
    std::string text;  // CP949, prefixes resolved, ellipsis applied
    int x = 0;         // left of the line
    int y = 0;         // top of the line
    int width = 0;
    int underline = -1;  // byte index in text of the character a "&" prefix marks, -1: none
};

// Lays text out in rect with the flags; returns the height of the text (the
// window system's return value). Lines are in the coordinates of rect.
int LayoutText(const Font& font, std::string_view cp949, const Rect& rect, unsigned flags,
               std::vector<TextLine>& lines);

// Removes "&" prefixes: "&x" shows x (marked), "&&" shows "&", a last lone
// "&" is dropped. *marked gets the byte index of the marked character in the
// result, -1 when there is none.
std::string StripPrefixes(std::string_view cp949, int* marked = nullptr);

}  // namespace plat
