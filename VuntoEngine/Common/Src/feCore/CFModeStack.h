// The stack of modes, bottom to top, driven once a frame. Pushes, moves and
// removals are queued and applied at safe points, after which focus,
// visibility and the poll order are worked out once.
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
    ~CFModeStack();

    // The mode, or null when it was refused (queue full, flagged as failed):
    // a refused mode is released, so the caller must not use it again.
    CFMode* Push(CFMode* mode, void* parameter);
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
