// Web pictures decoded by the formats' own libraries: giflib, libpng and
// libjpeg-turbo; BMP by the layer's BMP reader. Each picture's size is
// checked before its pixels are given room.
#include "platform/Bitmap.h"
#include "platform/Picture.h"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plat {

namespace {

bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

bool SizeFits(long width, long height, std::size_t maxPixels, std::string& error) {
    if (width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= maxPixels)
        return true;
    return Fail(error, "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large");
}

bool Starts(std::string_view bytes, std::string_view signature) { return bytes.substr(0, signature.size()) == signature; }

// ---- GIF: the first frame on its logical screen ----

struct GifSource {
    const u8* data;
    std::size_t size;
    std::size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int wanted) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), src->size - src->at);
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* g) const { DGifCloseFile(g, nullptr); }
};

bool DecodeGif(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error) {
    GifSource src{reinterpret_cast<const u8*>(bytes.data()), bytes.size()};
    int code = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, &ReadGif, &code));
    if (!gif) return Fail(error, std::string("not a GIF: ") + GifErrorString(code));
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return Fail(error, "a GIF cut before its picture");
        if (record == TERMINATE_RECORD_TYPE) return Fail(error, "a GIF without a picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int kind = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &kind, &ext) == GIF_ERROR) return Fail(error, "a GIF's extension cut");
            GraphicsControlBlock gcb;
            if (kind == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 &&
                DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            while (ext)
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return Fail(error, "a GIF's extension cut");
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return Fail(error, "a GIF's picture cut");
        break;
    }
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1) return Fail(error, "a GIF without colours");
    if (d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1) return Fail(error, "a GIF's picture without a size");
    // A frame that reaches past the logical screen widens it, as browsers
    // show it.
    const long width = std::max<long>(gif->SWidth, static_cast<long>(d.Left) + d.Width);
    const long height = std::max<long>(gif->SHeight, static_cast<long>(d.Top) + d.Height);
    if (!SizeFits(width, height, maxPixels, error)) return false;
    Picture p;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.argb.assign(static_cast<std::size_t>(p.width) * p.height, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    // Interlaced rows come in four passes.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = d.Interlace ? kStart[pass] : 0; row < d.Height; row += d.Interlace ? kStep[pass] : 1) {
            if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return Fail(error, "a GIF's picture cut");
            u32* dst = p.argb.data() + static_cast<std::size_t>(d.Top + row) * p.width + d.Left;
            for (int x = 0; x < d.Width; ++x) {
                const int i = line[static_cast<std::size_t>(x)];
                if (i == transparent) continue;
                // An index past the colour table shows black.
                const GifColorType c = i < map->ColorCount ? map->Colors[i] : GifColorType{0, 0, 0};
                dst[x] = 0xFF000000u | (u32{c.Red} << 16) | (u32{c.Green} << 8) | c.Blue;
            }
        }
    }
    out = std::move(p);
    return true;
}

// ---- PNG ----
//
// Read row by row with libpng's own transforms, the ones its simplified API
// sets for 8-bit BGRA (palette and transparency expanded, gray to colour,
// the file's gamma to sRGB, 16 bits scaled, an opaque alpha where the file
// has none) and its interlace handling: this libpng's simplified reader
// mixes the passes of a 16-bit interlaced file.

struct PngSource {
    const u8* data;
    std::size_t size;
    std::size_t at = 0;
};

struct PngErrors {
    std::string message;
};

void ReadPngBytes(png_structp png, png_bytep out, std::size_t wanted) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (wanted > src->size - src->at) png_error(png, "the file ends early");
    std::memcpy(out, src->data + src->at, wanted);
    src->at += wanted;
}

[[noreturn]] void PngError(png_structp png, png_const_charp why) {
    static_cast<PngErrors*>(png_get_error_ptr(png))->message = why;
    png_longjmp(png, 1);
}

// Warnings are dropped: what they report (a damaged ancillary chunk, say)
// is passed over and the picture shows, as browsers show it.
void PngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The header and then the pixels of rows, each step under its own jump
// back: nothing here owns memory that a jump would leak.
bool PngHeader(PngReader& r, long& width, long& height) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_info(r.png, r.info);
    width = static_cast<long>(png_get_image_width(r.png, r.info));
    height = static_cast<long>(png_get_image_height(r.png, r.info));
    return true;
}

bool PngPixels(PngReader& r, png_bytepp rows, std::size_t rowBytes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_structp png = r.png;
    const png_byte bits = png_get_bit_depth(png, r.info);
    const png_byte type = png_get_color_type(png, r.info);
    png_set_expand(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    // The file's gamma (or sRGB when it gives none; linear for 16 bits)
    // to sRGB, alpha kept as the file has it.
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, bits == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    if (bits == 16) png_set_scale_16(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, r.info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, r.info);
    if (png_get_rowbytes(png, r.info) != rowBytes) png_error(png, "unexpected row size");
    // What follows the pixels is not read: a file cut after them shows.
    png_read_image(png, rows);
    return true;
}

bool DecodePng(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error) {
    PngSource src{reinterpret_cast<const u8*>(bytes.data()), bytes.size()};
    PngErrors errors;
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, &PngError, &PngWarning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.info) return Fail(error, "no PNG decoder");
    png_set_read_fn(r.png, &src, &ReadPngBytes);
    // A chunk's length is the file's word, and libpng allocates what a text
    // chunk says it holds (up to 2 GB) before it finds the file ends. The
    // chunks a picture does not need (texts, times, ...) are skipped unread.
    static constexpr png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0tIME\0eXIf\0sPLT\0hIST\0pCAL\0sCAL\0oFFs\0pHYs\0sTER\0";
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 12);
    long width = 0, height = 0;
    if (!PngHeader(r, width, height)) return Fail(error, "not a PNG: " + errors.message);
    if (!SizeFits(width, height, maxPixels, error)) return false;
    Picture p;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    // Blue, green, red, alpha in memory: 0xAARRGGBB words on this machine.
    p.argb.resize(static_cast<std::size_t>(p.width) * p.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        u32* row = p.argb.data() + static_cast<std::size_t>(y) * p.width;
        rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(row);
    }
    if (!PngPixels(r, rows.data(), static_cast<std::size_t>(p.width) * 4))
        return Fail(error, "cannot decode the PNG: " + errors.message);
    out = std::move(p);
    return true;
}

// ---- JPEG ----

struct JpegCloser {
    void operator()(void* h) const { tjDestroy(h); }
};

bool DecodeJpeg(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error) {
    std::unique_ptr<void, JpegCloser> h(tjInitDecompress());
    if (!h) return Fail(error, "no JPEG decoder");
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colours = 0;
    if (tjDecompressHeader3(h.get(), data, size, &width, &height, &subsampling, &colours) != 0)
        return Fail(error, std::string("not a JPEG: ") + tjGetErrorStr2(h.get()));
    if (!SizeFits(width, height, maxPixels, error)) return false;
    Picture p;
    p.width = width;
    p.height = height;
    p.argb.resize(static_cast<std::size_t>(width) * height);
    // Print's CMYK (and its YCCK form) comes as ink values, which the
    // decoder gives but cannot turn into colours.
    const bool cmyk = colours == TJCS_CMYK || colours == TJCS_YCCK;
    // A picture cut short or with a damaged stretch shows what was read, as
    // a browser shows it; only a stop at the start fails.
    if (tjDecompress2(h.get(), data, size, reinterpret_cast<unsigned char*>(p.argb.data()), width, 0, height,
                      cmyk ? TJPF_CMYK : TJPF_BGRA, 0) != 0 &&
        tjGetErrorCode(h.get()) != TJERR_WARNING)
        return Fail(error, std::string("cannot decode the JPEG: ") + tjGetErrorStr2(h.get()));
    if (cmyk) {
        // Stored inverted (255 is no ink), as Adobe's tools write it and as
        // browsers read every CMYK JPEG: each colour is what its ink and the
        // black leave of the white.
        for (u32& px : p.argb) {
            u8 ink[4];
            std::memcpy(ink, &px, 4);
            auto leave = [&](u8 c) { return (u32{c} * ink[3] + 127) / 255; };
            px = (leave(ink[0]) << 16) | (leave(ink[1]) << 8) | leave(ink[2]);
        }
    }
    for (u32& px : p.argb) px |= 0xFF000000u;
    out = std::move(p);
    return true;
}

// ---- BMP ----

bool DecodeBmp(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error) {
    // The size the header gives, checked before the reader makes room.
    const auto* b = reinterpret_cast<const u8*>(bytes.data());
    if (bytes.size() < 26) return Fail(error, "a BMP cut in its header");
    auto le16 = [&](std::size_t at) { return static_cast<long>(b[at] | (b[at + 1] << 8)); };
    auto le32 = [&](std::size_t at) {
        return static_cast<long>(static_cast<s32>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                                  (static_cast<u32>(b[at + 3]) << 24)));
    };
    const bool core = le32(14) == 12;
    const long width = core ? le16(18) : le32(18);
    const long height = core ? le16(20) : std::labs(le32(22));
    if (!SizeFits(width, height, maxPixels, error)) return false;
    Surface s;
    if (!ReadBmp(b, bytes.size(), PixelFormat::Xrgb8888, s, &error)) return false;
    Picture p;
    p.width = s.Width();
    p.height = s.Height();
    p.argb.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.argb[static_cast<std::size_t>(y) * p.width + x] = 0xFF000000u | s.GetPixel(x, y);
    out = std::move(p);
    return true;
}

}  // namespace

bool DecodePicture(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error) {
    out = {};
    if (Starts(bytes, "GIF87a") || Starts(bytes, "GIF89a")) return DecodeGif(bytes, maxPixels, out, error);
    if (Starts(bytes, "\x89PNG\r\n\x1A\n")) return DecodePng(bytes, maxPixels, out, error);
    if (Starts(bytes, "\xFF\xD8\xFF")) return DecodeJpeg(bytes, maxPixels, out, error);
    if (Starts(bytes, "BM")) return DecodeBmp(bytes, maxPixels, out, error);
    return Fail(error, "not a GIF, JPEG, PNG or BMP picture");
}

}  // namespace plat
