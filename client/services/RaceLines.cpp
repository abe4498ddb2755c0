// The lobby side's lines on the in-race display.
#include "client/services/RaceServices.h"

#include "platform/Cp949.h"

void SetChatLineText(ChatLine& line, std::string_view cp949) {
    std::memset(line.text, 0, sizeof line.text);
    // At most 79 bytes are copied, so the last zero from the memset stays as terminator. A
    // two-byte character starting at byte 79 is dropped whole, leaving 78.
    const std::size_t n = plat::Cp949FitLength(cp949, sizeof line.text - 1);
    std::memcpy(line.text, cp949.data(), n);
}

bool PostRaceLine(IGameScene* scene, std::string_view cp949, RaceLineColour colour) {
    // The scene is tested first, since a null one cannot be asked for its display.
    if (!scene || !scene->HasDisplay()) return false;
    ChatLine line;
    line.used = 1;
    line.index = scene->DisplayLineCount();
    line.secondsToLive = 5;
    line.colourKind = static_cast<s32>(colour);
    SetChatLineText(line, cp949);
    scene->AddChatLine(line);
    return true;
}
