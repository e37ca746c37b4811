// The node that places a cutscene in a level: its id, the key of its first
// subtitle and its string table, where members that leave at the
// destination are put, and whether the player is put away meanwhile. Its
// children are the cutscene's members. It registers with the cutscene
// manager at the first fix-up pass and leaves it when it goes.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class CFStringTableResource;
class CFWorldNodeRoom;
class CFWorldSector;

constexpr int CUTSCENELOCATOR_STRINGID = 64;

class CCutsceneLocator : public CRefPoint {
public:
    // No id, no string id, no destination.
    CCutsceneLocator();
    // Frees its record in the cutscene manager.
    ~CCutsceneLocator() override;
    // The advanced node's; at the first pass the class's values and the
    // registration, at later ones the destination node's sector, room and position.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    int GetID() const { return m_id; }
    const char* GetStringID() const { return m_stringID; }
    CFWorldSector* GetDestinationSector() const { return m_pDestinationSector; }
    CFWorldNodeRoom* GetDestinationRoom() const { return m_pDestinationRoom; }
    const float* GetDestinationPos() const { return m_destinationPosition; }
    // The class's subtitle table; null without one. Read when asked: the class
    // registers its resources after the fix-ups in a streamed world.
    CFStringTableResource* GetStringTable() const;

    int32_t m_id = 0;
    char m_stringID[CUTSCENELOCATOR_STRINGID] = {};
    CFWorldSector* m_pDestinationSector = nullptr;
    CFWorldNodeRoom* m_pDestinationRoom = nullptr;
    float m_destinationPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_deactivatePlayer = 0;
};
