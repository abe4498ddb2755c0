#pragma once
// The lobby interface's dialogs as the main frame creates them: the factory
// that the program's main hands the client's composition root. It makes each
// page and popup that exists so far, with the LobbyContext it is given; a
// slot it leaves empty stays empty. A new screen or popup is one line here.
#include "client/services/LobbyContext.h"
#include "lobbyui/DialogLayout.h"

#include <vector>

LobbyDialogFactory LobbyDialogs();

// The layout of every dialog that has a background of the title directory
// (the race page has none), pages first, then the popups and the web shop;
// with the name of the dialog's class (the tests' layout table).
struct NamedDialogLayout {
    const char* name;
    const DialogLayout* layout;
};
std::vector<NamedDialogLayout> NamedLobbyDialogLayouts();
std::vector<const DialogLayout*> LobbyDialogLayouts();
