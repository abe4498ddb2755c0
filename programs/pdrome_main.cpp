// The game client: everything happens in the client core's application; the
// lobby interface gives the main frame its screens and popups, the friend
// list its friend manager.
#include "client/app/CClientApp.h"
#include "friends/FriendList.h"
#include "lobbyui/LobbyDialogs.h"

int main(int argc, char** argv) {
    InstallLobbyDialogs();
    InstallFriendList();
    return ClientMain(argc, argv);
}
