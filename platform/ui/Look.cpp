// The layer's drawing of the standard controls. (Pixels come with the
// composed frame; until then these draw nothing.)
#include "platform/ui/Look.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListView.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/ToolTip.h"

namespace plat::ui {

void PaintButtonFace(Button&, PaintDC&) {}
void Edit::OnPaint(PaintDC&) {}
void Header::OnPaint(PaintDC&) {}
void ListView::OnPaint(PaintDC&) {}
bool ListView::OnEraseBkgnd(PaintDC&) { return true; }
void ComboBox::OnPaint(PaintDC&) {}
void ComboList::OnPaint(PaintDC&) {}
void RichEdit::OnPaint(PaintDC&) {}
bool RichEdit::OnEraseBkgnd(PaintDC&) { return true; }
void ToolTip::OnPaint(PaintDC&) {}

}  // namespace plat::ui
