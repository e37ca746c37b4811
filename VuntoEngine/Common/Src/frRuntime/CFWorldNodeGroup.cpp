// Group nodes: a named list of other nodes.
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/frRuntime.h"

// Reads a group's member list and looks the members up on demand. ParseNode stores name CRCs, not
// pointers, so a member need not exist yet when its group is parsed. GetMember searches the world
// on each call and returns what answers to the CRC at that moment.
CFWorldNodeGroup::CFWorldNodeGroup() : CFWorldNodeAdvanced(FWORLDNODETYPE_GROUP, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeGroup::~CFWorldNodeGroup() { bkHeapFree(fMembers); }

void CFWorldNodeGroup::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    const int capacity = parser.fGetNextInt();
    const int members = parser.fGetNextCount();
    if (parser.fFailed)
        return;
    if (capacity < members || capacity > FGROUP_MAX_CAPACITY) {
        bkPrintf("CFWorldNodeGroup::ParseNode: '%s' lists %d members in room for %d\n", fName, members, capacity);
        parser.fFail();
        return;
    }
    if (capacity) {
        fMembers = static_cast<uint32_t*>(
            bkHeapCalloc(unsigned(size_t(capacity) * sizeof(uint32_t)), 0, "File", 0, FALLOC_RUNTIME_HEAP));
        if (!fMembers) {
            parser.fFail();
            return;
        }
    }
    fCapacity = capacity;
    fMemberCount = members;
    // An empty group gets -1 here. With a capacity of 0 fMembers also stays null, and GetMember's
    // range test returns before reading it.
    fLastMember = members - 1;
    for (int i = 0; i < members; i++)
        fMembers[i] = parser.fGetNextHex8(0);
}

CFWorldNode* CFWorldNodeGroup::GetMember(int index)
{
    CFMode_World* const world = fGetWorld();
    if (index < 0 || index >= fMemberCount || !world)
        return nullptr;
    return world->FindNodeByCrc(fMembers[index], nullptr, 1);
}
