#pragma once
// The friend list as the game client builds it: the factory from which the
// client manager's start-up takes its one CFriendManager (the program's main
// hands it to the composition root). The manager gets no windows (the friend
// panels are never built) and its messenger never connects.
#include "client/services/FriendServices.h"

FriendFactory FriendListFactory();
