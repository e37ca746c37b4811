// The hero's frame around the playable character's: the pill clock and its
// last-seconds flash, slow motion, the wall tests, steep slopes, the tilt,
// the hurt blink, the face's scripted animations ending, the shadow's colour
// changes and the chrome or specular look.
//
// While slow motion runs (or eases back), the frame time is saved once on
// entry, divided once by the time scale for the hero's frame and put back
// before returning, so the nodes updated after him see the engine's own.
#include <cmath>
#include <cstring>

#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Effects/CMunTrail.h"
#include "Effects/CStompEffect.h"
#include "Framework/Props/CPropAttachment.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "bActor/bActorInstance.h"
#include "bActor/bActorShader.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// Steps the hero once a frame in Update, then sets his gravity and contact stiffness in
// PostUpdate. Work that feeds the base class's update (pill clock, time scale, wall and slope
// tests) comes before that call; tilt, blink, face, shadow and chrome come after it. The pill
// clock sets m_pillFlashOn, from which UpdateChromeLook derives m_chromeLookShown and the
// environment matrix that the draw code reads. StartShadowTransition only records end points, and
// Update moves the shadow between them. Both frame methods overwrite the global
// CFSystem::deltaT60ths during slow motion, so each must reach its last line, which restores it.
float g_POWER_PILL_ICON_FLASH_TIME = 120.0f;
int g_POWER_PILL_ICON_NUM_FLASHES = 10;
// Worked out once at start-up, 120 / 10 = 12 sixtieths a flash; later changes to the two values
// above do not reach it. The flash count must be above 0 and no greater than the time, or the
// period is 0 and the modulo in Update divides by zero.
int g_POWER_PILL_ICON_FLASH_PERIOD = int(g_POWER_PILL_ICON_FLASH_TIME) / g_POWER_PILL_ICON_NUM_FLASHES;
float g_GULPO_HEAD_TILT_SLERP = 0.3f;
// Both tables are indexed by m_pillType, so a new pill type needs an entry in each. Update reads
// them only for types above 0.
const int powerPillTypeVuntoToHUD[GULPO_PILL_TYPES] = {0, 0, 0, 2, 1, 3};
const int collectibleTypeForPowerPill[GULPO_PILL_TYPES] = {5, 6, 7, 13, 12, 11};

namespace {

constexpr uint32_t kUpdHintLedgeBit = 0x80;
constexpr uint32_t kUpdActorHidden = 0x20000;
constexpr float kUpdSlopeLow = 0.2f, kUpdSlopeHigh = 0.8f;
constexpr float kUpdSkidSpeed = 350.0f;
constexpr float kUpdClassicEndTime = 200.0f;
constexpr float kUpdShadowTime = 0.3f;
constexpr float kUpdStompReach = 0.95f;
constexpr float kUpdSolverAtSlowest = 50000.0f, kUpdSolverRange = 49000.0f;
constexpr float kUpdSlowest = 0.2f;
constexpr int kUpdEyesOpen = 1, kUpdMouthClosed = 10;
constexpr int kUpdMorphHeadAnimEnd = 12, kUpdMorphChompEnd = 14;
constexpr int kUpdChromePill = 1;
constexpr float kUpdSpecularScale = 0.25f;
constexpr int kUpdChromeBlend = 4, kUpdChromeAlpha = 127;

// Falls back to 1 when there is no system or the scale is not positive, so callers can divide by
// the result.
float HeroTimeScale() { return feSystem && feSystem->fTimeScale > 0.0f ? feSystem->fTimeScale : 1.0f; }

CGameMode_World* Level()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pLevelWorld : nullptr;
}

// The sub-step of the level's simulations follows the time scale.
void ScaleSubStep(CPropGulpo* hero)
{
    // Multiplies the saved step, not the current one, so repeated calls do not compound: at scale
    // 0.5 the step is half the saved one however often this runs.
    if (CGameMode_World* level = Level())
        level->SetSubStepForAllSimulations(hero->m_savedSimulationStep * HeroTimeScale());
}

}   // namespace

void CPropGulpo::Update()
{
    const float frame = CFSystem::deltaT60ths;
    // 1.
    if (!InState(m_pStateLedgeGrab) && !InState(m_pStateLedgeGrabShuffle))
        if (FP_CHintCamera* camera = LevelHintCamera())
            camera->m_flags &= ~kUpdHintLedgeBit;
    // 2. The pill clock runs in real time; its icon flashes in the last 120 sixtieths.
    CMode_Game* game = CMode_Game::Get();
    // A timer at or below 0 that is not GULPO_NO_PILL_TIME belongs to a pill that has just run
    // out; the sentinel itself means there is nothing to end.
    if (m_pillTimer <= 0.0f) {
        if (m_pillTimer != GULPO_NO_PILL_TIME) {
            PlayCharacterSound(this, bkStringLwrCRC("s_ge_power_pellet_end.wav", 0));
            PillExpired();
        }
    } else {
        // Dividing by the scale undoes slow motion: a frame of 0.5 at scale 0.5 takes 1 off the
        // timer. Cutscenes hold the clock still.
        if (!InState(m_pCutSceneState))
            m_pillTimer -= m_ignoreTimeScale ? frame / HeroTimeScale() : frame;
        if (m_pillTimer < g_POWER_PILL_ICON_FLASH_TIME && m_pillType > 0 && m_pillType < GULPO_PILL_TYPES) {
            const auto icon = EPowerPills(powerPillTypeVuntoToHUD[m_pillType]);
            CCollectiblesManager* pickups = game ? game->m_pCollectiblesManager : nullptr;
            const int count = pickups ? pickups->m_collected[collectibleTypeForPowerPill[m_pillType]] : 0;
            // On for the upper half of each 12-sixtieth period: timer 119 gives 119 % 12 = 11, on;
            // 113 gives 5, off. The last six sixtieths, and a timer just gone below 0, come out as
            // off.
            const int phase = int(m_pillTimer) % g_POWER_PILL_ICON_FLASH_PERIOD >= g_POWER_PILL_ICON_FLASH_PERIOD / 2;
            if (game && game->m_pHud)
                game->m_pHud->SetActivePowerPill(icon, static_cast<unsigned char>(count), false);
            // The warning sounds only as the flash turns on, so this test must run before
            // m_pillFlashOn takes the new phase.
            if (phase && !m_pillFlashOn)
                m_soundUser.PlaySound(bkStringLwrCRC("s_ge_power_pellet_warning.wav", 0), -1, 0);
            m_pillFlashOn = phase;
            if (game && game->m_pHud)
                game->m_pHud->FlashPowerPill(icon, phase != 0);
            FlashPillGlow(phase);
        }
    }
    // 3. The held dot goes once its animation has played.
    if (m_dotAnimPlaying)
        if (CFActorResource* dot = FacePartActor(GULPOPART_DOT); dot && !dot->IsAnimPlaying()) {
            // FacePartActor returned an actor, which proves that the attachment manager and the
            // dot's part exist, so neither is tested again below.
            m_dotAnimPlaying = 0;
            m_pAttachmentManager->m_pParts[GULPOPART_DOT]->ShowNode(0);
            m_pAttachmentManager->m_pParts[GULPOPART_DOT]->EnableNode(0);
        }
    // 4 and 5. Slow motion: the time scale moves, and the frame is divided by it once.
    bool scaled = false;
    if (m_ignoreTimeScale && feSystem) {
        // Despite its name, m_timeScale holds the undivided frame time, not a scale.
        m_timeScale = frame;
        // The rate is added both here and when restoring, so easing down needs a negative rate and
        // easing back a positive one.
        if (m_timeScaleTarget < feSystem->fTimeScale)
            feSystem->fTimeScale += m_timeScaleRate;
        ScaleSubStep(this);
        scaled = true;
    }
    // The return to normal speed waits until neither journey state is active. Once the scale
    // reaches the target it snaps to 1 and both flags clear, so the ScaleSubStep call below puts
    // the full saved step back.
    if (m_timeScaleRestoring == 1 && feSystem && !InState(m_pStateBDoingJourney) && !InState(m_pStateBDoingJump)) {
        m_timeScale = frame;
        if (feSystem->fTimeScale >= m_timeScaleTarget) {
            feSystem->fTimeScaleOn = 0;
            feSystem->fTimeScale = 1.0f;
            if (_TBBody* body = GetMainBody())
                body->gravityScale = 1.0f;
            m_ignoreTimeScale = 0;
            m_timeScaleRestoring = 0;
        } else
            feSystem->fTimeScale += m_timeScaleRate;
        ScaleSubStep(this);
        scaled = true;
    }
    // Both blocks above can run in one frame, so they only set a flag and the division happens
    // once, with the scale as they left it: a frame of 1 at scale 0.5 becomes 2.
    if (scaled)
        CFSystem::deltaT60ths = frame / HeroTimeScale();
    // 6.
    if (m_pillType == GULPO_PILL_ELECTRIC && m_electricAttackActive)
        ElectricAttackUpdate();
    // 7. The stomp's ring blasts as it grows.
    if (auto* bounce = static_cast<CGulpoStateButtBounce*>(m_pStateButtBounce))
        if (const float radius = StompRingRadius(bounce->m_pStompEffect); radius > 0.0f)
            bounce->ButtBounceRadialBlast(this, kUpdStompReach * radius);
    // 8.
    if (m_pHeadTransform && m_pTrail) {
        float at[4];
        _TBBody* body = GetMainBody();
        if (HeadPosition(at)) {
            // Adds one frame of the body's velocity, so the trail gets the point the head is
            // heading for. Without a body the head's position is used as it is.
            for (int i = 0; i < 3 && body; i++)
                at[i] += body->velocity[i] * CFSystem::deltaTSeconds;
            m_pTrail->Update(at);
        }
    }
    // 9.
    if (!InState(m_pStateClimbBreathe) && !InState(m_pStateClimbShuffle) && !InState(m_pStateClimbDismount)) {
        // The wall kick is looked for only while the standing time is 0; the wall climb is looked
        // for either way.
        if (m_standingTime == 0.0f)
            CheckToSeeIfGulpoCanWallKick();
        CheckToSeeIfGulpoCanWallClimb();
    }
    // 10. Steep slopes push walkers downhill and start a skid at speed.
    m_onSteepSlope = 0;
    const bool slopeState = InState(m_pBreatheState) || InState(m_pWalkState) || InState(m_pRunState) ||
                            InState(m_pLandingState) || InState(m_pStateButtBounce);
    const CFEntityClass* under = m_pLastContactProp ? m_pLastContactProp->fEntityClass : nullptr;
    // With a unit surface normal, an upward part between 0.2 and 0.8 means a slope of about 37 to
    // 78 degrees. Standing on an enemy does not count as a slope.
    if (slopeState && m_standingTime != 0.0f && m_surfaceVector[1] > kUpdSlopeLow &&
        m_surfaceVector[1] < kUpdSlopeHigh && m_standingOnClass != EFEntityClassId(0) &&
        !(under && const_cast<CFEntityClass*>(under)->HasClass(FENTITYCLASSID_MASTERENEMY))) {
        _TBBody* body = GetMainBody();
        if (body && (InState(m_pWalkState) || InState(m_pRunState))) {
            // The flat part of the surface normal points downhill. Stretched to the hero's own
            // ground speed and added to his velocity, it aims for 0 when he runs straight uphill
            // at 300, and for 600 straight downhill. His vertical speed is kept.
            float down[4] = {m_surfaceVector[0], 0.0f, m_surfaceVector[2], 1.0f};
            const float speed = std::sqrt(body->velocity[0] * body->velocity[0] + body->velocity[2] * body->velocity[2]);
            bmVectorScaleToLength(down, speed);
            const float bent[4] = {body->velocity[0] + down[0], body->velocity[1], body->velocity[2] + down[2], 1.0f};
            const float k = m_pCurrentProperties ? m_pCurrentProperties->inertia : 1.0f;
            // Reached only from the breathe, landing and butt bounce states, since a walking or
            // running hero with a body takes the branch above.
            bcBodyLerpToVelocity(body, bent, CoveredFraction(k, CFSystem::deltaT60ths));
        } else if (body && bmVectorLen(body->velocity) > kUpdSkidSpeed)
            RequestState(m_pStateSkidRoll);
        m_onSteepSlope = 1;
    }
    // 11.
    CPropPlayableCharacter::Update();
    // 12.
    TiltGulpo(InState(m_pBreatheState) || InState(m_pWalkState) || InState(m_pRunState) ||
              InState(m_pStateGenericJump));
    // 13. The hurt blink.
    if (m_hurtTimer > 0.0f) {
        // The hidden bit flips every frame, and the attachments are set from the result so that
        // they blink in step with the body.
        m_hurtTimer -= CFSystem::deltaT60ths;
        if (m_hurtTimer > 0.0f) {
            if (fActorResource)
                fActorResource->fActorFlags ^= kUpdActorHidden;
            if (m_pAttachmentManager)
                m_pAttachmentManager->SetAllAttachmentsVisible(!(fActorResource && (fActorResource->fActorFlags & kUpdActorHidden)));
        } else {
            // Cleared rather than flipped, because an odd number of flips would leave him hidden.
            if (fActorResource)
                fActorResource->fActorFlags &= ~kUpdActorHidden;
            if (m_pAttachmentManager)
                m_pAttachmentManager->SetAllAttachmentsVisible(1);
            SetEyeShapes(kUpdEyesOpen);
            SetMouthShape(kUpdMouthClosed);
        }
    }
    // 14 and 15.
    UpdateFaceAnimations();
    // 16.
    if (!InState(m_pStateStaticRevRoll))
        m_pRevRollPlate = nullptr;
    // 17. The classic pill's ending loop, once.
    if (!m_pelletEndLoopStarted && m_pillType == 0 && m_pillTimer < kUpdClassicEndTime && m_pPelletLoopSound &&
        m_pPelletEndLoopSound && m_pPelletLoopSound->fSample && m_pPelletEndLoopSound->fSample) {
        // Reached only when both samples are present; until then the flag stays clear and the
        // switch is tried again next frame.
        m_pPelletLoopSound->Stop();
        m_pPelletEndLoopSound->Start();
        m_pelletEndLoopStarted = 1;
    }
    // 18.
    UpdateShadowTransition();
    // 19.
    UpdateChromeLook();
    // 20.
    CFSystem::deltaT60ths = frame;
}

// Without a head actor headStill is false, so the flags stay set and the endings wait. If both
// animations end in the same frame, the chomp's morph is sent before the head's.
void CPropGulpo::UpdateFaceAnimations()
{
    CFActorResource* head = FacePartActor(GULPOPART_HEAD);
    const bool headStill = head && !head->IsAnimPlaying();
    if (m_chomping && m_pFaceAnimNode && headStill) {
        m_chomping = 0;
        // The flush frees the node: the next chomp makes a new one.
        CAnimTreeActorResource::StopFace(fActorResource, &m_pFaceAnimNode);
        MorphWithCode(kUpdMorphChompEnd);
    }
    if (m_headAnimPlaying && headStill) {
        m_headAnimPlaying = 0;
        MorphWithCode(kUpdMorphHeadAnimEnd);
    }
}

void CPropGulpo::UpdateChromeLook()
{
    // The look follows the icon's flash, so it goes on and off with it about every six sixtieths.
    const int show = m_pillType == kUpdChromePill && m_pillFlashOn;
    const int was = m_chromeLookShown;
    m_chromeLookShown = show;
    if (!show) {
        const auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
        CWorldNodeLight* light = CGameMode_World::s_pSpecularLight;
        if (!actor || actor->m_specularLighting != 1 || !light || !light->fTransform || !fTransform)
            return;
        // Needed once, as the chrome goes off: it gives the skin its specular map back and the
        // head its face parameters, which the chrome branch replaced.
        if (was)
            SetSpecularEnvModes();
        float axes[4][4];
        bmQuatToMatrix(axes, light->fTransform->fOrientation);
        float against[4] = {-axes[2][0], -axes[2][1], -axes[2][2], 0.0f};
        // Recomputed each frame without chrome, as the hero and the light may both have moved.
        baSetEnvTextureMatrixForSpecular(against, fTransform->fPosition, kUpdSpecularScale);
    } else {
        // The chrome is set up only on the frame it comes on; later frames keep the matrix already
        // saved.
        if (was || !(m_pillTimer < g_POWER_PILL_ICON_FLASH_TIME))
            return;
        if (m_pRenderParms) {
            m_pRenderParms->SetRenderMode_EnvironmentMap(1, m_pPillChromeTexture, kUpdChromeBlend, kUpdChromeAlpha, 0, 0);
            for (CFActorResource* actor : {fActorResource, FacePartActor(GULPOPART_HEAD)})
                if (actor)
                    actor->SetRenderParms(m_pRenderParms);
        }
        baResetEnvTextureMatrix();
    }
    // bEnvTextureMatrix is a global, so the hero keeps his own copy, which the render methods load
    // back before drawing him.
    std::memcpy(m_specularEnvMatrix, bEnvTextureMatrix, sizeof m_specularEnvMatrix);
}

void CPropGulpo::PostUpdate()
{
    const float frame = CFSystem::deltaT60ths;
    _TBBody* body = GetMainBody();
    float gravity = 1.0f;
    if ((m_ignoreTimeScale || m_timeScaleRestoring) && feSystem) {
        const float s = HeroTimeScale();
        m_timeScale = frame;
        CFSystem::deltaT60ths = frame / s;
        // Motion at full speed in a world slowed to s needs acceleration scaled by 1 / (s * s): at
        // s = 0.5 gravity is four times as strong.
        gravity = 1.0f / (s * s);
        // Contacts stiffen as time slows: 1000 at scale 1, 25500 at 0.6 and 50000 at 0.2.
        if (body && body->simulation)
            body->simulation->contactSpringConstant = kUpdSolverAtSlowest - (s - kUpdSlowest) / (1.0f - kUpdSlowest) * kUpdSolverRange;
    }
    // Written every frame, in slow motion or not, so a lasting gravity change belongs in
    // m_gravityFactor; a value put straight into gravityScale is lost here.
    if (body)
        body->gravityScale = gravity * m_gravityFactor;
    CPropObjectBase::PostUpdate();
    CFSystem::deltaT60ths = frame;
}

// Starts from the shadow's present colour, type and size, so a call during a running transition
// carries on from what is showing without a jump.
void CPropGulpo::StartShadowTransition(int r, int g, int b, float size, int type)
{
    for (int i = 0; i < 3; i++)
        m_shadowFromColour[i] = int32_t(m_shadowColour[i]);
    m_shadowToColour[0] = r, m_shadowToColour[1] = g, m_shadowToColour[2] = b;
    m_shadowFromType = int32_t(m_shadowBlend);
    m_shadowToType = type;
    m_shadowFromSize = m_shadowSize;
    m_shadowToSize = size;
    m_shadowTransitionTime = 0.0f;
    m_shadowTransitionActive = 1;
}

void CPropGulpo::UpdateShadowTransition()
{
    if (!m_shadowTransitionActive)
        return;
    // Kept to tell, further down, whether this frame is the one that crosses the midpoint.
    const float before = m_shadowTransitionTime;
    m_shadowTransitionTime += CFSystem::deltaTSeconds / kUpdShadowTime;
    const float t = m_shadowTransitionTime;
    if (t > 1.0f) {
        for (int i = 0; i < 3; i++)
            m_shadowColour[i] = uint32_t(m_shadowToColour[i]);
        m_shadowBlend = uint32_t(m_shadowToType);
        m_shadowSize = m_shadowToSize;
        return;
    }
    if (m_shadowFromType == m_shadowToType) {
        m_shadowSize = m_shadowFromSize * (1.0f - t) + m_shadowToSize * t;
        // Blends in 16-bit fixed point: at t = 0.25, T is 16384, and a channel going from 0 to 128
        // reads 32.
        const int T = int(t * 65536.0f);
        for (int i = 0; i < 3; i++)
            m_shadowColour[i] = uint32_t((m_shadowToColour[i] * T + m_shadowFromColour[i] * (65536 - T)) >> 16);
        return;
    }
    // Between types: out to black over the first half, in from black over the second.
    if (t <= 0.5f) {
        const int T = 65536 - int(t * 131072.0f);
        for (int i = 0; i < 3; i++)
            m_shadowColour[i] = uint32_t((m_shadowFromColour[i] * T) >> 16);
        return;
    }
    // Type and size switch on the one frame that passes the midpoint, while the colour is at or
    // near black and hides the change. A step that jumps beyond 1 is covered by the end case
    // above.
    if (before <= 0.5f) {
        m_shadowBlend = uint32_t(m_shadowToType);
        m_shadowSize = m_shadowToSize;
    }
    const int T = int(t * 131072.0f) - 65536;
    for (int i = 0; i < 3; i++)
        m_shadowColour[i] = uint32_t((m_shadowToColour[i] * T) >> 16);
}

void CPropGulpo::TiltGulpo(int tilt)
{
    // The lean builds up over the hero's frames; it is his own, so the hero
    // of the next level starts upright whatever this one leaned.
    float& angle = m_tiltAngle;
    // The target starts upright, so a call with tilt 0 eases him straight but leaves m_tiltAngle
    // alone for the next lean.
    float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (tilt && fTransform) {
        float heading[4], d1[4] = {0.0f, 0.0f, 1.0f, 1.0f}, d2[4];
        bmQuatYRotation(heading, m_heading);
        bmQuatToDirection(d1, heading, nullptr);
        Facing(this, d2);
        d1[1] = d2[1] = 0.0f;
        bmVectorNorm(d1, d1);
        bmVectorNorm(d2, d2);
        const float k = bmVectorDot(d1, d2);
        // Within about 8 degrees of the wanted heading the lean dies away, slowly while the stick
        // is held past 0.3 and quickly otherwise.
        if (k > 0.99f)
            angle *= StickMagnitude() > 0.3f ? 0.9f : 0.4f;
        else {
            // Rounding can push the dot product just past 1, where acos gives NaN.
            const float a = std::acos(std::fmax(-1.0f, std::fmin(1.0f, k)));
            const float step = std::fmin(0.2f * a, 0.4f);
            // The sign of the flat cross product picks the side. The lean starts at 0.2 at once
            // and swaps sides without passing through 0: from 0.5 with a step of 0.2 the other
            // way, it becomes -0.2, not 0.3.
            angle = d2[0] * d1[2] - d2[2] * d1[0] < 0.0f ? std::fmin(angle - step, -0.2f)
                                                          : std::fmax(angle + step, 0.2f);
        }
        angle = std::fmax(-0.6f, std::fmin(0.6f, angle));
        bmQuatZRotation(target, angle);
    }
    float eased[4];
    bmQuatSlerp(eased, m_tiltQuat, target, CoveredFraction(g_GULPO_HEAD_TILT_SLERP, CFSystem::deltaT60ths));
    // Normalised each time so that rounding does not build up in the stored quaternion.
    bmQuatNorm(m_tiltQuat, eased);
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    // Set on every call, even with no tilt, so the spine and head also follow the ease back to
    // upright.
    for (_TFNodeInstancePtr* node : {m_pSpineNode, m_pHeadNode})
        if (node && node->node)
            baSetAdditionalNodeOrientation(node->node, m_tiltQuat, instance);
}
