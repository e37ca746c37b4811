// The gunner drone: bursts of fire from its projectile manager, a hurt that
// reels to the side it was hit from, and the collisions that tell it where.
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CDrone.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilDraw.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFWorldNode.h"

namespace {

constexpr float kGunnerBlend = 0.12f;
constexpr float kGunnerAim = 1.2566371f;   // a burst starts within 72 degrees of the player
constexpr float kGunnerDebugRadius = 200.0f;

}   // namespace

CAIGunnerDroneChaseState::CAIGunnerDroneChaseState(CAIBase* owner) : CAIDroneChaseState(owner, g_gunnerDroneTuning) {}

void CAIGunnerDroneAttackState::EnterState(void*, void*)
{
    m_done = 0;
    m_anim = 0;
    // Stage 1 waits, breathing, for the player to come into the firing angle; stage 0 is a burst
    // in progress.
    m_stage = 1;
    // Gives 5 to 7 bursts: a random 8 leaves 8 % 3 = 2, so 7.
    m_burstsLeft = 5 + int(bmRand() % 3);
    m_pOwner->PlayAnim(AICrc("breathe"), FANIMLOOP_LOOP, 0, kGunnerBlend, 1.0f);
}

int CAIGunnerDroneAttackState::Update(void* owner)
{
    CAIBase* drone = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    const float* at = player && player->fTransform ? player->fTransform->fPosition : nullptr;
    // Without a player, or with the player outside the outline, the attack is over.
    const bool inside = at && drone->m_pObstacleAvoider && drone->m_pObstacleAvoider->m_pOutline &&
                        drone->m_pObstacleAvoider->CheckBounds(at, 0);
    // This also cuts short a burst in progress.
    if (!inside) {
        m_done = 1;
    } else if (drone->fTransform) {
        AIFacePoint(drone, at);
        if (m_stage == 0) {
            if (!drone->IsAnimPlaying(m_anim)) {
                // Counts a burst when it ends. With 5 to go, the fifth ending brings the count to
                // 0 and the attack is done, so exactly five are fired. Between two bursts at least
                // one update passes in stage 1.
                if (--m_burstsLeft > 0) {
                    m_stage = 1;
                    drone->PlayAnim(AICrc("breathe"), FANIMLOOP_LOOP, 0, kGunnerBlend, 1.0f);
                } else {
                    m_done = 1;
                }
            }
        } else {
            // The sign is dropped, so the angle holds to either side. There is no time limit: the
            // drone keeps turning and waiting until the player is within it.
            if (std::fabs(AIAngleToPoint(drone, at)) <= kGunnerAim) {
                m_stage = 0;
                m_anim = AICrc("fireloop");
                drone->PlayAnim(m_anim, FANIMLOOP_ONCE, 0, kGunnerBlend, 1.0f);
            }
        }
    }
    // Runs even when the attack has just ended, and before the base update, which then works with
    // the corrected position and the current m_done.
    drone->KeepInBounds();
    return CAIAttackState::Update(owner);
}

// The animations are passed as 0 because EnterState picks one for each hit.
CAIGunnerDroneHurtState::CAIGunnerDroneHurtState(CAIBase* owner) : CAIGenericHurtState(owner, 0, 0, 0, 0) {}

void CAIGunnerDroneHurtState::EnterState(void* owner, void* data)
{
    auto* drone = static_cast<CGunnerDrone*>(m_pOwner);
    if (drone->fTransform) {
        float f[4];
        bmQuatToDirection(f, drone->fTransform->fOrientation, nullptr);
        f[1] = 0.0f;
        const float* at = drone->fTransform->fPosition;
        // m_lastHit is the contact point CollidedWith stored, here taken relative to the drone and
        // flattened to the ground plane.
        const float h[3] = {drone->m_lastHit[0] - at[0], 0.0f, drone->m_lastHit[2] - at[2]};
        // The side vector f x (0, 1, 0) is (-f.z, 0, f.x); only its sign against h matters.
        const float side = -f[2] * h[0] + f[0] * h[2];
        // With f = (0, 0, 1) and a hit 30 to the +x side, side is -30 and "gethitright" is chosen;
        // at -x it is +30 and "gethitleft". A hit dead ahead gives 0 and counts as left. The
        // choice must precede the base's EnterState below.
        m_hitAnim = AICrc(side < 0.0f ? "gethitright" : "gethitleft");
    }
    CAIGenericHurtState::EnterState(owner, data);
}

CGunnerDrone::CGunnerDrone() : CDrone(g_gunnerDroneTuning)
{
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIGunnerDroneChaseState(this);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIGunnerDroneAttackState(this);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIGunnerDroneHurtState(this);
}

void CGunnerDrone::PostLoadFixup(CFMode_World* world, int pass)
{
    // Registered before the base's fix-up, so the callback is in place for a load that completes
    // during it.
    if (pass == 0 && fActorResource)
        fActorResource->SetCallback(&CGunnerDrone::ActorResourceCallback, this);
    CDrone::PostLoadFixup(world, pass);
}

void CGunnerDrone::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client, CFResourceClient*,
                                         void*)
{
    // The instance flags can be changed only once the resource has loaded and has an instance,
    // hence the callback. The cast yields null for a client of another kind, and the mask leaves
    // the other flags as they were.
    auto* actor = dynamic_cast<CFActorResource*>(client);
    if (reason == FRESOURCEREASON_REQUIREMENTLOADED && actor && actor->fInstance)
        actor->fInstance->flags &= ~uint32_t(BACTORINST_NOADDITIONAL | BACTORINST_NOSCALE);
}

int CGunnerDrone::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                               int count)
{
    const int result = CAIBase::CollidedWith(otherClass, other, collisions, count);
    CPropPlayableCharacter* player = EnemyPlayer();
    // Contacts with anything but the player leave the stored point alone, so the hurt state reels
    // from the player's last touch. Of several contacts the first one is used.
    if (player && other == player && collisions && count > 0)
        bmVectorCopy(m_lastHit, collisions[0].collision.point);
    return result;
}

void CGunnerDrone::DebugRenderExtended()
{
    if (fTransform)
        UtilDrawSphere(fTransform->fPosition, kGunnerDebugRadius, 0, 0, 255, 255);
}

CFWorldNode* NodeFactory_CGunnerDrone() { return new ("File", 0, BALLOC_GAME) CGunnerDrone; }
