// The bomber drone: six shots a visit, aimed within 18 degrees, lobbed
// upwards when its weapon is a mortar.
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CDrone.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

constexpr float kBomberBlend = 0.12f;
constexpr float kBomberAim = 0.31415927f;   // fires within 18 degrees of the player
constexpr int kBomberShots = 6;

}   // namespace

CAIBomberDroneChaseState::CAIBomberDroneChaseState(CAIBase* owner) : CAIDroneChaseState(owner, g_bomberDroneTuning) {}

void CAIBomberDroneAttackState::EnterState(void*, void*)
{
    m_done = 0;
    m_shots = 0;
    m_firing = 0;
    if (!m_pOwner->IsAnimPlaying(AICrc("breathe")))
        m_pOwner->PlayAnim(AICrc("breathe"), FANIMLOOP_LOOP, 0, kBomberBlend, 1.0f);
}

// Works in two phases: the drone turns until the player is within the aim, then plays shoot
// repeatedly without testing the aim afresh. The animation started on aiming is the first shot;
// each one that ends is counted, so five replays follow and the sixth end sets m_done.
int CAIBomberDroneAttackState::Update(void* owner)
{
    CAIBase* drone = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    // Null when the player or its transform is missing, so the single test below covers both.
    const float* at = player && player->fTransform ? player->fTransform->fPosition : nullptr;
    const unsigned int shoot = AICrc("shoot");
    if (!at) {
        // Without a player the drone keeps its facing and the attack is over.
        m_done = 1;
    } else if (!m_firing) {
        if (drone->fTransform) {
            if (std::fabs(AIAngleToPoint(drone, at)) <= kBomberAim) {
                m_firing = 1;
                drone->PlayAnim(shoot, FANIMLOOP_ONCE, 0, kBomberBlend, 1.0f);
            }
        }
    } else if (!m_done && !drone->IsAnimPlaying(shoot)) {
        if (++m_shots >= kBomberShots)
            m_done = 1;
        else
            drone->PlayAnim(shoot, FANIMLOOP_ONCE, 0, kBomberBlend, 1.0f);
    }
    // Turning goes on during the shots too; the aim test above used the facing from before this
    // turn.
    if (at && drone->fTransform)
        AIFacePoint(drone, at);
    return CAIAttackState::Update(owner);
}

CBomberDrone::CBomberDrone() : CDrone(g_bomberDroneTuning)
{
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIBomberDroneChaseState(this);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIBomberDroneAttackState(this);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIGenericHurtState(this, AICrc("gethit"), 0, 0, 0);
}

void CBomberDrone::ShotOrientation(const float* forward, float* orientation, bool* withBeam)
{
    const CECProjectileManager* weapon = m_weapon ? m_weapon->Class() : nullptr;
    // With no weapon class, or another kind of projectile, the base drone's orientation is used.
    if (!weapon || weapon->fKind != PROJECTILE_LOBBED) {
        CDrone::ShotOrientation(forward, orientation, withBeam);
        return;
    }
    // Keeps the heading of forward in x and z and swaps its height for the constant before
    // normalising, so a larger constant gives a steeper lob.
    float up[4] = {forward[0], g_BOMBER_DRONE_MORTAR_Y_COMPONENT, forward[2], 1.0f};
    bmVectorNorm(up, up);
    bmDirectionToQuat(orientation, up, 0.0f);
    *withBeam = false;
}

CFWorldNode* NodeFactory_CBomberDrone() { return new ("File", 0, BALLOC_GAME) CBomberDrone; }
