/*
 * Finds the characters of one room that a box of gas reaches, and hurts them. GasVisitCharacters
 * walks the props of the level world's sectors, builds a box for each placed character and hands
 * those that overlap to the caller's visit. GasHurt turns one hit into a gas damage record for the
 * character. Nothing is kept between calls.
 */
#include "Effects/GasDamage.h"

#include <cstring>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

void GasCharacterBox(const CPropCharacter* character, float low[3], float high[3])
{
    const float* at = character->fTransform->fPosition;
    // The position is the middle of the box's floor, not its centre. At (100, 0, 200) with radius
    // 40 and height 180 the box runs from (60, 0, 160) to (140, 180, 240).
    low[0] = at[0] - character->m_radius, high[0] = at[0] + character->m_radius;
    low[1] = at[1], high[1] = at[1] + character->m_height;
    low[2] = at[2] - character->m_radius, high[2] = at[2] + character->m_radius;
}

bool GasBoxesMeet(const float* minA, const float* maxA, const float* minB, const float* maxB)
{
    // A gap on one axis is enough to part the boxes. The comparisons are strict, so a box ending
    // at 10 meets one starting at 10.
    for (int axis = 0; axis < 3; axis++)
        if (maxA[axis] < minB[axis] || minA[axis] > maxB[axis])
            return false;
    return true;
}

void GasVisitCharacters(const CFWorldNodeRoom* room, const float* low, const float* high,
                        const std::function<void(CPropCharacter*)>& visit)
{
    CMode_Game* const game = CMode_Game::Get();
    CGameMode_World* const level = game ? game->m_pLevelWorld : nullptr;
    if (!level)
        return;
    for (int i = 0; i < level->fSectorCount; i++) {
        CFWorldSector* const sector = level->fSectors[i];
        if (!sector)
            continue;
        sector->fWalkType(FWORLDNODETYPE_PROP, [&](CFWorldNode* node) {
            if (node->fRoom != room || !node->fEntityClass || !node->fEntityClass->HasClass(FENTITYCLASSID_CHARACTER))
                return;
            auto* character = dynamic_cast<CPropCharacter*>(node);
            if (!character || !character->fTransform)
                return;
            float characterLow[3], characterHigh[3];
            GasCharacterBox(character, characterLow, characterHigh);
            if (GasBoxesMeet(characterLow, characterHigh, low, high))
                visit(character);
        });
    }
}

int GasHurt(CPropCharacter* character, const float* place, const float* from, const float* to)
{
    const float direction[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    SDamage damage = SDamage::Of(DAMAGEDBY_GAS, place, direction);
    return character->Damage(&damage);
}
