/*
 * Hands each line to an optional mutex-guarded sink, then to standard error if env::DebugVisible()
 * allows.
 */
#include "platform/Debug.h"

#include "platform/Env.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;
}  // namespace

void DebugOut(std::string_view line) {
    std::function<void(std::string_view)> sink;
    {
        // Copied under the lock but called after its release, so a sink may call SetDebugSink
        // without deadlock; a replaced sink can still be finishing a line.
        std::lock_guard<std::mutex> lock(g_mutex);
        sink = g_sink;
    }
    if (sink) sink(line);
    if (env::DebugVisible()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
    }
}

void SetDebugSink(std::function<void(std::string_view)> sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

}  // namespace plat
