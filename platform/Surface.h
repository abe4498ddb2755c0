#pragma once
// Software surfaces and the blits, fills and 8-bit transfers drawn into them.
// Stands in for the display's off-screen surfaces and the bitmap transfers of
// the window system: every frame is composed in a 640 x 480 surface in system
// memory and handed to the display (Display.h) to be shown.
//
// Contract:
//  - A surface has a size, a pixel format and its own memory: rows of
//    Pitch() bytes, top row first. Formats: 32-bit XRGB8888 (the default) and
//    the two 16-bit formats 5-6-5 and 5-5-5. Surfaces of one frame share the
//    display's format; blits between surfaces of different formats are refused
//    (they return false and draw nothing), as the display's blitter did. Only
//    StretchHalftone and the 8-bit transfers convert.
//  - Colours are 0x00RRGGBB values. ColorToPixel truncates each channel to the
//    format's bits (5-6-5: ((c >> 8) & 0xF800) + ((c >> 5) & 0x7E0) +
//    ((c >> 3) & 0x1F)); PixelToColor widens back with the low bits zero.
//  - Colour key: a surface's source key is the raw pixel value its key colour
//    maps to, so every colour that maps to the same value is transparent too
//    (in 16-bit formats black keys out every colour whose channels are below
//    8, or 4 for the green of 5-6-5). Keyed blits skip source pixels equal to
//    the key.
//  - Rectangles exclude their right and bottom edges (Geometry.h). Unless a
//    function says otherwise, drawing is clipped to the destination surface
//    and to an optional clip rectangle in destination coordinates.
//  - Nothing here locks or waits: surfaces are plain memory, main thread only.
#include "platform/Geometry.h"
#include "platform/PaletteRows.h"
#include "platform/Types.h"

#include <cstddef>
#include <new>
#include <optional>
#include <vector>

namespace plat {

enum class PixelFormat : u8 { Xrgb8888, Rgb565, Rgb555 };

int BytesPerPixel(PixelFormat f);
int BitsPerPixel(PixelFormat f);   // 32, 16, 16
// Channel masks of the format, as the display mode reports them.
u32 RedMask(PixelFormat f);
u32 GreenMask(PixelFormat f);
u32 BlueMask(PixelFormat f);

u32 ColorToPixel(PixelFormat f, u32 rgb);
u32 PixelToColor(PixelFormat f, u32 pixel);
inline constexpr u32 Rgb(u32 r, u32 g, u32 b) { return (r << 16) | (g << 8) | b; }

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, PixelFormat format);

    // (Re)allocates; the content is black (all bits zero). False for sizes
    // below 1 or above 16384 on either axis.
    bool Create(int width, int height, PixelFormat format);
    bool Valid() const { return width_ > 0; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    int Pitch() const { return pitch_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    // Writable access to the pixels forgets the key runs (below). Once they
    // are forgotten it only reads them, so threads may write disjoint rows
    // at once of a surface that was written to before they started.
    u8* Row(int y) {
        if (keyRuns_.valid) keyRuns_.valid = false;
        return data_.data() + static_cast<std::size_t>(y) * pitch_;
    }
    const u8* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * pitch_; }
    u8* Data() {
        if (keyRuns_.valid) keyRuns_.valid = false;
        return data_.data();
    }
    const u8* Data() const { return data_.data(); }
    std::size_t ByteSize() const { return data_.size(); }

    // Sets the source colour key from a colour; nullopt removes it.
    void SetColorKey(std::optional<u32> rgb);
    bool HasColorKey() const { return hasKey_; }
    u32 ColorKeyPixel() const { return key_; }  // raw pixel value

    // Key runs: for a keyed surface whose pixels are final (a sprite frame,
    // a sky layer), finds once the spans of each row that a keyed blit must
    // look at, so that keyed blits from it copy opaque spans plainly and skip
    // what is all key. Blits draw exactly the same pixels with or without
    // them. Any later change of the pixels or of the key forgets them.
    void FindKeyRuns();
    // One span of a row: columns [begin, end); 'mixed' when it holds key
    // pixels between its opaque ones (copied keyed), else copied plainly.
    struct KeySpan {
        u16 begin, end;
        bool mixed;
    };
    bool HasKeyRuns() const { return keyRuns_.valid; }
    // With key runs: no pixel is the key (a panel's backing), so a keyed
    // blit from it is a plain copy of its rows.
    bool KeyRunsOpaque() const { return keyRuns_.valid && keyRuns_.opaque; }
    // The spans of row y, left to right (only while HasKeyRuns()).
    const KeySpan* KeySpansBegin(int y) const { return keyRuns_.spans.data() + keyRuns_.rowStart[y]; }
    const KeySpan* KeySpansEnd(int y) const { return keyRuns_.spans.data() + keyRuns_.rowStart[y + 1]; }

    // Raw pixel access; out-of-range reads give 0 and writes do nothing.
    u32 GetRaw(int x, int y) const;
    void SetRaw(int x, int y, u32 pixel);
    u32 GetPixel(int x, int y) const { return PixelToColor(format_, GetRaw(x, y)); }
    void SetPixel(int x, int y, u32 rgb) { SetRaw(x, y, ColorToPixel(format_, rgb)); }

private:
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    PixelFormat format_ = PixelFormat::Xrgb8888;
    bool hasKey_ = false;
    u32 key_ = 0;
    // Pixels start on a cache line, so that whole-vector rows of a 640-pixel
    // surface are whole lines.
    template <class T>
    struct LineAligned {
        using value_type = T;
        static constexpr std::align_val_t kAlign{64};
        LineAligned() = default;
        template <class U>
        LineAligned(const LineAligned<U>&) {}
        T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
        void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
        bool operator==(const LineAligned&) const { return true; }
    };
    std::vector<u8, LineAligned<u8>> data_;
    struct {
        bool valid = false;
        bool opaque = false;        // every row one plain span of the whole width
        std::vector<u32> rowStart;  // height + 1 offsets into spans
        std::vector<KeySpan> spans;
    } keyRuns_;
};

// Blit options.
enum BlitFlags : unsigned {
    kBlitPlain = 0,
    kBlitKeyed = 1,   // skip source pixels equal to the source's colour key
    kBlitMirror = 2,  // mirror left-right (stretch blits)
};

// Copies src's srcRect to (x, y) of dst, clipped (the source rectangle is
// cut to the source first). kBlitKeyed honours the source key.
bool Blit(Surface& dst, int x, int y, const Surface& src, const Rect& srcRect, unsigned flags = kBlitPlain,
          const std::optional<Rect>& clip = std::nullopt);

// The unclipped fast blit: copies src's (0, 0, width, height) to (x, y) when
// the whole rectangle lies inside both surfaces; otherwise draws nothing at
// all and returns false. Width or height below 1 draws nothing (true).
bool BltFast(Surface& dst, int x, int y, const Surface& src, int width, int height, bool keyed);

// Nearest-pixel stretch of srcRect onto dstRect: destination pixel (i, j) of
// the rectangle takes source pixel (srcLeft + i * srcW / dstW, srcTop + j *
// srcH / dstH), integer division; mirrored, column i takes source column
// srcRight - 1 - i * srcW / dstW. The mapping is fixed by the whole
// rectangles, then the destination is clipped (a clipped edge does not shift
// the picture). An empty rectangle draws nothing.
bool StretchBlit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect, unsigned flags,
                 const std::optional<Rect>& clip = std::nullopt);

// A filtered stretch (each destination pixel averages the source pixels its
// footprint covers; enlarging interpolates), for previews drawn at 0.7 or 1.0.
// No colour key. At scale 1.0 it is an exact copy.
bool StretchHalftone(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect,
                     const std::optional<Rect>& clip = std::nullopt);

// Fills rect (right and bottom edges excluded) with the colour, clipped.
void Fill(Surface& dst, const Rect& rect, u32 rgb, const std::optional<Rect>& clip = std::nullopt);
// Same with a raw pixel value.
void FillRaw(Surface& dst, const Rect& rect, u32 pixel, const std::optional<Rect>& clip = std::nullopt);

// A one-pixel line from 'from' to 'to' that leaves the end point out, as the
// window system's LineTo did (from == to draws nothing). Clipped per pixel.
void Line(Surface& dst, Point from, Point to, u32 rgb, const std::optional<Rect>& clip = std::nullopt);
// The outline of rect (one pixel, inside the rectangle).
void FrameRect(Surface& dst, const Rect& rect, u32 rgb, const std::optional<Rect>& clip = std::nullopt);
// The focus rectangle: every other pixel of the outline inverted (XOR), so
// drawing it twice restores the picture.
void FocusRect(Surface& dst, const Rect& rect, const std::optional<Rect>& clip = std::nullopt);

// ---- 8-bit images through a 256-colour table ----

// 256 colours as 0x00RRGGBB.
struct Palette256 {
    u32 colour[256] = {};
    // From 768 bytes of red, green, blue (sprite archives, palette sets).
    static Palette256 FromRgb(const u8* rgb768);
    // From 1024 bytes of blue, green, red, reserved (bitmap colour tables).
    static Palette256 FromBgrx(const u8* quads1024);
};

// Bytes of one row of an 8-bit image: width rounded up to a multiple of 4.
inline int Stride8(int width) { return (width + 3) & ~3; }

enum class Transfer8Mode : u8 {
    Copy,       // every pixel through the table
    SkipBlack,  // a pixel whose table colour is exactly RGB(0, 0, 0) leaves the destination unchanged
};

// Draws an 8-bit image of width x height with rows of 'stride' bytes
// (Stride8(width) for the device-independent form) at (x, y) of dst,
// clipped. Top-down: the first row in memory is the top row; bottomUp: the
// first row in memory is the bottom row (the 640 x 258 ground image).
// 'pixels' must hold stride * height bytes.
void Transfer8(Surface& dst, int x, int y, const u8* pixels, int width, int height, int stride, bool bottomUp,
               const Palette256& palette, Transfer8Mode mode = Transfer8Mode::Copy,
               const std::optional<Rect>& clip = std::nullopt);

// Transfer8 (mode Copy) for an image drawn every frame through a palette that
// seldom changes (the race ground): the palette is turned into display
// pixels once, and again only when the palette or the destination's format
// changes. Two forms: byte permutes of the table held in registers
// (PaletteRows.h), where the processor has them, and one lookup for every
// pair of source pixels in a table of all pairs. Both draw exactly what
// Transfer8 draws.
class Transfer8Cache {
public:
    enum class Form { Pairs, Permutes };
    static bool FormAvailable(Form form);
    // Of the forms this processor has, the faster one, timed once on a small
    // fixed workload (FormChoice.h) when first asked for.
    static Form FastestForm();
    // The form Draw uses (FastestForm(), unless set); false when the
    // processor lacks it.
    bool UseForm(Form form);

    // Builds the tables of a destination's format and palette, unless they
    // are the ones built last, and readies the destination for writing.
    // Draw does it first; once it has run, Draws into that destination with
    // that palette only read the cache, so draws into disjoint rows may run
    // on several threads at once.
    void Prepare(Surface& dst, const Palette256& palette);
    void Draw(Surface& dst, int x, int y, const u8* pixels, int width, int height, int stride, bool bottomUp,
              const Palette256& palette, const std::optional<Rect>& clip = std::nullopt);

private:
    void Build(PixelFormat format, const Palette256& palette);

    Form form_ = Form::Pairs;
    bool formSet_ = false;  // until UseForm or the first Draw, which takes FastestForm()
    bool valid_ = false;
    PixelFormat format_ = PixelFormat::Xrgb8888;
    Palette256 palette_;
    u32 table_[256] = {};     // the raw pixel of each index
    std::vector<u64> pairs_;  // index a | b << 8: pixel a, then pixel b, as the destination holds them
    PaletteRowTable rows_;
};

}  // namespace plat
