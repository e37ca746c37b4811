// Sprite batches: the flat sprites a sector's record lists, drawn by one
// node of the sector, batch by batch with each batch's texture and render
// mode. The records live in the world's sprite pool.
//
// Only the records and the node as the world's sector reader makes it are
// here so far; the node draws nothing until the effect nodes are built.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

struct _TBTexture;

struct TFSprite {
    TBVector position;   // w 1
    float width;
    float height;
    float value;
    uint8_t bytes[2];
    uint8_t colour[4];   // red, green, blue, alpha
    float value2;
    uint32_t word;
};

struct TFSpriteBatch {
    TFSprite* sprites;
    int32_t spriteCount;
    _TBTexture* texture;   // null until the node finds it
    int32_t value;         // read only with a texture CRC
    uint32_t textureCRC;
    int32_t renderMode;
};

class CFWorldNodeSpriteBatches : public CFWorldNodeAdvanced {
public:
    CFWorldNodeSpriteBatches();

    int32_t fBatchCount = 0;
    TFSpriteBatch* fBatches = nullptr;   // in the world's sprite pool
};
