// The SDL form of the system message box: a window of its own showing the
// box as the platform's text layer draws it, and a loop that waits for the
// answer. SDL's own boxes are not used: on X11 they draw with the server's
// core fonts, which most desktops lack for Korean.
//
// The box draws into its window's own picture (sdl::WindowPicture): SDL's
// window surface, which SDL shows through a renderer of its own where
// SDL_FRAMEBUFFER_ACCELERATION asks for one, else the layer's own X image
// (ten bits a channel, where SDL has no surface). The way taken is traced
// (sysbox).
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/SystemBoxPicture.h"
#include "platform/Trace.h"
#include "platform/sdl/SdlWindows.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace plat {

namespace {

// The window an event is for, 0 for events of no window.
Uint32 WindowOf(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

bool IsInput(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
    }
}

class BoxWindow {
public:
    BoxWindow(BoxKind kind, const std::string& caption, const std::string& text, bool owned) : picture_(kind, text) {
        const Size size = picture_.GetSize();
        SDL_Window* owner = owned ? sdl::MainWindow() : nullptr;
        int x = static_cast<int>(SDL_WINDOWPOS_CENTERED), y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
        if (owner) {
            int ox = 0, oy = 0, ow = 0, oh = 0;
            SDL_GetWindowPosition(owner, &ox, &oy);
            SDL_GetWindowSize(owner, &ow, &oh);
            x = ox + (ow - size.cx) / 2;
            y = oy + (oh - size.cy) / 2;
        }
        window_ = SDL_CreateWindow(Cp949ToUtf8(caption).c_str(), x, y, size.cx, size.cy,
                                   owner ? SDL_WINDOW_SKIP_TASKBAR : 0);
        if (!window_) return;
        if (!shown_.Get(window_)) {
            // A window the player would see empty, waiting for an answer.
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return;
        }
        TraceWay();
        if (owner) SDL_SetWindowModalFor(window_, owner);
        SDL_RaiseWindow(window_);
        id_ = SDL_GetWindowID(window_);
    }
    ~BoxWindow() {
        shown_.Release();
        if (window_) SDL_DestroyWindow(window_);
    }
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    bool Valid() const { return window_ != nullptr; }

    BoxAnswer Run() {
        Present();
        std::vector<SDL_Event> kept;
        while (!answer_) {
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, 250)) continue;
            Uint32 w = WindowOf(e);
            if (w == id_) {
                Handle(e);
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                sdl::RepaintMainWindow();
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
                // The owner cannot be closed while its box waits.
            } else if (!IsInput(e)) {
                kept.push_back(e);  // wake-ups, key releases, focus changes: for the main loop
            }
        }
        for (SDL_Event& e : kept) SDL_PushEvent(&e);
        return *answer_;
    }

private:
    // The ways put each 8-bit channel on a screen of ten bits differently
    // (the layer's own widening, or SDL's GL's): the box tests check each
    // way they ran. "picture", then "ximage", or "surface" and the name of
    // the renderer SDL shows its surface through, where it uses one.
    void TraceWay() {
        if (shown_.OwnImage()) {
            trace::Event("sysbox", {"picture", "ximage"});
            return;
        }
        // SDL makes such a surface a texture of a renderer it gives the
        // window, the one SDL_GetRenderer answers for it.
        const char* name = nullptr;
        if (SDL_Renderer* renderer = SDL_GetRenderer(window_)) {
            SDL_RendererInfo info{};
            name = SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "unknown";
        }
        if (name) trace::Event("sysbox", {"picture", "surface", name});
        else trace::Event("sysbox", {"picture", "surface"});
    }

    void Present() {
        picture_.Draw(frame_, pressed_, focused_);
        SDL_Surface* out = shown_.Get(window_);
        if (!out) return;
        if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
        // A window manager may give the box less room than its picture: the
        // picture's top-left then, where its clicks are read.
        SDL_ConvertPixels(std::min(frame_.Width(), out->w), std::min(frame_.Height(), out->h), SDL_PIXELFORMAT_RGB888,
                          frame_.Data(), frame_.Pitch(), out->format->format, out->pixels, out->pitch);
        if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
        shown_.Put(nullptr, 0);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) answer_ = picture_.EscapeAnswer();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Present();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            down_ = picture_.ButtonAt({e.button.x, e.button.y});
            if (down_ >= 0) {
                pressed_ = focused_ = down_;
                Present();
            }
            break;
        case SDL_MOUSEMOTION:
            if (down_ >= 0) {
                int now = picture_.ButtonAt({e.motion.x, e.motion.y}) == down_ ? down_ : -1;
                if (now != pressed_) {
                    pressed_ = now;
                    Present();
                }
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || down_ < 0) break;
            if (picture_.ButtonAt({e.button.x, e.button.y}) == down_) answer_ = picture_.ButtonAnswer(down_);
            down_ = pressed_ = -1;
            Present();
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE: answer_ = picture_.ButtonAnswer(focused_); break;
            case SDLK_ESCAPE: answer_ = picture_.EscapeAnswer(); break;
            case SDLK_TAB:
            case SDLK_RIGHT:
            case SDLK_LEFT: {
                int n = picture_.ButtonCount();
                bool back = e.key.keysym.sym == SDLK_LEFT || (e.key.keysym.mod & KMOD_SHIFT);
                focused_ = (focused_ + (back ? n - 1 : 1)) % n;
                Present();
                break;
            }
            default: break;
            }
            break;
        default:
            break;
        }
    }

    SystemBoxPicture picture_;
    SDL_Window* window_ = nullptr;
    sdl::WindowPicture shown_;
    Uint32 id_ = 0;
    Surface frame_;
    int pressed_ = -1;
    int focused_ = 0;
    int down_ = -1;
    std::optional<BoxAnswer> answer_;
};

class SdlBoxBackend final : public BoxBackend {
public:
    BoxAnswer Show(BoxKind kind, const std::string& caption, const std::string& text, bool owned) override {
        BoxWindow box(kind, caption, text, owned);
        if (!box.Valid()) {
            // The display went away: the terminal is all that is left.
            WriteFailure(caption, text);
            return ScriptedAnswer(kind);
        }
        return box.Run();
    }
};

}  // namespace

BoxBackend* MakeSdlBoxBackend() {
    if (!sdl::InitVideo()) return nullptr;
    static SdlBoxBackend backend;
    return &backend;
}

}  // namespace plat
