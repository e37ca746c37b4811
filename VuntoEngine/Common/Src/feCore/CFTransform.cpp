// The transform base: setters, matrices from the parts, taking a matrix
// apart, looking at points, and the two reference counts.
#include "feCore/CFTransform.h"

#include <cmath>

#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"

// A first row whose squared length is this far from 1 is taken as scaled.
constexpr float FTRANSFORM_UNIT_TOLERANCE = 0.001f;

// The counts of 1 stand for the creator's own reference. It must be released once even after
// fHoldTransform has taken the transform, because that adds a second one.
CFTransform::CFTransform(unsigned int flags)
    : fPosition{0.0f, 0.0f, 0.0f, 1.0f}, fOrientation{0.0f, 0.0f, 0.0f, 1.0f}, fScale{1.0f, 1.0f, 1.0f, 1.0f},
      fCameraDistance(0.0f), fFlags(flags), fOwnerRefs(1), fRefs(1)
{
}

CFTransform::CFTransform(const float* position, unsigned int flags) : CFTransform(flags)
{
    SetPosition(position[0], position[1], position[2]);
}

CFTransform::~CFTransform() = default;

CFTransform* CFTransform::ReplicateTransform(CFTransform* target)
{
    if (!target)
        target = new ("File", 0, BALLOC_ENGINE) CFTransform(FTRANSFORM_ORIENTED);
    // This replaces the flag given to a new transform above. The counts are not copied: a new
    // target starts with the caller's reference, and an existing one keeps its holders.
    target->fFlags = fFlags;
    target->CopyValuesFrom(this);
    return target;
}

void CFTransform::SetPosition(const float* v) { bmVectorCopy(fPosition, v); }

void CFTransform::SetPosition(float x, float y, float z) { bmVectorSet(fPosition, x, y, z, 1.0f); }

void CFTransform::SetOrientation(const float* quaternion) { bmQuatCopy(fOrientation, quaternion); }

void CFTransform::SetOrientation_YXZ(float x, float y, float z) { bmEulerToQuatYXZ(fOrientation, x, y, z); }

void CFTransform::SetOrientation_XYZ(float x, float y, float z) { bmEulerToQuatXYZ(fOrientation, x, y, z); }

void CFTransform::SetOrientation_ZYX(float x, float y, float z) { bmEulerToQuatZYX(fOrientation, x, y, z); }

void CFTransform::SetScale(const float* v)
{
    bmVectorCopy(fScale, v);
    // An all-zero scale clears the bit, so matrices are built as if unscaled instead of collapsing
    // to a point. A scale of 1, 1, 1 still sets it.
    SetFlags(bmVectorIsZero(fScale) ? 0u : uint32_t(FTRANSFORM_SCALED), FTRANSFORM_SCALED);
}

void CFTransform::SetScale(float x, float y, float z)
{
    const TBVector scale = {x, y, z, 1.0f};
    SetScale(scale);
}

// The shortcut builder the two flag bits choose.
void CFTransform::fMatrix(float m[4][4], uint32_t flags) const
{
    const bool scaled = flags & FTRANSFORM_SCALED;
    if (flags & FTRANSFORM_ORIENTED) {
        TBMatrix rotation;
        bmQuatToMatrix(rotation, fOrientation);
        if (scaled)
            bmMatTransOrScale(m, fPosition, rotation, fScale);
        else
            bmMatTransOr(m, fPosition, rotation);
    } else if (scaled) {
        bmMatTransScale(m, fPosition, fScale);
    } else {
        bmMatTranslate(m, fPosition);
    }
}

void CFTransform::GetMatrix(float m[4][4]) const { fMatrix(m, fFlags); }

// The bit is masked out of a copy of the flags, so the transform itself stays scaled.
void CFTransform::GetMatrixNoScale(float m[4][4]) const { fMatrix(m, fFlags & ~FTRANSFORM_SCALED); }

void CFTransform::GetBothMatrices(float m[4][4], float inverse[4][4]) const
{
    GetMatrix(m);
    if (fFlags & FTRANSFORM_SCALED) {
        // With scale in the rows a transpose is no longer the inverse: a row of length 2 times
        // itself gives 4, not 1. The general inverse is needed.
        bmMatInverse(inverse, m);
        return;
    }
    // A pure rotation: its transpose undoes it, after the move back.
    TBMatrix transposed;
    bmMatTranspose(transposed, m);
    const TBVector back = {-fPosition[0], -fPosition[1], -fPosition[2], 1.0f};
    bmMatOrTrans(inverse, back, transposed);
    // The transpose moved the position from the bottom row into the last column, which must be 0,
    // 0, 0, 1 in a placement matrix.
    inverse[0][3] = inverse[1][3] = inverse[2][3] = 0.0f;
    inverse[3][3] = 1.0f;
}

void CFTransform::fInverseMatrix(float inverse[4][4], uint32_t flags) const
{
    // Points map as scale, rotation, then move, so the inverse moves back first and shrinks last.
    // With position x = 10, scale 2 and no turn, world x = 14 becomes 4 and then 2.
    const TBVector back = {-fPosition[0], -fPosition[1], -fPosition[2], 1.0f};
    const bool scaled = flags & FTRANSFORM_SCALED;
    // Worked out whatever the flags say, but used only in the scaled branches. After SetScale with
    // all zeros the bit is clear, so the infinities from these divisions go unused.
    const TBVector shrink = {1.0f / fScale[0], 1.0f / fScale[1], 1.0f / fScale[2], 1.0f};
    if (flags & FTRANSFORM_ORIENTED) {
        TBMatrix undo;
        GetInverseOrientationMatrix(undo);
        if (scaled)
            bmMatScaleOrTrans(inverse, back, undo, shrink);
        else
            bmMatOrTrans(inverse, back, undo);
    } else if (scaled) {
        bmMatScaleTrans(inverse, back, shrink);
    } else {
        bmMatTranslate(inverse, back);
    }
}

void CFTransform::GetInverseMatrix(float inverse[4][4]) const { fInverseMatrix(inverse, fFlags); }

void CFTransform::GetInverseMatrixNoScale(float inverse[4][4]) const
{
    fInverseMatrix(inverse, fFlags & ~FTRANSFORM_SCALED);
}

void CFTransform::GetOrientationMatrix(float m[4][4]) const { bmQuatToMatrix(m, fOrientation); }

void CFTransform::GetInverseOrientationMatrix(float m[4][4]) const
{
    TBQuaternion conjugate;
    bmQuatInverse(conjugate, fOrientation);
    bmQuatToMatrix(m, conjugate);
}

void CFTransform::GetForwardVector(float* out) const
{
    bmQuatToForwardVector(out, fOrientation);
    out[3] = 1.0f;
}

void CFTransform::GetUpVector(float* out) const
{
    bmQuatToUpVector(out, fOrientation);
    out[3] = 1.0f;
}

void CFTransform::GetRightVector(float* out) const
{
    bmQuatToRightVector(out, fOrientation);
    out[3] = 1.0f;
}

void CFTransform::SetMatrix(const float m[4][4])
{
    // An oriented, unscaled transform first tests the length of the matrix's first row. A row of
    // 1, 0, 0 passes and the matrix is taken as a pure rotation; 1.1, 0, 0 squares to 1.21, misses
    // the tolerance and turns the scaled bit on. That bit stays set, so later calls go straight to
    // the decomposition.
    if (fFlags & FTRANSFORM_ORIENTED && !(fFlags & FTRANSFORM_SCALED)) {
        const float squared = m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2];
        if (std::fabs(squared - 1.0f) < FTRANSFORM_UNIT_TOLERANCE) {
            bmMatrixToQuat(fOrientation, m);
            SetPosition(m[3][0], m[3][1], m[3][2]);
            return;
        }
        // Not a pure rotation: from now on the transform is scaled.
        fFlags |= FTRANSFORM_SCALED;
    }
    if (fFlags & FTRANSFORM_SCALED) {
        // The orientation is written here even when the oriented bit is clear; the flags then keep
        // it out of the matrices.
        bmMatDecompose(m, fPosition, fScale, fOrientation);
        fPosition[3] = 1.0f;
        return;
    }
    // With neither bit set only the position is taken, and the stored orientation and scale stay
    // as they were.
    SetPosition(m[3][0], m[3][1], m[3][2]);
}

void CFTransform::SetLookAt(const float* point, float roll)
{
    TBVector direction;
    // The difference runs from the point to this position, opposite to the line of sight: from 0,
    // 0, 5 looking at the origin it is 0, 0, 5. Swapping the operands would turn the transform the
    // other way round.
    bmVectorSub(direction, fPosition, point);
    bmDirectionToQuat(fOrientation, direction, roll);
}

void CFTransform::SetLookAt(const float* from, const float* to, float roll)
{
    // The position has to be set first, since the other SetLookAt measures its direction from
    // fPosition.
    SetPosition(from[0], from[1], from[2]);
    SetLookAt(to, roll);
}

float CFTransform::GetCameraSquaredDist()
{
    // Compare the result with squared limits: a camera 10 units away gives 100.
    fCameraDistance = fCurrentCamera ? bmVectorSquaredDistance(fCurrentCamera->GetTransform()->fPosition, fPosition)
                                     : 0.0f;
    return fCameraDistance;
}

void CFTransform::CopyValuesFrom(const CFTransform* source)
{
    bmVectorCopy(fPosition, source->fPosition);
    bmQuatCopy(fOrientation, source->fOrientation);
    bmVectorCopy(fScale, source->fScale);
}

int CFTransform::AddRef(EFRefType kind)
{
    // An owner raises both counts, another kind only the total. Release must be given the same
    // kind, or fOwnerRefs no longer matches its holders.
    if (kind == FREF_OWNER)
        fOwnerRefs++;
    return ++fRefs;
}

int CFTransform::Release(EFRefType kind)
{
    // The total alone decides deletion, whatever the kind. From 1 and 1, an owner AddRef gives 2
    // and 2, one Release returns to 1 and 1, and the next deletes. The transform must therefore
    // come from new, and a caller must not touch it after a result of 0.
    if (fRefs == 1) {
        delete this;
        return 0;
    }
    if (kind == FREF_OWNER)
        fOwnerRefs--;
    return --fRefs;
}

void fHoldTransform(CFTransform*& slot, CFTransform* transform)
{
    // The new one is held before the old one goes: setting the same one again keeps it.
    if (transform)
        transform->AddRef(FREF_OWNER);
    // The slot must hold null or a transform it has a reference to, so it needs setting to null
    // before its first use. Passing a null transform just lets go of the old one and empties the
    // slot.
    if (slot)
        slot->Release(FREF_OWNER);
    slot = transform;
}
