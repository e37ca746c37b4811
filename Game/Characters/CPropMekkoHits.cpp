// The robot rival's hits on enemies and on the target game's targets: the
// punch's fist, the spin's fists and the stomp of its feet.
#include "Characters/CPropMekko.h"

#include "Characters/PlayerStateHelpers.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"

namespace {

// Tests the rival's fists and feet against the nearest enemy's body and turns contact into damage.
// The three checks share one path: ClosestEnemy picks the enemy, a node position gives the
// striking point, and HitEnemy builds and delivers the damage. The punch and spin also hand their
// fists to the target manager, with or without an enemy. Nothing here records an earlier hit, so
// calling a check again while contact lasts deals damage again.
float DistanceSq(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// A master drone (bomber or gunner) is never stomped.
bool IsMasterDrone(const CAIBase* enemy)
{
    CFEntityClass* c = enemy->fEntityClass;
    return c && (c->HasClass(FENTITYCLASSID_MASTERBOMBERDRONE) || c->HasClass(FENTITYCLASSID_MASTERGUNNERDRONE));
}

}   // namespace

CAIBase* CPropMekko::ClosestEnemy() const
{
    CGameMode_World* level = CGameMode_World::Current();
    CEnemyManager* enemies = level ? level->m_pEnemyManager : nullptr;
    if (!enemies || !fTransform)
        return nullptr;
    return enemies->GetClosestEnemy(fTransform->fPosition, 0, 1, nullptr, 0.0f, nullptr);
}

bool CPropMekko::NodePosition(_TFNodeInstancePtr* node, float* out) const
{
    return fActorResource && node && fActorResource->GetNodeInfo(node, out, nullptr, nullptr);
}

// The enemy must have a main body, because it is read here unchecked; the three callers test for
// it first.
void CPropMekko::HitEnemy(CAIBase* enemy, EDamagedBy cause, const float* from)
{
    float direction[4];
    bmVectorSub(direction, enemy->GetMainBody()->position, from);
    // The damage position is the rival's own, with the striking point used only when the rival has
    // no transform.
    SDamage damage = SDamage::Of(cause, fTransform ? fTransform->fPosition : from, direction);
    damage.m_pSource = this;
    enemy->Damage(&damage);
}

void CPropMekko::CheckPunchCollision()
{
    // The cast also yields null for a missing actor resource, which is why fActorResource is used
    // unchecked below.
    auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
    if (!actor || !actor->m_validAction || !actor->m_pValidActionNode || !fTransform)
        return;
    float fist[4];
    if (!fActorResource->GetNodeInfo(actor->m_pValidActionNode, fist, nullptr, nullptr))
        return;
    CAIBase* enemy = ClosestEnemy();
    _TBBody* body = enemy ? enemy->GetMainBody() : nullptr;
    if (body) {
        float toward[4], facing[4];
        bmVectorSub(toward, body->position, fTransform->fPosition);
        bmVectorNorm(toward, toward);
        Facing(this, facing);
        // Height is ignored: offsets of 3 and 4 give 25, a hit for radius 6 (36) but not for
        // radius 5, as the test is strict.
        const float x = fist[0] - body->position[0], z = fist[2] - body->position[2];
        const float radius = bcBodyPrimitiveSize(body);
        if (bmVectorDot(toward, facing) > 0.0f && x * x + z * z < radius * radius)
            HitEnemy(enemy, DAMAGEDBY_RIVALPUNCH, fTransform->fPosition);
    }
    if (m_pTargetManager)
        m_pTargetManager->CheckCollisions(fist, g_MEKKO_PUNCH_RADIUS);
}

void CPropMekko::CheckSpinCollision()
{
    CAIBase* enemy = ClosestEnemy();
    if (!enemy && !m_pTargetManager)
        return;
    _TBBody* body = enemy ? enemy->GetMainBody() : nullptr;
    // The wrists are tested separately, so one call can damage the enemy twice.
    for (_TFNodeInstancePtr* wrist : m_pWristNodes) {
        float fist[4];
        if (!NodePosition(wrist, fist))
            continue;
        if (m_pTargetManager)
            m_pTargetManager->CheckCollisions(fist, g_MEKKO_PUNCH_RADIUS);
        if (!body)
            continue;
        const float radius = bcBodyPrimitiveSize(body);
        if (DistanceSq(fist, body->position) <= radius * radius)
            HitEnemy(enemy, DAMAGEDBY_RIVALSPIN, fist);
    }
}

void CPropMekko::CheckStomping()
{
    CAIBase* enemy = ClosestEnemy();
    _TBBody* body = enemy ? enemy->GetMainBody() : nullptr;
    if (!body || IsMasterDrone(enemy))
        return;
    const float reach = g_MEKKO_STOMP_RADIUS + bcBodyPrimitiveSize(body);
    for (_TFNodeInstancePtr* ankle : m_pAnkleNodes) {
        float foot[4];
        // Only a foot above the body's position counts; one level with it is skipped.
        if (!NodePosition(ankle, foot) || !(foot[1] > body->position[1]))
            continue;
        // Full 3D distance, with the limit itself included.
        if (DistanceSq(foot, body->position) <= reach * reach)
            HitEnemy(enemy, DAMAGEDBY_RIVALSTOMP, foot);
    }
}
