/*
 * Frees what SDL keeps per thread.
 */
#include "platform/Thread.h"

#include <SDL.h>

namespace plat {

// Reaches only the calling thread's storage, so each thread calls it itself.
void EndThreadState() { SDL_TLSCleanup(); }

}  // namespace plat
