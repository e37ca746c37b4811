// Front-end meshes: an animated 3D actor shown inside a screen rectangle, as
// a picture overlay would show a picture.
//
// A front-end mesh is the engine's mesh overlay with a widget number, a scale,
// a spin about its vertical axis at a set speed, a fade, and an optional
// clear of the depth buffer before it draws (for screens that draw it over a
// scene). An actor that needs an animation set gets one registered with the
// mesh's other clients. A collectible mesh stands for a pick-up: it carries
// the collectible type and the string keys of the item's short and long
// descriptions, which the shop, the item ring and the HUD's flying pick-ups
// read; the front-end manager files them in its object bank. A collector
// card is an icon (CIcon.h) sized as a card, with a caption that shows and
// hides with it.
#pragma once
#include <cstdint>

#include "FrontEnd/CIcon.h"
#include "frRuntime/CFWorldNodeMeshOverlay.h"

class CFAnimationResource;
class CFTextureResource;
class CFrontEnd_TextureBox;
class CFWorldNodeStringOverlay;
struct TFColour;

// The far and near planes of a front-end mesh's own camera.
constexpr float FRONTENDMESH_FAR = 50000.0f;
constexpr float FRONTENDMESH_NEAR = 20.0f;

class CFrontEnd_Mesh : public CFWorldNodeMeshOverlay {
public:
    // The mesh overlay's clients, then an animation set for an actor that needs one.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // The animation set with the other clients.
    void UnregisterResourceClients() override;
    // The node's fix-up; after pass 0 the widget number, vector and scale, no spin; out of the passes.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The node's update; a rotating mesh turns by its speed, within 0 to 360 degrees.
    void Update() override;
    // Depth tested and written, lit; the depth cleared first when asked; then BaseRender.
    void Render() override;

    // Scaled by the scale at once; the camera's planes; no clear.
    virtual void Init();
    virtual int GetSaveSize() const { return 1; }
    // The visible flag as a byte; 1.
    virtual int SaveSettings(unsigned char* block) const;
    // The visible flag back, nothing else changed; 1.
    virtual int LoadSettings(const unsigned char* block);

    // The box cut to the display, then the actor drawn centred in it, turned about y.
    void BaseRender();
    int GetID() const { return m_widgetId; }
    // The visible flag; polling and the shown bit follow it.
    void SetVisible(bool visible);
    // Stored and applied at once.
    void SetScale(float scale);
    void SetRotating(uint8_t rotating) { m_rotating = rotating != 0; }
    // Degrees a second.
    void SetRotateSpeed(float speed) { m_rotateSpeed = speed; }
    // The actor's opacity, alpha / 127.
    void SetAlphaValue(uint8_t alpha);

    int32_t m_widgetId = 0;
    int32_t m_visible = 0;
    float m_vector[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_scale = 0.0f;
    float m_spinAngle = 0.0f;   // degrees
    int32_t m_rotating = 0;
    float m_rotateSpeed = 0.0f;
    uint8_t m_clipToBox = 0;    // the shop's copies clear it
    uint8_t m_clear = 0;        // clear the depth buffer before drawing
    CFAnimationResource* m_pAnimation = nullptr;
};

class CCollectibleMesh : public CFrontEnd_Mesh {
public:
    // The mesh's; after pass 0 the type and the two description keys.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The mesh's, and the description key again from the record.
    void Init() override;

    int GetCollectibleType() const { return m_collectibleType; }
    unsigned int GetDescriptionCRC() const { return m_descriptionCrc; }
    unsigned int GetLongDescriptionCRC() const { return m_longDescriptionCrc; }

    int32_t m_collectibleType = 0;
    uint32_t m_descriptionCrc = 0;
    uint32_t m_longDescriptionCrc = 0;
};

// A card's size in the cards screen.
constexpr float COLLECTORSCARD_WIDTH = 72.0f;
constexpr float COLLECTORSCARD_HEIGHT = 96.0f;

class CCollectorsCard : public CIcon {
public:
    // The icon's; after pass 0 no picture, caption or texture, the colour 127 each.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The icon's; a picture box hidden; the caption's shown bit follows.
    void SetVisible(bool visible) override;

    // Card size; keeps the caption and the texture (the picture, colour and two values are not used).
    void InitCard(CFrontEnd_TextureBox* picture, TFColour* colour, CFWorldNodeStringOverlay* caption,
                  CFTextureResource* texture, float, float);

    CFrontEnd_TextureBox* m_pPicture = nullptr;
    uint8_t m_colour[4] = {};
    CFWorldNodeStringOverlay* m_pCaption = nullptr;
    CFTextureResource* m_pTexture = nullptr;
};
