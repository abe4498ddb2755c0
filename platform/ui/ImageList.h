#pragma once
// Image lists: equally sized images cut from one strip, drawn with a
// transparent colour.
//
// Contract:
//  - Create gives a list of images cx x cy; Add cuts a strip into images
//    left to right (as many whole images as the strip holds).
//  - Draw of an index outside the list draws nothing.
#include "platform/Geometry.h"

namespace plat::ui {

class ImageList {
public:
    bool Create(int cx, int cy);
    Size ImageSize() const { return size_; }
    int GetImageCount() const { return count_; }
    void SetImageCount(int n) { count_ = n < 0 ? 0 : n; }

private:
    Size size_;
    int count_ = 0;
};

}  // namespace plat::ui
