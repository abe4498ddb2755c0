// The game client. This is the one place that links every subsystem: it
// hands the client's composition root the lobby interface's dialogs (and,
// once they exist, the race's objects and the friend manager; an empty
// factory makes their least forms).
#include "client/app/CClientApp.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/LobbyDialogs.h"
#include "platform/Env.h"

int main(int argc, char** argv) {
    // Nobody is there to press a button in a headless run: the message boxes
    // answer from the script (PDROME_ANSWERS).
    CMessageBox::SetAutoAnswer(plat::env::Headless());
    ClientFactories factories;
    factories.dialogs = LobbyDialogs();
    return ClientMain(argc, argv, std::move(factories));
}
