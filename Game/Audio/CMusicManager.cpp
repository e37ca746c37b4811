/*
 * Plays music in three stream groups: level music, emitter music and set pieces. Each group has a
 * kept handle and the CRC last played in it; a stream may end by itself, so methods that act on a
 * kept stream fetch it through Live, and MusicEventCallback clears the handle when its stream
 * stops. Update moves near emitters of the playing emitter stream from the waiting list into slots
 * A and B, and mixes that stream's tracks by the player's position between them. SaveNode and
 * LoadNode must agree on one byte layout.
 */
#include "Audio/CMusicManager.h"

#include "Audio/CAudioManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bAudioStream.h"
#include "feCore/CFTransform.h"

const char* g_musicGroupName = "music";
const char* g_emitterGroupName = "emittermusic";
const char* g_setpieceGroupName = "setpiece";

int32_t CMusicManager::m_preseek = 0;
int32_t CMusicManager::m_finished = 0;
int32_t CMusicManager::m_emitterPreseek = 0;
int32_t CMusicManager::m_emitterFinished = 0;

namespace {

// The order has to match EMusicGroup, whose values index m_groupCRC, which is filled from this
// table.
const char* const kGroupNames[3] = {g_musicGroupName, g_emitterGroupName, g_setpieceGroupName};
constexpr unsigned int kStreamPauseFlags = 0x30;

int MusicVolume() { return CAudioManager::m_audioManager ? CAudioManager::m_audioManager->m_musicVolume : 255; }
int EffectsVolume() { return CAudioManager::m_audioManager ? CAudioManager::m_audioManager->m_effectsVolume : 255; }

bool LevelStartCutscenePending()
{
    const CMode_Game* game = CMode_Game::Get();
    return game && (game->m_gameFlags & GAMEFLAG_LEVELSTARTCUTSCENE);
}

float Distance(const float* a, const float* b)
{
    TBVector d;
    bmVectorSub(d, a, b);
    return bmVectorLen(d);
}

}   // namespace

CMusicManager* GameMusicManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pMusicManager : nullptr;
}

CMusicManager::CMusicManager() : CManagerBase(MANAGERTYPE_MUSIC)
{
    for (int i = 0; i < 3; i++)
        m_groupCRC[i] = bkStringCRC(kGroupNames[i], 0);
}

CMusicManager::~CMusicManager() { CleanUpStream(); }

void CMusicManager::Initialise()
{
    if (!feStreamHandler)
        return;
    for (int i = 0; i < 3; i++) {
        feStreamHandler->PushStreamGroup(kGroupNames[i], 0.0f, 127);
        feStreamHandler->SetGroupVolume(m_groupCRC[i], 255);
    }
}

void CMusicManager::Shutdown()
{
    if (!feStreamHandler)
        return;
    for (uint32_t crc : m_groupCRC)
        feStreamHandler->PopStreamGroup(crc, 0.0f);
}

_TFStreamHandle** CMusicManager::Kept(EMusicGroup group)
{
    return group == MUSICGROUP_MUSIC ? &m_pMusicStream : group == MUSICGROUP_EMITTER ? &m_pEmitterStream : &m_pSetpieceStream;
}

_TFStreamHandle* CMusicManager::Live(EMusicGroup group)
{
    _TFStreamHandle** handle = Kept(group);
    // A non-null handle alone does not prove that the stream still plays, so the handler is asked
    // about the handle, the CRC and the group together; a missing handler counts as not playing.
    if (*handle && !(feStreamHandler && feStreamHandler->HandlePlays(*handle, m_streamCRC[group], m_groupCRC[group])))
        *handle = nullptr;
    return *handle;
}

void CMusicManager::CleanUpStream()
{
    // Dropped too, or PlayQueuedMusic would start it after the clean-up.
    m_queuedMusic = 0;
    for (EMusicGroup group : {MUSICGROUP_MUSIC, MUSICGROUP_EMITTER, MUSICGROUP_SETPIECE})
        if (_TFStreamHandle* handle = Live(group))
            feStreamHandler->StopStream(handle, 0.0f);
    m_pMusicStream = m_pEmitterStream = m_pSetpieceStream = nullptr;
    if (feStreamHandler)
        for (uint32_t crc : m_groupCRC)
            feStreamHandler->StopGroup(crc, 1.0f);
    // The emitters die with their level: none may stay in a slot.
    m_emitterList.DeleteAll();
    m_pEmitterA = m_pEmitterB = nullptr;
    // With an old mode left in place, Update could take the volumes of the next level's emitters
    // as already set.
    m_blendMode = MUSICBLEND_NONE;
}

int CMusicManager::LoadMusicPackage(const char* name)
{
    return feStreamHandler ? feStreamHandler->LoadStreamPackage(name) : 0;
}

void CMusicManager::UnloadMusicPackage(const char* name)
{
    // The streams have to stop before the package they may play from is removed.
    CleanUpStream();
    if (feStreamHandler)
        feStreamHandler->RemoveStreamPackage(name);
}

void CMusicManager::AddEmitter(CMusicEmitter* emitter)
{
    // The entry points to the emitter without owning it: deleting an entry leaves the emitter
    // alone.
    auto* entry = new ("File", 0, BALLOC_GAME) CMusicEmitterList(emitter);
    entry->Add(&m_emitterList, LINK_BEFORE);
}

void CMusicManager::RemoveEmitter(CMusicEmitter* emitter)
{
    // ChooseEmitters moves emitters between the list and the slots, so both are searched; a
    // pointer left behind would be read by a later Update.
    if (m_pEmitterA == emitter)
        m_pEmitterA = nullptr;
    if (m_pEmitterB == emitter)
        m_pEmitterB = nullptr;
    for (CLinkedList* at = m_emitterList.m_pNext; at != &m_emitterList;) {
        CLinkedList* next = at->m_pNext;
        if (static_cast<CMusicEmitterList*>(at)->m_pEmitter == emitter)
            delete at;
        at = next;
    }
}

_TFStreamHandle* CMusicManager::Play(EMusicGroup group, unsigned int crc, EFStreamPlayMode mode, unsigned int flags,
                                     float start, float end)
{
    if (!feStreamHandler)
        return nullptr;
    // The manager goes along as the callback's context, which is how the static callback finds its
    // way back.
    _TFStreamHandle* handle =
        feStreamHandler->PlayStream(crc, m_groupCRC[group], mode, flags, start, end, &MusicEventCallback, this);
    m_streamCRC[group] = crc;
    return handle;
}

_TFStreamHandle* CMusicManager::PlayStream(unsigned int crc, EFStreamPlayMode mode, unsigned int flags, float start,
                                           float end)
{
    // While the level's opening cutscene is pending nothing starts; the request waits for
    // PlayQueuedMusic and the caller gets null.
    if (LevelStartCutscenePending()) {
        QueueMusic(crc, mode, flags, start, end);
        return nullptr;
    }
    // The old music is stopped with a fade of 0, whatever mode the new stream uses.
    if (_TFStreamHandle* playing = Live(MUSICGROUP_MUSIC))
        feStreamHandler->StopStream(playing, 0.0f);
    m_pMusicStream = Play(MUSICGROUP_MUSIC, crc, mode, flags, start, end);
    m_preseek = m_finished = 0;
    SetStreamVolume(m_groupCRC[MUSICGROUP_MUSIC], MusicVolume());
    return m_pMusicStream;
}

void CMusicManager::QueueMusic(unsigned int crc, EFStreamPlayMode mode, unsigned int flags, float start, float end)
{
    // There is one place in the queue: a later request replaces an earlier one, and a CRC of 0
    // means nothing waits.
    m_queuedMusic = crc;
    m_queuedMode = mode;
    m_queuedFlags = flags;
    m_queuedStart = start;
    m_queuedEnd = end;
}

void CMusicManager::PlayQueuedMusic()
{
    if (!m_queuedMusic)
        return;
    // Needs GAMEFLAG_LEVELSTARTCUTSCENE to be clear by now; while it is set, PlayStream merely
    // queues the music again and the next line empties the queue.
    PlayStream(m_queuedMusic, m_queuedMode, m_queuedFlags, m_queuedStart, m_queuedEnd);
    m_queuedMusic = 0;
}

_TFStreamHandle* CMusicManager::PlayEmitterStream(unsigned int crc, EFStreamPlayMode mode, unsigned int flags,
                                                  float start, float end)
{
    // Unlike PlayStream, this makes no stop call for the stream it replaces and does not wait for
    // the cutscene.
    m_pEmitterStream = Play(MUSICGROUP_EMITTER, crc, mode, flags, start, end);
    m_emitterPreseek = m_emitterFinished = 0;
    SetStreamVolume(m_groupCRC[MUSICGROUP_EMITTER], MusicVolume());
    return m_pEmitterStream;
}

void CMusicManager::PrepareSetpieceStream(unsigned int crc)
{
    m_pSetpieceStream = Play(MUSICGROUP_SETPIECE, crc, FSTREAMPLAY_PREPARE, 0, 0.0f, 1.0f);
    // Makes the ready callback pause the group, Unpause leave it paused, and PlaySetpieceStream
    // resume it instead of starting over.
    m_setpiecePrepared = 1;
}

void CMusicManager::PlaySetpieceStream(unsigned int crc)
{
    _TFStreamHandle* prepared = m_setpiecePrepared ? Live(MUSICGROUP_SETPIECE) : nullptr;
    // Another CRC than the prepared one, or a prepared stream that no longer plays, is started
    // from scratch.
    if (prepared && m_streamCRC[MUSICGROUP_SETPIECE] == crc) {
        bsClearAudioStreamFlags(prepared->stream, kStreamPauseFlags);
        prepared->group->paused = 0;
    } else {
        m_pSetpieceStream = Play(MUSICGROUP_SETPIECE, crc, FSTREAMPLAY_FULL, 0, 0.0f, 1.0f);
    }
    if (m_pSetpieceStream)
        SetStreamVolume(m_groupCRC[MUSICGROUP_SETPIECE], EffectsVolume());
    m_setpiecePrepared = 0;
}

void CMusicManager::UnPrepareSetpieceStream(unsigned int crc)
{
    StopIn(MUSICGROUP_SETPIECE, 0.0f, crc);
    m_setpiecePrepared = 0;
}

bool CMusicManager::StopIn(EMusicGroup group, float fade, unsigned int crc)
{
    _TFStreamHandle* own = Live(group);
    _TFStreamHandle* handle = own;
    // A CRC of 0 means the kept stream; any other is looked up in the group and may be a different
    // stream.
    if (crc)
        handle = feStreamHandler ? feStreamHandler->FindStream(crc, m_groupCRC[group]) : nullptr;
    if (!handle)
        return false;
    feStreamHandler->StopStream(handle, fade);
    if (handle == own)
        *Kept(group) = nullptr;
    return true;
}

void CMusicManager::StopStream(float fade, unsigned int crc) { StopIn(MUSICGROUP_MUSIC, fade, crc); }

void CMusicManager::StopEmitterStream(float fade, unsigned int crc)
{
    if (!StopIn(MUSICGROUP_EMITTER, fade, crc))
        DebugMessage("Music Stream not found in StopEmitterStream");
}

void CMusicManager::Pause()
{
    if (feStreamHandler)
        for (const char* name : kGroupNames)
            feStreamHandler->PauseStreamGroup(name);
}

void CMusicManager::Unpause()
{
    if (!feStreamHandler)
        return;
    feStreamHandler->UnpauseStreamGroup(g_musicGroupName);
    feStreamHandler->UnpauseStreamGroup(g_emitterGroupName);
    // A prepared set piece has to stay silent until PlaySetpieceStream lets it go.
    if (!m_setpiecePrepared)
        feStreamHandler->UnpauseStreamGroup(g_setpieceGroupName);
}

void CMusicManager::SetStreamVolume(unsigned int crc, float volume, int track, float time)
{
    if (!feStreamHandler)
        return;
    // The music group is tried before the emitter group; set pieces are not searched, and a CRC
    // found in neither changes nothing.
    _TFStreamHandle* handle = feStreamHandler->FindStream(crc, m_groupCRC[MUSICGROUP_MUSIC]);
    if (!handle)
        handle = feStreamHandler->FindStream(crc, m_groupCRC[MUSICGROUP_EMITTER]);
    if (handle)
        feStreamHandler->SetStreamVolume(handle, volume, track, time);
}

void CMusicManager::SetStreamVolume(unsigned int groupCrc, int volume)
{
    if (feStreamHandler)
        feStreamHandler->SetGroupVolume(groupCrc, volume);
}

unsigned int CMusicManager::GetCurrentCRC() { return Live(MUSICGROUP_MUSIC) ? m_streamCRC[MUSICGROUP_MUSIC] : 0; }

int CMusicManager::MusicEventCallback(_TFStreamHandle* handle, EBSoundStreamCallbackReason reason, void*,
                                      void* context)
{
    auto* self = static_cast<CMusicManager*>(context);
    // A null handle would match a kept field that is empty, so it is turned away first.
    if (!self || !handle)
        return 0;
    if (reason == BSOUNDSTREAM_READY) {
        if (handle == self->m_pMusicStream)
            m_preseek = 1;
        else if (handle == self->m_pEmitterStream)
            m_emitterPreseek = 1;
        else if (handle == self->m_pSetpieceStream && self->m_setpiecePrepared && feStreamHandler)
            feStreamHandler->PauseStreamGroup(g_setpieceGroupName);
    } else if (reason == BSOUNDSTREAM_STOPPED) {
        // A handle already given up by StopIn or CleanUpStream matches none of these, so a late
        // notice for it does not raise a finished flag.
        if (handle == self->m_pMusicStream) {
            self->m_pMusicStream = nullptr;
            m_finished = 1;
        } else if (handle == self->m_pEmitterStream) {
            self->m_pEmitterStream = nullptr;
            m_emitterFinished = 1;
        } else if (handle == self->m_pSetpieceStream) {
            self->m_pSetpieceStream = nullptr;
        }
    }
    return 0;
}

void CMusicManager::ChooseEmitters(unsigned int streamCrc, const float* listener)
{
    // Measured afresh each frame because the player moves; the -1 of an empty slot is not
    // compared, as the null test comes first.
    float distanceA = m_pEmitterA ? Distance(listener, m_pEmitterA->m_position) : -1.0f;
    float distanceB = m_pEmitterB ? Distance(listener, m_pEmitterB->m_position) : -1.0f;
    // Only the members listed now: an emitter put back from a slot waits for the next frame.
    CLinkedList* at = m_emitterList.m_pNext;
    for (int left = m_emitterList.m_count; left > 0 && at != &m_emitterList; left--) {
        CLinkedList* next = at->m_pNext;
        CMusicEmitter* emitter = static_cast<CMusicEmitterList*>(at)->m_pEmitter;
        if (emitter && emitter->m_streamCRC == streamCrc) {
            const float distance = Distance(listener, emitter->m_position);
            CMusicEmitter** slot = nullptr;
            // With A at 10 and B at 20, an emitter at 5 takes slot A and one at 15 takes slot B;
            // the one pushed out goes back on the list.
            if (!m_pEmitterA || distance < distanceA) {
                slot = &m_pEmitterA;
                distanceA = distance;
            } else if (!m_pEmitterB || distance < distanceB) {
                slot = &m_pEmitterB;
                distanceB = distance;
            }
            if (slot) {
                if (*slot)
                    AddEmitter(*slot);
                *slot = emitter;
                delete at;
            }
        }
        at = next;
    }
}

int CMusicManager::BlendAt(const float* listener, float* fraction) const
{
    *fraction = 0.0f;
    // The caller must have filled slot A. Where both radii cover the listener, A wins.
    if (!m_pEmitterB || Distance(listener, m_pEmitterA->m_position) < m_pEmitterA->m_radius)
        return MUSICBLEND_A;
    if (Distance(listener, m_pEmitterB->m_position) < m_pEmitterB->m_radius)
        return MUSICBLEND_B;
    TBVector ab, al;
    bmVectorSub(ab, m_pEmitterB->m_position, m_pEmitterA->m_position);
    bmVectorSub(al, listener, m_pEmitterA->m_position);
    ab[3] = al[3] = 0.0f;
    const float gap = bmVectorLen(ab);
    // The listener's place along the line from A to B, 0 at A and 1 at B; emitters at the same
    // spot give 0 instead of a division by zero.
    const float t = gap > 0.0f ? bmVectorDot(al, ab) / (gap * gap) : 0.0f;
    if (t > 1.0f)
        return MUSICBLEND_B;
    if (t < 0.0f)
        return MUSICBLEND_A;
    const float along = t * gap;
    // The fade runs from the edge of A's radius to the edge of B's: with a gap of 100 and radii 20
    // and 30, a listener 45 along gets (45 - 20) / 50 = 0.5.
    const float between = gap - (m_pEmitterA->m_radius + m_pEmitterB->m_radius);
    // Where the radii fill the gap there is nothing to fade across.
    float f = between > 0.0f ? (along - m_pEmitterA->m_radius) / between : (along <= m_pEmitterA->m_radius ? 0.0f : 1.0f);
    *fraction = f > 1.0f ? 1.0f : (f < 0.0f ? 0.0f : f);
    return MUSICBLEND_AB;
}

void CMusicManager::SetTrackVolumes(const float* volumes)
{
    // Relies on Update having found the emitter stream live, which also proves that the handler
    // exists.
    for (int track = 0; track < MUSIC_TRACKS; track++)
        feStreamHandler->SetStreamVolume(m_pEmitterStream, volumes[track], track, 0.0f);
}

void CMusicManager::Update()
{
    CMode_Game* game = CMode_Game::Get();
    CBaseWorld* world = game ? game->m_pCurrentWorld : nullptr;
    CCharacterManager* characters = world ? world->GetCharacterManager() : nullptr;
    CPropCharacter* player = characters ? characters->m_pCurrentCharacter : nullptr;
    if (!player || !player->fTransform || !Live(MUSICGROUP_EMITTER))
        return;
    const float* listener = player->fTransform->fPosition;
    ChooseEmitters(m_streamCRC[MUSICGROUP_EMITTER], listener);
    if (!m_pEmitterA)
        return;
    float f;
    const int mode = BlendAt(listener, &f);
    // While one emitter alone counts, the volumes stay put once set; between two, the fraction
    // moves with the player and is applied each time.
    if (mode != MUSICBLEND_AB && mode == m_blendMode)
        return;
    m_blendMode = mode;
    if (mode == MUSICBLEND_A || mode == MUSICBLEND_B) {
        SetTrackVolumes(mode == MUSICBLEND_A ? m_pEmitterA->m_trackVolume : m_pEmitterB->m_trackVolume);
        return;
    }
    float volumes[MUSIC_TRACKS];
    for (int track = 0; track < MUSIC_TRACKS; track++)
        volumes[track] = m_pEmitterA->m_trackVolume[track] +
                         f * (m_pEmitterB->m_trackVolume[track] - m_pEmitterA->m_trackVolume[track]);
    SetTrackVolumes(volumes);
}

int CMusicManager::SaveNode(char** cursor)
{
    const unsigned int music = GetCurrentCRC();
    // The layout is the music CRC, then a volume and rate pair per track if that CRC is not 0,
    // then the emitter CRC; LoadNode reads the same order.
    UtilWriteUint32(cursor, music);
    if (music) {
        // The pairs always follow a stream's CRC, so the reader stays in step.
        _TFStreamHandle* handle = feStreamHandler->FindStream(music, 0);
        for (int track = 0; track < MUSIC_TRACKS; track++) {
            UtilWriteFloat(cursor, handle ? handle->channelVolume[track] : 1.0f);
            UtilWriteFloat(cursor, handle ? handle->channelVolumeRate[track] : 0.0f);
        }
    }
    UtilWriteUint32(cursor, Live(MUSICGROUP_EMITTER) ? m_streamCRC[MUSICGROUP_EMITTER] : 0);
    return 1;
}

void CMusicManager::LoadNode(char** cursor)
{
    if (CheckpointBytesLeft(*cursor) < 4)
        return;
    unsigned int music;
    UtilReadUint32(cursor, &music);
    if (music)
        PlayStream(music, FSTREAMPLAY_CROSSFADE, 0, 1.0f, 1.0f);
    else
        StopStream(0.0f, 0);
    if (music) {
        if (CheckpointBytesLeft(*cursor) < 8 * MUSIC_TRACKS)
            return;
        // May be null, for instance when PlayStream has just queued the music; the pairs are read
        // all the same to keep the cursor in step.
        _TFStreamHandle* handle = feStreamHandler ? feStreamHandler->FindStream(music, 0) : nullptr;
        for (int track = 0; track < MUSIC_TRACKS; track++) {
            float volume, rate;
            UtilReadFloat(cursor, &volume);
            UtilReadFloat(cursor, &rate);
            if (!handle)
                continue;
            feStreamHandler->SetStreamVolume(handle, volume, track, 0.0f);
            // Written after the volume call, which therefore cannot overwrite the restored rate.
            handle->channelVolumeRate[track] = rate;
        }
    }
    if (CheckpointBytesLeft(*cursor) < 4)
        return;
    unsigned int emitter;
    UtilReadUint32(cursor, &emitter);
    // For 0, StopIn is called directly, because StopEmitterStream would log a message when no
    // emitter stream plays.
    if (emitter)
        PlayEmitterStream(emitter, FSTREAMPLAY_CROSSFADE, 0, 1.0f, 1.0f);
    else
        StopIn(MUSICGROUP_EMITTER, 0.0f, 0);
}
