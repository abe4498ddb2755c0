// The game client. This is the one place that links every subsystem: it
// hands the client's composition root the lobby interface's dialogs, the
// race's objects and the friend list's manager.
#include "client/app/CClientApp.h"
#include "friends/FriendList.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CRaceRoomLink.h"
#include "lobbyui/LobbyDialogs.h"
#include "platform/Env.h"
#include "race/RaceFactory.h"

int main(int argc, char** argv) {
    // Nobody is there to press a button in a headless run: the message boxes
    // answer from the script (PDROME_ANSWERS).
    CMessageBox::SetAutoAnswer(plat::env::Headless());
    ClientFactories factories;
    factories.dialogs = LobbyDialogs();
    factories.race = WithRaceRoom(MakeRaceFactory());
    factories.friends = FriendListFactory();
    return ClientMain(argc, argv, std::move(factories));
}
