// Animation sets and the actors that play them.
//
// An animation set is an actor file of named segments, in the model's
// package or another. CFAnimationResource is its resource client; it finds a
// segment by name or by type (a group of variants), also in the further sets
// it requires. CFBaseAnimActorResource binds an actor resource to one set
// through a client dependency, so it hears when the set comes and goes: the
// instance then takes its segments from the set, or falls back to the
// actor's own. CFAnimatingActorResource plays segments through the actor
// layer's queue, with loop styles, blends stretched by the level of detail,
// speeds, start positions and callbacks; it plays a default animation
// whenever nothing else plays, keeps requests made before the set arrives
// (pending records), turns what was playing into pending records when the
// set goes, and poses a reloaded actor at the end of its last animation.
// The animation-tree variant is CFAnimTreeActorResource.
#pragma once
#include <cstdint>

#include "feCore/CFActorResource.h"

class CFAnimatingActorResource;

class CFAnimationResource : public CFResourceClient {
public:
    // A client of the set of that name in the package.
    CFAnimationResource(unsigned int packageCrc, const char* name);
    CFAnimationResource(unsigned int packageCrc, unsigned int nameCrc);
    ~CFAnimationResource() override;
    // Finds the set in the package; 0 when it is not there.
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;
    // Counts the segments of required sets, and tells the actors when one goes.
    void RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason) override;

    // The set, or null while not loaded.
    _TBActor* GetActor() const { return fSet; }
    // The segment of that name, here or in a required set; null when none.
    _TBActorAnimSegment* FindSegment(unsigned int nameCrc);
    // Variant `variant` of the type (random when negative), else the segment of that name; here or in a required set.
    _TBActorAnimSegment* FindSegmentOfType(unsigned int typeCrc, int variant);

    _TBActor* fSet;
    uint32_t fSegmentCount;   // the set's own and those of the loaded required sets
};

class CFBaseAnimActorResource : public CFActorResource {
public:
    // An actor resource bound to a set: with FACTOR_SETINACTOR, its own file.
    CFBaseAnimActorResource(unsigned int packageCrc, const char* name, int queueLength, int flags);
    CFBaseAnimActorResource(unsigned int packageCrc, unsigned int nameCrc, int queueLength, int flags);
    ~CFBaseAnimActorResource() override;
    void fRemoveRequirement(CFResourceClient* requirement) override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;
    void RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason) override;
    int IsAnimPlaying() override;

    // Whether the current animation has that type or name CRC.
    virtual int IsAnimPlaying(unsigned int crc);
    // The set arrived while the actor is loaded (or the other way round): the instance plays from it.
    virtual int AnimationResourceLoaded();
    // The set goes: the instance falls back to its own actor's segments.
    virtual void AnimationResourceUnloaded();
    // Makes the type the default animation, playing it when asked; here it is only stored.
    virtual int SetDefaultAnim(unsigned int type, int play);
    // A set that the bound set requires went away.
    virtual void AdditionalAnimsUnloaded(CFAnimationResource* set);

    // Binds the set (none when null) as a requirement of this client.
    void SetAnimationResource(CFAnimationResource* set);
    // Binds the set of that name and package: a shared one of this client's
    // mode when asked and found, else a new one registered for the mode.
    void SetAnimationResource(unsigned int packageCrc, const char* name, int shared);
    void SetAnimationResource(unsigned int packageCrc, unsigned int nameCrc, int shared);
    CFAnimationResource* GetAnimationResource() const { return fAnimationResource; }
    // Whether the bound set is loaded.
    bool fAnimationsLoaded() const { return fAnimationResource && fAnimationResource->fSet; }

    CFAnimationResource* fAnimationResource;
    uint32_t fDefaultType;   // a segment type CRC; 0 none

protected:
    // Whether the segment lies in that set's actor file.
    static bool fSegmentOf(const _TBActorAnimSegment* segment, const CFAnimationResource* set);
};

enum EFAnimLoopStyle : int {
    FANIMLOOP_ONCE = 0,
    FANIMLOOP_LOOP = 1,
    FANIMLOOP_VARIANTS = 2,   // loops, a random variant of the type on every wrap
};

enum EFAnimIgnore : int {
    FANIMIGNORE_NONE = 0,      // always play
    FANIMIGNORE_VARIANT = 1,   // not while that variant of the type plays
    FANIMIGNORE_TYPE = 2,      // not while any variant of the type plays
};

// Request flags.
enum : uint32_t {
    FANIMREQUEST_APPEND = 0x80000000,     // after what plays, which stops looping; else the queue is flushed
    FANIMREQUEST_KEEPPHASE = 0x40000000,  // start at the current animation's fraction, a frame on
    FANIMREQUEST_NOREPEAT = 0x20000000,   // with variants: never the same one twice in a row
};

using TFAnimCallback = void (*)(EBQueueCallbackReason reason, CFAnimatingActorResource* resource,
                                _TBActorAnimSegment* segment, unsigned int context);

// A callback told of every event of one queued animation before the resource's own handling.
struct _TFAnimCallbackOverideData {
    CFAnimatingActorResource* resource;
    TFAnimCallback callback;
    unsigned int context;
};
using TFAnimCallbackOverideData = _TFAnimCallbackOverideData;

// A request made before the animations arrived.
struct _TFPendingAnim {
    uint32_t crc;   // tried as a type, then as a name
    int16_t variant;
    EFAnimLoopStyle loop;
    uint32_t flags;
    float speed;
    float start;
};

class CFAnimatingActorResource : public CFBaseAnimActorResource {
public:
    // With FACTOR_PENDING, room for as many pending requests as the queue is long.
    CFAnimatingActorResource(unsigned int packageCrc, const char* name, int queueLength, int flags);
    CFAnimatingActorResource(unsigned int packageCrc, unsigned int nameCrc, int queueLength, int flags);
    ~CFAnimatingActorResource() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;
    // Whether something other than the default animation plays.
    int IsAnimPlaying() override;
    int IsAnimPlaying(unsigned int crc) override;
    int AnimationResourceLoaded() override;
    void AnimationResourceUnloaded() override;
    int SetDefaultAnim(unsigned int type, int play) override;
    void AdditionalAnimsUnloaded(CFAnimationResource* set) override;
    void CopyStateFrom(CFActorResource* source, int matchByName) override;

    // The default animation, a random variant looping; 0 without one.
    virtual int PlayDefaultAnim(float blend, unsigned int flags);
    // Empties the queue (each entry told it was flushed), or the pending records without an instance.
    virtual void FlushAnims();

    // Plays the segment of that name; 1 when queued or kept as pending.
    int PlayAnim(unsigned int nameCrc, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed,
                 float start, _TFAnimCallbackOverideData* override);
    // Plays a variant of the type (or the segment of that name), unless the ignore rule holds.
    int PlayAnimOfType(unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore, unsigned int flags, int variant,
                       float blend, float speed, float start, _TFAnimCallbackOverideData* override);
    // Queues the segment; the queue's answer, 0 without an instance or segment.
    int PlayAnimSegment(_TBActorAnimSegment* segment, EFAnimLoopStyle loop, unsigned int flags, float blend,
                        float speed, float start, _TFAnimCallbackOverideData* override);
    // Lets every queued animation from the current one play out once.
    void UnloopQueue();
    // The fraction of the current segment played; 0 without one, or for a segment of no length.
    float GetAnimProgress();
    // Told of every event of every queued animation.
    void SetAnimCallback(TFAnimCallback callback, unsigned int context);

    float fLastPoseFraction;
    uint32_t fLastSegment;   // name CRC; 0 none
    _TFPendingAnim* fPending;
    int32_t fPendingCount;
    TFAnimCallback fAnimCallback;
    uint32_t fAnimCallbackContext;

private:
    void fConstruct();
    static int AnimCallback(EBQueueCallbackReason reason, _TBActorInstance* instance, _TBActorAnimSegment* segment,
                            void* context);
    static int OverriddenAnimCallback(EBQueueCallbackReason reason, _TBActorInstance* instance,
                                      _TBActorAnimSegment* segment, void* context);
    void OnAnimEnded(_TBActorAnimSegment* segment);
    // Keeps a request for when the animations arrive; 0 when not kept.
    int fKeepPending(unsigned int crc, int variant, EFAnimLoopStyle loop, unsigned int flags, float speed,
                     float start);
    // The current queue entry, or null when none plays.
    _TBQueuedAnim* fCurrentEntry() const;
    // Frees the queue's entries of the set, without callbacks.
    void fDropEntriesOf(const CFAnimationResource* set);
};

// Speed words of segments: 1024 where the file gives 0.
int32_t fSegmentSpeedWord(const _TBActorAnimSegment* segment);
