// The stack of modes, bottom to top, driven once a frame.
//
// Pushes, moves and removals only queue an action; the queue runs at safe
// points (the end of a poll, and between the steps of start-up), after which
// focus, visibility and the poll order are worked out once. A queued push owns
// its mode until it runs; a mode on the stack is released when it leaves.
//
// The poll order is one list of (mode, phase) pairs sorted by the phase's
// order value and the mode's place, so that phases of different modes
// interleave; the scene is begun and ended at two order thresholds inside it.
// The list names each mode by its place when the order was worked out; a mode
// that leaves the stack before the next recomputation drops out of it at once.
#pragma once
#include <cstdint>

#include "feCore/CFMode.h"

struct TBDataArray;

constexpr int FMODESTACK_MAX_MODES = 20;
constexpr int FMODESTACK_MAX_ACTIONS = 40;
constexpr int FMODESTACK_POLL_CAPACITY = 100;

enum EFModeStackActionKind : int32_t {
    FMODEACTION_PUSH = 0,
    FMODEACTION_POP = 1,
    FMODEACTION_POPDOWNTO = 2,
    FMODEACTION_INSERT = 3,
    FMODEACTION_EXTRACT = 4,
    FMODEACTION_FLUSH = 5,
    FMODEACTION_MOVE = 6,
};

enum EFModeStackMoveType : int32_t {
    FMODEMOVE_TOP = 0,
    FMODEMOVE_UP = 1,
    FMODEMOVE_DOWN = 2,
    FMODEMOVE_BOTTOM = 3,
};

// 0: from the bottom up; anything else: from the top down.
enum EFFocusSense : int { FFOCUSSENSE_BOTTOMUP = 0, FFOCUSSENSE_TOPDOWN = 1 };

struct TFModeStackAction {
    int32_t kind;
    int32_t moveType;    // a move's type; for pop-down-to, 1 pops the target too
    CFMode* mode;        // null: found by key when the action runs
    uint32_t key;
    CFMode* reference;   // insert: the new mode goes directly below it
    void* parameter;
    int32_t all;         // flush: 0 stops at a mode flagged FMODEFLAG_FLUSHSTOP
};

class CFModeStack {
public:
    CFModeStack();
    // Releases the modes of pushes still queued; modes on the stack are left
    // alone (the frame loop flushes them first).
    ~CFModeStack();

    // Queues the push of the caller's mode; returns it, or null when refused.
    // A mode flagged as failed is deleted; with the queue full the mode stays
    // the caller's, with a message.
    CFMode* Push(CFMode* mode, void* parameter);
    // Makes a mode of the class and queues its push; returns it, or null when
    // the class is unknown or not a mode, the mode failed or the queue is
    // full (whatever was made is released).
    CFMode* Push(const char* className, void* parameter);
    CFMode* Push(unsigned int classKey, void* parameter);
    void MoveMode(EFModeStackMoveType type, CFMode* mode, void* parameter);
    void MoveMode(EFModeStackMoveType type, const char* className, void* parameter);
    void MoveMode(EFModeStackMoveType type, unsigned int classKey, void* parameter);
    void ExtractMode(CFMode* mode, void* parameter);

    // The topmost mode made under the class name.
    CFMode* FindEntry(const char* className);
    CFMode* FindEntry(unsigned int classKey);
    CFMode* FindFirstVisibleMode(EFModeStackFocusType type, EFModeBehaviour behaviour, EFFocusSense sense);
    static void ForceUpdateFlags();
    void fPackageCallback(EFPackageReason reason, CFPackage* package);

    void Poll(int inputWord);
    void fRunActionQueue();

    void fPushNow(CFMode* mode, void* parameter);
    void fPopNow(void* parameter);
    void fPopDownToNow(CFMode* mode, void* parameter);
    void fInsertModeNow(CFMode* reference, CFMode* mode, void* parameter);
    void fExtractModeNow(CFMode* mode, void* parameter);
    void fMoveModeNow(EFModeStackMoveType type, CFMode* mode, void* parameter);
    void fFlushNow(int all, void* parameter);
    void fUpdateFocusFlags();
    void fUpdateVisibilityFlags();
    void fCalculatePollOrder();

    TBDataArray* fPollOrder;
    CFMode* fPollModes[FMODESTACK_MAX_MODES];   // the stack as the poll order saw it; null: the mode left
    CFMode* fModes[FMODESTACK_MAX_MODES];
    int32_t fModeCount;
    TFModeStackAction fActions[FMODESTACK_MAX_ACTIONS];
    int32_t fActionCount;
    uint32_t fSuppressionMask;
    int8_t fSceneBeginOrder;
    int8_t fSceneEndOrder;
    CFMode* fCurrentMode;

private:
    // A new action at the end of the queue, or null when it is full.
    TFModeStackAction* fQueueAction(int32_t kind, CFMode* mode, uint32_t key, void* parameter);
    // Index of the mode on the stack, or -1.
    int fIndexOf(CFMode* mode) const;
    // Takes the mode at the index out of the stack after telling it what it held.
    void fRemoveNow(int index, void* parameter);
    // Stack full: the mode is refused and released.
    bool fRefuseWhenFull(CFMode* mode);
    void fUpdateAllFlags();
    void fBeginScene();
};

extern CFModeStack* feModeStack;
// Set when focus, visibility and poll order must be worked out at the end of the next poll.
extern int flagsNeedUpdating;
