// Samples and the channels they play on. A sample's record stays in main
// memory and its data goes to audio memory (bARAM.h); it becomes playable
// when the transfer completes ("_WaveDMA"). A play call picks an idle
// channel (or takes the one given), applies the play flags, starts a voice
// through the mixer and returns the channel, through which the caller then
// changes volume, pan, frequency or range, pauses or stops the sound. A
// positional sample is placed once; a tracking one follows a moving
// position, refreshed by bsUpdate. Both are attenuated by their distance
// from the listener and panned by their direction in the camera's view.
// Volumes are 0 to 255, pans -255 (left) to 255 (right).
#pragma once
#include <cstdint>

#include "Platform/plAudio.h"
#include "bKernel/bResource.h"

struct _TARAMBlock;

enum : uint32_t {
    BSAMPLEFLAG_STOPSAME = 0x1,        // stop every channel holding this sample first
    BSAMPLEFLAG_REFUSESAME = 0x2,      // do not start while it is playing
    BSAMPLEFLAG_STOPGROUP = 0x4,       // stop every channel of its group first
    BSAMPLEFLAG_REFUSEGROUP = 0x8,     // do not start while its group plays
    BSAMPLEFLAG_LOOP = 0x10,
    BSAMPLEFLAG_FORCELOOP = 0x20,
    BSAMPLEFLAG_FORCENOLOOP = 0x40,
    BSAMPLEFLAG_KEEP = 0x100,          // never reclaimed when its voice stops
    BSAMPLEFLAG_NOREVERB = 0x200,
    BSAMPLEFLAG_UNUSED400 = 0x400,     // accepted, without effect
    BSAMPLEFLAG_LOOPTOEND = 0x10000000,   // a one-shot's loop address is its own end
};

enum : uint32_t {
    BSAMPLEFORMAT_ADPCM = AX_PB_FORMAT_ADPCM,
    BSAMPLEFORMAT_PCM16 = AX_PB_FORMAT_PCM16,
    BSAMPLEFORMAT_PCM8 = AX_PB_FORMAT_PCM8,
};

// The SAMP file: a 32-byte header, for ADPCM the 96-byte parameter block,
// then the data.
constexpr uint32_t BSAMPLE_HEADER_SIZE = 0x20;
constexpr uint32_t BSAMPLE_ADPCM_PARAMS_SIZE = 96;

struct _TBSample {
    _TBResourceInfo info;
    int32_t frequency;         // the default rate, Hz
    uint32_t flags;            // the default play flags
    uint8_t channels;
    _TARAMBlock* aram;         // null when audio memory ran out
    uint32_t length;           // bytes of data
    uint32_t aramSize;         // bytes copied, a multiple of 32
    uint32_t format;           // BSAMPLEFORMAT_
    uint8_t* adpcmParams;      // the 96-byte block, null for PCM
    volatile uint32_t uploaded;
};
using TBSample = _TBSample;

using TBSampleTrackingCallback = void (*)(float* position, int, void* context);

enum : uint32_t {
    BCHANNELATTR_TRACKING = 0x2,
    BCHANNELATTR_PATCH = 0x8,   // owned by a sound-patch part
};
enum : int { BCHANNEL_IDLE = 0, BCHANNEL_PLAYING = 1, BCHANNEL_PAUSED = 2 };

struct _TBSoundChannel {
    float position[4];
    int32_t status;
    _TBSample* sample;
    const float* positionSource;   // a tracking channel without callback copies it each frame
    TBSampleTrackingCallback callback;
    void* context;
    uint32_t attributes;
    uint16_t volume;       // effective, 0 to 255
    uint16_t baseVolume;
    uint16_t volume3D;     // 0 to 255; 256 when not positional
    int16_t pan;
    float maxRange, minRange;
    uint32_t flags;
    AXVPB* voice;
};
using TBSoundChannel = _TBSoundChannel;

constexpr int BSOUND_MAX_CHANNELS = 64;
constexpr int noofSampleChannels = 56;
extern _TBSoundChannel bSoundChannel[BSOUND_MAX_CHANNELS];
extern float bSoundListenerPosition[4];
extern float bSoundListenerMatrix[4][4];
extern int bGlobalSampleVolume;

// Loading: the registry's slots.
_TBResourceInfo* bLoadSampleByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSample(_TBResourceInfo* sample);

// Playing: the channel, or -1 (-2 for a positional sample that would be silent).
int bsPlaySample(_TBSample* sample, int volume, int pan, int frequency, unsigned int flags);
int bsPlaySampleOnChannel(int channel, _TBSample* sample, int volume, int pan, int frequency, unsigned int flags);
int bsPlayPositionalSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                           float minRange, float maxRange);
int bsPlayPositionalSampleOnChannel(int channel, _TBSample* sample, const float* position, int volume,
                                    int frequency, unsigned int flags, float minRange, float maxRange);
int bsPlayTrackingSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                         TBSampleTrackingCallback callback, void* context, float minRange, float maxRange);
int bsPlayTrackingSampleOnChannel(int channel, _TBSample* sample, const float* position, int volume, int frequency,
                                  unsigned int flags, TBSampleTrackingCallback callback, void* context,
                                  float minRange, float maxRange);
// Starts the voice of a chosen channel; 1, or 0 when refused.
int bPlaySample(_TBSample* sample, int volume, int pan, int frequency, unsigned int flags, int channel);

// Controlling; a channel outside 0 to 55 is ignored.
void bsStopChannel(int channel);
void bsStopAllChannels();
// Stops every channel holding the sample; how many of them were active.
int bsStopSample(const _TBSample* sample);
// Releases the channel's voice only.
void bStopChannel(int channel);
void bsPauseChannel(int channel, int pause);
void bsPauseAllChannels(int pause);
void bsPauseSample(_TBSample* sample, int pause);
void bPauseChannel(int channel, int pause);
void bsSetChannelVolume(int channel, int volume);
void bsSetChannelPan(int channel, int pan);
void bsSetChannelFrequency(int channel, int frequency);
void bsSetChannelRange(int channel, float minRange, float maxRange);
void bsSetGlobalSampleVolume(int volume);
// 0 idle (or out of range), 1 playing, 2 paused.
int bsGetChannelStatus(int channel);
// A tracking channel stops reading its caller's vector (or callback) and
// keeps the position it last read; for an owner about to let the vector go.
void bsDetachChannelPosition(int channel);
// The listener takes the matrix (world to listener); null: it follows the camera.
void bsSetListener(float (*matrix)[4]);
// Accepted and ignored.
void bsSet3DDistanceFactor(float factor);
// Pushes the channel's effective volume and pan to its voice.
void bUpdateChannelVolume(int channel);
// The distance attenuation (0 to 255) and pan (-255 to 255) of a position.
void CalculatePositionalVolumes(const float* position, int* volume, int* pan, float minRange, float maxRange);
// The voice library took a channel's voice away.
void bDropVoiceCallback(void* voice);
// Clears every channel record (start-up).
void bClearSoundChannels();
// Reclaims the channel if its voice has ended (the refresh before each look).
void bRefreshChannel(int channel);
// The volume table's entry for a product volume × global volume, clamped.
int bVolumeToDecibels(int volume);
// The mixer pan of a pan -255 to 255 (64 in mono).
int bMixerPan(int pan);
