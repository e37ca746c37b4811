// The conditions on the hero, the playable characters and the pick-ups.
//
// The characters come from the level world's character manager: the hero
// is its main character when that is the hero (in the robot rival's levels
// every hero query is false), the ghosts are its orange and pink slots.
// Without a level world, a manager or the character asked about, a
// condition is false.
#include "Characters/CPropDorran.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropMoxa.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CMunDotSpline.h"
#include "bMaths/bMathsVector.h"

namespace {

CCollectiblesManager* Collectibles()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCollectiblesManager : nullptr;
}

// The collected count of the type through `count`; false without a manager or for a type outside the table.
bool CollectedCount(uint32_t type, int32_t* count)
{
    const CCollectiblesManager* manager = Collectibles();
    if (!manager || type >= uint32_t(COLLECTIBLETYPE_COUNT))
        return false;
    *count = manager->m_collected[type];
    return true;
}

// Whether the character is the manager's current one; false for none.
bool IsCurrent(const CPropCharacter* character)
{
    const CCharacterManager* manager = ScriptCharacterManager();
    return manager && character && manager->m_pCurrentCharacter == character;
}

CPropDorran* Dorran()
{
    CCharacterManager* manager = ScriptCharacterManager();
    return manager ? manager->m_pDorran : nullptr;
}

CPropMoxa* Moxa()
{
    CCharacterManager* manager = ScriptCharacterManager();
    return manager ? manager->m_pMoxa : nullptr;
}

}   // namespace

unsigned int IsGulpoRevRolling(CFIsGulpoRevRolling*)
{
    CPropGulpo* hero = ScriptHero();
    return hero && hero->IsRevRolling() ? 1 : 0;
}

unsigned int IsGulpoChargingRevRoll(CFIsGulpoChargingRevRoll*)
{
    CPropGulpo* hero = ScriptHero();
    return hero && (hero->IsRevRollCharging() || hero->IsRevvingOnRevPlate()) ? 1 : 0;
}

unsigned int IsGulpoGliding(CFIsGulpoGliding*) { return 0; }

unsigned int IsGulpoBDoinginging(CFIsGulpoBDoinginging*)
{
    CPropGulpo* hero = ScriptHero();
    return hero && hero->IsBDoinging() ? 1 : 0;
}

unsigned int IsGulpoBdoingJourneyinging(CFIsGulpoBdoingJourneyinging*)
{
    CPropGulpo* hero = ScriptHero();
    return hero && hero->IsBDoingJourneying() ? 1 : 0;
}

unsigned int IsGulpoOnAMunChain(CFIsGulpoOnAMunChain* parms)
{
    // A spline that did not resolve is missing: not "any chain".
    CPropGulpo* hero = ScriptHero();
    auto* spline = ScriptNode<CMunDotSpline>(parms->fDotChainSpline);
    return hero && spline && hero->IsFollowingMunChain(spline) ? 1 : 0;
}

unsigned int IsGulpoCurrentCharacter(CFIsGulpoCurrentCharacter*) { return IsCurrent(ScriptHero()) ? 1 : 0; }

unsigned int IsDorranCurrentCharacter(CFIsDorranCurrentCharacter*) { return IsCurrent(Dorran()) ? 1 : 0; }

unsigned int IsMoxaCurrentCharacter(CFIsMoxaCurrentCharacter*) { return IsCurrent(Moxa()) ? 1 : 0; }

unsigned int HasDorranBombExploded(CFHasDorranBombExploded*)
{
    const CPropDorran* dorran = Dorran();
    return dorran && dorran->UberBooedThisFrame() ? 1 : 0;
}

unsigned int IsDorranBombInRangeOfNode(CFIsDorranBombInRangeOfNode* parms)
{
    const float* bomb = ScriptNodePosition(Dorran());
    const float* target = ScriptNodePosition(parms->fNode.node);
    const float range = parms->fRange;   // world units, unscaled
    return bomb && target && bmVectorSquaredDistance(bomb, target) < range * range ? 1 : 0;
}

unsigned int IsMoxaObjectSolid(CFIsMoxaObjectSolid* parms)
{
    const auto* prop = ScriptNode<CPropObjectBase>(parms->fProp);
    return prop && prop->m_pGhostObject && prop->m_pGhostObject->m_state == GHOSTSTATE_REAL ? 1 : 0;
}

unsigned int AreCollectiblesCollected(CFAreCollectiblesCollected* parms)
{
    int32_t count;
    return CollectedCount(parms->fCollectibleType, &count) && count >= int32_t(parms->fNumberRequired) ? 1 : 0;
}

unsigned int NumberOfCollectibles(CFNumberOfCollectibles* parms)
{
    int32_t count;
    return CollectedCount(parms->fCollectibleType, &count) ? unsigned(count) : 0;
}

unsigned int AreAllFruitCollected(CFAreAllFruitCollected*)
{
    const CCollectiblesManager* manager = Collectibles();
    return manager && manager->m_collected[COLLECTIBLETYPE_FRUIT] == manager->m_totals[COLLECTIBLETYPE_FRUIT] ? 1 : 0;
}

unsigned int IsNodeCollected(CFIsNodeCollected* parms)
{
    const auto* collectible = ScriptNode<CCollectible>(parms->fCollectible);
    return collectible && collectible->m_collected ? 1 : 0;
}
