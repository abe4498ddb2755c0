#pragma once
// What the main frame needs of the dialogs it holds. The lobby interface's
// dialog base (CBitmapDialog) derives from this; the frame lives in the
// client core and never sees the screens' own classes, so the page entries,
// the chat inputs the frame focuses and the message box are reached through
// these virtuals.
#include "client/services/ClientIds.h"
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
    // A page switch's enter operation, before the page is shown, with the
    // page shown before. Each page calls its own Enter with the frame's
    // arguments: first car Enter(); channel list Enter(); lobby
    // Enter(previous); game room Enter(FALSE, previous); garage Enter(TRUE);
    // item shop Enter(previous); car shop Enter(TRUE); emoticon shop
    // Enter(TRUE, 2). The login and race pages are not entered.
    virtual void EnterPage(Page previous) {}
    // The page's chat input that a key moves the focus to (lobby, game room,
    // item shop); null for the others.
    virtual plat::ui::Window* ChatInput() { return nullptr; }
    // The make-room popup's mode byte (0 change settings, 1 new room).
    virtual void SetPopupMode(u8 mode) {}
    virtual CFrameMessageBox* AsMessageBox() { return nullptr; }

    // 1 while the window is shown; other code tests it before showing or
    // refilling a popup.
    u8 m_bShown = 0;
};

// The frame's one modeless message box.
class CFrameMessageBox {
public:
    virtual ~CFrameMessageBox() = default;
    virtual MessageBoxKind GetKind() const = 0;
    // Text (CP949), kind, DrawText alignment (1 centred).
    virtual void SetMessage(const char* text, MessageBoxKind kind, unsigned format) = 0;
    // A box like this one, built on the stack with the same skin and run
    // modally with the text, kind and alignment; true when it ended with OK.
    virtual bool RunModalCopy(const char* text, MessageBoxKind kind, unsigned format) = 0;
};
