// The game client: everything happens in the client core's application; the
// lobby interface gives the main frame its screens and popups.
#include "client/app/CClientApp.h"
#include "lobbyui/LobbyDialogs.h"
#if PD_HAVE_RACE
#include "race/RaceFactory.h"
#endif

int main(int argc, char** argv) {
    InstallLobbyDialogs();
#if PD_HAVE_RACE
    SetRaceFactory(MakeRaceFactory());
#endif
    return ClientMain(argc, argv);
}
