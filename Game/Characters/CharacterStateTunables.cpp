/*
 * Copies tunable rows into a character's state records; of two rows with one slot, the later wins.
 */
#include "Characters/CharacterStateTunables.h"

void FillStateRecords(CPropPlayableCharacter* character, const SCharacterStateTunables* rows, int count)
{
    if (!character->m_pStateProperties)
        return;
    for (int i = 0; i < count; i++)
        character->m_pStateProperties[rows[i].slot] = rows[i].properties;
}
