// Placeholder until the segment tests exist: a moving point that does not
// overlap a segment or a solid at the start gets no record.
#include "bCollision/bCollidePoint.h"

int bCollidePointMoving(EBBodyType, const _TBCollisionPoint*, const void*, const float*, const float*, const float*,
                        int, _TBCollision*, int)
{
    return 0;
}
