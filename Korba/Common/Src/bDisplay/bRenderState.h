// The render-state machine: 17 keys, each a (value, parameter) pair with a
// push stack, a lock count and an invalid flag; blocks of states; fog, global
// alpha and the per-stage words that texture binding and the stage builder
// share with it.
#pragma once
#include <cstdint>

#include "Platform/plGraphics.h"

struct _TBTexture;

enum EBRenderState : uint32_t {
    BDRENDERSTATE_NONE0 = 0,
    BDRENDERSTATE_TEXTUREFILTER = 1,
    BDRENDERSTATE_TEXTUREWRAP = 2,
    BDRENDERSTATE_LIGHTING = 3,
    BDRENDERSTATE_CULL = 4,
    BDRENDERSTATE_ZWRITE = 5,
    BDRENDERSTATE_ALPHABLEND = 6,
    BDRENDERSTATE_ZCOMPARE = 7,
    BDRENDERSTATE_FOG = 8,
    BDRENDERSTATE_CLEARONFLIP = 9,
    BDRENDERSTATE_BLENDMODE = 10,
    BDRENDERSTATE_WRITEMASK = 11,
    BDRENDERSTATE_ORTHOOBJECTMATRIX = 12,
    BDRENDERSTATE_TEXTUREENABLE = 13,
    BDRENDERSTATE_NONE14 = 14,
    BDRENDERSTATE_ALPHATEST = 15,
    BDRENDERSTATE_STAGE0COLOUR = 16,
};
constexpr int BDRENDERSTATE_KEYS = 17;
constexpr int BDRENDERSTATE_STACK = 16;   // entries 0 to 14 hold saved pairs
constexpr int BDRENDERSTATE_SAVED = 15;
constexpr int BDSTAGES = 8;

// Comparisons of keys 7 and 15.
enum : uint32_t {
    BDCMP_NEVER = 0,
    BDCMP_ALWAYS = 1,
    BDCMP_LEQUAL = 2,
    BDCMP_LESS = 3,
    BDCMP_GEQUAL = 4,
    BDCMP_GREATER = 5,
    BDCMP_EQUAL = 6,
    BDCMP_NOTEQUAL = 7,
};

// Blend modes of key 10.
enum : uint32_t {
    BDBLEND_NORMAL = 0,
    BDBLEND_ADDITIVE = 1,
    BDBLEND_MODULATE = 2,
    BDBLEND_SUBTRACT = 3,
    BDBLEND_OPAQUE = 4,
    BDBLEND_DESTALPHA = 5,
    BDBLEND_DESTALPHAADDITIVE = 6,
};

// TEV flags of the record.
enum : uint32_t {
    BDTEVFLAG_GLOBALALPHA = 0x1,
    BDTEVFLAG_SECONDCOLOUR = 0x2,   // a specular light's channel is added
    BDTEVFLAG_FRAMEWRITE = 0x4,
    BDTEVFLAG_DEPTHTEXTURE = 0x8,
};

// Results of set, push and pop.
enum : int { BDRS_APPLIED = 0, BDRS_UNCHANGED = 1, BDRS_LOCKED = 2 };

struct _TBRenderStatePair {
    uint32_t value;
    uint32_t param;
};

struct _TBRenderState {
    _TBTexture* textures[BDSTAGES];
    uint32_t lastFilter[BDSTAGES];
    uint32_t stageChannel[BDSTAGES];
    float fogStart, fogEnd, fogScale;
    uint8_t fogColour[4];
    _TBRenderStatePair current[BDRENDERSTATE_KEYS];
    _TBRenderStatePair stacks[BDRENDERSTATE_KEYS][BDRENDERSTATE_STACK];
    uint32_t stackDepth[BDRENDERSTATE_KEYS];
    int32_t stageEnable[BDSTAGES];
    int32_t stageAlphaModulate[BDSTAGES];
    int32_t lockCount[BDRENDERSTATE_KEYS];
    uint32_t stageWrap[BDSTAGES];
    int32_t texGenType[BDSTAGES];
    int32_t texScrollMatrixLoaded[BDSTAGES];
    int32_t texCoordSlot[BDSTAGES];
    uint32_t tevFlags;
    uint32_t tevFlagsAtBuild;
    int32_t tevDirty;
    int32_t textureStages;
    int32_t textureStagesAtBuild;
    int32_t stagesInUse;
    void* depthTexture;
    int32_t envMapStage;      // stage + 1 whose texture matrix follows the view; 0 none
    int32_t secondColourStage;
    float textureLODBias;
    int32_t hangCheckMode;
    uint8_t invalid[BDRENDERSTATE_KEYS];
};
extern _TBRenderState bRenderState;

struct TBRenderStateBlock {
    uint32_t stageWords[BDSTAGES];
    _TBRenderStatePair pairs[BDRENDERSTATE_KEYS];
};

struct _TBSavedRenderStates {
    _TBRenderStatePair pairs[BDRENDERSTATE_KEYS];
};

int bdSetRenderState(unsigned int key, unsigned int value, unsigned int param);
int bdPushRenderState(unsigned int key, unsigned int value, unsigned int param);
int bdPopRenderState(unsigned int key);
void bdLockRenderState(int key);
void bdUnlockRenderState(int key);
void bInvalidateRenderState(unsigned int key);
void bdInitRenderStateBlock(TBRenderStateBlock* block);
void bdSetRenderStateBlockState(TBRenderStateBlock* block, unsigned int key, unsigned int value, unsigned int param);
void bdSetRenderStateBlock(TBRenderStateBlock* block);
void bdRestoreRenderStates(_TBSavedRenderStates* saved);
// Stores the pair and applies it to the hardware unconditionally.
void bSetRenderState(unsigned int key, unsigned int value, unsigned int param);
void bSetDefaultRenderStates();
void bSetInitialRenderStates(int stages);
void bSetAlphaBlendMode(unsigned int mode);
void bSetWrapMode(unsigned int stage, unsigned int wrap);
void bdSetFogRange(float start, float end);
void bdSetFogColour(int red, int green, int blue);
void bSetGlobalAlpha(int alpha);
void bSetNoZTexture();
// The hardware comparison for a comparison number of keys 7 and 15.
GXCompare bHardwareCompare(uint32_t compare);
