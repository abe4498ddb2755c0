/*
 * Carries the download from first file to last on its own thread. Each turn copies the session's
 * current entry, shows its progress and runs one download step. With no entry left it starts the
 * client and closes the window, unless the news is shown; a failed step updates the resume record,
 * reports the failure and starts the close timer.
 */
#include "launcher/CLauncherDlg.h"

#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"

#include <cstdio>
#include <string>

namespace {

// Writes path, bytes done, size and stamp separated by byte 3, so 500 of 2000 bytes is stored as
// the path, 500, 2000 and the stamp. If the file cannot be opened, no record is written.
void WriteRestFile(const PatchFileEntry& e) {
    std::FILE* f = plat::OpenFile("restfile", "wt");
    if (!f) return;
    std::fprintf(f, "%s\x03%d\x03%d\x03%s", e.downloadPath, static_cast<int>(e.done), static_cast<int>(e.size),
                 e.stamp);
    std::fclose(f);
}

}  // namespace

unsigned DownloadThreadProc(CLauncherDlg* dlg) {
    CPatchSession& session = dlg->Session();
    plat::Clock& clock = plat::GetClock();
    while (dlg->Running()) {
        PatchFileEntry copy;
        if (session.GetEntry(&copy, -1) == 1) {
            session.Socket().Close();
            dlg->Running() = false;
            if (dlg->NewsShown()) return 0;
            dlg->PostPlaceTopmost(true);
            clock.Sleep(200);
            dlg->PostPlaceTopmost(false);
            clock.Sleep(500);
            dlg->StartClient();
            dlg->PostClose();
            return 0;
        }
        // The copy predates the step below, so the bar, the resume record and the failure text all
        // show the count from before that step.
        dlg->FileBar().value = static_cast<int>(copy.done);
        dlg->FileBar().total = static_cast<int>(copy.size);
        dlg->PostInvalidate(dlg->FileBar());

        int r = session.DownloadStep(1);
        if (r < 0) {
            session.Socket().Close();
            if (plat::Cp949CaseEqual(copy.localName + 2, "launcher.exe"))
                plat::CopyFileKeepTimes("temp\\kidupdate.exe", "launcher.exe", false);
            // If the failing file is the one at RestPath, its record is removed instead of written
            // again.
            if (!plat::Cp949CaseEqual(session.RestPath(), copy.downloadPath)) WriteRestFile(copy);
            else if (plat::FileExists("restfile")) plat::RemoveFile("restfile");
            char text[1024];
            if (session.UnpackFailed())
                std::snprintf(text, sizeof text, "Can not extract update file %s", copy.downloadPath);
            else
                std::snprintf(text, sizeof text, "%s %s : %d/%d", copy.downloadPath, "Disconnected in downloading",
                              static_cast<int>(copy.done), static_cast<int>(copy.size));
            dlg->ShowFailure(text);
            dlg->PostStartCloseTimer();
            return 0;
        }
        // Only a result of 1 moves the overall bar; other non-negative results just go round
        // again.
        if (r == 1) {
            ++dlg->OverallBar().value;
            dlg->PostInvalidate(dlg->OverallBar());
        }
    }
    return 0;
}
