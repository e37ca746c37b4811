// Playing sound patches and controlling them by ID: the instance tables, the
// play calls and the stop, pause, status, volume, range and pitch calls.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bSound/bSound.h"
#include "bSound/bSoundPatch.h"
#include "bSound/bSoundStartup.h"

// Hands out slots in two fixed tables, one for single parts and one for sequences, and steers the
// plays in them by ID. A play call fills slots and marks them starting; the channel is taken
// later, when bUpdateSoundPatches reaches the part. The parts of one play share its ID, and parts
// fired by a sequence carry the sequence's, so one call reaches them together. ID 0 is what a
// failed play returns and what stop and pause take to mean everything. The two counters have to
// change together with a slot's state.
_TBSoundPartInstance bPlayingParts[BSOUND_MAX_PLAYING_PARTS];
int bNumPlayingParts;
_TBSoundSequenceInstance bPlayingSequences[BSOUND_MAX_PLAYING_SEQUENCES];
int bNumPlayingSequences;
uint32_t bSoundPartHandle = 1;

// 2^((k - 24) / 12) for k from 0 to 48.
const float pitchShiftLookups[BSOUND_PITCH_LOOKUPS] = {
    0.25f,      0.264866f, 0.280616f, 0.297302f, 0.31498f,  0.33371f,  0.353553f, 0.374577f, 0.39685f,  0.420448f,
    0.445449f,  0.471937f, 0.5f,      0.529732f, 0.561231f, 0.594604f, 0.629961f, 0.66742f,  0.707107f, 0.749154f,
    0.793701f,  0.840896f, 0.890899f, 0.943874f, 1.0f,      1.059463f, 1.122462f, 1.189207f, 1.259921f, 1.33484f,
    1.414214f,  1.498307f, 1.587401f, 1.681793f, 1.781797f, 1.887749f, 2.0f,      2.118926f, 2.244924f, 2.378414f,
    2.519842f,  2.66968f,  2.828427f, 2.996614f, 3.174802f, 3.363586f, 3.563595f, 3.775497f, 4.0f,
};

namespace {

bool Live(int state)
{
    // Relies on the numeric order of the state constants, with starting first and finished last; a
    // free slot has to fall outside the range.
    return state >= BPATCHSTATE_STARTING && state <= BPATCHSTATE_FINISHED;
}

bool Controllable(int state)
{
    return state == BPATCHSTATE_PLAYING || state == BPATCHSTATE_PAUSED;
}

void AdvanceHandle()
{
    // Zero is skipped when the counter wraps, since callers read 0 as a failed play and
    // bsStopSoundPatch reads it as every play.
    if (++bSoundPartHandle == 0)
        bSoundPartHandle = 1;
}

// The squared distance of a position from the listener.
float ListenerDistance2(const float* position)
{
    float d2 = 0;
    for (int i = 0; i < 3; i++) {
        const float d = position[i] - bSoundListenerPosition[i];
        d2 += d * d;
    }
    return d2;
}

}   // namespace

void bInitSoundPatchTables()
{
    // Stopping comes first because clearing the tables loses the channel numbers, and the channels
    // would then play on with no slot to stop them through.
    if (bNumPlayingParts || bNumPlayingSequences)
        bsStopAllSoundPatches();
    std::memset(bPlayingParts, 0, sizeof bPlayingParts);
    std::memset(bPlayingSequences, 0, sizeof bPlayingSequences);
    for (_TBSoundPartInstance& inst : bPlayingParts)
        inst.id = uint32_t(-1);
    bNumPlayingParts = bNumPlayingSequences = 0;
    bSoundPartHandle = 1;
    // Each start-up draws the same variations, so that runs repeat.
    std::srand(1);
}

// Interpolates linearly between neighbouring table entries. The caller must keep semitones within
// -24 to 24, or the index leaves the table. For 1.5 it takes half of entry 25 and half of entry
// 26, (1.059463 + 1.122462) / 2, about 1.091; for -1.5 it mixes entries 23 and 22 to about 0.917.
float bInterpolatePitch(float semitones)
{
    // A bank's damaged envelope can give no number at all: no shift.
    if (std::isnan(semitones))
        return 1.0f;
    // The cast truncates towards zero, so the neighbour to mix in lies above for positive shifts
    // and below for negative ones. At exactly 24 or -24 there is no further neighbour and the end
    // entry is used as it is.
    const int i = int(semitones);
    float value = pitchShiftLookups[i + 24];
    if (semitones >= 0 && i < 24)
        value = value * (1 - (semitones - float(i))) + pitchShiftLookups[i + 25] * (semitones - float(i));
    else if (semitones < 0 && i > -24)
        value = value * (1 - (float(i) - semitones)) + pitchShiftLookups[i + 23] * (float(i) - semitones);
    return value;
}

float bSoundPatchShiftPitch(float frequency, float semitones)
{
    // The clamp keeps the table index valid: 440 shifted by 12 gives 880, and a shift of 30 counts
    // as 24 and gives 1760. A value that is not a number passes through the clamp and is caught in
    // bInterpolatePitch.
    return frequency * bInterpolatePitch(std::clamp(semitones, -24.0f, 24.0f));
}

// Returns the ID of the play, or 0 if nothing could be started. A sequence takes one slot and
// starts its parts later through FireEvent; a plain patch takes one slot for each part that has a
// sample.
unsigned int bsPlaySoundPatch(_TBSoundPatch* patch, int volume, int pan, int frequency, unsigned int flags,
                              _TBSoundPatch3dInfo* info, int* counter)
{
    if (!patch)
        return 0;
    // Read before AdvanceHandle moves on. FireEvent sets this variable to a sequence's ID
    // beforehand, which is how the parts it fires come to share that ID.
    const uint32_t id = bSoundPartHandle;
    if (patch->flags & BSOUNDPATCHFLAG_NOREVERB)
        flags |= BSAMPLEFLAG_NOREVERB;
    if (patch->kind != BSOUNDPATCH_PARTS) {
        auto free = std::find_if(std::begin(bPlayingSequences), std::end(bPlayingSequences),
                                 [](const _TBSoundSequenceInstance& s) { return s.state == BPATCHSTATE_FREE; });
        if (free == std::end(bPlayingSequences))
            return 0;
        _TBSoundSequenceInstance& seq = *free;
        std::memset(&seq, 0, sizeof seq);
        seq.id = id;
        seq.state = BPATCHSTATE_STARTING;
        seq.patch = patch;
        // Copied into the slot, so the caller's structure may be a local that goes away after the
        // call, as in the two 3D play functions.
        if (info)
            seq.info = *info;
        if (patch->flags & BSOUNDPATCHFLAG_NOREVERB)
            seq.info.flags |= BSAMPLEFLAG_NOREVERB;
        seq.playVolume = volume;
        seq.playPan = pan;
        seq.playFrequency = frequency;
        seq.playFlags = flags;
        AdvanceHandle();
        bNumPlayingSequences++;
        return id;
    }
    bool started = false;
    for (uint32_t p = 0; p < patch->count; p++) {
        auto free = std::find_if(std::begin(bPlayingParts), std::end(bPlayingParts),
                                 [](const _TBSoundPartInstance& s) { return s.state == BPATCHSTATE_FREE; });
        // With the table full, the parts already placed still play and the rest of the patch is
        // dropped.
        if (free == std::end(bPlayingParts))
            break;
        _TBSoundPart& part = patch->parts[p];
        if (!part.sample)
            continue;
        _TBSoundPartInstance& inst = *free;
        std::memset(&inst, 0, sizeof inst);
        inst.id = id;
        inst.state = BPATCHSTATE_STARTING;
        inst.part = &part;
        inst.patch = patch;
        // Stored here but not incremented yet: the part's first update counts it, and
        // bReleasePartInstance takes it off again.
        inst.counter = counter;
        if (info)
            inst.info = *info;
        // The flag goes into both sets because bStartPatchPart passes playFlags for a plain play
        // and info.flags for a 3D one.
        if (patch->flags & BSOUNDPATCHFLAG_NOREVERB)
            inst.info.flags |= BSAMPLEFLAG_NOREVERB;
        inst.playVolume = volume;
        inst.playPan = pan;
        inst.playFrequency = frequency;
        inst.playFlags = flags;
        inst.sample = part.sample;
        // Negative means no channel is held; zero is a valid channel, so the cleared memory would
        // not do.
        inst.channel = -1;
        bNumPlayingParts++;
        started = true;
    }
    AdvanceHandle();
    return started ? id : 0;
}

namespace {

// The 3D info of a positional or tracking play; false when the position is
// beyond the maximum range.
bool PlaceInfo(_TBSoundPatch3dInfo& info, const float* position, int volume, int frequency, unsigned int flags,
               float minRange, float maxRange, int kind)
{
    // Both sides are squared, which saves a square root. A position exactly at maxRange still
    // plays; one beyond it makes the play call return 0 without taking a slot.
    if (!position || ListenerDistance2(position) > maxRange * maxRange)
        return false;
    info = {};
    std::memcpy(info.position, position, 3 * sizeof(float));
    info.minRange = minRange;
    info.maxRange = maxRange;
    info.flags = flags;
    info.volume = volume;
    info.frequency = frequency;
    info.kind = kind;
    return true;
}

}   // namespace

unsigned int bsPlayPositionalSoundPatch(_TBSoundPatch* patch, const float* position, int volume, int frequency,
                                        unsigned int flags, float minRange, float maxRange, int*)
{
    _TBSoundPatch3dInfo info;
    if (!PlaceInfo(info, position, volume, frequency, flags, minRange, maxRange, BPATCH3D_POSITIONAL))
        return 0;
    return bsPlaySoundPatch(patch, volume, 0, frequency, flags, &info, nullptr);
}

unsigned int bsPlayTrackingSoundPatch(_TBSoundPatch* patch, const float* position, int volume, int frequency,
                                      unsigned int flags, TBSampleTrackingCallback callback, void* context,
                                      float minRange, float maxRange, int*)
{
    _TBSoundPatch3dInfo info;
    if (!PlaceInfo(info, position, volume, frequency, flags, minRange, maxRange, BPATCH3D_TRACKING))
        return 0;
    // The pointer itself is kept besides the copied position. It is handed on when a part starts
    // and read in bsDetachSoundPatchPosition, so the caller's position has to stay valid until the
    // play has ended or been detached.
    info.positionSource = position;
    info.callback = callback;
    info.context = context;
    return bsPlaySoundPatch(patch, volume, 0, frequency, flags, &info, nullptr);
}

// Gives the slot back without touching the channel, so a part that holds one must go through
// bStopPartInstance. The ID stays in the slot, which is why lookups by ID also test the state.
void bReleasePartInstance(_TBSoundPartInstance& inst)
{
    if (inst.counter)
        --*inst.counter;
    inst.state = BPATCHSTATE_FREE;
    inst.part = nullptr;
    bNumPlayingParts--;
}

void bStopPartChannel(_TBSoundPartInstance& inst)
{
    if (inst.channel >= 0) {
        bsStopChannel(inst.channel);
        if (inst.channel < BSOUND_MAX_CHANNELS)
            bSoundChannel[inst.channel].attributes &= ~BCHANNELATTR_PATCH;
    }
}

void bStopPartInstance(_TBSoundPartInstance& inst)
{
    // Not yet updated, it was never counted.
    if (inst.state == BPATCHSTATE_STARTING)
        inst.counter = nullptr;
    bStopPartChannel(inst);
    bReleasePartInstance(inst);
}

// Frees the sequence slot alone; parts it has fired keep playing under the same ID until they end
// or are stopped.
void bFreeSequenceInstance(_TBSoundSequenceInstance& seq)
{
    // Parts still playing for it count into a slot that another sequence may take.
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (inst.counter >= &seq.tracks[0].partsPlaying &&
            inst.counter <= &seq.tracks[BSOUND_MAX_SEQUENCE_TRACKS - 1].partsPlaying)
            inst.counter = nullptr;
    seq.state = BPATCHSTATE_FREE;
    bNumPlayingSequences--;
}

int bsStopSoundPatch(unsigned int id)
{
    int stopped = 0;
    // Sequences go first, which cuts their parts' counter pointers before those parts are stopped
    // below. The result counts sequences and parts together.
    for (_TBSoundSequenceInstance& seq : bPlayingSequences)
        if (Live(seq.state) && (id == 0 || seq.id == id)) {
            bFreeSequenceInstance(seq);
            stopped++;
        }
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (Live(inst.state) && (id == 0 || inst.id == id)) {
            bStopPartInstance(inst);
            stopped++;
        }
    return stopped;
}

void bsStopAllSoundPatches()
{
    bsStopSoundPatch(0);
}

int bsPauseSoundPatch(unsigned int id, int pause)
{
    int changed = 0;
    auto toggle = [&](int32_t& state, int32_t& before) {
        if (pause && (state == BPATCHSTATE_STARTING || state == BPATCHSTATE_PLAYING)) {
            // The earlier state is kept so that a play paused before its first update resumes as
            // starting and still gets its set-up and channel.
            before = state;
            state = BPATCHSTATE_PAUSED;
        } else if (!pause && state == BPATCHSTATE_PAUSED) {
            state = before;
        } else {
            return false;
        }
        changed++;
        return true;
    };
    for (_TBSoundSequenceInstance& seq : bPlayingSequences)
        if (id == 0 || seq.id == id)
            toggle(seq.state, seq.pausedState);
    // The toggle stands before the channel test so that a part without a channel changes state
    // too; the channel call then follows for parts that hold one.
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if ((id == 0 || inst.id == id) && toggle(inst.state, inst.pausedState) && inst.channel >= 0)
            bsPauseChannel(inst.channel, pause);
    return changed;
}

int bsPauseAllSoundPatches(int pause)
{
    return bsPauseSoundPatch(0, pause);
}

// Answers 0 for not playing, 2 for playing and 3 for paused. A sequence slot with the ID decides
// before any part is looked at, and a freed slot keeps its ID, so it answers 0.
int bsGetSoundPatchIDStatus(unsigned int id)
{
    for (const _TBSoundSequenceInstance& seq : bPlayingSequences)
        if (seq.id == id)
            return seq.state == BPATCHSTATE_FREE ? 0 : seq.state == BPATCHSTATE_PAUSED ? 3 : 2;
    int live = 0, paused = 0;
    for (const _TBSoundPartInstance& inst : bPlayingParts)
        if (inst.state != BPATCHSTATE_FREE && inst.id == id) {
            live++;
            paused += inst.state == BPATCHSTATE_PAUSED;
        }
    if (!live)
        return 0;
    // Paused is reported when all live parts are: with two of three paused the answer is 2.
    return paused == live ? 3 : 2;
}

void bsSetPatchVolume(unsigned int id, int volume)
{
    for (_TBSoundPartInstance& inst : bPlayingParts) {
        if (inst.id != id || !Controllable(inst.state))
            continue;
        inst.playVolume = volume;
        // Scaled in 256ths: a part volume of 200 at volume 128 gives 100. The envelopes work from
        // this new base at the next update.
        inst.baseVolume = inst.part->volume * volume / 256;
        if (inst.info.kind == BPATCH3D_TRACKING && inst.channel >= 0 && inst.channel < BSOUND_MAX_CHANNELS) {
            bSoundChannel[inst.channel].baseVolume = uint16_t(std::clamp(volume, 0, 255));
            bSoundChannel[inst.channel].volume = uint16_t(std::clamp(inst.part->volume * volume / 256, 0, 255));
        }
    }
}

void bsSetPatchRange(unsigned int id, float minRange, float maxRange)
{
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (inst.id == id && Controllable(inst.state))
            bsSetChannelRange(inst.channel, minRange, maxRange);
}

void bsSetPatchPitchShift(unsigned int id, float semitones)
{
    // Starting parts are included because bStartPatchPart already applies the shift. A sequence
    // keeps its own copy, which FireEvent passes on to parts fired later.
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (inst.id == id && inst.state >= BPATCHSTATE_STARTING && inst.state <= BPATCHSTATE_PAUSED)
            inst.pitchShift = semitones;
    for (_TBSoundSequenceInstance& seq : bPlayingSequences)
        if (seq.id == id && seq.state >= BPATCHSTATE_STARTING && seq.state <= BPATCHSTATE_PAUSED)
            seq.pitchShift = semitones;
}

void bsDetachSoundPatchPosition(unsigned int id)
{
    auto detach = [](_TBSoundPatch3dInfo& info) {
        if (info.kind != BPATCH3D_TRACKING)
            return;
        // The current position is copied before the pointer is dropped, so the sound stays where
        // its source last was. With the pointer gone, a part that starts later uses this copy.
        if (info.positionSource)
            std::memcpy(info.position, info.positionSource, 3 * sizeof(float));
        info.positionSource = nullptr;
        info.callback = nullptr;
        info.context = nullptr;
    };
    for (_TBSoundSequenceInstance& seq : bPlayingSequences)
        if (seq.state != BPATCHSTATE_FREE && seq.id == id)
            detach(seq.info);
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (inst.state != BPATCHSTATE_FREE && inst.id == id) {
            detach(inst.info);
            bsDetachChannelPosition(inst.channel);
        }
}
