#include "platform/MessageBox.h"

#include "platform/Env.h"
#include "platform/Trace.h"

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

std::mutex g_mutex;
BoxBackend* g_backend = nullptr;
std::vector<BoxRecord> g_records;
std::function<BoxAnswer(const BoxRecord&)> g_answerer;

BoxBackend& Backend() {
    static NullBoxBackend null;
    if (g_backend) return *g_backend;
    if (env::Headless()) return null;
    static BoxBackend* sdl = MakeSdlBoxBackend();
    return sdl ? *sdl : null;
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
        g_records.push_back(record);
        answerer = g_answerer;
        backend = &Backend();
    }
    if (answerer) return answerer(record);
    return backend->Show(kind, record.caption, record.text, owned);
}

std::vector<BoxRecord> RecordedBoxes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_records;
}

void ClearRecordedBoxes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_records.clear();
}

void SetBoxBackend(BoxBackend* backend) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_backend = backend;
}

void SetBoxAnswerer(std::function<BoxAnswer(const BoxRecord&)> answerer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answerer = std::move(answerer);
}

}  // namespace plat
