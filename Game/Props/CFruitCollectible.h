// Fruit: the pick-ups that score 100 to 1000 points by kind, fly to the
// HUD and, when the last of a level's fruit is taken, mark the level in the
// all-fruit mask of the unlockables (collector card 4 once all fourteen
// bits are set). A fruit shines with the environment map while it can be
// taken and throws a blob shadow found by one ray down, drawn as a decal
// that shrinks and fades with the height.
//
// The maze's fruit and power-ups (3D maze levels) appear for a lifetime the
// maze gives them and are eaten by the maze hero within 50 units.
#pragma once
#include <cstdint>

#include "Props/CCollectible.h"
#include "bDisplay/bPrimitive.h"

class CBaseWorld;
class CFTextureResource;
struct _TBBody;
struct _TBCollision;
enum EFResourceClientReason : int;
class CFResourceClient;

extern float g_COLLECTIBLE_SHADOW_DRAW_DIST;
extern float g_COLLECTIBLE_SHADOW_MAX_SIZE;
extern float g_COLLECTIBLE_SHADOW_MIN_SIZE;
extern float g_FRUIT_MAX_SHADOW_HEIGHT;

// The fruit kinds 0 to 6; 5 and 6 score nothing and mark nothing.
constexpr int FRUIT_KINDS = 7;
extern const char* const g_fruitCollectionEffectNames[FRUIT_KINDS];
extern const int g_fruitScores[5];

// The all-fruit mask's bits for the level row and id (a level above 12 sets two, a row below 3 may set none).
uint32_t AllFruitLevelBits(int row, int levelId);

class CFruitCollectible : public CCollectible {
public:
    // The blob shadow's texture client.
    CFruitCollectible();
    ~CFruitCollectible() override;

    // Pass 0: the kind, the actor's shine once it loads, the fruit counted unless in a maze.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Only the hero takes fruit: the HUD, the score, the all-fruit mask and the glow.
    void Collected(int reason) override;
    // The shadow (found once, drawn near the camera), then the prop.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The shine follows the specular light; the prop in the alpha-blend states.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The prop's, lowered to the shadow when there is one.
    int CalculateBounds() override;

    // The shine on (1) or off (0).
    void SetRenderModes(int on);

    // The glow templates by kind (kind 6 shares the cherry's).
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);
    // The shadow's render states; once, with the pick-ups' others.
    static void InitRenderStateBlock();

    static CFWorldNode* ms_pCollectionEffects[FRUIT_KINDS];
    static TBRenderStateBlock ms_RenderStateBlock_Shadow;
    static const uint8_t ms_shadowColour[4];
    static _TBPrimVertex ms_pShadowVerts[4];

    CFTextureResource* m_pShadowTexture = nullptr;
    int32_t m_shadowRayNeeded = 1;
    int32_t m_shadowValid = 0;
    float m_shadowPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_shadowNormal[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float m_shadowSize = 0.0f;
    int32_t m_fruitKind = 0;

    // The shadow's alpha for the fruit's height above the hit (0 at 1000 and above).
    float ShadowAlpha() const;
    // Stores the ground hit: point, normal, size and bounds.
    void ShadowFound(const float* point, const float* normal);

private:
    void CastShadowRay();
    void DrawShadow();
    static int ShadowRayCallback(struct _TBSimulation* simulation, _TBBody* body, const float* start,
                                 const float* end, _TBCollision* hits, int count, void* fruit);
    static void ActorCallback(EFResourceClientReason reason, CFResourceClient* client, CFResourceClient* requirement,
                              void* fruit);
};

// A fruit of the 3D maze: invisible until the maze shows it, gone when its lifetime runs out.
class CMazeFruitCollectible : public CFruitCollectible {
public:
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // In state 2: the lifetime, or eaten by the maze hero within 50 units.
    void Update() override;

    float m_lifetime = 0.0f;   // seconds; the maze sets it
};

// A power-up of the 3D maze (not counted): fades out when its lifetime runs out.
class CMazePowerUp : public CCollectible {
public:
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // In state 2: the lifetime, or eaten by a maze hero who is neither respawning nor dead.
    void Update() override;

    int32_t m_powerUpKind = 0;
    float m_lifetime = 0.0f;   // seconds; the maze sets it
};

// Whether the maze hero is the current character and within 50 units horizontally of the pick-up.
bool MazeHeroReaches(const CCollectible* pickUp);
