// The stream handler: packages, handles and their release, groups.
#include "feCore/CFStreamHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFPackageHandler.h"

// Streams play through handles from a fixed pool. PlayStream takes a free handle, appends it to
// the handle ring as queued and ties it to a group; the frame update later starts it in the
// group's current or successor slot. A stop, at once or after a fade, ends in Release, which moves
// the successor up and either frees the handle or leaves it queued. The sound layer's
// notifications come back in through KorbaStreamCallback, and a file-wide guard is held while the
// handler stops a stream itself. fInitialise has to run and the group has to be pushed before a
// stream can be played.
CFStreamHandler* feStreamHandler;

namespace {

constexpr unsigned int kStreamTypeMask = 1u << BRESOURCETYPE_AUDIOSTREAM;
constexpr unsigned int kSoundPauseFlag = BSTREAMFLAG_PAUSED;

// Set around every stop the handler makes, so that the stop's own "stopped"
// notification does not release the handle a second time.
bool fStopGuard;

// An empty ring is a head linked to itself. The head is a whole record used only as an end mark,
// so loops stop at its address without reading its other fields.
template <typename T>
void RingInit(T* head)
{
    head->next = head->prev = head;
}

template <typename T>
void RingAppend(T* head, T* item)
{
    item->prev = head->prev;
    item->next = head;
    head->prev->next = item;
    head->prev = item;
}

// The item's links become null, so a loop that may release its handle has to fetch the next one
// beforehand.
template <typename T>
void RingUnlink(T* item)
{
    item->prev->next = item->next;
    item->next->prev = item->prev;
    item->next = item->prev = nullptr;
}

bool InUse(const _TFStreamHandle* handle)
{
    return handle && (handle->flags & FSTREAMHANDLE_INUSE);
}

}   // namespace

CFStreamHandler::CFStreamHandler()
    : fHandles(nullptr), fMaxStreams(0), fChannelsInUse(0), fPackages{}, fPackageCRC{}, fHandleRing{}, fGroupRing{},
      fEmitterRing{}
{
    RingInit(&fHandleRing);
    RingInit(&fGroupRing);
    RingInit(&fEmitterRing);
}

// Handles go first because Release writes to their groups, and emitters go before the pool because
// their removal looks into the handles. The packages close last, once no handle plays from them.
CFStreamHandler::~CFStreamHandler()
{
    while (fHandleRing.next != &fHandleRing) {
        _TFStreamHandle* oldest = fHandleRing.next;
        // A handle that would go back to the queue stays in the ring: let it go.
        oldest->flags &= ~FSTREAMHANDLE_REQUEUE;
        if (oldest->state == FSTREAMSTATE_FADINGOUT)
            oldest->state = FSTREAMSTATE_PLAYING;
        StopStream(oldest, 0);
    }
    while (fEmitterRing.next != &fEmitterRing)
        RemoveStreamEmitter(fEmitterRing.next);
    while (fGroupRing.next != &fGroupRing) {
        _TFStreamGroup* group = fGroupRing.next;
        RingUnlink(group);
        bkHeapFree(group);
    }
    bkHeapFree(fHandles);
    for (int i = 0; i < FSTREAM_PACKAGES; i++)
        if (fPackages[i]) {
            bDeletePackageResources(fPackages[i]->packageId, kStreamTypeMask);
            bkClosePackage(fPackages[i]);
        }
}

void CFStreamHandler::fInitialise()
{
    fMaxStreams = 16;
    if (feEnvVars) {
        int cursor = 0;
        const char* value = feEnvVars->FindVarVal("maxstreams", &cursor);
        // The short name is tried only when the long one is not set, with the search begun again
        // from 0. A negative number is raised to 0, which leaves the pool empty.
        if (!value) {
            cursor = 0;
            value = feEnvVars->FindVarVal("maxs", &cursor);
        }
        if (value)
            fMaxStreams = std::max(std::atoi(value), 0);
    }
    const size_t bytes = sizeof(_TFStreamHandle) * size_t(fMaxStreams);
    fHandles = static_cast<_TFStreamHandle*>(bkHeapAlloc(unsigned(bytes), "File", __LINE__, BALLOC_ENGINE));
    if (fHandles)
        std::memset(static_cast<void*>(fHandles), 0, bytes);
    else
        fMaxStreams = 0;
}

int CFStreamHandler::LoadStreamPackage(const char* name)
{
    int slot = 0;
    while (slot < FSTREAM_PACKAGES && fPackages[slot])
        slot++;
    if (slot == FSTREAM_PACKAGES || !name)
        return 0;
    _TBPackageIndex* package = bkOpenPackage(name);
    if (!package)
        return 0;
    fPackages[slot] = package;
    fPackageCRC[slot] = bkStringLwrCRC(name, 0);
    bLoadPackageResources(package, kStreamTypeMask, BRESOURCEGROUP_DEFAULT, 0);
    return 1;
}

int CFStreamHandler::RemoveStreamPackage(const char* name)
{
    const uint32_t crc = bkStringLwrCRC(name, 0);
    for (int i = 0; i < FSTREAM_PACKAGES; i++)
        if (fPackages[i] && fPackageCRC[i] == crc) {
            bDeletePackageResources(fPackages[i]->packageId, 0xFFFFFFFF);
            bkClosePackage(fPackages[i]);
            fPackages[i] = nullptr;
            fPackageCRC[i] = 0;
            return 1;
        }
    return 0;
}

// Nothing sounds yet: the handle only joins the queue, and StartQueued starts it when the group
// has room. Returns null for an unknown group or stream, or when the pool is full.
_TFStreamHandle* CFStreamHandler::PlayStream(unsigned int streamCrc, unsigned int groupCrc, EFStreamPlayMode mode,
                                             unsigned int flags, float fadeSeconds, float frequencyScale,
                                             TFStreamCallback callback, void* context)
{
    _TFStreamGroup* group = FindGroup(groupCrc);
    if (!group)
        return nullptr;
    // The stop comes before the new handle is queued; otherwise StopGroup would take the new
    // stream, which has the same level, along with the old ones. It gets the fade time as given,
    // before FSTREAMPLAY_FULL sets it to 0 for the new handle.
    if (!(flags & FSTREAMPLAYFLAG_KEEPGROUP))
        StopGroup(groupCrc, fadeSeconds);
    _TBAudioStream* stream = bkFindAudioStreamByCRC(streamCrc, 0, BRESOURCEGROUP_ANY, 0);
    if (!stream)
        return nullptr;
    const bool fadesIn = mode == FSTREAMPLAY_CROSSFADE || mode == FSTREAMPLAY_FADEIN;
    if (mode == FSTREAMPLAY_FULL)
        fadeSeconds = 0;
    _TFStreamHandle* handle = nullptr;
    for (int i = 0; i < fMaxStreams && !handle; i++)
        if (!InUse(&fHandles[i]))
            handle = &fHandles[i];
    if (!handle)
        return nullptr;
    group->queuedCount++;
    RingAppend(&fHandleRing, handle);
    handle->group = group;
    handle->level = group->level;
    handle->stream = stream;
    handle->callback = callback;
    handle->context = context;
    handle->playMode = mode;
    handle->state = FSTREAMSTATE_QUEUED;
    // A fading mode starts silent, the others at full level. The rate is level per second: a 2
    // second fade gives 0.5, and a time of 0 gives 0, which the update takes as a fade done at
    // once.
    handle->fadeLevel = fadesIn ? 0.0f : 1.0f;
    handle->fadeRate = fadeSeconds > 0 ? 1.0f / fadeSeconds : 0.0f;
    // A scale of 0 or less would stop the stream's clock: it plays at its own rate.
    handle->frequencyScale = frequencyScale > 0 ? frequencyScale : 1.0f;
    handle->timePlayed = 0;
    handle->flags = FSTREAMHANDLE_INUSE | (flags & FSTREAMPLAYFLAG_LOOPTOGGLE ? FSTREAMHANDLE_LOOPTOGGLE : 0u) |
                    (flags & FSTREAMPLAYFLAG_PAUSEGROUP ? FSTREAMHANDLE_PAUSEGROUP : 0u);
    // Value and target start equal, so a rate left over from the handle's last use moves nothing.
    for (int c = 0; c < stream->trackCount && c < FSTREAM_MAX_CHANNELS; c++) {
        handle->channelVolume[c] = handle->channelVolumeTarget[c] = 1.0f;
        handle->channelPan[c] = handle->channelPanTarget[c] = 0.0f;
    }
    return handle;
}

void CFStreamHandler::StopStream(_TFStreamHandle* handle, float fadeSeconds)
{
    fStopStream(handle, fadeSeconds, false);
}

// Only for a handle that StartQueued has started: it counted a channel for it, which is given back
// here. The guard makes a nested fStopStream return 0, while the handle's own callback still gets
// the notification.
void CFStreamHandler::StopNow(_TFStreamHandle* handle)
{
    fStopGuard = true;
    bsStopAudioStream(handle->stream);
    fUnsetStreamData(handle);
    fStopGuard = false;
    fChannelsInUse--;
}

// Release follows at once unless a fade is asked for and the stream is playing or fading. Then
// only the state and rate change, and UpdatePlaying calls back here with no fade when the level
// drops below 0.
int CFStreamHandler::fStopStream(_TFStreamHandle* handle, float fadeSeconds, bool requeue)
{
    if (fStopGuard || !InUse(handle))
        return 0;
    auto setRequeue = [handle, requeue] {
        handle->flags = requeue ? handle->flags | FSTREAMHANDLE_REQUEUE : handle->flags & ~FSTREAMHANDLE_REQUEUE;
    };
    // Kept on the handle because a fade outlasts this call: UpdatePlaying reads the flag at the
    // fade's end, and Release reads it in either case.
    setRequeue();
    switch (handle->state) {
    case FSTREAMSTATE_QUEUED:
    case FSTREAMSTATE_STOPPED:
        break;
    // Neither state is heard yet, so the fade time is ignored.
    case FSTREAMSTATE_PREPARING:
    case FSTREAMSTATE_CUED:
        StopNow(handle);
        handle->state = FSTREAMSTATE_STOPPED;
        break;
    case FSTREAMSTATE_FADINGIN:
    case FSTREAMSTATE_PLAYING:
        if (fadeSeconds > 0) {
            handle->fadeRate = 1.0f / fadeSeconds;
            handle->state = FSTREAMSTATE_FADINGOUT;
            return 1;
        }
        StopNow(handle);
        handle->state = FSTREAMSTATE_STOPPED;
        break;
    // A new fade time changes the speed but not the level reached: at level 0.5, a time of 2
    // seconds gives a rate of 0.5 and silence after 1 second.
    case FSTREAMSTATE_FADINGOUT:
        if (fadeSeconds > 0) {
            handle->fadeRate = 1.0f / fadeSeconds;
            return 1;
        }
        StopNow(handle);
        handle->state = FSTREAMSTATE_STOPPED;
        break;
    default:
        break;
    }
    Release(handle);
    return 1;
}

void CFStreamHandler::Release(_TFStreamHandle* handle)
{
    _TFStreamGroup* group = handle->group;
    _TFStreamHandle* cued = group->nextStream;
    // A cued stream is held paused and starts the moment the current one ends. One that is
    // cross-fading in already runs and only changes slots below.
    if (group->current == handle && cued && cued->state == FSTREAMSTATE_CUED) {
        if (handle->flags & FSTREAMHANDLE_PAUSEGROUP) {
            PauseStreamGroup(group->name);
            handle->flags &= ~FSTREAMHANDLE_PAUSEGROUP;
        } else {
            bsClearAudioStreamFlags(cued->stream, kSoundPauseFlag);
            cued->state = FSTREAMSTATE_FADINGIN;
            if (cued->callback)
                cued->callback(cued, BSOUNDSTREAM_READY, nullptr, cued->context);
        }
    }
    const bool requeue = handle->flags & FSTREAMHANDLE_REQUEUE;
    if (group->current == handle) {
        // Read from the group again, not from cued: PauseStreamGroup above may have put the cued
        // stream back in the queue and emptied the slot.
        group->current = group->nextStream;
        group->nextStream = nullptr;
    } else if (group->nextStream == handle) {
        group->nextStream = nullptr;
    } else if (!requeue) {
        // A handle in neither slot was still waiting. One with a slot was taken off the count by
        // StartQueued.
        group->queuedCount--;
    }
    // The handle keeps its place in the ring, and so its turn ahead of streams queued after it.
    if (requeue) {
        handle->state = FSTREAMSTATE_QUEUED;
        return;
    }
    handle->state = FSTREAMSTATE_STOPPED;
    RingUnlink(handle);
    handle->flags &= ~FSTREAMHANDLE_INUSE;
}

_TFStreamHandle* CFStreamHandler::FindStream(unsigned int streamCrc, unsigned int groupCrc)
{
    for (_TFStreamHandle* h = fHandleRing.next; h != &fHandleRing; h = h->next)
        if (h->stream->info.crc == streamCrc && (groupCrc == 0 || h->group->nameCRC == groupCrc))
            return h;
    return nullptr;
}

_TFStreamHandle* CFStreamHandler::GetFirstQueuedStream(unsigned int groupCrc)
{
    // Ring order is play order, as handles join at the tail. The level test passes over streams
    // that an inner level has put aside.
    for (_TFStreamHandle* h = fHandleRing.next; h != &fHandleRing; h = h->next)
        if (h->state == FSTREAMSTATE_QUEUED && h->group->nameCRC == groupCrc && h->level == h->group->level)
            return h;
    return nullptr;
}

bool CFStreamHandler::HandlePlays(const _TFStreamHandle* handle, unsigned int streamCrc, unsigned int groupCrc) const
{
    return InUse(handle) && handle->stream->info.crc == streamCrc && handle->group->nameCRC == groupCrc;
}

namespace {

// Sets the target of one channel (or every channel for -1) and its ramp.
void SetRamp(float* value, float* target, float* rate, int channels, float to, int channel, float seconds)
{
    if (channel != -1 && (channel < 0 || channel >= channels))
        return;
    const int first = channel == -1 ? 0 : channel, last = channel == -1 ? channels - 1 : channel;
    for (int c = first; c <= last; c++) {
        target[c] = to;
        if (seconds == 0) {
            value[c] = to;
            rate[c] = 0;
        } else {
            // The rate is for a full change of 1.0, whatever the distance: with 2 seconds it is
            // 0.5, so going from 1.0 to 0.5 takes 1 second.
            rate[c] = 1.0f / seconds;
        }
    }
}

int Channels(const _TFStreamHandle* handle)
{
    return std::min(handle->stream->trackCount, FSTREAM_MAX_CHANNELS);
}

}   // namespace

int CFStreamHandler::SetStreamVolume(_TFStreamHandle* handle, float volume, int channel, float seconds)
{
    if (!InUse(handle))
        return 1;
    SetRamp(handle->channelVolume, handle->channelVolumeTarget, handle->channelVolumeRate, Channels(handle), volume,
            channel, seconds);
    return 1;
}

int CFStreamHandler::SetStreamVolume(unsigned int streamCrc, unsigned int groupCrc, float volume, int channel,
                                     float seconds)
{
    _TFStreamHandle* handle = FindStream(streamCrc, groupCrc);
    return handle ? SetStreamVolume(handle, volume, channel, seconds) : 0;
}

int CFStreamHandler::SetStreamPan(_TFStreamHandle* handle, float pan, int channel, float seconds)
{
    if (!InUse(handle))
        return 1;
    SetRamp(handle->channelPan, handle->channelPanTarget, handle->channelPanRate, Channels(handle), pan, channel,
            seconds);
    return 1;
}

float CFStreamHandler::GetStreamLength(const _TFStreamHandle* handle) const
{
    const _TBAudioStream* s = handle->stream;
    // A higher scale shortens the length: a value20 of 88200 at frequency 44100 and scale 2 gives
    // 1 second.
    return float(s->value20) / (float(s->frequency) * handle->frequencyScale);
}

float CFStreamHandler::GetStreamPosition(const _TFStreamHandle* handle) const
{
    return handle->timePlayed;
}

float CFStreamHandler::GetStreamTimeLeft(const _TFStreamHandle* handle) const
{
    return GetStreamLength(handle) - GetStreamPosition(handle);
}

int CFStreamHandler::fAvailableChannels() const
{
    // One channel is held back during a package load: with one stream playing, 2 - 1 leaves 1 and
    // loading makes it 0, so no queued stream starts.
    int free = 2 - fChannelsInUse;
    if (free > 0 && fePackageHandler && fePackageHandler->IsLoading())
        free--;
    return free;
}

void CFStreamHandler::fSetStreamData(_TFStreamHandle* handle)
{
    bsSetAudioStreamData(handle->stream, handle->group->streamData);
}

void CFStreamHandler::fUnsetStreamData(_TFStreamHandle* handle)
{
    bsSetAudioStreamData(handle->stream, nullptr);
}

void CFStreamHandler::KorbaStreamCallback(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void* data,
                                          void* context)
{
    auto* handle = static_cast<_TFStreamHandle*>(context);
    // A notification may arrive after the handle was released or reused, so the stream must still
    // be the handle's own.
    if (!feStreamHandler || !InUse(handle) || handle->stream != stream)
        return;
    switch (reason) {
    // The group's current stream may sound at once, unless the group is paused. Another one waits
    // as cued until Release moves it up.
    case BSOUNDSTREAM_READY:
        if (handle->group->current == handle) {
            handle->state = FSTREAMSTATE_FADINGIN;
            if (!handle->group->paused)
                bsClearAudioStreamFlags(stream, kSoundPauseFlag);
            if (handle->callback)
                handle->callback(handle, reason, nullptr, handle->context);
        } else {
            handle->state = FSTREAMSTATE_CUED;
        }
        break;
    case BSOUNDSTREAM_STOPPED:
        if (handle->callback)
            handle->callback(handle, reason, nullptr, handle->context);
        // Comes after the callback because it releases the handle. While the handler itself is
        // stopping the stream, the guard makes this do nothing.
        feStreamHandler->fStopStream(handle, 0, false);
        break;
    case BSOUNDSTREAM_LOOPED:
        if (handle->callback)
            handle->callback(handle, reason, nullptr, handle->context);
        break;
    case BSOUNDSTREAM_MARKER:
        if (handle->callback)
            handle->callback(handle, reason, data, handle->context);
        break;
    }
}

_TFStreamGroup* CFStreamHandler::FindGroup(unsigned int crc)
{
    for (_TFStreamGroup* g = fGroupRing.next; g != &fGroupRing; g = g->next)
        if (g->nameCRC == crc)
            return g;
    return nullptr;
}

int CFStreamHandler::PushStreamGroup(const char* name, float fadeSeconds, int)
{
    const uint32_t crc = bkStringCRC(name, 0);
    if (_TFStreamGroup* group = FindGroup(crc)) {
        // Handles keep the level they were played at, so raising the group's level hides the outer
        // ones from the queue search.
        group->level++;
        if (_TFStreamHandle* next = group->nextStream) {
            // Read before the stop, which turns the state to queued. The successor goes first: if
            // it were still cued, stopping the current stream at once would start it.
            const bool wasCued = next->state == FSTREAMSTATE_CUED;
            fStopStream(next, 0, true);
            if (wasCued && group->current)
                fStopStream(group->current, fadeSeconds, true);
        } else if (group->current) {
            fStopStream(group->current, fadeSeconds, true);
        }
        group->queuedCount = 0;
        for (_TFStreamHandle* h = fHandleRing.next; h != &fHandleRing; h = h->next)
            if (h->group == group && h->state == FSTREAMSTATE_QUEUED && h->level == group->level)
                group->queuedCount++;
        return 1;
    }
    auto* group = static_cast<_TFStreamGroup*>(bkHeapAlloc(sizeof(_TFStreamGroup), "File", __LINE__, BALLOC_ENGINE));
    if (!group)
        return 1;
    std::memset(static_cast<void*>(group), 0, sizeof *group);
    // The name is cut to 31 characters; the CRC is the whole name's.
    std::snprintf(group->name, sizeof group->name, "%s", name);
    group->nameCRC = crc;
    group->level = 1;
    group->volume = 127;
    RingAppend(&fGroupRing, group);
    return 1;
}

int CFStreamHandler::PopStreamGroup(unsigned int crc, float fadeSeconds)
{
    _TFStreamGroup* group = FindGroup(crc);
    if (!group)
        return 0;
    StopGroup(crc, fadeSeconds);
    group->level--;
    // StopGroup may have left this stream fading out. It joins the level now on top, say from 2
    // down to 1, so that a later StopGroup still finds it.
    if (group->current && group->current->level > group->level)
        group->current->level = group->level;
    if (group->nextStream && group->nextStream->level > group->level)
        group->nextStream->level = group->level;
    if (group->level <= 0) {
        // No handle may outlive its group: those still fading go at once.
        for (_TFStreamHandle* h = fHandleRing.next; h != &fHandleRing;) {
            _TFStreamHandle* next = h->next;
            if (h->group == group) {
                h->flags &= ~FSTREAMHANDLE_REQUEUE;
                if (h->state == FSTREAMSTATE_FADINGOUT)
                    h->state = FSTREAMSTATE_PLAYING;
                fStopStream(h, 0, false);
            }
            h = next;
        }
        RingUnlink(group);
        bkHeapFree(group);
        return 1;
    }
    for (_TFStreamHandle* h = fHandleRing.next; h != &fHandleRing; h = h->next)
        if (h->group == group && h->level == group->level) {
            h->flags &= ~FSTREAMHANDLE_REQUEUE;
            // Waiting streams of the outer level were left out of the count while the inner one
            // was on top; counted again, they can be started by fUpdate.
            if (h->state == FSTREAMSTATE_QUEUED)
                group->queuedCount++;
        }
    return 1;
}

int CFStreamHandler::StopGroup(unsigned int crc, float fadeSeconds)
{
    _TFStreamGroup* group = FindGroup(crc);
    if (!group)
        return 0;
    // Only the level on top is stopped; streams put aside by a push keep waiting.
    for (_TFStreamHandle* h = fHandleRing.next; h != &fHandleRing;) {
        _TFStreamHandle* next = h->next;
        if (h->group == group && h->level == group->level)
            StopStream(h, fadeSeconds);
        h = next;
    }
    group->paused = 0;
    return 1;
}

int CFStreamHandler::PauseStreamGroup(const char* name)
{
    _TFStreamGroup* group = FindGroup(bkStringCRC(name, 0));
    if (!group || group->paused)
        return 0;
    // fUpdate passes over a paused group, so its fades, ramps, play time and starts stand still
    // too.
    group->paused = 1;
    if (_TFStreamHandle* next = group->nextStream) {
        if (next->state == FSTREAMSTATE_CUED)
            fStopStream(next, 0, true);
        else
            bsSetAudioStreamFlags(next->stream, kSoundPauseFlag);
    }
    if (group->current)
        bsSetAudioStreamFlags(group->current->stream, kSoundPauseFlag);
    return 1;
}

int CFStreamHandler::UnpauseStreamGroup(const char* name)
{
    const uint32_t crc = bkStringCRC(name, 0);
    for (_TFStreamGroup* g = fGroupRing.next; g != &fGroupRing; g = g->next) {
        if (g->nameCRC != crc)
            continue;
        if (!g->paused)
            return 0;
        g->paused = 0;
        if (g->nextStream)
            bsClearAudioStreamFlags(g->nextStream->stream, kSoundPauseFlag);
        if (g->current)
            bsClearAudioStreamFlags(g->current->stream, kSoundPauseFlag);
    }
    return 1;
}

int CFStreamHandler::SetGroupVolume(unsigned int crc, int volume)
{
    _TFStreamGroup* group = FindGroup(crc);
    if (!group)
        return 0;
    // Heard when fUpdateStreamVolume next runs for the group's streams. A volume of 300 is stored
    // as 255.
    group->volume = std::clamp(volume, 0, 255);
    return 1;
}

_TFStreamEmitter* CFStreamHandler::AddStreamEmitter(float (*position)[4], unsigned int streamCrc,
                                                    unsigned int groupCrc, unsigned int flags, float nearRange,
                                                    float farRange)
{
    auto* emitter =
        static_cast<_TFStreamEmitter*>(bkHeapAlloc(sizeof(_TFStreamEmitter), "File", __LINE__, BALLOC_ENGINE));
    if (!emitter)
        return nullptr;
    // Zeroed state bits leave the emitter disabled: UpdateEmitters treats it as out of range until
    // FSTREAMEMITTER_ENABLED is set.
    std::memset(static_cast<void*>(emitter), 0, sizeof *emitter);
    emitter->position = position;
    emitter->streamCRC = streamCrc;
    emitter->groupCRC = groupCrc;
    emitter->flags = flags;
    emitter->nearRange = nearRange;
    emitter->farRange = farRange;
    RingAppend(&fEmitterRing, emitter);
    return emitter;
}

int CFStreamHandler::RemoveStreamEmitter(_TFStreamEmitter* emitter)
{
    if (!emitter)
        return 0;
    // The handle may have gone to another stream since, hence the test. The 1 second fade runs on
    // the handle alone, so the emitter can be freed now.
    if (HandlePlays(emitter->handle, emitter->streamCRC, emitter->groupCRC))
        StopStream(emitter->handle, 1);
    RingUnlink(emitter);
    bkHeapFree(emitter);
    return 1;
}
