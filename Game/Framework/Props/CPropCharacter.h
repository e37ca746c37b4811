// The character base: every character (the playable ones, non-player
// characters, enemies and bosses, maze and race characters) is a simulated
// prop with, in addition:
//
//  - a queued state machine (an enemy's for a Master Enemy class), made on
//    the first fix-up pass and updated each frame unless held;
//  - a blob shadow: a soft disc ("T_BlobShadow" of the static world's
//    package "s1_world") laid as a decal where a ray cast down from the
//    character first meets a prop, smaller and fainter the further below;
//  - a sound user for foot steps and voices; foot steps sound only while the
//    character stands on something;
//  - lip sync on two actor nodes the class names;
//  - activation and deactivation, and cutscene bookkeeping.
//
// The character manager writes two of its words: the inactive flag (set
// while another character has control) and the state-machine hold (set while
// the hint camera has the camera's controls).
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"

class CFTextureResource;
class CStateManager;
struct _TFNodeInstancePtr;

enum EPSEFootType : int32_t {
    FOOTTYPE_LEFT = 0,
    FOOTTYPE_RIGHT = 1,
    FOOTTYPE_COUNT = 2,
};

// The share of an upward speed DampVerticalVelocity takes away.
extern float g_PLAYERVERTICALDAMPING;

class CPropCharacter : public CPropObjectBase {
public:
    // The shadow texture's client registered; shadow state blocks set up; every flag 0.
    CPropCharacter();
    // The shadow texture let go, the state manager deleted, then the sound user and the base.
    ~CPropCharacter() override;

    // The engine simulation object's.
    void ParseNode(CFMode_World* world) override;
    // The base's; on pass 0 the state manager, transform, size, lip-sync nodes and shadow size.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's update, then the state machine unless held.
    void Update() override;
    // No texture; the base's mid-ground, then the states' drawing.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The character's render states, the base's foreground, the states' translucent drawing, the blob shadow.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Always a queue wrapper.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // The base's record; in a cutscene, noting whether the node was disabled.
    void EnterCutScene(sCutsceneSaveData* record, const float* position, int n) override;
    // Out of the cutscene.
    void ExitCutScene(sCutsceneSaveData* record) override;

    // Active again: enabled and shown.
    virtual void ActivateCharacter();
    // Deactivated: disabled and hidden.
    virtual void DeactivateCharacter();
    // The audio manager's lip sync on the two lip-sync nodes with the class's angles.
    virtual void StartLipSync(unsigned int lipSyncCrc);
    // The foot's sound at the node heard within a to b, while standing.
    virtual void FootStep(EPSEFootType foot, float a, float b);

    // 1 when the queue's current entry (or, on a tree, a node) plays a segment of that name or type.
    int IsAnimSegOrTypePlaying(unsigned int crc);
    // Casts the ray from start to end through the sector's simulation; whether a prop below was hit.
    int RayCastCheck(float* start, float* end, unsigned int flags);
    // The ray's callback: keeps the highest hit of a prop (or any mesh); 0, so the cast goes on.
    static int RayCollisionCallback(_TBSimulation* simulation, _TBBody* body, const float* start, const float* vector,
                                    _TBCollision* hits, int count, void* character);
    // Damps the other character's body while it moves upwards.
    void DampVerticalVelocity(CPropCharacter* other);

    float m_radius = 0.0f;
    float m_height = 0.0f;
    float m_groundHeight = 0.0f;
    int32_t m_inCutscene = 0;
    int32_t m_disabledAtCutsceneEntry = 0;
    int32_t m_shadowOn = 0;
    int32_t m_rayHitFound = 0;
    float m_shadowRange = 2000.0f;
    uint32_t m_shadowColour[3] = {90, 90, 90};
    uint32_t m_shadowBlend = 3;
    float m_shadowSize = 0.0f;
    float m_rayHitTime = 10000.0f;
    TBVector m_rayHitPoint = {0.0f, -1e8f, 0.0f, 1.0f};
    TBVector m_rayHitNormal = {0.0f, 1.0f, 0.0f, 1.0f};
    uint32_t m_footStepSounds[FOOTTYPE_COUNT] = {};
    _TBPrimVertex m_shadowVertices[4] = {};
    CFTextureResource* m_pShadowTexture = nullptr;
    TBRenderStateBlock m_renderStateBlock;
    CStateManager* m_pStateManager = nullptr;
    _TFNodeInstancePtr* m_pLipSyncNodes[2] = {};
    CSoundUser m_soundUser;
    int32_t m_inactive = 0;
    int32_t m_stateMachineHeld = 0;

    static TBRenderStateBlock ms_RenderStateBlock_Shadow;

private:
    // The blob shadow under the character, when the camera is near and a prop lies below.
    void DrawBlobShadow();
};
