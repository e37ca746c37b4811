// The sound patches' frame: sequences fire their events, parts follow their
// envelopes, take channels (culling when none is free) and end.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "bMaths/bMaths.h"
#include "bSound/bSound.h"
#include "bSound/bSoundPatch.h"

namespace {

// A float worked from a bank's values as an int: not a number counts as 0 and
// a value beyond an int's range stops at its end.
int ClampToInt(double v)
{
    // Worked in double because it holds both ends of the int range exactly; as a float, INT_MAX
    // would round up to 2147483648 and the cast would overflow.
    return std::isnan(v) ? 0 : int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

// Has to match the 24 semitones that the lookup table reaches on either side.
constexpr int kMaxPitchInterval = 24;

// A random variation of `amount` (0 none) in the part's direction coding:
// 0 either way, 2 down only, any other value up only.
int Vary(int amount, uint8_t direction)
{
    if (!amount)
        return 0;
    // The amount itself can be drawn: 10 gives 0 to 10, then -10 to 0 for direction 2 and -10 to
    // 10 for direction 0, where a second draw picks the sign.
    int r = std::rand() % (amount + 1);
    if (direction == 2 || (direction == 0 && std::rand() % 2 == 0))
        r = -r;
    return r;
}

// The random choice among an event's patches; null for silence.
_TBSoundPatch* Choose(const _TBSoundEvent& event)
{
    if (event.numChoices == 1)
        return event.choices[0];
    const int options = event.numChoices + event.silentChoices;
    if (options <= 0)
        return nullptr;
    // The silent choices take the indices after the real ones. With three patches and one silent
    // choice, indices 0 to 2 pick a patch and 3 gives null.
    const int index = bmRand() % options;
    return index < event.numChoices ? event.choices[index] : nullptr;
}

// A step begins: its times and counters from zero, its delay drawn.
void StartStep(_TBSoundTrackState& track, float t)
{
    track.started = 1;
    track.partsPlaying = 0;
    track.eventsFired = 0;
    // Starts just below zero so that an event at time 0 falls inside the first window, which
    // excludes its lower end.
    track.stepElapsedTime = -0.001f;
    track.stepPreviousElapsedTime = 0;
    track.stepStartTime = track.stepLastUpdateTime = t;
    track.delay = 0;
    if (track.step->maxDelay > 0) {
        track.delay = track.step->minDelay;
        // With delays of 500 and 800 the spread is 300 and the result runs from 500 to 799. A
        // spread below 1 leaves the minimum as it is and avoids a remainder by zero.
        const int spread = ClampToInt(track.step->maxDelay - track.step->minDelay);
        if (spread >= 1)
            track.delay += float(bmRand() % spread);
    }
}

void FireEvent(_TBSoundSequenceInstance& seq, _TBSoundTrackState& track, const _TBSoundEvent& event)
{
    // Counted before the choice, so that a silent outcome also lets the step come to its end.
    track.eventsFired++;
    _TBSoundPatch* patch = Choose(event);
    if (!patch)
        return;
    // The global handle is lent to the play call so that the new parts carry the sequence's ID,
    // then put back. Without restoring it, later plays would be numbered on from the sequence's ID
    // and could share one with a live play.
    const uint32_t handle = bSoundPartHandle;
    bSoundPartHandle = seq.id;
    // Track volume scales in 256ths: 200 at a track volume of 128 plays at 100. The pointer to
    // partsPlaying lets the parts report back when they begin and end, which is what UpdateTrack
    // waits for.
    bsPlaySoundPatch(patch, seq.playVolume * track.track->volume / 256, seq.playPan, seq.playFrequency,
                     seq.playFlags, seq.info.kind != BPATCH3D_PLAIN ? &seq.info : nullptr, &track.partsPlaying);
    bSoundPartHandle = handle;
    // Newly filled slots have a shift of zero, so the sequence's own is applied after the play
    // call.
    bsSetPatchPitchShift(seq.id, seq.pitchShift);
}

// Runs one started track for the frame; true while it has not finished.
bool UpdateTrack(_TBSoundSequenceInstance& seq, _TBSoundTrackState& track, float t)
{
    const _TBSoundTrack& record = *track.track;
    // A track without steps has nothing to wait for.
    if (!record.numSteps)
        return false;
    if (!track.started) {
        // The window excludes its lower end and includes its upper one, so a start time on a frame
        // boundary matches once. With updates at 1000 and 1016, the first window is empty; the
        // second runs from -0.001 to 15.999 and starts a track with start time 0.
        if (!(seq.previousElapsedTime < record.startTime && record.startTime <= seq.elapsedTime))
            return true;
        track.step = &record.steps[track.stepIndex];
        StartStep(track, t);
    }
    if (!track.step)
        return false;
    // The step is over once something has fired and none of its counted parts is left. The test
    // runs before this frame's events, by which time the part loop of the previous update has
    // counted the parts fired then.
    if (track.eventsFired >= 1 && track.partsPlaying <= 0) {
        if (++track.stepIndex < record.numSteps) {
            track.step = &record.steps[track.stepIndex];
            StartStep(track, t);
        } else {
            // The null step marks the track as done, so later frames return early while other
            // tracks go on.
            track.step = nullptr;
            return false;
        }
    }
    if (track.delay > 0) {
        track.delay -= t - track.stepLastUpdateTime;
        track.stepLastUpdateTime = t;
        // Nothing fires while the delay lasts. Once it is overrun, the surplus is dropped: a delay
        // of 10 met by a 16 ms frame falls to -6 and is set to 0, and the step's clock begins from
        // this frame.
        if (track.delay >= 0)
            return true;
        track.delay = 0;
    }
    track.stepPreviousElapsedTime = track.stepElapsedTime;
    track.stepElapsedTime += t - track.stepLastUpdateTime;
    track.stepLastUpdateTime = t;
    // A step without events is over once its delay has run.
    if (!track.step->numEvents)
        track.eventsFired = 1;
    for (uint32_t e = 0; e < track.step->numEvents; e++) {
        const _TBSoundEvent& event = track.step->events[e];
        if (track.stepPreviousElapsedTime < event.time && event.time <= track.stepElapsedTime)
            FireEvent(seq, track, event);
    }
    return true;
}

void UpdateSequence(_TBSoundSequenceInstance& seq, float t)
{
    // Limited to the state slots a sequence has; a missing patch gives no tracks, and the sequence
    // finishes in its first update.
    const int tracks = int(std::min<uint32_t>(seq.patch ? seq.patch->count : 0, BSOUND_MAX_SEQUENCE_TRACKS));
    switch (seq.state) {
    case BPATCHSTATE_STARTING:
        seq.startTime = seq.lastUpdateTime = t;
        seq.elapsedTime = -0.001f;
        seq.previousElapsedTime = 0;
        for (int i = 0; i < tracks; i++) {
            seq.tracks[i] = {};
            seq.tracks[i].track = &seq.patch->tracks[i];
        }
        seq.state = BPATCHSTATE_PLAYING;
        [[fallthrough]];
    case BPATCHSTATE_PLAYING: {
        seq.previousElapsedTime = seq.elapsedTime;
        seq.elapsedTime += t - seq.lastUpdateTime;
        seq.lastUpdateTime = t;
        bool running = false;
        // The bitwise form calls UpdateTrack for each track every time; a short-circuiting test
        // would stop at the first running track and leave the others without their update.
        for (int i = 0; i < tracks; i++)
            running |= UpdateTrack(seq, seq.tracks[i], t);
        // The slot is freed at the next update, through the finished case.
        if (!running)
            seq.state = BPATCHSTATE_FINISHED;
        break;
    }
    case BPATCHSTATE_PAUSED:
        seq.lastUpdateTime = t;
        break;
    case BPATCHSTATE_FINISHED:
        bFreeSequenceInstance(seq);
        break;
    default:
        break;
    }
}

// The fraction 2^(semitones / 12) of a pitch envelope, the interval clamped
// as bSoundPatchShiftPitch clamps it.
float PitchFactor(float semitones)
{
    return bInterpolatePitch(std::clamp(semitones, -float(kMaxPitchInterval), float(kMaxPitchInterval)));
}

// Points are pairs of progress and value, joined by straight lines. With points (0, 0) and (0.5,
// 255), progress 0.25 gives 127.5. Outside the points found stays false and the caller leaves its
// value alone.
float CurveValue(const _TBSoundEnvelope& env, float progress, bool* found)
{
    const float p = std::min(progress, 1.0f);
    for (int k = 0; k + 1 < env.numPoints; k++) {
        const float x0 = env.points[2 * k], x1 = env.points[2 * k + 2];
        // The upper end is excluded, so two points at the same progress form an empty segment and
        // the division below never meets zero.
        if (x0 <= p && p < x1) {
            *found = true;
            const float y0 = env.points[2 * k + 1], y1 = env.points[2 * k + 3];
            return y0 + (y1 - y0) * (p - x0) / (x1 - x0);
        }
    }
    *found = false;
    return 0;
}

float OscillatorValue(const _TBSoundEnvelope& env, float elapsed, bool* found)
{
    *found = false;
    if (elapsed < env.oscillatorDelay)
        return 0;
    // Time is in milliseconds, so the rate is in cycles per second. With a delay of 500 and a rate
    // of 2, an elapsed time of 1250 gives 1.5 cycles, and dropping the whole cycle leaves a phase
    // of 0.5.
    float phase = (elapsed - env.oscillatorDelay) * env.oscillatorRate / 1000.0f;
    phase -= std::floor(phase);
    const bool reversed = env.flags & BSOUNDENVFLAG_REVERSED;
    float value;
    switch (env.flags & BSOUNDENVFLAG_WAVEFORM) {
    case 0:
        value = std::sin(2 * 3.14159f * (reversed ? -phase : phase));
        break;
    case 1:
        value = phase <= 0.5f ? 1.0f : -1.0f;
        break;
    case 2:
        value = ((reversed ? 1 - phase : phase) - 0.5f) * 2;
        break;
    case 3: {
        const float q = reversed ? 1 - phase : phase;
        // A triangle that begins at 0, reaches 1 at a quarter, crosses 0 at a half and reaches -1
        // at three quarters.
        value = q < 0.25f ? 4 * q : q < 0.75f ? -4 * (q - 0.5f) : -4 * (1 - q);
        break;
    }
    default:
        return 0;
    }
    // Rectifying comes before the depth and negating after it, so with a positive depth both flags
    // together give a wave that stays at or below zero.
    if ((env.flags & BSOUNDENVFLAG_RECTIFIED) && value < 0)
        value = -value;
    value *= env.oscillatorDepth;
    if (env.flags & BSOUNDENVFLAG_NEGATED)
        value = -value;
    *found = true;
    return value;
}

}   // namespace

// Draws the variations once per play and sets the base values that the envelopes work from in each
// later frame. It needs playVolume filled in by bsPlaySoundPatch.
void bInitPartInstance(_TBSoundPartInstance* inst, _TBSoundPart* part)
{
    inst->baseVolume = (part->volume * inst->playVolume) >> 8;
    // Bits 1 to 6 switch the envelope components and start switched on. A bit that the part's
    // masked flags contain is switched off when the random bit is set too, about half the time:
    // masked flags 0x06 with random bits 0x02 give 0x7C.
    inst->components = ((part->flags & BSOUNDPARTFLAG_COMPONENTS) & (uint32_t(std::rand()) & 0x7E)) ^ 0x7E;
    inst->baseVolume = std::clamp(inst->baseVolume + Vary(part->volumeVariation, part->volumeDirection), 0, 255);
    // Pitch is held in tenths of a semitone, so 120 shifts by 12 semitones and doubles the
    // frequency.
    float frequency = bSoundPatchShiftPitch(float(part->frequency), float(part->pitch) * 0.1f);
    if (part->pitchVariation) {
        float r;
        if (part->flags & BSOUNDPARTFLAG_SEMITONES) {
            // Whole semitones are drawn here: a variation of 35 gives 0 to 3. The other branch
            // draws finer steps, from 0 up to 3.499 semitones for the same 35.
            r = float(std::rand() % (part->pitchVariation / 10 + 1));
        } else {
            const int whole = std::rand() % part->pitchVariation;
            r = (float(whole) + float(std::rand() % 100) * 0.01f) * 0.1f;
        }
        if (part->pitchDirection == 2 || (part->pitchDirection == 0 && std::rand() % 2 == 0))
            r = -r;
        frequency = bSoundPatchShiftPitch(frequency, r);
    }
    inst->baseFrequency = ClampToInt(frequency);
    inst->basePan = std::clamp(part->pan + Vary(part->panVariation, part->panDirection), -255, 255);
}

int bEvaluateSoundEnvelope(_TBSoundPartInstance* inst, float elapsed, int which)
{
    const _TBSoundPart& part = *inst->part;
    const int value = which == BSOUNDENV_VOLUME ? inst->baseVolume
                      : which == BSOUNDENV_PITCH ? inst->baseFrequency
                                                 : inst->basePan;
    const _TBSoundEnvelope* env = part.envelope[which];
    if (!env)
        return value;
    // Each envelope kind has a pair of bits in components: 0x2 and 0x4 for index 0, 0x8 and 0x10
    // for 1, 0x20 and 0x40 for 2.
    const uint32_t curveBit = 0x2u << (2 * which), oscillatorBit = 0x4u << (2 * which);
    bool hasCurve = false, hasOscillator = false;
    float c = 0, o = 0;
    if ((env->flags & BSOUNDENVFLAG_CURVE) && (inst->components & curveBit))
        c = CurveValue(*env, inst->progress, &hasCurve);
    if ((env->flags & BSOUNDENVFLAG_OSCILLATOR) && (inst->components & oscillatorBit))
        o = OscillatorValue(*env, elapsed, &hasOscillator);
    float v = float(value);
    switch (which) {
    case BSOUNDENV_VOLUME:
        // The curve scales the volume, with 255 as full: a base of 200 and a curve value of 127.5
        // give 100. The oscillator is added afterwards, so the curve does not scale it. The result
        // can leave 0 to 255, and the caller clamps it.
        if (hasCurve)
            v = v * c / 255.0f;
        if (hasOscillator)
            v = o * 255.0f + v;
        break;
    case BSOUNDENV_PAN:
        if (hasCurve)
            v += c;
        if (hasOscillator)
            v = o * 255.0f + v;
        break;
    default:
        // Curve and oscillator are read as fractions of pitchRange semitones: a curve value of 1
        // with a range of 12 doubles the frequency. Each factor is clamped separately.
        if (hasCurve)
            v *= PitchFactor(c * float(part.pitchRange));
        if (hasOscillator)
            v *= PitchFactor(o * float(part.pitchRange));
        break;
    }
    return ClampToInt(v);
}

// Modes 1 and 3 refuse the new part while a rival plays; modes 2 and 4 stop the rival and let it
// in. Modes 1 and 2 look for the same part of the same patch, 3 and 4 for another play in the same
// group. Parts still starting do not count as rivals.
int bAllowPatchPlay(_TBSoundPartInstance* inst)
{
    const int mode = inst->patch->exclusivity;
    for (_TBSoundPartInstance& other : bPlayingParts) {
        if (&other == inst || other.state < BPATCHSTATE_PLAYING || other.state > BPATCHSTATE_FINISHED)
            continue;
        const bool samePart = other.patch == inst->patch && other.part == inst->part;
        // The ID test keeps the parts of one play, or of one sequence, from shutting each other
        // out by group.
        const bool sameGroup = other.patch->info.group == inst->patch->info.group && other.id != inst->id;
        if ((mode == 1 && samePart) || (mode == 3 && sameGroup))
            return 0;
        // This stops all that carries the rival's ID, not just the one part. If the new part
        // shares that ID it is freed as well, so the caller must check the state afterwards.
        if ((mode == 2 && samePart) || (mode == 4 && sameGroup))
            bsStopSoundPatch(other.id);
    }
    return 1;
}

int bStartPatchPart(_TBSoundPartInstance* inst)
{
    inst->shiftedFrequency = uint32_t(ClampToInt(bSoundPatchShiftPitch(float(inst->frequency), inst->pitchShift)));
    // A channel number is already present here when bFindChannelToCull has taken one over; the
    // play then goes to that channel instead of asking for a free one.
    const int held = inst->channel >= 0 ? inst->channel : -1;
    const _TBSoundPatch3dInfo& info = inst->info;
    const int frequency = int(inst->shiftedFrequency);
    int channel;
    switch (info.kind) {
    case BPATCH3D_PLAIN:
        channel = held >= 0 ? bsPlaySampleOnChannel(held, inst->sample, inst->volume, inst->pan, frequency,
                                                    inst->playFlags)
                            : bsPlaySample(inst->sample, inst->volume, inst->pan, frequency, inst->playFlags);
        break;
    case BPATCH3D_POSITIONAL:
        channel = held >= 0 ? bsPlayPositionalSampleOnChannel(held, inst->sample, info.position, info.volume,
                                                              frequency, info.flags, info.minRange, info.maxRange)
                            : bsPlayPositionalSample(inst->sample, info.position, info.volume, frequency, info.flags,
                                                     info.minRange, info.maxRange);
        break;
    case BPATCH3D_TRACKING: {
        // The caller's live position is used if there is one and no callback; otherwise the copy
        // in the slot serves, which is also the case after detaching.
        const float* at = info.callback || !info.positionSource ? info.position : info.positionSource;
        channel = held >= 0 ? bsPlayTrackingSampleOnChannel(held, inst->sample, at, info.volume, frequency,
                                                            info.flags, info.callback, info.context, info.minRange,
                                                            info.maxRange)
                            : bsPlayTrackingSample(inst->sample, at, info.volume, frequency, info.flags,
                                                   info.callback, info.context, info.minRange, info.maxRange);
        break;
    }
    default:
        return 0;
    }
    // A negative result is stored as well, because the caller looks at it to decide whether
    // culling is worth trying.
    inst->channel = channel;
    if (channel < 0)
        return 0;
    bSoundChannel[channel].attributes |= BCHANNELATTR_PATCH;
    // Kept because bUpdatePatchPart adds the pan envelope of a positional part to this starting
    // value; adding it to the current pan would pile up frame by frame.
    inst->startPan = bSoundChannel[channel].pan;
    return 1;
}

// Frees a channel by ending another part of equal or lower priority and notes its number in inst,
// ready for a second bStartPatchPart. Returns 0 with nothing changed if there is no such part.
int bFindChannelToCull(_TBSoundPartInstance* inst)
{
    _TBSoundPartInstance* candidates[BSOUND_MAX_PLAYING_PARTS];
    int n = 0;
    for (_TBSoundPartInstance& other : bPlayingParts)
        if (&other != inst && other.state >= BPATCHSTATE_PLAYING && other.state <= BPATCHSTATE_FINISHED &&
            other.patch->priority <= inst->patch->priority)
            candidates[n++] = &other;
    if (!n)
        return 0;
    // The lowest priority first; among those, the one playing longest.
    std::stable_sort(candidates, candidates + n, [](const _TBSoundPartInstance* a, const _TBSoundPartInstance* b) {
        if (a->patch->priority != b->patch->priority)
            return a->patch->priority < b->patch->priority;
        // Elapsed time restarts with each loop, so a looping part is judged by its current pass.
        // With priority 3 at 900 ms and two of priority 1 at 200 and 700 ms, the one at 700 is
        // ended.
        return a->elapsedTime > b->elapsedTime;
    });
    _TBSoundPartInstance& victim = *candidates[0];
    inst->channel = victim.channel;
    bStopPartInstance(victim);
    return 1;
}

void bUpdatePatchPart(_TBSoundPartInstance* inst)
{
    const int ch = inst->channel;
    if (ch < 0 || ch >= noofSampleChannels)
        return;
    // The result also sets how fast the position advances in the next update, so a new pitch shift
    // changes the part's remaining time as well as its sound.
    inst->shiftedFrequency = uint32_t(ClampToInt(bSoundPatchShiftPitch(float(inst->frequency), inst->pitchShift)));
    const int frequency = int(inst->shiftedFrequency);
    _TBSoundChannel& channel = bSoundChannel[ch];
    switch (inst->info.kind) {
    case BPATCH3D_PLAIN:
        bsSetChannelVolume(ch, inst->playVolume * inst->volume / 255);
        bsSetChannelFrequency(ch, frequency);
        bsSetChannelPan(ch, std::clamp(inst->pan + inst->playPan, -255, 255));
        break;
    case BPATCH3D_POSITIONAL:
        // Works from baseVolume each frame, so the envelope does not compound: 200 * 128 * 128 /
        // 65536 gives 50.
        channel.volume = uint16_t(std::clamp(channel.baseVolume * channel.volume3D * inst->volume / 65536, 0, 255));
        bsSetChannelFrequency(ch, frequency);
        bsSetChannelPan(ch, std::clamp(inst->startPan + inst->pan, -255, 255));
        break;
    case BPATCH3D_TRACKING:
        channel.volume = uint16_t(std::clamp(channel.volume * inst->volume / 256, 0, 255));
        bsSetChannelFrequency(ch, frequency);
        bsSetChannelPan(ch, std::clamp(channel.pan + inst->pan, -255, 255));
        break;
    default:
        break;
    }
}

// Runs one frame for the time given and returns how many parts were started or kept playing in it.
// A part that finishes, is refused or finds no channel is not counted.
int bUpdateSoundPatches(unsigned int milliseconds)
{
    const float t = float(milliseconds);
    // Sequences have to come before parts: parts fired here are started and counted in the loop
    // below, within the same call. In the other order, UpdateTrack would find a fired event with
    // no parts playing and move on too early.
    for (_TBSoundSequenceInstance& seq : bPlayingSequences)
        if (seq.state != BPATCHSTATE_FREE)
            UpdateSequence(seq, t);
    int updated = 0;
    for (_TBSoundPartInstance& inst : bPlayingParts) {
        switch (inst.state) {
        case BPATCHSTATE_STARTING:
            bInitPartInstance(&inst, inst.part);
            inst.frequency = inst.baseFrequency;
            inst.volume = inst.baseVolume;
            inst.pan = inst.basePan;
            inst.startTime = inst.lastUpdateTime = t;
            inst.elapsedTime = inst.position = inst.progress = 0;
            inst.channel = -1;
            // Counted at the first update, before it is known whether a channel can be had; the
            // release on failure below takes it off again.
            if (inst.counter)
                ++*inst.counter;
            [[fallthrough]];
        case BPATCHSTATE_PLAYING: {
            const _TBSoundPart& part = *inst.part;
            // A part without length or base frequency has nothing to play.
            if (part.length <= 0 || part.frequency == 0) {
                inst.progress = 1;
                inst.state = BPATCHSTATE_FINISHED;
                break;
            }
            const float dt = t - inst.lastUpdateTime;
            inst.elapsedTime += dt;
            // Position is time at the part's own frequency. A part of 22050 playing at 44100 moves
            // 32 ms in a 16 ms frame, and with a length of 320 that adds 0.1 to its progress.
            inst.position += dt * float(inst.shiftedFrequency) / float(part.frequency);
            inst.lastUpdateTime = t;
            inst.progress = inst.position / part.length;
            if (inst.progress >= 1) {
                // Without the loop flag the part is marked finished now and gives up its channel
                // at the next update. With it, clock and envelopes begin again from zero, and the
                // time past the end is dropped.
                if (!(inst.sample->flags & BSAMPLEFLAG_LOOP)) {
                    inst.progress = 1;
                    inst.state = BPATCHSTATE_FINISHED;
                    break;
                }
                inst.startTime = inst.lastUpdateTime = t;
                inst.elapsedTime = inst.position = inst.progress = 0;
            }
            // The envelopes are worked out before the start, so that a new part begins with its
            // enveloped values rather than its base ones.
            inst.volume = std::clamp(bEvaluateSoundEnvelope(&inst, inst.elapsedTime, BSOUNDENV_VOLUME), 0, 255);
            inst.frequency =
                std::clamp(bEvaluateSoundEnvelope(&inst, inst.elapsedTime, BSOUNDENV_PITCH), 100, 100000);
            inst.pan = std::clamp(bEvaluateSoundEnvelope(&inst, inst.elapsedTime, BSOUNDENV_PAN), -255, 255);
            // Still true after the fall-through from the starting case, since the state is changed
            // only at the end of a successful frame.
            if (inst.state == BPATCHSTATE_STARTING) {
                bool started = false;
                if (bAllowPatchPlay(&inst)) {
                    // Stopping the others may have stopped this play too.
                    if (inst.state == BPATCHSTATE_FREE)
                        break;
                    started = bStartPatchPart(&inst);
                    // A channel of -2 rules out culling; after any other failure one weaker or
                    // equal part may be ended and the start tried once more.
                    if (!started && inst.channel != -2 && bFindChannelToCull(&inst))
                        started = bStartPatchPart(&inst);
                }
                if (!started) {
                    // Released rather than stopped: no channel is held, and bStopPartInstance
                    // would drop the counter of a starting part without taking off the count made
                    // above.
                    bReleasePartInstance(inst);
                    break;
                }
            }
            bUpdatePatchPart(&inst);
            inst.state = BPATCHSTATE_PLAYING;
            updated++;
            break;
        }
        case BPATCHSTATE_PAUSED:
            // Moving the time along keeps the pause out of the elapsed time, so the part resumes
            // at the position where it was paused.
            inst.lastUpdateTime = t;
            break;
        case BPATCHSTATE_FINISHED:
            bStopPartInstance(inst);
            break;
        default:
            break;
        }
    }
    return updated;
}
