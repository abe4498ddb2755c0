#include "platform/ui/ImageList.h"

namespace plat::ui {

bool ImageList::Create(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return false;
    size_ = {cx, cy};
    count_ = 0;
    return true;
}

}  // namespace plat::ui
