// The audio stream handler: stream packages, and the streams played from
// them through handles and named groups.
//
// A group plays one stream at a time, with at most one successor cued or
// cross-fading in; further streams wait queued in play order. Groups push
// and pop like a stack: an inner level's streams replace the outer level's
// until the level is popped and the outer streams come back from the queue.
// Once a frame fUpdate runs the fades, ramps and frequencies of the playing
// streams (pass 1), starts queued streams while the disc has a stream
// channel free (pass 2) and serves the stream emitters (pass 3). The sound
// layer's notifications come back through KorbaStreamCallback.
#pragma once
#include <cstdint>

#include "bSound/bAudioStream.h"

struct _TBPackageIndex;
struct _TFStreamGroup;
struct _TFStreamHandle;

enum EFStreamPlayMode : int32_t {
    FSTREAMPLAY_CROSSFADE = 0,   // fade in, across the group's stream fading out
    FSTREAMPLAY_FADEIN = 1,      // fade in once the group is silent
    FSTREAMPLAY_FULL = 2,        // start at full volume once the group is silent
    FSTREAMPLAY_PREPARE = 3,     // held until its data is in, then cued
};

// Play flags.
enum : uint32_t {
    FSTREAMPLAYFLAG_PAUSEGROUP = 1,
    FSTREAMPLAYFLAG_LOOPTOGGLE = 2,
    FSTREAMPLAYFLAG_KEEPGROUP = 4,   // do not stop the group's streams first
};

// Handle flag bits.
enum : uint32_t {
    FSTREAMHANDLE_INUSE = 0x80000000,
    FSTREAMHANDLE_LOOPTOGGLE = 0x40000000,
    FSTREAMHANDLE_PAUSEGROUP = 0x20000000,
    FSTREAMHANDLE_REQUEUE = 0x10000000,
};

enum EFStreamState : int32_t {
    FSTREAMSTATE_STOPPED = 0,
    FSTREAMSTATE_QUEUED = 1,
    FSTREAMSTATE_PREPARING = 2,
    FSTREAMSTATE_CUED = 3,
    FSTREAMSTATE_FADINGIN = 4,
    FSTREAMSTATE_FADINGOUT = 5,
    FSTREAMSTATE_PLAYING = 6,
};

constexpr int FSTREAM_MAX_CHANNELS = 4;
constexpr int FSTREAM_PACKAGES = 16;

using TFStreamCallback = int (*)(_TFStreamHandle* handle, EBSoundStreamCallbackReason reason, void* data,
                                 void* context);

struct _TFStreamHandle {
    _TBAudioStream* stream;
    int32_t state;
    int32_t level;
    _TFStreamGroup* group;
    float fadeLevel;
    float fadeRate;
    float frequencyScale;
    float timePlayed;
    float channelVolume[FSTREAM_MAX_CHANNELS], channelVolumeTarget[FSTREAM_MAX_CHANNELS],
        channelVolumeRate[FSTREAM_MAX_CHANNELS];
    float channelPan[FSTREAM_MAX_CHANNELS], channelPanTarget[FSTREAM_MAX_CHANNELS],
        channelPanRate[FSTREAM_MAX_CHANNELS];
    EFStreamPlayMode playMode;
    uint32_t flags;
    _TFStreamHandle* next;
    _TFStreamHandle* prev;
    TFStreamCallback callback;
    void* context;
};
using TFStreamHandle = _TFStreamHandle;

struct _TFStreamGroup {
    char name[32];
    uint32_t nameCRC;
    int32_t level;
    int32_t queuedCount;
    int32_t volume;   // 0 to 255
    int32_t paused;
    _TFStreamHandle* current;
    _TFStreamHandle* nextStream;
    _TFStreamGroup* next;
    _TFStreamGroup* prev;
    void* streamData;   // handed to the sound layer: always null here
    uint32_t spare;
};
using TFStreamGroup = _TFStreamGroup;

struct _TFStreamEmitter {
    _TFStreamEmitter* next;
    _TFStreamEmitter* prev;
    _TFStreamHandle* handle;
    float (*position)[4];
    float nearRange, farRange;
    uint32_t streamCRC;
    uint32_t groupCRC;
    uint32_t flags;
    uint32_t stateBits;
};
using TFStreamEmitter = _TFStreamEmitter;

// Emitter state bits.
enum : uint32_t {
    FSTREAMEMITTER_ENABLED = 0x80000000,
    FSTREAMEMITTER_PLAYING = 0x40000000,
    FSTREAMEMITTER_VOLUME = 0x20000000,
    FSTREAMEMITTER_PAN = 0x10000000,
};

class CFStreamHandler {
public:
    CFStreamHandler();
    ~CFStreamHandler();
    // Sizes the handle pool from the "maxstreams" setting (16 by default).
    void fInitialise();
    // The three passes of the frame: playing streams, starts, emitters.
    void fUpdate();

    // Opens the package into a free slot and loads its streams; 1, or 0.
    int LoadStreamPackage(const char* name);
    // Deletes the package's resources and closes it; 1, or 0 when not open.
    int RemoveStreamPackage(const char* name);

    // Queues the stream in the group; the handle, or null.
    _TFStreamHandle* PlayStream(unsigned int streamCrc, unsigned int groupCrc, EFStreamPlayMode mode,
                                unsigned int flags, float fadeSeconds, float frequencyScale,
                                TFStreamCallback callback, void* context);
    void StopStream(_TFStreamHandle* handle, float fadeSeconds);
    // Stops (or fades out) the handle; 1, or 0 for no handle or during a stop.
    int fStopStream(_TFStreamHandle* handle, float fadeSeconds, bool requeue);
    // The oldest handle playing the stream (in the group, unless 0), or null.
    _TFStreamHandle* FindStream(unsigned int streamCrc, unsigned int groupCrc);
    _TFStreamHandle* GetFirstQueuedStream(unsigned int groupCrc);
    // Ramps a channel's (or with -1 every channel's) volume; 1.
    int SetStreamVolume(_TFStreamHandle* handle, float volume, int channel, float seconds);
    // The same for the stream found; 0 when none.
    int SetStreamVolume(unsigned int streamCrc, unsigned int groupCrc, float volume, int channel, float seconds);
    int SetStreamPan(_TFStreamHandle* handle, float pan, int channel, float seconds);
    // Seconds.
    float GetStreamLength(const _TFStreamHandle* handle) const;
    float GetStreamPosition(const _TFStreamHandle* handle) const;
    float GetStreamTimeLeft(const _TFStreamHandle* handle) const;
    // Stream channels the disc can give now.
    int fAvailableChannels() const;
    void fSetStreamData(_TFStreamHandle* handle);
    void fUnsetStreamData(_TFStreamHandle* handle);
    static void KorbaStreamCallback(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void* data,
                                    void* context);
    void fUpdateStreamVolume(_TFStreamHandle* handle);
    // Whether the handle is still in use for this stream in this group: a
    // holder's check, since the handler may have released and reused it.
    bool HandlePlays(const _TFStreamHandle* handle, unsigned int streamCrc, unsigned int groupCrc) const;

    _TFStreamGroup* FindGroup(unsigned int crc);
    int PushStreamGroup(const char* name, float fadeSeconds, int value);
    int PopStreamGroup(unsigned int crc, float fadeSeconds);
    int StopGroup(unsigned int crc, float fadeSeconds);
    int PauseStreamGroup(const char* name);
    int UnpauseStreamGroup(const char* name);
    int SetGroupVolume(unsigned int crc, int volume);

    // Emitters: the owner keeps the position alive; the record, or null.
    _TFStreamEmitter* AddStreamEmitter(float (*position)[4], unsigned int streamCrc, unsigned int groupCrc,
                                       unsigned int flags, float nearRange, float farRange);
    int RemoveStreamEmitter(_TFStreamEmitter* emitter);

    _TFStreamHandle* fHandles;
    int32_t fMaxStreams;
    int32_t fChannelsInUse;
    _TBPackageIndex* fPackages[FSTREAM_PACKAGES];
    uint32_t fPackageCRC[FSTREAM_PACKAGES];
    _TFStreamHandle fHandleRing;
    _TFStreamGroup fGroupRing;
    _TFStreamEmitter fEmitterRing;

private:
    void Release(_TFStreamHandle* handle);
    void StopNow(_TFStreamHandle* handle);
    void UpdatePlaying(_TFStreamGroup* group, _TFStreamHandle* handle, bool current);
    void StartQueued(_TFStreamGroup* group);
    void UpdateEmitters();
};

extern CFStreamHandler* feStreamHandler;
