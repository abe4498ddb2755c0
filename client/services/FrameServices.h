#pragma once
// The main frame's operations that the client core calls. CMainFrame
// (client/frame) implements them in the program; the least frame of
// client/app (CStartupFrame) serves the client core's own tests.
#include "platform/Types.h"

class IMainFrame {
public:
    // CMessageBox kinds.
    enum BoxKind : int { kBoxOk = 0, kBoxOkCancel = 1, kBoxNotice = 2, kBoxCloses = 3 };

    virtual ~IMainFrame() = default;
    virtual bool StartUITimer() = 0;
    virtual void StopUITimer() = 0;
    virtual bool StartLoginTimeout() = 0;
    virtual void StopLoginTimeout() = 0;
    virtual u32 CurrentPage() const = 0;
    virtual void SetPage(u32 page) = 0;
    // The frame's one modeless message box.
    virtual bool IsMessageBoxShown() const = 0;
    // Centres the box, gives it the text (CP949), kind and centred alignment,
    // and shows it.
    virtual void ShowMessageBox(const char* text, int kind) = 0;
    // The close of the main window (WM_CLOSE): the frame stops its timers,
    // closes the game and lobby connections and ends the main loop. Takes
    // effect after the handler that asks for it returns.
    virtual void Close() = 0;
};
