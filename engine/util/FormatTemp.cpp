/*
 * Hands out the buffers in turn; the counter wraps from 255 to 0 without breaking the order,
 * because 256 is a multiple of 32.
 */
#include "engine/util/FormatTemp.h"

#include <cstdarg>
#include <cstdio>

namespace {
char g_buffers[32][1024];
unsigned char g_counter = 0;
}  // namespace

char* FormatTemp(const char* format, ...) {
    char* out = g_buffers[g_counter % 32];
    ++g_counter;
    if (!format) {
        out[0] = '\0';
        return out;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, 1024, format, args);
    va_end(args);
    return out;
}
