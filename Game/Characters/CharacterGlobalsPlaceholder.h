// Placeholder until the hero and the robot rival are built: the hero's
// once-per-session constants, his electricity effects and his face (his
// ghost-chomp event is the hero stand-in's), the rival's test.
#pragma once
#include "Characters/CPropGulpoPlaceholder.h"

inline void GlobalInitCharacters() {}

class CPropCharacter;

// The hero's electricity effects go with his level.
inline void DeleteHeroElectricityEffects(CPropCharacter*) {}
// Whether the character is the robot rival: none is yet.
inline bool IsRobotRival(const CPropCharacter*) { return false; }

class CGulpoAttachmentManager;

// The hero's face attachments: none yet.
inline CGulpoAttachmentManager* HeroFaceManager(CPropCharacter*) { return nullptr; }
