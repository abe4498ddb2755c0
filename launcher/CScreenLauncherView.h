#pragma once
// The launcher window on the platform's display: a borderless window of its
// own size, centred on the desktop, showing the background picture and
// the progress blocks (the launcher's own art, "launcher_back.bmp" and
// "launcher_block.bmp" in the game directory) composed in a 400 x 337 frame,
// the news page below the bars, the keys and the close request handed to the
// application's filter.
//
// With PDROME_SHOTS set, the window's picture is also written there as
// "launcher.bmp" (when the page arrives, at most every 250 ms while it
// changes, and when the window goes).
#include "launcher/CNewsView.h"
#include "launcher/ILauncherView.h"
#include "platform/Input.h"
#include "platform/Surface.h"

#include <cstdint>
#include <memory>

class CScreenLauncherView : public ILauncherView, public ILauncherCanvas, public plat::InputHandler {
public:
    static constexpr const char* kBackgroundFile = "launcher_back.bmp";
    static constexpr const char* kBlockFile = "launcher_block.bmp";
    static constexpr std::uint32_t kShotIntervalMs = 250;
    static constexpr std::uint32_t kShotTimer = 1;

    ~CScreenLauncherView() override;
    bool Open(CLauncherDlg& dlg, int width, int height) override;
    void Invalidate(const plat::Rect& r) override;
    void SetHeight(int height) override;
    void PlaceTopmost(bool topmost) override;
    void Navigate(const std::string& url) override;
    void Destroy() override;
    void Pump() override;

    void BlitBackground(const plat::Rect& r) override;
    void BlitBlock(int x, int y) override;

    void OnKeyDown(const plat::KeyEvent& e) override;
    void OnMouseDown(plat::MouseButton b, plat::Point p) override;
    void OnMouseMove(plat::Point p) override;
    void OnMouseUp(plat::MouseButton b, plat::Point p) override;
    void OnMouseWheel(int delta, plat::Point p) override;
    void OnCloseRequested() override;

    const plat::Surface& Frame() const { return back_; }

private:
    void Present(bool forceShot);
    bool NewsShown() const;
    void SaveShot();

    CLauncherDlg* dlg_ = nullptr;
    plat::Surface back_;
    plat::Surface background_;
    plat::Surface block_;
    plat::Surface shown_;
    std::unique_ptr<CNewsView> news_;
    int height_ = 0;
    std::uint32_t lastShot_ = 0;
    bool shotPending_ = false;
};
