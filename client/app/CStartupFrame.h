#pragma once
// The main frame's part that start-up and the client manager need, until the
// window layer's CMainFrame takes its place: the page number, the 100 ms
// interface timer (it advances the application's animation frame), the
// 30-second login time-out, the one modeless message box and the close of
// the main window. No window is drawn; the box is shown through the
// platform's boxes and written to the trace as its CMessageBox kind.
#include "client/services/FrameServices.h"
#include "platform/Input.h"

#include <cstdint>

class CStartupFrame final : public IMainFrame, public plat::InputHandler {
public:
    // Print Screen captures at most once per 4 s (unsigned clock difference).
    static constexpr std::uint32_t kCaptureSpacingMs = 4000;

    static constexpr std::uint32_t kUITimerId = 100;
    static constexpr std::uint32_t kLoginTimeoutMs = 30000;

    CStartupFrame();
    ~CStartupFrame() override;

    bool StartUITimer() override;
    void StopUITimer() override;
    bool StartLoginTimeout() override;
    void StopLoginTimeout() override;
    u32 CurrentPage() const override { return page_; }
    void SetPage(u32 page) override;
    bool IsMessageBoxShown() const override { return boxShown_; }
    void ShowMessageBox(const char* text, int kind) override;
    void Close() override;

    bool UITimerRunning() const;

    // The keys every screen has (Print Screen), and the window's close button.
    void OnKeyUp(const plat::KeyEvent& key) override;
    void OnCloseRequested() override { Close(); }
    bool LoginTimeoutRunning() const { return loginTimeout_ != 0; }

private:
    void OnUITick();
    // The time-out's work, on the main thread (the timer's thread only posts).
    void OnLoginTimeout(std::uint64_t generation);

    u32 page_ = 0;
    bool boxShown_ = false;
    int boxKind_ = 0;
    std::uint64_t loginTimeout_ = 0;
    std::uint64_t loginGeneration_ = 0;  // main thread only
    bool closed_ = false;
    std::uint32_t lastCapture_ = 0;
};
