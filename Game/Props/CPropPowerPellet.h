// The power pellet: the pick-up that gives the hero a power pill. It is not
// taken by touch (its body is out of the collision space): when the hero
// comes within 150 units horizontally and 200 vertically he chomps, the
// pellet flies into his mouth (state 5, the pull, closing in faster each
// frame) and is collected when it arrives. The classic pill scores 50.
// It draws itself as a camera-facing diamond that an alpha test dissolves
// as it fades. Most kinds are taken once; the classic one respawns.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Props/CCollectible.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"

class CBaseWorld;
class CPropGulpo;

class CPropPowerPellet : public CCollectible {
public:
    // Kept when gone, no collision reports, the polling bits for prop lighting.
    CPropPowerPellet();
    ~CPropPowerPellet() override = default;

    // The base's; the body out of the collision space on the first pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's frame, then the hero's approach (state 2) or the pull into his mouth (state 5).
    void Update() override;
    // By the main character or a maze character: the glow, and the pill for the hero.
    void Collected(int reason) override;
    // The diamond, facing the camera, while the pellet is not fully faded.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // A box of 60 each way.
    int CalculateBounds() override;
    // The base's record; the first child effect on while present and visible.
    void LoadNode(char** cursor) override;

    // The pill kind of the pellet's class (0 classic when it has none).
    int PillKind() const;
    // The alpha-test reference for the opacity: 127 - (int)(opacity x 64).
    static int AlphaReference(float opacity);
    // The four corners of the diamond around the centre, given the camera's right and up axes.
    void DiamondVertices(const float* centre, const float* right, const float* up, _TBPrimVertex* out) const;

    // The render states and the colour; once, from the game mode.
    static void GlobalInit();
    static void InitRenderStateBlock();
    // The glow template "FX_PowerPelletCollectNewGlow".
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);

    static TBRenderStateBlock ms_renderStateBlock;
    static uint32_t ms_colour;
    static CFWorldNode* ms_pCollectionEffect;

    float m_size = 56.568542f;
    float m_pullTime = 0.0f;
    int32_t m_eatSoundPlayed = 0;
    CSoundUser m_soundUser;
    float m_mouthOffset[4] = {0.0f, 50.0f, -50.0f, 1.0f};

private:
    // State 2: the hero close enough chomps and the pull begins.
    void WatchForHero();
    // State 5: one step toward the hero's mouth; collected on arrival.
    void Pull(CPropGulpo* hero);
    // The body and the second transform at the position.
    void PlaceAt(const float* position);
};
