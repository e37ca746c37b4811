// Sound banks and sound patches. A bank ("SBNK") is read into native records
// at load: its patches are registered as resources of their own (type 13,
// with the bank's group) and found by name like samples. A part patch plays
// several samples at once, each through a part with a volume, pitch and pan,
// random variation of each, and for each an envelope (a breakpoint curve over
// the part's length and an oscillator). A sequence patch plays other patches
// over time: tracks of steps, each step a list of timed events, each event a
// random choice among patches or silence.
//
// A play call fills part or sequence instances in fixed tables and returns the
// ID they share. bUpdateSoundPatches, once a frame with the sound time, runs
// the sequences (which may play more patches under their own ID) and then the
// parts: a part takes a sample channel at its first update, stealing one from
// a patch of no higher priority when none is free, and then follows its
// envelopes until it ends, is stopped or is culled.
//
// A patch record lives as long as both its registry entry and its bank: when
// the bank goes, its patches stop, lose their parts and tracks, and every
// choice naming them becomes silence; the record itself goes with its entry.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"
#include "bSound/bSample.h"

enum : uint16_t {
    BSOUNDENVFLAG_WAVEFORM = 0xFF,     // 0 sine, 1 square, 2 saw, 3 triangle
    BSOUNDENVFLAG_REVERSED = 0x100,
    BSOUNDENVFLAG_NEGATED = 0x200,
    BSOUNDENVFLAG_RECTIFIED = 0x400,
    BSOUNDENVFLAG_OSCILLATOR = 0x800,
    BSOUNDENVFLAG_CURVE = 0x1000,
};
enum : uint16_t {
    BSOUNDPARTFLAG_SEMITONES = 0x1,   // pitch variation in whole semitones
    BSOUNDPARTFLAG_COMPONENTS = 0x7E, // curve/oscillator of volume, pitch, pan, each off at random
};
enum : uint32_t { BSOUNDPATCHFLAG_NOREVERB = 0x100 };
enum { BSOUNDENV_VOLUME = 0, BSOUNDENV_PITCH = 1, BSOUNDENV_PAN = 2 };
enum { BSOUNDPATCH_PARTS = 0 };   // any other kind is a sequence
enum {
    BPATCHSTATE_FREE = 0,
    BPATCHSTATE_STARTING = 1,
    BPATCHSTATE_PLAYING = 2,
    BPATCHSTATE_PAUSED = 3,
    BPATCHSTATE_FINISHED = 4,
};
enum { BPATCH3D_PLAIN = 0, BPATCH3D_POSITIONAL = 1, BPATCH3D_TRACKING = 2 };

constexpr int BSOUND_MAX_PLAYING_PARTS = 32;
constexpr int BSOUND_MAX_PLAYING_SEQUENCES = 32;
constexpr int BSOUND_MAX_SEQUENCE_TRACKS = 64;
constexpr int BSOUND_PITCH_LOOKUPS = 49;

struct _TBSoundBank;

struct _TBSoundEnvelope {
    float oscillatorRate;    // cycles per second
    float oscillatorDepth;
    const float* points;     // pairs: position 0 to 1 along the part, value
    float oscillatorDelay;   // milliseconds
    uint16_t flags;          // BSOUNDENVFLAG_
    uint8_t numPoints;
};

struct _TBSoundPart {
    _TBSample* sample;   // null when not found at load, or deleted since
    _TBSoundEnvelope* envelope[3];   // volume, pitch, pan
    int16_t volume;      // 0 to 255
    int16_t pitch;       // tenths of a semitone
    int16_t pan;         // -255 to 255
    uint16_t flags;      // BSOUNDPARTFLAG_ and the component bits
    uint8_t volumeVariation, pitchVariation, panVariation;
    uint8_t volumeDirection, pitchDirection, panDirection;   // 0 either way, 2 down, else up
    int16_t pitchRange;  // semitones of a pitch envelope's full value
    float length;        // milliseconds at the base frequency
    uint32_t frequency;  // base frequency, Hz
};

struct _TBSoundPatch;

struct _TBSoundEvent {
    float time;               // milliseconds from the step's start, after its delay
    int16_t silentChoices;
    int16_t numChoices;
    _TBSoundPatch** choices;  // a choice is null when its patch was not found or has gone
};

struct _TBSoundStep {
    uint32_t numEvents;
    _TBSoundEvent* events;
    float minDelay, maxDelay;   // milliseconds
};

struct _TBSoundTrack {
    _TBSoundStep* steps;
    uint32_t numSteps;
    float startTime;    // milliseconds from the patch's start
    int16_t volume;     // 0 to 256
};

struct _TBSoundPatch {
    _TBResourceInfo info;
    uint16_t reserved;
    uint16_t kind;            // BSOUNDPATCH_PARTS or a sequence
    _TBSoundPart* parts;      // a part patch's
    _TBSoundTrack* tracks;    // a sequence's
    uint32_t count;           // parts or tracks
    uint32_t flags;           // BSOUNDPATCHFLAG_
    uint16_t exclusivity;     // 0 to 4
    uint16_t priority;        // higher keeps its channel
    _TBSoundBank* bank;       // null once the bank is gone
    int registered;           // still in the registry
};

struct _TBSoundBank {
    _TBResourceInfo info;
    uint8_t copied;           // the package's memory goes after its load
    uint32_t size;
    uint32_t numPatches;
    _TBSoundPatch** patches;
    void* blocks;             // every native record of the bank, chained
    _TBSoundBank* next;       // the live banks
};

struct _TBSoundPatch3dInfo {
    float position[4];
    const float* positionSource;   // tracking without callback
    float minRange, maxRange;
    uint32_t flags;
    int32_t volume;
    int32_t frequency;
    int32_t kind;                  // BPATCH3D_
    TBSampleTrackingCallback callback;
    void* context;
};

struct _TBSoundPartInstance {
    _TBSoundPatch3dInfo info;
    float startTime, lastUpdateTime, elapsedTime;   // milliseconds
    float position;    // milliseconds of the sample at its base frequency
    float progress;    // position / part length
    int32_t baseFrequency, baseVolume, basePan;
    int32_t frequency, volume, pan;                 // after the envelopes
    int32_t playVolume, playPan, playFrequency;
    uint32_t playFlags;
    uint32_t shiftedFrequency;
    float pitchShift;  // semitones
    uint32_t id;
    int32_t state, pausedState;
    _TBSoundPart* part;
    _TBSoundPatch* patch;
    int* counter;      // the caller's count of playing parts, or null
    uint32_t components;
    _TBSample* sample;
    int32_t channel;   // -1 none, -2 a positional start out of range
    int32_t startPan;  // a positional channel's pan from its start
};

struct _TBSoundTrackState {
    _TBSoundTrack* track;
    _TBSoundStep* step;   // null once the track is done
    uint32_t stepIndex;
    int partsPlaying;     // the counter handed to the step's parts
    uint32_t eventsFired;
    float stepStartTime, stepLastUpdateTime, stepElapsedTime, stepPreviousElapsedTime;
    float delay;
    int started;
};

struct _TBSoundSequenceInstance {
    float startTime, lastUpdateTime, elapsedTime, previousElapsedTime;
    uint32_t id;
    int32_t state, pausedState;
    _TBSoundPatch* patch;
    _TBSoundTrackState tracks[BSOUND_MAX_SEQUENCE_TRACKS];
    _TBSoundPatch3dInfo info;
    int32_t playVolume, playPan, playFrequency;
    uint32_t playFlags;
    float pitchShift;
};

extern _TBSoundPartInstance bPlayingParts[BSOUND_MAX_PLAYING_PARTS];
extern int bNumPlayingParts;
extern _TBSoundSequenceInstance bPlayingSequences[BSOUND_MAX_PLAYING_SEQUENCES];
extern int bNumPlayingSequences;
extern uint32_t bSoundPartHandle;
extern const float pitchShiftLookups[BSOUND_PITCH_LOOKUPS];

// ---------------------------------------------------------------- loading
_TBResourceInfo* bLoadSoundBankByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSoundBank(_TBResourceInfo* bank);
// Patches come only from banks: always null.
_TBResourceInfo* bLoadSoundPatchByCRC(_TBPackageIndex* package, uint32_t crc);
// Frees the record once its bank has gone too.
void bDeleteSoundPatch(_TBResourceInfo* patch);
// Stops the parts playing the sample and clears every part's pointer to it;
// for the sample's deleter.
void bForgetPatchSample(const _TBSample* sample);

// ---------------------------------------------------------------- playing
// The patch ID, or 0 when nothing could start. `counter`, when given, goes up
// by one for each part that starts and down for each that ends.
unsigned int bsPlaySoundPatch(_TBSoundPatch* patch, int volume, int pan, int frequency, unsigned int flags,
                              _TBSoundPatch3dInfo* info, int* counter);
// The ID, or 0 (also when the position is beyond the maximum range).
unsigned int bsPlayPositionalSoundPatch(_TBSoundPatch* patch, const float* position, int volume, int frequency,
                                        unsigned int flags, float minRange, float maxRange, int* counter);
unsigned int bsPlayTrackingSoundPatch(_TBSoundPatch* patch, const float* position, int volume, int frequency,
                                      unsigned int flags, TBSampleTrackingCallback callback, void* context,
                                      float minRange, float maxRange, int* counter);
// Frees every instance of the ID (0: all); how many.
int bsStopSoundPatch(unsigned int id);
void bsStopAllSoundPatches();
// Pauses (1) or resumes (0) the ID's instances (0: all); how many changed.
int bsPauseSoundPatch(unsigned int id, int pause);
int bsPauseAllSoundPatches(int pause);
// 0 not playing, 2 playing, 3 paused.
int bsGetSoundPatchIDStatus(unsigned int id);
void bsSetPatchVolume(unsigned int id, int volume);
void bsSetPatchRange(unsigned int id, float minRange, float maxRange);
// Stored now, heard at each part's next update.
void bsSetPatchPitchShift(unsigned int id, float semitones);
// The ID's tracking parts stop reading their caller's vector and keep the
// position last read; for an owner about to let the vector go.
void bsDetachSoundPatchPosition(unsigned int id);
// The frequency shifted by the interval, clamped to ±24 semitones.
float bSoundPatchShiftPitch(float frequency, float semitones);

// ---------------------------------------------------------------- the frame
// Runs the sequences, then the parts; the number of parts updated.
int bUpdateSoundPatches(unsigned int milliseconds);
void bInitPartInstance(_TBSoundPartInstance* instance, _TBSoundPart* part);
// The volume, frequency or pan of the instance after envelope `which`.
int bEvaluateSoundEnvelope(_TBSoundPartInstance* instance, float elapsed, int which);
// Whether the patch's exclusivity lets the instance start (stopping others on the way).
int bAllowPatchPlay(_TBSoundPartInstance* instance);
// Starts the instance's sample; 1 when a channel took it.
int bStartPatchPart(_TBSoundPartInstance* instance);
// Takes the channel of a part of no higher priority; 1 when one was found.
int bFindChannelToCull(_TBSoundPartInstance* instance);
void bUpdatePatchPart(_TBSoundPartInstance* instance);

// ---------------------------------------------------------------- shared by the patch files
// 2^(semitones / 12) from the lookups, interpolated; the interval must lie within ±24.
float bInterpolatePitch(float semitones);
// Frees the instance: its caller's counter and the part count go down.
void bReleasePartInstance(_TBSoundPartInstance& instance);
// Stops the instance's channel, which is no longer owned by a patch.
void bStopPartChannel(_TBSoundPartInstance& instance);
// Both of the above.
void bStopPartInstance(_TBSoundPartInstance& instance);
// Frees the sequence; the parts counting for it count no more.
void bFreeSequenceInstance(_TBSoundSequenceInstance& sequence);
