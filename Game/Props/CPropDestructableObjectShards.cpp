// The destructible's shards: made at load, launched when it breaks, timed
// out while they fly, drawn with their actors, and freed at shutdown.
#include <cstring>

#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDestructableObject.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kShardLift = 55.0f;
constexpr int kShardMaterial = 5;
constexpr int kShardActorFlags = 0x00200000;   // a moving transform of its own, placed at each draw

float Fraction() { return float(bmRand()) / 32767.0f; }

}   // namespace

// Leaves m_numShards at 0 when the count, the actor names, the record memory or the geometry is
// missing; the other shard methods then find nothing to do.
void CPropDestructableObject::MakeShards(CFMode_World* world)
{
    const CECDestructableObject* ec = Class();
    m_numShards = ec ? int32_t(ec->fShardCount) : 0;
    const uint32_t actors[DESTRUCTABLE_SHARD_ACTORS] = {ec ? ec->fShardActor1.crc : 0u,
                                                        ec ? ec->fShardActor2.crc : 0u,
                                                        ec ? ec->fShardActor3.crc : 0u};
    m_numShardActors = 0;
    // This is the last named slot plus one, not the number of names: with slots 1 and 3 filled it
    // is 3. The empty slot keeps a null actor, which RenderShards skips.
    for (int i = 0; i < DESTRUCTABLE_SHARD_ACTORS; i++)
        if (actors[i])
            m_numShardActors = i + 1;
    if (m_numShardActors == 0 || m_numShards <= 0)
        m_numShards = 0;
    if (m_numShards) {
        // Zeroed memory leaves alive at 0 in each record, so KillShard ignores shards that were
        // not launched.
        m_pShards = static_cast<SDestructableShard*>(
            bkHeapCalloc(unsigned(m_numShards) * unsigned(sizeof(SDestructableShard)), 0, "File", 0, BALLOC_GAME));
        if (!m_pShards)
            m_numShards = 0;
    }
    m_numLiveShards = 0;
    m_shardSpeed = ec ? ec->fShardSpeed * 100.0f : 0.0f;
    if (!m_numShards)
        return;
    // The actors come from the package of the prop's own sector when the world streams sectors and
    // the prop deploys second, otherwise from the global sector's.
    const bool ownSector = world && world->fStreamsSectors() && fActorDeploy == FDEPLOY_SECOND && fSector;
    const CFWorldSector* owner = ownSector ? fSector : (world ? world->fGlobalSector : nullptr);
    const uint32_t package = owner ? owner->fPackageNameCRC : 0u;
    // Sized for all three slots whatever m_numShardActors is, because FreeShards walks all three.
    m_pShardActors = static_cast<CFActorResource**>(bkHeapCalloc(
        unsigned(DESTRUCTABLE_SHARD_ACTORS * sizeof(CFActorResource*)), 0, "File", 0, BALLOC_GAME));
    for (int i = 0; i < m_numShardActors && m_pShardActors; i++) {
        if (!actors[i])
            continue;
        auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(package, actors[i], 0, kShardActorFlags);
        m_pShardActors[i] =
            feResourceHandler ? static_cast<CFActorResource*>(feResourceHandler->RegisterClient(actor, world, 0))
                              : actor;
    }
    // The shards share this one geometry, so it must outlive their bodies. The class's radius is
    // scaled by 100, as the speed is, and a figure of 100 is divided among the shards: 20 shards
    // get 5 each. ec can't be null here, as m_numShards would be 0.
    m_shardSphere = {{0.0f, 0.0f, 0.0f, 1.0f}, ec->fShardRadius * 100.0f};
    if (!bcCollisionGeometryCreate(&m_shardGeometry, BBODYTYPE_SPHERE, &m_shardSphere, 100.0f / float(m_numShards),
                                   nullptr, 0))
        m_numShards = 0;
}

void CPropDestructableObject::CreateShards()
{
    const CECDestructableObject* ec = Class();
    _TBBody* own = GetMainBody();
    for (int i = 0; i < m_numShards && ec && fTransform; i++) {
        SDestructableShard& shard = m_pShards[i];
        TBVector across, velocity, start;
        // The direction mixes the contact normal with a perpendicular at a random angle, by two
        // random weights. Scaling then gives the shards equal speed: for unit vectors, weights 0.6
        // and 0.8 at speed 500 give 300 along the normal and 400 across. A zero length is left
        // unscaled to avoid dividing by zero.
        CalculatePerpendicular(across, m_contactNormal, Fraction() * kTwoPi);
        const float alongNormal = Fraction(), alongAcross = Fraction();
        for (int k = 0; k < 3; k++)
            velocity[k] = m_contactNormal[k] * alongNormal + across[k] * alongAcross;
        velocity[3] = 1.0f;
        const float length = bmVectorLen(velocity);
        if (length > 0.0f)
            bmVectorCMul(velocity, m_shardSpeed / length);
        bmVectorCopy(start, fTransform->fPosition);
        start[1] += kShardLift;
        TBQuaternion orientation;
        const float ax = Fraction() * kTwoPi, ay = Fraction() * kTwoPi, az = Fraction() * kTwoPi;
        bmEulerToQuatXYZ(orientation, ax, ay, az);
        // A shard whose body can't be made keeps alive at 0 and is passed over when shards are
        // updated, drawn and freed.
        if (!bcBodyCreate(&shard.body, &m_shardGeometry, nullptr, start, orientation, int(BBODYFLAG_MOVING),
                          kShardMaterial, nullptr))
            continue;
        // Shards collide with the world but never with each other.
        if (shard.body.collisionNode)
            bcCollisionNodeSetCollisionGroups(shard.body.collisionNode, 0x410000, 0x410000, 0x400000, 0x400000, 1, 1);
        bcBodySetVelocity(&shard.body, velocity, BBODYSPACE_WORLD);
        if (own && own->simulation)
            bcSimulationAddBody(own->simulation, &shard.body, nullptr, nullptr);
        // The divisor isn't 0: MakeShards leaves m_numShards at 0 when no actor is named.
        shard.actorIndex = bmRand() % m_numShardActors;
        shard.alive = 1;
        shard.opacity = 1.0f;
        // Random between the two class limits: 2 and 4 seconds with a fraction of 0.25 give 2.5.
        shard.lifeTotal = shard.lifeLeft = ec->fShardLifeMin + Fraction() * (ec->fShardLifeMax - ec->fShardLifeMin);
        m_numLiveShards++;
        // The shards draw even while the prop itself is out of view.
        fPollingFlags = (fPollingFlags & ~FNODEPOLL_TESTVISIBILITY) | FNODEPOLL_VISIBLE;
    }
}

// The body leaves its simulation before it is deleted, so that the simulation isn't left holding
// it. The last shard to go turns visibility testing back on, which CreateShards had switched off.
void CPropDestructableObject::KillShard(SDestructableShard& shard)
{
    if (!shard.alive)
        return;
    if (shard.body.simulation)
        bcSimulationRemoveBody(shard.body.simulation, &shard.body);
    bcBodyDelete(&shard.body, 0);
    shard.alive = 0;
    m_numLiveShards--;
    if (m_numLiveShards == 0)
        fPollingFlags |= FNODEPOLL_TESTVISIBILITY;
}

void CPropDestructableObject::UpdateShards()
{
    // The finish is seen on the update after the last shard dies, or on the first one if no shard
    // could be launched.
    if (m_numLiveShards < 1) {
        const CECDestructableObject* ec = Class();
        if (ec && (ec->fWreckLook == DESTRUCTABLE_FADES || ec->fWreckLook == DESTRUCTABLE_VANISHES))
            ShowNode(0);
        EnableNode(0);
        LeaveSimulation();
        return;
    }
    for (int i = 0; i < m_numShards; i++) {
        SDestructableShard& shard = m_pShards[i];
        if (!shard.alive)
            continue;
        shard.lifeLeft -= CFSystem::deltaTSeconds;
        // With a total of 4 seconds, opacity is 1 until 2 are left, then falls: 1 second left
        // gives 0.5.
        const float half = 0.5f * shard.lifeTotal;
        if (shard.lifeLeft <= 0.0f)
            KillShard(shard);
        else
            shard.opacity = shard.lifeLeft > half ? 1.0f : shard.lifeLeft / half;
    }
}

// One actor serves every shard that picked it: it is moved, drawn, and moved again for the next.
// Marking the position dirty and clearing the prepared flag makes PreparePosition work out the
// matrix anew.
void CPropDestructableObject::RenderShards(TFRoomViewInfo* view, int pass)
{
    if (!fActorResource || !fActorResource->fInstance || m_numLiveShards <= 0 || !m_pShardActors)
        return;
    for (int i = 0; i < m_numShards; i++) {
        const SDestructableShard& shard = m_pShards[i];
        CFActorResource* actor = shard.alive ? m_pShardActors[shard.actorIndex] : nullptr;
        if (!actor || !actor->fInstance || !actor->fTransform)
            continue;
        actor->fTransform->SetPosition(shard.body.position);
        actor->fTransform->SetOrientation(shard.body.orientation);
        actor->fActorFlags |= FACTOR_POSITIONDIRTY;
        actor->fActorFlags &= ~FACTOR_POSITIONPREPARED;
        actor->PreparePosition();
        actor->fAlpha = shard.opacity;
        actor->RefreshRenderPassFlags();
        _TBActorInstance* instance = actor->fInstance;
        const float* b = instance->actor->bounds;
        if (!bdTestBBVisibility(instance->objectMatrix, b[0], b[1], b[2], b[3], b[4], b[5]))
            continue;
        TBMatrix saved;
        const bool warped = view && (view->viewFlags & FROOMVIEW_WARPED);
        // The warp is applied to the matrix just for this draw, after the visibility test, and the
        // saved copy is put back.
        if (warped) {
            std::memcpy(saved, instance->objectMatrix, sizeof saved);
            bmMatMultiply(instance->objectMatrix, view->inverseMatrix, instance->objectMatrix);
        }
        // A shard at opacity 1 is drawn in pass 1, and again in pass 0 if its actor has the alpha
        // flag; at 0.5 it is drawn in pass 0 alone.
        if (pass == 1 && shard.opacity >= 1.0f) {
            actor->RenderSolidPass();
            actor->RenderCKeyPass();
        } else if (pass == 0 && (shard.opacity < 1.0f || (instance->actor->flags & BACTORFLAG_ALPHA))) {
            actor->RenderAlphaPass();
        }
        if (warped)
            std::memcpy(instance->objectMatrix, saved, sizeof saved);
    }
}

void CPropDestructableObject::Render_Midground(TFRoomViewInfo* view)
{
    CPropObjectBase::Render_Midground(view);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    RenderShards(view, 1);
}

void CPropDestructableObject::Render_Foreground(TFRoomViewInfo* view)
{
    CPropObjectBase::Render_Foreground(view);
    bdSetRenderStateBlock(&ms_RenderStateBlock_Shards);
    RenderShards(view, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CPropDestructableObject::PreShutdown(int pass)
{
    if (pass == 0)
        FreeShards();
    CPropObjectBase::PreShutdown(pass);
}

// Order matters: the bodies lie inside the records and use the shared geometry, so they are
// deleted before either is released. The pointers and counts are reset because the destructor
// calls this again after PreShutdown.
void CPropDestructableObject::FreeShards()
{
    for (int i = 0; i < m_numShards && m_pShards; i++)
        KillShard(m_pShards[i]);
    bkHeapFree(m_pShards);
    m_pShards = nullptr;
    if (m_shardGeometry.type == BBODYTYPE_SPHERE)
        bcCollisionGeometryDelete(&m_shardGeometry, 0);
    m_shardGeometry = {};
    for (int i = 0; i < DESTRUCTABLE_SHARD_ACTORS && m_pShardActors; i++)
        if (m_pShardActors[i])
            m_pShardActors[i]->Release();
    bkHeapFree(m_pShardActors);
    m_pShardActors = nullptr;
    m_numLiveShards = 0;
    m_numShards = 0;
}
