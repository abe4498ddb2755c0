/*
 * Shows modal message boxes through an exchangeable backend and keeps a record of recent ones.
 * ShowMessageBox traces and records the box, then gets its answer from the installed answerer or,
 * without one, from the backend. Failure boxes also go to standard error, once per box. A mutex
 * guards the records, answerer and backend pointer, and is released before anything that may wait
 * for an answer.
 */
#include "platform/MessageBox.h"

#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/Env.h"
#include "platform/SystemBoxPicture.h"
#include "platform/Trace.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace plat {

BoxBackend* MakeSdlBoxBackend();  // sdl/SdlMessageBox.cpp; nullptr without a display

namespace {

class NullBoxBackend final : public BoxBackend {
public:
    BoxAnswer Show(BoxKind kind, const std::string&, const std::string&, bool) override {
        return ScriptedAnswer(kind);
    }
};

// No display to show the box on: the terminal is the only one who can read it.
class StderrBoxBackend final : public BoxBackend {
public:
    BoxAnswer Show(BoxKind kind, const std::string& caption, const std::string& text, bool) override {
        WriteFailure(caption, text);
        return ScriptedAnswer(kind);
    }
};

std::mutex g_mutex;
// While a failure box shows: its line is on standard error already, and a
// backend that cannot show the box writes nothing more.
thread_local bool t_failureWritten = false;
BoxBackend* g_backend = nullptr;
std::deque<BoxRecord> g_records;
std::function<BoxAnswer(const BoxRecord&)> g_answerer;

StderrBoxBackend g_stderr;

// Called with g_mutex held. An installed backend wins, even when headless. The SDL backend is made
// once, and a null result is kept too, so later boxes go to standard error without another try.
BoxBackend& Backend() {
    static NullBoxBackend null;
    if (g_backend) return *g_backend;
    if (env::Headless()) return null;
    static BoxBackend* sdl = MakeSdlBoxBackend();
    return sdl ? *sdl : g_stderr;
}

void SaveBoxShot(BoxKind kind, std::string_view text) {
    if (env::ShotsDir().empty()) return;
    Surface picture;
    SystemBoxPicture(kind, text).Draw(picture);
    SaveShotOf(picture, "sysbox");
}

}  // namespace

const char* BoxKindTraceName(BoxKind kind) {
    switch (kind) {
    case BoxKind::Ok: return "ok";
    case BoxKind::OkCancel: return "okcancel";
    case BoxKind::YesNo: return "yesno";
    }
    return "ok";
}

// An Ok box uses up no scripted answer. For the others Ok and Yes are interchangeable, so a
// scripted Ok answers a YesNo box with Yes; when no answer is left the result is positive.
BoxAnswer ScriptedAnswer(BoxKind kind) {
    if (kind == BoxKind::Ok) return BoxAnswer::Ok;
    auto a = env::NextAnswer();
    bool positive = !a || *a == env::Answer::Ok || *a == env::Answer::Yes;
    if (kind == BoxKind::OkCancel) return positive ? BoxAnswer::Ok : BoxAnswer::Cancel;
    return positive ? BoxAnswer::Yes : BoxAnswer::No;
}

BoxAnswer ShowMessageBox(BoxKind kind, std::string_view caption, std::string_view text, bool owned) {
    BoxRecord record{kind, std::string(caption), std::string(text), owned};
    trace::Box(BoxKindTraceName(kind), caption, text);
    std::function<BoxAnswer(const BoxRecord&)> answerer;
    BoxBackend* backend;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Dropping the oldest first keeps the deque within kRecordedBoxes.
        if (g_records.size() >= kRecordedBoxes) g_records.pop_front();
        g_records.push_back(record);
        // Copied so it can run after the lock is gone: an answerer may then call RecordedBoxes or
        // show another box without deadlocking on the mutex.
        answerer = g_answerer;
        backend = &Backend();
    }
    // An answerer replaces the whole display: no picture is saved and no backend runs.
    if (answerer) return answerer(record);
    SaveBoxShot(kind, text);
    return backend->Show(kind, record.caption, record.text, owned);
}

void ShowFailureBox(std::string_view caption, std::string_view text, bool owned) {
    WriteFailure(caption, text);
    // Set only after the line is written, because WriteFailure returns at once while it is true.
    // StderrBoxBackend calls WriteFailure again during the box.
    t_failureWritten = true;
    ShowMessageBox(BoxKind::Ok, caption, text, owned);
    t_failureWritten = false;
}

void WriteFailure(std::string_view caption, std::string_view text) {
    if (t_failureWritten) return;
    // Without a caption the ": " is left out too.
    std::string line = caption.empty() ? Cp949ToUtf8(text) : Cp949ToUtf8(caption) + ": " + Cp949ToUtf8(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::vector<BoxRecord> RecordedBoxes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return {g_records.begin(), g_records.end()};
}

void ClearRecordedBoxes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_records.clear();
}

// The pointer is not owned and is used outside the lock, so the backend must outlive any box it is
// showing. Null returns to the automatic choice.
void SetBoxBackend(BoxBackend* backend) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_backend = backend;
}

// An empty function removes the answerer.
void SetBoxAnswerer(std::function<BoxAnswer(const BoxRecord&)> answerer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answerer = std::move(answerer);
}

}  // namespace plat
