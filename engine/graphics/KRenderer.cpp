#include "engine/graphics/KRenderer.h"

#include "engine/graphics/KGroundFill.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The channel table of a 5-5-5 display, which the renderer starts with.
void ResetChannels(KRenderer::Channel* ch) {
    ch[0] = {10, 3};
    ch[1] = {5, 3};
    ch[2] = {0, 3};
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

KRenderer::KRenderer()
    : ground_(static_cast<std::size_t>(kGroundWidth) * kGroundHeight, 2),
      groundTexture_(static_cast<std::size_t>(kGroundTextureSize) * kGroundTextureSize, 0) {
    ResetChannels(channels_);
    std::memset(groundColors_, 0, sizeof groundColors_);
}

KRenderer::~KRenderer() { Release(); }

void KRenderer::Release() {
    ready_ = false;
    renderTarget_ = plat::Surface();
    for (auto& f : fonts_) f.reset();
    textFont_.reset();
    texts_.clear();
}

bool KRenderer::ModeServed() {
    plat::DisplayMode mode = plat::GetDisplay().Mode();
    if (plat::FormatForMode(mode)) return true;
    // Each refusal ends the start-up: its box, and its line on standard
    // error for a player who started the game from a terminal.
    if (mode.bits == 24) {
        plat::ShowFailureBox("Kistu Error Message System",
                             "24bit mode does not support. 16bit mode or 32bit mode change screen of window.");
    } else if (mode.bits <= 8) {
        plat::ShowFailureBox("Plinker Drome", plat::KR("윈도우 화면을 16비트이상으로 바꾸어주시기 바랍니다."));
    } else {
        // The depths no pixel format exists for (stored in 9 to 15, 17 to
        // 23, 25 to 31 or more than 32 bits) need one of the two served.
        plat::ShowFailureBox("Plinker Drome", plat::KR("윈도우 화면을 16비트 또는 32비트로 바꾸어주시기 바랍니다."));
    }
    return false;
}

bool KRenderer::Init(void* window, u8 windowed, int width, int height, const char* faceCp949) {
    Release();
    window_ = window;
    // The frame is 640 x 480 whatever the caller asks: the whole client draws in that space.
    (void)width;
    (void)height;
    width_ = kWidth;
    height_ = kHeight;
    stride_ = (width_ + 3) & ~3;
    windowed_ = windowed ? 1 : 0;

    plat::Display& display = plat::GetDisplay();
    if (!ModeServed()) {
        Release();
        return false;
    }
    std::optional<plat::PixelFormat> fmt = plat::FormatForMode(display.Mode());
    format_ = *fmt;
    depth_ = plat::BitsPerPixel(format_);
    is565_ = format_ == plat::PixelFormat::Rgb555 ? 0 : 1;

    // The display surfaces are the platform display's window. A display
    // that cannot show one ends the start-up as a refused depth does: the
    // game would run unseen.
    if (!display.IsNull() && !display.IsOpen() && !display.Open(display.Title(), windowed_ != 0)) {
        plat::ShowFailureBox("Plinker Drome", "Display device create failed!!");
        Release();
        return false;
    }
    if (display.IsOpen() && display.IsWindowed() != (windowed_ != 0) && !display.SetWindowed(windowed_ != 0)) {
        Release();
        return false;
    }

    std::unique_ptr<plat::Surface> rt = CreateSurface(kWidth, kHeight, 1, 0x000000);
    if (!rt) {
        Release();
        return false;
    }
    renderTarget_ = std::move(*rt);

    const std::string face = faceCp949 ? faceCp949 : "";
    fonts_[kFont11] = plat::CreateFont(face, 11, 400);
    fonts_[kFont12] = plat::CreateFont(face, 12, 400);
    fonts_[kFont14] = plat::CreateFont(face, 14, 400);
    fonts_[kFont14Bold] = plat::CreateFont(face, 14, 700);
    textFont_ = fonts_[kFont12];
    // The fastest forms of the frame's drawing on this processor, chosen
    // now (a few milliseconds, once a run) rather than in the first race frame.
    ChosenGroundFillPath();
    plat::Transfer8Cache::FastestForm();
    plat::WrappedLayers8::Preferred();
    ready_ = true;
    return true;
}

bool KRenderer::SetWindowed(u8 windowed) {
    windowed_ = windowed ? 1 : 0;
    plat::Display& display = plat::GetDisplay();
    // Surfaces are plain memory: sprite surfaces, the render target and the
    // fonts are untouched by the switch.
    if (!display.IsOpen()) return true;
    return display.SetWindowed(windowed_ != 0);
}

std::unique_ptr<plat::Surface> KRenderer::CreateSurface(int width, int height, u8 systemMemory, u32 colourKey) {
    (void)systemMemory;  // every surface is system memory here
    auto s = std::make_unique<plat::Surface>();
    if (!s->Create(width, height, format_)) return nullptr;
    if (colourKey != kNoColorKey) {
        s->SetColorKey(colourKey & 0xFFFFFF);
        colorKeyValue_ = s->ColorKeyPixel();
    }
    return s;
}

bool KRenderer::UploadImage(plat::Surface* surface, const u8* pixels, const u8* palette768, int width, int height) {
    if (!surface || !pixels || !palette768 || width < 1 || height < 1) return true;
    plat::Transfer8(*surface, 0, 0, pixels, width, height, plat::Stride8(width), false,
                    plat::Palette256::FromRgb(palette768));
    // Uploaded images are sprite frames, sky layers and the minimap, drawn
    // keyed every frame and never changed but by another upload.
    if (surface->HasColorKey()) surface->FindKeyRuns();
    return true;
}

bool KRenderer::Blt(const plat::Surface* surface, const int src[4], const int dst[4], u8 mirror) {
    if (!surface || !ready_) return true;
    const long long srcW = static_cast<long long>(src[2]) - src[0];
    const long long srcH = static_cast<long long>(src[3]) - src[1];
    const long long dstW = static_cast<long long>(dst[2]) - dst[0];
    const long long dstH = static_cast<long long>(dst[3]) - dst[1];
    if (dstW < 1 || dstH < 1) return true;

    long long cutL = dst[0] < 0 ? -static_cast<long long>(dst[0]) : 0;
    long long cutR = dst[2] >= kWidth ? static_cast<long long>(dst[2]) - kWidth : 0;
    long long cutT = dst[1] < 0 ? -static_cast<long long>(dst[1]) : 0;
    long long cutB = dst[3] >= kHeight ? static_cast<long long>(dst[3]) - kHeight : 0;

    long long d[4] = {dst[0] + cutL, dst[1] + cutT, dst[2] - cutR, dst[3] - cutB};
    auto scaleCut = [](long long cut, long long s, long long dd) { return s == dd ? cut : cut * s / dd; };
    long long sl = scaleCut(cutL, srcW, dstW), sr = scaleCut(cutR, srcW, dstW);
    long long st = scaleCut(cutT, srcH, dstH), sb = scaleCut(cutB, srcH, dstH);
    // Mirrored, the destination's left edge shows the source's right edge, so
    // the horizontal cuts come off the opposite sides of the source.
    if (mirror) std::swap(sl, sr);
    long long s[4] = {src[0] + sl, src[1] + st, src[2] - sr, src[3] - sb};
    if (d[2] <= d[0] || d[3] <= d[1] || s[2] <= s[0] || s[3] <= s[1]) return true;

    auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); };
    plat::Rect dr{toInt(d[0]), toInt(d[1]), toInt(d[2]), toInt(d[3])};
    plat::Rect sr2{toInt(s[0]), toInt(s[1]), toInt(s[2]), toInt(s[3])};
    // A source rectangle outside its surface was refused by the blitter.
    if (sr2.left < 0 || sr2.top < 0 || sr2.right > surface->Width() || sr2.bottom > surface->Height()) return true;
    // The common case of the race (scale 1, not mirrored) needs no stretch.
    if (!mirror && dr.Width() == sr2.Width() && dr.Height() == sr2.Height())
        plat::Blit(renderTarget_, dr.left, dr.top, *surface, sr2, plat::kBlitKeyed);
    else
        plat::StretchBlit(renderTarget_, dr, *surface, sr2, plat::kBlitKeyed | (mirror ? unsigned{plat::kBlitMirror} : 0u));
    return true;
}

bool KRenderer::BltFast(const plat::Surface* surface, int width, int height, int x, int y, u8 colourKeyed) {
    if (!surface || !ready_ || width < 1 || height < 1) return true;
    plat::BltFast(renderTarget_, x, y, *surface, width, height, colourKeyed != 0);
    return true;
}

bool KRenderer::DrawLayers(int x, int y, int width, int height, const plat::WrappedLayer8* layers, int count,
                           const plat::Palette256& palette, u32 keyColour) {
    return ready_ && plat::WrappedLayers8::Preferred() &&
           layers_.Draw(renderTarget_, x, y, width, height, layers, count, palette, keyColour);
}

void KRenderer::FillRect(const int rect[4], u32 colour) {
    if (!ready_) return;
    // 639 and 479, not 640 and 480: the last column and row are never filled.
    int l = ClampInt(rect[0], 0, kWidth - 1), r = ClampInt(rect[2], 0, kWidth - 1);
    int t = ClampInt(rect[1], 0, kHeight - 1), b = ClampInt(rect[3], 0, kHeight - 1);
    if (r - l < 1 || b - t < 1) return;
    plat::Fill(renderTarget_, {l, t, r, b}, colour & 0xFFFFFF);
}

void KRenderer::DrawLine(int x1, int y1, int x2, int y2, u32 colour) {
    if (!ready_) return;
    const u32 pixel = plat::ColorToPixel(format_, colour & 0xFFFFFF);
    const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
    const int sx = dx < 0 ? -1 : (dx > 0 ? 1 : 0), sy = dy < 0 ? -1 : (dy > 0 ? 1 : 0);
    const long long ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    long long x = x1, y = y1, err = 0;
    // Callers keep both ends on screen; a pixel off the frame is dropped all the same.
    auto plot = [&] {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            renderTarget_.SetRaw(static_cast<int>(x), static_cast<int>(y), pixel);
    };
    if (ax > ay) {
        for (long long i = 0; i <= ax; ++i) {
            plot();
            x += sx;
            err += ay;
            if (err > ax) {
                y += sy;
                err -= ax;
            }
        }
    } else {
        for (long long i = 0; i <= ay; ++i) {
            plot();
            y += sy;
            err += ax;
            if (err > 0) {
                x += sx;
                err -= ay;
            }
        }
    }
}

void KRenderer::BlitGround() { BlitGroundRows(0, kGroundHeight); }

void KRenderer::PrepareGroundTransfer() {
    if (ready_) groundTransfer_.Prepare(renderTarget_, plat::Palette256::FromBgrx(groundColors_));
}

void KRenderer::BlitGroundRows(int rowBegin, int rowEnd) {
    if (!ready_ || rowEnd <= rowBegin) return;
    // Stored bottom row first: row r is screen row kHorizon + kGroundHeight - 1 - r.
    const plat::Rect rows{0, kHorizon + kGroundHeight - rowEnd, kWidth, kHorizon + kGroundHeight - rowBegin};
    groundTransfer_.Draw(renderTarget_, 0, kHorizon, ground_.data(), kGroundWidth, kGroundHeight, kGroundWidth, true,
                         plat::Palette256::FromBgrx(groundColors_), rows);
}

void KRenderer::ClearGround() {
    // Bottom-up: the last 48 rows in memory are the 48 rows just below the horizon.
    const std::size_t rows = 48;
    std::memset(ground_.data() + (kGroundHeight - rows) * kGroundWidth, 1, rows * kGroundWidth);
}

bool KRenderer::Present() {
    if (!ready_) return false;
    plat::Display& display = plat::GetDisplay();
    if (!display.IsOpen() && !display.Open(display.Title(), windowed_ != 0)) return false;
    return display.Present(renderTarget_);
}

bool KRenderer::SaveScreenshot(const char* path) {
    // What the display shows, as the picture read from the visible surface:
    // the lobby's screens take their shots while the render target holds
    // only the last race frame. Composed frames only, never the desktop under
    // the window; before anything was shown, the render target.
    if (!ready_ || !path) return false;
    const plat::Surface* shown = plat::GetDisplay().LastFrame();
    if (shown && shown->Width() == kWidth && shown->Height() == kHeight) return plat::SaveBmp24(path, *shown);
    return plat::SaveBmp24(path, renderTarget_);
}

namespace {

// The passes of a text style, in drawing order.
int StylePasses(int style, u32 colour, plat::TextPicture::Pass* out) {
    int n = 0;
    if (style == KRenderer::kTextOutline8) {
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox)
                if (ox || oy) out[n++] = {ox, oy, 0x000000};
    } else if (style == KRenderer::kTextShadow) {
        out[n++] = {1, 1, 0x000000};
    } else if (style == KRenderer::kTextOutline4) {
        out[n++] = {0, -1, 0x000000};
        out[n++] = {0, 1, 0x000000};
        out[n++] = {-1, 0, 0x000000};
        out[n++] = {1, 0, 0x000000};
    }
    out[n++] = {0, 0, colour & 0xFFFFFF};
    return n;
}

}  // namespace

void KRenderer::UseTextPictures(bool on) {
    textPictures_ = on;
    texts_.clear();
}

const plat::TextPicture* KRenderer::TextPictureOf(const char* text, u32 colour, int style) {
    const plat::Font* font = textFont_.get();
    const std::size_t length = std::strlen(text);
    KeptText* oldest = nullptr;
    for (KeptText& k : texts_) {
        if (k.font == font && k.style == style && k.colour == colour && k.picture.Format() == format_ &&
            k.text.size() == length && std::memcmp(k.text.data(), text, length) == 0) {
            k.used = ++textClock_;
            return &k.picture;
        }
        if (!oldest || k.used < oldest->used) oldest = &k;
    }
    KeptText* k = oldest;
    if (texts_.size() < kTextPictures) k = &texts_.emplace_back();
    plat::TextPicture::Pass passes[9];
    const int n = StylePasses(style, colour, passes);
    k->font = font;
    k->style = style;
    k->colour = colour;
    k->text.assign(text, length);
    k->used = ++textClock_;
    k->picture.Build(*font, k->text, passes, n, format_);
    return &k->picture;
}

void KRenderer::DrawText(int x, int y, const char* textCp949, u32 colour, int fontSize, int style) {
    if (!ready_ || !textCp949) return;
    if (fontSize == 11) textFont_ = fonts_[kFont11];
    else if (fontSize == 12) textFont_ = fonts_[kFont12];
    else if (fontSize == 14) textFont_ = fonts_[kFont14];
    if (!textFont_) return;
    if (textPictures_) {
        TextPictureOf(textCp949, colour & 0xFFFFFF, style)->Draw(renderTarget_, x, y, renderTarget_.Bounds());
        return;
    }
    plat::Canvas canvas(&renderTarget_);
    canvas.SelectFont(textFont_);
    canvas.SetBkMode(plat::BkMode::Transparent);
    plat::TextPicture::Pass passes[9];
    const int n = StylePasses(style, colour, passes);
    for (int i = 0; i < n; ++i) {
        canvas.SetTextColor(passes[i].rgb);
        canvas.TextOut(x + passes[i].dx, y + passes[i].dy, textCp949);
    }
}
