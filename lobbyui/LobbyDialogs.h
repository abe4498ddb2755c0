#pragma once
// The lobby interface's dialogs as the main frame creates them: the factory
// that the program's main hands the client's composition root. It makes each
// page and popup that exists so far, with the LobbyContext it is given; a
// slot it leaves empty stays empty. A new screen or popup is one line here.
#include "client/services/LobbyContext.h"

LobbyDialogFactory LobbyDialogs();
