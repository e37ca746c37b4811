// Placeholder until the hero and the robot rival are built: the hero's
// once-per-session constants, his electricity effects, his face and his
// ghost-chomp event, the rival's test.
#pragma once

inline void GlobalInitCharacters() {}

class CPropCharacter;

// The hero's electricity effects go with his level.
inline void DeleteHeroElectricityEffects(CPropCharacter*) {}
// Whether the character is the robot rival: none is yet.
inline bool IsRobotRival(const CPropCharacter*) { return false; }

class CGulpoAttachmentManager;
struct TActorEventData;

// The hero's face attachments: none yet.
inline CGulpoAttachmentManager* HeroFaceManager(CPropCharacter*) { return nullptr; }

struct CPropGulpo {
    // The hero's chomp reaches a ghost.
    static void EventChompGhost(TActorEventData*) {}
};
