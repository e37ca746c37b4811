// The world mode: loads a world script and runs its sectors and nodes.
#pragma once
#include "feCore/CFMode.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldFileParser.h"

class CFWorldNode;
class CFWorldSector;

constexpr int FWORLDMODE_NAME_SIZE = 64;
constexpr int FWORLDMODE_DIRECTORY_SIZE = 128;

// World flags.
enum : uint32_t {
    FWORLDFLAG_FOLLOWPORTALS = 0x00008000,   // the camera and moving nodes change room through portals
};

class CFMode_World : public CFMode {
public:
    CFMode_World(unsigned int flags, const char* className);

    // The world to load: its name and the directory it is in.
    virtual void SetWorld(const char* world, const char* directory, void* parameter);
    // The world's default node of a type and subtype (the entity class and
    // name are the record's); null for a type or subtype out of range.
    virtual CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass);

    // The node of the name CRC in the search tree, its sector stored through
    // sectorOut when that is given; null when no node has it.
    CFWorldNode* FindNodeByCrc(unsigned int crc, CFWorldSector** sectorOut, int nodesOnly);
    // The sector of the name CRC, or null.
    CFWorldSector* FindSectorByCrc(unsigned int crc);
    // Puts the node (with whatever subtrees it has) into the search tree, as its root when the tree is empty.
    void fAddNodeToTree(CFWorldNode* node);

    CFWorldFileParser fParser;   // owned by this world
    unsigned int fWorldFlags;
    char fWorldName[FWORLDMODE_NAME_SIZE];
    char fWorldDirectory[FWORLDMODE_DIRECTORY_SIZE];
    CFWorldNode* fNodeTreeRoot = nullptr;
    CFWorldSector* fGlobalSector = nullptr;   // the sector named "World"
    int32_t fPollingDirty = 1;                // the world poll flags must be rebuilt
    // One ring head per entity-class id: the world's nodes of that class.
    CFWorldNode* fNodesByClass[FENTITYCLASS_TABLESIZE] = {};
};

CFFactoryClass* ClassFactory_CFMode_World();
