#pragma once
// The threads the layer and the programs start. SDL keeps state of its own
// per thread (its error text, set by any failed call and by SDL_ClearError)
// and frees it only for the threads it made itself; a thread started here
// frees it as it ends, so a thread that read a picture or reopened the sound
// leaves nothing behind.
#include <thread>
#include <utility>

namespace plat {

// Frees what SDL keeps for the calling thread. Called by the threads of
// StartThread as they end; never on the main thread, whose state SDL's
// window and renderer still use.
void EndThreadState();

template <class F>
std::thread StartThread(F&& body) {
    return std::thread([body = std::forward<F>(body)]() mutable {
        struct End {
            ~End() { EndThreadState(); }
        } end;
        body();
    });
}

}  // namespace plat
