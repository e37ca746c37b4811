// The movie front end: bdVideoPlayStream plays one movie file full screen
// with its sound and returns when it has ended, was stopped or could not be
// played. A flag picks the player: THP (bTHPPlayer.h, drawn by the GPU's
// YUV conversion, subtitles over it) or HVQM4 (bHVQM4Player.h, written into
// the frame buffer or, in texture mode, converted into a texture and drawn
// as a quad).
//
// Data flow: the call creates the movie record (bVideoInfo), starts its own
// audio output (two 4096-byte halves played in turn; the THP player's DMA
// handler runs in front and mixes the movie sound into them), opens the
// player, asks the caller's callback for the large buffers (or takes them
// from the heap), then runs one loop pass per retrace: draw, subtitles, the
// disc-error and reset checks, the quit buttons (an input map of its own)
// and the callback's poll. Everything is given back before it returns.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"

struct _TBTexture;
struct HVQM4PlayerObj;

// Play flags (bits not listed have no effect).
enum : uint32_t {
    BVIDEOPLAY_NOQUIT = 0x1,         // no quit buttons
    BVIDEOPLAY_VERBOSE = 0x2,        // log the movie's size after opening
    BVIDEOPLAY_SHAREDINPUT = 0x4,    // the quit map is not made the exclusive map
    BVIDEOPLAY_TOTEXTURE = 0x10,     // HVQM4: draw each picture as a textured quad
    BVIDEOPLAY_THP = 0x40,           // THP player; HVQM4 when clear
    BVIDEOPLAY_OPEN = 0x80,          // the front end's own: a player is open
    BVIDEOPLAY_PAUSED = 0x100,       // the front end's own: the THP movie is paused
};

// Results of bdVideoPlayStream.
enum : int {
    BVIDEORESULT_ENDED = 0,      // played to the end (or a disc error ended a subtitled THP movie)
    BVIDEORESULT_QUIT = 3,       // a quit button or bStopVideo
    BVIDEORESULT_POLLSTOP = 4,   // the callback returned 0 for BVIDEOREASON_POLL
    BVIDEORESULT_REFUSED = 5,    // the callback returned 0 for BVIDEOREASON_START
    BVIDEORESULT_FAILED = 6,     // not opened, no buffers, or the first frame not prepared
};

enum EBVideoReasonCode : int {
    BVIDEOREASON_START = 0,         // TBVideoStreamInfo; 0 refuses the movie
    BVIDEOREASON_END = 1,           // TBVideoStreamInfo
    BVIDEOREASON_DRAWTEXTURE = 2,   // TBVideoFrameInfo; 0 skips drawing the quad
    BVIDEOREASON_FRAMEDRAWN = 3,    // TBVideoFrameInfo
    BVIDEOREASON_POLL = 4,          // TBVideoStreamInfo; 0 stops the movie
    BVIDEOREASON_MEMREQUEST = 5,    // TBVideoMemRequest; the callback writes the address
    BVIDEOREASON_MEMRELEASE = 6,    // TBVideoMemRequest
};

// The caller's callback: reason, always 0, the parameter record, the context.
using TBVideoCallback = int (*)(EBVideoReasonCode reason, int zero, void* params, void* context);

struct TBVideoStreamInfo {
    int width, height;
    int reserved;   // always -1
};

struct TBVideoFrameInfo {
    uint32_t unused[52];    // zero-filled
    _TBTexture* texture;    // null for THP
    int width, height;
    int reserved;           // always -1
};

enum EBVideoMemReq : int {
    BVIDEOMEM_AUDIOOUT = 0,       // 8192
    BVIDEOMEM_READBUFFERS = 1,    // 10 x the rounded largest frame
    BVIDEOMEM_TEXTURESET0 = 2,    // rounded(w x h) + 2 x rounded(w x h / 4)
    BVIDEOMEM_TEXTURESET1 = 3,
    BVIDEOMEM_TEXTURESET2 = 4,
    BVIDEOMEM_AUDIOBUFFERS = 5,   // 3 x rounded(4 x the largest sample count), with sound
    BVIDEOMEM_WORKAREA = 6,       // 4096
};
constexpr int BVIDEOMEM_KINDS = 7;

struct TBVideoMemRequest {
    EBVideoMemReq kind;
    void* address;   // the callback writes a 32-byte aligned block here, or leaves it null
    unsigned int size;
};

struct TBVideoOwnedBlock {
    void* block;
    uint8_t supplied;   // 1 when the caller supplied it
};

struct TBVideoInfo {
    uint32_t flags;
    int width, height;
    int reserved;
    void* frameBuffers[3];
    HVQM4PlayerObj* player;
    uint8_t* conversionBuffers[2];
    uint32_t conversionIndex;
    _TBTexture* texture;
    int16_t* audioHalves[2];
    uint32_t audioHalf;
    void (*previousAudioCallback)();
    _TBPrimVertex2D quad[4];
    TBVideoCallback callback;
    void* context;
    TBVideoOwnedBlock blocks[BVIDEOMEM_KINDS];   // indexed by EBVideoMemReq
};

extern TBVideoInfo* bVideoInfo;
extern int bGlobalVideoVolume;
extern int noofQuitButtons;
extern int quitButton[8];
extern TBVideoCallback videoUserCallback;
extern void* videoUserCallbackContext;

// Plays the movie at `path` ('\' read as '/', at most 255 characters) with
// the play flags, callback (may be null), context and volume (0 to 255);
// the last two arguments are unused. Returns a BVIDEORESULT_ value.
int bdVideoPlayStream(char* path, unsigned int flags, TBVideoCallback callback, void* context, unsigned int volume,
                      int unused1, void* unused2);

// bStopVideo, bVideoPause and bVideoContinue are declared in bDisplay.h.

// Internal steps, open for tests.
// Starts the front end's audio output (1, or 0 when its block cannot be had)
// and its DMA handler; bVideoAudioQuit puts the old handler back and gives
// the block back.
int bVideoAudioInit();
void bVideoAudioCallBack();
void bVideoAudioQuit();
// Carves the THP player's buffers out of blocks from the caller or the heap;
// 1, or 0 at the first block that cannot be had.
int allocAndSetTHPBuffers();
void freeTHPBuffers();
// Asks the callback for a block (null: none given) and hands one back.
void* requestUserSupplyMemoryEntry(EBVideoMemReq kind, unsigned int size);
void requestUserSupplyMemoryExit(EBVideoMemReq kind, void* block);

// Texture mode (HVQM4): the set-up after the start was reported (0 when the
// conversion buffers cannot be had) and the teardown after the loop.
int bVideoTextureSetUp();
void bVideoTextureTearDown();
// The HVQM4 player's callbacks: the frame buffer to draw into, a frame done,
// the picture to show (texture mode) and a picture decoded (texture mode).
void bVideoBeforeDraw(void** frameBuffer);
void bVideoDoneDraw(void* frameBuffer, int shown);
void DrawPicture(unsigned long frame);
void ConvertYuv2Tpl(unsigned char* picture, unsigned long frame);
