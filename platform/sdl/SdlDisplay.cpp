// The SDL form of the display and of the native event pump: one window, a
// streaming texture of the composed frame, and SDL events turned into the
// input events of Input.h.
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/sdl/SdlWindows.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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
        SDL_Rect usable{0, 0, 1280, 1024};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        // Leave room for the window's caption when choosing the factor.
        factor_ = options_.scale > 0 ? options_.scale
                                     : WholeFactor({usable.w, usable.h - (options_.borderless ? 0 : 40)}, options_.frame);
        // Hidden until the renderer is made: SDL's accelerated renderer
        // replaces the window it is given by one of its own kind, and a
        // window shown at once would flash up and go, the player's first
        // sight of the game a window that closes.
        Uint32 flags = SDL_WINDOW_HIDDEN | (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (options_.borderless) flags |= SDL_WINDOW_BORDERLESS;
        if (topmost_) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        window_ = SDL_CreateWindow(Cp949ToUtf8(title_).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options_.frame.cx * factor_, options_.frame.cy * factor_, flags);
        if (!window_) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            Close();
            return false;
        }
        if (!windowed) CoverScreen();
        SDL_ShowWindow(window_);
        SDL_StopTextInput();
        ApplyCursor();
        g_active = this;
        GetInput().SetTextInputHook(&SdlDisplay::TextInputHook);
        MainLoop().SetNativeEvents(&events_);
        return true;
    }

    void Close() override {
        if (g_active == this) {
            g_active = nullptr;
            GetInput().SetTextInputHook(nullptr);
            if (MainLoop().GetNativeEvents() == &events_) MainLoop().SetNativeEvents(nullptr);
        }
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    bool IsOpen() const override { return window_ != nullptr; }

    bool SetWindowed(bool windowed) override {
        windowed_ = windowed;
        if (!window_) return false;
        if (SDL_SetWindowFullscreen(window_, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
        if (windowed) {
            SDL_SetWindowSize(window_, options_.frame.cx * factor_, options_.frame.cy * factor_);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        } else {
            CoverScreen();
        }
        if (last_.Valid()) Show();
        return true;
    }
    bool IsWindowed() const override { return windowed_; }

    WindowOptions Options() const override { return options_; }

    bool SetFrameSize(Size frame) override {
        if (frame.cx < 1 || frame.cy < 1) return false;
        options_.frame = frame;
        if (!window_) return false;
        // SDL keeps the top-left corner when only the size changes.
        if (windowed_) SDL_SetWindowSize(window_, frame.cx * factor_, frame.cy * factor_);
        if (last_.Valid()) Show();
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
        if (last_.Width() != frame.Width() || last_.Height() != frame.Height() || last_.Format() != frame.Format())
            last_.Create(frame.Width(), frame.Height(), frame.Format());
        std::memcpy(last_.Data(), frame.Data(), frame.ByteSize());
        return Show();
    }

    const Surface* LastFrame() const override { return last_.Valid() ? &last_ : nullptr; }

    bool ReadBack(Surface& out) override {
        if (!renderer_ || !last_.Valid() || !Draw()) return false;
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || !out.Create(w, h, PixelFormat::Xrgb8888)) return false;
        return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, out.Data(), out.Pitch()) == 0;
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
        int bpp = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        SDL_PixelFormatEnumToMasks(m.format, &bpp, &r, &g, &b, &a);
        DisplayMode mode;
        mode.bits = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : bpp;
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

    void Repaint() {
        if (last_.Valid()) Show();
    }

private:
    bool Draw() {
        if (!texture_ || texW_ != last_.Width() || texH_ != last_.Height() || texFormat_ != last_.Format()) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, TextureFormat(last_.Format()), SDL_TEXTUREACCESS_STREAMING,
                                         last_.Width(), last_.Height());
            if (!texture_) return false;
            texW_ = last_.Width();
            texH_ = last_.Height();
            texFormat_ = last_.Format();
        }
        if (SDL_UpdateTexture(texture_, nullptr, last_.Data(), last_.Pitch()) != 0) return false;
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

    bool Show() {
        if (!renderer_) return false;
        if (!Draw()) return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    void ApplyCursor() { SDL_ShowCursor(cursor_ >= 0 ? SDL_ENABLE : SDL_DISABLE); }

    // Full screen draws for the size of the window's display: the window must
    // have it, with or without a window manager to give it.
    void CoverScreen() {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) == 0)
            sdl::CoverScreenIfUnmanaged(window_, bounds);
    }

    static void TextInputHook(bool active, const Rect& caret) {
        if (!active) {
            SDL_StopTextInput();
            return;
        }
        if (g_active && g_active->window_) {
            int w = 0, h = 0;
            SDL_GetWindowSize(g_active->window_, &w, &h);
            Size f = g_active->FrameSize();
            Rect l = FrameLayout({w, h}, g_active->windowed_, f);
            if (!l.IsEmpty()) {
                SDL_Rect r{l.left + caret.left * l.Width() / f.cx, l.top + caret.top * l.Height() / f.cy,
                           std::max(1, caret.Width() * l.Width() / f.cx), std::max(1, caret.Height() * l.Height() / f.cy)};
                SDL_SetTextInputRect(&r);
            }
        }
        SDL_StartTextInput();
    }

    SdlEvents events_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    PixelFormat texFormat_ = PixelFormat::Xrgb8888;
    Surface last_;
    std::string title_;
    bool windowed_ = true;
    bool topmost_ = false;
    WindowOptions options_;
    int factor_ = 1;
    int cursor_ = 0;
};

// Typed text to CP949 one character at a time, so a character CP949 lacks
// becomes one '?' rather than one per UTF-8 byte.
std::string TypedToCp949(const char* utf8) {
    std::string out;
    std::string_view s(utf8);
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, s.size() - i);
        std::string one = Utf8ToCp949(s.substr(i, n));
        bool lost = one.empty() || (one.find('?') != std::string::npos && s.substr(i, n) != "?");
        out += lost ? std::string("?") : one;
        i += n;
    }
    return out;
}

MouseButton ButtonOf(Uint8 b) {
    if (b == SDL_BUTTON_RIGHT) return MouseButton::Right;
    if (b == SDL_BUTTON_MIDDLE) return MouseButton::Middle;
    return MouseButton::Left;
}

int SdlEvents::Pump() {
    Input& in = GetInput();
    int count = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == wakeType_) {
            wakePending_ = false;
            continue;
        }
        ++count;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            in.FeedKey(DikFromHidUsage(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT:
            in.FeedText(TypedToCp949(e.text.text));
            break;
        case SDL_TEXTEDITING:
            in.FeedComposition(TypedToCp949(e.edit.text));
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
            case SDL_WINDOWEVENT_FOCUS_GAINED: in.FeedFocus(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: in.FeedFocus(false); break;
            case SDL_WINDOWEVENT_CLOSE: in.FeedClose(); break;
            case SDL_WINDOWEVENT_MOVED: in.FeedWindowMoved(display_.WindowRect()); break;
            case SDL_WINDOWEVENT_EXPOSED: display_.Repaint(); break;
            default: break;
            }
            break;
        default:
            break;
        }
    }
    in.ReleaseHeldKeys();
    return count;
}

}  // namespace

namespace sdl {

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
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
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
