// The SDL form of the display and of the native event pump: one window
// showing the composed frame, and SDL events turned into the input events of
// Input.h. In an X window every key goes through the layer's own
// connection to the desktop's input method (ime/InputMethod.h), which types
// the text itself when there is none, and SDL's own input-method clients
// are kept off; on another video driver SDL's text input serves.
//
// The frame reaches the window one of two ways. Where the GL is a GPU's, a
// streaming texture that the renderer scales. Where the GL is software (a
// virtual machine, a remote desktop), its threads spent most of a core
// scaling and presenting a 640 x 480 picture: there the frame is scaled into
// the window's own picture (SDL's window surface, an X shared-memory image;
// on a screen of ten bits a channel, which SDL has no format for, an X image
// of the layer's own, sdl::WindowPicture) by the display itself. Either way
// only the rows that changed since the last frame are scaled or uploaded, and
// a frame equal to the one shown is not presented again.
// On an X server that offers a client's GL no GPU, a GL can only be
// software, and it is not loaded to learn that. Under Wayland SDL 2.26 has
// no window picture of its own: it makes one of a texture of its GL
// renderer, so there the picture way needs the GL too.
// SDL_FRAMEBUFFER_ACCELERATION, where set, chooses instead of the GL: "0" the
// window's picture, "1" the renderer. With no GL to be had and no picture of
// SDL's (ten bits a channel without GLX) the renderer is SDL's software one,
// drawing into the layer's own picture. The way taken is traced (display).
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/ime/InputMethod.h"
#include "platform/ime/KeySyms.h"
#include "platform/sdl/SdlImeKeys.h"
#include "platform/sdl/SdlScreen.h"
#include "platform/Trace.h"
#include "platform/sdl/SdlWindows.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

namespace {

class SdlDisplay;
SdlDisplay* g_active = nullptr;

Uint32 TextureFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat::Xrgb8888: return SDL_PIXELFORMAT_RGB888;
    case PixelFormat::Rgb565: return SDL_PIXELFORMAT_RGB565;
    case PixelFormat::Rgb555: return SDL_PIXELFORMAT_RGB555;
    }
    return SDL_PIXELFORMAT_RGB888;
}

// What SDL_FRAMEBUFFER_ACCELERATION asks for: the window's picture (false),
// the renderer (true), or nothing (the GL decides).
std::optional<bool> AskedForRenderer() {
    // The environment's, not the hint the display sets itself (InitVideo).
    const char* hint = SDL_getenv(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (!hint || !*hint) return std::nullopt;
    const std::string h = Cp949AsciiLower(hint);
    return !(h == "0" || h == "false" || h == "software");
}

// Whether the renderer draws with the processor: SDL's own software renderer,
// or a GL that names itself a software rasteriser.
bool DrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if (!(info.flags & SDL_RENDERER_ACCELERATED) || std::strcmp(info.name, "software") == 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current on this thread once it is made.
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string n = Cp949AsciiLower(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}

// Rows [top, bottom) of a frame; none when top == bottom.
struct Rows {
    int top = 0, bottom = 0;
    bool Empty() const { return top >= bottom; }
    void Add(Rows r) {
        if (r.Empty()) return;
        if (Empty()) *this = r;
        else *this = {std::min(top, r.top), std::max(bottom, r.bottom)};
    }
};

// The rows from the first to the last where two frames of one size and
// format differ.
Rows ChangedRows(const Surface& a, const Surface& b) {
    const std::size_t bytes = static_cast<std::size_t>(a.Width()) * BytesPerPixel(a.Format());
    Rows r{0, a.Height()};
    while (r.top < r.bottom && std::memcmp(a.Row(r.top), b.Row(r.top), bytes) == 0) ++r.top;
    while (r.bottom > r.top && std::memcmp(a.Row(r.bottom - 1), b.Row(r.bottom - 1), bytes) == 0) --r.bottom;
    return r;
}

class SdlEvents final : public NativeEvents {
public:
    explicit SdlEvents(SdlDisplay& display) : display_(display) { wakeType_ = SDL_RegisterEvents(1); }
    int Pump() override;
    void Wait(std::uint32_t ms) override { SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, 1u << 30))); }
    void Wake() override {
        if (wakeType_ == static_cast<Uint32>(-1) || wakePending_.exchange(true)) return;
        SDL_Event e{};
        e.type = wakeType_;
        SDL_PushEvent(&e);
    }

private:
    SdlDisplay& display_;
    Uint32 wakeType_ = static_cast<Uint32>(-1);
    std::atomic<bool> wakePending_{false};
    friend class SdlDisplay;
};

class SdlDisplay final : public Display {
public:
    SdlDisplay() : events_(*this) {}
    ~SdlDisplay() override { Close(); }

    using Display::Open;
    bool Open(std::string_view title, bool windowed, const WindowOptions& options) override {
        Close();
        title_ = std::string(title);
        windowed_ = windowed;
        options_ = options;
        if (options_.frame.cx < 1 || options_.frame.cy < 1) options_.frame = {640, 480};
        // The window is made on the screen SDL knows; once it is there, the
        // server's own (SdlScreen.h) places it where they differ.
        const sdl::Screen known = SdlScreen(0);
        factor_ = FactorFor(known.usable);
        // Hidden until the way to show frames is chosen: SDL's accelerated
        // renderer replaces the window it is given by one of its own kind,
        // and a window shown at once would flash up and go, the player's
        // first sight of the game a window that closes.
        Uint32 flags = SDL_WINDOW_HIDDEN | (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (options_.borderless) flags |= SDL_WINDOW_BORDERLESS;
        if (topmost_) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        Ask(options_.frame);
        if (!MakeWindow(flags) || !ChooseWay(flags)) {
            Close();
            return false;
        }
        TraceWay();
        whole_ = true;
        haveScreen_ = false;
        ReadScreen();
        if (windowed && !(screen_ == known)) FitWindow(false);
        if (!windowed) CoverScreen();
        if (sdl::WatchScreen(window_)) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_ShowWindow(window_);
        SDL_StopTextInput();
        UseArrow();
        ApplyCursor();
        g_active = this;
        // The desktop's input method through the layer's own connection
        // where the window is an X one (ime/InputMethod.h): its key events
        // come from the X events SDL hands over.
        if (!ime_ && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
            ime_ = std::make_unique<ime::InputMethod>(GetInput());
        if (ime_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        GetInput().SetTextInputHook(&SdlDisplay::TextInputHook);
        GetInput().SetEndCompositionHook(&SdlDisplay::EndCompositionHook);
        MainLoop().SetNativeEvents(&events_);
        return true;
    }

    void Close() override {
        if (g_active == this) {
            g_active = nullptr;
            GetInput().SetTextInputHook(nullptr);
            GetInput().SetEndCompositionHook(nullptr);
            if (MainLoop().GetNativeEvents() == &events_) MainLoop().SetNativeEvents(nullptr);
        }
        DropRenderer();
        picture_.Release();
        if (window_) SDL_DestroyWindow(window_);
        if (arrow_) SDL_FreeCursor(arrow_);
        arrow_ = nullptr;
        window_ = nullptr;
        pictureOf_ = nullptr;
        pictureSize_ = {};
    }

    bool IsOpen() const override { return window_ != nullptr; }

    bool SetWindowed(bool windowed) override {
        windowed_ = windowed;
        if (!window_) return false;
        // The screen of the window as it stands: the one full screen covers,
        // the one a window comes back on.
        ReadScreen();
        if (SDL_SetWindowFullscreen(window_, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
        if (windowed) FitWindow(false);
        else CoverScreen();
        Repaint();
        return true;
    }
    bool IsWindowed() const override { return windowed_; }

    WindowOptions Options() const override { return options_; }

    bool SetFrameSize(Size frame) override {
        if (frame.cx < 1 || frame.cy < 1) return false;
        options_.frame = frame;
        if (!window_) return false;
        // SDL keeps the top-left corner when only the size changes.
        if (windowed_) {
            Ask(frame);
            SDL_SetWindowSize(window_, frame.cx * factor_, frame.cy * factor_);
        }
        Repaint();
        return true;
    }

    Rect WindowRect() const override {
        if (!window_) return {};
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        return Rect::FromSize(x, y, w, h);
    }

    bool SetTopmost(bool topmost) override {
        topmost_ = topmost;
        if (!window_) return true;
        SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
        // Either way the window ends at the top of its band, shown.
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        return true;
    }
    bool IsTopmost() const override { return topmost_; }

    void SetTitle(std::string_view title) override {
        title_ = std::string(title);
        if (window_) SDL_SetWindowTitle(window_, Cp949ToUtf8(title_).c_str());
    }
    std::string Title() const override { return title_; }

    bool Present(const Surface& frame) override {
        if (!frame.Valid()) return false;
        if (last_.Width() != frame.Width() || last_.Height() != frame.Height() || last_.Format() != frame.Format()) {
            last_.Create(frame.Width(), frame.Height(), frame.Format());
            std::memcpy(last_.Data(), frame.Data(), frame.ByteSize());
            whole_ = true;
        } else {
            const Rows rows = ChangedRows(last_, frame);
            if (!rows.Empty())
                std::memcpy(last_.Row(rows.top), frame.Row(rows.top),
                            static_cast<std::size_t>(rows.bottom - rows.top) * frame.Pitch());
            pending_.Add(rows);
        }
        return Show();
    }

    const Surface* LastFrame() const override { return last_.Valid() ? &last_ : nullptr; }

    bool ReadBack(Surface& out) override {
        if (!window_ || !last_.Valid()) return false;
        if (!renderer_ || rendererCanvas_) {
            // As the X server shows it, so that rows never put there are seen;
            // elsewhere the window's picture as drawn.
            if (!Show()) return false;
            if (sdl::ReadWindowPicture(window_, out)) return true;
            SDL_Surface* shown = picture_.Get(window_);
            return shown && out.Create(shown->w, shown->h, PixelFormat::Xrgb8888) &&
                   SDL_ConvertPixels(shown->w, shown->h, shown->format->format, shown->pixels, shown->pitch,
                                     SDL_PIXELFORMAT_RGB888, out.Data(), out.Pitch()) == 0;
        }
        // The renderer's picture is read from its back buffer, drawn again.
        if (!DrawTexture()) return false;
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || !out.Create(w, h, PixelFormat::Xrgb8888)) return false;
        return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, out.Data(), out.Pitch()) == 0;
    }

    bool ReadBackStored(std::vector<u32>& pixels, Size& size, DisplayMode& layout) override {
        if (!window_ || !last_.Valid()) return false;
        // The GL's window shows whatever it last presented, a whole frame
        // each time: presented again here, as ReadBack draws it again.
        if (renderer_ && !rendererCanvas_) whole_ = true;
        return Show() && sdl::ReadWindowPixels(window_, pixels, size, layout);
    }

    int ShowCursor(bool show) override {
        cursor_ += show ? 1 : -1;
        ApplyCursor();
        return cursor_;
    }
    int CursorCount() const override { return cursor_; }

    Size DesktopSize() const override {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {640, 480};
        return {m.w, m.h};
    }

    DisplayMode Mode() const override {
        if (auto forced = ForcedMode()) return *forced;
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {};
        DisplayMode mode;
        // SDL names no format for X's depth 30 (ten bits a channel) nor for
        // the colour-mapped depths; the server itself tells them apart.
        if (m.format == SDL_PIXELFORMAT_UNKNOWN && sdl::ServerMode(mode)) return mode;
        int bpp = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        SDL_PixelFormatEnumToMasks(m.format, &bpp, &r, &g, &b, &a);
        // Bits as stored: X's depth 24 is four bytes a pixel and its depth 15
        // (5-5-5) two, as the game's display counts them.
        mode.bits = SDL_BYTESPERPIXEL(m.format) == 3 ? 24 : SDL_BYTESPERPIXEL(m.format) * 8;
        mode.redMask = r;
        mode.greenMask = g;
        mode.blueMask = b;
        return mode;
    }

    bool IsNull() const override { return false; }

    // Window coordinates -> frame coordinates.
    Point ToFrame(int x, int y) const {
        int w = 0, h = 0;
        if (window_) SDL_GetWindowSize(window_, &w, &h);
        Size frame = FrameSize();
        return OutputToFrame({x, y}, FrameLayout({w, h}, windowed_, frame), frame);
    }

    Uint32 WindowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    SDL_Window* Window() const { return window_; }

    // The size mouse positions map to: the frame shown, else the options'.
    Size FrameSize() const { return last_.Valid() ? Size{last_.Width(), last_.Height()} : options_.frame; }

    // The window's picture was lost or moved (uncovered, resized, shown
    // again): all of it again.
    void Repaint() {
        whole_ = true;
        if (last_.Valid()) Show();
    }

    // After a map, an expose or a size change the picture must fit the size
    // the X server gives the window, which is what it shows. SDL's own size
    // can be left behind by a window manager's stale notice (evilwm's, for
    // a window resized while it was unmapped): a picture drawn for that size
    // would show its top-left corner. The one lag that is expected is a size
    // asked for here that the server has not reached yet; it is waited for.
    void FollowServer() {
        if (!window_ || !windowed_) return;
        Size server;
        if (!sdl::ServerWindowSize(window_, server)) return;
        if (server == asked_) askedReached_ = true;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (server == Size{w, h} || (!askedReached_ && Size{w, h} == asked_)) return;
        asked_ = server;
        askedReached_ = true;
        // The same size asked again changes nothing on the server; SDL takes
        // it as the window's and remakes what it draws into.
        SDL_SetWindowSize(window_, server.cx, server.cy);
    }

private:
    // A window size about to be asked of the server, for a frame size.
    void Ask(Size frame) {
        asked_ = {frame.cx * factor_, frame.cy * factor_};
        askedReached_ = false;
    }

    bool MakeWindow(Uint32 flags) {
        window_ = SDL_CreateWindow(Cp949ToUtf8(title_).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options_.frame.cx * factor_, options_.frame.cy * factor_, flags);
        return window_ != nullptr;
    }

    // The renderer, or the window's own picture where the renderer would
    // draw in software anyway (see the top of the file).
    bool ChooseWay(Uint32 flags) {
        const std::optional<bool> asked = AskedForRenderer();
        // The GL is learnt with the first window: it stays for the process.
        static std::optional<bool> softwareGl;
        if (!asked && !softwareGl) {
            if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
                // An X server that gives a client's GL no GPU (a virtual
                // machine's, a remote desktop's, Xvfb) has only a software
                // one: the picture way then loads no GL at all, which would
                // stay in the process (Mesa's software GL is some 50 MB).
                if (!sdl::ServerMayAccelerateGl()) softwareGl = true;
            } else {
                // Elsewhere (Wayland) SDL makes a window's picture a texture
                // of its GL renderer: the GL is loaded either way, and is
                // held for the process, so that the renderer tried here and
                // dropped does not unload it only for the picture to load it
                // again (a library unloaded leaves what it allocated to
                // frames of an address that later holds anything).
                static const bool held = SDL_GL_LoadLibrary(nullptr) == 0;
                (void)held;
            }
        }
        if (asked.value_or(!softwareGl.value_or(false))) {
            MakeRenderer();
            if (renderer_ && !asked && !softwareGl) {
                softwareGl = DrawsInSoftware(renderer_);
                if (*softwareGl) {
                    // The renderer's window is of its GL's kind (its visual
                    // may carry alpha); the picture goes to a plain one.
                    DropRenderer();
                    SDL_DestroyWindow(window_);
                    window_ = nullptr;
                    if (!MakeWindow(flags)) return false;
                }
            }
        }
        if (renderer_) return true;
        if (picture_.Get(window_)) return true;
        // A window system that gives no picture of a window's own.
        MakeRenderer();
        return renderer_ != nullptr;
    }

    void MakeRenderer() {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        // Neither a GL nor a picture of SDL's to draw into (a screen of ten
        // bits a channel without GLX): SDL's software renderer draws into
        // the window's own picture, put on the window as it presents.
        if (!renderer_) RenderIntoPicture();
    }

    bool RenderIntoPicture() {
        SDL_Surface* canvas = picture_.Get(window_);
        renderer_ = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
        if (!renderer_) return false;
        // Kept while the renderer draws into it, whatever the picture does.
        ++canvas->refcount;
        rendererCanvas_ = canvas;
        return true;
    }

    void DropRenderer() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (rendererCanvas_) SDL_FreeSurface(rendererCanvas_);
        texture_ = nullptr;
        renderer_ = nullptr;
        rendererCanvas_ = nullptr;
    }

    // Which way frames reach the window (the tests of each way check that
    // they ran it): "picture" into SDL's window surface or the layer's own
    // X image, or "renderer" and SDL's name of it (and the picture it
    // draws into, where it draws into the window's picture).
    void TraceWay() {
        if (!renderer_) {
            trace::Event("display", {"picture", picture_.OwnImage() ? "ximage" : "surface"});
            return;
        }
        SDL_RendererInfo info{};
        const char* name = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "unknown";
        if (!rendererCanvas_) trace::Event("display", {"renderer", name});
        else trace::Event("display", {"renderer", name, picture_.OwnImage() ? "ximage" : "surface"});
    }

    bool DrawTexture() {
        // The window's own picture is made again at a new size: the
        // renderer drawing into the old one goes with it.
        if (rendererCanvas_ && picture_.Get(window_) != rendererCanvas_) {
            DropRenderer();
            if (!RenderIntoPicture()) return false;
        }
        Rows upload = pending_;
        if (!texture_ || texW_ != last_.Width() || texH_ != last_.Height() || texFormat_ != last_.Format()) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, TextureFormat(last_.Format()), SDL_TEXTUREACCESS_STREAMING,
                                         last_.Width(), last_.Height());
            if (!texture_) return false;
            texW_ = last_.Width();
            texH_ = last_.Height();
            texFormat_ = last_.Format();
            upload = {0, last_.Height()};
        }
        if (whole_) upload = {0, last_.Height()};
        if (!upload.Empty()) {
            const SDL_Rect rows{0, upload.top, last_.Width(), upload.bottom - upload.top};
            if (SDL_UpdateTexture(texture_, &rows, last_.Row(upload.top), last_.Pitch()) != 0) return false;
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        Rect r = FrameLayout({w, h}, windowed_, {last_.Width(), last_.Height()});
        // Whole factors keep the pixels sharp; the full-screen fit may not be whole.
        bool whole = r.Width() % last_.Width() == 0 && r.Height() % last_.Height() == 0;
        SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        // Only the bars beside a letterboxed picture need clearing; a picture
        // that fills the window (the windowed case) covers every pixel.
        if (r.left > 0 || r.top > 0 || r.Width() < w || r.Height() < h) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        SDL_Rect dst{r.left, r.top, r.Width(), r.Height()};
        return SDL_RenderCopy(renderer_, texture_, nullptr, &dst) == 0;
    }

    // Scales the changed rows (all of them after a change of the window)
    // into the window's picture and puts what changed on the screen.
    bool DrawPicture() {
        SDL_Surface* out = picture_.Get(window_);
        if (!out) return false;
        if (out != pictureOf_ || out->w != pictureSize_.cx || out->h != pictureSize_.cy) {
            pictureOf_ = out;
            pictureSize_ = {out->w, out->h};
            whole_ = true;
        }
        const int fw = last_.Width(), fh = last_.Height();
        const Rect r = FrameLayout({out->w, out->h}, windowed_, {fw, fh});
        if (r.IsEmpty()) return false;
        const int bpp = out->format->BytesPerPixel;
        // The frame in the picture's format: itself, or its rows converted.
        const bool convert = out->format->format != TextureFormat(last_.Format());
        const int stagedPitch = fw * bpp;
        if (convert && (staged_.size() != static_cast<std::size_t>(stagedPitch) * fh || stagedFrom_ != last_.Format() ||
                        stagedTo_ != out->format->format)) {
            staged_.assign(static_cast<std::size_t>(stagedPitch) * fh, 0);
            stagedFrom_ = last_.Format();
            stagedTo_ = out->format->format;
            whole_ = true;
        }
        const Rows rows = whole_ ? Rows{0, fh} : pending_;
        const u8* src = last_.Data();
        int srcPitch = last_.Pitch();
        if (convert) {
            u8* to = staged_.data() + static_cast<std::size_t>(rows.top) * stagedPitch;
            if (SDL_ConvertPixels(fw, rows.bottom - rows.top, TextureFormat(last_.Format()), last_.Row(rows.top),
                                  last_.Pitch(), out->format->format, to, stagedPitch) != 0)
                return false;
            src = staged_.data();
            srcPitch = stagedPitch;
        }
        // Only the bars beside a letterboxed picture need clearing.
        if (whole_ && (r.left > 0 || r.top > 0 || r.Width() < out->w || r.Height() < out->h))
            SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
        SDL_Rect changed{r.left, r.top, r.Width(), r.Height()};
        const int k = r.Width() / fw;
        if (k >= 1 && r.Width() == fw * k && r.Height() == fh * k) {
            // A window smaller than its frame (a tiling window manager, a
            // small screen, the launcher's window cut before its next frame)
            // shows the frame's centre, as the renderer's copy does.
            const Rect done = ScaleWhole(static_cast<u8*>(out->pixels), out->pitch, {out->w, out->h}, {r.left, r.top},
                                         src, srcPitch, bpp, fw, rows.top, rows.bottom, k);
            if (done.IsEmpty() && !whole_) return true;
            changed = {done.left, done.top, done.Width(), done.Height()};
        } else {
            // The full-screen fit that is not whole (1440 x 1080 on the
            // common 1920 x 1080 screen): filtered at four bytes a pixel,
            // else the nearest pixel, and like the whole factor only the
            // rows the changed ones reach; a compositing window manager
            // redraws what the window puts, so a turning car must not cost
            // the whole screen.
            const Rect done = StretchRows(static_cast<u8*>(out->pixels), out->pitch, {out->w, out->h}, r, src, srcPitch,
                                          {fw, fh}, bpp, rows.top, rows.bottom, true);
            if (done.IsEmpty() && !whole_) return true;
            changed = {done.left, done.top, done.Width(), done.Height()};
        }
        return whole_ ? picture_.Put(nullptr, 0) : picture_.Put(&changed, 1);
    }

    // Puts the last frame on the window, unless the window shows it already.
    // A window that is not shown (unmapped, minimised) is given nothing: the
    // frame waits, and the map that shows the window again repaints it whole.
    bool Show() {
        if (!window_ || !last_.Valid()) return false;
        if (!whole_ && pending_.Empty()) return true;
        if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return true;
        if (renderer_) {
            if (!DrawTexture()) return false;
            SDL_RenderPresent(renderer_);
            if (rendererCanvas_ && !picture_.Put(nullptr, 0)) return false;
        } else if (!DrawPicture()) {
            return false;
        }
        whole_ = false;
        pending_ = {};
        return true;
    }

    void ApplyCursor() { SDL_ShowCursor(cursor_ >= 0 ? SDL_ENABLE : SDL_DISABLE); }

    // The window's pointer is the arrow, with or without a window manager.
    // SDL's default pointer leaves it to X, which gives the root window's
    // unless a window manager's frame has one of its own (evilwm's has none);
    // the server draws the root's not at all until some window has defined a
    // pointer, and then as a cross: no pointer in the lobby until the race had
    // hidden and shown it, a cross after.
    void UseArrow() {
        if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (arrow_) SDL_SetCursor(arrow_);
    }

    // Full screen draws for the size of the window's screen: the window must
    // have it, with or without a window manager to give it.
    void CoverScreen() { sdl::CoverScreenIfUnmanaged(window_, screen_.bounds); }

    // The screen of SDL's display of that index, as SDL read it.
    static sdl::Screen SdlScreen(int index) {
        sdl::Screen s;
        if (SDL_GetDisplayBounds(index, &s.bounds) != 0) s.bounds = {0, 0, 1280, 1024};
        if (SDL_GetDisplayUsableBounds(index, &s.usable) != 0) s.usable = s.bounds;
        return s;
    }

    // The screen the window is on now: the X server's, else SDL's display's.
    sdl::Screen CurrentScreen() const {
        const Rect r = WindowRect();
        sdl::Screen s;
        if (sdl::ScreenOf(window_, {r.left, r.top, r.Width(), r.Height()}, s)) return s;
        return SdlScreen(window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0);
    }

    // Reads the screen the window is on; true when it is another than the
    // one the window was last fitted to (each such screen is traced).
    bool ReadScreen() {
        const sdl::Screen now = CurrentScreen();
        if (haveScreen_ && now == screen_) return false;
        screen_ = now;
        haveScreen_ = true;
        const SDL_Rect& b = now.bounds;
        trace::Event("desktop", {std::to_string(b.x), std::to_string(b.y), std::to_string(b.w), std::to_string(b.h)});
        return true;
    }

    // The options' factor, else the largest whole one with which the frame
    // and the window's caption fit the usable area.
    int FactorFor(const SDL_Rect& usable) const {
        if (options_.scale > 0) return options_.scale;
        return WholeFactor({usable.w, usable.h - (options_.borderless ? 0 : 40)}, options_.frame);
    }

    // The window at the factor for its screen, where it was if it still
    // lies wholly on the screen's usable part (keepPlace), else centred on
    // it (its top-left corner on it, on a screen smaller than the window).
    // A place kept is not asked again: a window manager that takes the
    // place SDL asks for the frame as the window's own (evilwm) would move
    // the window by its border at each change.
    void FitWindow(bool keepPlace) {
        factor_ = FactorFor(screen_.usable);
        const int w = options_.frame.cx * factor_, h = options_.frame.cy * factor_;
        const SDL_Rect& u = screen_.usable;
        int x = 0, y = 0, oldW = 0, oldH = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &oldW, &oldH);
        const SDL_Rect place{x, y, w, h};
        SDL_Rect on{};
        const bool move = !keepPlace || !SDL_IntersectRect(&place, &u, &on) || !SDL_RectEquals(&on, &place);
        if (w != oldW || h != oldH || !keepPlace) {
            Ask(options_.frame);
            SDL_SetWindowSize(window_, w, h);
        }
        if (move) SDL_SetWindowPosition(window_, u.x + std::max(0, (u.w - w) / 2), u.y + std::max(0, (u.h - h) / 2));
    }

public:
    // The screen changed (its size, its monitors, its work area): full
    // screen covers it again and a window takes the factor that fits it and
    // stays on it. The picture and the pointer's mapping follow once the
    // server reports the window's new size (a size change repaints).
    void FollowScreen() {
        if (!window_ || !ReadScreen()) return;
        if (windowed_) FitWindow(true);
        else CoverScreen();
    }

private:

    static void TextInputHook(bool active, const Rect& caret, bool composes) {
        SdlDisplay* d = g_active;
        if (!d || !d->window_) {
            if (!active) SDL_StopTextInput();
            return;
        }
        d->textWanted_ = active;
        if (active) {
            int w = 0, h = 0;
            SDL_GetWindowSize(d->window_, &w, &h);
            Size f = d->FrameSize();
            Rect l = FrameLayout({w, h}, d->windowed_, f);
            if (!l.IsEmpty()) {
                d->textRect_ = {l.left + caret.left * l.Width() / f.cx, l.top + caret.top * l.Height() / f.cy,
                                std::max(1, caret.Width() * l.Width() / f.cx),
                                std::max(1, caret.Height() * l.Height() / f.cy)};
                d->haveTextRect_ = true;
            }
        }
        if (d->ime_) {
            // The input method places its candidate window on the screen.
            int x = 0, y = 0;
            SDL_GetWindowPosition(d->window_, &x, &y);
            const SDL_Rect& r = d->textRect_;
            d->ime_->SetWanted(active, Rect::FromSize(x + r.x, y + r.y, r.w, r.h), composes);
        }
        d->FollowTextInput();
    }

    static bool EndCompositionHook() {
        SdlDisplay* d = g_active;
        if (!d || !d->ime_) return false;
        const bool asked = d->ime_->EndComposition();
        d->FollowTextInput();
        return asked;
    }

public:
    ime::InputMethod* Ime() const { return ime_.get(); }

    // SDL's own text input is on while text is wanted where the layer has no
    // connection of its own (another video driver). Never in an X window,
    // even while the input method is gone: SDL's clients of IBus and fcitx
    // wait on them and drop the keys IBus hands back, and the layer types
    // the text itself meanwhile.
    void FollowTextInput() {
        const bool sdlText = textWanted_ && !ime_;
        if (sdlText) {
            if (haveTextRect_) SDL_SetTextInputRect(&textRect_);
            if (!SDL_IsTextInputActive()) SDL_StartTextInput();
        } else if (SDL_IsTextInputActive()) {
            SDL_StopTextInput();
        }
    }

private:

    SdlEvents events_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The window's own picture the renderer draws into, where it does.
    SDL_Surface* rendererCanvas_ = nullptr;
    int texW_ = 0, texH_ = 0;
    PixelFormat texFormat_ = PixelFormat::Xrgb8888;
    // Without a renderer: the window's picture, the one last drawn into, and
    // the frame converted to its format where the two differ.
    sdl::WindowPicture picture_;
    const SDL_Surface* pictureOf_ = nullptr;
    Size pictureSize_;
    std::vector<u8> staged_;
    PixelFormat stagedFrom_ = PixelFormat::Xrgb8888;
    Uint32 stagedTo_ = 0;
    Surface last_;
    // The rows of the last frame the window does not show yet; all of them
    // when the window's picture must be drawn whole.
    Rows pending_;
    bool whole_ = true;
    std::string title_;
    bool windowed_ = true;
    bool topmost_ = false;
    WindowOptions options_;
    int factor_ = 1;
    // The screen the window was last fitted to.
    sdl::Screen screen_;
    bool haveScreen_ = false;
    // The window size last asked of the server, and whether the server has
    // given the window that size since.
    Size asked_;
    bool askedReached_ = false;
    int cursor_ = 0;
    SDL_Cursor* arrow_ = nullptr;
    // Text input: wanted by the window layer, at that caret (window pixels).
    std::unique_ptr<ime::InputMethod> ime_;
    bool textWanted_ = false;
    bool haveTextRect_ = false;
    SDL_Rect textRect_{};
};

MouseButton ButtonOf(Uint8 b) {
    if (b == SDL_BUTTON_RIGHT) return MouseButton::Right;
    if (b == SDL_BUTTON_MIDDLE) return MouseButton::Middle;
    return MouseButton::Left;
}

int SdlEvents::Pump() {
    Input& in = GetInput();
    ime::InputMethod* im = display_.Ime();
    int count = 0;
    SDL_Event e;
    // The X key event of the SDL key event that follows it.
    ime::KeyStroke xkey;
    bool haveX = false;
    bool screenChanged = false;
    while (SDL_PollEvent(&e)) {
        if (e.type == wakeType_) {
            wakePending_ = false;
            continue;
        }
        if (e.type == SDL_SYSWMEVENT) {
            if (e.syswm.msg) haveX = sdl::ImeKeyOf(*e.syswm.msg, xkey);
            // One change of the screen comes as several events.
            if (e.syswm.msg && sdl::IsScreenChange(*e.syswm.msg)) screenChanged = true;
            continue;
        }
        ++count;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const u8 dik = DikFromHidUsage(e.key.keysym.scancode);
            const bool down = e.type == SDL_KEYDOWN;
            if (im && haveX && xkey.release == !down) {
                xkey.dik = dik;
                xkey.repeat = e.key.repeat != 0;
                im->Key(xkey);
            } else {
                in.FeedKey(dik, down, e.key.repeat != 0);
            }
            haveX = false;
            break;
        }
        case SDL_TEXTINPUT:
            in.FeedText(ime::TypedToCp949(e.text.text));
            break;
        case SDL_TEXTEDITING:
            in.FeedComposition(ime::TypedToCp949(e.edit.text));
            break;
        case SDL_MOUSEMOTION:
            in.FeedMouseMove(display_.ToFrame(e.motion.x, e.motion.y), e.motion.xrel, e.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT ||
                e.button.button == SDL_BUTTON_MIDDLE)
                in.FeedMouseButton(ButtonOf(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                                   display_.ToFrame(e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (notches) in.FeedWheel(notches * 120);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.windowID != display_.WindowId()) break;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                in.FeedFocus(true);
                if (im) im->SetWindowFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // What the input method commits on losing the focus goes
                // where it was typed, before the window hears of the loss.
                if (im) im->SetWindowFocus(false);
                in.FeedFocus(false);
                break;
            case SDL_WINDOWEVENT_CLOSE: in.FeedClose(); break;
            case SDL_WINDOWEVENT_MOVED: in.FeedWindowMoved(display_.WindowRect()); break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                display_.FollowServer();
                display_.Repaint();
                break;
            default: break;
            }
            break;
        default:
            break;
        }
    }
    if (screenChanged) display_.FollowScreen();
    if (im) im->Pump();
    in.ReleaseHeldKeys();
    return count;
}

}  // namespace

namespace sdl {

// SDL's video start makes its own client of the input method (SDL_IM_MODULE
// "fcitx" fcitx5's, else IBus's, at the address IBUS_ADDRESS names or the
// daemon's address file gives) and waits on its answers: an input method
// that takes the connection and never answers would hold the start for
// 25 s. In an X window the layer speaks to the input method itself, so
// SDL's client is given an address that leads nowhere while the video
// starts; the environment is the program's again after.
static bool InitVideoWithoutSdlInputMethod() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && std::strstr(driver, "wayland")) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    struct Kept {
        const char* name;
        std::optional<std::string> value;
    } kept[] = {{"SDL_IM_MODULE", {}}, {"IBUS_ADDRESS", {}}};
    for (Kept& k : kept)
        if (const char* v = SDL_getenv(k.name)) k.value = v;
    SDL_setenv("SDL_IM_MODULE", "ibus", 1);
    SDL_setenv("IBUS_ADDRESS", "/nonexistent/pdrome-no-ibus", 1);
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    for (const Kept& k : kept) {
        if (k.value) SDL_setenv(k.name, k.value->c_str(), 1);
        else unsetenv(k.name);
    }
    return ok;
}

bool InitVideo() {
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return false;
    static const bool ok = [] {
        // The program decides what a close or a signal means; SDL must not
        // turn them into a quit of its own.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        if (!InitVideoWithoutSdlInputMethod()) return false;
        // A window's own picture on X11 is a shared-memory image; SDL would
        // otherwise make it a texture of the GL, software or not. The
        // environment's value, where set, still wins.
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        return true;
    }();
    return ok;
}

SDL_Window* MainWindow() { return g_active ? g_active->Window() : nullptr; }

void RepaintMainWindow() {
    if (g_active) g_active->Repaint();
}

}  // namespace sdl

Display* MakeSdlDisplay() {
    if (!sdl::InitVideo()) return nullptr;
    // Never destroyed: at exit the main loop it is installed on may be gone.
    static SdlDisplay* display = new SdlDisplay;
    return display;
}

}  // namespace plat
