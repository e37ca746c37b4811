// The character's down ray and blob shadow.
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr unsigned int kRayExclusion = 0x4000000;
constexpr unsigned int kShadowRayFlags = 0x1000000;
constexpr int kRayHits = 8;
constexpr int kRayRequest = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL;
constexpr float kNoHitTime = 10000.0f;
constexpr float kNoHitHeight = -1e8f;
constexpr float kShadowRayStart = 50.0f;
constexpr float kShadowRayLength = 1000.0f;
constexpr float kShadowZBias = -0.1f;

}   // namespace

int CPropCharacter::RayCastCheck(float* start, float* end, unsigned int flags)
{
    // The answer is this cast's: a hit of an earlier cast is forgotten first.
    m_rayHitFound = 0;
    auto* simulation = fSector ? dynamic_cast<CFWorldNodeSimulation*>(fSector->fTypeRings[FWORLDNODETYPE_SIMULATION])
                               : nullptr;
    // Without a simulation in the sector nothing is cast, and the flag cleared above makes the
    // answer "no hit".
    if (!simulation || !simulation->fHasSimulation())
        return 0;
    TBVector vector;
    bmVectorSub(vector, end, start);
    // The callback gets this character as its user pointer and writes the result into its m_rayHit
    // fields, so the flag returned below is set during this call.
    bcSimulationCheckRayCollisions(&simulation->fSimulation, start, vector, kRayRequest, RayCollisionCallback, this,
                                   kRayHits, 0, int(flags | kRayExclusion), nullptr, nullptr);
    return m_rayHitFound;
}

int CPropCharacter::RayCollisionCallback(_TBSimulation*, _TBBody* body, const float*, const float*,
                                         _TBCollision* hits, int count, void* user)
{
    auto* self = static_cast<CPropCharacter*>(user);
    const auto* owner = static_cast<const SBodyOwner*>(body->userData);
    // Bodies without an owning node are skipped, and so is the character's own body, which the
    // shadow ray would otherwise meet first.
    if (!owner || owner->kind != BODYOWNER_BODY || !owner->node || owner->node == self)
        return 0;
    // A mesh counts whatever its class; any other shape must belong to a Prop Body Base.
    const bool mesh = body->geometry && body->geometry->type == BBODYTYPE_MESH;
    if (!mesh && (!owner->node->fEntityClass || !owner->node->fEntityClass->HasClass(FENTITYCLASSID_PROPBODYBASE)))
        return 0;
    // RayCastCheck clears only the flag, so the first accepted body of a cast resets the old time
    // and height here. Otherwise a higher point from an earlier cast would beat every new hit.
    if (!self->m_rayHitFound) {
        self->m_rayHitTime = kNoHitTime;
        self->m_rayHitPoint[1] = kNoHitHeight;
    }
    for (int i = 0; i < count; i++) {
        // Height decides, not ray time, and the best point carries over from body to body. With
        // hits at 80, 120 and 100, the one at 120 is kept.
        if (!(hits[i].point[1] > self->m_rayHitPoint[1]))
            continue;
        self->m_rayHitFound = 1;
        self->m_rayHitTime = hits[i].time;
        bmVectorCopy(self->m_rayHitPoint, hits[i].point);
        self->m_rayHitPoint[3] = 1.0f;
        bmVectorCopy(self->m_rayHitNormal, hits[i].normal);
        self->m_rayHitNormal[3] = 1.0f;
    }
    return 0;
}

void CPropCharacter::DrawBlobShadow()
{
    if (!fTransform)
        return;
    const float* position = fTransform->fPosition;
    if (CFTransform* camera = fCurrentCamera ? fCurrentCamera->GetTransform() : nullptr)
        for (int axis = 0; axis < 3; axis++) {
            const float apart = camera->fPosition[axis] - position[axis];
            // The range is tested per axis, so it forms a box and not a sphere. With a range of
            // 2000, a camera 1500 away in both x and z still gets a shadow. Without a current
            // camera the test is skipped.
            if (apart > m_shadowRange || -apart > m_shadowRange)
                return;
        }
    // The ray starts above the position so that ground level with it, or slightly higher, is still
    // met. For a position at height 200 it runs from 250 down to -750.
    TBVector start = {position[0], position[1] + kShadowRayStart, position[2], 1.0f};
    TBVector end = {start[0], start[1] - kShadowRayLength, start[2], 1.0f};
    if (!RayCastCheck(start, end, kShadowRayFlags))
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    bkPushVerboseLevel(EBVerboseLevel(6), 0xFFFFFFFF, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_BLENDMODE, m_shadowBlend, 0);
    bdSetRenderStateBlock(&ms_RenderStateBlock_Shadow);
    // Measured before the hit point is raised below, as is the ground height. The ray reaches from
    // 50 above to 950 below the position, so this share stays between 0 and 0.95 and the size and
    // colour factors stay positive.
    const float d = bmVectorDistance(m_rayHitPoint, position) / kShadowRayLength;
    m_groundHeight = m_rayHitPoint[1];
    // Lifts the decal off the surface, more so the further down it lies: 1 unit at a share of 0, 6
    // units at 0.5.
    m_rayHitPoint[1] += 1.0f + 10.0f * d;
    // The part of the colour kept, in 16.16 fixed point. A share of 0.25 keeps 49152 of 65536, so
    // a channel of 90 becomes 67, and the disc is drawn at 0.75 of its size.
    const int64_t keep = 65536 - int64_t(d * 65536.0f);
    int colour[3];
    for (int i = 0; i < 3; i++)
        colour[i] = int((int64_t(m_shadowColour[i]) * keep) >> 16);
    DrawDecal(m_rayHitPoint, m_rayHitNormal, m_shadowSize * (1.0f - d), colour[0], colour[1], colour[2], 127,
              m_shadowVertices, 0.0f, 1.0f);
    bdSetTexture(0, m_pShadowTexture ? m_pShadowTexture->fTexture : nullptr);
    bdSetZBias(kShadowZBias);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_shadowVertices, 4);
    // The bias is put back to 0 and the verbose level popped, so neither reaches later drawing. A
    // new early return after the push must do the same.
    bdSetZBias(0.0f);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
    bkPopVerboseLevel();
}
