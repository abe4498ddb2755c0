// The game client's main. The client library has no start-up yet (its
// application object comes with the start-up work); until then this program
// says so and fails, so that nothing mistakes it for a working client.
#include <cstdio>

int main() {
    std::fprintf(stderr, "pdrome: the client's start-up is not built yet\n");
    return 1;
}
