// Adding decals to the pool, and the decals that follow a node or turn to
// the camera.
#include <cstring>

#include "bDisplay/bPrimitive.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeDecalSystem.h"

namespace {

// The corners of flat decals: each its place as weights of the decal's two
// axes, and its texture coordinate as weights of the maximum u and v.
constexpr float kQuadCorners[][4] = {
    {0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, -0.5f, 1.0f, 0.0f}, {-0.5f, 0.5f, 0.0f, 1.0f}, {-0.5f, -0.5f, 0.0f, 0.0f}};
constexpr float kTriangleCorners[][4] = {
    {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, -0.5f, 1.0f, 0.0f}, {-0.5f, -0.5f, 0.0f, 0.0f}};

float fWeigh(float low, float high, float weight) { return low * (1.0f - weight) + high * weight; }

void fSetPoint(float* point, const float* xyz)
{
    bmVectorSet(point, xyz[0], xyz[1], xyz[2], 1.0f);
}

// Only a live decal that neither moves nor turns yet, and whose positions fit a record, can take one.
bool fCanTakeRecord(const _TFDecalInfo* decal)
{
    // A record has room for six positions, so a custom decal of seven or more vertices is refused.
    // Moving and facing exclude each other because both keep their record in the single extra
    // pointer.
    return decal && (decal->flags & FDECAL_ACTIVE) && !(decal->flags & (FDECAL_MOVING | FDECAL_CAMERAFACING)) &&
           decal->vertexCount <= FDECAL_MAX_KEPTVERTICES;
}

}   // namespace

// The record follows from the block's place: with a slot size of 5, blocks starting at vertices 0,
// 6 and 12 own records 0, 1 and 2. Making room may remove an older decal, so a pointer handed out
// earlier can come to describe a different one.
_TFDecalInfo* CFWorldNodeDecalSystem::fNewDecal(int count, float life)
{
    UpdateLastFrameChangesIfNeeded();
    const int first = AllocateVertices(count);
    if (first < 0)
        return nullptr;
    _TFDecalInfo* decal = &fDecals[first / fSlotSize];
    ActivateDecal(decal, life);
    decal->firstVertex = int16_t(first);
    decal->vertexCount = int8_t(count);
    return decal;
}

_TFDecalInfo* CFWorldNodeDecalSystem::fAddFlatDecal(const float* position, const float* normal, float size,
                                                    unsigned r, unsigned g, unsigned b, unsigned a, float life,
                                                    const float* uvs, const float (*corners)[4], int cornerCount)
{
    // The corners, with the first and last repeated to join the strip.
    const int count = cornerCount + 2;
    _TFDecalInfo* decal = fNewDecal(count, life);
    if (!decal)
        return nullptr;
    TBVector n, axis, sideA, sideB;
    bmVectorNorm(n, normal);
    bmVectorSet(axis, n[1] >= 0.5f ? 1.0f : 0.0f, n[1] >= 0.5f ? 0.0f : 1.0f, 0.0f, 0.0f);
    bmVectorCross(sideA, n, axis);
    bmVectorScaleToLength(sideA, size);
    // As n has length one and is at right angles to sideA, this product is as long as sideA and
    // needs no scaling. A floor normal of 0, 1, 0 with size 2 gives sideA along z and sideB along
    // x, both 2 long, so corner weights of a half reach 1 unit to either side of the position.
    bmVectorCross(sideB, sideA, n);
    _TBPrimVertex* vertices = fVertices() + decal->firstVertex;
    for (int k = 0; k < cornerCount; k++) {
        _TBPrimVertex& vertex = vertices[k + 1];
        for (int i = 0; i < 3; i++) {
            vertex.position[i] = position[i] + corners[k][0] * sideA[i] + corners[k][1] * sideB[i];
            vertex.normal[i] = n[i];
        }
        // The cast keeps only the low eight bits, so a channel value of 256 comes out as 0.
        vertex.colour[0] = uint8_t(r);
        vertex.colour[1] = uint8_t(g);
        vertex.colour[2] = uint8_t(b);
        vertex.colour[3] = uint8_t(a);
        vertex.u = fWeigh(uvs[0], uvs[2], corners[k][2]);
        vertex.v = fWeigh(uvs[1], uvs[3], corners[k][3]);
    }
    // Corners A, B, C and D of a quad become A A B C D D, in which only ABC and BCD have any area.
    vertices[0] = vertices[1];
    vertices[count - 1] = vertices[count - 2];
    fRepeatLastVertex(decal);
    MarkDecalAsChanged(decal->firstVertex, count);
    return decal;
}

_TFDecalInfo* CFWorldNodeDecalSystem::AddSimpleDecal(float* position, float* normal, float size, unsigned r,
                                                     unsigned g, unsigned b, unsigned a, float life, float uMin,
                                                     float vMin, float uMax, float vMax)
{
    const float uvs[4] = {uMin, vMin, uMax, vMax};
    return fAddFlatDecal(position, normal, size, r, g, b, a, life, uvs, kQuadCorners, 4);
}

_TFDecalInfo* CFWorldNodeDecalSystem::AddSimpleTriDecal(float* position, float* normal, float size, unsigned r,
                                                        unsigned g, unsigned b, unsigned a, float life, float uMin,
                                                        float vMin, float uMax, float vMax)
{
    const float uvs[4] = {uMin, vMin, uMax, vMax};
    return fAddFlatDecal(position, normal, size, r, g, b, a, life, uvs, kTriangleCorners, 3);
}

_TFDecalInfo* CFWorldNodeDecalSystem::AddCustomDecal(_TBPrimVertex* vertices, int count, float life)
{
    if (!vertices || count < 1)
        return nullptr;
    if (count > FDECAL_MAX_CUSTOMVERTICES) {
        bkPrintf("CFWorldNodeDecalSystem: a decal of %d vertices refused (at most %d)\n", count,
                 FDECAL_MAX_CUSTOMVERTICES);
        return nullptr;
    }
    _TFDecalInfo* decal = fNewDecal(count, life);
    if (!decal)
        return nullptr;
    // The vertices go in without extra joining ones, so a caller's strip has to repeat its own
    // first and last vertices, or triangles could stretch across to a neighbouring block.
    std::memcpy(fVertices() + decal->firstVertex, vertices, size_t(count) * sizeof(_TBPrimVertex));
    fRepeatLastVertex(decal);
    MarkDecalAsChanged(decal->firstVertex, count);
    return decal;
}

void CFWorldNodeDecalSystem::AttachDecalToNode(_TFDecalInfo* decal, CFWorldNodeAdvanced* node)
{
    CFTransform* transform = node ? node->GetSafeTransform() : nullptr;
    if (!fCanTakeRecord(decal) || !transform)
        return;
    _TFDecalMovingInfo* info = AllocateDecalMovingInfo();
    if (!info)
        return;
    fHoldTransform(info->transform, transform);
    TBMatrix inverse;
    transform->GetInverseMatrix(inverse);
    const _TBPrimVertex* vertices = fVertices() + decal->firstVertex;
    // Positions are kept relative to the node so that its later matrix can put them back. With an
    // unrotated, unscaled node at x 10, a vertex at x 12 is kept as 2; once the node is at 15,
    // PositionDecalFromNode writes it at 17.
    for (int k = 0; k < decal->vertexCount; k++) {
        fSetPoint(info->positions[k], vertices[k].position);
        bmMatMultiplyVector(inverse, info->positions[k]);
    }
    // The normal is a direction: it turns with the node but does not move with it.
    fSetPoint(info->normal, vertices[0].normal);
    // Only the first vertex's normal is kept, and PositionDecalFromNode gives it to the whole
    // decal, so differing normals in a custom decal are lost.
    bmMatMultiply33Vector(inverse, info->normal);
    // fRemoveDecal reads this flag to know which kind of record extra points to, so flag and
    // pointer have to change together.
    decal->flags |= FDECAL_MOVING;
    decal->extra = info;
}

// The decal must have FDECAL_MOVING set, as extra is used unchecked. Working from the kept local
// positions and not from the buffer stops rounding errors from building up over many moves.
void CFWorldNodeDecalSystem::PositionDecalFromNode(_TFDecalInfo* decal)
{
    const auto* info = static_cast<const _TFDecalMovingInfo*>(decal->extra);
    TBMatrix m;
    info->transform->GetMatrix(m);
    TBVector normal;
    bmMatMultiply33Vector2(normal, m, info->normal);
    bmVectorNorm(normal, normal);
    _TBPrimVertex* vertices = fVertices() + decal->firstVertex;
    for (int k = 0; k < decal->vertexCount; k++) {
        TBVector point;
        bmMatMultiplyVector2(point, m, info->positions[k]);
        for (int i = 0; i < 3; i++) {
            vertices[k].position[i] = point[i];
            vertices[k].normal[i] = normal[i];
        }
    }
    // The spare vertices have to move as well, or the strip would stretch a triangle from the
    // decal's new place back to its old one.
    fRepeatLastVertex(decal);
    MarkDecalAsChanged(decal->firstVertex, decal->vertexCount);
}

void CFWorldNodeDecalSystem::MakeDecalCameraFacing(_TFDecalInfo* decal, float cosine, float distance)
{
    if (!fCanTakeRecord(decal))
        return;
    _TFDecalCameraFacingInfo* info = AllocateDecalCameraFacingInfo();
    if (!info)
        return;
    decal->flags |= FDECAL_CAMERAFACING;
    decal->extra = info;
    info->cosine = cosine < 0.0f ? fFacingCosine : cosine;
    info->distance = distance < 0.0f ? fFacingDistance : distance;
    const _TBPrimVertex* vertices = fVertices() + decal->firstVertex;
    bmVectorSet(info->direction, vertices[0].normal[0], vertices[0].normal[1], vertices[0].normal[2], 0.0f);
    bmVectorSet(info->centre, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int k = 0; k < decal->vertexCount; k++) {
        fSetPoint(info->positions[k], vertices[k].position);
        bmVectorAdd(info->centre, info->positions[k]);
    }
    // The mean counts the repeated end vertices twice. In a quad these are opposite corners, so
    // the centre still falls on the position the decal was added at.
    bmVectorCDiv(info->centre, info->centre, float(decal->vertexCount));
    CFMode_World* world = fGetWorld();
    CFCamera* camera = world ? world->GetCurrentCamera() : nullptr;
    if (camera)
        UpdateCameraFacingDecal(decal, camera->GetTransform()->fPosition);
}

void CFWorldNodeDecalSystem::UpdateCameraFacingDecal(_TFDecalInfo* decal, float* camera)
{
    auto* info = static_cast<_TFDecalCameraFacingInfo*>(decal->extra);
    TBVector direction = {};
    bmVectorSub(direction, camera, info->centre);
    const float distance = bmSqrtApprox(bmVectorSquaredLen(direction));
    // A camera at the centre gives no direction to face.
    if (distance <= 0.0f)
        return;
    bmVectorCDiv(direction, direction, distance);
    // Any one of three conditions is enough. A distance of 0 switches the nearness test off, and a
    // cosine of 1 turns the decal on every call, even when the view has not moved. A cosine of 0.9
    // waits until the view is about 26 degrees from the direction last faced.
    const bool turn = (info->distance > 0.0f && distance <= info->distance) || info->cosine >= 1.0f ||
                      bmVectorDot(direction, info->direction) < info->cosine;
    if (!turn)
        return;
    TBMatrix m;
    bmDirectionToMatrix(m, direction, nullptr);
    _TBPrimVertex* vertices = fVertices() + decal->firstVertex;
    for (int k = 0; k < decal->vertexCount; k++) {
        TBVector offset;
        // The rotation starts from the offsets as added, not from the vertices now in the buffer,
        // so successive turns do not add up.
        bmVectorSub(offset, info->positions[k], info->centre);
        bmMatMultiply33Vector(m, offset);
        for (int i = 0; i < 3; i++) {
            vertices[k].position[i] = info->centre[i] + offset[i];
            vertices[k].normal[i] = direction[i];
        }
    }
    // Stored only after a turn, so slow drift still counts: at 10 degrees a call and a cosine of
    // 0.9, the third call turns the decal.
    bmVectorCopy(info->direction, direction);
    fRepeatLastVertex(decal);
    MarkDecalAsChanged(decal->firstVertex, decal->vertexCount);
}
