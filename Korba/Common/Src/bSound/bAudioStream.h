// Audio streams: DSP-ADPCM music and speech read from the disc while they
// play. A stream ("ASTR") is a record in a package; its data lies elsewhere
// in the same package file, which is opened again by name for background
// reads. At most two streams play at once, one per slot, each on its own
// background channel (AUDIO1, AUDIO2). A stream has one to four tracks
// played together, each one voice (mono) or two (a stereo pair).
//
// Data flow: the data is cut into blocks; one block fills one half of every
// voice's ring in audio memory. A block is read from disc into the receiving
// half of a main-memory double buffer (the "_AudioBkgLoad" event says it is
// there), then copied into the half of each ring that is not playing. Once a
// frame bNotifyADPCM looks where the first voice plays: when it has entered
// the half expected next, the other half is refilled and the next block
// read. The rings loop 32 bytes past their start, so every pass after the
// first skips the first 32 bytes of the ring's first half (the stream writer
// lays its blocks out for this). Streams report to their callback on the
// main thread: ready, stopped, looped and marker reached.
#pragma once
#include <cstdint>

#include "Platform/plAudio.h"
#include "bKernel/bResource.h"

struct _TBEventClient;
struct _TBFileHandleType;
struct _TARAMBlock;
struct _TBAudioStream;

enum EBSoundStreamCallbackReason : int32_t {
    BSOUNDSTREAM_READY = 0,     // a prepare-only start has its first two blocks in place
    BSOUNDSTREAM_STOPPED = 1,
    BSOUNDSTREAM_LOOPED = 2,    // the data wrapped to its start
    BSOUNDSTREAM_MARKER = 3,    // data is the marker reached
};

using TBAudioStreamCallback = void (*)(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void* data,
                                       void* context);

// The file's flags and the flags at play.
enum : uint32_t {
    BSTREAMFLAG_LOOP = 0x1,
    BSTREAMFLAG_STEREO = 0x2,       // two voices per track
    BSTREAMFLAG_INFO = 0x4,         // the info unit is 4000 instead of 1000
    BSTREAMFLAG_CALLERBUFFER = 0x8, // the main-memory buffer was handed in
    BSTREAMFLAG_PAUSED = 0x10,
    BSTREAMFLAG_PREPARE = 0x20,     // start paused and report ready
    BSTREAMFLAG_DELETED = 0x400000,
    BSTREAMFLAG_FROMARRAY = 0x800000,
    BSTREAMFLAG_WRAPPED = 0x4000000,
    BSTREAMFLAG_STOPPING = 0x10000000,
    BSTREAMFLAG_READFAILED = 0x20000000,
};

enum : int32_t {
    BSTREAMSTATUS_STOPPED = 0,
    BSTREAMSTATUS_PLAYING = 1,
    BSTREAMSTATUS_PAUSED = 2,
    BSTREAMSTATUS_STARTING = 3,
};

constexpr int BSTREAM_MAX_TRACKS = 4;
constexpr int BSTREAM_SLOTS = 2;
constexpr int BSTREAM_NOCHANNEL = 4;
constexpr uint32_t BSTREAM_UNIT = 36;            // bytes of a data unit per voice
constexpr uint32_t BSTREAM_RING_LOOP = 32;       // the rings loop this far past their start
constexpr uint32_t BSTREAM_RECORD_SIZE = 0x110;  // before the cue points
constexpr uint32_t BSTREAM_MARKER_SIZE = 64;
constexpr uint32_t BSTREAM_PARAMS_SIZE = 96;
constexpr int BSTREAM_BLOCK_PAST_END = -1;
constexpr int BSTREAM_BLOCK_ENDED = -2;

// The bytes of one half of one track: 128 KiB for a single track, 64 KiB for more.
inline uint32_t bStreamHalfSize(int tracks) { return tracks > 1 ? 0x10000u : 0x20000u; }

struct _TBAudioStreamMarker {
    float time;          // ms from the start of a pass
    uint8_t data[60];    // the callback's, unread
};

// A track's voices and their rings.
struct _TBStreamSoundBuffer {
    AXVPB* voice[2];
    _TARAMBlock* ring[2];
};

struct _TBAudioStream {
    _TBResourceInfo info;
    // From the file.
    int32_t value20;         // handed out by bsGetAudioStreamInfo
    int32_t frequency;
    int32_t value28;
    uint32_t flags;
    uint32_t dataStart;      // in the package's block units
    int32_t trackCount;
    int32_t blockCount;
    float passLength;        // ms
    int32_t cueCount;
    int32_t* cues;
    uint32_t dataLength;     // units per voice
    int32_t markerCount;
    _TBAudioStreamMarker* markers;
    uint8_t* params[2 * BSTREAM_MAX_TRACKS];   // per track and voice; null past the stream's voices
    // At run time.
    _TBPackageIndex* package;
    uint8_t* buffer;
    _TBStreamSoundBuffer* soundBuffers[BSTREAM_MAX_TRACKS];
    int32_t volume[BSTREAM_MAX_TRACKS];   // 0 to 255
    int32_t pan[BSTREAM_MAX_TRACKS];      // -255 to 255
    int32_t currentBlock;
    int32_t receivingHalf;
    _TBEventClient* dmaClient;
    int32_t voicesPerTrack;
    uint32_t position;       // units per voice
    uint32_t tailBytes;      // the block in flight is the last: each voice's bytes of data, else 0
    uint32_t refillHold;     // not 0: no refill
    _TBEventClient* loadClient;
    _TBFileHandleType* file;
    int32_t channel;         // 1 AUDIO1, 2 AUDIO2, 4 none
    int32_t status;
    int32_t readsInFlight;
    int32_t currentFrequency;
    uint32_t playFlags;
    TBAudioStreamCallback callback;
    void* context;
    int32_t slot;
    int32_t expectedHalf;    // the ring half the voices play next
    float previousPlayTime, playTime;
};
using TBAudioStream = _TBAudioStream;

extern _TBAudioStream* bActiveAudioStream[BSTREAM_SLOTS];
extern int bNoofActiveAudioStreams;
extern uint64_t bStreamLastUpdateTime[BSTREAM_SLOTS];
extern int bStreamNextMarkerEx[BSTREAM_SLOTS];
extern int bGlobalStreamVolume;
extern char bHomeDirectory[256];

// Loading (the registry's slots): the array's count, a single record, the deleter.
int bLoadAudioStreamArray(_TBPackageIndex* package);
_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteAudioStream(_TBResourceInfo* stream);

// Starts the stream: flag 0x1 toggles its loop for this play, 0x20 prepares
// only; frequency 0 is the stream's own.
void bsPlayAudioStream(_TBAudioStream* stream, unsigned int flags, unsigned int volume, int pan,
                       unsigned int frequency, TBAudioStreamCallback callback, void* context);
// The work of bsPlayAudioStream; 1, or 0 when the stream could not start.
int bPlayAudioStreamADPCM(_TBAudioStream* stream, unsigned int flags, unsigned int volume, int pan,
                          unsigned int frequency, TBAudioStreamCallback callback, void* context);
// Stops the stream, waiting for its reads, and reports reason 1.
void bsStopAudioStream(_TBAudioStream* stream);
void bStopAllAudioStreams();
// Track -1 sets every track; 1, or 0 when the stream has no voices.
int bsSetAudioStreamVolume(_TBAudioStream* stream, unsigned int volume, int pan, int track);
// 0 returns to the stream's own rate, others are held to 8000..48000; 1.
int bsSetAudioStreamFrequency(_TBAudioStream* stream, unsigned int frequency);
// Only 0x10 (pause) and 0x1 (loop) act; 1.
int bsSetAudioStreamFlags(_TBAudioStream* stream, unsigned int flags);
int bsClearAudioStreamFlags(_TBAudioStream* stream, unsigned int flags);
// 1 when any bit of the mask is among the flags at play.
int bsGetAudioStreamFlags(_TBAudioStream* stream, unsigned int mask);
// Fills the non-null pointers: frequency, the values at 0x20 and 0x28, the
// info unit, the cue count and the cues.
void bsGetAudioStreamInfo(_TBAudioStream* stream, int* frequency, int* value20, int* value28, int* unit,
                          int* cueCount, int** cues);
// The status; the track's volume and pan and the current frequency where asked.
int bsGetAudioStreamStatus(_TBAudioStream* stream, int* volume, int* pan, int* frequency, int track);
// Hands in (or with null takes back) a main-memory buffer of 2 × tracks ×
// half size bytes; 1.
int bsSetAudioStreamData(_TBAudioStream* stream, void* buffer);
// Frees a handed-in buffer with the kernel heap.
void bsFreeAudioStreamData(_TBAudioStream* stream);
// The voice library dropped a stream voice (interrupt context).
void bDropStreamCallback(void* voice);
// The refill of every active stream; bUpdateMusic runs it first.
void bNotifyADPCM();
// Once a frame: refill, play time and markers.
void bUpdateMusic();
// Clears the active-stream count and slots.
void bInitAudioStreamSlots();
