// Props worn on a character's actor node (face parts, hats): simple props
// that look like part of their wearer. They take over its specular
// environment matrix, the hero's chrome tint and his yellow lights, a
// ghost's ambient light, and its lighting rig, which the wearer owns (the
// destructor lets the link go). They are moved by their parent and never
// updated themselves. CPropEyeAttachment draws with a render-state block of
// its own and turns culling off after the draw (late reset) or before it.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropBase.h"
#include "bDisplay/bRenderState.h"

// Actor kinds of the attachment's class.
enum : uint32_t {
    ATTACHMENTACTOR_QUEUE = 1,
    ATTACHMENTACTOR_TREE = 2,
};

class CPropAttachment : public CPropBase {
public:
    // Lets the wearer's lighting rig go, so that only the wearer frees it.
    ~CPropAttachment() override;

    // The engine advanced node's fix-up; then no per-frame update.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Drawn with the wearer's matrix, chrome tint and lights (see the source).
    void Render_Midground(TFRoomViewInfo* view) override;
    // Drawn with the wearer's matrix and lights, and a ghost's ambient light.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // A queue actor (kind 1), a tree actor (kind 2) or a plain actor.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;

    // Keeps the wearer's specular environment matrix (null: none); the wearer keeps the matrix.
    void SetSpecularEnvMatrix(float (*matrix)[4][4]);

    float (*m_pSpecularEnvMatrix)[4][4] = nullptr;
    int32_t m_yellowLights = 0;

private:
    // Steps around a draw: the matrix and lights before, the lights back after.
    void BeginDraw();
    void EndDraw();
};

class CPropEyeAttachment : public CPropAttachment {
public:
    // Sets the eye block, culling off before or after the attachment's draw, fog on.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;

    int32_t m_lateReset = 1;

    // Lighting and alpha blending on, blend mode normal, culling on.
    static TBRenderStateBlock ms_RenderStateBlock_EyeAttachment;

private:
    void RenderEye(TFRoomViewInfo* view, bool foreground);
};
