// Scaling a primitive record in place.
#include <initializer_list>

#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Only x, y and z are scaled, so the w of a point is kept.
void bScalePoints(std::initializer_list<float*> points, float scale)
{
    for (float* point : points)
        for (int a = 0; a < 3; ++a)
            point[a] *= scale;
}

}   // namespace

bool bCheckScalable(EBBodyType type)
{
    // An invalid kind is treated as combined, so it is refused with the rest and bUniqueKind is
    // not called on it.
    switch (bValidKind(type) ? bUniqueKind(type) : BCOLLUNIQUE_COMBINED) {
    case BCOLLUNIQUE_PLANE:
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_MESH:
    case BCOLLUNIQUE_COMBINED:
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_USER:
        if (bSimVerbose())
            bPrintError("bCollisionDataScale: This type is not yet implemented here : %d\n", int(type));
        return false;
    default:
        return true;
    }
}

// Returns 1 when the record is scaled and 0 when its kind is refused, in which case nothing has
// been changed.
int bCollisionDataScale(_UBGeometryType primitive, EBBodyType type, float scale)
{
    // This comes before the check, so a scale of 1 succeeds even for kinds that cannot be scaled.
    if (scale == 1.0f)
        return 1;
    if (!bCheckScalable(type))
        return 0;
    TBAxialView axial;
    if (bAxialView(type, primitive, &axial)) {
        // Scaling is about the origin of the record's frame, so the base moves as well as the size
        // growing; the orientation stays.
        bScalePoints({axial.base}, scale);
        *axial.radius *= scale;
        *axial.length *= scale;
        return 1;
    }
    switch (bUniqueKind(type)) {
    case BCOLLUNIQUE_POINT:
        bScalePoints({primitive.point->position}, scale);
        break;
    case BCOLLUNIQUE_LINE:
        bScalePoints({primitive.line->start, primitive.line->end}, scale);
        break;
    case BCOLLUNIQUE_TRIANGLE:   // the normal stays
        bScalePoints({primitive.triangle->vertex[0], primitive.triangle->vertex[1], primitive.triangle->vertex[2]},
                     scale);
        break;
    case BCOLLUNIQUE_AABOX:
        bScalePoints({primitive.aaBox->min, primitive.aaBox->max}, scale);
        break;
    case BCOLLUNIQUE_BOX:
        // A centre at x = 2 with half extent 1, scaled by 3, becomes 6 with half extent 3.
        bScalePoints({primitive.box->centre, primitive.box->halfExtents}, scale);
        break;
    case BCOLLUNIQUE_SPHERE:
        bScalePoints({primitive.sphere->centre}, scale);
        primitive.sphere->radius *= scale;
        break;
    default:   // no collision, always collide: nothing to scale
        break;
    }
    return 1;
}
