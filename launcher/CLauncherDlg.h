#pragma once
// The launcher's only window: two progress bars over a picture, the news page
// below them when the news changed, the download thread behind them.
//
// The window thread (the main loop) prepares the update itself: it asks the
// locator for the patch server (PATCH_HOST at kFallbackPort when it has no
// answer), loads the file list and fetches "recent.ntc". Its sockets' waits
// pump the window's events meanwhile, so Escape, Alt+F4 and the close
// request abort from the first moment, and an abort sticks: one during the
// locator also keeps the patch connection from being made. Enter does
// nothing until the window may close.
//
// Then the one download thread owns the session. It reaches the window only
// by the Post calls below and by ShowBox / ShowFailure, which wait for the
// window thread's answer; the window thread only aborts it
// (CTcpSocket::Abort) and serves it until it has ended before the window
// goes.
#include "launcher/CPatchSession.h"
#include "launcher/CServerLocator.h"
#include "launcher/ILauncherView.h"
#include "platform/Geometry.h"
#include "platform/KeyFilter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct CProgressCounter {
    std::atomic<int> value{0};
    std::atomic<int> total{0};
    plat::Rect rect;
    std::atomic<bool> invalidPending{false};  // one repaint post at a time
};

// Blocks of a bar: i = 0, 1, ... while i < k * value / total (in floating
// point), k = width / 4; none for a total of 0.
int BarBlockCount(int value, int total, int width);

class CLauncherDlg {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 337;
    static constexpr int kNoNewsHeight = 158;
    static constexpr int kBlockWidth = 3;
    static constexpr int kBlockHeight = 14;
    static constexpr std::uint32_t kCloseTimer = 1000;
    static constexpr std::uint32_t kCloseDelayMs = 2000;
    static constexpr int kFallbackPort = 10028;
    static inline const plat::Rect kNewsRect = plat::Rect::FromSize(2, 161, 394, 170);
    static inline const plat::Rect kFileBarRect{86, 73, 350, 89};
    static inline const plat::Rect kOverallBarRect{86, 97, 350, 111};

    using Starter = std::function<int(const std::string& path, const std::vector<std::string>& args)>;

    // view is not owned; patchHost is the configured patch server; args are
    // handed unchanged to the program StartClient starts.
    CLauncherDlg(ILauncherView& view, std::string patchHost, std::vector<std::string> args);
    ~CLauncherDlg();
    CLauncherDlg(const CLauncherDlg&) = delete;
    CLauncherDlg& operator=(const CLauncherDlg&) = delete;

    // Opens the window and runs it until it closes; the download thread has
    // ended when it returns.
    void DoModal();

    bool OnInitDialog();
    int PrepareDownload();
    int LocateServer();
    int ConnectAndLoadList(const char* host, int port);
    bool ReadNewsUrl(char* url, int size);
    void OnPaint(ILauncherCanvas& canvas, const plat::Rect& invalid);
    void OnTimer(std::uint32_t id);
    void OnWindowClosingBrowser(bool isChildWindow, bool* cancel);
    // Enter: closes the window unless the download still runs.
    void OnOK();
    bool AbortDownload();
    // Starts ./pdrome.exe with the launcher's arguments unchanged, or, once
    // after an update replaced launcher.exe (its times no longer the copy's;
    // "indicator" marks the restart), ./launcher.exe. Only these two fixed
    // programs are ever started, never a name from the server.
    bool StartClient();
    // The application's filter for the window's messages; true when it took one.
    bool PreTranslateMessage(const plat::KeyMessage& m);

    // Called by the download thread; each reaches the window thread by a post.
    void PostInvalidate(CProgressCounter& bar);
    void PostStartCloseTimer();
    void PostClose();
    void PostPlaceTopmost(bool topmost);
    // A box owned by the window, shown on the window thread; the calling
    // thread waits for the answer while the window thread goes on.
    void ShowBox(const std::string& text, const std::string& caption);
    // The same for a failure that ends the run ("Launcher" box): the text
    // also goes to standard error, and Failed() answers true from then on.
    void ShowFailure(const std::string& text);
    bool Failed() const { return failed_; }

    void SetStarter(Starter s) { starter_ = std::move(s); }
    // The caption of boxes shown without one: the running file's name
    // without extension.
    void SetAppName(std::string name) { appName_ = std::move(name); }

    CPatchSession& Session() { return session_; }
    CServerLocator& Locator() { return locator_; }
    CProgressCounter& FileBar() { return fileBar_; }
    CProgressCounter& OverallBar() { return overallBar_; }
    std::atomic<bool>& Running() { return running_; }
    std::atomic<bool>& NewsShown() { return newsShown_; }
    bool CloseRequested() const { return closeRequested_; }
    const std::string& NewsUrl() const { return newsUrl_; }

private:
    void SetPreparing(bool on);
    void StartThread();
    void JoinThread();

    ILauncherView& view_;
    std::string patchHost_;
    std::vector<std::string> args_;
    std::string appName_ = "kidupdate";
    Starter starter_;
    CProgressCounter fileBar_;
    CProgressCounter overallBar_;
    std::atomic<bool> running_{false};
    std::atomic<bool> newsShown_{false};
    std::atomic<bool> threadDone_{true};
    std::atomic<bool> failed_{false};
    std::atomic<bool> aborted_{false};
    bool preparing_ = false;  // OnInitDialog talks to the servers
    bool closeRequested_ = false;
    std::string newsUrl_;
    std::thread thread_;
    CPatchSession session_;
    CServerLocator locator_;
};

// The news address from the text of "recent.ntc" (as text mode reads it):
// its first line, at most size - 1 bytes, without its line end, and only an
// http or https address without blanks or control bytes.
bool NewsAddressFromText(const std::string& text, char* url, int size);

// The download thread's body: works through the list, then starts the client
// or reports the failure. Always 0.
unsigned DownloadThreadProc(CLauncherDlg* dlg);
