#pragma once
// The race screen's one-line chat input: an edit without a context menu
// (the window layer's edits have none).
// The race screen limits it (SetLimitText) and reads it when the player sends.
#include "platform/ui/Edit.h"

#include <string>

class CChatEdit : public plat::ui::Edit {
public:
    // The text into buffer (at most max - 1 bytes, cut on a character
    // boundary, always terminated); its length.
    int GetText(char* buffer, int max) const;
    int GetTextLength() const { return static_cast<int>(GetWindowTextLength()); }
};
