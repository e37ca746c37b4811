// The playable character's frame: stick, prompts, target velocity, blend,
// turn, state machine, death drop, look-at target, hint-camera preset and
// the walk-off ledge search.
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CPropNPC.h"
#include "Props/PromptProps.h"
#include "Characters/PlayerStateHelpers.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilMaths.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "MiniGames/CMazeManager.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// Advances the playable character by one frame, from pad input to body velocity and then to the
// tests that depend on the new position. Update reads the stick, builds a target velocity, pushes
// the body toward it and then runs the base class's update. Surface velocity and extra velocity
// set elsewhere are folded into the target on the way. Several members are requests that last one
// frame, such as the pending prompts, the extra velocity and the wall normal, so they must be
// raised again to stay in force. The numbered steps depend on their order.
float STANDINGVECLERP = 0.09f;
float g_STANDING_SURFACE_THRESHOLD = 0.0f;
float MAX_FALL_SPEED = -1900.0f;
float MIN_CAM_LERP_VELOCITY = 1300.0f;
float g_wallKickAfterTouchVel = 3.0f;

namespace {

constexpr float kStickFullScale = 32760.0f;
constexpr float kStickDeadZone = 0.3f;
constexpr float kRootMotionScale = 60.0f;
constexpr float kImpulseScale = 1.5f;
constexpr float kImpulseVelocity = 30.0f;
constexpr float kUpVectorRate = 0.2f;
constexpr float kStandingNormalUp = 0.8f;
constexpr float kMovingSurfaceInertia = 0.95f;
constexpr float kDeathDropDepth = 1000.0f;
constexpr float kAirborneGroundTime = 5.0f;
constexpr float kWalkOffHeight = 150.0f;
constexpr float kHeldPitch = 0.17453292f;
constexpr float kCameraHoldSeconds = 2.0f;
constexpr uint32_t kBodyFlagKeepVertical = 0x100;
constexpr uint32_t kHintCameraPresetLock = 0x8000;
constexpr uint32_t kRecordDefaultCamera = 0;
constexpr uint32_t kRecordKeepCamera = 1;

// Gives 1 when there is no system or its scaling is switched off, so callers can divide by the
// result without testing for either.
float SystemTimeScale() { return feSystem && feSystem->fTimeScaleOn ? feSystem->fTimeScale : 1.0f; }

void Lerp4(float* v, const float* target, float t)
{
    for (int i = 0; i < 4; i++)
        v[i] += (target[i] - v[i]) * t;
}

// The actor's root motion this frame, per sixtieth.
void RootMotion(CPropPlayableCharacter* c, float* out, float d)
{
    bmVectorSet(out, 0.0f, 0.0f, 0.0f, 1.0f);
    auto* moving = dynamic_cast<CFMovingTransform*>(c->fTransform);
    if (!moving || d <= 0.0f)
        return;
    for (int i = 0; i < 3; i++)
        out[i] = moving->fDisplacement[i] / d;
}

}   // namespace

void CPropPlayableCharacter::Update()
{
    const float d = CFSystem::deltaT60ths, s = CFSystem::deltaTSeconds;
    // Without a transform the last position stands in for the current one, which makes the delta
    // zero.
    float* position = fTransform ? fTransform->fPosition : m_lastPosition;
    // 1.
    for (int i = 0; i < 3; i++)
        m_positionDelta[i] = position[i] - m_lastPosition[i];
    bmVectorCopy(m_lastPosition, position);
    // 2.
    CGameMode_World* world = CGameMode_World::Current();
    if (fLightingRig && world)
        world->GetMostInfluentialLights(this, fLightingRig, fRoom ? 0xFFFFFFFF : 0, nullptr);
    // 3.
    if (m_stickSpeedTimer > 0.0f)
        m_stickSpeedTimer -= s;
    // 4.
    if (m_surfaceVector[1] > kStandingNormalUp)
        Lerp4(m_upVector, m_surfaceVector, std::fmin(1.0f, d * STANDINGVECLERP));
    // With no standing time the up vector drifts back to vertical, at a faster rate than it
    // follows a surface.
    if (m_standingTime == 0.0f) {
        const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        Lerp4(m_upVector, up, std::fmin(1.0f, d * kUpVectorRate));
    }
    // 5.
    CMode_Game* game = CMode_Game::Get();
    const bool current = IsCurrentCharacter();
    // A character that is not being played gets the base update and nothing else. The later steps
    // may rely on game being non-null because of this test.
    if (!m_controlled || (!current && !m_alwaysUpdate) || !game || !(game->m_gameFlags & GAMEFLAG_INGAMEMENUS)) {
        CPropCharacter::Update();
        return;
    }
    // 6.
    if (!current) {
        // A character updated without being the current one must not act on an old stick value, so
        // the direction is zeroed before the target velocity is built.
        bmVectorSet(m_stickDirection, 0.0f, 0.0f, 0.0f, 1.0f);
    } else if (!m_stateMachineHeld) {
        const _TBIInputChannel* cross = PadChannel(m_pController, CONTROLLERCHANNEL_BUTTONBOTTOM);
        ServePrompts(cross && cross->pressed);
        ReadStick();
        // The heading is left alone when the stick is centred; atan2 of two zeros would otherwise
        // swing it to 0 on release. A stick direction of (0, 0, -1) gives 0 and (1, 0, 0) gives a
        // quarter turn.
        if (m_headingFromStick && (m_stickDirection[0] != 0.0f || m_stickDirection[2] != 0.0f))
            m_heading = Aabs(std::atan2(m_stickDirection[0], -m_stickDirection[2]));
    }
    // 7. to 12.
    float target[4];
    TargetVelocity(target, d, s);
    // 13. to 16.
    MoveBody(target, d, s);
    // 17.
    if ((m_ledgeFlags & LEDGE_SEARCH_AIRBORNE) && m_standingTime < kAirborneGroundTime)
        CheckToSeeIfPlayerCanLedgeGrab(0, nullptr, 1, 0);
    else
        m_ledgeFlags &= ~(LEDGE_LEVEL | LEDGE_UNEVEN);
    // 18.
    CPropCharacter::Update();
    // 19.
    if (world && fTransform && fTransform->fPosition[1] < world->m_lowestHeight - kDeathDropDepth)
        DeathDrop();
    // 20.
    if (m_pLookAtInfo) {
        m_pLookAtInfo->Update(d);
        const float h = game->m_pCameraManager ? game->m_pCameraManager->m_lookAtHeight : 0.5f;
        const float offset[4] = {0.0f, h * 100.0f, 0.0f, 1.0f};
        bmVectorCopy(m_pLookAtInfo->m_offset.m_target, offset);
    }
    // 21.
    UpdateHintCameraSetting(s);
    // 22.
    m_wallNormalValid = 0;
    // 23.
    if (!(m_ledgeFlags & LEDGE_SEARCH_WALK_OFF) || !fTransform)
        return;
    if (m_rayHitFound && std::fabs(CPropCharacter::m_rayHitPoint[1] - fTransform->fPosition[1]) <= kWalkOffHeight)
        return;
    if (!IsInBreathe() && !IsWalking() && !IsRunning())
        return;
    float direction[4];
    // FindClosestLedge only finds a wall; the second call proves that it can be grabbed and fills
    // the ledge members before LedgeGrab runs. The search direction is passed explicitly, so
    // neither the stick nor the cleared wall normal matters.
    if (FindClosestLedge(direction) &&
        CheckToSeeIfPlayerCanLedgeGrab(0, reinterpret_cast<float(*)[4]>(direction), 1, 0))
        LedgeGrab();
}

// Serves at most one prompt a frame, in the order talk, maze, prompt box, save point, shop. The
// one reached is cleared whether or not the button was pressed, so it must be raised again each
// frame to stay available. Those further down the chain keep waiting.
void CPropPlayableCharacter::ServePrompts(bool crossPressed)
{
    CMode_Game* game = CMode_Game::Get();
    if (m_pTalkNPC) {
        if (crossPressed && m_pTalkNPC->StartConversationWithPlayer() && m_pController)
            m_pController->m_controller.ForceDebounce();
        m_pTalkNPC = nullptr;
    } else if (m_mazeEntryPending) {
        // The maze is started only if one is not already running and the entry has cells to offer.
        // The cells are handed over before StartLevel is called.
        if (crossPressed && game && game->m_pMazeManager && !(game->m_gameFlags & GAMEFLAG_MAZE3D) && m_pMazeEntry &&
            m_pMazeEntry->MazeCells()) {
            game->m_pMazeManager->SetMazeArray(m_pMazeEntry->MazeCells());
            game->m_pMazeManager->StartLevel(EPSEMazeType(m_pMazeEntry->MazeType()));
        }
        m_mazeEntryPending = 0;
    } else if (m_promptPending) {
        if (crossPressed && m_pPromptBox) {
            m_pPromptBox->ExecuteCondition();
            if (m_pController)
                m_pController->m_controller.ForceDebounce();
        }
        m_promptPending = 0;
        m_pPromptBox = nullptr;
    } else if (m_savePointPending) {
        CFrontEnd_Manager* frontEnd = game ? game->m_pFrontEndManager : nullptr;
        // A press while the status panel is up starts no second save, though the pending flag is
        // still cleared. The checkpoint request and the screen's save mode are set before the
        // panel is started.
        if (crossPressed && m_pSavePoint && game && !(frontEnd && frontEnd->IsActive(FRONTEND_STATUS))) {
            game->m_checkpointRequest = CHECKPOINT_SAVE;
            game->m_resetPointCRC = m_pSavePoint->fNameCRC;
            game->m_checkpointArgument = 1;
            if (auto* status = dynamic_cast<CComponent_Zovudezorez*>(game->m_pStatusScreen))
                status->StartInSaveGameMode(m_pSavePoint);
            if (frontEnd)
                frontEnd->StartPanel(FRONTEND_STATUS);
            if (auto* loadSave = dynamic_cast<CComponent_LoadSave*>(game->m_pLoadSaveScreen))
                loadSave->SetData(game->m_pLoadSave ? game->m_pLoadSave->m_pCurrent : nullptr,
                                  CLoadSave::GetCheckpointDataSize());
        }
        m_savePointPending = 0;
        m_pSavePoint = nullptr;
    } else if (m_shopPending) {
        // "Cross" at the shop opens its screen, unless a screen of the level's menus is already up.
        CFrontEnd_Manager* frontEnd = game ? game->m_pFrontEndManager : nullptr;
        if (crossPressed && m_pShop && frontEnd && !frontEnd->IsActive(FRONTEND_STATUS) &&
            !frontEnd->IsActive(FRONTEND_SHOP))
            frontEnd->StartPanel(FRONTEND_SHOP);
        m_shopPending = 0;
        m_pShop = nullptr;
    }
}

// Turns the raw stick into a ground direction relative to the camera, of length 0 to 1. Each
// camera axis is crossed with the world's up vector, which leaves a horizontal vector whichever
// way the camera is pitched.
void CPropPlayableCharacter::ReadStick()
{
    const _TBIInputChannel* xc = PadChannel(m_pController, CONTROLLERCHANNEL_STICK1X);
    const _TBIInputChannel* yc = PadChannel(m_pController, CONTROLLERCHANNEL_STICK1Y);
    const float x = xc ? float(xc->value) : 0.0f, y = yc ? float(yc->value) : 0.0f;
    bmVectorSet(m_stickDirection, x, 0.0f, y, 1.0f);
    CFTransform* camera = fCurrentCamera ? fCurrentCamera->GetTransform() : nullptr;
    if (camera) {
        float m[4][4];
        bmQuatToMatrix(m, camera->fOrientation);
        const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        float a[4], b[4];
        bmVectorCross(a, m[2], up);
        bmVectorCross(b, m[0], up);
        const float la = bmVectorLen(a), lb = bmVectorLen(b);
        // A vertical forward (la 0) has no answer either: both fall back to the view.
        if (lb != 0.0f && la != 0.0f) {
            // Dividing by la and lb undoes the shortening that a tilted camera gives the crossed
            // vectors, so pitch does not slow the character. With an unrotated camera, x = 32760
            // and y = 0 give (1, 0, 0), and x = 16380 gives half that.
            bmVectorCombine(m_stickDirection, a, -x / (la * kStickFullScale), b, -y / (lb * kStickFullScale));
            m_stickDirection[1] = 0.0f;
            m_stickDirection[3] = 1.0f;
            // Shortened only when longer than 1, so a half-pushed stick keeps its half length
            // while a full diagonal of (1, 1) is brought back from about 1.41.
            if (m_stickDirection[0] * m_stickDirection[0] + m_stickDirection[2] * m_stickDirection[2] > 1.0f)
                bmVectorNorm(m_stickDirection, m_stickDirection);
            m_stickDirection[3] = 1.0f;
            return;
        }
        if (lb == 0.0f)
            return;   // the right vector vertical: the raw values stay
    }
    // Reached without a camera transform, or when the camera's forward is vertical. A stick off
    // centre is normalised here to full length, so partial tilt is lost on this path. The zero
    // test keeps a centred stick out of the division.
    utilRotateVectorToView(m_stickDirection);
    if (m_stickDirection[0] != 0.0f || m_stickDirection[1] != 0.0f || m_stickDirection[2] != 0.0f)
        bmVectorNorm(m_stickDirection, m_stickDirection);
    m_stickDirection[3] = 1.0f;
}

// Builds the velocity the body should aim for, in units a second. The state's flags choose the
// base movement; after-touch, time scale, the surface below and extra velocity are then applied in
// turn, and the vertical part is settled last.
void CPropPlayableCharacter::TargetVelocity(float* t, float d, float s)
{
    bmVectorSet(t, 0.0f, 0.0f, 0.0f, 1.0f);
    const SStatePhysicsProperties* p = m_pCurrentProperties;
    // A missing state counts as one that may not move. The first branch below then catches it, so
    // the branches that read p->speed are never reached with a null p.
    const uint32_t flags = p ? p->flags : PSF_NO_MOVE;
    const float m = StickMagnitude();
    float root[4];
    RootMotion(this, root, d);
    const float rootSpeed = std::sqrt(root[0] * root[0] + root[1] * root[1] + root[2] * root[2]) * kRootMotionScale;
    // 7.
    if (flags & PSF_NO_MOVE) {
    } else if ((flags & PSF_FORCED) || m_stateMachineHeld) {
        if (flags & PSF_ANIM_SPEED) {
            bmVectorCMul(t, root, kRootMotionScale);
        } else {
            float facing[4];
            Facing(this, facing);
            bmVectorScaleToLength(t, facing, p->speed * 100.0f);
        }
    } else if (m <= kStickDeadZone) {
    } else if ((flags & PSF_ANIM_SPEED) && m_stickSpeedTimer <= 0.0f) {
        if (rootSpeed != 0.0f)
            bmVectorScaleToLength(t, (flags & PSF_ANIM_DIRECTION) ? root : m_stickDirection, rootSpeed);
    } else if (flags & PSF_IMPULSE) {
        // At full stick this gives 150. MoveBody uses it only on a moving surface; elsewhere an
        // impulse state adds to the body's current velocity and leaves this target aside.
        bmVectorScaleToLength(t, m_stickDirection, m * kImpulseScale * 100.0f);
    } else {
        // A speed of 4 with the stick half pushed gives 4 * 0.5 * 100 = 200.
        bmVectorScaleToLength(t, m_stickDirection, p->speed * m * 100.0f);
    }
    t[3] = 1.0f;
    // 8.
    _TBBody* body = GetMainBody();
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        bmVectorCopy(v, body->velocity);
    if (flags & PSF_AFTER_TOUCH) {
        float h[4] = {v[0], 0.0f, v[2], 1.0f};
        if (h[0] != 0.0f || h[2] != 0.0f)
            bmVectorNorm(h, h);
        // After-touch acts only when the stick points against the horizontal motion, so it can
        // brake or reverse a jump but not speed it up. At full stick it adds 300.
        if (h[0] * m_stickDirection[0] + h[2] * m_stickDirection[2] < 0.0f)
            for (int i = 0; i < 3; i++)
                t[i] += m_stickDirection[i] * g_wallKickAfterTouchVel * m * 100.0f;
    }
    // 9.
    const float scale = SystemTimeScale();
    // A character that ignores the time scale has its target raised to make up for it: at scale
    // 0.5 a target of 200 becomes 400. Surface and extra velocity are added afterwards and are not
    // raised.
    if (m_ignoreTimeScale)
        for (int i = 0; i < 3; i++)
            t[i] /= scale;
    // 10.
    t[0] += m_surfaceVelocity[0];
    t[2] += m_surfaceVelocity[2];
    if (m_standingTime != 0.0f && m_surfaceVelocity[1] < 0.0f)
        t[1] += m_surfaceVelocity[1];
    for (int i = 0; i < 3; i++)
        m_surfaceDisplacement[i] = m_surfaceVelocity[i] * s;
    // 11.
    for (int i = 0; i < 3; i++)
        t[i] += m_extraVelocity[i];
    // Extra velocity is used up in the frame it is read, so a lasting push has to be set again
    // before each update.
    bmVectorSet(m_extraVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
    // 12.
    if (t[1] != 0.0f) {
        if (!(body && (body->flags & kBodyFlagKeepVertical)))
            t[1] += v[1];
    } else {
        t[1] = v[1];
    }
    const float lowest = MAX_FALL_SPEED / scale;
    if (t[1] < lowest)
        t[1] = m_ignoreTimeScale ? lowest : MAX_FALL_SPEED;
}

void CPropPlayableCharacter::MoveBody(float* t, float d, float s)
{
    // 13.
    if (IsCurrentCharacter()) {
        if (FP_CHintCamera* camera = LevelHintCamera()) {
            // The camera is told of a fall by the target speed, not the body's actual one. The
            // threshold grows as time slows: at scale 0.5 it is 2600 instead of 1300.
            if (std::fabs(t[1]) > MIN_CAM_LERP_VELOCITY / SystemTimeScale())
                camera->CharacterFalling(1, t[1]);
            camera->m_targetVerticalSpeed = t[1];
        }
    }
    _TBBody* body = GetMainBody();
    const SStatePhysicsProperties* p = m_pCurrentProperties;
    // 14.
    if (body && p) {
        // A moving surface takes precedence over the state's own handling, and a fixed inertia
        // replaces the one in its properties. A rolling hero's velocity is added because the
        // target does not contain it, with y zeroed so the vertical part settled earlier stands.
        if (m_surfaceSpeed > g_STANDING_SURFACE_THRESHOLD) {
            CPropGulpo* hero = Hero(this);
            if (hero && hero->IsRevRolling()) {
                float roll[4];
                hero->RevRollVelocity(roll);
                roll[1] = 0.0f;
                for (int i = 0; i < 3; i++)
                    t[i] += roll[i];
            }
            bcBodyLerpToVelocity(body, t, CoveredFraction(kMovingSurfaceInertia, d));
        } else if (p->flags & PSF_IMPULSE) {
            float impulse[4];
            bmVectorCMul(impulse, m_stickDirection, kImpulseVelocity);
            impulse[3] = m_stickDirection[3] * kImpulseVelocity;
            const float scale = m_ignoreTimeScale ? SystemTimeScale() : 1.0f;
            float v[4];
            for (int i = 0; i < 3; i++)
                v[i] = body->velocity[i] + impulse[i] / scale;
            v[3] = 1.0f;
            bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        } else {
            bcBodyLerpToVelocity(body, t, CoveredFraction(p->inertia, d));
        }
    }
    // 15.
    if (body && p && !(p->flags & PSF_NO_TURN) && fTransform) {
        float q[4], turned[4];
        RotatePlayerOrientedToFloor(q, 0);
        bmQuatSlerpAtFixedSpeed(turned, fTransform->fOrientation, q, d * p->turnSpeed);
        bcBodySetOrientation(body, turned, BBODYPOSREF_ROTATION);
    }
    // 16.
    m_heading += m_surfaceAngularVelocity[1] * s;
}

// Matches the hint camera's preset to the current state. One special value means the camera's base
// preset and another means leaving the present one alone, for a limited time. Without a state or a
// camera the hold timer restarts.
void CPropPlayableCharacter::UpdateHintCameraSetting(float s)
{
    FP_CHintCamera* camera = LevelHintCamera();
    if (!m_pCurrentProperties || !camera) {
        m_cameraHoldTime = 0.0f;
        return;
    }
    const int want = int(m_pCurrentProperties->cameraState);
    const int base = camera->m_basePreset;
    const int cur = camera->m_settingsStack[0];
    // The last condition is needed because the default value is not itself a preset. With base 3
    // and current 3, a wish for 0 differs from 3, yet nothing should change; with current 5,
    // preset 3 is pushed.
    if (cur != want && want != int(kRecordKeepCamera) && !(camera->m_flags & kHintCameraPresetLock) &&
        !(want == int(kRecordDefaultCamera) && cur == base)) {
        // Flushing first keeps the stack from growing with each change of state.
        camera->FlushCameraSettings();
        camera->PushCameraSettings(FP_EHintCameraSetting(want == int(kRecordDefaultCamera) ? base : want));
    }
    // A preset other than the base may be kept for two seconds in all, with the pitch held at or
    // above a minimum. After that it is flushed. A frame that does not ask to keep it, or finds
    // the base already showing, sets the timer back to 0.
    if (want == int(kRecordKeepCamera) && camera->m_settingsStack[0] != base) {
        if (camera->m_pitch < kHeldPitch)
            camera->m_pitch = kHeldPitch;
        m_cameraHoldTime += s;
        if (m_cameraHoldTime > kCameraHoldSeconds)
            camera->FlushCameraSettings();
    } else {
        m_cameraHoldTime = 0.0f;
    }
}
