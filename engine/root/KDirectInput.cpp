#include "engine/root/KDirectInput.h"

#include "platform/Debug.h"
#include "platform/Input.h"

KDirectInput::~KDirectInput() {
    // Mouse first, then the keyboard, as the devices were released.
    if (mouse_) plat::GetInput().UnacquireMouse();
    if (keyboard_) plat::GetInput().UnacquireKeyboard();
}

bool KDirectInput::Init(void* instance, void* window) {
    instance_ = instance;
    window_ = window;
    return SetUpKeyboard() && SetUpMouse();
}

bool KDirectInput::SetUpKeyboard() {
    // The platform's keyboard always exists; only the acquisition can fail
    // (no focus), and a later poll acquires again.
    keyboard_ = true;
    plat::GetInput().AcquireKeyboard();
    plat::DebugOut("DirectInput Keyboard Create Successful!!!\n");
    return true;
}

bool KDirectInput::SetUpMouse() {
    mouse_ = true;
    plat::GetInput().AcquireMouse();
    plat::DebugOut("DirectInput Mouse Create Successful!!!\n");
    return true;
}

void KDirectInput::AcquireKeyboard(u8 acquire) {
    if (!keyboard_) return;
    if (acquire) plat::GetInput().AcquireKeyboard();
    else plat::GetInput().UnacquireKeyboard();
}

void KDirectInput::AcquireMouse(u8 acquire) {
    if (!mouse_) return;
    if (acquire) plat::GetInput().AcquireMouse();
    else plat::GetInput().UnacquireMouse();
}

void KDirectInput::Poll() {
    PollKeyboard();
    PollMouse();
}

void KDirectInput::PollKeyboard() {
    if (!keyboard_) return;
    plat::Input& in = plat::GetInput();
    u8 state[256];
    if (in.ReadKeyboard(state) != plat::ReadResult::Ok) {
        in.AcquireKeyboard();
        // A keyboard that cannot be read keeps the previous histories.
        if (in.ReadKeyboard(state) != plat::ReadResult::Ok) return;
    }
    for (int k = 0; k < 256; ++k) {
        keyState_[k] = state[k];
        keyHistory_[k] = static_cast<u8>((keyHistory_[k] << 1) | (state[k] ? 1 : 0));
    }
}

void KDirectInput::PollMouse() {
    if (!mouse_) return;
    plat::Input& in = plat::GetInput();
    plat::MouseState m;
    plat::ReadResult r = in.ReadMouse(m);
    if (r == plat::ReadResult::Lost) {
        if (!in.AcquireMouse()) return;
        r = in.ReadMouse(m);
    }
    if (r != plat::ReadResult::Ok) return;
    leftHistory_ = static_cast<u8>((leftHistory_ << 1) | (m.buttons[0] == 0x80 ? 1 : 0));
    rightHistory_ = static_cast<u8>((rightHistory_ << 1) | (m.buttons[1] == 0x80 ? 1 : 0));
    // Notches of 120, toward zero; the byte keeps the low bits of a negative count.
    wheel_ = static_cast<u8>(m.dz / 120);
    dx_ = m.dx;
    dy_ = m.dy;
}
