#pragma once
// The launcher window without a display: it draws nothing, writes the news
// address to the trace ("news<TAB>address"), and can raise the page's close
// event on a script: PDROME_NEWS_CLOSE is a comma-separated list of delays in
// milliseconds after the page was opened.
#include "launcher/ILauncherView.h"

#include <cstdint>
#include <vector>

class CNullLauncherView : public ILauncherView {
public:
    bool Open(CLauncherDlg& dlg, int width, int height) override;
    void Invalidate(const plat::Rect& r) override;
    void SetHeight(int height) override { height_ = height; }
    void PlaceTopmost(bool topmost) override { topmost_ = topmost; }
    void Navigate(const std::string& url) override;
    void Destroy() override;

    int Height() const { return height_; }

private:
    CLauncherDlg* dlg_ = nullptr;
    int height_ = 0;
    bool topmost_ = false;
    std::vector<std::uint64_t> timers_;
};
