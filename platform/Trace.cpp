/*
 * Appends trace events as text lines to the file env::TracePath() names, opening it at the first
 * line and again whenever that path changes. Each event is built as one whole line and handed to
 * WriteLine, where one mutex guards the shared handle and path, so that lines from different
 * threads do not mix.
 */
#include "platform/Trace.h"

#include "platform/Cp949.h"
#include "platform/Env.h"

#include <cstdio>
#include <mutex>

namespace plat::trace {
namespace {

std::mutex g_mutex;
std::FILE* g_file = nullptr;
std::string g_openPath;

void WriteLine(const std::string& line) {
    const std::string& path = env::TracePath();
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A failed open leaves g_file null, so the next line tries again.
    if (!g_file || g_openPath != path) {
        if (g_file) std::fclose(g_file);
        g_file = std::fopen(path.c_str(), "a");
        g_openPath = path;
        if (!g_file) return;
    }
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fputc('\n', g_file);
    // A killed client still leaves every event it reached.
    std::fflush(g_file);
}

}  // namespace

// Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or above
// and match no case here.
std::string Escape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

void Event(std::string_view kind, std::initializer_list<std::string_view> textFields) {
    // Tested before WriteLine does, to spare the conversion when tracing is off.
    if (env::TracePath().empty()) return;
    std::string line(kind);
    for (auto f : textFields) {
        line += '\t';
        line += Escape(Cp949ToUtf8(f));
    }
    WriteLine(line);
}

void Box(std::string_view kind, std::string_view caption, std::string_view text) {
    if (env::TracePath().empty()) return;
    std::string line = "box\t" + std::string(kind) + "\t" + Escape(Cp949ToUtf8(caption)) + "\t" +
                       Escape(Cp949ToUtf8(text));
    WriteLine(line);
}

void Page(int n) { WriteLine("page\t" + std::to_string(n)); }
void Popup(int n) { WriteLine("popup\t" + std::to_string(n)); }
void Line(std::string_view text) { Event("line", {text}); }
void Exit(int code) { WriteLine("exit\t" + std::to_string(code)); }

void Close() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_openPath.clear();
}

}  // namespace plat::trace
