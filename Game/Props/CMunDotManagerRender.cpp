// Drawing the rooms' dots: sprites and shadows written into the two shared
// buffers by every room seen, drawn once after all of them.
#include <cmath>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// These limits are squared so they compare directly with bmVectorSquaredDistance and need no
// square root. The fades are therefore linear in squared distance, not in distance.
constexpr float MINSHADOWDISTSQUARED = 1500.0f * 1500.0f;
constexpr float MAXSHADOWDISTSQUARED = 2000.0f * 2000.0f;
constexpr float MINMUNDOTDISTSQUARED = 5000.0f * 5000.0f;
constexpr float MAXMUNDOTDISTSQUARED = 5500.0f * 5500.0f;
const float SHADOWDISTDIFFSQUARED = MAXSHADOWDISTSQUARED - MINSHADOWDISTSQUARED;
const float MUNDOTDISTDIFFSQUARED = MAXMUNDOTDISTSQUARED - MINMUNDOTDISTSQUARED;

constexpr float kShadowSize = 16.0f;
constexpr float kShadowAlpha = 90.0f;
constexpr float kShadowZBias = -0.01f;
constexpr float kHeroDotSize = 12.0f;
constexpr float kGhostDotSize = 24.0f;
constexpr int kHeroColour[4] = {127, 127, 127, 127};
constexpr int kFirstChainColour[4] = {127, 0, 0, 127};
constexpr int kGhostColour[4] = {60, 120, 120, 32};
constexpr int kSpentAlpha = 64;
constexpr float kDotBobHeight = 15.000001f;
constexpr float kPhaseRate = 2.75f;

// 1 below the near distance, falling to 0 at the far one.
float DistanceFade(float d2, float nearSquared, float span)
{
    // There is no lower clamp, so callers must first drop whatever lies at or beyond the far
    // distance, or the alpha would turn negative. For a dot 5250 units away, (27562500 - 25000000)
    // / 5250000 is about 0.49, which leaves a fade of about 0.51.
    return d2 < nearSquared ? 1.0f : 1.0f - (d2 - nearSquared) / span;
}

_TBTexture* TextureOf(CFTextureResource* resource) { return resource ? resource->fTexture : nullptr; }

bool IsSpentChainDot(const CMunDotManager::SMunDot* dot)
{
    return (dot->flags & MUNDOT_CHAIN) && dot->spline && dot->spline->m_spent;
}

// Normal and spent are exact opposites, so the hero's two passes together take each dot once. A
// dot taken by both would be written twice and its bob phase advanced twice.
bool PassTakes(EMunDotRenderPasses pass, const CMunDotManager::SMunDot* dot)
{
    switch (pass) {
    case MUNDOTPASS_GHOST:
        return true;
    case MUNDOTPASS_SPENT:
        return IsSpentChainDot(dot);
    default:
        return !IsSpentChainDot(dot);
    }
}

}   // namespace

// RenderAlpha picks size and colour by this answer and RenderAllDots picks texture and render
// state, so it must not change between the two within a frame.
bool MunDotsSeenAsHero()
{
    CMode_Game* game = CMode_Game::Get();
    if (game && (game->m_gameFlags & GAMEFLAG_CUTSCENE))
        return true;
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    return NodeClassIs(character, FENTITYCLASSID_GULPO) || NodeClassIs(character, FENTITYCLASSID_MAZEGULPO) ||
           NodeClassIs(character, FENTITYCLASSID_MAZEGHOST);
}

void CMunDotManager::Render() {}

void CMunDotManager::RenderAlpha()
{
    // The restart comes before the early return, so that a room without dots can also be the one
    // that clears last frame's counts. Otherwise RenderAllDots could draw old vertices again.
    if (ms_frameFlip != bFlipCount) {
        ms_firstFreeVert = ms_firstFreeShadowVert = 0;
        ms_frameFlip = bFlipCount;
    }
    if (m_dotCount == 0 || !m_pVertexBuffer || !m_pShadowVertexBuffer)
        return;
    float camera[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (CFTransform* view = fCurrentCamera ? fCurrentCamera->GetTransform() : nullptr)
        bmVectorCopy(camera, view->fPosition);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);

    // The first room to draw takes the lock and later rooms reuse the pointer, each writing on
    // from the shared count. RenderAllDots unlocks the buffer and nulls the pointer, so it must
    // run after the last room.
    if (!ms_pShadowVertex)
        ms_pShadowVertex = static_cast<_TBPrimVertex*>(bdVertexBufferLock(ms_pShadowVertexBuffer, 0));
    if (!ms_pShadowVertex) {
        bkPrintf("CMunDotManager::Render - Could not lock mundot shadow vertex buffer\n");
        return;
    }
    DrawShadows(camera);

    if (!ms_pDotVertex)
        ms_pDotVertex = static_cast<_TBPrimVertex2D*>(bdVertexBufferLock(ms_pVertexBuffer, 0));
    if (!ms_pDotVertex) {
        bkPrintf("CMunDotManager::Render - Could not lock mundot vertex buffer\n");
        return;
    }
    bdSetIdentityObjectMatrix();
    if (!MunDotsSeenAsHero()) {
        DrawMunDots(MUNDOTPASS_GHOST, kGhostDotSize, kGhostColour, kGhostColour, camera);
    } else {
        // Only the hero's passes reset the rotation; the ghost pass draws with whatever the field
        // holds.
        m_spriteRotation = 0.0f;
        DrawMunDots(MUNDOTPASS_NORMAL, kHeroDotSize, kHeroColour, kFirstChainColour, camera);
        const int spent[4] = {kHeroColour[0], kHeroColour[1], kHeroColour[2], kSpentAlpha};
        const int spentFirst[4] = {kFirstChainColour[0], kFirstChainColour[1], kFirstChainColour[2], kSpentAlpha};
        DrawMunDots(MUNDOTPASS_SPENT, kHeroDotSize, spent, spentFirst, camera);
    }
    // Cleared only after the last pass, since each pass advances its own dots. Drawing the room
    // again before the flag is set anew leaves the phases where they are.
    m_advancePhases = 0;
}

void CMunDotManager::DrawShadows(const float* camera)
{
    // Only active dots are walked, so a dot being pulled in casts no shadow. The walk ends once
    // fewer than four vertices are free.
    for (SMunDot* dot = m_pActive; dot && ms_firstFreeShadowVert + 4 <= ms_TotalVerts; dot = dot->next) {
        if (!(dot->flags & MUNDOT_GROUNDED))
            continue;
        const float point[4] = {dot->position[0], dot->finalGroundHeight, dot->position[2], 1.0f};
        // Falls from 1 on the ground to 0 at the greatest shadow height: a near dot halfway up
        // gets alpha 90 * 0.5 = 45. The height read here is from before DrawMunDots sets this
        // draw's bob.
        const float h = 1.0f - (dot->position[1] - dot->finalGroundHeight) / g_MUNDOT_MAX_SHADOW_HEIGHT;
        const float d2 = bmVectorSquaredDistance(camera, point);
        // Written as a negated test so that a NaN height factor is skipped too.
        if (!(h > 0.0f && d2 < MAXSHADOWDISTSQUARED))
            continue;
        const float fade = DistanceFade(d2, MINSHADOWDISTSQUARED, SHADOWDISTDIFFSQUARED);
        DrawDecal(point, dot->groundNormal, kShadowSize, 127, 127, 127, int(fade * kShadowAlpha * h),
                  ms_pShadowVertex + ms_firstFreeShadowVert, 0.0f, 1.0f);
        ms_firstFreeShadowVert += 4;
    }
}

bool CMunDotManager::WriteSprite(SMunDot* dot, float size, const int* colour, float fade, _TBTexture* texture)
{
    if (ms_firstFreeVert + 4 > ms_TotalVerts)
        return false;
    if (!bdDrawFlatSprite(dot->position, size, size, m_spriteRotation, texture, 0, 0, colour[0], colour[1],
                          colour[2], int(float(colour[3]) * fade), ms_pDotVertex + ms_firstFreeVert, 0.0f))
        return false;
    // The count moves on only after a successful write, so the next sprite reuses the four
    // vertices of a culled one.
    ms_firstFreeVert += 4;
    return true;
}

void CMunDotManager::DrawMunDots(EMunDotRenderPasses pass, float size, const int* colour, const int* firstColour,
                                 const float* camera)
{
    const float dt = CFSystem::deltaTSeconds;
    _TBTexture* texture = TextureOf(ms_pTextureResource[pass == MUNDOTPASS_GHOST ? 1 : 0]);
    for (SMunDot* dot = m_pActive; dot && ms_firstFreeVert + 4 <= ms_TotalVerts; dot = dot->next) {
        if (!PassTakes(pass, dot))
            continue;
        const bool moved = dot->flags & MUNDOT_MOVED;
        // Measured from the base position so that bobbing does not make the fade flicker; a moved
        // dot is measured where it really is.
        const float d2 = bmVectorSquaredDistance(camera, moved ? dot->position : dot->basePosition);
        // A dot out of range is left untouched: its height, phase and moved flag stay as they are
        // until it is near enough again.
        if (d2 >= MAXMUNDOTDISTSQUARED)
            continue;
        float fade = DistanceFade(d2, MINMUNDOTDISTSQUARED, MUNDOTDISTDIFFSQUARED);
        // A fountain dot fades over its last second, so 0.25 s left means a quarter of the alpha.
        // The ring test must come first, because placed records have no lifetime field.
        if (IsFountainDot(dot) && static_cast<SMunDotFountain*>(dot)->lifetime < 1.0f)
            fade *= static_cast<SMunDotFountain*>(dot)->lifetime;
        if (!moved) {
            // Maps a phase of -pi to pi onto the table's 100 entries: 0 gives 50, and pi gives
            // 100, which the clamp brings back to 99.
            int i = int((dot->bobPhase + BM_PI) / BM_TWOPI * 100.0f);
            i = i < 0 ? 0 : i > 99 ? 99 : i;
            dot->position[1] = dot->basePosition[1] + g_afSinLookUpTable[i] * kDotBobHeight;
        } else {
            // The flag lasts for one draw; unless it is set again, the next draw takes the height
            // from the base position and the bob once more.
            dot->flags &= ~MUNDOT_MOVED;
        }
        if (m_advancePhases) {
            dot->bobPhase += dt * kPhaseRate;
            // Wraps the phase into -pi to pi, the range the table index expects. At 2.75 radians a
            // second a full bob takes about 2.3 s.
            dot->bobPhase = std::remainder(dot->bobPhase, BM_TWOPI);
        }
        const bool firstOfChain = (dot->flags & MUNDOT_CHAIN) && (dot->flags & MUNDOT_FIRST);
        WriteSprite(dot, size, firstOfChain ? firstColour : colour, fade, texture);
    }
    // Pulled dots have no distance test or bob and are drawn at their current position; only a
    // fountain dot's last second still dims them.
    for (SMunDot* dot = m_pPulled; dot && ms_firstFreeVert + 4 <= ms_TotalVerts; dot = dot->next) {
        if (!PassTakes(pass, dot))
            continue;
        dot->position[3] = 1.0f;
        float fade = 1.0f;
        if (IsFountainDot(dot) && static_cast<SMunDotFountain*>(dot)->lifetime < 1.0f)
            fade = static_cast<SMunDotFountain*>(dot)->lifetime;
        const bool firstOfChain = (dot->flags & MUNDOT_CHAIN) && (dot->flags & MUNDOT_FIRST);
        WriteSprite(dot, size, firstOfChain ? firstColour : colour, fade, texture);
    }
}

void CMunDotManager::RenderAllDots()
{
    // The buffer is unlocked before drawing from it, and even when no shadow was written. The
    // vertex counts are not cleared here; the next frame's first RenderAlpha does that.
    if (ms_pShadowVertex) {
        bdVertexBufferUnlock(ms_pShadowVertexBuffer);
        ms_pShadowVertex = nullptr;
    }
    // Fog is left on after drawing, as the world's drawing expects it; a
    // frame without dots leaves the render state alone.
    bool drew = false;
    if (ms_firstFreeShadowVert > 0 && ms_pShadowVertexBuffer && ms_pShadowTextureResource) {
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        bdSetIdentityObjectMatrix();
        bdSetRenderStateBlock(&ms_RenderStateBlock_Shadow);
        // Shadows lie in the plane of the ground, so a small depth bias keeps them from flickering
        // against it. It is put back to 0 so that later drawing is not shifted.
        bdSetZBias(kShadowZBias);
        bdSetTexture(0, TextureOf(ms_pShadowTextureResource));
        bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, ms_pShadowVertexBuffer, 0, ms_firstFreeShadowVert);
        bdSetZBias(0.0f);
        drew = true;
    }
    if (ms_pDotVertex) {
        bdVertexBufferUnlock(ms_pVertexBuffer);
        ms_pDotVertex = nullptr;
    }
    if (ms_firstFreeVert > 0 && ms_pVertexBuffer && ms_pTextureResource[0]) {
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdSetIdentityObjectMatrix();
        // One texture and one render state serve the sprites of all rooms, which is what allows a
        // single draw call.
        const bool hero = MunDotsSeenAsHero();
        bdSetRenderStateBlock(hero ? &ms_RenderStateBlock_Gulpo : &ms_RenderStateBlock_Ghost);
        bdSetTexture(0, TextureOf(ms_pTextureResource[hero ? 0 : 1]));
        bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, ms_pVertexBuffer, 0, ms_firstFreeVert);
        drew = true;
    }
    if (drew)
        bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
