// What the geometry and body code asks of a primitive by its kind: the
// fields of the axial kinds, the single position of most kinds, the size of
// a world copy, and turning a tensor.
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

bool bAxialView(EBBodyType type, _UBGeometryType data, TBAxialView* view)
{
    switch (bUniqueKind(type)) {
    case BCOLLUNIQUE_AACYLINDER:
        *view = {data.aaCylinder->base, nullptr, &data.aaCylinder->radius, &data.aaCylinder->height};
        return true;
    case BCOLLUNIQUE_CYLINDER:
        *view = {data.cylinder->base, data.cylinder->orientation, &data.cylinder->radius, &data.cylinder->height};
        return true;
    case BCOLLUNIQUE_AACAPSULE:
        *view = {data.aaCapsule->base, nullptr, &data.aaCapsule->radius, &data.aaCapsule->length};
        return true;
    case BCOLLUNIQUE_CAPSULE:
        *view = {data.capsule->base, data.capsule->orientation, &data.capsule->radius, &data.capsule->length};
        return true;
    case BCOLLUNIQUE_AACONE:
        *view = {data.aaCone->base, nullptr, &data.aaCone->radius, &data.aaCone->height};
        return true;
    case BCOLLUNIQUE_CONE:
        *view = {data.cone->base, data.cone->orientation, &data.cone->radius, &data.cone->height};
        return true;
    default:
        return false;
    }
}

float* bPrimitivePosition(EBBodyType type, _UBGeometryType data)
{
    TBAxialView axial;
    if (bAxialView(type, data, &axial))
        return axial.base;
    switch (bUniqueKind(type)) {
    case BCOLLUNIQUE_POINT:
        return data.point->position;
    case BCOLLUNIQUE_SPHERE:
        return data.sphere->centre;
    case BCOLLUNIQUE_BOX:
        return data.box->centre;
    default:
        return nullptr;
    }
}

int bWorldCopySize(EBBodyType type)
{
    switch (bUniqueKind(type)) {
    case BCOLLUNIQUE_MESH:
        return int(sizeof(_TBCollisionMesh));
    case BCOLLUNIQUE_BOUNDEDPLANE:   // never moved: the geometry's own record serves
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_USER:
    case BCOLLUNIQUE_COMBINED:   // an array of its children's copies
    case BCOLLUNIQUE_NOCOLLISION:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        return 0;
    default:
        return bColSizeList[bUniqueKind(type)];
    }
}

void bTurnTensor(TBMatrix out, const TBMatrix tensor, const TBMatrix rotation, const TBMatrix inverse)
{
    TBMatrix half;
    bmMatMultiply(half, tensor, inverse);   // inverse . tensor
    bmMatMultiply(out, rotation, half);     // inverse . tensor . rotation
}
