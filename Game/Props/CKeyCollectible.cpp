/*
 * Runs a key from level start to the moment it is taken: the last fix-up pass starts two carried
 * effects, and taking the key hides them and looks at the collectibles manager's count for its
 * type. When the count stands at the set's size, the hero celebrates and the hint node is turned
 * off.
 */
#include "Props/CKeyCollectible.h"

#include "Characters/CPropGulpo.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/heap/bHeap.h"
#include "Framework/Worlds/CBaseWorld.h"

void CKeyCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCarryingCollectible::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber)
        return;
    StartCarried(CARRIED_GLOW, "FX_HealthGlow");
    StartCarried(CARRIED_PARTICLES, "FX_HealthParticles");
}

void CKeyCollectible::Collected(int reason)
{
    CCarryingCollectible::Collected(reason);
    ShowCarried(false);
    CMode_Game* game = CMode_Game::Get();
    CCollectiblesManager* manager = game ? game->m_pCollectiblesManager : nullptr;
    // The range test protects the array index. Equality, not >=, keeps a count of 6 from
    // celebrating again.
    if (!manager || m_type < 0 || m_type >= COLLECTIBLETYPE_COUNT || manager->m_collected[m_type] != KEYS_FOR_CELEBRATION)
        return;
    // Only the hero celebrates; the call is his own.
    CPropCharacter* current = CCharacterManager::CurrentCharacter();
    if (current && current->fEntityClass && current->fEntityClass->fId == FENTITYCLASSID_GULPO)
        if (auto* hero = dynamic_cast<CPropGulpo*>(current))
            hero->Celebrate(0);
    // The game is known to exist here, since the manager came from it.
    CFMode_World* level = game->m_pCurrentWorld;
    if (CFWorldNode* hint = level ? level->FindNode("hint key", nullptr, 1) : nullptr) {
        hint->ShowNode(0);
        hint->EnableNode(0);
    }
}

CFWorldNode* NodeFactory_CKeyCollectible() { return new ("File", 0, BALLOC_GAME) CKeyCollectible; }
