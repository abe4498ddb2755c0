#pragma once
// How the client gets the race: the factory whose makers build the scene,
// the history buffer, the input controller and the car physics for a client
// manager and link them to one another (RaceContext). The composition root
// installs it before the client manager creates its devices.
#include "client/services/RaceServices.h"

RaceFactory MakeRaceFactory();
