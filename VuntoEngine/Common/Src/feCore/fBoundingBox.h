// A local-space box: its minimum corner, then its maximum corner (w = 1).
#pragma once
#include "bMaths/bMathsTypes.h"

struct _TFBoundingBox {
    TBVector min;
    TBVector max;
};
using TFBoundingBox = _TFBoundingBox;
