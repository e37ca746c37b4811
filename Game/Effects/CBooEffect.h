// The boo: a scare cone made visible and made to act. Discs leave the apex
// at a steady rate and travel down the cone, growing and fading towards the
// end alpha, over an optional translucent rippled cone mesh; a damage volume
// (CBoo) follows the leading disc and hurts every simulated prop whose body
// it touches, once per restart.
//
// The apex is the node's position and the axis its local Z axis. The node's
// scale is forced to (end radius, end radius, length), so discs and cone are
// built in a unit cone and drawn through the effect matrix. A disc's travel
// fraction t runs from 0 at the apex to 1 at the far end; the volume's
// length is the oldest disc's t times the cone's length.
//
// The discs draw as camera-turned quads through the level world's shared
// vertex buffer; the cone mesh has a vertex buffer of its own, built at the
// first draw and re-faded every draw.
#pragma once
#include <cstdint>
#include <vector>

#include "Framework/Player/SDamage.h"
#include "bDisplay/bRenderState.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECBooEffect;
class CFWorldNode;
class CLoopArray;
struct _TBVertexBuffer;

// One disc of the ring.
struct SBooDisc {
    float age;    // seconds
    float t;      // travel fraction, 0 to 1
    float spin;   // texture angle, radians
};
static_assert(sizeof(SBooDisc) == 12);

// The damage volume: an elliptical cone along the transform's Z axis,
// padded by each body's radius.
class CBoo : public CFTransform {
public:
    // Orientation enabled; no length; damage type 0 from no source.
    CBoo();

    // The bound from the current shape, then, with a length, every enabled
    // simulated prop of the level world's loaded sectors not hit since the
    // last Restart and inside the cone is damaged once.
    void Update();
    // Whether a sphere of radius r at the world point meets the cone.
    bool IsPointWithinBoo(const float* point, float r) const;
    // The matrices refreshed from the transform.
    void RefreshMatrices();
    // Forgets every node hit, so each can be hit again.
    void Restart() { m_hit.clear(); }
    // Whether the node has been hit since the last Restart.
    bool WasHit(const CFWorldNode* node) const;

    float m_startRadius[2] = {};
    float m_endRadius[2] = {};
    float m_length = 0.0f;
    float m_boundCentre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_boundRadiusSquared = 0.0f;
    SDamage m_damage{};
    int32_t m_reversed = 0;
    float m_matrix[4][4];
    float m_inverse[4][4];
    std::vector<const CFWorldNode*> m_hit;   // every node hit since the last Restart, in address order
};

class CBooEffect : public CFWorldNodeEffect {
public:
    // The effect's; polled 0x08000000; idle and lingering.
    CBooEffect();
    // Destroys the cone buffer and frees the ring and the volume.
    ~CBooEffect() override;
    // The scale from the class before the effect's first pass; after it the
    // ring, the end alpha, the volume and the cone buffer.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Emits, travels and drops discs, moves the volume, then the effect's Update.
    void Update() override;
    // PrepareToStart, then the effect's.
    void Reset() override;
    // The discs (and the cone), while there are any.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The effect matrix, its inverse and the axis from the node transform.
    void InitAttachment();
    // The attachment; the volume back at the apex with its hits forgotten; a disc at the next update.
    void PrepareToStart();
    // Writes the cone mesh's rings into its buffer.
    void InitCone();
    // Fades the cone's vertices around the live discs.
    void PrepCone();

    // Fills both class-wide render-state blocks.
    static void InitRenderStateBlocks(int discAlpha);

    struct SGlobalSettings {
        float discFadeInTime;   // seconds
        float discSpinSpeed;    // radians per second
    };
    static SGlobalSettings ms_globalSettings;
    static TBRenderStateBlock ms_renderStateBlock_disc;
    static TBRenderStateBlock ms_renderStateBlock_cone;

    CLoopArray* m_pDiscs = nullptr;
    float m_interval = 0.0f;    // seconds between discs; 0 emits none
    float m_countdown = 0.0f;
    float m_travelTime = 0.0f;  // seconds from apex to end; 0 emits none
    float m_effectMatrix[4][4];
    float m_inverseMatrix[4][4];
    float m_axisMidpoint[3] = {};
    float m_axis[4] = {};
    float m_spacing = 0.0f;
    float m_startRatio = 0.0f;
    int32_t m_endAlpha = 0;
    _TBVertexBuffer* m_pConeBuffer = nullptr;
    int32_t m_coneVertexCount = 0;
    int32_t m_coneRingCount = 0;
    int32_t m_coneBuildPending = 0;
    CBoo* m_pBoo = nullptr;
    int32_t m_attached = 0;

private:
    const CECBooEffect* Settings() const;
    // The disc quads, oldest first, from the shared buffer.
    void DrawDiscs(const CECBooEffect& settings);
};
