// The sky box: six textured faces of a large cube kept centred on the
// camera, drawn first in the background pass, optionally turning slowly
// about the vertical axis; and, in the foreground pass, what a fixed sun
// direction does on the screen: a sun sprite, a ring of glare elements
// across the screen's centre and a glare over the whole screen, the last
// two fading as the sun leaves the centre.
//
// The node is its own resource client: once its package is in, the face,
// sun and ring textures are looked up by CRC; they are cleared again when
// the package goes.
#pragma once
#include <cstdint>

#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

struct _TBTexture;
struct _TBVertexBuffer;

// Half the edge of the box, in world units.
constexpr float SKYBOX_SCALE = 1000.0f;
constexpr int FSKYBOX_FACES = 6;

// The sky flags.
enum : uint32_t {
    FSKYBOX_SUN = 0x80000000,
    FSKYBOX_RING = 0x40000000,
    FSKYBOX_GLARE = 0x20000000,
};

class CFWorldNodeSkyBox : public CFWorldNodeAdvanced, public CFResourceClient {
public:
    // Drawn in the background pass, visible without a visibility test.
    CFWorldNodeSkyBox();
    // Destroys the vertex buffer and leaves the resource handler.
    ~CFWorldNodeSkyBox() override;

    // The advanced record, then the sky's (see the world writer); builds the box.
    void ParseNode(CFMode_World* world) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    // Copies the deploy location and the face textures' CRCs, and builds the copy's box.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The visible faces about the camera, turned by the spin; fog is put back afterwards.
    void Render_Background(TFRoomViewInfo* view) override;
    // The sun sprite, the ring and the glare, where the sun lands on the screen.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Looks the textures up in the package; 1.
    int Load(_TBPackageIndex* package) override;
    // Clears every texture, then the client's unload.
    void Unload() override;

    // Builds the 24 vertices of the box (four a face) from the colour and the side v's.
    void SetupBoxVerts();

    int32_t fDeployLocation = 0;
    _TBVertexBuffer* fVertexBuffer = nullptr;
    uint32_t fSkyFlags = 0;
    float fSunAngleX = 0.0f;   // degrees
    float fSunAngleY = 45.0f;  // degrees
    float fGlareStrength = 1.0f;
    float fSunSize = 25.0f;    // screen units
    float fSideTopV = 0.0f;
    float fSideBottomV = 1.0f;
    float fSpinPeriod = 0.0f;  // seconds a turn; 0 for none
    uint8_t fColour[4] = {};   // red, green, blue, alpha
    uint32_t fFaceCRC[FSKYBOX_FACES] = {};
    _TBTexture* fFaceTexture[FSKYBOX_FACES] = {};
    uint32_t fSunCRC = 0;
    uint32_t fRingCRC = 0;
    _TBTexture* fRingTexture = nullptr;
    _TBTexture* fSunTexture = nullptr;
};
