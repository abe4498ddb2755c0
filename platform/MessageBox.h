#pragma once
// Plain system message boxes: modal, with a caption and a CP949 text.
//
// Contract:
//  - ShowMessageBox blocks until the player answers and returns the answer.
//  - Every box is written to the trace (kind ok, okcancel or yesno).
//  - The null backend (PDROME_HEADLESS, tests) shows nothing: it records
//    each box and answers the boxes that ask from PDROME_ANSWERS, then with
//    OK or Yes. Without a display to show it on (and not headless), the box
//    is answered the same way and its caption and text go to standard error.
//  - The SDL backend shows the box in a window of its own, drawn by the
//    platform's text layer (SystemBoxPicture.h), and waits in a loop of its
//    own (a display that can show no picture of it, 8 bits a pixel or fewer,
//    answers it as without a display): the main loop's timers and tasks
//    wait until it is answered, and input to the program's other windows is
//    dropped. Called on the main thread only.
//  - With PDROME_SHOTS set, every box is also written there as a picture
//    ("<NNNN>_sysbox.bmp").
//  - owned marks a box owned by the main window (it is centred on it and the
//    window is disabled while it shows); an unowned box stands alone.
//  - ShowFailureBox is for a failure that ends the program's start-up: an OK
//    box like any other that also writes "caption: text" to standard error,
//    so a run without a window or a trace still says why it ended (once: a
//    box that cannot be shown, which goes there too, adds no second line).
//    WriteFailure writes only that line, for failures the program shows in
//    boxes of its own.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class BoxKind { Ok, OkCancel, YesNo };
enum class BoxAnswer { Ok, Cancel, Yes, No };

struct BoxRecord {
    BoxKind kind;
    std::string caption;
    std::string text;
    bool owned;
};

class BoxBackend {
public:
    virtual ~BoxBackend() = default;
    virtual BoxAnswer Show(BoxKind kind, const std::string& caption, const std::string& text, bool owned) = 0;
};

BoxAnswer ShowMessageBox(BoxKind kind, std::string_view caption, std::string_view text, bool owned = false);
void ShowFailureBox(std::string_view caption, std::string_view text, bool owned = false);
void WriteFailure(std::string_view caption, std::string_view text);

// The answer a scripted or headless box gives: the next PDROME_ANSWERS entry
// for boxes that ask, else OK / Yes.
BoxAnswer ScriptedAnswer(BoxKind kind);

// The boxes shown since the last ClearRecordedBoxes (all backends record),
// oldest first: the newest kRecordedBoxes of them, so that a program that
// shows boxes for hours keeps a bounded record.
constexpr std::size_t kRecordedBoxes = 256;
std::vector<BoxRecord> RecordedBoxes();
void ClearRecordedBoxes();

// Installs a backend (nullptr: choose by environment). Tests install answer
// scripts through SetBoxAnswerer instead.
void SetBoxBackend(BoxBackend* backend);
// Answers boxes in tests (overrides the backend's answer); nullptr removes it.
void SetBoxAnswerer(std::function<BoxAnswer(const BoxRecord&)> answerer);

const char* BoxKindTraceName(BoxKind kind);

}  // namespace plat
