// The small engine node kinds: a dummy marks a place in the hierarchy; a
// reference point is an advanced node with no data of its own (the base of
// the game's logic, spawner and manager nodes); a group names other nodes
// for scripts to show or enable together; a data table carries entity
// classes for game code to read; a controller node owns an input controller
// described in the world file, whose channels scripts test by index.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeAdvanced.h"

class CFController;
class CFEntityClass;
class CFMode;

class CFWorldNodeDummy : public CFWorldNode {
public:
    CFWorldNodeDummy();
    ~CFWorldNodeDummy() override;
};

class CFWorldNodeRefPoint : public CFWorldNodeAdvanced {
public:
    CFWorldNodeRefPoint();
    ~CFWorldNodeRefPoint() override;
};

// Groups larger than this are refused.
constexpr int FGROUP_MAX_CAPACITY = 65536;

class CFWorldNodeGroup : public CFWorldNodeAdvanced {
public:
    CFWorldNodeGroup();
    ~CFWorldNodeGroup() override;
    // The advanced record, then the capacity and the members' names.
    void ParseNode(CFMode_World* world) override;

    // The member at the index, looked up by its name in the group's world
    // now, so that a member deleted meanwhile is not handed out: null past
    // the members or when no node has the name.
    CFWorldNode* GetMember(int index);
    // Calls the operation on every member that is found, in member order.
    template <class Operation>
    void ForEachMember(Operation operation)
    {
        for (int i = 0; i < fMemberCount; i++)
            if (CFWorldNode* member = GetMember(i))
                operation(member);
    }

    int32_t fMemberCount = 0;
    int32_t fLastMember = -1;   // the member count minus one
    int32_t fCapacity = 0;
    uint32_t* fMembers = nullptr;   // capacity name CRCs; 0 past the members
};

class CFWorldNodeDataTable : public CFWorldNode {
public:
    CFWorldNodeDataTable();
    ~CFWorldNodeDataTable() override;
    // The common record, then the count and the class records.
    void ParseNode(CFMode_World* world) override;
    // The node's fix-up, then every entry's, on every pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    // A copy's table is empty.
    void fReplicateNodeData(CFWorldNode* copy) override;

    int32_t fEntryCount = 0;
    CFEntityClass** fEntries = nullptr;   // null where a record named no known class
};

class CFWorldNodeController : public CFWorldNode {
public:
    CFWorldNodeController();
    // Gives the controller back to the mode that made it.
    ~CFWorldNodeController() override;
    // The common record, then the map, its channels, bindings and sticks.
    void ParseNode(CFMode_World* world) override;

    CFController* fController = nullptr;
    CFMode* fControllerMode = nullptr;   // whose ring holds the controller
};
