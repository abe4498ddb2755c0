/*
 * Runs the patch window from finding the server to starting the game. Preparation takes place on
 * the window thread: locate the server, connect, load the file list and look for news. The
 * download then moves to its own thread, and the Post and Show helpers carry work for the window
 * through the main loop. The modal loop ends when closeRequested_ is set, and DoModal joins the
 * thread before it destroys the view.
 */
#include "launcher/CLauncherDlg.h"

#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Thread.h"

#include <cstdio>
#include <cstring>

// Counts the blocks to draw, which stand 4 pixels apart, rounding a started block up. A width of
// 200 has room for 50: value 1 of 100 gives a limit of 0.5 and so 1 block, 50 of 100 gives 25, and
// a value above the total stops at 50. A zero total returns before the division.
int BarBlockCount(int value, int total, int width) {
    if (total == 0) return 0;
    int k = width / 4;
    double limit = static_cast<double>(k) * static_cast<double>(value) / static_cast<double>(total);
    int n = 0;
    while (n < k && n < limit) ++n;
    return n;
}

CLauncherDlg::CLauncherDlg(ILauncherView& view, std::string patchHost, std::vector<std::string> args)
    : view_(view), patchHost_(std::move(patchHost)), args_(std::move(args)) {
    CTcpSocket::Startup();
    starter_ = [](const std::string& path, const std::vector<std::string>& a) { return plat::StartProgram(path, a); };
}

// Covers a window that ends without DoModal having joined the thread; after a join this does
// nothing.
CLauncherDlg::~CLauncherDlg() { JoinThread(); }

void CLauncherDlg::DoModal() {
    plat::EventLoop& loop = plat::MainLoop();
    view_.Open(*this, kWidth, kHeight);
    OnInitDialog();
    loop.RunModal([this] { return closeRequested_; });
    // Comes before the queue is drained, so that everything the thread posted is already in it,
    // and before Destroy, as those calls still use view_.
    JoinThread();
    loop.KillTimers(this);
    loop.DispatchPending();  // what the thread posted last refers to this window
    view_.Destroy();
}

bool CLauncherDlg::OnInitDialog() {
    fileBar_.rect = kFileBarRect;
    overallBar_.rect = kOverallBarRect;
    SetPreparing(true);
    int n = PrepareDownload();
    // ConnectAndLoadList has already shown the failure and posted the close timer, so no thread is
    // started and the window closes itself when the timer fires.
    if (n < 0) {
        SetPreparing(false);
        return false;
    }
    overallBar_.value = 0;
    overallBar_.total = n;
    session_.DownloadFile("recent.ntc");
    // Gives recent.ntc the time from its list entry, because ReadNewsUrl judges by write time
    // whether the news has been shown before. The first matching entry ends the search.
    for (int i = 0; i < session_.Count(); ++i) {
        PatchFileEntry e;
        if (session_.GetEntry(&e, i) != 0) break;
        if (plat::Cp949CaseEqual(e.localName, ".\\recent.ntc")) {
            if (plat::FileExists("recent.ntc")) SetTimesFromStamp("recent.ntc", e.stamp);
            break;
        }
    }
    char url[1024];
    bool news = ReadNewsUrl(url, sizeof url);
    newsShown_ = news;
    if (news) {
        newsUrl_ = url;
        view_.Navigate(newsUrl_);
    } else {
        view_.SetHeight(kNoNewsHeight);
    }
    // The wait hook must be gone before the thread starts, or a wait on the download thread would
    // run the window's events there.
    SetPreparing(false);
    StartThread();
    return true;
}

void CLauncherDlg::SetPreparing(bool on) {
    // The window is up while it talks to the servers on its own thread: its
    // waits run the window's events, so the abort keys work from the start.
    // The download thread never runs them.
    preparing_ = on;
    // Left empty when switching off, which replaces the earlier hook on both the locator and the
    // session's socket.
    std::function<void()> pump;
    if (on) pump = [this] { view_.Pump(); };
    locator_.SetWaitHook(pump);
    session_.Socket().SetWaitHook(pump);
}

int CLauncherDlg::PrepareDownload() {
    // Only the result 1 makes the located host and port usable; any other falls back to the patch
    // host itself on the fixed port.
    if (LocateServer() == 1) return ConnectAndLoadList(locator_.Host(), locator_.Port());
    return ConnectAndLoadList(patchHost_.c_str(), kFallbackPort);
}

int CLauncherDlg::LocateServer() { return locator_.Locate(patchHost_.c_str(), CServerLocator::kLocatorPort); }

int CLauncherDlg::ConnectAndLoadList(const char* host, int port) {
    const char* text = nullptr;
    // The abort flag is tested first, so an abort during locating opens no connection and is
    // reported like a failed one.
    if (aborted_ || session_.ConnectServer(host, port) != 0) {
        text = "Server closed.";
    } else {
        int n = session_.LoadFileList("filelist");
        // An empty list is a success: 0 is returned, and only a negative count is an error.
        if (n >= 0) return n;
        session_.Socket().Close();
        text = "Can not download list of update file";
    }
    ShowFailure(text);
    PostStartCloseTimer();
    return -1;
}

bool CLauncherDlg::ReadNewsUrl(char* url, int size) {
    if (size < 1) return false;
    url[0] = '\0';
    plat::FileInfo ntc = plat::LookUpFile("recent.ntc");
    if (!ntc.exists || ntc.size == 0) return false;
    plat::FileInfo ntd = plat::LookUpFile("recent.ntd");
    // recent.ntd is the record of the news last accepted. Equal write times mean that recent.ntc
    // has been shown already.
    if (ntd.exists && ntd.lastWrite == ntc.lastWrite) return false;
    std::string text;
    if (!plat::ReadTextFile("recent.ntc", text) || !NewsAddressFromText(text, url, size)) return false;
    // The copy keeps the write time, so the next run with the same news finds equal times and
    // shows nothing. It is made only after a usable address was found; otherwise the record stays
    // as it was.
    plat::CopyFileKeepTimes("recent.ntc", "recent.ntd", false);
    return true;
}

bool NewsAddressFromText(const std::string& text, char* url, int size) {
    if (size < 1) return false;
    url[0] = '\0';
    std::size_t end = text.find('\n');
    std::string line = text.substr(0, end == std::string::npos ? text.size() : end);
    // Leaves room for the terminator: a buffer of 1024 takes at most 1023 bytes of the line.
    if (line.size() > static_cast<std::size_t>(size - 1)) line.resize(static_cast<std::size_t>(size - 1));
    // The line end is no part of the address, and only web addresses are
    // opened: the file comes from the server.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::string lower = plat::Cp949AsciiLower(line);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return false;
    // Spaces and control characters anywhere in the line refuse the address. Reading the bytes as
    // unsigned lets those from 0x80 up pass; as negative values they would fall under the 0x20
    // test.
    for (unsigned char c : line)
        if (c <= 0x20 || c == 0x7F) return false;
    std::memcpy(url, line.c_str(), line.size() + 1);
    return true;
}

void CLauncherDlg::OnPaint(ILauncherCanvas& canvas, const plat::Rect& invalid) {
    canvas.BlitBackground(invalid);
    for (CProgressCounter* bar : {&fileBar_, &overallBar_}) {
        // Cleared before the value is read, so a change that arrives during painting can post a
        // fresh repaint and is not lost.
        bar->invalidPending = false;
        int total = bar->total;
        if (total == 0) continue;
        int n = BarBlockCount(bar->value, total, bar->rect.Width());
        for (int i = 0; i < n; ++i) canvas.BlitBlock(bar->rect.left + 4 * i, bar->rect.top);
    }
}

void CLauncherDlg::OnTimer(std::uint32_t id) {
    // The timer is used once: it is removed at its first call, which then asks the modal loop to
    // end.
    plat::MainLoop().KillTimer(this, id);
    closeRequested_ = true;
}

void CLauncherDlg::OnWindowClosingBrowser(bool, bool* cancel) {
    // Set on every path, so the browser does not close by itself; this window ends through
    // PostClose after the client is started.
    if (cancel) *cancel = true;
    if (!newsShown_) return;
    if (running_) {
        ShowBox("Downloading..", appName_);
        return;
    }
    view_.PlaceTopmost(true);
    plat::GetClock().Sleep(200);
    view_.PlaceTopmost(false);
    plat::GetClock().Sleep(500);
    StartClient();
    PostClose();
}

void CLauncherDlg::OnOK() {
    // The window is never taken away from under the download thread, nor
    // while it prepares the download.
    if (preparing_ || !threadDone_) return;
    closeRequested_ = true;
}

bool CLauncherDlg::AbortDownload() {
    // Sticks for the window's life: an abort while the locator is asked also
    // keeps the patch connection from being made.
    aborted_ = true;
    locator_.Abort();
    session_.Socket().Abort();
    return true;
}

bool CLauncherDlg::PreTranslateMessage(const plat::KeyMessage& m) {
    if (plat::IsAbortMessage(m)) {
        AbortDownload();
        return true;
    }
    if (m.kind == plat::KeyMessageKind::KeyDown && m.virtualKey == plat::kVkReturn) {
        OnOK();
        return true;
    }
    return false;
}

bool CLauncherDlg::StartClient() {
    // Stays true if either file is missing, which leads to the game. Differing write times mean
    // that launcher.exe has changed since the copy was made.
    bool same = true;
    plat::FileInfo launcher = plat::LookUpFile("launcher.exe");
    if (launcher.exists) {
        plat::FileInfo copy = plat::LookUpFile("temp\\kidupdate.exe");
        if (copy.exists) same = launcher.lastWrite == copy.lastWrite;
    }
    const char* program;
    // The marker comes first: once a restart has been made, the game is started even if the times
    // still differ, so the launcher cannot restart itself without end. Removing it lets a later
    // run detect a change again.
    if (plat::FileExists("indicator") || same) {
        plat::RemoveFile("indicator");
        program = "pdrome.exe";
    } else {
        // Besides sending the next pass to the game, the marker makes the restarted launcher wait
        // for this process to end, where it would otherwise refuse to run.
        if (std::FILE* f = plat::OpenFile("indicator", "wb")) std::fclose(f);
        plat::GetClock().Sleep(500);
        program = "launcher.exe";
    }
    // Only the two fixed programs of the game directory are ever started,
    // with the launcher's own arguments as they came.
    if (starter_(std::string("./") + program, args_) < 0)
        ShowFailure(std::string("Can not start ") + program);
    return true;
}

void CLauncherDlg::PostInvalidate(CProgressCounter& bar) {
    // Keeps at most one repaint per bar in the queue. Later changes need no post of their own, as
    // OnPaint reads the newest value and then allows the next one.
    if (bar.invalidPending.exchange(true)) return;
    plat::Rect r = bar.rect;
    plat::MainLoop().Post([this, r] { view_.Invalidate(r); });
}

void CLauncherDlg::PostStartCloseTimer() {
    // Posted so that SetTimer runs on the loop's thread, whichever thread asks for the close.
    plat::MainLoop().Post([this] {
        plat::MainLoop().SetTimer(this, kCloseTimer, kCloseDelayMs, [this] { OnTimer(kCloseTimer); });
    });
}

void CLauncherDlg::PostClose() {
    plat::MainLoop().Post([this] { closeRequested_ = true; });
}

void CLauncherDlg::PostPlaceTopmost(bool topmost) {
    plat::MainLoop().Post([this, topmost] { view_.PlaceTopmost(topmost); });
}

void CLauncherDlg::ShowBox(const std::string& text, const std::string& caption) {
    // The lambda borrows text and caption, which works because Send holds the caller until the box
    // is closed; the posted calls above capture copies instead.
    plat::MainLoop().Send([&] { plat::ShowMessageBox(plat::BoxKind::Ok, caption, text, true); });
}

void CLauncherDlg::ShowFailure(const std::string& text) {
    failed_ = true;
    plat::MainLoop().Send([&] { plat::ShowFailureBox("Launcher", text, true); });
}

void CLauncherDlg::StartThread() {
    // Both flags are set before the thread exists. Set afterwards, threadDone_ could overwrite the
    // true of a thread that ended quickly, and JoinThread would wait for ever.
    running_ = true;
    threadDone_ = false;
    thread_ = plat::StartThread([this] {
        DownloadThreadProc(this);
        threadDone_ = true;
        plat::MainLoop().Post([] {});  // wakes the window thread's wait
    });
}

void CLauncherDlg::JoinThread() {
    if (!thread_.joinable()) return;
    // A thread still at work is told to abort, so the loop below waits for its end and not for the
    // whole download.
    if (!threadDone_) AbortDownload();
    // The thread may be waiting for the window thread (a box): keep serving
    // it until it has ended.
    plat::EventLoop& loop = plat::MainLoop();
    while (!threadDone_) {
        loop.DispatchPending();
        // The flag is read again because the dispatch may have let the thread finish; the 10 ms
        // limit bounds the delay if no event arrives.
        if (!threadDone_) loop.WaitForEvents(10);
    }
    // By now the thread has only its last steps left, so this join does not hold up the window.
    thread_.join();
}
