/*
 * Chooses by the running file's name between two roles: making and starting the temporary copy, or
 * running the patch window. Both first pass the check for another running copy, and both end with
 * InitInstance returning false, so success or failure shows in exitCode_ alone. File steps that
 * may be blocked for a moment go through Retry, and a start function or view factory set
 * beforehand takes the place of the built-in one.
 */
#include "launcher/CLauncherApp.h"

#include "launcher/CLauncherDlg.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ServerIni.h"


CLauncherApp theLauncherApp;

namespace {

const char kCopyName[] = "kidupdate.exe";
const char kCopyPath[] = "temp\\kidupdate.exe";

}  // namespace

void CLauncherApp::Fail(const char* text) {
    exitCode_ = 1;
    plat::ShowFailureBox("Launcher", text, false);
}

bool CLauncherApp::IsUpdateRunning() { return plat::IsOtherProcessRunning(kCopyName); }

bool CLauncherApp::Retry(const std::function<bool()>& op) {
    plat::Clock& clock = plat::GetClock();
    std::uint32_t start = clock.Milliseconds();
    while (!op()) {
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x100 is
        // 512 ms. The test follows a failed try, so op runs at least once; if it fails at once
        // each time, the last try comes at about 11 s, since exactly 10000 still allows another.
        if (clock.Milliseconds() - start > 10000) return false;
        clock.Sleep(1000);
    }
    return true;
}

std::string CLauncherApp::ExecutablePath() const {
    if (!exePath_.empty()) return exePath_;
    return plat::RunningExecutablePath();
}

bool CLauncherApp::InitInstance() {
    plat::Clock& clock = plat::GetClock();
    // A launcher restarted by a self-update finds the copy that started it
    // still ending: while the restart marker is there, give it time.
    bool running = IsUpdateRunning();
    // Waits only while the copy runs, the marker exists and 10 s have not passed; without the
    // marker a running copy is refused at once.
    for (std::uint32_t start = clock.Milliseconds();
         running && plat::FileExists("indicator") && clock.Milliseconds() - start < 10000;) {
        clock.Sleep(100);
        running = IsUpdateRunning();
    }
    if (running) {
        Fail("Update is already in progress. Wait a moment");
        return false;
    }
    // A read-only copy left from an earlier run could keep the steps below from replacing it. With
    // no such file there is nothing to clear.
    if (plat::FileExists(kCopyPath) && !Retry([] { return plat::ClearReadOnly(kCopyPath); })) {
        Fail("Unexpected error");
        return false;
    }
    clock.Sleep(500);

    std::string path = ExecutablePath();
    // "/opt/game/launcher.exe" gives the directory "/opt/game" and the name "launcher.exe"; a path
    // with no slash is all name, and the directory change is skipped.
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Starter start = starter_ ? starter_ : [](const std::string& p, const std::vector<std::string>& a) {
        return plat::StartProgram(p, a);
    };

    if (plat::Cp949CaseEqual(name, "launcher.exe")) {
        // The relative names used from here on, such as "launcher.exe" and "temp", depend on this
        // directory.
        if (!dir.empty() && !plat::SetCurrentDirectory(dir)) {
            Fail("Unexpected error");
            return false;
        }
        plat::RemoveFile(kCopyPath);
        clock.Sleep(300);
        plat::MakeDirectory("temp");
        // The times must be kept: CLauncherDlg::StartClient compares the write times of
        // launcher.exe and this copy to see whether the patch replaced the launcher.
        if (!Retry([] { return plat::CopyFileKeepTimes("launcher.exe", kCopyPath, true); })) {
            Fail("Unexpected error");
            return false;
        }
        if (start(dir + "/temp/" + kCopyName, args_) < 0) Fail("Can not start temp\\kidupdate.exe");
        return false;
    }

    plat::ServerSettings settings;
    std::string error;
    if (!plat::LoadServerIni(settings, error, ".") || !settings.hasPatchHost) {
        Fail(error.empty() ? "server.ini has no PATCH_HOST" : error.c_str());
        return false;
    }
    std::unique_ptr<ILauncherView> view = viewFactory_ ? viewFactory_() : CreateLauncherView();
    CLauncherDlg dlg(*view, settings.patchHost, args_);
    std::size_t dot = name.rfind('.');
    dlg.SetAppName(dot == std::string::npos ? name : name.substr(0, dot));
    if (starter_) dlg.SetStarter(starter_);
    // Set only while the modal loop runs, because dlg is a local: PreTranslateMessage then
    // forwards keys to it and afterwards finds null.
    mainWindow_ = &dlg;
    dlg.DoModal();
    mainWindow_ = nullptr;
    if (dlg.Failed()) exitCode_ = 1;
    return false;
}

bool CLauncherApp::PreTranslateMessage(const plat::KeyMessage& m) {
    return mainWindow_ ? mainWindow_->PreTranslateMessage(m) : false;
}
