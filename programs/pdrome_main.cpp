// The game client: everything happens in the client core's application; the
// lobby interface gives the main frame its screens and popups, the friend
// list its friend manager.
#include "client/app/CClientApp.h"
#include "friends/FriendList.h"
#include "lobbyui/LobbyDialogs.h"
#if PD_HAVE_RACE
#include "race/RaceFactory.h"
#endif

int main(int argc, char** argv) {
    InstallLobbyDialogs();
    InstallFriendList();
#if PD_HAVE_RACE
    SetRaceFactory(MakeRaceFactory());
#endif
    return ClientMain(argc, argv);
}
