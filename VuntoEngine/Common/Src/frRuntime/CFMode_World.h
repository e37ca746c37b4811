// The world mode: loads a world script and runs its sectors and nodes.
#pragma once
#include "feCore/CFMode.h"
#include "frRuntime/CFWorldFileParser.h"

class CFWorldNode;
class CFWorldSector;

constexpr int FWORLDMODE_NAME_SIZE = 64;
constexpr int FWORLDMODE_DIRECTORY_SIZE = 128;

class CFMode_World : public CFMode {
public:
    CFMode_World(unsigned int flags, const char* className);

    // The world to load: its name and the directory it is in.
    virtual void SetWorld(const char* world, const char* directory, void* parameter);
    // The node of the name CRC (its sector through sectorOut when not null);
    // without one and with flags 0, the sector of that name; else null.
    CFWorldNode* FindNodeByCrc(unsigned int crc, CFWorldSector** sectorOut, int flags);
    // The sector of the name CRC, or null.
    CFWorldSector* FindSectorByCrc(unsigned int crc);

    CFWorldFileParser fParser;   // owned by this world
    unsigned int fWorldFlags;
    char fWorldName[FWORLDMODE_NAME_SIZE];
    char fWorldDirectory[FWORLDMODE_DIRECTORY_SIZE];
};

CFFactoryClass* ClassFactory_CFMode_World();
