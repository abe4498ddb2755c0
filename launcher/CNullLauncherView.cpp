/*
 * Runs the launcher dialog without a display: Invalidate calls the dialog's OnPaint at once with a
 * canvas that discards everything, and Navigate traces the address and starts timers for scripted
 * close events. Open must come first, since without a dialog there is nothing to paint or close.
 */
#include "launcher/CNullLauncherView.h"

#include "launcher/CLauncherApp.h"
#include "launcher/CLauncherDlg.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Trace.h"

#include <cstdlib>
#include <string>

namespace {

// Paints into nothing, so painting runs as it would on a display.
class NullCanvas : public ILauncherCanvas {
public:
    void BlitBackground(const plat::Rect&) override {}
    void BlitBlock(int, int) override {}
};

}  // namespace

bool CNullLauncherView::Open(CLauncherDlg& dlg, int, int height) {
    dlg_ = &dlg;
    height_ = height;
    return true;
}

void CNullLauncherView::Invalidate(const plat::Rect& r) {
    NullCanvas canvas;
    if (dlg_) dlg_->OnPaint(canvas, r);
}

void CNullLauncherView::Navigate(const std::string& url) {
    plat::trace::Event("news", {url});
    const char* script = std::getenv("PDROME_NEWS_CLOSE");
    if (!script || !dlg_) return;
    std::string s(script);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t comma = s.find(',', i);
        std::string item = s.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        i = comma == std::string::npos ? s.size() : comma + 1;
        char* end = nullptr;
        unsigned long ms = std::strtoul(item.c_str(), &end, 10);
        // Skips empty items and those with trailing characters: "500,,20x,1500" starts timers for
        // 500 and 1500 only.
        if (item.empty() || *end) continue;
        CLauncherDlg* dlg = dlg_;
        timers_.push_back(plat::GetClock().StartOneShot(static_cast<std::uint32_t>(ms), [dlg] {
            // The timer only posts, so the dialog is called from the main loop.
            plat::MainLoop().Post([dlg] {
                bool cancel = false;
                dlg->OnWindowClosingBrowser(false, &cancel);
            });
        }));
    }
}

void CNullLauncherView::Destroy() {
    // The callbacks hold the raw dialog pointer, so pending timers are cancelled before it is let
    // go.
    for (std::uint64_t id : timers_) plat::GetClock().CancelOneShot(id);
    timers_.clear();
    dlg_ = nullptr;
}
