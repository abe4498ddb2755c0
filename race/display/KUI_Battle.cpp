#include "race/display/KUI_Battle.h"

#include <new>

K_IMPLEMENT_CLASS(KUI_Battle, KUI, &KUI_Battle::CreateObject);

KObject* KUI_Battle::CreateObject() { return new (std::nothrow) KUI_Battle(); }

void KUI_Battle::Reset() {
    KUI::Reset();
    readyFrame = 0;
    readyClock = 0.0f;
}
