/*
 * Shows a tool's text after the pointer has rested on it. RelayEvent finds the tool under a move
 * and Arm starts the delay; OnTimer then calls ShowNow, and Pop cancels whatever is waiting or
 * showing. The pending and current indices point into the tool list and at most one of them is set
 * between calls. The second half feeds one shared tip from the desktop's message filter,
 * registering the cell that a window's hit test reports.
 */
#include "platform/ui/ToolTip.h"

#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Look.h"

#include <algorithm>

namespace plat::ui {

namespace {
constexpr u32 kTimerInitial = 1;
constexpr u32 kTimerAutoPop = 2;
constexpr u32 kTimerPoll = 3;
int (*g_measure)(std::string_view) = nullptr;
// Falls back from the installed measure to the default font, then to 6 pixels a byte, so 10 bytes
// count as 60.
int Measure(std::string_view s) {
    if (g_measure) return g_measure(s);
    FontPtr f = DefaultUiFont();
    return f ? f->Extent(s).cx : static_cast<int>(s.size()) * 6;
}
}  // namespace

void ToolTip::SetMeasure(int (*measure)(std::string_view)) { g_measure = measure; }

ToolTip::~ToolTip() = default;

// The one-pixel size is a placeholder until ShowNow sizes the popup to its text. PointerStillIn
// needs the tool's window to be the one found under the pointer, so a tip that took hits there
// would close itself.
bool ToolTip::Create(Window* owner) {
    return CreateWindowed(owner, Rect::FromSize(0, 0, 1, 1), StyleTopmost | StyleNoHit, 0, false);
}

ToolTip::Tool* ToolTip::Find(Window* w, u32 id) {
    for (auto& t : tools_)
        if (t.raw == w && t.id == id) return &t;
    return nullptr;
}

bool ToolTip::AddTool(Window* tool, std::optional<std::string_view> text, const Rect& rect, u32 id) {
    if (!tool) return false;
    // A known tool is updated in place, which keeps its index. Adding the same tool on each move
    // therefore does not restart its delay.
    if (Tool* t = Find(tool, id)) {
        t->rect = rect;
        t->text = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
        return true;
    }
    Tool t;
    t.window = tool->Handle();
    t.raw = tool;
    t.id = id;
    t.rect = rect;
    if (text) t.text = std::string(*text);
    tools_.push_back(std::move(t));
    return true;
}

void ToolTip::DelTool(Window* tool, u32 id) {
    // Erasing shifts the indices of later tools, so the pending and current ones are dropped
    // first. This hides the tip even when no tool matches.
    Pop();
    tools_.erase(std::remove_if(tools_.begin(), tools_.end(), [&](const Tool& t) { return t.raw == tool && t.id == id; }),
                 tools_.end());
}

void ToolTip::UpdateTipText(std::string_view text, Window* tool, u32 id) {
    // A tip already on screen keeps its old text; the new one is used the next time it shows.
    if (Tool* t = Find(tool, id)) t->text = std::string(text);
}

void ToolTip::SetToolRect(Window* tool, u32 id, const Rect& rect) {
    if (Tool* t = Find(tool, id)) t->rect = rect;
}

void ToolTip::Activate(bool active) {
    active_ = active;
    if (!active) Pop();
}

ToolTip::Tool* ToolTip::ToolAt(Window* w, Point pt) {
    for (auto& t : tools_) {
        // The raw pointer only serves for comparison until the handle proves that the window still
        // exists. Where rectangles overlap, the tool added first wins.
        auto alive = t.window.lock();
        if (t.raw == w && alive && *alive && t.rect.Contains(pt)) return &t;
    }
    return nullptr;
}

void ToolTip::Pop() {
    pending_ = current_ = -1;
    KillTimer(kTimerInitial);
    KillTimer(kTimerAutoPop);
    KillTimer(kTimerPoll);
    shown_.clear();
    ShowWindow(false);
}

void ToolTip::Arm(Tool& t) {
    // The index comes from the address, so the tool must be an element of the list. Moves within
    // the same tool return below and leave its timers running. After the tip times out both
    // indices are -1, so the next move arms it again.
    int index = static_cast<int>(&t - tools_.data());
    if (index == current_ || index == pending_) return;
    Pop();
    pending_ = index;
    SetTimer(kTimerInitial, InitialMs);
    // The poll notices a pointer that left without a further move being relayed, both during the
    // delay and while the tip shows.
    SetTimer(kTimerPoll, 100);
}

void ToolTip::RelayEvent(const Message& msg) {
    if (!IsWindow() || !active_) return;
    switch (msg.kind) {
    case MsgKind::MouseMove: {
        Tool* t = msg.target ? ToolAt(msg.target, msg.pt) : nullptr;
        if (t) Arm(*t);
        else if (pending_ >= 0 || current_ >= 0) Pop();
        break;
    }
    case MsgKind::LButtonDown:
    case MsgKind::RButtonDown:
    case MsgKind::LButtonDblClk:
    case MsgKind::MouseWheel: Pop(); break;
    default: break;
    }
}

bool ToolTip::PointerStillIn() const {
    int index = current_ >= 0 ? current_ : pending_;
    if (index < 0 || index >= static_cast<int>(tools_.size())) return false;
    const Tool& t = tools_[static_cast<std::size_t>(index)];
    // The handle is checked before the raw pointer is used, since the window may have been
    // destroyed since the tool was armed. A window covering the tool at the pointer also counts as
    // having left.
    auto alive = t.window.lock();
    if (!alive || !*alive || !t.raw->IsWindowVisible()) return false;
    Desktop& d = TheDesktop();
    if (d.WindowFromPoint(d.CursorPos()) != t.raw) return false;
    return t.rect.Contains(t.raw->ScreenToClient(d.CursorPos()));
}

void ToolTip::ShowNow() {
    int index = pending_;
    // Cleared before anything else, so the index has to be passed to PointerStillInFor below.
    pending_ = -1;
    KillTimer(kTimerInitial);
    if (index < 0 || !PointerStillInFor(index)) {
        Pop();
        return;
    }
    Tool& t = tools_[static_cast<std::size_t>(index)];
    std::string text;
    if (t.text) {
        text = *t.text;
    } else {
        NotifyInfo n;
        n.from = this;
        n.code = Notify::NeedText;
        n.item = static_cast<int>(t.id);
        t.raw->OnNotify(n);
        text = std::move(n.text);
    }
    text = Cp949Cut(text, 79);
    if (text.empty()) {
        Pop();
        return;
    }
    shown_ = text;
    current_ = index;
    Point c = TheDesktop().CursorPos();
    int w = Measure(text) + 8, h = 18;
    // Keeps the right edge on the desktop; a text wider than the desktop starts at 0.
    int x = std::clamp(c.x, 0, std::max(0, Desktop::Width - w));
    int y = c.y + 20;
    // With the pointer at 100 the tip spans 120 to 138; if that passes the bottom edge it goes
    // above instead, from 80 to 98.
    if (y + h > Desktop::Height) y = std::max(0, c.y - h - 2);
    MoveWindow(Rect::FromSize(x, y, w, h));
    ShowWindow(true);
    SetTimer(kTimerAutoPop, AutoPopMs);
}

// Lends the index to PointerStillIn as the pending one. The current index must be -1 meanwhile
// because PointerStillIn prefers it; both are restored afterwards.
bool ToolTip::PointerStillInFor(int index) {
    int keep = current_;
    int keepPending = pending_;
    pending_ = index;
    current_ = -1;
    bool in = PointerStillIn();
    pending_ = keepPending;
    current_ = keep;
    return in;
}

void ToolTip::OnTimer(u32 id) {
    switch (id) {
    case kTimerInitial: ShowNow(); break;
    case kTimerAutoPop: Pop(); break;
    case kTimerPoll:
        if (!PointerStillIn()) Pop();
        break;
    default: break;
    }
}

// ---- the shared tooltip of windows that answer OnToolHitTest ----

namespace {

// The window and id name the cell last registered with the tip; a null window and -1 mean none.
struct Shared {
    ToolTip tip;
    Window* window = nullptr;
    int id = -1;
};

Shared& TheShared() {
    static Shared s;
    return s;
}

// Creates the popup on the first message, so installing the filter needs no window. Messages other
// than moves go straight to the tip, where a press or the wheel hides it.
void Filter(const Message& msg) {
    Shared& s = TheShared();
    if (!s.tip.IsWindow()) s.tip.Create(nullptr);
    if (msg.kind != MsgKind::MouseMove) {
        s.tip.RelayEvent(msg);
        return;
    }
    Window* w = msg.target;
    if (!w || !w->ToolTipsEnabled()) {
        if (s.window) {
            s.tip.Pop();
            s.window = nullptr;
            s.id = -1;
        }
        return;
    }
    Rect r;
    int id = w->OnToolHitTest(msg.pt, r);
    // Only a positive id is a tool; zero and below mean that the pointer is over none.
    if (id <= 0) {
        s.tip.Pop();
        s.window = nullptr;
        s.id = -1;
        return;
    }
    if (w != s.window || id != s.id) {
        // DelTool also hides the tip, so moving to another cell starts a new delay.
        if (s.window) s.tip.DelTool(s.window, static_cast<u32>(s.id));
        s.window = w;
        s.id = id;
    }
    // The one tool of the shared tip is the cell under the pointer; its
    // text is asked with the hit-test id.
    s.tip.AddTool(w, std::nullopt, r, static_cast<u32>(id));
    // Must follow AddTool, because the tip looks the move up in the rectangles registered so far.
    s.tip.RelayEvent(msg);
}

}  // namespace

ToolTip& SharedToolTip() { return TheShared().tip; }

// Only sets the filter; until a first message has passed through it, SharedToolTip returns a tip
// without a window.
void InstallSharedToolTip() { TheDesktop().SetToolFilter(&Filter); }

}  // namespace plat::ui
