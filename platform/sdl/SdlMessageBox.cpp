// The SDL form of the system message box: a real modal box on the display.
#include "platform/Cp949.h"
#include "platform/MessageBox.h"

#include <SDL.h>

namespace plat {

namespace {

class SdlBoxBackend final : public BoxBackend {
public:
    BoxAnswer Show(BoxKind kind, const std::string& caption, const std::string& text, bool) override {
        std::string utfCaption = Cp949ToUtf8(caption);
        std::string utfText = Cp949ToUtf8(text);
        SDL_MessageBoxButtonData buttons[2];
        int count = 0;
        auto add = [&](int id, const char* label, Uint32 flags) {
            buttons[count++] = SDL_MessageBoxButtonData{flags, id, label};
        };
        switch (kind) {
        case BoxKind::Ok:
            add(0, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case BoxKind::OkCancel:
            add(0, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(1, "Cancel", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case BoxKind::YesNo:
            add(2, "Yes", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(3, "No", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        }
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.title = utfCaption.c_str();
        data.message = utfText.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int hit = -1;
        if (SDL_ShowMessageBox(&data, &hit) != 0) return ScriptedAnswer(kind);
        switch (hit) {
        case 0: return BoxAnswer::Ok;
        case 1: return BoxAnswer::Cancel;
        case 2: return BoxAnswer::Yes;
        case 3: return BoxAnswer::No;
        default:  // closed without a button: the Escape answer
            return kind == BoxKind::Ok ? BoxAnswer::Ok : kind == BoxKind::OkCancel ? BoxAnswer::Cancel : BoxAnswer::No;
        }
    }
};

}  // namespace

BoxBackend* MakeSdlBoxBackend() {
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return nullptr;
    static SdlBoxBackend backend;
    return &backend;
}

}  // namespace plat
