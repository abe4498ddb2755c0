#pragma once
// The main frame as the client core calls it: its pages, its two interface
// timers, its one modeless message box (and modal copies of it) and the close
// of the main window.
// CMainFrame (client/frame) implements it in the program; the least frame of
// tests/client (CStartupFrame) serves the client core's own tests. The client
// manager drives the timers by state; the title manager switches pages and
// shows notices.
#include "client/services/ClientIds.h"
#include "platform/Types.h"

class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    virtual bool StartUITimer() = 0;
    virtual void StopUITimer() = 0;
    virtual bool StartLoginTimeout() = 0;
    virtual void StopLoginTimeout() = 0;
    virtual Page CurrentPage() const = 0;
    // Hides the pages and popups a switch hides, enters and shows the page;
    // the frame writes the "page n" trace.
    virtual void SetPage(Page page) = 0;
    // The frame's one modeless message box.
    virtual bool IsMessageBoxShown() const = 0;
    // Centres the box, gives it the text (CP949), the kind and centred
    // alignment, and shows it; a shown box whose OK closes the client keeps
    // its text.
    virtual void ShowMessageBox(const char* text, MessageBoxKind kind) = 0;
    // A copy of that box run modally on the stack (background
    // "bg_msgbox.bmp"), kind Ok, centred text; true when it returned OK.
    virtual bool RunModalBox(const char* text) = 0;
    // The close of the main window (WM_CLOSE): the frame stops its timers,
    // closes the game and lobby connections and ends the main loop. Takes
    // effect after the handler that asks for it returns.
    virtual void Close() = 0;
    // The close has been asked for (Close, the login time-out's end): the
    // connections it closes are no loss to report.
    virtual bool Closing() const { return false; }
    // The engine has shown a frame it drew (the loading picture, the race):
    // the frame's picture of the page the engine draws is taken from it.
    virtual void EngineFrameShown() {}
};
