// Placeholder until the hero and the robot rival are built: the hero's
// once-per-session constants, his electricity effects and his face (his
// ghost-chomp event is the hero's), the rival's test.
#pragma once
#include "Characters/CPropGulpo.h"

inline void GlobalInitCharacters() {}

class CPropCharacter;

// The hero's electricity effects go with his level.
inline void DeleteHeroElectricityEffects(CPropCharacter*) {}
// Whether the character is the robot rival: none is yet.
inline bool IsRobotRival(const CPropCharacter*) { return false; }

class CGulpoAttachmentManager;

// The hero's face attachments, when the character is a hero that has them.
inline CGulpoAttachmentManager* HeroFaceManager(CPropCharacter* character)
{
    auto* hero = dynamic_cast<CPropGulpo*>(character);
    return hero ? hero->m_pAttachmentManager : nullptr;
}
