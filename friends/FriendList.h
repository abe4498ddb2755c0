#pragma once
// The friend list as the game client builds it: installs the factory from
// which the client manager's start-up takes its one CFriendManager. The
// manager gets no windows (the friend panels are never built) and its
// messenger never connects.
void InstallFriendList();
