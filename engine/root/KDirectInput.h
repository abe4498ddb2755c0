#pragma once
// The keyboard and mouse as the engine polls them: a 256-byte key state by
// DirectInput key codes and, per key, a history of the last eight polls
// (bit 0 = down at the last poll, bit 1 = at the poll before ...), the two
// mouse buttons kept the same way, the wheel in notches and the motion of
// the last poll. Over the platform input, whose null backend takes injected
// keys.
//
// GetKeyState gives history & 3: 0 up, 1 pressed at this poll, 2 released at
// this poll, 3 held. A key pressed and released between two polls reads as
// pressed at the next poll and released at the one after (the platform
// keyboard keeps such a tap until it is read).
#include "platform/Types.h"

class KDirectInput {
public:
    KDirectInput() = default;
    virtual ~KDirectInput();
    KDirectInput(const KDirectInput&) = delete;
    KDirectInput& operator=(const KDirectInput&) = delete;

    // Keyboard set-up, then mouse set-up.
    bool Init(void* instance, void* window);
    // Keyboard poll, then mouse poll.
    void Poll();
    int GetKeyState(u8 key) const { return keyHistory_[key] & 3; }
    int GetMouseButtonState(int button) const { return (button == 0 ? leftHistory_ : rightHistory_) & 3; }
    void AcquireKeyboard(u8 acquire);
    void AcquireMouse(u8 acquire);

    const u8* KeyStates() const { return keyState_; }
    u8 MouseWheel() const { return wheel_; }
    s32 MouseDeltaX() const { return dx_; }
    s32 MouseDeltaY() const { return dy_; }

private:
    bool SetUpKeyboard();
    bool SetUpMouse();
    void PollKeyboard();
    void PollMouse();

    bool keyboard_ = false;
    bool mouse_ = false;
    void* instance_ = nullptr;
    void* window_ = nullptr;
    u8 keyState_[256] = {};
    u8 keyHistory_[256] = {};
    u8 wheel_ = 0;
    u8 leftHistory_ = 0;
    u8 rightHistory_ = 0;
    s32 dx_ = 0, dy_ = 0;
};
