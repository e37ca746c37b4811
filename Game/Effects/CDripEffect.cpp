/*
 * Keeps a fixed pool of falling drops whose whole flight is decided at the moment they leave.
 * PostLoadFixup finds the simulation and the plane and allocates the pool; Update then sizes the
 * bounds, fills free slots and moves the active ones. A spawn casts a ray to the scenery, turns
 * the height into a fall time, and from then on the drop follows a formula with no further
 * collision tests. Landing frees the slot and starts the splash, and drawing only reads the
 * positions Update left. Without a simulation nothing spawns.
 */
#include "Effects/CDripEffect.h"

#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CDripEffect() { return new ("File", 0, BALLOC_GAME) CDripEffect; }

namespace {

// Scenery farther away than this, 100 metres, is not found, and a drop with no landing point does
// not start.
constexpr float kDripRayLength = 10000.0f;
// The ray callback reads both values from each hit: the time to compare hits, the point to return.
constexpr int kDripRayFlags = BCOLLREQ_TIME | BCOLLREQ_POINT;
constexpr int kDripRayMaxHits = 8;
// The drop record's sizes and gravity are in metres: the world's units are centimetres.
constexpr float kDripUnits = 100.0f;

// The nearest scenery hit of a ray.
struct SDripRayHit {
    // The time and point mean something only once found is set.
    float time;
    float point[4];
    bool found;
};

}   // namespace

CDripEffect::CDripEffect() { fPollingFlags |= 0x88000000u; }

CDripEffect::~CDripEffect() { FreeDrops(); }

// Leaves a null pool with a count of zero, so the loops over the drops do nothing until a new pool
// is allocated.
void CDripEffect::FreeDrops()
{
    delete[] m_pDrops;
    m_pDrops = nullptr;
    m_dropCount = 0;
}

CECDripEffect* CDripEffect::Settings() const { return dynamic_cast<CECDripEffect*>(fCurrentClass); }

void CDripEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    // The search goes up through the parents and stops at the closest simulation, so with nested
    // simulations the innermost one receives the rays.
    m_pSimulation = nullptr;
    for (CFWorldNode* above = fParent; above && !m_pSimulation; above = above->fParent)
        if (above->fType == FWORLDNODETYPE_SIMULATION)
            m_pSimulation = dynamic_cast<CFWorldNodeSimulation*>(above);
    if (!m_pSimulation)
        bkPrintf("DripEffect %s not placed as a descendent of a simulation\n", fName);
    const CECDripEffect* const s = Settings();
    // The old pool goes before the settings are tested, so a repeated fix-up neither leaks it nor
    // keeps drops when there are no settings.
    FreeDrops();
    if (!s)
        return;
    // Only the sign of the gravity matters here: positive sends the ray up, zero or negative down.
    // The ray has to agree with the direction of flight, or SpawnParticle rejects the hit.
    m_rayVector[1] = s->fGravity > 0.0f ? kDripRayLength : -kDripRayLength;
    if (s->fMaxDrops > 0) {
        // The trailing parentheses zero the records, so each slot starts out inactive and free.
        m_pDrops = new ("File", 0, BALLOC_GAME) SDripDrop[s->fMaxDrops]();
        m_dropCount = s->fMaxDrops;
    }
    m_pPlane = dynamic_cast<CFWorldNodeTriggerPlane*>(s->fSource.node);
    FindPlaneDimensions();
}

void CDripEffect::FindPlaneDimensions()
{
    const int orientation = m_pPlane ? m_pPlane->axis : FTRIGGERPLANE_XZ;
    // The pair holds the local axes that the plane's width and height run along: XZ gives 0 and 2,
    // XY gives 0 and 1, ZY gives 2 and 1. With no plane, XZ is assumed.
    m_planeAxes[0] = orientation == FTRIGGERPLANE_ZY ? 2 : 0;
    m_planeAxes[1] = orientation == FTRIGGERPLANE_XY || orientation == FTRIGGERPLANE_ZY ? 1 : 2;
}

void CDripEffect::PlanePoint(float first, float second, float* out) const
{
    // The axis not written below stays 0, which keeps the point on the plane, and w is 1 so that
    // the matrix's translation applies. The caller must have checked that there is a plane.
    TBVector local = {0.0f, 0.0f, 0.0f, 1.0f};
    local[m_planeAxes[0]] = first;
    local[m_planeAxes[1]] = second;
    TBMatrix matrix;
    std::memcpy(matrix, bIdentityMatrix, sizeof matrix);
    if (m_pPlane->fTransform)
        m_pPlane->fTransform->GetMatrix(matrix);
    bmMatMultiplyVector(matrix, local);
    bmVectorCopy(out, local);
    out[3] = 1.0f;
}

int CDripEffect::LineOfSightCallback(_TBSimulation*, _TBBody* body, const float*, const float*, _TBCollision* hits,
                                     int count, void* user)
{
    auto* nearest = static_cast<SDripRayHit*>(user);
    const auto* owner = body ? static_cast<const SBodyOwner*>(body->userData) : nullptr;
    const CFEntityClass* const entityClass =
        owner && owner->kind == BODYOWNER_BODY && owner->node ? owner->node->fEntityClass : nullptr;
    if (!nearest || !entityClass || entityClass->fId != FENTITYCLASSID_SCENIC)
        return 0;
    // The record is shared by all calls made for one ray, so the comparison also holds between
    // different bodies. The first hit is taken whatever its time.
    for (int i = 0; i < count; i++)
        if (!nearest->found || hits[i].time < nearest->time) {
            nearest->found = true;
            nearest->time = hits[i].time;
            bmVectorCopy(nearest->point, hits[i].point);
        }
    return 0;
}

bool CDripEffect::CastRay(const float* from, float* hit)
{
    // On failure the output point is left unwritten, so callers must test the result before
    // reading it.
    if (!m_pSimulation || !m_pSimulation->fHasSimulation())
        return false;
    TBVector start = {from[0], from[1], from[2], 1.0f};
    TBVector vector = {m_rayVector[0], m_rayVector[1], m_rayVector[2], 0.0f};
    SDripRayHit nearest{};
    bcSimulationCheckRayCollisions(&m_pSimulation->fSimulation, start, vector, kDripRayFlags, LineOfSightCallback,
                                   &nearest, kDripRayMaxHits, 0, 0, nullptr, nullptr);
    if (!nearest.found)
        return false;
    bmVectorCopy(hit, nearest.point);
    hit[3] = 1.0f;
    return true;
}

void CDripEffect::ResizeBounds()
{
    const CECDripEffect* const s = Settings();
    if (!s || !m_pPlane || !m_pPlane->fTransform)
        return;
    const float* const centre = m_pPlane->fTransform->fPosition;
    const float halfWidth = m_pPlane->width * 0.5f;
    const float halfDepth = m_pPlane->height * 0.5f;
    float reach = 0.0f;
    float radius = 0.0f;
    for (int corner = 0; corner < 4; corner++) {
        TBVector from, hit;
        // Bit 0 of the corner picks the side along the first axis and bit 1 along the second:
        // corner 1 is (+width/2, -height/2).
        PlanePoint(corner & 1 ? halfWidth : -halfWidth, corner & 2 ? halfDepth : -halfDepth, from);
        // A corner whose ray misses adds nothing to the reach or the radius.
        if (!CastRay(from, hit))
            continue;
        reach = std::fmax(reach, std::fabs(hit[1] - from[1]));
        TBVector apart = {hit[0] - centre[0], hit[1] - centre[1], hit[2] - centre[2], 0.0f};
        radius = std::fmax(radius, bmVectorLen(apart));
    }
    // The box grows only on the side the drops travel to, by the longest corner ray: falls of 300
    // and 450 lower the minimum by 450.
    fBounds = m_pPlane->fBounds;
    if (s->fGravity > 0.0f)
        fBounds.max[1] += reach;
    else
        fBounds.min[1] -= reach;
    // The radius was measured from the plane's centre, so the node is moved there to match.
    if (fNextTransform)
        fNextTransform->SetPosition(centre);
    fBoundingRadius = radius;
}

void CDripEffect::SpawnParticle(int index)
{
    const CECDripEffect* const s = Settings();
    // No plane, no drop; without gravity a drop would never land.
    if (!s || !m_pPlane || index < 0 || index >= m_dropCount || s->fGravity == 0.0f)
        return;
    const float u1 = bmRandf();
    const float u2 = bmRandf();
    SDripDrop& drop = m_pDrops[index];
    PlanePoint((2.0f * u1 - 1.0f) * m_pPlane->width * 0.5f, (2.0f * u2 - 1.0f) * m_pPlane->height * 0.5f, drop.start);
    TBVector hit;
    // Returning here leaves the slot inactive, so it stays free for a later try.
    if (!CastRay(drop.start, hit))
        return;
    // Solves height = gravity / 2 x time squared for the squared time. With gravity -9.8 and
    // scenery 490 units below, -490 / -490 gives 1, a fall of one second.
    const float flight = (hit[1] - drop.start[1]) / (s->fGravity * kDripUnits * 0.5f);
    // Rejects a hit on the wrong side for the gravity, and also a NaN, before the square root is
    // taken.
    if (!(flight >= 0.0f))
        return;
    drop.landingHeight = hit[1];
    drop.fallTime = std::sqrt(flight);
    drop.elapsed = 0.0f;
    bmVectorCopy(drop.position, drop.start);
    drop.active = 1;
}

void CDripEffect::Update()
{
    CFWorldNodeEffect::Update();
    // The flag is tested straight after the base update, before any member is read.
    if (CFWorldNodeEffect::deleted || !m_pSimulation)
        return;
    const CECDripEffect* const s = Settings();
    if (!s)
        return;
    if (!m_boundsDone && fSector && fSector->IsLoaded()) {
        ResizeBounds();
        m_boundsDone = 1;
    }
    const float dt = CFSystem::deltaTSeconds;
    m_spawnCountdown -= dt;
    // At most one drop starts per frame. When the pool is full the countdown stays negative, so
    // the first slot to come free is used on the next frame.
    if (m_spawnCountdown < 0.0f)
        for (int i = 0; i < m_dropCount; i++)
            if (!m_pDrops[i].active) {
                SpawnParticle(i);
                const float u = bmRandf();
                // The countdown restarts even if the spawn failed. Interval 2, spread 0.5 and a
                // random value of 0.25 give 1.75 seconds.
                m_spawnCountdown = s->fInterval + (2.0f * u - 1.0f) * s->fIntervalSpread;
                break;
            }
    for (int i = 0; i < m_dropCount; i++) {
        SDripDrop& drop = m_pDrops[i];
        if (!drop.active)
            continue;
        drop.elapsed += dt;
        if (drop.elapsed > drop.fallTime) {
            // The slot is freed first, but its start and landing height stay in place for Splash
            // to read.
            drop.active = 0;
            Splash(drop);
        } else {
            // The height is computed from the start each time rather than added up, so frame
            // length does not alter the path and it agrees with the fall time.
            drop.position[1] = drop.start[1] + s->fGravity * kDripUnits * 0.5f * drop.elapsed * drop.elapsed;
        }
    }
}

void CDripEffect::Splash(const SDripDrop& drop)
{
    const CECDripEffect* const s = Settings();
    CMode_Game* const game = CMode_Game::Get();
    auto* const splash = dynamic_cast<CFWorldNodeEffect*>(s->fValue13.node);
    if (!splash || !game || !game->m_pEffectManager)
        return;
    // The ray is vertical, so the drop lands at its starting x and z. Its last drawn position is
    // still short of the scenery, hence the stored landing height.
    const TBVector at = {drop.start[0], drop.landingHeight, drop.start[2], 1.0f};
    const TBVector down = {0.0f, -1.0f, 0.0f, 1.0f};
    const TBVector reference = {1.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion orientation;
    bmDirectionToQuat(orientation, down, reference);
    game->m_pEffectManager->StartEffect(splash, at, orientation, splash, fSector);
}

void CDripEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECDripEffect* const s = Settings();
    if (!s || !m_dropCount)
        return;
    const unsigned int mode = s->fValue11;
    const bool blending = mode != FEFFECT_BLEND_NONE;
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, blending ? 1 : 0, 0);
    if (blending)
        bdPushRenderState(BDRENDERSTATE_BLENDMODE, mode, 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    _TBTexture* const texture = frEffectTexture(s->fTexture);
    const float size = s->fValue12 * kDripUnits;
    for (int i = 0; i < m_dropCount; i++) {
        SDripDrop& drop = m_pDrops[i];
        _TBPrimVertex2D sprite[4];
        // The corners are worked out under the perspective projection, and a false result skips
        // the drop.
        if (!drop.active || !bdDrawFlatSprite(drop.position, size, size, 0.0f, texture, 0, 0, s->fColour[0],
                                              s->fColour[1], s->fColour[2], s->fColour[3], sprite, 0.0f))
            continue;
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdSetTexture(0, texture);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, sprite, 4, BVERTTYPE_SINGLE2D);
        // The next drop's corners need the perspective projection again.
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    }
    bdPopRenderState(BDRENDERSTATE_LIGHTING);
    bdPopRenderState(BDRENDERSTATE_ZWRITE);
    // Popped under the same condition as it was pushed, which keeps the state stack balanced.
    if (blending)
        bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
}
