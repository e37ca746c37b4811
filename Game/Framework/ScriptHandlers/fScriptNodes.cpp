/*
 * Gives script handlers null-tolerant access to positions, the level world, its character manager
 * and the hero. The world lookups start from CMode_Game::Get on each call and cache nothing, so
 * they follow a change of level. A null link in the chain comes back as null.
 */
#include "Framework/ScriptHandlers/fScriptNodes.h"

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"

const float* ScriptNodePosition(const CFWorldNode* node)
{
    const CFTransform* transform = node ? node->GetSafeTransform() : nullptr;
    // Points at the transform's own data, not a copy, so use it at once and don't keep it.
    return transform ? transform->fPosition : nullptr;
}

const float* ScriptCameraPosition()
{
    const CFTransform* view = fCurrentCamera ? fCurrentCamera->GetTransform() : nullptr;
    return view ? view->fPosition : nullptr;
}

CFMode_World* ScriptLevelWorld()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pLevelWorld : nullptr;
}

CFWorldNode* ScriptNodeOrLookup(const TFNodeReference& reference)
{
    if (reference.node)
        return reference.node;
    CFMode_World* level = ScriptLevelWorld();
    // A crc of 0 counts as no name and is not searched for.
    return level && reference.crc ? level->FindNodeByCrc(reference.crc, nullptr, 0) : nullptr;
}

CCharacterManager* ScriptCharacterManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCharacterManager() : nullptr;
}

CPropGulpo* ScriptHero()
{
    // In the robot rival's levels the main character is the rival: no hero.
    CCharacterManager* manager = ScriptCharacterManager();
    return manager ? dynamic_cast<CPropGulpo*>(manager->m_pMainCharacter) : nullptr;
}
