/*
 * Turns queued animation events into playing sounds, steps pitch ramps over time and passes pause
 * and reverb requests on to the sound layer. Update does the per-frame work in a fixed order:
 * events, lip sync, ramps on sounds, ramps on emitters. The two kinds of ramp live in separate
 * sets of parallel arrays, where a non-null sound or emitter pointer marks a slot as taken. The
 * reverb settings are static, so they outlast the manager and decide how the next request is
 * applied.
 */
#include "Audio/CAudioManager.h"

#include <cstdio>

#include "Audio/CMusicManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilString.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bEvent.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/bString.h"
#include "bSound/bSample.h"
#include "bSound/bSoundPatch.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"

CAudioManager* CAudioManager::m_audioManager = nullptr;
int32_t CAudioManager::m_soundEventSoundID = 0;
EBReverbType CAudioManager::m_reverbType = BREVERB_NONE;
int32_t CAudioManager::m_reverbLevel = 0;
int32_t CAudioManager::m_reverbDelay = 0;
int32_t CAudioManager::m_reverbFeedback = 0;

namespace {

const char* const kPlaySoundEvent = "animevent_playsound";
const char* const kPlaySound2DEvent = "animevent_playsound2d";
const char* const kStopSoundEvent = "animevent_stopsound";
// With drop-oldest queues of this depth, a sixth entry arriving before a drain costs the oldest
// one.
constexpr int kEventQueueDepth = 5;
constexpr float kEventMinRange = 50.0f;
constexpr float kEventMaxRange = 5000.0f;
constexpr unsigned int kEventPositionalFlags = 0xC0000000u;
constexpr unsigned int kRampSoundFlags = 0x4000000u;

// A queue client on the event, made first when needed.
_TBEventClient* TrapQueue(const char* name)
{
    bkCreateEvent(name);
    return bkTrapEventQueue(name, kEventQueueDepth, BEVENTQUEUE_DROPOLDEST);
}

// Pops the client's entries, handing each decoded sound name and its actor handles to the call.
template <class Play>
void DrainEvents(_TBEventClient* client, Play play)
{
    char text[BEVENT_TEXT_SIZE];
    while (client && bkPopEvent(client, text, nullptr)) {
        uint32_t actorHandle, nodeNumber;
        if (const char* name = DecodeMessage(text, &actorHandle, &nodeNumber))
            play(bkStringCRC(name, 0), actorHandle, nodeNumber);
    }
}

}   // namespace

CAudioManager::CAudioManager()
    : CManagerBase(MANAGERTYPE_AUDIO), m_effectsVolume(255), m_musicVolume(200), m_speechVolume(255),
      m_pPlaySoundClient(TrapQueue(kPlaySoundEvent)), m_pPlaySound2DClient(TrapQueue(kPlaySound2DEvent)),
      m_pStopSoundClient(TrapQueue(kStopSoundEvent)), m_pLipSync(nullptr), m_paused(0), m_tempReverb(0),
      m_soundSerial(0)
{
    m_audioManager = this;
    bsSetGlobalSampleVolume(m_effectsVolume);
    m_pLipSync = new ("File", 0, BALLOC_GAME) CLipSync;
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++) {
        m_rampSound[i] = nullptr;
        m_rampTimeLeft[i] = m_rampDuration[i] = -1.0f;
        m_rampStartFrequency[i] = m_rampEndFrequency[i] = 0.0f;
    }
    // The emitter ramp arrays get their first values here; until then a stray emitter pointer
    // could look like a taken slot.
    DropRamps();
}

CAudioManager::~CAudioManager()
{
    delete m_pLipSync;
    for (_TBEventClient* client : {m_pPlaySoundClient, m_pPlaySound2DClient, m_pStopSoundClient})
        if (client)
            bkDeleteEventClient(client);
    for (const char* name : {kPlaySoundEvent, kPlaySound2DEvent, kStopSoundEvent})
        bkDeleteEvent(name);
    // A manager made later has already put itself in the pointer, and destroying the older one
    // must not clear it.
    if (m_audioManager == this)
        m_audioManager = nullptr;
}

// Leaves the 2D ramps' durations and frequencies as they are: a slot with a null sound is not
// read, and the next ramp overwrites them.
void CAudioManager::DropRamps()
{
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++) {
        m_rampSound[i] = nullptr;
        m_rampTimeLeft[i] = -1.0f;
        m_emitterRampDuration[i] = m_emitterRampTimeLeft[i] = m_emitterRampTarget[i] = -1.0f;
        m_emitterRampEmitter[i] = nullptr;
        m_emitterRampStop[i] = 0;
    }
}

void CAudioManager::Update()
{
    PlayQueuedEvents();
    // m_paused holds back the lip sync alone; events and ramps are still worked through while it
    // is set.
    if (!m_paused && m_pLipSync->m_state != LIPSYNC_IDLE)
        m_pLipSync->NodeController();
    UpdateRamps();
    UpdateEmitterRamps();
}

void CAudioManager::PlayQueuedEvents()
{
    DrainEvents(m_pPlaySoundClient, [this](uint32_t crc, uint32_t actorHandle, uint32_t nodeNumber) {
        _TBActorInstance* actor;
        _TBActorNodeInstance* node;
        ResolveMessageHandles(actorHandle, nodeNumber, &actor, &node);
        // The handles may no longer lead to an actor and node; the return leaves just this call,
        // and the drain carries on with the next entry.
        if (!actor || !node)
            return;
        float position[4];
        baGetNodesWorldPosition(actor, node, position, nullptr);
        position[3] = 1.0f;
        m_soundUser.PlaySoundPositional(crc, position, kEventMinRange, kEventMaxRange, 255, kEventPositionalFlags);
    });
    DrainEvents(m_pPlaySound2DClient, [this](uint32_t crc, uint32_t, uint32_t) {
        // The counter runs 0 to 8 and is shared by all 2D events, so the same sound asked for nine
        // times in a row gets nine different ids and a tenth reuses the first.
        m_soundUser.PlaySound(crc, int(crc + uint32_t(m_soundEventSoundID)), 0);
        m_soundEventSoundID = (m_soundEventSoundID + 1) % AUDIOMANAGER_EVENTVOICES;
    });
    DrainEvents(m_pStopSoundClient, [this](uint32_t crc, uint32_t, uint32_t) { m_soundUser.StopSound(crc); });
}

void CAudioManager::UpdateRamps()
{
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++) {
        if (!m_rampSound[i])
            continue;
        m_rampTimeLeft[i] -= CFSystem::deltaTSeconds;
        // A ramp of no length ends at its first update.
        if (m_rampTimeLeft[i] < 0.0f || !(m_rampDuration[i] > 0.0f)) {
            EndRamp(i);
            continue;
        }
        // The slide is linear in frequency, not in semitones: with 0.5 s left of 2 s, along is
        // 0.75, and a ramp from 20000 to 40000 sets 35000.
        const float along = 1.0f - m_rampTimeLeft[i] / m_rampDuration[i];
        const float frequency = m_rampStartFrequency[i] + along * (m_rampEndFrequency[i] - m_rampStartFrequency[i]);
        bsSetChannelFrequency(m_rampSound[i]->fVoice, int(frequency));
    }
}

void CAudioManager::UpdateEmitterRamps()
{
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++) {
        CFWorldNodeSoundEmitter* emitter = m_emitterRampEmitter[i];
        if (!emitter)
            continue;
        CFSoundResource* sound = emitter->fSoundResource;
        m_emitterRampTimeLeft[i] -= CFSystem::deltaTSeconds;
        // The second test also keeps a zero duration out of the division below.
        const bool ends = m_emitterRampTimeLeft[i] < 0.0f || !(m_emitterRampDuration[i] > 0.0f);
        // The shift starts from 0: with a target of 6 and 1 s left of 4 s it is 6 * 0.75 = 4.5. An
        // emitter without a sound resource just lets its time run out.
        if (!ends && sound)
            bsSetPatchPitchShift(unsigned(sound->fVoice),
                                 m_emitterRampTarget[i] * (1.0f - m_emitterRampTimeLeft[i] / m_emitterRampDuration[i]));
        if (!ends)
            continue;
        // The steps seldom land exactly on the end, so the full target is set here unless the
        // sound is to stop.
        if (sound && !m_emitterRampStop[i])
            bsSetPatchPitchShift(unsigned(sound->fVoice), m_emitterRampTarget[i]);
        else if (sound)
            sound->Stop();
        m_emitterRampDuration[i] = -1.0f;
        m_emitterRampEmitter[i] = nullptr;
    }
}

void CAudioManager::EndRamp(int slot)
{
    if (CFSoundResource* sound = m_rampSound[slot]) {
        if (CFSoundContext* context = CurrentWorldSoundContext())
            context->StopSound(sound);
        else
            sound->Stop();
    }
    m_rampSound[slot] = nullptr;
    m_rampTimeLeft[slot] = -1.0f;
}

void CAudioManager::Pause()
{
    bsPauseAllChannels(1);
    bsPauseAllSoundPatches(1);
    if (CMusicManager* music = GameMusicManager())
        music->Pause();
    // A flag, not a count: one UnPause clears it after any number of Pause calls.
    m_paused = 1;
    m_pLipSync->Pause();
}

void CAudioManager::UnPause()
{
    bsPauseAllChannels(0);
    bsPauseAllSoundPatches(0);
    if (CMusicManager* music = GameMusicManager())
        music->Unpause();
    m_paused = 0;
    m_pLipSync->Unpause();
}

void CAudioManager::SetGlobalReverb(EBReverbType type, int level, int delay, int feedback, bool force)
{
    // A call here takes the reverb over as permanent; SetTempReverb marks its own again
    // afterwards.
    m_tempReverb = 0;
    if (type == BREVERB_NONE) {
        bsDisableGlobalReverb();
    } else if (!force && type == m_reverbType && delay == m_reverbDelay && feedback == m_reverbFeedback) {
        bsSetGlobalReverbLevel(level);
    } else {
        const TBGlobalReverbSetting setting = {type, level, {delay, feedback}};
        bsEnableGlobalReverb(&setting);
    }
    // Stored for type none as well: the next real type then differs from the stored one and takes
    // the full setup path.
    m_reverbType = type;
    m_reverbLevel = level;
    m_reverbDelay = delay;
    m_reverbFeedback = feedback;
}

void CAudioManager::SetTempReverb(EBReverbType type, int level, int delay, int feedback)
{
    const bool permanentInForce = m_reverbType != BREVERB_NONE && !m_tempReverb;
    if (type != BREVERB_NONE) {
        if (permanentInForce)
            return;
        SetGlobalReverb(type, level, delay, feedback, false);
        // Set after the call, because SetGlobalReverb clears it.
        m_tempReverb = 1;
    } else if (m_tempReverb) {
        SetGlobalReverb(type, level, delay, feedback, false);
    }
}

// Takes the first slot without a sound; with all five taken it returns 0 and plays nothing.
int CAudioManager::StartPitchBendSound(unsigned int sampleCrc, float duration, float startPitch, float endPitch)
{
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++) {
        if (m_rampSound[i])
            continue;
        char name[64];
        // The serial gives each start its own name, so the same sample can run in several ramps at
        // once. At most 17 + 10 + 11 characters are written, which fits the buffer.
        std::snprintf(name, sizeof name, "%s%u%d", "AudioManagerSound", sampleCrc, m_soundSerial++);
        m_rampSound[i] = m_soundUser.CreateSound(sampleCrc, bkStringCRC(name, 0), 255, kRampSoundFlags, unsigned(-1));
        if (!m_rampSound[i])
            return 0;
        m_rampSound[i]->Start();
        if (SetupPitchBend(i, sampleCrc, duration, startPitch, endPitch))
            return 1;
        // Without the sample's rate there is nothing to slide, so the sound just started is
        // stopped and its slot freed.
        EndRamp(i);
    }
    return 0;
}

int CAudioManager::StartPitchBendSoundPositional(unsigned int sampleCrc, float duration, float startPitch,
                                                 float endPitch, float*)
{
    return StartPitchBendSound(sampleCrc, duration, startPitch, endPitch);
}

int CAudioManager::SetupPitchBend(int slot, unsigned int sampleCrc, float duration, float startPitch, float endPitch)
{
    auto* sample = reinterpret_cast<_TBSample*>(bLoadResourceByCRC(nullptr, sampleCrc, BRESOURCETYPE_SAMPLE, 0));
    if (!sample)
        return 0;
    const float rate = float(sample->frequency);
    // A pitch of 0 means the sample's own rate and skips the conversion; 0 to 12 slides from that
    // rate to the rate shifted by 12.
    m_rampStartFrequency[slot] = startPitch != 0.0f ? bSoundPatchShiftPitch(rate, startPitch) : rate;
    m_rampEndFrequency[slot] = endPitch != 0.0f ? bSoundPatchShiftPitch(rate, endPitch) : rate;
    m_rampDuration[slot] = m_rampTimeLeft[slot] = duration;
    return 1;
}

void CAudioManager::StartSoundEmitterPitchBend(CFWorldNodeSoundEmitter* emitter, float duration, float targetShift,
                                               int stopAtEnd)
{
    if (!emitter || !emitter->fSoundResource || !emitter->fSoundResource->fPatch)
        return;
    // When all five slots are taken the loop runs out and the request is dropped without notice.
    for (int i = 0; i < AUDIOMANAGER_RAMPS; i++) {
        if (m_emitterRampEmitter[i])
            continue;
        m_emitterRampDuration[i] = m_emitterRampTimeLeft[i] = duration;
        m_emitterRampTarget[i] = targetShift;
        m_emitterRampEmitter[i] = emitter;
        m_emitterRampStop[i] = stopAtEnd;
        return;
    }
}

int CAudioManager::IsSoundResourceLooping(CFSoundResource* sound)
{
    if (!sound)
        return 0;
    if (sound->fSample)
        return (sound->fSample->flags & BSAMPLEFLAG_LOOP) ? 1 : 0;
    const _TBSoundPatch* patch = sound->fPatch;
    if (!patch || patch->kind != BSOUNDPATCH_PARTS)
        return 0;
    // One looping part makes the whole patch count as looping; parts without a sample are passed
    // over.
    for (uint32_t i = 0; i < patch->count; i++)
        if (patch->parts[i].sample && (patch->parts[i].sample->flags & BSAMPLEFLAG_LOOP))
            return 1;
    return 0;
}
