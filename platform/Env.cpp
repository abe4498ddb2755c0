/*
 * Reads the environment once, on the first call of a public function, into one state behind a
 * mutex, and answers from that copy afterwards. The flags and paths then stay fixed until Reload,
 * while NextAnswer uses up the scripted answers one by one.
 */
#include "platform/Env.h"

#include <cstdlib>
#include <deque>
#include <mutex>

namespace plat::env {
namespace {

struct State {
    bool loaded = false;
    bool headless = false;
    bool debug = false;
    std::string trace;
    std::string shots;
    std::deque<Answer> answers;
};

std::mutex g_mutex;
State g_state;

std::string Get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Unset, empty and exactly "0" mean off; any other text means on, even "false".
bool Flag(const char* name) {
    std::string v = Get(name);
    return !v.empty() && v != "0";
}

// The caller must hold g_mutex, since this fills the shared state without locking.
void LoadLocked() {
    if (g_state.loaded) return;
    g_state.loaded = true;
    g_state.headless = Flag("PDROME_HEADLESS");
    g_state.debug = Flag("PDROME_DEBUG");
    g_state.trace = Get("PDROME_TRACE");
    g_state.shots = Get("PDROME_SHOTS");
    g_state.answers.clear();
    std::string list = Get("PDROME_ANSWERS");
    std::size_t pos = 0;
    // For "ok, no" the comma at 2 gives "ok", then pos 3 gives " no", trimmed to "no". Unknown or
    // empty words, as after a trailing comma, add no answer.
    while (pos <= list.size() && !list.empty()) {
        std::size_t comma = list.find(',', pos);
        std::string word = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        while (!word.empty() && word.front() == ' ') word.erase(word.begin());
        while (!word.empty() && word.back() == ' ') word.pop_back();
        if (word == "ok") g_state.answers.push_back(Answer::Ok);
        else if (word == "cancel") g_state.answers.push_back(Answer::Cancel);
        else if (word == "yes") g_state.answers.push_back(Answer::Yes);
        else if (word == "no") g_state.answers.push_back(Answer::No);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
}

const State& Loaded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadLocked();
    return g_state;
}

}  // namespace

bool Headless() { return Loaded().headless; }
const std::string& TracePath() { return Loaded().trace; }
const std::string& ShotsDir() { return Loaded().shots; }
bool DebugVisible() { return Loaded().debug; }

std::optional<Answer> NextAnswer() {
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadLocked();
    if (g_state.answers.empty()) return std::nullopt;
    Answer a = g_state.answers.front();
    g_state.answers.pop_front();
    return a;
}

// Starting from a fresh State also drops unused answers, so the list begins again at its first
// word.
void Reload() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = State{};
    LoadLocked();
}

}  // namespace plat::env
