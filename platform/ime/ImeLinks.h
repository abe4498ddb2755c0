#pragma once
// The two connections to a desktop input method, over D-Bus.
//  - IBus: the daemon's own bus, whose address libibus reads where the
//    daemon wrote it (IBUS_ADDRESS, else the file under ~/.config/ibus/bus
//    for this display); one input context of org.freedesktop.IBus.
//  - fcitx5: its own interface on the session bus (org.fcitx.Fcitx5,
//    org.fcitx.Fcitx.InputMethod1 and InputContext1).
// Each returns null when the input method cannot be reached; why says why.
#include "platform/ime/ImeLink.h"

#include <memory>
#include <string>

namespace plat::ime {

std::unique_ptr<Link> ConnectIBus(std::string& why);
std::unique_ptr<Link> ConnectFcitx(std::string& why);

}  // namespace plat::ime
