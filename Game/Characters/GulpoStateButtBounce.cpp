// The butt bounce and the stomp: slams, landings, bounces and the radial blast.
#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Effects/CMunTrail.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

// EnterState sets this switch and the two below anew, so a value given to them from outside lasts
// only until the next entry.
int t_buttBounceAllowMovementOnDownStage = 1;
int t_buttBounceAllowMultiple = 1;
int t_buttBounceAllowInfinite = 0;
// Multiplied by 100 for the body's velocity: 12 slams at 1200, and at 2400 with the stomp pill.
float t_buttBounceDownSpeed = 12.0f;
float g_BUTT_BOUNCE_CAM_SHAKE_VIOLENCE = 20.0f;
float g_BUTT_BOUNCE_CAM_SHAKE_DURATION = 20.0f;
float g_BUTT_BOUNCE_SUPER_CAM_SHAKE_VIOLENCE = 20.0f;
float g_BUTT_BOUNCE_SUPER_CAM_SHAKE_DURATION = 20.0f;
float GULPO_BUTTBOUNCE_WIBBLE_DURATION = 20.0f;
float GULPO_BUTTBOUNCE_WIBBLE_TRANSITION_IN = 0.0f;
float GULPO_BUTTBOUNCE_WIBBLE_TRANSITION_OUT = 20.0f;

namespace {

constexpr int kBBStompPill = 4;
constexpr int kBBChromePill = 1;
constexpr int kBBStompCause = 4;
constexpr int kBBThirdCause = 3;
// This and the hover time are in sixtieths of a second, to match m_stageTime.
constexpr float kBBTakeOffTime = 10.0f;
constexpr float kBBHoverTime = 10.0f;
constexpr float kBBHoverSink = -10.0f;
// A waiting slam starts once the upward speed is below this, a little before the top of the rise.
constexpr float kBBPendingRise = 250.0f;
constexpr float kBBEndHop = 400.0f;
constexpr float kBBSmallBlast = 150.0f;
constexpr float kBBBigBlast = 300.0f;
constexpr float kBBBlastHeight = 200.0f;
constexpr int kBBNoBlastClass = 226;
constexpr uint32_t kBBWibbleFlags = 0x10000000;
constexpr uint32_t kBBBodyNoBlast = 0x2;

uint32_t BBCrc(const char* name) { return bkStringLwrCRC(name, 0); }

bool StompPill(const CPropGulpo* hero) { return hero->m_pillType == kBBStompPill; }

// Default wibble data with the two waves of the strength a and b.
void FillWibble(FP_CWibbleEffectData& data, float a, float b)
{
    data.m_coords[0] = {0.0f, 1.2f, a, 0.0f};
    data.m_coords[1] = {2.0f, 2.0f, b, 0.0f};
    data.m_strength[3] = 64.0f;
    data.m_edgeWidth = 0.0f;
}

// The static world's stomp ring, made restartable.
CFWorldNodeEffect* StaticRing(const char* name)
{
    CMode_Game* game = CMode_Game::Get();
    auto* ring = game && game->m_pStaticWorld
                     ? dynamic_cast<CFWorldNodeEffect*>(game->m_pStaticWorld->FindNode(name, nullptr, 1))
                     : nullptr;
    // The state looks its rings up once and keeps the pointers, so a ring must not be deleted at
    // the end of a run.
    if (ring)
        ring->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
    return ring;
}

// The ring restarts at the hero, in his sector and room first when it is elsewhere.
void RestartRingAtHero(CFWorldNodeEffect* ring, CPropGulpo* hero)
{
    // A ring that was not found is null, and the landing simply goes without it.
    if (!ring || !hero->fTransform)
        return;
    if (ring->fSector != hero->fSector || ring->fRoom != hero->fRoom)
        MoveObjectToSector(ring, hero->fSector, dynamic_cast<CFWorldNodeRoom*>(hero->fRoom), nullptr);
    // Both transforms get the hero's position before the restart, so the ring does not start from
    // the place of its last run.
    if (ring->fNextTransform)
        ring->fNextTransform->SetPosition(hero->fTransform->fPosition);
    if (ring->fTransform)
        ring->fTransform->SetPosition(hero->fTransform->fPosition);
    ring->Restart();
}

void Wibble(const FP_CWibbleEffectData& data)
{
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pWibble)
        game->m_pWibble->StartWibble(GULPO_BUTTBOUNCE_WIBBLE_DURATION, GULPO_BUTTBOUNCE_WIBBLE_TRANSITION_IN,
                                     GULPO_BUTTBOUNCE_WIBBLE_TRANSITION_OUT, &data, kBBWibbleFlags);
}

void Shake(float violence, float duration)
{
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    if (level && level->m_pHintCameraManager)
        level->m_pHintCameraManager->StartCameraShake(violence, duration, nullptr, 0);
}

void SetTrailColours(CPropGulpo* hero, const float* head, const float* tail)
{
    if (hero->m_pTrail)
        hero->m_pTrail->SetHeadAndTailColours(head, tail);
}

// Whether the blast reaches the node (apart from its distance).
bool Blastable(CFWorldNodeSimulationObject* node)
{
    // A node without a body can still be reached, but only through its system kind, since the
    // owner test needs a body.
    _TBBody* body = node->fGetBody();
    const auto* owner = body ? static_cast<const SBodyOwner*>(body->userData) : nullptr;
    const bool kind = node->fKind == FSIMOBJKIND_SYSTEM || (owner && owner->kind == BODYOWNER_BODY);
    // The node must also be enabled, and neither its body flag nor its entity class may rule it
    // out. A node without an entity class passes the last test.
    return kind && (node->fFlags & FWORLDNODE_ENABLED) && !(body && (body->flags & kBBBodyNoBlast)) &&
           !(node->fEntityClass && node->fEntityClass->fId == EFEntityClassId(kBBNoBlastClass));
}

}   // namespace

CGulpoStateButtBounce::CGulpoStateButtBounce() : CState("GulpoButtBounce")
{
    FillWibble(m_wibbleFirst, 4.0f, 2.0f);
    FillWibble(m_wibbleThird, 8.0f, 4.0f);
    FillWibble(m_wibbleStomp, 16.0f, 8.0f);
    // Looked up when the state is built, so the static world must exist by then; otherwise the
    // pointer is null and no ring is shown.
    m_pStompEffect = StaticRing("FX_PowerPillStompEffect");
    // The third bounce's ring is restarted as the stomp's is: it must outlive its run too.
    m_pThirdBounceEffect = StaticRing("FX_ThirdButtbounceStompEffect");
}

// The pill picks one of two courses. Without it the hero rises, slams and may bounce again; with
// it he hovers first and slams once, straight down.
void CGulpoStateButtBounce::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    const bool stomp = StompPill(hero);
    UseSlot(hero, GULPOSLOT_BUTTBOUNCE);
    ClearDefaultAnim(hero, 0, 0.3f);
    FlushAnims(hero, 0.0f);
    if (stomp) {
        PlayAnim(hero, BBCrc("stompstart"), 0, 0, 0.0f, 1.0f, 0.3f);
        PlayCharacterSound(hero, BBCrc("s_ge_stomp_attack_flip.wav"));
    } else
        PlayAnim(hero, BBCrc("buttbouncestart"), 0, 0, 0.0f, 0.5f, 0.3f);
    // The first slam is queued by the entry itself; later ones need a press during the bounce.
    m_attackPending = 1;
    m_attackStarted = 0;
    m_wasFalling = 0;
    m_finished = 0;
    m_totalBounces = 0;
    m_stage = stomp ? BUTTBOUNCE_HOVERING : BUTTBOUNCE_RISING;
    m_stageTime = 0.0f;
    hero->m_attackDamageKind = 1;
    m_bounceCount = 0;
    // A stomp may not drift sideways or be repeated. These are globals, so they are written for
    // both courses to undo what the last entry or landing left.
    t_buttBounceAllowMovementOnDownStage = stomp ? 0 : 1;
    t_buttBounceAllowMultiple = stomp ? 0 : 1;
    t_buttBounceAllowInfinite = 0;
}

// Begins the downward slam: sets the velocity, the damage kind and the trail colours, and opens
// the attack. Update calls it once per queued slam, as m_attackStarted then blocks it until a
// landing clears that flag.
void CGulpoStateButtBounce::StartButtBounceAttackStage(CPropGulpo* hero)
{
    _TBBody* body = hero->GetMainBody();
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    hero->TrailActivate();
    m_attackStarted = 1;
    float slam[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // With movement allowed the horizontal speed carries on into the slam; otherwise it goes
    // straight down.
    if (t_buttBounceAllowMovementOnDownStage)
        bmVectorCopy(slam, v);
    const float down = t_buttBounceDownSpeed * 100.0f * (StompPill(hero) ? 2.0f : 1.0f);
    // A fall adds to the slam, while a rise is simply dropped: at a down speed of 1200, a velocity
    // of -100 becomes -1300 and one of 200 becomes -1200.
    slam[1] = v[1] < 0.0f ? v[1] - down : -down;
    // Without the pill the kind follows the landings so far: counts 0, 1 and 2 give kinds 1, 2 and
    // 3, and BounceLanding treats 3 as the big one.
    if (StompPill(hero))
        hero->m_attackDamageKind = kBBStompCause;
    else if (m_bounceCount >= 0 && m_bounceCount <= 2)
        hero->m_attackDamageKind = m_bounceCount + 1;
    hero->m_attackActive = 1;
    // Zeroes the speed in the state record itself, so it must be put back from the tunables;
    // BounceLanding and LeaveState do so under the same switch.
    if (!t_buttBounceAllowMovementOnDownStage && hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->speed = 0.0f;
    m_stage = BUTTBOUNCE_SLAMMING;
    m_stageTime = 0.0f;
    if (body)
        bcBodySetVelocity(body, slam, BBODYSPACE_WORLD);
    static const float colours[3][2][4] = {{{1.0f, 1.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.0f, 0.0f}},
                                           {{0.6f, 0.68f, 0.0f, 0.5f}, {0.6f, 0.68f, 0.0f, 0.0f}},
                                           {{1.0f, 0.25f, 0.25f, 0.5f}, {1.0f, 0.25f, 0.25f, 0.0f}}};
    // The kind picks the row: 1 takes the first pair of colours, 3 the last. Other kinds leave the
    // trail as it is.
    const int cause = hero->m_attackDamageKind;
    if (!StompPill(hero) && cause >= 1 && cause <= 3)
        SetTrailColours(hero, colours[cause - 1][0], colours[cause - 1][1]);
}

// Damages the props of the hero's sector that lie within the radius on the ground plane and within
// 200 units in height. The cause comes from m_attackDamageKind, so this must be called before a
// landing clears it.
void CGulpoStateButtBounce::ButtBounceRadialBlast(CPropGulpo* hero, float radius)
{
    CFWorldSector* sector = hero->fSector;
    if (!sector || !hero->fTransform)
        return;
    const float* at = hero->fTransform->fPosition;
    const int heroCause = hero->m_attackDamageKind;
    const auto cause = EDamagedBy(StompPill(hero) ? kBBStompCause : heroCause >= 1 && heroCause <= 3 ? heroCause : 0);
    CFWorldNode* first = sector->fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT];
    for (CFWorldNode* node = first; node;) {
        // The list is a ring, so it ends on coming back to the first node. The next node is read
        // before Damage is called, in case that call takes this one out of the ring.
        CFWorldNode* next = node->fNextOfType == first ? nullptr : node->fNextOfType;
        auto* object = static_cast<CFWorldNodeSimulationObject*>(node);
        auto* prop = dynamic_cast<CPropObjectBase*>(node);
        if (node != hero && prop && node->fTransform && Blastable(object)) {
            const float* p = node->fTransform->fPosition;
            const float dx = p[0] - at[0], dz = p[2] - at[2];
            // Compared as squares, which saves the root: at a radius of 150 a prop 90 along x and
            // 120 along z gives 22500, exactly the limit, and is not hit.
            const float d2 = dx * dx + dz * dz;
            if (std::fabs(p[1] - at[1]) < kBBBlastHeight && d2 < radius * radius) {
                SDamage damage = {};
                damage.m_cause = cause;
                damage.m_amount = SDamage::GetDamage(cause);
                // The stomp's damage falls off with the squared distance, from full at the centre
                // toward half at the rim. At half the radius the factor is 1 - 0.5 * 0.25 = 0.875,
                // so 40 becomes 35; fractions are cut off.
                if (cause == kBBStompCause)
                    damage.m_amount = int(float(SDamage::GetDamage(cause)) * (1.0f - 0.5f * d2 / (radius * radius)));
                damage.m_pSource = hero;
                bmVectorCopy(damage.m_position, at);
                const float away[4] = {p[0] - at[0], p[1] - at[1], p[2] - at[2], 1.0f};
                bmVectorNorm(damage.m_direction, away);
                damage.m_direction[3] = 1.0f;
                prop->Damage(&damage);
            }
        }
        node = next;
    }
}

// Runs the stages from the vertical speed and the floor contact. A queued slam starts, a touch of
// the floor is handed to one of the three landing methods, and once m_finished is set the state
// only waits for its way out.
int CGulpoStateButtBounce::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    _TBBody* body = hero->GetMainBody();
    const bool grounded = hero->m_standingTime != 0.0f;
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    // Measures the speed against the floor: a hero lifted at 100 by a platform rising at 100
    // counts as at rest, not as rising.
    if (grounded)
        v[1] -= hero->m_surfaceVelocity[1];
    m_stageTime += CFSystem::deltaT60ths;
    bool descending = false;
    if (v[1] <= 0.0f) {
        if (m_stage == BUTTBOUNCE_BOUNCING)
            m_stage = BUTTBOUNCE_FALLING;
        descending = true;
    }
    if (v[1] > 0.0f) {
        // Just after take-off the floor may still report contact, so the standing time is cleared
        // while the hero rises. The local grounded keeps its value for the rest of this update.
        if (grounded && m_stageTime < kBBTakeOffTime)
            hero->m_standingTime = 0.0f;
        if (m_stage == BUTTBOUNCE_BOUNCING) {
            // The attack stays open for the first ten sixtieths of the bounce. During that time
            // Boost works on the rise, with the stage time turned into seconds for the speed
            // limit.
            if (m_stageTime >= kBBTakeOffTime)
                hero->m_attackActive = 0;
            else if (body)
                Boost(hero, body, v, hero->MaxVerticalSpeedAfterJump(m_stageTime / 60.0f, hero->m_jumpVelocity),
                      m_stageTime);
        }
    }
    if (m_finished) {
        if (!IsAnimPlaying(hero))
            hero->RequestState(hero->m_pBreatheState);
    } else {
        // A fall that the floor brought to rest this frame (no vertical speed left) lands too: read only
        // while falling, it would never end the bounce.
        if (v[1] < 0.0f || (m_attackPending && v[1] < kBBPendingRise) || (grounded && v[1] == 0.0f)) {
            // True while a slam is queued but not yet begun. Once it has begun, the branch further
            // down watches for the landing instead.
            if (!m_attackStarted && m_attackPending) {
                if (m_stage != BUTTBOUNCE_HOVERING)
                    StartButtBounceAttackStage(hero);
                else if (m_stageTime < kBBHoverTime || IsAnimPlaying(hero)) {
                    // Set again in each update, so the hero sinks slowly at 10 until both the
                    // hover time and the opening animation are over.
                    const float hover[4] = {0.0f, kBBHoverSink, 0.0f, 1.0f};
                    if (body)
                        bcBodySetVelocity(body, hover, BBODYSPACE_WORLD);
                } else {
                    StartButtBounceAttackStage(hero);
                    PlayAnim(hero, BBCrc("stompfall"), 1, 0, 0.12f, 1.0f, 0.3f);
                }
            } else if (grounded || (m_wasFalling && !descending)) {
                // Nothing queued means the hero came down from a bounce without a new press, so
                // the move ends. After a slam the queue flag is still set, and the landing bounces
                // or stomps.
                if (!m_attackPending) {
                    if (EndLanding(hero))
                        return 0;
                } else if (StompPill(hero))
                    StompLanding(hero);
                else
                    BounceLanding(hero);
            }
        }
        // A press while bouncing queues the next slam, which starts when the condition above next
        // holds.
        if (t_buttBounceAllowMultiple && ControlPressed(hero, GULPOCONTROL_BUTTBOUNCE) && !m_finished &&
            !m_attackPending)
            m_attackPending = 1;
        // Kept for the next update, where a fall that has turned into a rise counts as a landing
        // even without floor contact.
        m_wasFalling = v[1] < 0.0f;
    }
    if (m_finished) {
        // A pushed stick cuts the recovery short, except after a stomp.
        if (hero->StickMagnitude() > PLAYER_WALK_THRESHOLD && !StompPill(hero))
            hero->RequestState(hero->m_pBreatheState);
        else
            hero->CheckActions();
    }
    // The camera's target height only follows the hero down: at 300 under a target of 500 it
    // becomes 300, while a rise leaves it alone.
    if (hero->m_pLookAtInfo && hero->fTransform &&
        hero->fTransform->fPosition[1] < hero->m_pLookAtInfo->m_altitude.m_target)
        hero->m_pLookAtInfo->m_altitude.m_target = hero->fTransform->fPosition[1];
    return 0;
}

// Ends the move after the last bounce. It returns true when a pushed stick has already asked for
// the next state, so that Update stops there; otherwise the end animation starts with a small hop.
bool CGulpoStateButtBounce::EndLanding(CPropGulpo* hero)
{
    hero->m_attackDamageKind = 0;
    if (hero->StickMagnitude() > PLAYER_WALK_THRESHOLD && !StompPill(hero)) {
        hero->RequestState(hero->m_pBreatheState);
        return true;
    }
    // Keeps Update from reading the hop below as another bounce or landing.
    m_finished = 1;
    hero->Blink();
    PlayAnim(hero, BBCrc("buttbounceend"), 0, 0, 0.05f, 1.0f, 0.3f);
    PlayCharacterSound(hero, hero->m_landSoundCRC);
    m_stage = BUTTBOUNCE_ENDED;
    m_stageTime = 0.0f;
    if (_TBBody* body = hero->GetMainBody()) {
        const float hop[4] = {0.0f, kBBEndHop, 0.0f, 1.0f};
        bcBodySetVelocity(body, hop, BBODYSPACE_WORLD);
    }
    hero->PlayImpactEffect("FX_LandingDust");
    return false;
}

// Ends the move at the first touch of the floor: it clears the queue and sets m_finished, so no
// bounce follows and Update waits for the landing animation or an action.
void CGulpoStateButtBounce::StompLanding(CPropGulpo* hero)
{
    PlayCharacterSound(hero, BBCrc("s_ge_stomp_attack.wav"));
    m_attackPending = 0;
    m_stage = BUTTBOUNCE_ENDED;
    m_stageTime = 0.0f;
    m_totalBounces++;
    hero->TrailOff();
    m_attackStarted = 0;
    hero->PlayImpactEffect("FX_ImpactDust");
    RestartRingAtHero(m_pStompEffect, hero);
    PlayAnim(hero, BBCrc("stompland"), 0, 0, 0.12f, 1.0f, 0.3f);
    m_finished = 1;
    hero->m_attackDamageKind = 0;
    hero->Blink();
    AddRumble(0, 1.0f, 0.8f, BRUMBLESTYLE_STEADY);
    Shake(g_BUTT_BOUNCE_SUPER_CAM_SHAKE_VIOLENCE, g_BUTT_BOUNCE_SUPER_CAM_SHAKE_DURATION);
    Wibble(m_wibbleStomp);
}

void CGulpoStateButtBounce::BounceLanding(CPropGulpo* hero)
{
    if (_TBBody* body = hero->GetMainBody()) {
        // The jump velocity has the same factor of 100 as the slam: 5 sends the hero up at 500.
        const float up[4] = {0.0f, hero->m_jumpVelocity * 100.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, up, BBODYSPACE_WORLD);
    }
    m_totalBounces++;
    if (!t_buttBounceAllowInfinite)
        m_bounceCount++;
    // Allows three slams in one entry: the landings raise the count to 1, 2 and 3, and at 3
    // further presses are no longer taken. The count stands still while the infinite switch is on.
    if (m_bounceCount > 2)
        t_buttBounceAllowMultiple = 0;
    if (!t_buttBounceAllowMovementOnDownStage && hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->speed = GulpoTunable(GULPOSLOT_BUTTBOUNCE).speed;
    m_stage = BUTTBOUNCE_BOUNCING;
    m_stageTime = 0.0f;
    // Uses up the queued slam; without a new press the next touch of the floor goes to EndLanding.
    m_attackPending = 0;
    hero->TrailOff();
    m_attackStarted = 0;
    hero->PlayImpactEffect("FX_ImpactDust");
    const bool chrome = hero->m_pillType == kBBChromePill;
    // The kind set when the slam began decides between the big landing, with its ring, shake,
    // rumble and blast of 300, and the small one with a blast of 150.
    if (hero->m_attackDamageKind == kBBThirdCause) {
        RestartRingAtHero(m_pThirdBounceEffect, hero);
        ButtBounceRadialBlast(hero, kBBBigBlast);
        PlayCharacterSound(hero, BBCrc(chrome ? "s_gulpo_hitfloor_metal_big.wav" : "s_ge_hitfloor_big.wav"));
        AddRumble(0, 0.625f, 0.8f, BRUMBLESTYLE_STEADY);
        Shake(g_BUTT_BOUNCE_CAM_SHAKE_VIOLENCE, g_BUTT_BOUNCE_CAM_SHAKE_DURATION);
        Wibble(m_wibbleThird);
    } else {
        ButtBounceRadialBlast(hero, kBBSmallBlast);
        PlayCharacterSound(hero, BBCrc(chrome ? "s_gulpo_hitfloor_metal.wav" : "s_ge_gulpo_bounce.wav"));
        Wibble(m_wibbleFirst);
    }
    PlayAnim(hero, BBCrc("revroll"), 1, 0, 0.05f, 1.0f, 0.3f);
    // Cleared only now, as the test and the blasts above still read it.
    hero->m_attackDamageKind = 0;
}

// The state can be left in the middle of a slam, so this undoes what a landing would have: the
// trail, the open attack, the damage kind and the zeroed speed.
void CGulpoStateButtBounce::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    hero->TrailOff();
    if (!t_buttBounceAllowMovementOnDownStage && hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->speed = GulpoTunable(GULPOSLOT_BUTTBOUNCE).speed;
    bmVectorSet(hero->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    hero->m_attackDamageKind = 0;
    static const float head[4] = {1.0f, 1.0f, 0.0f, 0.5f}, tail[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // A slam tints the trail by its kind, so the colours are set again for whatever uses the trail
    // next.
    SetTrailColours(hero, head, tail);
    hero->m_attackActive = 0;
}
