#pragma once
// The window layer on a display: input from the input device goes to the
// desktop, and composed frames go to the display.
//
// Contract:
//  - Attach binds the desktop to a display (SDL or null): it installs the
//    compositor, takes the input device's events (key codes mapped to the
//    window layer's keys, text and compositions, mouse, wheel, the window
//    system's close) and, with auto-present, presents the composed frame
//    after every pass of the main loop's native events in which something
//    changed (inside modal loops too). It asks the input device for text
//    input while an edit has the focus. Detach undoes it all.
//  - With the null display, the injected events of the input device
//    (Input::Feed...) drive the windows, and SaveFrame writes the composed
//    frame as a BMP.
//  - The desktop's cursor counter (Desktop::ShowCursor) is mirrored to the
//    display.
//  - With auto-present off another owner draws the frames (the engine during
//    a race). TakeChange then answers whether the window layer changed since
//    it was last asked (text typed into an edit, a window shown or moved), so
//    that owner can draw again at once; turning auto-present on again shows
//    the composed frame at the next pump.
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/ui/Window.h"

#include <condition_variable>
#include <mutex>
#include <string_view>

namespace plat::ui {

// The window layer's key for a DirectInput key code (Key::None when none).
Key KeyFromDik(u8 dik);

class Screen final : public InputHandler, public NativeEvents {
public:
    bool Attach(Display& display, bool autoPresent = true);
    void Detach();
    bool Attached() const { return display_ != nullptr; }
    void SetAutoPresent(bool on);
    bool TakeChange();

    bool Present();
    bool SaveFrame(std::string_view path);
    // Presents, then writes the frame to PDROME_SHOTS (Display.h SaveShot).
    bool Shot(std::string_view tag);

    // InputHandler
    void OnKeyDown(const KeyEvent& e) override;
    void OnKeyUp(const KeyEvent& e) override;
    void OnText(const std::string& cp949) override;
    void OnComposition(const std::string& cp949) override;
    void OnMouseMove(Point p) override;
    void OnMouseDown(MouseButton b, Point p) override;
    void OnMouseUp(MouseButton b, Point p) override;
    void OnMouseDoubleClick(MouseButton b, Point p) override;
    void OnMouseWheel(int delta, Point p) override;
    void OnCloseRequested() override;

    // NativeEvents (wraps the display's own)
    int Pump() override;
    void Wait(std::uint32_t ms) override;
    void Wake() override;

private:
    Display* display_ = nullptr;
    NativeEvents* inner_ = nullptr;
    InputHandler* oldHandler_ = nullptr;
    bool autoPresent_ = true;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

Screen& TheScreen();

}  // namespace plat::ui
