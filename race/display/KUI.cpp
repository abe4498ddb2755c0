#include "race/display/KUI.h"

#include "platform/Cp949.h"
#include "platform/Trace.h"

#include <new>

K_IMPLEMENT_CLASS(KUI, KObject, &KUI::CreateObject);

KObject* KUI::CreateObject() { return new (std::nothrow) KUI(); }

void KUI::Update(float) {}

void KUI::AddChatLine(const ChatLine& line) {
    if (lineCount_ == kChatLines) {
        for (int i = 1; i < kChatLines; ++i) lines_[i - 1] = lines_[i];
        --lineCount_;
    }
    lines_[lineCount_++] = line;
    plat::trace::Line(line.text);
}
