// Reserved-block groups: equal memory blocks set aside once for the packages
// of one kind, which are then read straight into a free block instead of a
// new heap allocation.
//
// A group is set up in the background: Allocate starts it and the package
// handler repeats fSetupReservedBlocksNow each update, unloading a
// low-priority package whenever the heap has no room, until every block has
// memory. The blocks of a contiguous group are carved from one allocation,
// each behind a header the heap sizes it by. Releasing works the same way:
// ClearReservedBlocks starts it and fClearReservedBlocksNow is repeated until
// no package holds a block any more. While a set-up or release is under way
// the handler starts no read.
#pragma once
#include <cstdint>

class CFPackage;

constexpr int FRESERVEDGROUP_NAME_SIZE = 32;   // names of 31 characters at most

enum : uint32_t {
    FRESERVEDGROUP_INUSE = 0x80000000,
    FRESERVEDGROUP_SETUPPENDING = 0x40000000,
    FRESERVEDGROUP_RELEASEPENDING = 0x20000000,
    FRESERVEDGROUP_CONTIGUOUS = 0x10000000,
};

class CFReservedBlocks {
public:
    CFReservedBlocks();
    // Gives back whatever the group still holds.
    ~CFReservedBlocks();

    // Initialises the record as the named group and starts its set-up. 0 when
    // refused: start-up flag 0x4000, a name of 32 characters or more, no
    // blocks, a negative size or more than the heap holds.
    int Allocate(int count, int size, const char* name, bool contiguous);
    // One set-up attempt.
    void fSetupReservedBlocksNow();
    // Carves the blocks of a contiguous group from block 0.
    void fFakeHeaders();
    // One release attempt.
    void fClearReservedBlocksNow();
    // The package gives its block back; nothing when it holds none of this group.
    void fCancelReservation(CFPackage* package);
    // 1 when a block has no owner, or its owner is unwanted or unloading.
    int ReservedBlockAvailable() const;
    // The first block with memory and no owner, now owned by the package; null when none.
    uint8_t* fReserveFreeBlock(CFPackage* package);

    bool fInUse() const { return fFlags & FRESERVEDGROUP_INUSE; }
    // Whether the heap's largest free block holds the bytes; otherwise a
    // low-priority package begins to unload to make room.
    bool fRoomOrUnload(uint64_t bytes) const;
    // A block of the bytes taken from the bottom of the heap, unpooled; null when none.
    uint8_t* fAllocateBlock(uint64_t bytes) const;
    // Gives back the blocks array and forgets both arrays.
    void fFreeArrays();

    char fName[FRESERVEDGROUP_NAME_SIZE];
    uint32_t fId;   // bkStringCRC of the name
    int32_t fBlockCount;
    int32_t fBlockSize;
    uint32_t fFlags;
    uint8_t** fBlocks;     // each block's address, null until it has memory; the owners follow
    CFPackage** fOwners;
};
