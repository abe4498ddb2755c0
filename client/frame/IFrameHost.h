#pragma once
// What the main frame uses of the client it belongs to: the two connections
// (closed by the login time-out and the window's close), whether the client
// is in the TITLE state (keys on the game-room page) or the GAME state (the
// window's hit test), the text table, the lobby's sound effects, the friend
// manager's first look at every command, the screenshot and the window's
// place on the desktop. The client manager implements it; tests give a
// recording fake.
#include "platform/Geometry.h"

#include <string>

class IFrameHost {
public:
    virtual ~IFrameHost() = default;
    virtual void CloseGame() = 0;
    virtual void CloseLobby() = 0;
    virtual bool InTitle() const = 0;
    virtual bool InGame() const = 0;
    // A text of the text table (CP949), "" when missing.
    virtual std::string GetString(const char* key) const = 0;
    virtual void PlayEffect(const char* name, const char* fileName) = 0;
    // Offered every command first; true when the friend manager took it.
    virtual bool FriendCommand(int id) = 0;
    virtual bool SaveScreenshot() = 0;
    // The window's client area now lies there on the desktop: the client
    // records its window, client and on-desktop rectangles.
    virtual void WindowMoved(const plat::Rect& clientOnDesktop) = 0;
};
