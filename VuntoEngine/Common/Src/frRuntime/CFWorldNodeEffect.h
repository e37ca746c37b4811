// Effect nodes: the base of every visual effect placed in a world.
//
// An effect has a small life of its own on top of the advanced node: it is
// started (Restart, SwitchOn, or by itself at the end of loading when its
// record leaves it enabled), runs for its duration or until it is switched
// off, may linger in "stopping" while a derived class lets its visuals die
// out, then finishes: it deletes itself, hides and disables itself, or hides
// and waits to repeat. Its state is the effect flags word below; an owner
// hears of it through the callback (started, stopping, finished).
//
// Designer data can be keyframed: the record lists entity classes with blend
// times, keyframe 0 being the node's own class. With more than one keyframe
// the effect keeps a working copy (the current class) that Update blends
// continuously from one keyframe to the next, looping for ever; derived
// classes read their settings from it. With one keyframe the current class
// is the node's own class.
//
// Ownership: the current class holds one reference of its own; keyframe 0's
// class is the node's and is not counted again; the classes of keyframes 1
// and later belong to the effect, as does the keyframe array (kernel heap).
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeAdvanced.h"

class CFEntityClass;
class CFWorldFileParser;
class CFWorldNodeEffect;

enum EFEffectCallbackReason : int32_t {
    FEFFECTCALLBACK_STARTED = 0,
    FEFFECTCALLBACK_STOPPING = 1,   // switched off, or the duration ran out
    FEFFECTCALLBACK_FINISHED = 2,
};

// The effect flags word.
enum : uint32_t {
    FEFFECT_NOTIMEOUT = 0x80000000,        // the duration is ignored
    FEFFECT_DELETEWHENFINISHED = 0x40000000,
    FEFFECT_RESETREQUEST = 0x20000000,     // the next Update calls Reset first
    FEFFECT_STOPPING = 0x10000000,
    FEFFECT_LINGER = 0x08000000,           // a derived class sets idle once its visuals are gone
    FEFFECT_IDLE = 0x04000000,
    FEFFECT_REPEAT = 0x02000000,
    FEFFECT_WAITINGTOREPEAT = 0x01000000,  // never cleared once set
};

// The owner's notification; the user data is passed back unchanged.
using TFEffectCallback = void (*)(CFWorldNodeEffect* effect, void* data, EFEffectCallbackReason reason);

// One keyframe: a class and the seconds it takes to blend into the next.
struct TFEffectKeyframe {
    CFEntityClass* entityClass;
    float blendTime;
};

class CFWorldNodeEffect : public CFWorldNodeAdvanced {
public:
    // Idle, updated every frame; type 5, subtype 0.
    CFWorldNodeEffect();

    // Releases the current class and the keyframes the effect owns.
    ~CFWorldNodeEffect() override;
    // The advanced record, then the effect's: three flags, duration, repeat delay, keyframes.
    void ParseNode(CFMode_World* world) override;
    // The advanced fix-up; on the last pass an enabled effect is disabled and restarted.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The life cycle of one frame (see CFWorldNodeEffectUpdate.cpp); `deleted`
    // tells the caller whether the node still exists afterwards.
    void Update() override;
    // Copies the effect into a copy of the node: flags without idle and stopping, keyframes.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Clears the reset request, idle and stopping, and the timer.
    void Reset() override;
    // The node's clients, then a working copy's own: a copy made before its
    // node registered (at fix-up) borrowed the clients of the class it
    // copied, which that class may give back while the copy lives on.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // The node's clients, then the working copy's, which it took with the node's.
    void UnregisterResourceClients() override;

    // Enables and shows the node and resets it; reason 0 when it had been disabled.
    void Restart();
    // Enables and shows the node; an idle effect is reset (reason 0), a
    // running or stopping one runs a full duration again.
    void SwitchOn();
    // Reason 1 for a running effect; then, always, the timer to 0 and stopping.
    void SwitchOff();
    // Advances the keyframe blend into the current class.
    void UpdateParameters();
    // The current class (the node's own class when there is none) made a
    // copy held by this effect alone, with resource clients of its own (its
    // template and the other copies keep theirs), so that it can be written;
    // null without a class or when no copy can be made.
    CFEntityClass* fOwnCurrentClass();

    // 1 when the last Update deleted its node; set to 0 at the start of every Update.
    static int deleted;
    // Told of every effect node as it is destroyed, before anything of it
    // goes (the game's effect manager keeps its copies' table with it); null for none.
    static void (*fDestroyedHook)(CFWorldNodeEffect* effect);

    TFEffectCallback fCallback;
    void* fCallbackData;
    uint32_t fEffectFlags;
    float fDuration;        // seconds
    float fRepeatDelay;     // seconds
    float fEffectTimer;     // seconds in the current phase
    int32_t fKeyframeCount; // 1: no keyframing
    int32_t fCurrentKeyframe;
    CFEntityClass* fCurrentClass;
    float fKeyframeTimer;   // seconds since the current keyframe began
    TFEffectKeyframe* fKeyframes;

private:
    // Calls the callback, if any; false when the node was destroyed meanwhile.
    bool fNotify(EFEffectCallbackReason reason);
    // Tells the calls running on the node that it is being destroyed.
    void fTellWatchers();
    // A keyframe array of the count from the kernel heap; null when there is none or no room.
    static TFEffectKeyframe* fAllocateKeyframes(int count);
    // Reads `count` keyframe records: into the array while they can be
    // blended (a class of the node's own), dropped otherwise. The number kept.
    int fReadKeyframes(CFWorldFileParser& parser, int count, TFEffectKeyframe* keyframes);
    // Releases the keyframes the effect owns and frees the array.
    void fDropKeyframes();
    // One keyframe: the node's own class is the current class.
    void fUseOwnClassOnly();
    // The current class as a registered working copy of the node's class
    // (the node's own class when no copy can be made).
    void fSetUpCurrentClass(CFMode_World* world);
};
