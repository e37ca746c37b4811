// The two node kinds that place sound in a world.
//
// A sound emitter ("sound_emitter") plays a packaged sample or patch at its
// position while the listener is within its far range: its sound resource
// comes from the world mode's sound context at fix-up, with the record's
// volume, ranges, delays and repeats, and its update starts and stops it as
// the listener comes and goes (not before its 21st update).
//
// An audio-stream emitter ("audiostream_emitter") registers a positional
// stream emitter with the stream handler, which starts, fades, pans and
// stops the named stream in its group by the listener's distance.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

class CFSoundResource;
struct _TFStreamEmitter;

class CFWorldNodeSoundEmitter : public CFWorldNode {
public:
    CFWorldNodeSoundEmitter();
    ~CFWorldNodeSoundEmitter() override;
    // The common record, then volume, ranges, delays, repeats, name, position mode and flag.
    void ParseNode(CFMode_World* world) override;
    // Pass 0: the sound from the world's sound context, started when enabled and in range.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Pass 0: stops and releases the sound.
    void PreShutdown(int pass) override;
    // After 20 updates: starts and stops the sound as the listener comes and goes (one playing is stopped first).
    void Update() override;
    // Copies the settings but the name and the flag; the copy gets no sound.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Disabling stops the sound; enabling starts it, in range or not.
    void EnableNode(int enable) override;
    // Whether the listener is nearer than the far range.
    virtual bool IsInListenerRange();

    int32_t fVolume;
    float fNearRange, fFarRange;
    float fMinDelay, fMaxDelay;
    int32_t fRepeatCount;
    uint8_t fNoReverb;
    uint8_t fInRange;
    uint8_t fStartCountdown;
    int32_t fPositionMode;
    uint32_t fSoundCRC;
    CFSoundResource* fSoundResource;
};

class CFWorldNodeAudioStreamEmitter : public CFWorldNode {
public:
    CFWorldNodeAudioStreamEmitter();
    // The common record, then the words, ranges, stream and group names and mode.
    void ParseNode(CFMode_World* world) override;
    // Pass 0: registers the stream emitter when both names are given.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Pass 0: removes the stream emitter.
    void PreShutdown(int pass) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The stream emitter's enabled bit follows.
    void EnableNode(int enable) override;

    int32_t fFirstWord;
    uint32_t fEmitterFlags;
    float fNearRange, fFarRange;
    float fExtra[2];
    int32_t fMode;
    uint32_t fStreamCRC;
    uint32_t fGroupCRC;
    uint32_t fSpare;
    _TFStreamEmitter* fEmitter;
};
