// Web pictures decoded by SDL2_image, after a look at the header's size.
#include "platform/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

u32 Be16(const u8* p) { return (p[0] << 8) | p[1]; }
u32 Be32(const u8* p) { return (static_cast<u32>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
u32 Le16(const u8* p) { return p[0] | (p[1] << 8); }
u32 Le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

struct Header {
    const char* type = nullptr;  // SDL_image's name of the format
    long width = 0;
    long height = 0;
};

// The size the first frame of a GIF gives: the logical screen's, and that
// of the first image descriptor after the extensions, whichever is larger
// on each side. False when no descriptor comes before the end.
bool GifSize(const u8* p, std::size_t n, Header& h) {
    if (n < 13) return false;
    h.width = Le16(p + 6);
    h.height = Le16(p + 8);
    std::size_t i = 13;
    if (p[10] & 0x80) i += 3u << ((p[10] & 7) + 1);
    while (i < n) {
        if (p[i] == 0x2C) {
            if (i + 9 > n) return false;
            h.width = std::max<long>(h.width, Le16(p + i + 5));
            h.height = std::max<long>(h.height, Le16(p + i + 7));
            return true;
        }
        if (p[i] != 0x21 || i + 2 > n) return false;
        i += 2;  // introducer and label, then sub-blocks up to an empty one
        while (i < n && p[i] != 0) i += 1 + p[i];
        ++i;
    }
    return false;
}

// A JPEG's size from its first start-of-frame segment.
bool JpegSize(const u8* p, std::size_t n, Header& h) {
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return false;
        u8 m = p[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // markers without a length
            i += 2;
            continue;
        }
        u32 len = Be16(p + i + 2);
        if (len < 2) return false;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (i + 9 > n) return false;
            h.height = Be16(p + i + 5);
            h.width = Be16(p + i + 7);
            return true;
        }
        if (m == 0xDA || m == 0xD9) return false;  // data or the end before any frame
        i += 2 + len;
    }
    return false;
}

bool ReadHeader(std::string_view bytes, Header& h, std::string& error) {
    const u8* p = reinterpret_cast<const u8*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
        h.type = "GIF";
        if (!GifSize(p, n, h)) return Fail(error, "a GIF without a picture");
    } else if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0) {
        h.type = "PNG";
        if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return Fail(error, "a PNG without its header");
        h.width = static_cast<long>(std::min<u32>(Be32(p + 16), 0x7FFFFFFF));
        h.height = static_cast<long>(std::min<u32>(Be32(p + 20), 0x7FFFFFFF));
    } else if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        h.type = "JPG";
        if (!JpegSize(p, n, h)) return Fail(error, "a JPEG without a frame");
    } else if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
        h.type = "BMP";
        u32 headerSize = Le32(p + 14);
        if (headerSize == 12) {
            h.width = Le16(p + 18);
            h.height = Le16(p + 20);
        } else {
            h.width = static_cast<s32>(Le32(p + 18));
            h.height = std::labs(static_cast<long>(static_cast<s32>(Le32(p + 22))));
        }
    } else {
        return Fail(error, "not a GIF, JPEG, PNG or BMP picture");
    }
    return true;
}

}  // namespace

bool DecodePicture(std::string_view bytes, std::size_t maxPixels, Picture& out, std::string& error) {
    out = {};
    Header h;
    if (!ReadHeader(bytes, h, error)) return false;
    if (h.width < 1 || h.height < 1 || h.width > kMaxPictureSide || h.height > kMaxPictureSide ||
        static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) > maxPixels) {
        error = "a picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels is too large";
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return Fail(error, SDL_GetError());
    SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, h.type);
    if (!decoded) return Fail(error, std::string("cannot decode: ") + IMG_GetError());
    // A colour key (a GIF's transparent colour) becomes alpha 0 in a format
    // with alpha.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb) return Fail(error, SDL_GetError());
    bool ok = argb->w > 0 && argb->h > 0 && argb->w <= kMaxPictureSide && argb->h <= kMaxPictureSide &&
              static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h) <= maxPixels;
    if (!ok) {
        error = "the picture decoded larger than its header said";
    } else if (SDL_LockSurface(argb) == 0) {
        out.width = argb->w;
        out.height = argb->h;
        out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.argb.data() + static_cast<std::size_t>(y) * out.width,
                        static_cast<const u8*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch,
                        static_cast<std::size_t>(out.width) * 4);
        SDL_UnlockSurface(argb);
    } else {
        ok = false;
        error = SDL_GetError();
    }
    SDL_FreeSurface(argb);
    return ok;
}

}  // namespace plat
