// Fonts through fontconfig (finding the face) and FreeType (glyphs).
#include "platform/Cp949.h"
#include "platform/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace plat {

namespace {

// The face for Korean text when the one asked for has no Hangul (the data
// names a Windows face such as Gulim, which this system lacks). It has the
// advances of the Korean system face the game was laid out with: a Hangul
// syllable as wide as the font is high (12 pixels in a 12-pixel font), a
// Latin letter or digit half that; so a list column cuts a text where the
// game's layout expects it cut, and nowhere else.
const char kKoreanFallback[] = "NanumGothicCoding";

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;
    bool bold = false;  // the face itself is bold
    bool hasHangul = false;
};

bool MatchFace(const std::string& familyUtf8, int weight, FaceFile& out) {
    // A configuration of the layer's own, released at exit so that leak
    // checkers see a clean process. Fontconfig itself is never torn down
    // (FcFini): other libraries of the process may share it to the end (the
    // cairo decorations of SDL's Wayland windows, through pango), and its
    // teardown asserts that nobody still holds its caches.
    static FcConfig* const config = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        if (c) std::atexit([] { FcConfigDestroy(config); });
        return c;
    }();
    if (!config) return false;
    FcPattern* pat = FcPatternCreate();
    if (!familyUtf8.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(kKoreanFallback));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight < 1 ? 400 : weight));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0, w = FC_WEIGHT_REGULAR;
    FcCharSet* cs = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        out.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out.index = index;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(family);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &w);
        out.bold = w >= FC_WEIGHT_DEMIBOLD;
        out.hasHangul = FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, 0xAC00);
    }
    FcPatternDestroy(match);
    return ok;
}

// Whether a code point is a letter (or an ASCII character) of the scripts
// the Korean faces hint: Latin, Greek, Cyrillic, Hangul, kana and Hanja.
// Their bytecode keeps these strokes on the pixel grid, but at the
// interface's sizes it rounds the thin strokes of the faces' symbols away:
// the rings of "♂" and "♀" vanish (an arrow and a "Y" are left), "─"
// vanishes whole. A symbol is drawn from its outline as designed; its
// advance is the same either way (the hints never move an advance), so no
// text moves.
bool HintedLetter(u32 cp) {
    struct Range {
        u32 first, last;
    };
    static constexpr Range kLetters[] = {
        {0x0000, 0x007F}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F},  // ASCII, Latin letters
        {0x0370, 0x052F},                                                        // Greek, Cyrillic
        {0x1100, 0x11FF}, {0x3131, 0x318E}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF},  // Hangul
        {0x3041, 0x30FA}, {0x30FC, 0x30FF},                                      // kana
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},                    // Hanja
        {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFDC},  // full- and half-width letters
    };
    for (const Range& r : kLetters)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

struct Glyph {
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<u8> coverage;
};

// One sized face with its glyph cache.
struct SizedFace {
    FT_Face face = nullptr;
    bool embolden = false;
    int ascent = 0;
    // The face's ascent and descent at this size, each rounded up, so that
    // a line of this height holds the ink of its glyphs.
    int lineAscent = 0;
    int lineDescent = 0;
    std::unordered_map<u32, Glyph> glyphs;

    ~SizedFace() {
        if (face) FT_Done_Face(face);
    }

    bool Open(const FaceFile& f, int height, bool wantBold) {
        if (!Library() || FT_New_Face(Library(), f.path.c_str(), f.index, &face) != 0) {
            face = nullptr;
            return false;
        }
        // The cell height is the Windows ascent plus descent, as the window
        // system measured a font height.
        double asc = face->ascender, desc = -face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                asc = os2->usWinAscent;
                desc = os2->usWinDescent;
            }
        }
        if (asc + desc <= 0) {
            asc = face->units_per_EM * 0.8;
            desc = face->units_per_EM * 0.2;
        }
        double em = height * face->units_per_EM / (asc + desc);
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);
        ascent = static_cast<int>(std::lround(height * asc / (asc + desc)));
        lineAscent = static_cast<int>(std::ceil(height * asc / (asc + desc) - 1e-9));
        lineDescent = static_cast<int>(std::ceil(height * desc / (asc + desc) - 1e-9));
        embolden = wantBold && !f.bold;
        return true;
    }

    bool Has(u32 cp) const { return face && FT_Get_Char_Index(face, cp) != 0; }

    const Glyph& Get(u32 cp) {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        Glyph g;
        if (face && FT_Load_Char(face, cp, HintedLetter(cp) ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (embolden) FT_GlyphSlot_Embolden(slot);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = static_cast<int>(bm.width);
                g.height = static_cast<int>(bm.rows);
                g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x)
                        g.coverage[static_cast<std::size_t>(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
            }
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            // The advance covers the ink, so a text's extent holds all of it
            // (anti-aliased edges may reach a pixel past the hinted advance).
            if (g.width > 0) g.advance = std::max(g.advance, g.left + g.width);
        }
        return glyphs.emplace(cp, std::move(g)).first->second;
    }
};

// The code point of the UTF-8 sequence at s[i], which i passes; a byte that
// starts no well-formed sequence is U+FFFD and passes alone.
u32 NextUtf8(std::string_view s, std::size_t& i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    const unsigned char c = p[i];
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    u32 cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
        ok = (p[i + k] & 0xC0) == 0x80;
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static constexpr u32 kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// CP949 character -> Unicode code point, converted once per character.
u32 CodePoint(std::string_view ch) {
    if (ch.size() == 1) {
        unsigned char c = static_cast<unsigned char>(ch[0]);
        return c < 0x80 ? c : '?';
    }
    static std::unordered_map<u16, u32> cache;
    u16 key = static_cast<u16>((static_cast<unsigned char>(ch[0]) << 8) | static_cast<unsigned char>(ch[1]));
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string u = Cp949ToUtf8(ch);
    u32 cp = '?';
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.data());
    if (u.size() >= 3 && (p[0] & 0xF0) == 0xE0)
        cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    else if (u.size() >= 2 && (p[0] & 0xE0) == 0xC0)
        cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    else if (u.size() >= 4 && (p[0] & 0xF8) == 0xF0)
        cp = ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    else if (u.size() == 1)
        cp = p[0];
    cache.emplace(key, cp);
    return cp;
}

class FreeTypeFont final : public Font {
public:
    FreeTypeFont(int height, int weight) : height_(height), weight_(weight) {}

    bool Open(const std::string& familyUtf8) {
        bool bold = weight_ >= 600;
        FaceFile main;
        if (!MatchFace(familyUtf8, weight_, main)) return false;
        FaceFile fallback;
        bool haveFallback = MatchFace(kKoreanFallback, weight_, fallback);
        if (!main.hasHangul && haveFallback && fallback.hasHangul) std::swap(main, fallback);
        if (!primary_.Open(main, height_, bold)) return false;
        name_ = main.family;
        if (haveFallback && fallback.path != main.path) {
            secondary_ = std::make_unique<SizedFace>();
            if (!secondary_->Open(fallback, height_, bold)) secondary_.reset();
        }
        return true;
    }

    int Height() const override { return height_; }
    int Ascent() const override { return primary_.ascent; }
    int Weight() const override { return weight_; }
    const std::string& FaceName() const override { return name_; }

    Size Extent(std::string_view s) const override {
        int w = 0;
        ForEach(s, [&](const Glyph& g, int) { w += g.advance; });
        return {w, height_};
    }

    Size ExtentUtf8(std::string_view s) const override {
        int w = 0;
        ForEachUtf8(s, [&](const Glyph& g, int) { w += g.advance; });
        return {w, height_};
    }

    // Every face draws on the cell's baseline, Ascent() below its top.
    int LineAscent() const override {
        int a = std::max(primary_.ascent, primary_.lineAscent);
        return secondary_ ? std::max(a, secondary_->lineAscent) : a;
    }

    int LineDescent() const override {
        int d = std::max(height_ - primary_.ascent, primary_.lineDescent);
        return secondary_ ? std::max(d, secondary_->lineDescent) : d;
    }

    void Advances(std::string_view s, std::vector<int>& out) const override {
        out.clear();
        ForEach(s, [&](const Glyph& g, int) { out.push_back(g.advance); });
    }

    void Draw(Surface& dst, int x, int y, std::string_view s, u32 rgb, const std::optional<Rect>& clip) const override {
        DrawGlyphs(dst, x, y, rgb, clip, [&](auto&& f) { ForEach(s, f); });
    }

    void DrawUtf8(Surface& dst, int x, int y, std::string_view s, u32 rgb,
                  const std::optional<Rect>& clip) const override {
        DrawGlyphs(dst, x, y, rgb, clip, [&](auto&& f) { ForEachUtf8(s, f); });
    }

    void Inks(std::string_view s, std::vector<Ink>& out) const override {
        out.clear();
        int pen = 0;
        ForEach(s, [&](const Glyph& g, int ascent) {
            if (g.width > 0 && g.height > 0) out.push_back({pen + g.left, ascent - g.top, g.width, g.height, g.coverage.data()});
            pen += g.advance;
        });
    }

private:
    template <typename Walk>
    void DrawGlyphs(Surface& dst, int x, int y, u32 rgb, const std::optional<Rect>& clip, Walk&& walk) const {
        if (!dst.Valid()) return;
        Rect c = dst.Bounds();
        if (clip) c = c.Intersect(*clip);
        if (c.IsEmpty()) return;
        int pen = x;
        walk([&](const Glyph& g, int ascent) {
            int gx = pen + g.left, gy = y + ascent - g.top;
            Rect box = Rect::FromSize(gx, gy, g.width, g.height).Intersect(c);
            for (int yy = box.top; yy < box.bottom; ++yy) {
                const u8* cov = g.coverage.data() + static_cast<std::size_t>(yy - gy) * g.width;
                for (int xx = box.left; xx < box.right; ++xx) {
                    u32 a = cov[xx - gx];
                    if (a == 0) continue;
                    dst.SetPixel(xx, yy, a == 255 ? rgb : BlendText(dst.GetPixel(xx, yy), rgb, a));
                }
            }
            pen += g.advance;
        });
    }

    template <typename F>
    void ForEach(std::string_view s, F&& f) const {
        for (std::size_t i = 0; i < s.size();) {
            std::size_t n = Cp949CharLen(s, i);
            u32 cp = CodePoint(s.substr(i, n));
            i += n;
            Each(cp, f);
        }
    }

    template <typename F>
    void ForEachUtf8(std::string_view s, F&& f) const {
        for (std::size_t i = 0; i < s.size();) Each(NextUtf8(s, i), f);
    }

    template <typename F>
    void Each(u32 cp, F& f) const {
        if (cp < 0x20) {
            // Control characters take no room and draw nothing.
            static const Glyph empty;
            f(empty, primary_.ascent);
            return;
        }
        f(Resolve(cp), primary_.ascent);
    }

    // The glyph of a code point from the face that has it, found once: a
    // text is measured and drawn again and again (chat panes, lists).
    const Glyph& Resolve(u32 cp) const {
        const Glyph*& slot = cp < 128 ? ascii_[cp] : resolved_[cp];
        if (!slot) {
            SizedFace* face = &primary_;
            if (!primary_.Has(cp) && secondary_ && secondary_->Has(cp)) face = secondary_.get();
            slot = &face->Get(cp);
        }
        return *slot;
    }

    int height_;
    int weight_;
    std::string name_;
    mutable SizedFace primary_;
    mutable std::unique_ptr<SizedFace> secondary_;
    // Into the faces' glyph caches, whose entries stay where they are.
    mutable const Glyph* ascii_[128] = {};
    mutable std::unordered_map<u32, const Glyph*> resolved_;
};

}  // namespace

FontPtr CreateFont(std::string_view faceCp949, int pixelHeight, int weight) {
    if (pixelHeight < 1 || pixelHeight > 512) return nullptr;
    static std::mutex mutex;
    static std::map<std::tuple<std::string, int, int>, FontPtr> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_tuple(std::string(faceCp949), pixelHeight, weight);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto font = std::make_shared<FreeTypeFont>(pixelHeight, weight);
    FontPtr result;
    if (font->Open(Cp949ToUtf8(faceCp949))) result = font;
    cache.emplace(key, result);
    return result;
}

}  // namespace plat
