// Parameter blocks and action lists.
//
// Every script condition and action of a world is a parameter block: the
// arguments of one call, able to parse, fix up, register and free them. The
// generated blocks derive from CFActionListEntry, which adds what an entry of
// an action list needs: a delay before its first run, an interval between
// runs, a run count, flags, and the links of a circular list. A list is
// known by its first entry.
//
// frExecActionList runs a list one step a frame: each entry counts its
// countdown down (in frames or seconds), runs when it reaches 0, then counts
// its interval until its runs are used up. An entry with the wait flag holds
// back every entry after it while it waits; one with the delete flag leaves
// the list when it has finished. frExecCompleteActionList runs every entry
// once, timing aside.
#pragma once
#include <cstdint>

#include "frRuntime/frRegistries.h"

class CFMode_World;
class CFWorldFileParser;
class CFWorldNode;
struct _TBActorInstance;
struct _TBActorNodeInstance;

// Layout signature that accepts any record.
constexpr uint32_t FPARMS_ANYLAYOUT = 0xFFFFFFFF;

class CFFunctionActionParms {
public:
    CFFunctionActionParms();

    virtual ~CFFunctionActionParms();
    // Reads the arguments; the base takes the parser's world.
    virtual void Parse(CFWorldFileParser* parser);
    virtual void RegisterResourceClients(CFMode_World* world, unsigned int globalPackage, unsigned int package);
    virtual void UnregisterResourceClients();
    // Frees what the block owns.
    virtual void FreeData();
    // Resolves node references (a null world leaves them null).
    virtual void PostLoadFixup(CFMode_World* world);
    // The block's identifier text.
    virtual const char* GetObjectName();
    // Copies the arguments of a block of the same class; the base copies the world.
    virtual void CopyParms(CFFunctionActionParms* source);

    CFMode_World* fWorld;
    uint32_t fLayoutSignature;
};

// A countdown, delay or interval: frames or seconds as the entry's flags say.
union TFActionTime {
    uint32_t frames;
    float seconds;
};

enum : uint32_t {
    FACTION_DELAYFRAMES = 0x80000000,
    FACTION_INTERVALFRAMES = 0x40000000,
    FACTION_COUNTDOWNFRAMES = 0x20000000,
    FACTION_WAIT = 0x10000000,
    FACTION_REPEATFOREVER = 0x08000000,
    FACTION_DELETEWHENFINISHED = 0x04000000,
    FACTION_FINISHED = 0x02000000,
};

class CFActionListEntry : public CFFunctionActionParms {
public:
    CFActionListEntry();
    // Leaves its ring.
    ~CFActionListEntry() override;
    const char* GetObjectName() override;
    // Also copies the timing, flags, run state and registry row.
    void CopyParms(CFFunctionActionParms* source) override;

    // Links the entry in front of this one: on a list's first entry, at the end.
    void Attach(CFActionListEntry* entry);
    // Frees and deletes every entry of the list this entry is first of, then itself.
    void DeleteActionList();

    uint32_t fFlags;
    TFActionTime fDelay;
    TFActionTime fInterval;
    TFActionTime fCountdown;
    uint16_t fRunCount;
    uint16_t fRunsLeft;
    const TFSimpleActionEntry* fRegistryEntry;   // null in a bare entry
    CFActionListEntry* fPrev;
    CFActionListEntry* fNext;
};

// The node whose list runs, and the actor instance and node of the animation
// event being run (null outside an event).
extern CFWorldNode* fCurrentActionNode;
extern _TBActorInstance* fAnimEventActorInstance;
extern _TBActorNodeInstance* fAnimEventActorNodeInstance;

// PostLoadFixup on every entry with a registry row.
void fPostLoadFixupActionList(CFActionListEntry* list, CFMode_World* world);
// RegisterResourceClients on every entry.
void frRegisterActionList(CFActionListEntry* list, CFMode_World* world, unsigned int globalPackage,
                          unsigned int package);
// UnregisterResourceClients on every entry.
void frUnregisterActionList(CFActionListEntry* list);
// Puts every entry back to its delay and run count.
void frResetActionList(CFActionListEntry* list);
// One timed step of the list (the pointer moves when its first entry leaves);
// 1 when no entry is still pending, else 0.
int frExecActionList(CFActionListEntry** list);
// Runs every entry with a registry row once, changing nothing in them.
void frExecCompleteActionList(CFActionListEntry* list);
// A copy of the list: each entry made by its row's factory with the source's arguments.
CFActionListEntry* frReplicateActionList(CFActionListEntry* list);
