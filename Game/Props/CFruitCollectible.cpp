/*
 * Runs the collectible fruit of the levels, with a maze fruit and a maze power-up beside it. At
 * load a fruit takes its kind, joins the manager's totals unless it lies in a maze sector, and
 * sets a callback that gives its actor the shiny render modes. When drawn it casts a ray down to
 * find the ground and puts a blob shadow there; collecting it feeds the HUD, the score and the
 * all-fruit unlock. The maze pick-ups instead check their lifetime and the hero's distance in
 * Update and report to the maze manager.
 */
#include "Props/CFruitCollectible.h"

#include <cmath>

#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "Props/CCollectiblesManager.h"
#include "Props/PickUpEffects.h"
#include "bActor/bActorShader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bShift.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

float g_COLLECTIBLE_SHADOW_DRAW_DIST = 2000.0f;
float g_COLLECTIBLE_SHADOW_MAX_SIZE = 80.0f;
float g_COLLECTIBLE_SHADOW_MIN_SIZE = 10.0f;
float g_FRUIT_MAX_SHADOW_HEIGHT = 1000.0f;

// Indexed by fruit kind, so the order must match the kinds; the last kind shares the first one's
// effect.
const char* const g_fruitCollectionEffectNames[FRUIT_KINDS] = {
    "FX_CherryCollectNewGlow", "FX_StrawberryCollectNewGlow", "FX_OrangeCollectNewGlow", "FX_AppleCollectNewGlow",
    "FX_MelonCollectNewGlow",  "FX_StarwispCollectNewGlow",   "FX_CherryCollectNewGlow",
};
// Covers kinds 0 to 4; Collected returns before the lookup for higher kinds.
const int g_fruitScores[5] = {100, 300, 500, 700, 1000};

CFWorldNode* CFruitCollectible::ms_pCollectionEffects[FRUIT_KINDS];
TBRenderStateBlock CFruitCollectible::ms_RenderStateBlock_Shadow;
// Only the first three values reach the decal: its alpha comes from ShadowAlpha.
const uint8_t CFruitCollectible::ms_shadowColour[4] = {100, 100, 100, 100};
_TBPrimVertex CFruitCollectible::ms_pShadowVerts[4];

namespace {

constexpr int kFruitScoredKinds = 5;
// Bits 0 to 13. The level mask is compared with this for equality, so a bit outside the range
// would keep the card locked.
constexpr uint32_t kFruitAllFruitMask = 0x3FFF;
constexpr unsigned char kFruitAllFruitCard = 4;
constexpr float kFruitPopUpSeconds = 1.0f;
constexpr float kFruitShadowRayLength = 1000.0f;
constexpr int kFruitShadowRayFlags = 0x107;
constexpr float kFruitShadowSizeHeight = 500.0f;
constexpr float kFruitShadowAlpha = 100.0f;
constexpr float kFruitShadowZBias = -0.1f;
constexpr uint32_t kFruitPollShadowFound = 0x8000000;
constexpr float kFruitShineSpecularPower = 0.25f;
constexpr int kFruitShineBlend = 6;
constexpr int kFruitShineColour = 127;
constexpr float kFruitMazeReachSq = 2500.0f;
constexpr float kFruitMazeFruitFade = 0.35f;

CCollectiblesManager* FruitManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCollectiblesManager : nullptr;
}

bool InMazeSector(const CFWorldNode* node)
{
    return node->fSector && node->fSector->fEntityClass &&
           node->fSector->fEntityClass->fId == FENTITYCLASSID_MAZESECTOR;
}

// The level's bits join the all-fruit mask; card 4 once every level's is in.
void MarkLevelAllFruit()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    const uint32_t mask =
        game->m_unlockables.U32(UNLOCK_WORD24) |
        AllFruitLevelBits(game->m_currentLevel, int(game->m_currentLevelInfo.m_levelId));
    game->m_unlockables.SetU32(UNLOCK_WORD24, mask);
    if (mask == kFruitAllFruitMask)
        game->UnlockCard(kFruitAllFruitCard);
}

// A maze pick-up's lifetime runs out: it fades over the length (0: gone next frame).
bool LifetimeOver(CCollectible* pickUp, float& lifetime, float fadeTimer)
{
    lifetime -= CFSystem::deltaTSeconds;
    if (lifetime > 0.0f)
        return false;
    // The state is set directly rather than through Collected, so a pick-up that times out gives
    // no points, and the maze Update methods pass over it from then on.
    pickUp->m_state = COLLECTIBLE_COLLECTED;
    pickUp->m_fadeTimer = fadeTimer;
    pickUp->m_fadeLength = kFruitMazeFruitFade;
    return true;
}

}   // namespace

uint32_t AllFruitLevelBits(int row, int levelId)
{
    // A level sets one bit, or two when its id is above 12: id 3 in row 3 gives bit 2, id 13 in
    // row 15 gives bits 12 and 13. The row must be large enough for the subtraction, as a negative
    // count would turn into a huge unsigned one.
    uint32_t bits = 0;
    if (levelId > 12)
        bits |= bkShiftLeft(1u, uint32_t(row - 3));
    bits |= bkShiftLeft(1u, uint32_t(levelId > 4 ? row - 2 : row - 1));
    return bits;
}

CFruitCollectible::CFruitCollectible()
{
    CMode_Game* game = CMode_Game::Get();
    m_pShadowTexture = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC("s1_world", 0), "T_BlobShadow"),
        game ? game->m_pLevelWorld : nullptr);
}

CFruitCollectible::~CFruitCollectible() { ReleaseGameClient(m_pShadowTexture); }

void CFruitCollectible::InitRenderStateBlock()
{
    bdInitRenderStateBlock(&ms_RenderStateBlock_Shadow);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_BLENDMODE, 3, 0);
}

void CFruitCollectible::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    // The templates are shared by all fruit, so this has to run before the first one is collected
    // in a level.
    for (int kind = 0; kind < FRUIT_KINDS; kind++)
        ms_pCollectionEffects[kind] = FindGlowTemplate(staticWorld, g_fruitCollectionEffectNames[kind]);
}

void CFruitCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    m_fruitKind = FruitKind();
    if (fActorResource)
        fActorResource->SetCallback(&CFruitCollectible::ActorCallback, this);
    CCollectiblesManager* manager = FruitManager();
    // Maze fruit stay out of the per-kind totals, and the range check keeps an unexpected kind
    // from writing outside the array.
    if (manager && !InMazeSector(this) && m_fruitKind >= 0 && m_fruitKind < FRUIT_KINDS)
        manager->m_fruitTotals[m_fruitKind]++;
}

void CFruitCollectible::ActorCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* fruit)
{
    if (reason == FRESOURCEREASON_REQUIREMENTLOADED && fruit)
        static_cast<CFruitCollectible*>(fruit)->SetRenderModes(1);
}

void CFruitCollectible::SetRenderModes(int on)
{
    if (!fActorResource)
        return;
    CCollectiblesManager* manager = FruitManager();
    CFRenderParms* parms = manager ? manager->m_pRenderParms : nullptr;
    // The parameters come from the manager and are shared, so each fruit writes the same values
    // into them. Without them, or when switched off, the resource is given none.
    if (on && parms) {
        parms->SetRenderMode_Normal(0);
        parms->SetRenderMode_EnvironmentMap(1, manager->m_pEnvMapTexture, kFruitShineBlend, kFruitShineColour, 0, 0);
        parms->SetRenderMode_None(2);
        fActorResource->SetRenderParms(parms);
    } else {
        fActorResource->SetRenderParms(nullptr);
    }
}

void CFruitCollectible::Collected(int reason)
{
    // With any other current character the fruit is left as it is, before the base class has done
    // anything.
    if (!NodeClassIs(CCharacterManager::CurrentCharacter(), FENTITYCLASSID_GULPO))
        return;
    CCollectible::Collected(reason);
    float screen[2] = {0.0f, 0.0f};
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform)
        bmVectorCopy(at, fTransform->fPosition);
    PickUpScreenPoint(at, screen);
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pHud)
        game->m_pHud->AddFruitToHUD(m_fruitKind, screen, 1.0f);
    // Kinds from 5 up stop after the HUD entry, as the score table has no place for them.
    if (m_fruitKind < 0 || m_fruitKind >= kFruitScoredKinds)
        return;
    CCollectiblesManager* manager = FruitManager();
    // Maze fruit are part of the total but aren't needed: with 50 in all and 10 of them in the
    // maze, the level is complete at 40.
    if (manager &&
        manager->m_collected[COLLECTIBLETYPE_FRUIT] == manager->m_totals[COLLECTIBLETYPE_FRUIT] - manager->m_mazeFruit)
        MarkLevelAllFruit();
    ScorePickUpPoints(g_fruitScores[m_fruitKind], screen, kFruitPopUpSeconds);
    if (!m_collected)
        return;
    if (fActorResource)
        fActorResource->SetRenderParms(nullptr);
    PlayCollectionGlow(ms_pCollectionEffects[m_fruitKind], this);
}

float CFruitCollectible::ShadowAlpha() const
{
    const float height = fTransform ? fTransform->fPosition[1] - m_shadowPoint[1] : 0.0f;
    // Fades in a straight line with height: 100 on the ground, 50 at 500 units up, 0 at 1000.
    return kFruitShadowAlpha * (1.0f - height / g_FRUIT_MAX_SHADOW_HEIGHT);
}

void CFruitCollectible::ShadowFound(const float* point, const float* normal)
{
    bmVectorCopy(m_shadowPoint, point);
    bmVectorCopy(m_shadowNormal, normal);
    m_shadowValid = 1;
    fPollingFlags |= kFruitPollShadowFound;
    const float h = fTransform ? (fTransform->fPosition[1] - point[1]) / kFruitShadowSizeHeight : 0.0f;
    // Shrinks from the largest size on the ground to the smallest at 500 units up; at 250 it is 80
    // * 0.5 + 10 * 0.5 = 45.
    m_shadowSize = g_COLLECTIBLE_SHADOW_MAX_SIZE * (1.0f - h) + g_COLLECTIBLE_SHADOW_MIN_SIZE * h;
    // Must come after the point and the valid flag are set, because the bounds then take in the
    // shadow.
    CalculateBounds();
}

int CFruitCollectible::ShadowRayCallback(_TBSimulation*, _TBBody*, const float*, const float*, _TBCollision* hits,
                                         int count, void* fruit)
{
    if (count >= 1 && fruit)
        static_cast<CFruitCollectible*>(fruit)->ShadowFound(hits[0].point, hits[0].normal);
    return 0;
}

void CFruitCollectible::CastShadowRay()
{
    _TBBody* body = GetMainBody();
    // Returns without clearing the request, so a fruit whose body isn't in a simulation yet tries
    // again at the next draw.
    if (!m_shadowRayNeeded || !body || !body->simulation || !fTransform)
        return;
    float from[4], down[4] = {0.0f, -kFruitShadowRayLength, 0.0f, 0.0f};
    bmVectorCopy(from, fTransform->fPosition);
    bcSimulationCheckRayCollisions(body->simulation, from, down, kFruitShadowRayFlags, &CFruitCollectible::ShadowRayCallback,
                                   this, 1, 0, 0, nullptr, nullptr);
    // One ray per request, hit or miss: the ground point is kept rather than looked for again each
    // frame.
    m_shadowRayNeeded = 0;
}

void CFruitCollectible::DrawShadow()
{
    // The camera distance is compared in squared form: 2000 * 2000 = 4000000.
    const float far = g_COLLECTIBLE_SHADOW_DRAW_DIST * g_COLLECTIBLE_SHADOW_DRAW_DIST;
    if (!m_shadowValid || !fTransform || !(fTransform->fCameraDistance < far))
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    bdSetRenderStateBlock(&ms_RenderStateBlock_Shadow);
    DrawDecal(m_shadowPoint, m_shadowNormal, m_shadowSize, ms_shadowColour[0], ms_shadowColour[1], ms_shadowColour[2],
              int(ShadowAlpha()), ms_pShadowVerts, 0.0f, 1.0f);
    bdSetTexture(0, m_pShadowTexture ? m_pShadowTexture->fTexture : nullptr);
    // The bias separates the decal from the ground it lies on, and goes back to 0 afterwards so
    // that later draws aren't shifted.
    bdSetZBias(kFruitShadowZBias);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, ms_pShadowVerts, 4);
    bdSetZBias(0.0f);
}

void CFruitCollectible::Render_Foreground(TFRoomViewInfo* view)
{
    if (m_state != COLLECTIBLE_UNCOLLECTIBLE && !m_collected) {
        // The shadow goes first because it sets its own render states, which the block below then
        // replaces for the fruit itself.
        CastShadowRay();
        DrawShadow();
    }
    bdSetRenderStateBlock(&ms_RenderStateBlock_CullCCW);
    CPropObjectBase::Render_Foreground(view);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CFruitCollectible::Render_Midground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&ms_RenderStateBlock_AlphaBlend);
    if (!m_collected) {
        CWorldNodeLight* light = CGameMode_World::s_pSpecularLight;
        if (light && light->fTransform) {
            float axes[4][4];
            bmQuatToMatrix(axes, light->fTransform->fOrientation);
            float against[4] = {-axes[2][0], -axes[2][1], -axes[2][2], 0.0f};
            baSetEnvTextureMatrixForSpecular(against, nullptr, kFruitShineSpecularPower);
        } else {
            // Without a light, the matrix left by an earlier draw must not carry over to this
            // fruit.
            baResetEnvTextureMatrix();
        }
    }
    CPropObjectBase::Render_Midground(view);
}

int CFruitCollectible::CalculateBounds()
{
    const int result = CFWorldNodeProp::CalculateBounds();
    if (!m_shadowValid || !fTransform)
        return result;
    // Bounds are relative to the node, so a fruit at height 300 over ground at 100 gets a lower
    // edge of -200. This keeps the shadow inside the fruit's bounds.
    fBounds.min[1] = m_shadowPoint[1] - fTransform->fPosition[1];
    float reach[3];
    // Takes the larger extent on each axis, so the radius reaches the farthest corner from the
    // node's origin; the largest scale then makes it hold under uneven scaling.
    for (int axis = 0; axis < 3; axis++)
        reach[axis] = std::fmax(std::fabs(fBounds.min[axis]), std::fabs(fBounds.max[axis]));
    const float scale = std::fmax(fTransform->fScale[0], std::fmax(fTransform->fScale[1], fTransform->fScale[2]));
    fBoundingRadius = std::sqrt(reach[0] * reach[0] + reach[1] * reach[1] + reach[2] * reach[2]) * scale;
    return result;
}

bool MazeHeroReaches(const CCollectible* pickUp)
{
    const CPropCharacter* c = CCharacterManager::CurrentCharacter();
    if (!NodeClassIs(c, FENTITYCLASSID_MAZEGULPO) || !c->fTransform || !pickUp->fTransform)
        return false;
    // Height is ignored, and the limit of 2500 stands for a reach of 50 units squared.
    const float dx = c->fTransform->fPosition[0] - pickUp->fTransform->fPosition[0];
    const float dz = c->fTransform->fPosition[2] - pickUp->fTransform->fPosition[2];
    return dx * dx + dz * dz < kFruitMazeReachSq;
}

void CMazeFruitCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CFruitCollectible::PostLoadFixup(world, pass);
    if (pass == 0)
        SetOpacity(0.0f);
}

void CMazeFruitCollectible::Update()
{
    CFruitCollectible::Update();
    // The order matters: the lifetime runs down only while the fruit is collectible, and one that
    // expires in this frame can no longer be eaten.
    if (m_state != COLLECTIBLE_COLLECTIBLE || LifetimeOver(this, m_lifetime, 0.0f) || !MazeHeroReaches(this))
        return;
    auto* hero = dynamic_cast<CPropMazeGulpo*>(CCharacterManager::CurrentCharacter());
    if (hero && hero->RespawningOrDead())
        return;
    if (hero)
        hero->Chomp();
    // The qualified call goes past CFruitCollectible::Collected, so its HUD entry, level score and
    // all-fruit check don't happen here; the maze manager is told instead.
    CCollectible::Collected(0);
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pMazeManager)
        game->m_pMazeManager->EatFruit(m_fruitKind);
    FinishFadingOut();
}

void CMazePowerUp::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    SetOpacity(0.0f);
    if (const auto* ec = dynamic_cast<const CECMazePowerUp*>(fEntityClass))
        m_powerUpKind = int32_t(ec->fPowerUpKind);
}

void CMazePowerUp::Update()
{
    CCollectible::Update();
    // Same order of tests as for the maze fruit, but an expired power-up is given a fade of 0.35
    // seconds, where a fruit gets 0.
    if (m_state != COLLECTIBLE_COLLECTIBLE || LifetimeOver(this, m_lifetime, kFruitMazeFruitFade) || !MazeHeroReaches(this))
        return;
    auto* hero = dynamic_cast<CPropMazeGulpo*>(CCharacterManager::CurrentCharacter());
    if (hero && hero->RespawningOrDead())
        return;
    if (hero)
        hero->Chomp();
    // Unlike the maze fruit, a power-up makes no Collected call before it is reported and removed.
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pMazeManager)
        game->m_pMazeManager->EatPowerUp(m_powerUpKind);
    FinishFadingOut();
}

CFWorldNode* NodeFactory_CFruitCollectible() { return new ("File", 0, BALLOC_GAME) CFruitCollectible; }
CFWorldNode* NodeFactory_CMazeFruitCollectible() { return new ("File", 0, BALLOC_GAME) CMazeFruitCollectible; }
CFWorldNode* NodeFactory_CMazePowerUp() { return new ("File", 0, BALLOC_GAME) CMazePowerUp; }
