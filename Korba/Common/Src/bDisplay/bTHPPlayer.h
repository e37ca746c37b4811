// The THP player: streams a THP movie (bTHPFile.h) from the disc and shows it
// in step with the video retrace, its sound mixed into the audio output.
//
// Data flow: the reader thread reads whole frames into a ring of ten read
// buffers; with sound, the audio decoder thread decodes each frame's sound
// into one of three audio buffers and passes the read buffer on; the video
// decoder thread decodes the picture into one of three texture sets (Y, U,
// V planes). The retrace handler (PlayControl) takes the next decoded
// picture when the frame rate says one is due, never more than one frame
// ahead of the sound, and hands the one it replaces to the used queue; the
// audio DMA handler (THPAudioMixCallback) mixes 160 stereo frames of movie
// sound at a time. Buffers move between these only through the message
// queues, so each has one owner at a time. The buffers are the caller's (the
// movie front end supplies them between open and prepare).
#pragma once
#include <cstdint>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bTHPFile.h"

struct _TBFileHandleType;

constexpr int THP_READ_BUFFERS = 10;
constexpr int THP_TEXTURE_SETS = 3;
constexpr int THP_AUDIO_BUFFERS = 3;
constexpr uint32_t THP_MIX_FRAMES = 160;   // stereo frames per audio interrupt
constexpr uint32_t THP_WORK_AREA = 4096;

enum : uint8_t {
    THP_STATE_STOP = 0,
    THP_STATE_PREPARE = 1,
    THP_STATE_PLAY = 2,
    THP_STATE_PLAYED = 3,
    THP_STATE_PAUSE = 4,
    THP_STATE_ERROR = 5,
};
enum : uint8_t { THP_PLAY_LOOP = 1 };

struct THPReadBuffer {
    uint8_t* ptr;
    int32_t frameNumber;
    uint32_t size;   // the bytes the reader put there, the bound of the frame's split
};
struct THPTextureSet {
    uint8_t *ytexture, *utexture, *vtexture;
    int32_t frameNumber;
};
struct THPAudioBuffer {
    int16_t* buffer;
    int16_t* curPtr;
    uint32_t validSample;
};

struct THPPlayer {
    _TBFileHandleType* fileInfo;
    THPHeader header;
    uint32_t numComponents;
    uint8_t frameComp[THP_MAX_COMPONENTS];
    THPVideoInfo videoInfo;
    THPAudioInfo audioInfo;
    void* thpWork;
    int open;
    uint8_t state, internalState, playFlag, audioExist;
    int32_t dvdError, videoError;
    int32_t initOffset, initReadSize, initReadFrame;
    int64_t retraceCount;
    int32_t prevCount, curCount;
    int32_t videoDecodeCount;
    float curVolume, targetVolume, deltaVolume;
    int32_t rampCount;
    int32_t curAudioTrack;
    int32_t curVideoNumber, curAudioNumber;   // video frames shown, audio frames consumed
    THPTextureSet* dispTextureSet;
    THPAudioBuffer* playAudioBuffer;
    THPReadBuffer readBuffer[THP_READ_BUFFERS];
    THPTextureSet textureSet[THP_TEXTURE_SETS];
    THPAudioBuffer audioBuffer[THP_AUDIO_BUFFERS];
};

extern THPPlayer ActivePlayer;
extern int16_t SoundBuffer[2][THP_MIX_FRAMES * 2];
extern int SoundBufferIndex;
extern const int16_t* LastAudioBuffer;
extern const int16_t* CurAudioBuffer;
extern int AudioSystem;
extern void (*OldAIDCallback)();
extern void (*OldVIPostCallback)(uint32_t);
extern int Initialized;
extern uint8_t WorkBuffer[64];
extern int First;
extern const uint16_t VolumeTable[128];

// Starts the player; `audioSystem` 0 owns the audio DMA, 1 or 2 runs in
// front of the DMA handler installed before. 1, or 0 when refused.
int THPPlayerInit(int audioSystem);
void THPPlayerQuit();
// Opens and checks a movie (its path under the disc's root); 1, or 0.
int THPPlayerOpen(const char* path, int mode);
int THPPlayerClose();
// Starts the threads from `frame` (bit 0 of flags: loop) with audio track
// `track` and waits for the first picture; 1, or 0 when refused or the first
// read or decode fails.
int THPPlayerPrepare(int frame, uint8_t flags, int track);
int THPPlayerPlay();
void THPPlayerPause();
// Stops the threads and the pacing; the movie stays open.
void THPPlayerStop();
uint8_t THPPlayerGetState();
int THPPlayerGetVideoInfo(THPVideoInfo* info);
int THPPlayerGetAudioInfo(THPAudioInfo* info);
// Sets the volume (0 to 127) reached over `time` milliseconds (0: at once).
int THPPlayerSetVolume(int volume, int time);
// Draws the picture on show at x, y in width x height pixels (GPU YUV
// conversion); its frame number, or -1 when not open, stopped or none yet.
int THPPlayerDrawCurrentFrame(GXRenderModeObj* mode, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// The conversion's GPU set-up (pixels over the frame `mode` draws), the
// three planes bound and the quad drawn, the GPU's own state put back, and
// the display layer's state applied again.
void THPGXYuv2RgbSetup(GXRenderModeObj* mode);
void THPGXYuv2RgbDraw(uint8_t* y, uint8_t* u, uint8_t* v, int16_t x, int16_t top, int16_t textureWidth,
                      int16_t textureHeight, int16_t width, int16_t height);
void THPGXRestore();
void THPGXReset();
// Frees the pictures that have left the screen once the GPU is done with them.
void THPPlayerDrawDone();
// The frame number of the picture on show, or -1 (not open, stopped, none yet).
int THPPlayerDisplayedFrame();
// Mixes `frames` stereo frames of movie sound with `other` (or silence) into `out`.
void MixAudio(int16_t* out, const int16_t* other, uint32_t frames);
// The audio DMA handler and the retrace handler.
void THPAudioMixCallback();
void PlayControl(uint32_t retraceCount);

// The player's threads and queues (bTHPPlayerThreads.cpp).
void THPCreateThreads();
void THPCancelThreads();
void PushFreeReadBuffer(THPReadBuffer* buffer);
void PushFreeTextureSet(THPTextureSet* set);
void PushFreeAudioBuffer(THPAudioBuffer* buffer);
THPTextureSet* PopDecodedTextureSet(int wait);
THPTextureSet* PopUsedTextureSet();
void PushUsedTextureSet(THPTextureSet* set);
THPAudioBuffer* PopDecodedAudioBuffer(int wait);
int PopPrepareReady();
void THPStartThreads();
void THPInitUsedQueue();
