// The ghost glow: on each named node of a character's actor, two additive
// camera-facing diamonds (one per layer) spinning in the screen plane and
// pulsing in size; neighbouring nodes spin opposite ways. Seen edge-on, the
// diamonds are pressed toward the camera-facing plane through the actor's
// reference node. The character hands it the actor, its glow nodes and its
// reference node (Setnodes) and names itself the owner; the glow draws only
// while its owner is shown.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

class CECGhostGlow;
class CFActorResource;
struct _TFNodeInstancePtr;
struct _TBTexture;

// One glow node of the caller's table.
struct SGlowNodeInfo {
    char name[32];
    float size[2];   // per layer; the diamond's half-diagonal is (size + pulse) x 100
};

class CGhostGlow : public CFWorldNodeEffect {
public:
    // Polled 0x88800000, not 0x01000000; no nodes, no owner.
    CGhostGlow();
    // Frees the node arrays.
    ~CGhostGlow() override;
    // The effect's; on the first pass the textures and rates from the class; the owner is cleared.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Idle without a shown owner; spins, node positions and pulses, then the effect's Update.
    void Update() override;
    // The diamonds of both layers on every glow node.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The actor, its glow nodes (count of the table) and reference node; the arrays made again.
    void Setnodes(CFActorResource* actor, SGlowNodeInfo* table, int count, _TFNodeInstancePtr* reference);
    // The node whose shown flag the glow follows.
    void SetFlareNode(CFWorldNode* node);
    // A diamond's four corners about p (side and up of half-diagonal h), each
    // pressed toward the plane through the reference with normal toCam by 1 - facing.
    static void DiamondCorners(const float* p, const float* side, const float* up, float h, const float* reference,
                               const float* toCam, float facing, float corners[4][4]);

    float m_angle[2][2] = {};   // [direction][layer]
    float m_spinRate[2] = {};
    float m_pulseRate[2] = {};
    float m_pulseSize[2] = {};
    float m_pulsePhase[2] = {};
    CFActorResource* m_pActor = nullptr;
    _TFNodeInstancePtr** m_ppNodes = nullptr;
    _TFNodeInstancePtr* m_pReferenceNode = nullptr;
    float (*m_pPositions)[4] = nullptr;
    _TBTexture* m_pTexture[2] = {};
    CECGhostGlow* m_pSettings = nullptr;
    float m_side[2][2][4] = {};   // [node parity][layer]
    SGlowNodeInfo* m_pTable = nullptr;
    int32_t m_nodeCount = 0;
    CFWorldNode* m_pOwner = nullptr;

private:
    // Frees the node arrays.
    void FreeNodes();
};
