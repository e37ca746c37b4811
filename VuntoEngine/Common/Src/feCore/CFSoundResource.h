// A named sound of a package, sample or sound patch, played for the engine
// and the game: a volume, a random delay before each play, a repeat count,
// fades in and out, a position from a transform or a fixed vector, and a
// near and far range. The sound times itself by the hardware timer; its
// sound context (or its owner) calls Update every frame, which runs the
// delay, the fades and the repeats.
#pragma once
#include <cstdint>

#include "feCore/CFResourceClient.h"

struct _TBSample;
struct _TBSoundPatch;
class CFTransform;

enum : uint32_t {
    FSOUND_POSITIONAL = 0x80000000,
    FSOUND_RANGED = 0x40000000,
    FSOUND_ACTIVE = 0x20000000,
    FSOUND_NOREVERB = 0x10000000,   // the sound layer's play flag 512
    FSOUND_TRACKING = 0x08000000,
    FSOUND_FLAG1024 = 0x04000000,   // the sound layer's play flag 1024 on 3D plays
    FSOUND_TRIGGERED = 0x02000000,
    FSOUND_SEEN = 0x01000000,       // the voice was seen playing since the trigger
};

class CFSoundResource : public CFResourceClient {
public:
    CFSoundResource(unsigned int packageCrc, unsigned int nameCrc);
    // Lets go of the transform and leaves the ring. A voice still reading
    // the position keeps the last one; a voice left to fade out is stopped,
    // as nothing would run its fade any more.
    ~CFSoundResource() override;
    // Finds the sample (else the patch) in the package; 1 when found. An
    // active sound starts again.
    int Load(_TBPackageIndex* index) override;
    // Forgets the sample and the patch.
    void Unload() override;
    // A new sound bound as this one (the target, when given); its own fields are not copied.
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    void Start();     // a run of plays, after a random delay
    void Trigger();   // one play now
    void Stop();      // unless a fade-out is set
    void Update(float dt60ths);
    void SetVolume(int volume);
    void SetRange(float nearRange, float farRange);
    void SetPosition(CFTransform* transform);
    void SetPosition(const float* position);
    void SetDelayRange(float minimumSeconds, float maximumSeconds);
    void SetRepeatCount(int count);
    void SetFadeIn(float milliseconds);
    void SetFadeOut(float milliseconds);
    bool IsActive() const { return fSoundFlags & FSOUND_ACTIVE; }
    // Stops every sound resource registered with the resource handler.
    static void StopAll();

    uint32_t fUserWord;
    uint32_t fSoundFlags;
    CFSoundResource* fSoundNext;   // the sound context's ring
    CFSoundResource* fSoundPrev;
    float fFixedPosition[4];
    CFTransform* fTransform;
    float fNearRange, fFarRange;
    int32_t fVolume;
    float fMinDelay, fMaxDelay;   // seconds
    int32_t fRepeatCount;
    int32_t fRepeatsLeft;
    float fCurrentDelay;          // milliseconds
    uint64_t fStartTime;
    uint64_t fTriggerTime;
    float fFadeIn;                // milliseconds
    float fFadeOut;
    uint64_t fFadeOutStart;
    _TBSample* fSample;
    _TBSoundPatch* fPatch;
    int32_t fVoice;               // channel or patch ID; -1 none
    bool fWatched;                // an update has looked at the voice since the trigger

private:
    const float* Position() const;
    void SetVoiceVolume(int volume);
    int VoiceStatus() const;
    void StopVoice();
    // A tracking voice stops reading this sound's position.
    void DetachVoicePosition();
};
