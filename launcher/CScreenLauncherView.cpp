/*
 * Shows the launcher's window and carries input back to the program. Drawing collects in back_,
 * the full-size frame; Present lays the news over it, copies the visible top rows to shown_ and
 * hands those to the display, saving a picture as well when a shots directory is set. Open must
 * come first, since it stores the dialog and creates the surfaces the other calls draw on, and
 * Destroy undoes it. Mouse events go to the news while it is shown, whereas keys and close
 * requests go to the application object.
 */
#include "launcher/CScreenLauncherView.h"

#include "launcher/CLauncherApp.h"
#include "launcher/CLauncherDlg.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Env.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/KeyFilter.h"
#include "platform/MessageBox.h"

#include <string>

namespace {

// Stand-ins when the art files are missing: the window still shows its bars.
void PlainArt(plat::Surface& background, plat::Surface& block, plat::PixelFormat f) {
    if (!background.Valid()) {
        background.Create(CLauncherDlg::kWidth, CLauncherDlg::kHeight, f);
        plat::Fill(background, background.Bounds(), plat::Rgb(40, 60, 110));
        for (const plat::Rect& r : {CLauncherDlg::kFileBarRect, CLauncherDlg::kOverallBarRect})
            plat::Fill(background, r, plat::Rgb(10, 20, 40));
    }
    if (!block.Valid()) {
        block.Create(CLauncherDlg::kBlockWidth, CLauncherDlg::kBlockHeight, f);
        plat::Fill(block, block.Bounds(), plat::Rgb(90, 200, 255));
    }
}

}  // namespace

CScreenLauncherView::~CScreenLauncherView() { Destroy(); }

bool CScreenLauncherView::Open(CLauncherDlg& dlg, int width, int height) {
    dlg_ = &dlg;
    height_ = height;
    plat::Display& display = plat::GetDisplay();
    // A display mode without a matching pixel format falls back to 32-bit, so the surfaces can be
    // created even then.
    plat::PixelFormat f = plat::FormatForMode(display.Mode()).value_or(plat::PixelFormat::Xrgb8888);
    back_.Create(width, height, f);
    plat::LoadBmpFile(kBackgroundFile, f, background_);
    plat::LoadBmpFile(kBlockFile, f, block_);
    PlainArt(background_, block_, f);
    plat::GetInput().SetHandler(this);
    // A dialog of its own pixel size, without a caption, centred on the desktop.
    plat::WindowOptions options;
    options.frame = {width, height};
    options.scale = 1;
    options.borderless = true;
    bool ok = display.Open("Launcher", true, options);
    if (!ok && !display.IsNull()) {
        // The update goes on unseen; whoever started it from a terminal
        // learns why no window came.
        plat::WriteFailure("Launcher", "the window cannot be shown on this display (" +
                                           std::to_string(display.Mode().bits) +
                                           " bits a pixel); the update goes on without it");
    }
    // Runs even when the window did not open: back_ needs the whole background once, because later
    // repaints cover only the rectangles passed to Invalidate.
    plat::Blit(back_, 0, 0, background_, background_.Bounds());
    Present(false);
    return ok;
}

void CScreenLauncherView::BlitBackground(const plat::Rect& r) { plat::Blit(back_, r.left, r.top, background_, r); }

void CScreenLauncherView::BlitBlock(int x, int y) { plat::Blit(back_, x, y, block_, block_.Bounds()); }

// Paints at once instead of queueing: the dialog has drawn into back_ and the frame is presented
// before this returns.
void CScreenLauncherView::Invalidate(const plat::Rect& r) {
    if (!dlg_) return;
    dlg_->OnPaint(*this, r);
    Present(false);
}

// back_ keeps its full size, so a smaller height only hides the lower rows and a larger one brings
// them back.
void CScreenLauncherView::SetHeight(int height) {
    height_ = height;
    plat::GetDisplay().SetFrameSize({back_.Width(), std::min(height_, back_.Height())});
    Present(false);
}

// The new view is stored in news_ before it navigates, so a Present during the load already draws
// it. Its callbacks hold this view and the dialog, so it must not outlive them; Destroy drops it.
void CScreenLauncherView::Navigate(const std::string& url) {
    CLauncherDlg* dlg = dlg_;
    news_ = std::make_unique<CNewsView>(
        CLauncherDlg::kNewsRect,
        [dlg] {
            bool cancel = false;
            dlg->OnWindowClosingBrowser(false, &cancel);
        },
        [this] { Present(true); });
    news_->Navigate(url);
    Present(false);
}

void CScreenLauncherView::Present(bool forceShot) {
    if (!back_.Valid()) return;
    if (NewsShown()) news_->Draw(back_);
    int h = std::min(height_, back_.Height());
    // shown_ is made again only when the height or format changes; with a back_ of 400 rows and a
    // height_ of 300 it gets 300.
    if (!shown_.Valid() || shown_.Height() != h || shown_.Format() != back_.Format())
        shown_.Create(back_.Width(), h, back_.Format());
    plat::Blit(shown_, 0, 0, back_, {0, 0, back_.Width(), h});
    plat::GetDisplay().Present(shown_);
    if (plat::env::ShotsDir().empty()) return;
    std::uint32_t now = plat::GetClock().Milliseconds();
    if (forceShot || now - lastShot_ >= kShotIntervalMs) {
        SaveShot();
        lastShot_ = now;
        return;
    }
    // A change inside the interval is shot when the interval ends, so the
    // last picture is always the one on the screen.
    if (shotPending_) return;
    shotPending_ = true;
    // The wait is a full interval from this change, not from the last shot: were the interval 500
    // ms, a shot at 1000 and a change at 1200 would give the next at 1700. Changes in between need
    // no timer, as SaveShot takes the frame current by then.
    plat::MainLoop().SetTimer(this, kShotTimer, kShotIntervalMs, [this] {
        plat::MainLoop().KillTimer(this, kShotTimer);
        shotPending_ = false;
        SaveShot();
        lastShot_ = plat::GetClock().Milliseconds();
    });
}

void CScreenLauncherView::SaveShot() {
    const std::string& dir = plat::env::ShotsDir();
    if (dir.empty() || !shown_.Valid()) return;
    // What the display shows when it can say; else the composed frame.
    plat::Surface out;
    const plat::Surface& pic = plat::GetDisplay().ReadBack(out) ? out : shown_;
    std::string path = plat::JoinPath(dir, "launcher.bmp");
    std::string temp = path + ".part";
    // Renamed only after a complete save, so a failed one leaves the earlier launcher.bmp in
    // place.
    if (plat::SaveBmp24(temp, pic)) std::rename(temp.c_str(), path.c_str());
}

void CScreenLauncherView::PlaceTopmost(bool topmost) {
    if (dlg_) plat::GetDisplay().SetTopmost(topmost);
}

// dlg_ marks the view as open, so a second call, such as the destructor's, does nothing. The last
// shot comes before Close because it reads back from the display, and it stands in for one whose
// timer was just killed.
void CScreenLauncherView::Destroy() {
    if (!dlg_) return;
    plat::MainLoop().KillTimers(this);
    SaveShot();
    news_.reset();
    if (plat::GetInput().Handler() == this) plat::GetInput().SetHandler(nullptr);
    plat::GetDisplay().Close();
    dlg_ = nullptr;
}

void CScreenLauncherView::Pump() {
    if (plat::NativeEvents* native = plat::MainLoop().GetNativeEvents()) native->Pump();
}

// Escape with Alt becomes a system key, F4 counts only with Alt, both Enter keys become Return,
// and other keys are dropped.
void CScreenLauncherView::OnKeyDown(const plat::KeyEvent& e) {
    plat::KeyMessage m;
    if (e.dik == plat::dik::Escape) m = {e.alt ? plat::KeyMessageKind::SysKeyDown : plat::KeyMessageKind::KeyDown,
                                         plat::kVkEscape};
    else if (e.dik == plat::dik::F4 && e.alt) m = {plat::KeyMessageKind::SysKeyDown, plat::kVkF4};
    else if (e.dik == plat::dik::Return || e.dik == plat::dik::NumpadEnter)
        m = {plat::KeyMessageKind::KeyDown, plat::kVkReturn};
    else return;
    theLauncherApp.PreTranslateMessage(m);
}

// At exactly kNoNewsHeight the news is hidden: it is neither drawn nor given the mouse.
bool CScreenLauncherView::NewsShown() const { return news_ && height_ > CLauncherDlg::kNoNewsHeight; }

void CScreenLauncherView::OnMouseDown(plat::MouseButton b, plat::Point p) {
    if (b == plat::MouseButton::Left && NewsShown() && news_->OnMouseDown(p)) Present(false);
}

void CScreenLauncherView::OnMouseMove(plat::Point p) {
    if (NewsShown() && news_->OnMouseMove(p)) Present(false);
}

void CScreenLauncherView::OnMouseUp(plat::MouseButton b, plat::Point p) {
    if (b == plat::MouseButton::Left && NewsShown() && news_->OnMouseUp(p)) Present(false);
}

void CScreenLauncherView::OnMouseWheel(int delta, plat::Point p) {
    if (NewsShown() && news_->OnMouseWheel(delta, p)) Present(false);
}

void CScreenLauncherView::OnCloseRequested() { theLauncherApp.PreTranslateMessage({plat::KeyMessageKind::CloseRequest, 0}); }
