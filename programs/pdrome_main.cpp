// The game client: everything happens in the client core's application.
#include "client/app/CClientApp.h"

int main(int argc, char** argv) { return ClientMain(argc, argv); }
