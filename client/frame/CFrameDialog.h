#pragma once
// What the main frame needs of the dialogs it holds. The lobby interface's
// dialog base (CBitmapDialog) derives from this; the frame lives in the
// client core and never sees the screens' own classes, so the page entries,
// the chat inputs the frame focuses and the message box are reached through
// these virtuals.
#include "platform/Types.h"
#include "platform/ui/Dialog.h"

class CFrameMessageBox;

class CFrameDialog : public plat::ui::Dialog {
public:
    using plat::ui::Dialog::Dialog;

    // Creates the dialog once under the frame, with its pixel size; nCmdShow
    // 0 leaves it hidden.
    virtual bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) = 0;
    // The 100 ms interface step of the page shown or the overlay.
    virtual void OnTick() = 0;
    // A page's enter operation, with the arguments the frame gives that page.
    virtual void EnterPage(int a, int b) {}
    // The page's chat input that a key moves the focus to (lobby, game room,
    // item shop); null for the others.
    virtual plat::ui::Window* ChatInput() { return nullptr; }
    // The make-room popup's mode byte (0 change settings, 1 new room).
    virtual void SetPopupMode(u8 mode) {}
    virtual CFrameMessageBox* AsMessageBox() { return nullptr; }
    // The login page's one operation: connect, send the login, start the
    // time-out.
    virtual bool ConnectAndLogin() { return false; }

    // 1 while the window is shown; other code tests it before showing or
    // refilling a popup.
    u8 m_bShown = 0;
};

// The frame's one modeless message box.
class CFrameMessageBox {
public:
    virtual ~CFrameMessageBox() = default;
    virtual int GetKind() const = 0;
    // Text (CP949), kind 0..3, DrawText alignment (1 centred).
    virtual void SetMessage(const char* text, int kind, unsigned format) = 0;
};
