/*
 * Draws a power pellet as a disc facing the camera and carries it from its resting place into the
 * hero's mouth. Update drives it by m_state: WatchForHero starts the flight when the hero comes
 * close, Pull moves the pellet nearer each frame, and on arrival it goes back to its start and
 * Collected hands out pill, glow and points. PlaceAt moves the next transform and the physics body
 * together. GlobalInit must fill the shared render states and colour before drawing, and
 * GlobalInitAtLevelStart the glow template before a pellet is taken.
 */
#include "Props/CPropPowerPellet.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Effects/EffectView.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CSaveableNode.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PickUpEffects.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

TBRenderStateBlock CPropPowerPellet::ms_renderStateBlock;
uint32_t CPropPowerPellet::ms_colour = 0;
CFWorldNode* CPropPowerPellet::ms_pCollectionEffect = nullptr;

namespace {

constexpr uint32_t kPelletColour = 0x7F7F7F7F;
constexpr uint32_t kPollLightingOff = 0x10000000;
constexpr uint32_t kPollLightingOn = 0x8000000;
constexpr uint32_t kBodyOutOfSpace = 2;
constexpr float kReachHeight = 200.0f;
constexpr float kReachSq = 22500.0f;
constexpr float kPullRate = 2.0f;
constexpr float kPullLead = 0.3f;
constexpr float kEatSoundSq = 500.0f;
constexpr float kArrivedSq = 25.0f;
constexpr float kBoundsHalf = 60.0f;
constexpr int kHudPillItem = 6;
constexpr int kClassicScore = 50;
constexpr float kClassicPopUpSeconds = 2.0f;
constexpr int kPillClassic = 0;
constexpr unsigned kAlphaTestOn = 5;
constexpr unsigned kAlphaTestOff = 7;
// The diamond's corners reach past the unit square so that the round pellet
// of the texture fills the diamond: (1 +/- sqrt 2) / 2.
constexpr float kUvLow = -0.20710677f;
constexpr float kUvHigh = 1.2071068f;

float DistanceSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Null when the character in play is of another class, which makes Update break off a flight.
CPropGulpo* CurrentHero()
{
    CPropCharacter* c = CCharacterManager::CurrentCharacter();
    return NodeClassIs(c, FENTITYCLASSID_GULPO) ? dynamic_cast<CPropGulpo*>(c) : nullptr;
}

}   // namespace

CPropPowerPellet::CPropPowerPellet()
{
    m_disableWhenGone = 0;
    // Collision reports are not needed: WatchForHero measures the distance to the hero instead.
    m_reportFlags &= ~PROPREPORT_COLLISIONS;
    fPollingFlags = (fPollingFlags & ~kPollLightingOff) | kPollLightingOn;
}

void CPropPowerPellet::InitRenderStateBlock()
{
    bdInitRenderStateBlock(&ms_renderStateBlock);
    // The diamond's texture coordinates run from about -0.21 to 1.21, so this wrap state decides
    // what its tips show.
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
}

void CPropPowerPellet::GlobalInit()
{
    InitRenderStateBlock();
    ms_colour = kPelletColour;
}

void CPropPowerPellet::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_PowerPelletCollectNewGlow");
}

int CPropPowerPellet::PillKind() const
{
    const auto* ec = dynamic_cast<const CECPowerPellet*>(fEntityClass);
    return ec ? int(ec->fPillType) : kPillClassic;
}

int CPropPowerPellet::AlphaReference(float opacity) { return 127 - int(int64_t(opacity * 64.0f)); }

void CPropPowerPellet::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    if (pass == 0)
        if (_TBBody* body = GetMainBody())
            bcBodySetFlags(body, kBodyOutOfSpace, kBodyOutOfSpace);
}

void CPropPowerPellet::PlaceAt(const float* position)
{
    if (fNextTransform)
        fNextTransform->SetPosition(position);
    if (_TBBody* body = GetMainBody()) {
        // The body is stopped and its contacts refreshed so that it does not bring motion or
        // touches along from the old place.
        bcBodyEnable(body, 0);
        bBodyStop(body);
        bBodySetPosition(body, position, BBODYPOSREF_ROTATION, 0);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
    }
}

void CPropPowerPellet::Update()
{
    CCollectible::Update();
    if (m_state == COLLECTIBLE_COLLECTIBLE) {
        WatchForHero();
    } else if (m_state == COLLECTIBLE_PELLET) {
        if (CPropGulpo* hero = CurrentHero(); hero && hero->fTransform) {
            Pull(hero);
        } else {
            // The hero it flew to is gone: back where it started, to be taken again.
            PlaceAt(m_startPosition);
            m_state = COLLECTIBLE_COLLECTIBLE;
            m_followParent = 1;
        }
    }
}

void CPropPowerPellet::WatchForHero()
{
    CPropGulpo* hero = CurrentHero();
    if (!hero || !hero->fTransform || !fTransform)
        return;
    const float* at = fTransform->fPosition;
    const float* him = hero->fTransform->fPosition;
    const float dy = at[1] - him[1];
    const float dx = at[0] - him[0], dz = at[2] - him[2];
    // The reach is an upright cylinder round the hero: less than 200 units up or down and less
    // than 150 across, so a height difference does not shorten the sideways reach.
    if (!(dy > -kReachHeight && dy < kReachHeight) || !(dx * dx + dz * dz < kReachSq))
        return;
    hero->Chomp(0);
    // Held at 0 for the flight; Update and Pull set it back to 1 when the flight ends.
    m_followParent = 0;
    m_state = COLLECTIBLE_PELLET;
    m_pullTime = 0.0f;
    m_eatSoundPlayed = 0;
}

void CPropPowerPellet::Pull(CPropGulpo* hero)
{
    if (!fTransform)
        return;
    float mouth[4], target[4], position[4];
    // The offset is turned with the hero and worked out afresh each frame, so the pellet follows a
    // mouth that moves.
    bmQuatRotateVector2(mouth, hero->fTransform->fOrientation, m_mouthOffset);
    bmVectorAdd(target, hero->fTransform->fPosition, mouth);
    target[3] = 1.0f;
    m_pullTime += kPullRate * CFSystem::deltaTSeconds;
    // t is the share of the remaining gap closed this frame, and it grows. At 60 frames a second
    // the first step has t = 0.033 + 0.3 = 0.333, and a gap of 150 shrinks to 100. Once m_pullTime
    // reaches 0.7, after 0.35 seconds, t is 1 and the pellet lands on the target, so the flight
    // ends even if the hero runs.
    const float t = std::fmin(m_pullTime + kPullLead, 1.0f);
    for (int i = 0; i < 3; i++)
        position[i] = fTransform->fPosition[i] + (target[i] - fTransform->fPosition[i]) * t;
    position[3] = 1.0f;
    PlaceAt(position);
    const float left = DistanceSq(position, target);
    if (!m_eatSoundPlayed && left < kEatSoundSq) {
        m_soundUser.PlaySoundPositional(bkStringLwrCRC("s_ge_gulpo_eat.wav", 0), position, 50.0f, 5000.0f, 255,
                                        0xC0000000);
        m_eatSoundPlayed = 1;
    }
    if (!(left < kArrivedSq))
        return;
    FinishFadingOut();
    PlaceAt(m_startPosition);
    Collected(1);
    const auto* ec = dynamic_cast<const CECCollectible*>(fEntityClass);
    // Set after Collected, so that it overrides whatever state that call left.
    if (ec && ec->fRespawns)
        m_state = COLLECTIBLE_WAITING;
    m_followParent = 1;
}

void CPropPowerPellet::Collected(int reason)
{
    CPropCharacter* c = CCharacterManager::CurrentCharacter();
    const CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    const bool main = c && characters && c == characters->m_pMainCharacter;
    if (!main && !NodeClassIs(c, FENTITYCLASSID_MAZEGULPO) && !NodeClassIs(c, FENTITYCLASSID_MAZEGHOST))
        return;
    CCollectible::Collected(reason);
    PlayCollectionGlow(ms_pCollectionEffect, this);
    // Null for a character of another class: it gets the base collection and the glow, but no pill
    // and no points.
    CPropGulpo* hero = NodeClassIs(c, FENTITYCLASSID_GULPO) ? dynamic_cast<CPropGulpo*>(c) : nullptr;
    const int kind = PillKind();
    if (kind != kPillClassic) {
        if (!m_collected && hero) {
            hero->EatPill(kind);
            m_collected = 1;
        }
        return;
    }
    if (m_state == COLLECTIBLE_HIDDEN || !hero)
        return;
    hero->EatPill(kPillClassic);
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pHud)
        game->m_pHud->HideItem(kHudPillItem);
    float screen[2] = {0.0f, 0.0f};
    if (fTransform)
        PickUpScreenPoint(fTransform->fPosition, screen);
    ScorePickUpPoints(kClassicScore, screen, kClassicPopUpSeconds);
}

void CPropPowerPellet::DiamondVertices(const float* centre, const float* right, const float* up,
                                       _TBPrimVertex* out) const
{
    const struct {
        float side, rise, u, v;
    } corners[4] = {{0, 1, 0.5f, kUvLow}, {1, 0, kUvHigh, 0.5f}, {-1, 0, kUvLow, 0.5f}, {0, -1, 0.5f, kUvHigh}};
    // The order top, right, left, bottom makes a triangle strip of two halves sharing the middle
    // edge. A corner lies m_size from the centre and the disc inside reaches 0.707 of that, so
    // size 100 draws a radius of about 71.
    for (int k = 0; k < 4; k++) {
        _TBPrimVertex& v = out[k];
        for (int i = 0; i < 3; i++) {
            v.position[i] = centre[i] + (corners[k].side * right[i] + corners[k].rise * up[i]) * m_size;
            v.normal[i] = 0.0f;
        }
        v.colour[0] = uint8_t(ms_colour >> 24);
        v.colour[1] = uint8_t(ms_colour >> 16);
        v.colour[2] = uint8_t(ms_colour >> 8);
        v.colour[3] = uint8_t(ms_colour);
        v.u = corners[k].u;
        v.v = corners[k].v;
    }
}

void CPropPowerPellet::Render_Foreground(TFRoomViewInfo*)
{
    const float opacity = Opacity();
    if (opacity != 0.0f && fTransform) {
        _TBPrimVertex verts[4];
        DiamondVertices(fTransform->fPosition, EffectCameraAxis(0), EffectCameraAxis(1), verts);
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        bdSetIdentityObjectMatrix();
        bdSetRenderStateBlock(&ms_renderStateBlock);
        const auto* ec = dynamic_cast<const CECCollectible*>(fEntityClass);
        const auto* texture = ec ? dynamic_cast<const CFTextureResource*>(ec->fGlowTexture.client) : nullptr;
        bdSetTexture(0, texture ? texture->fTexture : nullptr);
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, kAlphaTestOn, unsigned(AlphaReference(opacity)));
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, verts, 4);
        // The alpha test is put back for whatever draws next; the fog state below is set even when
        // nothing was drawn.
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, kAlphaTestOff, 0);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

int CPropPowerPellet::CalculateBounds()
{
    // The box is fixed and takes no account of m_size; it holds the diamond at every camera angle
    // while m_size is at most 60.
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = -kBoundsHalf;
        fBounds.max[axis] = kBoundsHalf;
    }
    fBounds.min[3] = fBounds.max[3] = 1.0f;
    return 1;
}

void CPropPowerPellet::LoadNode(char** cursor)
{
    CCollectible::LoadNode(cursor);
    // Runs after the base load so that the child effect follows the loaded state, not the old one.
    SwitchFirstChildEffect(this, m_state != COLLECTIBLE_HIDDEN && (fFlags & FWORLDNODE_SHOWN));
}

CFWorldNode* NodeFactory_CPropPowerPellet() { return new ("File", 0, BALLOC_GAME) CPropPowerPellet; }
