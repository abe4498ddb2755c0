#pragma once
// The outside controls both programs honour, read once from the environment:
//   PDROME_HEADLESS=1   every device uses its null backend
//   PDROME_TRACE=file   one line per event (see Trace.h)
//   PDROME_ANSWERS=list comma-separated answers (ok, cancel, yes, no) for the
//                       boxes that ask, used in order; then ok / yes
//   PDROME_SHOTS=dir    pictures are written there: the client's frame at
//                       every page switch and message box, every system box,
//                       and the launcher's window (Display.h SaveShot)
//   PDROME_DEBUG=1      the debugger output lines go to standard error
#include <optional>
#include <string>

namespace plat::env {

bool Headless();
const std::string& TracePath();  // empty: no trace
const std::string& ShotsDir();   // empty: no screenshots
bool DebugVisible();

enum class Answer { Ok, Cancel, Yes, No };
// The next scripted answer, or nothing when the list is used up.
std::optional<Answer> NextAnswer();

// Re-reads the environment (tests that change it).
void Reload();

}  // namespace plat::env
