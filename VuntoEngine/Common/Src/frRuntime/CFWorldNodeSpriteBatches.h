// Sprite batches: the flat sprites a sector's record lists, drawn by one
// node of the sector, batch by batch with each batch's texture and blend
// mode. The records live in the world's sprite pool; each batch's texture
// is a texture client registered with the node's resources. A batch is
// drawn as one strip, its sprites joined by degenerate triangles, and no
// render state changes between batches that share texture and blend mode.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFTextureResource;

struct TFSprite {
    TBVector position;   // w 1
    float width;         // half sizes in world units
    float height;
    float rotation;
    uint8_t bytes[2];    // handed to the sprite drawing unchanged
    uint8_t colour[4];   // red, green, blue, alpha
    float value2;        // handed to the sprite drawing unchanged
    uint32_t word;
};

struct TFSpriteBatch {
    TFSprite* sprites;
    int32_t spriteCount;
    CFTextureResource* textureClient;   // null without a texture CRC or before registration
    int32_t deployLocation;             // read only with a texture CRC
    uint32_t textureCRC;
    int32_t renderMode;                 // the blend mode; 4 draws without blending
};

class CFWorldNodeSpriteBatches : public CFWorldNodeAdvanced {
public:
    // Drawn in the foreground pass; shown, enabled and static; never culled.
    CFWorldNodeSpriteBatches();
    // Lets the batches' texture clients go.
    ~CFWorldNodeSpriteBatches() override;

    // Registers a texture client for each batch with a texture CRC.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    // The box over every sprite; 0 when the record gave the bounds.
    int CalculateBounds() override;
    // Each batch as one strip of its visible sprites.
    void Render_Foreground(TFRoomViewInfo* view) override;

    int32_t fBatchCount = 0;
    TFSpriteBatch* fBatches = nullptr;   // in the world's sprite pool

private:
    // Lets every batch's texture client go.
    void fReleaseClients();
};
