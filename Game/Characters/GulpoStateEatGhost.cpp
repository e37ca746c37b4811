// The hero chomps an edible spectral creature: he stands, turns to the
// nearest enemy and plays the ghost chomp on his body and on his head; the
// body's animation event scores the ghost.
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilMaths.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// A squared distance, so the test in Update needs no square root: the hero turns to enemies closer
// than 1000 units.
constexpr float kEatGhostTurnRangeSq = 1000000.0f;

uint32_t ChompGhostCrc() { return bkStringLwrCRC("chompghost", 0); }

CFAnimatingActorResource* ChompingHead(CPropGulpo* hero)
{
    // Null when the hero has no head part or the part cannot animate; callers then work with the
    // body alone.
    return dynamic_cast<CFAnimatingActorResource*>(hero->FacePartActor(GULPOPART_HEAD));
}

CEnemyManager* EatGhostEnemies()
{
    CMode_Game* game = CMode_Game::Get();
    return game && game->m_pLevelWorld ? game->m_pLevelWorld->m_pEnemyManager : nullptr;
}

// The hero turns toward the enemy at the record's turn speed.
void TurnToEnemy(CPropGulpo* hero, const CAIBase* enemy)
{
    float d[4];
    bmVectorSub(d, enemy->fTransform->fPosition, hero->fTransform->fPosition);
    // The height difference is dropped so that the hero turns about the vertical only and doesn't
    // tilt toward an enemy above or below him.
    d[1] = 0.0f;
    d[3] = 1.0f;
    // Standing exactly on the enemy gives no direction, and normalising a zero vector would divide
    // by zero. The negated test also turns away NaN.
    if (!(d[0] * d[0] + d[2] * d[2] > 0.0f))
        return;
    bmVectorNorm(d, d);
    // Heading 0 looks along -z: an enemy straight along -z gives atan2(0, 1) = 0, one along +x
    // gives a quarter turn.
    hero->m_heading = Aabs(std::atan2(d[0], -d[2]));
    float q[4], turned[4];
    hero->RotatePlayerOrientedToFloor(q, 0);
    // Without a record the speed is 0, which makes the turn step below 0 as well.
    const float turnSpeed = hero->m_pCurrentProperties ? hero->m_pCurrentProperties->turnSpeed : 0.0f;
    // The step grows with the frame time, so the turn takes equally long at any frame rate: a turn
    // speed of 0.1 gives 0.1 at one sixtieth and 0.2 at two.
    bmQuatSlerpAtFixedSpeed(turned, hero->fTransform->fOrientation, q, turnSpeed * CFSystem::deltaT60ths);
    if (_TBBody* body = hero->GetMainBody())
        bcBodySetOrientation(body, turned, BBODYPOSREF_ROTATION);
}

}   // namespace

void CGulpoStateEatGhost::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_EATGHOST);
    if (hero->m_pAttachmentManager)
        hero->m_pAttachmentManager->MorphWithAnimation(hero, GULPOMORPH_EATGHOST);
    PlayAnim(hero, ChompGhostCrc(), 0, 0, 0.0f, 1.0f, 0.3f);
    // The head is an actor of its own and must be started separately; both start in the same call
    // with no blend, which keeps the two chomps in step.
    if (CFAnimatingActorResource* head = ChompingHead(hero))
        head->PlayAnim(ChompGhostCrc(), FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.0f, nullptr);
}

int CGulpoStateEatGhost::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    CFAnimatingActorResource* head = ChompingHead(hero);
    // Both animations must have ended; a missing head counts as ended. There is no return after
    // the request, so the turn below still runs this frame.
    if (!IsAnimPlaying(hero) && !(head && head->IsAnimPlaying()))
        hero->RequestState(hero->m_pBreatheState);
    CEnemyManager* enemies = EatGhostEnemies();
    if (!enemies || !hero->fTransform)
        return 0;
    CAIBase* enemy = enemies->GetClosestEnemy(hero->fTransform->fPosition, 1, 1, nullptr, 0.0f, nullptr);
    if (!enemy || !enemy->fTransform)
        return 0;
    // Distance is measured on the ground plane only. Offsets of 600 and 700 give 850000, within
    // range; 800 and 800 give 1280000, and the hero keeps his heading.
    const float dx = enemy->fTransform->fPosition[0] - hero->fTransform->fPosition[0];
    const float dz = enemy->fTransform->fPosition[2] - hero->fTransform->fPosition[2];
    if (dx * dx + dz * dz < kEatGhostTurnRangeSq)
        TurnToEnemy(hero, enemy);
    return 0;
}

void CGulpoStateEatGhost::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    hero->MorphWithCode(GULPOMORPH_EATGHOSTEND);
    // Cleared here rather than at the end of the animation, so the mark also goes when another
    // state cuts the chomp short.
    hero->SetChompingGhost(0);
}
