// Textures ("TEXR" resources): loading, binding to the eight texture stages
// with upload only on change, texture-coordinate generation and matrices,
// bind and release callbacks, animated frames and CPU access to the texels.
//
// File layout (big-endian; offsets are bytes from the start of the resource):
//    0  32  resource header (group at 4)
//   32   4  width, signed          36  4  height, signed
//   40   4  format (EBTextureFormat)
//   46   1  mip levels (1 = none)  47  1  frames, at least 1
//   48   4  cycle length in milliseconds, signed (0 = no timed animation)
//   52   1  blend mode (render-state key 10) of an actor's alpha pass; 255 none
//   56   4  texels per frame, all levels included, signed
//  108   4  palette offset (0 = none)
//  112   4  image offset
//  116   4  frame-duration table offset (0 = none): a signed 32-bit
//           duration in milliseconds per frame
//  136   4  u offset, float        140  4  v offset, float
// Other bytes up to 145 are run-time fields or not read. Texels and palette
// are in the hardware's tiled layouts of the format and stay in the loaded
// file, as the graphics processor reads them.
#pragma once
#include <cstdint>

#include "Platform/plGraphics.h"
#include "bKernel/bResource.h"

enum EBTextureFormat : int32_t {
    BTEXTUREFORMAT_INVALID = 0,
    BTEXTUREFORMAT_8888ARGB = 1,
    BTEXTUREFORMAT_8888ABGR = 2,
    BTEXTUREFORMAT_1555ARGB = 3,
    BTEXTUREFORMAT_1555ABGR = 4,
    BTEXTUREFORMAT_256PALETTE_8888ARGB = 5,
    BTEXTUREFORMAT_256PALETTE_1555ABGR = 6,
    BTEXTUREFORMAT_16PALETTE_8888ARGB = 7,
    BTEXTUREFORMAT_16PALETTE_1555ABGR = 8,
    BTEXTUREFORMAT_4444ARGB = 9,
    BTEXTUREFORMAT_256PALETTE_8888ABGR = 10,
    BTEXTUREFORMAT_16PALETTE_8888ABGR = 11,
    BTEXTUREFORMAT_8888ARGB_LINEAR = 12,
    BTEXTUREFORMAT_565RGB_LINEAR = 13,
    BTEXTUREFORMAT_1555ARGB_LINEAR = 14,
    BTEXTUREFORMAT_TILE_8888ARGB = 15,
    BTEXTUREFORMAT_TILE_5A3ARGB = 16,
    BTEXTUREFORMAT_TILE_256PALETTE_RGB565 = 17,
    BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3 = 18,
    BTEXTUREFORMAT_TILE_16PALETTE_RGB565 = 19,
    BTEXTUREFORMAT_TILE_16PALETTE_RGB5A3 = 20,
    BTEXTUREFORMAT_TILE_S3TC = 21,
    BTEXTUREFORMAT_TILE_I4 = 22,
    BTEXTUREFORMAT_TILE_565RGB = 23,
    BTEXTUREFORMAT_DXT1 = 24,
    BTEXTUREFORMAT_DXT2 = 25,
    BTEXTUREFORMAT_DXT3 = 26,
    BTEXTUREFORMAT_DXT4 = 27,
    BTEXTUREFORMAT_DXT5 = 28,
    BTEXTUREFORMAT_TILE_I8 = 29,
    BTEXTUREFORMAT_TILE_A8 = 30,
    BTEXTUREFORMAT_4444ABGR = 31,
    BTEXTUREFORMAT_PSP_8888ABGR = 32,
    BTEXTUREFORMAT_PSP_1555ABGR = 33,
    BTEXTUREFORMAT_PSP_4444ABGR = 34,
    BTEXTUREFORMAT_PSP_256PALETTE_8888ABGR = 35,
    BTEXTUREFORMAT_PSP_16PALETTE_8888ABGR = 36,
    BTEXTUREFORMAT_PSP_256PALETTE_1555ABGR = 37,
    BTEXTUREFORMAT_PSP_16PALETTE_1555ABGR = 38,
};

enum EBTextureMatrixType : int32_t {
    BTEXTUREMATRIX_NONE = 0,
    BTEXTUREMATRIX_POSITION = 1,
    BTEXTUREMATRIX_NORMAL = 2,
    BTEXTUREMATRIX_POSITION_POST = 3,
    BTEXTUREMATRIX_NORMAL_POST = 4,
    BTEXTUREMATRIX_TEXCOORD = 5,
    BTEXTUREMATRIX_TEXCOORD_POST = 6,
    BTEXTUREMATRIX_TEXCOORD_IDENTITY = 7,
    BTEXTUREMATRIX_COLOUR = 9,
};

enum EBTextureCallback : int32_t {
    BTEXTURECALLBACK_BIND = 0,
    BTEXTURECALLBACK_RELEASE = 1,
};

struct _TBTexture;
using TBTextureCallback = int (*)(_TBTexture* texture, int stage, void* context);

// The hardware side of a texel format that can be drawn.
struct TBTextureFormatInfo {
    uint32_t hardwareFormat;   // GXTexFmt or GXCITexFmt
    int bitsPerTexel;
    int paletteEntries;        // 0: none
    GXTlutFmt paletteFormat;
};
// The format's row, or null for a format that can't be uploaded.
const TBTextureFormatInfo* bTextureFormatInfo(int format);

struct _TBTexture {
    _TBResourceInfo info;
    int32_t width, height;
    EBTextureFormat format;
    uint8_t mipLevels;
    uint8_t frames;
    int32_t cycleLength;     // milliseconds
    uint8_t blendMode;       // for an actor's alpha pass; 255 none
    uint8_t currentFrame;
    int32_t texelsPerFrame;
    uint32_t stamp;          // bFlipCount of the last frame it was bound in
    GXTexObj texObj;
    GXTlutObj tlutObj;
    uint8_t* palette;        // in the file's bytes; null for none
    uint8_t* image;
    int32_t* frameDurations; // host order; null for none
    TBTextureCallback bindCallback;
    void* bindContext;
    TBTextureCallback releaseCallback;
    void* releaseContext;
    float uOffset, vOffset;
    uint8_t reupload;
    uint8_t* file;           // the loaded file when the loader owns it; null inside a package image
};
using TBTexture = _TBTexture;

// A splash screen is a texture drawn full size on the screen.
struct _TBSplash : _TBTexture {};
using TBSplash = _TBSplash;

// Marks a texture argument that leaves the stage as it is.
#define BDTEXTURE_UNCHANGED (reinterpret_cast<_TBTexture*>(uintptr_t(1)))

int bTextureInit();
void bTextureShutdown();
// Sets the constant colours' standing state the shaders rely on: constant 1
// white, chosen for colour and alpha by every stage.
void bSetStandingKonst();

// ---------------------------------------------------------------- binding
int bdSetTexture(int stage, _TBTexture* texture);
// Binds as bdSetTexture does a texture whose texels change only through
// bdUnlockTexture (a package's, as the string overlays' glyphs are): its upload
// leaves the graphics to compare its bytes only after such a change, not at
// each new frame. Returns what bdSetTexture returns.
int bdSetTextureUnchanged(int stage, _TBTexture* texture);
int bSetTexture(int stage, _TBTexture* texture, GXChannelID channel, int force);
// Sets stage 0 to pass the rasterised colour, and the rasterised alpha
// doubled while the stage's alpha flag is set: stage 0 with no texture.
void bSetStage0Untextured();
void bUploadTexture(int stage, _TBTexture* texture, GXTexWrapMode wrapU, GXTexWrapMode wrapV);
void bdSetTextureCallback(_TBTexture* texture, EBTextureCallback which, TBTextureCallback callback, void* context);

// ----------------------------------------- coordinate generation, matrices
int bdEnableTextureMatrix(int stage, EBTextureMatrixType type);
int bEnableTextureGeneration(int stage, EBTextureMatrixType type, int generator);
int bdDisableTextureMatrix(int stage);
int bDisableTextureGeneration(int stage);
void bdSetTextureMatrix(int stage, const float matrix[4][4], const float post[4][4]);
int bUpdateEnvironmentMapMatrix();

// ------------------------------------------- frames, information, CPU access
void bdGetTextureInfo(_TBTexture* texture, int* width, int* height, EBTextureFormat* format, int* frames,
                      int* currentFrame);
void bdSetTextureFrame(_TBTexture* texture, int frame);
void bdSetTextureFrameByTime(_TBTexture* texture, int milliseconds);
void* bdLockTexture(_TBTexture* texture, int frame, int* width, int* height, int* pitch, EBTextureFormat* format,
                    unsigned char** palette);
enum : unsigned int { BDUNLOCK_TEXELS = 1, BDUNLOCK_PALETTE = 2 };
void bdUnlockTexture(_TBTexture* texture, int frame, unsigned int what);
int bFormatLinearDataIntoTexture(_TBTexture* texture, void* linear, void* unused);
int bFormatTextureIntoLinearData(_TBTexture* texture, void* linear, void* unused);

// ---------------------------------------------------------------- splashes
void bdDrawSplash(_TBSplash* splash, int x, int y, int unused);
