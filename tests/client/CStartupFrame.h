#pragma once
// The least main frame of the client core's own tests: the part of
// CMainFrame that start-up and the client manager need, without the lobby's
// window layer: the page number, the 100 ms interface timer (it advances the
// interface animation frame), the 30-second login time-out, the one modeless
// message box (and its modal copies) and the close of the main window. No
// window is drawn; the box is shown through the platform's boxes and written
// to the trace as its CMessageBox kind. What it needs of the client comes
// through IFrameHost.
#include "client/frame/IFrameHost.h"
#include "client/services/FrameServices.h"
#include "platform/Input.h"

#include <cstdint>
#include <string>
#include <vector>

class CStartupFrame final : public IMainFrame, public plat::InputHandler {
public:
    // Print Screen captures at most once per 4 s (unsigned clock difference).
    static constexpr std::uint32_t kCaptureSpacingMs = 4000;

    static constexpr std::uint32_t kUITimerId = 100;
    static constexpr std::uint32_t kLoginTimeoutMs = 30000;

    explicit CStartupFrame(IFrameHost& host);
    ~CStartupFrame() override;

    bool StartUITimer() override;
    void StopUITimer() override;
    bool StartLoginTimeout() override;
    void StopLoginTimeout() override;
    Page CurrentPage() const override { return page_; }
    void SetPage(Page page) override;
    bool IsMessageBoxShown() const override { return boxShown_; }
    void ShowMessageBox(const char* text, MessageBoxKind kind) override;
    bool RunModalBox(const char* text) override;
    void Close() override;
    bool Closing() const override { return closed_; }

    bool UITimerRunning() const;
    u32 AnimationFrame() const { return animationFrame_; }

    // The keys every screen has (Print Screen), and the window's close button.
    void OnKeyUp(const plat::KeyEvent& key) override;
    void OnCloseRequested() override { Close(); }
    bool LoginTimeoutRunning() const { return loginTimeout_ != 0; }
    // The texts the frame's box showed, in order (a headless run shows none
    // of them on the platform's boxes).
    const std::vector<std::string>& ShownBoxes() const { return shownBoxes_; }

private:
    void OnUITick();
    // The time-out's work, on the main thread (the timer's thread only posts).
    void OnLoginTimeout(std::uint64_t generation);

    IFrameHost& host_;
    Page page_ = Page::Login;
    u32 animationFrame_ = 0;
    bool boxShown_ = false;
    std::uint64_t loginTimeout_ = 0;
    std::uint64_t loginGeneration_ = 0;  // main thread only
    bool closed_ = false;
    std::uint32_t lastCapture_ = 0;
    std::vector<std::string> shownBoxes_;
};
