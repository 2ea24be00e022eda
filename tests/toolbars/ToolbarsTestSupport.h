// What the layer's tests and gallery pages share: the layer's classes registered for
// stored forms, and a small image list to show on tabs.
#pragma once

#include "ui/ImgList.h"

void RegisterToolbarsTestClasses();
// Three 16 x 16 images: a red disc, a green square, a blue triangle.
void FillSampleImages(TCustomImageList* Images);
