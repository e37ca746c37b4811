// The spectral portal: a disc in a wall or floor that opens with a flash,
// shows a rim of light, a textured opening and a long spiralling tunnel
// that seems to recede behind the disc, and closes again with a second
// flash. Spectral hunters use it as their door: up to three are held in the
// vortex while they enter, spawners ask where the tunnel's far end lies and
// the hunters' entry asks for points along it.
//
// The tunnel is one unit vortex shared by every portal (six turns from a
// point at depth 1 to a ring of radius 1.2 at the mouth), scaled to the
// portal, bent by gradient noise that grows with depth, and flattened onto
// the disc along the lines of sight, so that on screen it lies behind the
// wall. Opening takes 0.4 s: the flash rises for 0.15 s, then dies while
// the disc opens; closing plays the same curve backwards. The on/off state
// goes into checkpoints.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Effects/CEffect.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/frLightingRig.h"

class CECPortalEffect;
class CFSoundResource;
class CSpectralHunter;
struct _TBRenderTarget;
struct _TBVertexBuffer;

constexpr int PORTAL_SLOTS = 3;
constexpr int PORTAL_VORTEX_VERTICES = 128;
constexpr int PORTAL_VORTEX_PAIRS = PORTAL_VORTEX_VERTICES / 2;

// The class-wide tuning of every portal.
struct SPortalGlobalSettings {
    float unused0;
    float tunnelLengthFactor;   // the tunnel's length over the portal's size
    float vortexTextureSpan;    // texture repeats along the tunnel
    float vortexScrollSpeed;    // texture units a second
    float curveAmplitude;       // the bend's size over the portal's size
    float noiseScale;
    float noisePhaseSpeed;      // a second
    float unused7;
    float unused8;
    float openingRotationSpeed;   // radians a second
    int32_t unused10;
    float fadeStart;   // screen size below which the tunnel is gone
    float fadeWidth;   // over which it fades in
    int32_t debugRimColour;
    int32_t offscreenAllowed;
    int32_t offscreenAlways;
    int32_t projectVortex;
    int32_t drawVortex;
    int32_t debugSphere;
};

class CPortalEffect : public CEffect {
public:
    // Finishes by itself; polled in the foreground; no loop sound or opening buffer yet.
    CPortalEffect();
    // Stops the loop sound and destroys the opening buffer.
    ~CPortalEffect() override;
    // The effect's fix-up; on pass 0 the matrix, plane, random phases, size, state and loop sound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Turns and scrolls, the open and close ramp, the effect's Update, the hum's pitch.
    void Update() override;
    // Rim, disc, tunnel and flash.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Not drawn below a screen size of 0.03; else the advanced node's test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // Switches on (1) or off, as the checkpoint recorded.
    void LoadNode(char** cursor) override;
    // Writes 0 while stopping, else whether the node is enabled; 1.
    int SaveNode(char** cursor) override;

    // The unit vortex, then the off-screen target and its info.
    static void GlobalInit();
    // Keeps the off-screen target made (null: it could not be made) and its info.
    static void TakeRenderTarget(_TBRenderTarget* target);
    // Deletes the off-screen target.
    static void GlobalShutdown();
    // The unit vortex's 128 vertices and 64 texture coordinates.
    static void PrecalculateVortex();
    // The unit vertex's weight of the far end's colour, 0 to 65536 (kept in its fourth word).
    static int32_t VertexWeight(int vertex);
    // Opening: the start sound; stopping: the end sound, and the hero's pill of type 0 ends.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);

    // Holds the hunter in the last free slot; 1, or 0 when all three are taken.
    int AddEnemyToVortex(CSpectralHunter* hunter);
    // Frees the hunter's slot; 1, or 0 when no slot holds it.
    int RemoveEnemyFromVortex(CSpectralHunter* hunter);
    // The far end of the tunnel in world space.
    void GetSpawnPosition(float* out);
    // The point at the progress (0 far end, 1 mouth) in world space, with
    // whether it lies in the tunnel and whether it has gone out through the
    // mouth (within an avoidance outline above the portal, when there is one).
    void GetTunnelPosition(float* out, float progress, float margin, int* inTunnel, int* throughMouth);
    // The class's mouth colour made additive; the node's colour.
    TFColour* ReceiveZizidedoUpdate();
    // Bends the point in portal space by the noise, more the deeper it lies.
    void ApplyVortexCurve(float* p);

    // The 4-vertex opening buffer at full size, made when missing.
    void InitOpeningVB();
    // The band of light round the disc's edge, brightest at its silhouette.
    void DrawRim();
    // The tunnel through the flattening matrix, projected and drawn as one strip; 1.
    int DrawVortex(float (*matrix)[4]);
    // The camera-facing flash quad.
    void DrawFlash();
    // Off-screen drawing (unused by the shipped settings): a viewport of
    // the target about the projected centre; 0 when there is no target.
    int PrepareForOffscreenRendering();
    // Back to the screen's viewport and the quad the target is drawn on.
    void FinishedOffscreenRendering();

    static const SPortalGlobalSettings ms_globalSettings;
    static float ms_sourceVertPositions[PORTAL_VORTEX_VERTICES][4];
    static float ms_sourceVertUs[PORTAL_VORTEX_PAIRS];
    static _TBRenderTarget* ms_pOffscreenRenderTarget;
    static int32_t ms_offscreenRenderTargetInfo[4];
    static int32_t ms_viewportInfoCopy[4];

    TBMatrix m_portalMatrix;
    float m_rimTextureOffset = 0.0f;
    float m_portalPlane[4] = {};
    _TBVertexBuffer* m_pOpeningVB = nullptr;
    float m_openingTextureAngle = 0.0f;
    float m_rimPhase = 0.0f;
    int32_t m_openingRebuildCount = 0;
    float m_vortexScroll = 0.0f;
    float m_noiseOffsetX = 0.0f;
    float m_noiseOffsetY = 0.0f;
    float m_noisePhase = 0.0f;
    TFColour m_mouthColour = {};
    CSpectralHunter* m_pVortexSlots[PORTAL_SLOTS] = {};
    int32_t m_occupiedSlots = 0;
    float m_offscreenQuad[4][4] = {};   // the off-screen variant's screen quad
    int32_t m_offscreenViewport[4] = {};
    int32_t m_cameraInFront = 0;
    int32_t m_opening = 0;
    float m_timer = 0.0f;
    float m_openness = 0.0f;
    float m_flash = 0.0f;
    float m_currentRadius = 0.0f;
    float m_screenSize = 0.0f;
    int32_t m_fade = 0;
    CSoundUser m_sound;
    CFSoundResource* m_pLoopSound = nullptr;
    CFSoundContext* m_pLoopSoundContext = nullptr;   // the level world's context that owns the loop
    float m_size = 0.0f;   // portalSize times the node's scale

private:
    CECPortalEffect* Settings() const;
    // The point (0, 0, z) of portal space, bent and taken into world space.
    void TunnelPoint(float* out, float z);
    // The loop sound, made once the level's sound context is current.
    void CreateLoopSound();
    // The ramp of the open and close curve at the timer.
    void Ramp();
};
