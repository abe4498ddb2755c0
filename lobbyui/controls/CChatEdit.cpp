/*
 * Copies the edit's text into a caller's buffer, relying on GetWindowText's limit to leave room
 * for the terminator.
 */
#include "lobbyui/controls/CChatEdit.h"

#include <cstring>

int CChatEdit::GetText(char* buffer, int max) const {
    if (!buffer || max <= 0) return 0;
    const std::string text = GetWindowText(static_cast<std::size_t>(max));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}
