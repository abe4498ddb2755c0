#pragma once
// The layer's own drawing of the standard controls (internal to platform/ui).
#include "platform/ui/Paint.h"

namespace plat::ui {

class Button;
void PaintButtonFace(Button& button, PaintDC& dc);

}  // namespace plat::ui
