// SDL's BMP reader under the layer's own checks (Bitmap.cpp): it decodes the
// run-length encodings, the 1- and 4-bit rows, the 16-bit masks and the OS/2
// core header as the Windows loader read them.
#include "platform/Bitmap.h"

#include <SDL.h>

#include <cstring>
#include <memory>

namespace plat {

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

bool SdlFail(std::string* error) {
    if (error) *error = SDL_GetError();
    return false;
}

}  // namespace

// A paletted file fills indexed (its table as SDL read it: paletteCount is
// SDL's count, which may run past the file's own table); any other fills
// rgb, in Xrgb8888, the alpha of the file dropped as the loader drops it.
bool DecodeBmpPixels(const u8* data, std::size_t size, IndexedImage& indexed, Surface& rgb, bool& paletted,
                     std::string* error) {
    SDL_ClearError();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return SdlFail(error);
    SurfacePtr s(SDL_LoadBMP_RW(rw, 1));
    if (!s) return SdlFail(error);
    const int w = s->w, h = s->h;
    if (SDL_Palette* pal = s->format->palette) {
        if (s->format->BitsPerPixel != 8) {
            if (error) *error = "unexpected palette depth";
            return false;
        }
        IndexedImage img;
        img.width = w;
        img.height = h;
        img.paletteCount = pal->ncolors < 256 ? pal->ncolors : 256;
        for (int i = 0; i < img.paletteCount; ++i)
            img.palette.colour[i] = Rgb(pal->colors[i].r, pal->colors[i].g, pal->colors[i].b);
        const int stride = Stride8(w);
        img.pixels.assign(static_cast<std::size_t>(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(img.pixels.data() + static_cast<std::size_t>(y) * stride,
                        static_cast<const u8*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch, w);
        indexed = std::move(img);
        paletted = true;
        return true;
    }
    // The conversion copies without blending, so a pixel whose alpha is 0
    // keeps its colour.
    SurfacePtr x(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_XRGB8888, 0));
    if (!x) return SdlFail(error);
    Surface out(w, h, PixelFormat::Xrgb8888);
    for (int y = 0; y < h; ++y) {
        const u8* from = static_cast<const u8*>(x->pixels) + static_cast<std::size_t>(y) * x->pitch;
        u8* to = out.Row(y);
        for (int i = 0; i < w; ++i) {
            u32 v;
            std::memcpy(&v, from + 4 * i, 4);
            v &= 0xFFFFFF;
            std::memcpy(to + 4 * i, &v, 4);
        }
    }
    rgb = std::move(out);
    paletted = false;
    return true;
}

}  // namespace plat
