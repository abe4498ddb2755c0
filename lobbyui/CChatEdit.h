#pragma once
// The race page's one-line chat input: an edit without a context menu, whose
// text the race reads when the player sends a line.
#include "platform/ui/Edit.h"

#include <cstddef>

class CChatEdit : public plat::ui::Edit {
public:
    // Copies the text into buffer, at most max - 1 bytes cut on a character
    // boundary and the terminator; the number of bytes copied.
    int GetText(char* buffer, int max) const;
    int GetTextLength() const { return static_cast<int>(GetWindowTextLength()); }
};
