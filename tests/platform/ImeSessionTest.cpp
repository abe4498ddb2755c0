// The order of keys, compositions and commits as the input methods send
// them, replayed into the real window layer (the input device, the screen,
// the desktop, an edit on a page that sends its line on Enter and moves
// the focus to it on any other key, as the lobby does). The exchanges are
// transcripts of IBus 1.5.27 with ibus-hangul 1.5.4 and of fcitx5 5.0.21
// with fcitx5-hangul, both at their stock settings (and ibus-hangul with its
// key forwarding turned off), answering one input
// context in a private D-Bus session: per call, what came back in the
// order it came. Key releases, answered "not taken" with nothing else by
// both, are left out.
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/ime/ImeSession.h"
#include "platform/ime/KeySyms.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace plat;
using namespace plat::ui;
using plat::ime::KeyStroke;
using ImeMessage = plat::ime::Message;

namespace ime_order {

// Keys by the names the transcripts give them: keysym and kernel code.
struct KeyName {
    u32 keysym;
    u32 evdev;
};
const std::map<std::string, KeyName>& Keys() {
    static const std::map<std::string, KeyName> keys = [] {
        std::map<std::string, KeyName> k = {{"Return", {0xff0d, 28}}, {"space", {0x20, 57}},
                                            {"BackSpace", {0xff08, 14}}, {"period", {0x2e, 52}},
                                            {"Left", {0xff51, 105}}, {"Escape", {0xff1b, 1}}};
        const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
        const u32 starts[] = {2, 16, 30, 44};
        for (int r = 0; r < 4; ++r)
            for (u32 i = 0; rows[r][i]; ++i) k[std::string(1, rows[r][i])] = {static_cast<u32>(rows[r][i]), starts[r] + i};
        return k;
    }();
    return keys;
}

KeyStroke Stroke(const std::string& name, bool release) {
    const KeyName& n = Keys().at(name);
    KeyStroke k;
    k.keysym = n.keysym;
    k.keycode = n.evdev + 8;
    k.release = release;
    k.dik = ime::DikOfKey(k.keysym, k.keycode);
    return k;
}

std::string NameOf(u32 keysym) {
    for (const auto& [name, k] : Keys())
        if (k.keysym == keysym) return name;
    return "?";
}

// An input method that answers each call from a transcript: "call: what
// came back", calls parted by ";". What came back: P<text> the composition
// (P alone: none), C<text> a commit, F<key> a key handed back, R1 / R0 the
// answer (taken or not; R for a call that answers nothing), E an error
// answer, X the input method gone, Z an answer to a call never made; @<ms>
// makes what follows come that long after the input method took the call.
// It takes one call at a time, as the input methods do: a call's answers
// come after those of the call before it. A call is a key's name, or
// @FocusOut, @FocusIn.
class ScriptedLink final : public ime::Link {
public:
    explicit ScriptedLink(const std::string& script, VirtualClock& clock) : clock_(clock) {
        std::stringstream all(script);
        std::string exchange;
        while (std::getline(all, exchange, ';')) {
            const std::size_t colon = exchange.find(':');
            std::stringstream words(exchange.substr(colon + 1));
            Exchange e;
            std::stringstream(exchange.substr(0, colon)) >> e.call;
            std::string w;
            while (words >> w) e.answers.push_back(w);
            script_.push_back(e);
        }
    }

    const char* Name() const override { return "scripted"; }
    bool Ready() const override { return true; }
    u32 ProcessKey(const KeyStroke& k) override {
        const std::string name = NameOf(k.keysym);
        return Answer(k.release ? "^" + name : name, k.release);
    }
    u32 FocusIn() override { return Answer("@FocusIn", true); }
    u32 FocusOut() override { return Answer("@FocusOut", false); }
    void SetCursor(const Rect& r) override { cursors.push_back(r); }
    bool Next(ImeMessage& out) override {
        if (queue_.empty() || static_cast<std::int32_t>(clock_.Milliseconds() - queue_.front().first) < 0)
            return false;
        out = queue_.front().second;
        queue_.pop_front();
        return true;
    }

    bool Done() const { return script_.empty(); }
    std::vector<Rect> cursors;
    std::vector<std::string> calls;

private:
    struct Exchange {
        std::string call;
        std::vector<std::string> answers;
    };

    // The transcript's next exchange when it is this call; a call it leaves
    // out (a release, a focus) is answered with nothing but "not taken".
    u32 Answer(const std::string& call, bool mayBeLeftOut) {
        calls.push_back(call);
        const u32 serial = ++serial_;
        if (gone_) return 0;
        if (script_.empty() || script_.front().call != call) {
            if (!mayBeLeftOut) ADD_FAILURE() << "call " << call << " where the transcript has "
                                             << (script_.empty() ? "nothing" : script_.front().call);
            Push(ImeMessage::Kind::Reply, serial);
            return serial;
        }
        const Exchange e = script_.front();
        script_.pop_front();
        // Taken once the call before it is answered.
        due_ = std::max(due_, clock_.Milliseconds());
        const u32 taken = due_;
        for (const std::string& a : e.answers) {
            const std::string text = a.substr(1);
            switch (a[0]) {
            case '@': due_ = taken + static_cast<u32>(std::stoul(text)); break;
            case 'Z': Push(ImeMessage::Kind::Reply, serial + 1000, "", true); break;
            case 'P': Push(ImeMessage::Kind::Preedit, 0, text); break;
            case 'C': Push(ImeMessage::Kind::Commit, 0, text); break;
            case 'R': Push(ImeMessage::Kind::Reply, serial, "", text == "1"); break;
            case 'E': Push(ImeMessage::Kind::Failed, serial); break;
            case 'X':
                Push(ImeMessage::Kind::Gone, 0);
                gone_ = true;
                break;
            case 'F': {
                ImeMessage m;
                m.kind = ImeMessage::Kind::Forward;
                m.key = Stroke(text, false);
                m.key.dik = 0;
                queue_.emplace_back(due_, m);
                break;
            }
            default: ADD_FAILURE() << "unknown answer " << a;
            }
        }
        return serial;
    }
    void Push(ImeMessage::Kind kind, u32 serial, const std::string& text = "", bool handled = false) {
        ImeMessage m;
        m.kind = kind;
        m.serial = serial;
        m.utf8 = text;
        m.handled = handled;
        queue_.emplace_back(due_, m);
    }

    VirtualClock& clock_;
    std::deque<Exchange> script_;
    // What it sends, and when.
    std::deque<std::pair<u32, ImeMessage>> queue_;
    u32 due_ = 0;
    u32 serial_ = 0;
    bool gone_ = false;
};

ime::Session* g_session = nullptr;

// The lobby's ways: Enter sends the chat input's line; any other key while
// the focus is elsewhere (but in the password edit, which stands for a
// popup's) moves the focus to the chat input first.
struct Page : Window {
    Edit chat;
    Edit password;
    struct List : Window {
        void OnLButtonDown(unsigned, Point) override { SetFocus(); }
    } list;
    // A button that reads the chat input when pressed (the make-room OK).
    struct Ok : Window {
        Edit* read = nullptr;
        std::string seen;
        void OnLButtonDown(unsigned, Point) override { seen = read->GetWindowText(); }
    } ok;
    std::vector<std::string> lines;
    bool PreTranslateMessage(ui::Message& m) override {
        if (m.kind != MsgKind::KeyDown) return false;
        if (chat.HasFocus() && m.key == Key::Return) {
            lines.push_back(Cp949ToUtf8(chat.GetWindowText()));
            chat.Clear();
            return true;
        }
        if (!chat.HasFocus() && !password.HasFocus() && m.key != Key::Escape) chat.SetFocus();
        return false;
    }
};

class ImeSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop().Reset();
        MainLoop().BindToCurrentThread();
        TheDesktop().Reset();
        GetInput().Reset();
        display = CreateNullDisplay();
        display->Open("test", true);
        TheScreen().Attach(*display);
        page.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
        TheDesktop().SetMainWindow(&page);
        page.chat.Create(&page, Rect::FromSize(17, 439, 378, 16), 1);
        page.password.Create(&page, Rect::FromSize(17, 400, 100, 16), 4, StylePassword);
        page.list.CreateWindowed(&page, Rect::FromSize(14, 77, 398, 207), StyleChild, 2, true);
        page.ok.CreateWindowed(&page, Rect::FromSize(500, 300, 60, 40), StyleChild, 3, true);
        page.ok.read = &page.chat;
        TheDesktop().KeepTextInput(true);
        // The display's part: the session's focus follows text input, and a
        // composition ends through it.
        GetInput().SetTextInputHook([](bool active, const Rect& caret, bool composes) {
            if (!g_session) return;
            if (active) g_session->SetCursor(caret);
            g_session->SetFocus(active && composes);
        });
        GetInput().SetEndCompositionHook([] { return g_session && g_session->EndComposition(); });
    }
    void TearDown() override {
        g_session = nullptr;
        session.reset();
        page.DestroyWindow();
        GetInput().SetTextInputHook(nullptr);
        GetInput().SetEndCompositionHook(nullptr);
        TheScreen().Detach();
        GetInput().Reset();
        MainLoop().Reset();
        TheDesktop().Reset();
    }

    // A session answered by the transcript, the chat input focused.
    ScriptedLink& Start(const std::string& script, bool focusChat = true) {
        g_session = nullptr;
        page.SetFocus();
        auto link = std::make_unique<ScriptedLink>(script, clock);
        ScriptedLink& l = *link;
        session = std::make_unique<ime::Session>(std::move(link), GetInput());
        g_session = session.get();
        // The lobby keeps text input on whatever has the focus.
        session->SetFocus(true);
        if (focusChat) page.chat.SetFocus();
        else page.list.SetFocus();
        return l;
    }
    // Keys pressed and released, each word a key's name (a longer word: its
    // letters), "click" a press of the mouse in the chat input, "ok" on the button.
    void Type(const std::string& keys) {
        std::stringstream words(keys);
        std::string w;
        while (words >> w) {
            if (w == "click") {
                Point p = page.chat.ClientToScreen({100, 8});
                TheDesktop().Click(p);
                continue;
            }
            if (w == "ok") {
                TheDesktop().Click(page.ok.ClientToScreen({5, 5}));
                continue;
            }
            std::vector<std::string> names;
            if (Keys().count(w)) names.push_back(w);
            else for (char c : w) names.push_back(std::string(1, c));
            for (const std::string& n : names) {
                session->Key(Stroke(n, false));
                session->Key(Stroke(n, true));
            }
        }
    }

    VirtualClock clock{1000};
    ScopedClock scoped{clock};
    std::unique_ptr<Display> display;
    std::unique_ptr<ime::Session> session;
    Page page;
};

struct Case {
    const char* what;
    const char* keys;
    const char* ibus;
    const char* fcitx;
    const char* line;
};

// The lobby's table, each case as both input methods answered it.
const Case kCases[] = {
    {"a word", "gksrmf Return",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; Return: P C글 P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; Return: C글 P R0", "한글"},
    {"a sentence", "dkssudgktpdy Return",
     "d: Pㅇ R1; k: P아 R1; s: P안 R1; s: P C안 Pㄴ R1; u: P녀 R1; d: P녕 R1; g: P C녕 Pㅎ R1; k: P하 R1; "
     "t: P핫 R1; p: P C하 P세 R1; d: P셍 R1; y: P C세 P요 R1; Return: P C요 P P FReturn R1",
     "d: Pㅇ R1; k: P아 R1; s: P안 R1; s: C안 Pㄴ R1; u: P녀 R1; d: P녕 R1; g: C녕 Pㅎ R1; k: P하 R1; "
     "t: P핫 R1; p: C하 P세 R1; d: P셍 R1; y: C세 P요 R1; Return: C요 P R0",
     "안녕하세요"},
    {"a space after a syllable", "gksrmf space dkssud Return",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; space: P C글 P P Fspace R1; "
     "d: Pㅇ R1; k: P아 R1; s: P안 R1; s: P C안 Pㄴ R1; u: P녀 R1; d: P녕 R1; Return: P C녕 P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; space: C글 P R0; d: Pㅇ R1; "
     "k: P아 R1; s: P안 R1; s: C안 Pㄴ R1; u: P녀 R1; d: P녕 R1; Return: C녕 P R0",
     "한글 안녕"},
    {"punctuation after a syllable", "gk period Return",
     "g: Pㅎ R1; k: P하 R1; period: P C하 P P Fperiod R1; Return: P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; period: C하 P R0; Return: P R0", "하."},
    {"digits after a syllable", "gksrmf123 Return",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; 1: P C글 P P F1 R1; "
     "2: P P F2 R1; 3: P P F3 R1; Return: P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; 1: C글 P R0; 2: P R0; 3: P R0; "
     "Return: P R0",
     "한글123"},
    {"a click mid-syllable", "gks click rmf Return",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; @FocusOut: P C한 P P P P R; @FocusIn: P R P; r: Pㄱ R1; m: P그 R1; "
     "f: P글 R1; Return: P C글 P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; @FocusOut: C한 P R; @FocusIn: R; r: Pㄱ R1; m: P그 R1; f: P글 R1; "
     "Return: C글 P R0",
     "한글"},
    {"Backspace inside a syllable", "gksrmf BackSpace BackSpace BackSpace Return",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; BackSpace: P그 R1; "
     "BackSpace: Pㄱ R1; BackSpace: P R1; Return: P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; BackSpace: P그 R1; "
     "BackSpace: Pㄱ R1; BackSpace: P R1; Return: P R0",
     "한"},
    {"Backspace on committed text", "gksrmf BackSpace BackSpace BackSpace BackSpace gk Return",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; BackSpace: P그 R1; "
     "BackSpace: Pㄱ R1; BackSpace: P R1; BackSpace: P FBackSpace R1; g: Pㅎ R1; k: P하 R1; "
     "Return: P C하 P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; BackSpace: P그 R1; "
     "BackSpace: Pㄱ R1; BackSpace: P R1; BackSpace: P R0; g: Pㅎ R1; k: P하 R1; Return: C하 P R0",
     "하"},
    {"an arrow after a syllable", "gk Left Return",
     "g: Pㅎ R1; k: P하 R1; Left: P C하 P P FLeft R1; Return: P P FReturn R1",
     "g: Pㅎ R1; k: P하 R1; Left: C하 P R0; Return: P R0", "하"},
};

TEST_F(ImeSessionTest, TheLobbysTableAsBothInputMethodsAnswerIt) {
    for (const Case& c : kCases) {
        for (const char* script : {c.ibus, c.fcitx}) {
            SCOPED_TRACE(std::string(c.what) + (script == c.ibus ? " (IBus)" : " (fcitx5)"));
            page.lines.clear();
            ScriptedLink& link = Start(script);
            Type(c.keys);
            EXPECT_TRUE(link.Done()) << "calls " << ::testing::PrintToString(link.calls);
            EXPECT_EQ(page.lines, (std::vector<std::string>{c.line}));
            EXPECT_EQ(page.chat.GetWindowText(), "");
            EXPECT_EQ(page.chat.Composition(), "");
            EXPECT_TRUE(session->Alive());
        }
    }
}

// ibus-hangul with its key forwarding turned off answers "not taken" for the
// key that ends a syllable, after committing it.
TEST_F(ImeSessionTest, IBusWithoutKeyForwardingGivesTheSameLines) {
    const Case cases[] = {
        {"a word", "gksrmf Return",
         "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; Return: P C글 P P R0", "", "한글"},
        {"punctuation", "gk period Return", "g: Pㅎ R1; k: P하 R1; period: P C하 P P R0; Return: P P R0", "", "하."},
        {"a space", "gksrmf space dkssud Return",
         "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; space: P C글 P P R0; d: Pㅇ R1; "
         "k: P아 R1; s: P안 R1; s: P C안 Pㄴ R1; u: P녀 R1; d: P녕 R1; Return: P C녕 P P R0",
         "", "한글 안녕"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.lines.clear();
        ScriptedLink& link = Start(c.ibus);
        Type(c.keys);
        EXPECT_TRUE(link.Done()) << ::testing::PrintToString(link.calls);
        EXPECT_EQ(page.lines, (std::vector<std::string>{c.line}));
    }
}

// Keys the input method takes reach the windows first as the process key:
// the lobby moves the focus to its chat input on it, and the composition
// lands there.
TEST_F(ImeSessionTest, KoreanTypedWhileTheRoomListHasTheFocusReachesTheChatInput) {
    for (const char* script : {kCases[0].ibus, kCases[0].fcitx}) {
        page.lines.clear();
        Start(script, false);
        ASSERT_TRUE(page.list.HasFocus());
        Type("gks");
        EXPECT_TRUE(page.chat.HasFocus());
        EXPECT_EQ(page.chat.Composition(), KR("한"));
        Type("rmf Return");
        EXPECT_EQ(page.lines, (std::vector<std::string>{"한글"}));
    }
}

// A press on another window (the make-room popup's OK) commits the syllable
// into the edit before the button reads it, once: the next line starts clean.
TEST_F(ImeSessionTest, APressElsewhereMidSyllableCommitsItOnceBeforeTheButtonReadsTheEdit) {
    struct Order {
        const char* ime;
        const char* script;
    } orders[] = {
        {"IBus", "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: P C한 Pㄱ R1; m: P그 R1; f: P글 R1; "
                 "@FocusOut: P C글 P P P P R; @FocusIn: P R P; d: Pㅇ R1; k: P아 R1; Return: P C아 P P FReturn R1"},
        {"fcitx5", "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; @FocusOut: C글 P R; "
                   "@FocusIn: R; d: Pㅇ R1; k: P아 R1; Return: C아 P R0"},
        // An input method whose reset clears without committing: the layer
        // commits what was shown.
        {"clearing", "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; @FocusOut: P R; "
                     "@FocusIn: R; d: Pㅇ R1; k: P아 R1; Return: C아 P R0"},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.ime);
        page.lines.clear();
        page.chat.Clear();
        ScriptedLink& link = Start(o.script);
        Type("gksrmf ok");
        EXPECT_EQ(page.ok.seen, KR("한글"));
        page.chat.Clear();
        Type("dk Return");
        EXPECT_EQ(page.lines, (std::vector<std::string>{"아"}));
        EXPECT_TRUE(link.Done()) << ::testing::PrintToString(link.calls);
    }
}

// Orders no recorded input method sends, each still gives the line typed:
// the commit after its key's answer, the key handed back before the commit,
// a commit that leaves the composition for the edit to end.
TEST_F(ImeSessionTest, OtherOrdersOfCommitCompositionAndKeyGiveTheSameLine) {
    const char* orders[] = {
        ("g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; Return: R0 C글 P; "
         "@FocusOut: R; @FocusIn: R"),
        "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; Return: FReturn C글 P R1",
        "g: Pㅎ R1; k: P하 R1; s: P한 R1; r: C한 Pㄱ R1; m: P그 R1; f: P글 R1; Return: C글 R0",
    };
    for (const char* script : orders) {
        SCOPED_TRACE(script);
        page.lines.clear();
        ScriptedLink& link = Start(script);
        Type("gksrmf Return");
        EXPECT_EQ(page.lines, (std::vector<std::string>{"한글"}));
        EXPECT_EQ(page.chat.GetWindowText(), "");
        EXPECT_TRUE(link.Done()) << ::testing::PrintToString(link.calls);
    }
}

// Answers that come late, twice, for no call, or not at all, as the main
// loop meets them: keys pressed 20 ms apart, the session pumped every
// 40 ms. Each key is settled once; what the input method says about a key
// already settled is dropped: the line is what was typed, no letter twice.
TEST_F(ImeSessionTest, LateDoubledAndOrphanedAnswersSettleEachKeyOnce) {
    const auto late = [](const char* recorded, const char* by) {
        std::string s = recorded;
        for (std::size_t at = s.find(": "); at != std::string::npos; at = s.find(": ", at + 2))
            s.insert(at + 2, std::string("@") + by + " ");
        return s;
    };
    const struct {
        std::string what, keys, script, line;
    } orders[] = {
        {"every key answered 1.9 s late", "hello Return",
         "h: @1900 R0; e: @1900 R0; l: @1900 R0; l: @1900 R0; o: @1900 R0; Return: @1900 R0", "hello"},
        {"each key committed at once, answered 2.1 s later", "hello Return",
         "h: Ch @2100 R1; e: Ce @2100 R1; l: Cl @2100 R1; l: Cl @2100 R1; o: Co @2100 R1; Return: @2100 R0",
         "hello"},
        {"IBus's recorded order, each answer 100 ms late", "gksrmf Return", late(kCases[0].ibus, "100"), "한글"},
        {"fcitx5's recorded order, each answer 100 ms late", "gksrmf Return", late(kCases[0].fcitx, "100"), "한글"},
        {"a commit sent again past the bound", "h Return", "h: Ch @900 Ch R1; Return: R0", "h"},
        {"an answer to a call never made", "h Return", "h: Z Ch R1; Return: R0", "h"},
        {"a key never answered, the next one is", "ab Return", "a: ; b: Cb R1; Return: R0", "ab"},
        {"empty compositions, the key never answered", "a Return", "a: P P P; Return: R0", "a"},
        {"a syllable's last jamo deleted, answered late", "gk BackSpace BackSpace Return",
         "g: Pㅎ R1; k: P하 R1; BackSpace: Pㅎ @900 R1; BackSpace: P @900 R1; Return: R0", ""},
        {"gone mid-key", "gks Return", "g: Pㅎ R1; k: P하 R1; s: @300 X", "하s"},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        page.lines.clear();
        page.chat.Clear();
        Start(o.script);
        std::stringstream words(o.keys);
        std::string w;
        u32 last = clock.Milliseconds();
        const auto step = [&](u32 ms) {
            clock.Advance(ms);
            if (clock.Milliseconds() - last >= 40) {
                session->Pump();
                last = clock.Milliseconds();
            }
        };
        while (words >> w) {
            std::vector<std::string> names;
            if (Keys().count(w)) names.push_back(w);
            else for (char c : w) names.push_back(std::string(1, c));
            for (const std::string& n : names)
                for (bool release : {false, true}) {
                    session->Key(Stroke(n, release));
                    step(20);
                }
        }
        for (int i = 0; i < 1000; ++i) step(20);
        EXPECT_EQ(page.lines, (std::vector<std::string>{o.line}));
        EXPECT_EQ(page.chat.GetWindowText(), "");
        EXPECT_EQ(session->Unanswered(), 0u);
    }
}

// An input method that goes away, fails a key or never answers it: the
// syllable shown is kept, and the key acts as without one, once its answer
// is past due. One that went away is dropped; the others keep the keys.
TEST_F(ImeSessionTest, AKeyTheInputMethodFailsLeavesTheSyllableAndActsAsWithoutOne) {
    const struct {
        const char* end;
        bool alive;
    } ends[] = {{"s: X", false}, {"s: E; a: R0; Return: R0", true}, {"s:; a: R0; Return: R0", true}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.end);
        page.lines.clear();
        page.chat.Clear();
        ScriptedLink& link = Start(std::string("g: Pㅎ R1; k: P하 R1; ") + e.end);
        Type("gks");
        clock.Advance(ime::Session::kReplyMs);
        session->Pump();
        EXPECT_EQ(session->Alive(), e.alive);
        EXPECT_EQ(page.chat.Composition(), "");
        EXPECT_EQ(page.chat.GetWindowText(), KR("하") + "s");
        Type("a Return");
        EXPECT_EQ(page.lines, (std::vector<std::string>{"하sa"}));
        if (e.alive) {
            EXPECT_TRUE(link.Done()) << ::testing::PrintToString(link.calls);
        }
    }
}

// A password edit takes the keys as typed, in Hangul mode too: the input
// method loses the focus while it has it, and composes again in the chat.
TEST_F(ImeSessionTest, APasswordEditTakesItsKeysAsTypedWithoutTheInputMethod) {
    ScriptedLink& link = Start("@FocusOut: R; @FocusIn: R; g: Pㅎ R1; k: P하 R1");
    page.password.SetFocus();
    Type("abc1");
    EXPECT_EQ(page.password.GetWindowText(), "abc1");
    EXPECT_EQ(page.password.Composition(), "");
    page.chat.SetFocus();
    Type("gk");
    EXPECT_EQ(page.chat.Composition(), KR("하"));
    EXPECT_TRUE(link.Done()) << ::testing::PrintToString(link.calls);
    for (const char* key : {"a", "b", "c", "1"})
        EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), key), 0) << key << " went to the input method";
}

// The candidate window opens at the caret: after the composition, where the
// edit draws its caret, on every change.
TEST_F(ImeSessionTest, TheCaretGoesToTheInputMethodAsItMoves) {
    ScriptedLink& link = Start(kCases[0].fcitx);
    Type("gk");
    ASSERT_FALSE(link.cursors.empty());
    const Rect caret = page.chat.CaretRect().Offset(page.chat.ClientOrigin().x, page.chat.ClientOrigin().y);
    EXPECT_EQ(link.cursors.back(), caret);
    EXPECT_GT(caret.left, page.chat.ClientOrigin().x + 1) << "the caret stands after the syllable";
    EXPECT_EQ(caret.Height(), page.chat.GetFont()->Height());
}

// What a key types and which key it is, from the names an input method
// gives it: by keycode where it has one (IBus), else by keysym (fcitx5).
TEST(ImeKeys, TextAndKeyCodeOfTheKeysAnInputMethodNames) {
    struct Row {
        u32 keysym, state;
        const char* text;
    } texts[] = {{'a', 0, "a"}, {'A', ime::kShiftMask, "A"}, {'!', ime::kShiftMask, "!"}, {'a', ime::kControlMask, ""},
                 {0xff0d, 0, ""}, {0xff08, 0, ""}, {0x20, 0, " "}, {0x1000e01, 0, "?"}};
    for (const Row& r : texts) EXPECT_EQ(ime::TypedText(r.keysym, r.state), r.text) << std::hex << r.keysym;
    struct Code {
        u32 keysym, keycode;
        u8 dik;
    } codes[] = {{0xff0d, 28 + 8, dik::Return}, {0xff51, 105 + 8, dik::Left}, {'g', 34 + 8, dik::G},
                 {0xff0d, 0, dik::Return}, {0xff51, 0, dik::Left}, {'G', 0, dik::G}, {'!', 0, dik::D1},
                 {'.', 0, dik::Period}, {0xff31, 0, dik::Hangul}, {0x1234, 0, 0}};
    for (const Code& c : codes) EXPECT_EQ(ime::DikOfKey(c.keysym, c.keycode), c.dik) << std::hex << c.keysym;
}

}  // namespace ime_order
