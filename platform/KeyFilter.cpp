/*
 * Judges each message by itself, keeping no state; F4 counts only as SysKeyDown.
 */
#include "platform/KeyFilter.h"

namespace plat {

bool IsAbortMessage(const KeyMessage& m) {
    if (m.kind == KeyMessageKind::CloseRequest) return true;
    if (m.virtualKey == kVkEscape) return true;
    return m.kind == KeyMessageKind::SysKeyDown && m.virtualKey == kVkF4;
}

}  // namespace plat
