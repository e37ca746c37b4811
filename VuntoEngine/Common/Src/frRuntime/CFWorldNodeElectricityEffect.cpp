// The electricity effect: ends, the bolt's shape, bounds and the strip.
#include "frRuntime/CFWorldNodeElectricityEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frEffectDraw.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRuntime.h"

namespace {

// Shapes and draws a bolt between two transforms as a camera-facing triangle strip. The first
// fix-up pass settles the two ends, takes references to them and allocates one block for points
// and widths. Update rewrites that block from the current class's settings before running the base
// update, and Render_Foreground turns each point into two vertices. Points are in world space,
// while CalculateBounds brings the ends into the node's own space.
constexpr float TWO_PI = 6.28318531f;
// The most points a bolt takes; a class asking for more draws nothing.
constexpr int FBOLT_MAX_POINTS = 4096;
char EMPTY_TAG[] = "3D Verts";
char BOLT_TAG[] = "Electrcity";

// The transform of the node a reference names; null without one.
CFTransform* fEndTransformOf(const TFNodeReference& reference)
{
    return reference.node ? reference.node->GetSafeTransform() : nullptr;
}

}   // namespace

CFWorldNodeElectricityEffect::CFWorldNodeElectricityEffect()
{
    SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND, FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND);
}

CFWorldNodeElectricityEffect::~CFWorldNodeElectricityEffect()
{
    // Both references were taken in PostLoadFixup, including when an end fell back to the node's
    // own transform.
    if (fStartTransform)
        fStartTransform->Release();
    if (fEndTransform)
        fEndTransform->Release();
    // Frees the widths as well, since fWidths points into this block.
    bkHeapFree(fBoltData);
}

// Looked up afresh by each caller, because the current class can be replaced by a copy. Null when
// there is no current class or it is of another kind.
const CECDefaultSingleElectricityEffect* CFWorldNodeElectricityEffect::fClass() const
{
    return fCurrentClass && fCurrentClass->HasClass(FENTITYCLASSID_DEFAULTSINGLEELECTRICITYEFFECT)
               ? static_cast<const CECDefaultSingleElectricityEffect*>(fCurrentClass)
               : nullptr;
}

// The class may ask for more points than were allocated at fix-up, so the smaller number wins: 16
// asked with 10 allocated gives 10. Fewer than 2 gives 0, which also keeps the divisions by n - 1
// valid.
int CFWorldNodeElectricityEffect::fPointsInUse() const
{
    const CECDefaultSingleElectricityEffect* e = fClass();
    const int count = e ? std::min(int(e->fSegments), int(fPointCount)) : 0;
    return count >= 2 ? count : 0;
}

void CFWorldNodeElectricityEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    // The ends and the block are set up once; a second run would take the references again and
    // lose the first block.
    if (pass != 0 || fBoltData)
        return;
    if (fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_DEFAULTSINGLEELECTRICITYEFFECT)) {
        const auto* own = static_cast<const CECDefaultSingleElectricityEffect*>(fEntityClass);
        fStartTransform = fEndTransformOf(own->fStartNode);
        fEndTransform = fEndTransformOf(own->fEndNode);
        // An end placed by a node that moves changes the bounds.
        for (const TFNodeReference* end : {&own->fStartNode, &own->fEndNode}) {
            // An end that names no node is placed by this node itself.
            const CFWorldNode* placer = end->node ? end->node : this;
            if (!(placer->fFlags & FWORLDNODE_STATIC))
                fFlags |= FWORLDNODE_BOUNDSCHANGE;
        }
    }
    if (!fStartTransform)
        fStartTransform = fTransform;
    if (!fEndTransform)
        fEndTransform = fTransform;
    // Counted only after the fallbacks, so that the destructor can release both ends alike. If
    // both are the node's own transform, it is counted twice and released twice.
    if (fStartTransform)
        fStartTransform->AddRef();
    if (fEndTransform)
        fEndTransform->AddRef();
    const CECDefaultSingleElectricityEffect* e = fClass();
    const int count = e ? e->fSegments : 0;
    if (count < 2 || count > FBOLT_MAX_POINTS)
        return;
    // Five floats a point: four for the position, one for the width. Ten points take 200 bytes,
    // and the limit of 4096 takes 81920.
    fBoltData = static_cast<float*>(bkHeapAlloc(unsigned(sizeof(float) * 5 * size_t(count)), "File", __LINE__, 0x2001));
    if (!fBoltData)
        return;
    std::memset(fBoltData, 0, sizeof(float) * 5 * size_t(count));
    // Set only once the memory exists, as fPointsInUse relies on it to bound every access.
    fPointCount = count;
    // The widths follow all the positions: with 10 points, floats 0 to 39 are positions and 40 to
    // 49 widths.
    fWidths = fBoltData + 4 * count;
}

void CFWorldNodeElectricityEffect::Update()
{
    const CECDefaultSingleElectricityEffect* e = fClass();
    const int n = fPointsInUse();
    if (n && fStartTransform && fEndTransform) {
        const float* s = fStartTransform->fPosition;
        TBVector d, side, up;
        bmVectorSub(d, fEndTransform->fPosition, s);
        d[3] = 0.0f;
        // Leaves d as the unit direction and yields the distance between the ends.
        const float length = bmVectorNorm(d, d);
        // There is one gap fewer than points, so the last point lands on the end: a length of 9
        // with 10 points gives steps of 1.
        const float step = length / float(n - 1);
        const TBVector vertical = {0.0f, 1.0f, 0.0f, 0.0f};
        bmVectorCross(side, d, vertical);
        bmVectorCross(up, side, d);
        bmVectorNorm(side, side);
        bmVectorNorm(up, up);
        // A wave period of 0 keeps the waves still rather than dividing by it.
        const float travel = e->fWavePeriod != 0.0f ? fEffectTimer / e->fWavePeriod * TWO_PI : 0.0f;
        for (int i = 0; i < n; i++) {
            float* point = fBoltData + 4 * i;
            for (int axis = 0; axis < 3; axis++)
                point[axis] = s[axis] + d[axis] * (float(i) * step);
            // The first and last points get no wave or jitter, which keeps the bolt attached to
            // its ends.
            if (i > 0 && i < n - 1) {
                if (e->fWaveAmplitude != 0.0f) {
                    // One full turn per wave along the bolt, plus the turns travelled over time.
                    // With 9 points and 2 waves, point 2 is 2 * 2 / 8 = half a turn in.
                    const float phase = travel + float(i) * e->fWaveCount / float(n - 1) * TWO_PI;
                    const float across = std::sin(phase) * e->fWaveAmplitude;
                    const float along = std::cos(phase) * e->fWaveAmplitude;
                    // Sine on one axis and cosine on the other hold the point at the wave
                    // amplitude from the straight line, so the bolt winds round it as a helix.
                    for (int axis = 0; axis < 3; axis++)
                        point[axis] += side[axis] * across + up[axis] * along;
                }
                // Drawn anew for every axis on each Update, so the bolt flickers instead of
                // keeping one crooked shape.
                if (e->fJitter > 0.0f)
                    for (int axis = 0; axis < 3; axis++)
                        point[axis] += bmRandfSigned() * e->fJitter;
            }
            point[3] = 1.0f;
            const float t = float(i) / float(n - 1);
            // Blends start to middle over the first half and middle to end over the second. With a
            // start of 1 and a middle of 3, t = 0.25 gives 2 * (0.75 + 0.25) = 2. At t = 0.5 the
            // result is exactly the middle width.
            fWidths[i] = t < 0.5f ? 2.0f * (e->fMiddleWidth * t + (0.5f - t) * e->fStartWidth)
                                  : 2.0f * ((1.0f - t) * e->fMiddleWidth + (t - 0.5f) * e->fEndWidth);
        }
    }
    // Comes last because the base update may delete the node, after which no member may be
    // touched.
    CFWorldNodeEffect::Update();
}

int CFWorldNodeElectricityEffect::CalculateBounds()
{
    if (!fTransform)
        return 1;
    TBMatrix inverse;
    fTransform->GetInverseMatrix(inverse);
    // An end on the node's own transform is the origin of its space, so only other ends need
    // converting.
    TBVector ends[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    const CFTransform* transforms[2] = {fStartTransform, fEndTransform};
    for (int k = 0; k < 2; k++)
        if (transforms[k] && transforms[k] != fTransform) {
            std::memcpy(ends[k], transforms[k]->fPosition, sizeof ends[k]);
            ends[k][3] = 1.0f;
            bmMatMultiplyVector(inverse, ends[k]);
        }
    float square = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = std::min(ends[0][axis], ends[1][axis]);
        fBounds.max[axis] = std::max(ends[0][axis], ends[1][axis]);
        // The farther side of the box on each axis gives the corner farthest from the origin. Ends
        // at (0, 0, 0) and (3, -4, 0) yield 3, 4 and 0, hence a radius of 5.
        const float largest = std::max(std::fabs(fBounds.min[axis]), std::fabs(fBounds.max[axis]));
        square += largest * largest;
    }
    float scale = 1.0f;
    // The box stays unscaled, but the radius takes the largest axis scale: 5 under a scale of (2,
    // 1, 1) becomes 10.
    if (fTransform->fFlags & FTRANSFORM_SCALED)
        scale = std::max({fTransform->fScale[0], fTransform->fScale[1], fTransform->fScale[2]});
    fBoundingRadius = std::sqrt(square) * scale;
    return 1;
}

void CFWorldNodeElectricityEffect::Render_Foreground(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    const CECDefaultSingleElectricityEffect* e = fClass();
    if (!world)
        return;
    const int n = fPointsInUse();
    int room = 0;
    auto* vertices = static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(&room, 0));
    if (!vertices)
        return;
    if (!n || room < 2 * n) {
        // The buffer is locked by now, so it is handed back with no vertices rather than left
        // locked.
        world->UnlockAndDraw3DVertexBuffer(0, BDPRIMTYPE_TRIANGLESTRIP, EMPTY_TAG);
        return;
    }
    // A non-zero n means fClass returned a class, so e needs no null test from here on.
    if (e->fTexture.client)
        bdSetTexture(0, frEffectTexture(e->fTexture));
    TBVector view = {0.0f, 0.0f, 1.0f, 0.0f};
    if (fCurrentCamera)
        fCurrentCamera->GetTransform()->GetForwardVector(view);
    for (int i = 0; i < n; i++) {
        const float* point = fBoltData + 4 * i;
        // An inner point takes its direction from both neighbours, which smooths the bends; an end
        // point stands in for the neighbour it lacks.
        const float* before = i > 0 ? point - 4 : point;
        const float* after = i < n - 1 ? point + 4 : point;
        TBVector tangent, side;
        bmVectorSub(tangent, before, after);
        bmVectorNorm(tangent, tangent);
        // Perpendicular to both the bolt and the view direction, so the strip turns its flat side
        // to the camera.
        bmVectorCross(side, tangent, view);
        bmVectorNorm(side, side);
        bmVectorCMul(side, side, fWidths[i]);
        for (int edge = 0; edge < 2; edge++) {
            _TBPrimVertex& out = vertices[2 * i + edge];
            // The edges lie one width to either side of the point, so the visible strip is twice
            // fWidths wide.
            const float sign = edge ? 1.0f : -1.0f;
            for (int axis = 0; axis < 3; axis++) {
                out.position[axis] = point[axis] + side[axis] * sign;
                out.normal[axis] = 0.0f;
            }
            std::memcpy(out.colour, e->fColour, sizeof out.colour);
            out.u = float(edge);
            out.v = 0.5f;
        }
    }
    frApplyEffectStates(this, e->fBlendMode);
    // The vertices are already in world space; the node's matrix would move them a second time.
    bdSetIdentityObjectMatrix();
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    world->UnlockAndDraw3DVertexBuffer(2 * n, BDPRIMTYPE_TRIANGLESTRIP, BOLT_TAG);
}

CFWorldNode* NodeFactory_CFWorldNodeElectricityEffect() { return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeElectricityEffect; }
