// The game client: everything happens in the client core's application; the
// lobby interface gives the main frame its screens and popups.
#include "client/app/CClientApp.h"
#include "lobbyui/LobbyDialogs.h"

int main(int argc, char** argv) {
    InstallLobbyDialogs();
    return ClientMain(argc, argv);
}
