// Placeholder until the 2D swept tests exist: a moving 2D primitive that
// finds nothing at rest gets no record.
#include "bCollision/bCollide2D.h"

int bCollideSwept2D(EBCollision2DTest, const void*, const void*, const float*, float, const float*, int,
                    _TBCollision*, int)
{
    return 0;
}
