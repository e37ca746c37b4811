// The hero on bars: swinging, jumping off and dropping.
#include <cmath>
#include <cstring>

#include "Cameras/CCameraManager.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesPoles.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CPropPole.h"
#include "Props/PlatformBody.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// Radians a sixtieth: a full turn of 6.283 takes about 31 sixtieths, just over half a second.
float g_spinSpeed = 0.2f;
// The share of the gap to the grab point that is left after each Update. It is not scaled by frame
// time: after ten updates about 3 percent of the gap remains.
float g_poleLerpPos = 0.7f;
// In hundreds of units, at right angles to the bar; 0 puts the grab point on the bar itself.
float poleGrabHandNudge = 0.0f;
// The least cosine between the stick and the direction across the bar, so the stick must lie
// within 60 degrees of either side for a sideways jump.
float g_POLE_SWING_DP = 0.5f;
float g_POLEJUMPVELOCITY = 16.5f;

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr uint32_t kBodyOnBar = 0x100;
// This and the next two times are in sixtieths. The ground is ignored for a shorter time than the
// boost lasts, so a landing between 7 and 10 can end the jump while boost time remains.
constexpr float kPoleJumpGroundFreeTime = 7.0f;
constexpr float kPoleJumpBoostTime = 10.0f;
constexpr float kPoleDropLockTime = 20.0f;
constexpr float kPoleDropSpeed = -200.0f;
constexpr float kPoleFocusGain = 0.6f;
constexpr uint32_t kSpinLoopFlags = 0xC0000000;
const float kUp[4] = {0.0f, 1.0f, 0.0f, 1.0f};

uint32_t PoleCrc(const char* name) { return bkStringLwrCRC(name, 0); }

// The request's data, the prop the hero touched, when it is a pole; else null.
CPropPole* PoleOf(void* data) { return dynamic_cast<CPropPole*>(static_cast<CPropObjectBase*>(data)); }

CCameraManager* Cameras()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

// Eyes open and the head open with no mouth, while the face is free.
void PoleFace(CPropGulpo* hero)
{
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(GULPOEYES_OPEN);
        face->SetMouthShape(GULPOMOUTH_HEADOPEN);
    }
}

void SetBodyVelocity(CPropGulpo* hero, float x, float y, float z)
{
    if (_TBBody* body = hero->GetMainBody()) {
        const float v[4] = {x, y, z, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
}

void SetBodyFlag(CPropGulpo* hero, uint32_t bit, bool on)
{
    if (_TBBody* body = hero->GetMainBody())
        bcBodySetFlags(body, bit, on ? bit : 0u);
}

// The heading of a direction: atan2(x, -z), brought into a half turn either way.
float HeadingOf(const float* direction) { return Aabs(std::atan2(direction[0], -direction[2])); }

// The hero turned toward the floor-oriented pose at dt60 radians a frame, into his target transform.
void OrientToFloor(CPropGulpo* hero)
{
    float q[4];
    hero->RotatePlayerOrientedToFloor(q, 0);
    TurnPlacementToward(hero, q, 1.0f);
}

}   // namespace

CGulpoStatePoleSwing::CGulpoStatePoleSwing(CPropGulpo* hero) : CState("GulpoStatePoleSwing")
{
    m_pSpinLoopSound = RevLoopSound(hero, "s_ge_gulpo_spin_loop.wav", kSpinLoopFlags);
}

void CGulpoStatePoleSwing::BarAxis(float* out) const
{
    // The bar runs along row 1 of the matrix that EnterState took from the pole. The rotation
    // stays as it was at the grab, while Update reads the pole's position afresh each frame.
    bmVectorSet(out, m_poleMatrix[1][0], m_poleMatrix[1][1], m_poleMatrix[1][2], 1.0f);
}

// How far along the bar the hands hold, in hundreds of units from the pole's position. On a bar of
// length 4, a hero 250 units away holds at 2.5, one at 20 units is moved out to 1, and one at 390
// is brought in to 3.5. Without a pole the result is 1.
float CGulpoStatePoleSwing::GrabOffset(const CPropPole* pole, const float* heroPosition)
{
    const float length = pole ? pole->Length() : 0.0f;
    // A centre grab ignores both the hero's position and the end margins below.
    if (pole && pole->CentreGrab())
        return length * 0.5f;
    float distance = 0.0f;
    if (pole && pole->fTransform && heroPosition) {
        const float* at = pole->fTransform->fPosition;
        // Height is left out, so a hero grabbing from below is placed by his distance over the
        // ground. The factor turns units into hundreds.
        distance = std::hypot(heroPosition[0] - at[0], heroPosition[2] - at[2]) * 0.01f;
    }
    // The lower bound wins on a bar shorter than 1.5.
    return std::fmax(std::fmin(distance, length - 0.5f), 1.0f);
}

// Stops the hero, takes the bar's rotation, then decides from his facing which way he will spin.
// The matrix must be set before BarAxis is called, and the axis before the swing direction and
// m_reversed.
void CGulpoStatePoleSwing::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // The request's data must be null or the address of a CPropObjectBase, because PoleOf casts
    // from void* before it can check the type.
    m_pPole = PoleOf(data);
    UseSlot(hero, GULPOSLOT_POLESWING);
    SetDefaultAnim(hero, PoleCrc("bargrabbreathe"), 0, 0.2f);
    PlayAnim(hero, PoleCrc("bargrab"), 0, 0, 0.05f, 1.0f, 0.3f);
    PoleFace(hero);
    SetBodyVelocity(hero, 0.0f, 0.0f, 0.0f);
    SetBodyFlag(hero, kBodyOnBar, true);
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // With no pole the identity stands in, so BarAxis has a defined matrix to read.
    bmQuatToMatrix(m_poleMatrix, m_pPole && m_pPole->fTransform ? m_pPole->fTransform->fOrientation : identity);
    float axis[4];
    BarAxis(axis);
    // The level direction square to the bar: for a bar along (1, 0, 0) it is (0, 0, 1).
    bmVectorCross(m_swingDir, axis, kUp);
    m_swingDir[3] = 1.0f;
    float facing[4];
    Facing(hero, facing);
    // Facing against the swing direction reverses the spin and, in Update, the side of the body
    // that lies along the bar. A hero facing (0, 0, -1) at the bar above has a dot product of -1
    // and is reversed.
    m_reversed = bmVectorDot(m_swingDir, facing) < 0.0f;
    const float sign = m_reversed ? -1.0f : 1.0f;
    // The stick direction is set to the side he faces, so a jump with no fresh stick input doesn't
    // work from an older direction.
    bmVectorSet(hero->m_stickDirection, sign * m_swingDir[0], sign * m_swingDir[1], sign * m_swingDir[2], 1.0f);
    hero->m_heading = HeadingOf(hero->m_stickDirection);
    m_angle = 0.0f;
    // LeaveState does not end the trail: it carries on through a jump and is switched off by the
    // pole jump's LeaveState or the pole drop's EnterState.
    hero->TrailActivate();
    // Fixed for the whole swing; Update and LeaveState both rebuild the grab point from it.
    m_grabOffset = GrabOffset(m_pPole, Position(hero));
    if (m_pSpinLoopSound)
        m_pSpinLoopSound->Start();
    if (CCameraManager* cameras = Cameras(); cameras && m_pPole)
        cameras->PushFocus(m_pPole, EPSECameraTransitionType(0), 0.0f, 0, kPoleFocusGain);
}

int CGulpoStatePoleSwing::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    if (!m_pPole || !m_pPole->fTransform || !hero->fTransform)
        return 0;
    float axis[4], across[4], grab[4], target[4];
    BarAxis(axis);
    // 1. Close 30 percent of the gap to the grab point.
    bmVectorCross(across, kUp, axis);
    // The offset is kept in hundreds of units, hence the factor of 100.
    Offset(grab, m_pPole->fTransform->fPosition, axis, m_grabOffset * 100.0f, 0.0f);
    Offset(grab, grab, across, poleGrabHandNudge * 100.0f, 0.0f);
    bmVectorLerp(target, grab, hero->fTransform->fPosition, g_poleLerpPos);
    target[3] = 1.0f;
    // 2. and 3. The up vector at the angle before this frame's step.
    float up[4];
    utilRotateVectorAroundVector(up, kUp, axis, m_angle);
    // The speed is scaled by frame time, unlike the pull toward the grab point above.
    m_angle += (m_reversed ? -g_spinSpeed : g_spinSpeed) * CFSystem::deltaT60ths;
    // Keeps the angle within one turn so that it doesn't lose precision on a long swing: 6.3
    // becomes about 0.017. One subtraction is enough as long as a frame's step is under a full
    // turn.
    if (m_angle > kTwoPi)
        m_angle -= kTwoPi;
    if (m_angle < -kTwoPi)
        m_angle += kTwoPi;
    // 4. The orientation from the bar, the up vector and their cross product.
    float rows[3][4];
    // For a bar along (1, 0, 0) at angle 0, an unreversed hero gets row 0 (-1, 0, 0), row 1 (0, 1,
    // 0) and row 2 (0, 0, -1). Forward is against row 2, so he looks along the swing direction (0,
    // 0, 1); reversed, row 0 and row 2 change sign.
    bmVectorNorm(rows[0], axis);
    if (!m_reversed)
        bmVectorNegate(rows[0], rows[0]);
    bmVectorCopy(rows[1], up);
    bmVectorCross(rows[2], rows[0], rows[1]);
    // On a sloping bar the axis and the up vector are not square to each other, and their cross
    // product comes out shorter than 1.
    bmVectorNorm(rows[2], rows[2]);
    TBMatrix m;
    // The loops fill only the three by three rotation; the identity supplies the remaining row and
    // column.
    std::memcpy(m, bIdentityMatrix, sizeof m);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            m[r][k] = rows[r][k];
    float q[4];
    bmMatrixToQuat(q, m);
    bmQuatNorm(q, q);
    // The next transform is preferred when there is one, and the current one is written only
    // without it. LeaveState picks its target the same way.
    CFTransform* placement = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
    bmQuatCopy(placement->fOrientation, q);
    bmVectorCopy(placement->fPosition, target);
    // The body is given the orientation here; the position goes into the placement alone.
    if (_TBBody* body = hero->GetMainBody())
        bcBodySetOrientation(body, q, BBODYPOSREF_ORIGIN);
    // 5. Jump off or drop.
    if (ControlPressed(hero, GULPOCONTROL_JUMP))
        Jump(hero);
    else if (ChannelPressed(hero, GULPOCHANNEL_CIRCLE))
        hero->RequestState(hero->m_pStatePoleDrop);
    hero->SetLookAtHeight();
    return 0;
}

void CGulpoStatePoleSwing::Jump(CPropGulpo* hero)
{
    auto* jump = dynamic_cast<CGulpoStatePoleJump*>(hero->m_pStatePoleJump);
    float axis[4];
    BarAxis(axis);
    // The bar's axis turned a quarter turn on the ground plane, the same side as m_swingDir.
    float across[4] = {-axis[2], 0.0f, axis[0], 1.0f};
    float stick[4];
    bmVectorNorm(stick, hero->m_stickDirection);
    const float d = stick[0] * across[0] + stick[1] * across[1] + stick[2] * across[2];
    // Stays zero unless the stick clearly points to one side; the pole jump then adds no sideways
    // push and the hero goes straight up, keeping his heading.
    float direction[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float yaw = hero->m_heading;
    // A stick 45 degrees from the across direction gives 0.71 and jumps to that side; at 70
    // degrees it gives 0.34 and he jumps straight up. The jump goes exactly across the bar, not
    // along the stick.
    if (hero->StickMagnitude() > PLAYER_WALK_THRESHOLD && std::fabs(d) > g_POLE_SWING_DP) {
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        bmVectorSet(direction, sign * across[0], 0.0f, sign * across[2], 1.0f);
        yaw = HeadingOf(direction);
    }
    // Must be stored before the request, whose data carries the direction only; the jump's Update
    // copies this yaw into the heading every frame.
    if (jump)
        jump->m_jumpYaw = yaw;
    // The data points at a local array that ends with this call, which is why the jump's
    // EnterState copies the vector instead of keeping the address.
    hero->RequestState(jump, direction);
}

void CGulpoStatePoleSwing::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    float axis[4];
    BarAxis(axis);
    bmVectorCross(m_swingDir, axis, kUp);
    m_swingDir[3] = 1.0f;
    float facing[4];
    // He leaves facing against the swing direction whichever way he was spinning. A jump replaces
    // this heading with m_jumpYaw in its first Update, while a drop turns him from it.
    bmVectorNegate(facing, m_swingDir);
    facing[3] = 1.0f;
    hero->m_heading = HeadingOf(facing);
    CFTransform* placement = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
    if (placement && m_pPole && m_pPole->fTransform) {
        // Puts him exactly on the grab point, closing whatever gap the gradual pull in Update had
        // left.
        Offset(placement->fPosition, m_pPole->fTransform->fPosition, axis, m_grabOffset * 100.0f, 0.0f);
        // An upright bar gives a zero cross product and so no direction; the orientation is then
        // left alone.
        if (bmVectorLen(facing) > 0.0f)
            bmDirectionToQuat(placement->fOrientation, facing, 0.0f);
        // Comes after the position is written, as the sector is looked for from the new placement.
        MoveObjectToSector(hero, hero->fSector, hero->fRoom, placement);
    }
    SetBodyFlag(hero, kBodyOnBar, false);
    if (CCameraManager* cameras = Cameras())
        cameras->PopFocus(EPSECameraTransitionType(0), 0.0f, kPoleFocusGain);
    if (m_pSpinLoopSound)
        m_pSpinLoopSound->Stop();
}

void CGulpoStatePoleJump::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // Null is allowed and means the same as a zero vector: a jump with no sideways push.
    if (data)
        bmVectorCopy(m_jumpDir, static_cast<const float*>(data));
    else
        bmVectorSet(m_jumpDir, 0.0f, 0.0f, 0.0f, 1.0f);
    UseSlot(hero, GULPOSLOT_POLESWINGJUMP);
    ClearDefaultAnim(hero, 0, 0.3f);
    PlayAnim(hero, PoleCrc("revroll"), 1, 0, 0.05f, 2.0f, 0.3f);
    PoleFace(hero);
    // Lets Update start the fall animation once; otherwise it would restart on each falling frame.
    m_fallAnimStarted = 0;
    m_timer = 0.0f;
    PlayCharacterSound(hero, bkStringCRC("s_ge_gulpo_bar_jump.wav", 0));
}

int CGulpoStatePoleJump::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    _TBBody* body = hero->GetMainBody();
    SStatePhysicsProperties* record = hero->m_pCurrentProperties;
    // 1.
    hero->m_heading = m_jumpYaw;
    OrientToFloor(hero);
    // 2.
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Without a body the velocity stays zero, so the fall animation below doesn't start.
    if (body)
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    // The rolling animation is kept until the boost time is over, even if the hero is already
    // moving down.
    if (v[1] < 0.0f && !m_fallAnimStarted && m_timer > kPoleJumpBoostTime) {
        m_fallAnimStarted = 1;
        PlayAnim(hero, hero->m_basicAnimCRCs[PLAYERANIM_JUMPFALL], 0, 0, 0.0f, 1.0f, 0.3f);
    }
    // 3. The bar must not count as ground.
    if (m_timer < kPoleJumpGroundFreeTime)
        hero->m_standingTime = 0.0f;
    // The exact comparison works because the line above writes 0 itself. During the first 7
    // sixtieths this branch is certain; after that any standing time ends the jump in the falling
    // state.
    if (hero->m_standingTime == 0.0f) {
        // 4.
        if (body && m_timer < kPoleJumpBoostTime)
            Boost(hero, body, v, hero->MaxVerticalSpeedAfterJump(m_timer / 60.0f, g_POLEJUMPVELOCITY), m_timer);
        if (body && record) {
            // Read again because Boost was handed the body, and the copy in v may be out of date.
            bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
            float speed = record->speed * 100.0f;
            // In slow motion the push is raised to match: at a time scale of 0.5 a record speed of
            // 5 gives 1000 units a second instead of 500.
            if (hero->m_ignoreTimeScale && feSystem && feSystem->fTimeScale > 0.0f)
                speed /= feSystem->fTimeScale;
            float w[4] = {m_jumpDir[0], m_jumpDir[1], m_jumpDir[2], 1.0f};
            // A zero direction has no length to scale; w then stays zero and the target equals the
            // present velocity.
            if (bmVectorLen(w) > 0.0f)
                bmVectorScaleToLength(w, speed);
            // The target lies one full w beyond the present velocity, so the lerp adds a share of
            // w each frame. With speed 500 and inertia 0.1, a frame of one sixtieth adds 50 units
            // a second.
            const float target[4] = {v[0] + w[0], v[1] + w[1], v[2] + w[2], 1.0f};
            LerpBodyVelocity(hero, target, record->inertia);
        }
        float facing[4] = {m_jumpDir[0], 0.0f, m_jumpDir[2], 1.0f};
        // A straight-up jump has no direction to face and keeps the yaw set at the top of Update.
        if (bmVectorLen(facing) > 0.0f) {
            bmVectorNorm(facing, facing);
            hero->m_heading = HeadingOf(facing);
        }
    } else {
        // 5.
        hero->RequestState(hero->m_pFallingState);
    }
    // 6.
    m_timer += CFSystem::deltaT60ths;
    hero->CheckActions();
    return 0;
}

void CGulpoStatePoleJump::LeaveState(void* owner) { static_cast<CPropGulpo*>(owner)->TrailOff(); }

void CGulpoStatePoleDrop::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // The drop uses the record of the pole jump.
    UseSlot(hero, GULPOSLOT_POLESWINGJUMP);
    SetDefaultAnim(hero, PoleCrc("revroll"), 1, 0.2f);
    PlayCharacterSound(hero, hero->m_jumpSoundCRC);
    PoleFace(hero);
    hero->TrailOff();
    OrientToFloor(hero);
    // Replaces the whole velocity, so no sideways motion is carried off the bar.
    SetBodyVelocity(hero, 0.0f, kPoleDropSpeed, 0.0f);
    m_timer = 0.0f;
}

int CGulpoStatePoleDrop::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    OrientToFloor(hero);
    m_timer += CFSystem::deltaT60ths;
    // The timer is raised before this test, so by the time the falling state is requested
    // CurrentStateRespondToStateRequest already returns true.
    if (m_timer > kPoleDropLockTime)
        hero->RequestState(hero->m_pFallingState);
    hero->SetLookAtHeight();
    return 0;
}

// The same limit as in Update: at exactly 20 sixtieths, a third of a second, it still returns 0.
int CGulpoStatePoleDrop::CurrentStateRespondToStateRequest(CState*, void*) { return m_timer > kPoleDropLockTime; }

// The slide's vertical speed in units a second, and its running state as well: Update changes it,
// so it outlives the slide and EnterState must set it again.
float t_fallSpeed = 5.0f;
// Added once per Update without regard to frame time: the speed runs 5, -5, -15, -25 and so on.
float t_poleAccel = -10.0f;
float t_poleRot = 0.15f;

namespace {

// Measured from the pole's position. Between this height and the let-go height of 200 the slide
// starts without its opening animation, having little way left to go.
constexpr float kSlideStartHeight = 400.0f;
constexpr float kSlideLetGoHeight = 200.0f;
constexpr int kSlideVolume = 40;
constexpr float kSlidePitchFloor = 0.3f;
constexpr float kFiremanDropAnimSpeed = 1.5f;

// The pole's base height minus nothing: how far the hero is above it.
float HeightAbove(CPropGulpo* hero, const CPropPole* pole)
{
    // Without a pole the height is 0, below the let-go height, so Update requests the fireman's
    // drop on its first run.
    return pole && pole->fTransform ? Position(hero)[1] - pole->fTransform->fPosition[1] : 0.0f;
}

}   // namespace

CGulpoStatePoleSlide::CGulpoStatePoleSlide(CPropGulpo* hero) : CState("CGulpoStatePoleSlide")
{
    // Without a hero there is no sound and no sample to read a base frequency from.
    if (!hero)
        return;
    m_pSlideSound = hero->m_soundUser.CreateSoundPositional(bkStringCRC("s_ge_pole_slide_loop.wav", 0), 0,
                                                            hero->fTransform, PLAYER_SOUND_NEAR, PLAYER_SOUND_FAR,
                                                            kSlideVolume, PLAYER_SOUND_FLAGS, uint32_t(-1));
    // The sample's own rate is kept so that each slide can start from it again after Update has
    // lowered m_frequency.
    if (m_pSlideSound && m_pSlideSound->fSample)
        m_baseFrequency = m_pSlideSound->fSample->frequency;
}

void CGulpoStatePoleSlide::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    m_pPole = PoleOf(data);
    hero->TrailActivate();
    if (HeightAbove(hero, m_pPole) > kSlideStartHeight) {
        SetDefaultAnim(hero, PoleCrc("firemanspolebreathe"), 0, 0.2f);
        PlayAnim(hero, PoleCrc("firemanspole"), 0, 0, 0.0f, 1.0f, 0.3f);
    } else {
        SetDefaultAnim(hero, PoleCrc("firemanspolebreathe"), 1, 0.2f);
    }
    // Undoes the last slide: after 30 updates the speed would stand at -295, and a new slide would
    // begin at that pace.
    t_fallSpeed = 5.0f;
    m_frequency = m_baseFrequency;
    if (m_pSlideSound)
        m_pSlideSound->Start();
}

int CGulpoStatePoleSlide::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // 1.
    const float velocity[4] = {0.0f, t_fallSpeed, 0.0f, 1.0f};
    // Stepped after the velocity is built, so the first frame moves at +5, slightly upward, and
    // the slide down begins on the second.
    t_fallSpeed += t_poleAccel;
    // 2. Half-way onto the pole's axis at the hero's height.
    _TBBody* body = hero->GetMainBody();
    if (body && m_pPole && m_pPole->fTransform) {
        float at[4], onAxis[4];
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
        // Takes the hero's own height, so the pull is level and doesn't affect how fast he slides.
        bmVectorSet(onAxis, m_pPole->fTransform->fPosition[0], at[1], m_pPole->fTransform->fPosition[2], 1.0f);
        bmVectorLerp(at, onAxis, at, 0.5f);
        at[3] = 1.0f;
        PlatformPlaceBody(body, at);
        // Set every frame, overwriting what the simulation made of the velocity; the slide's speed
        // is therefore t_fallSpeed alone.
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
    // 3.
    hero->SetLookAtHeight();
    // 4.
    if (!IsAnimPlaying(hero))
        hero->m_heading += t_poleRot;
    // 5.
    if (HeightAbove(hero, m_pPole) < kSlideLetGoHeight)
        hero->RequestState(hero->m_pStateFiremanPoleDrop);
    // 6.
    const int32_t floor = int32_t(int64_t(float(m_baseFrequency) * kSlidePitchFloor));
    // The pitch sinks by 1 each Update and stops at 30 percent of the sample's rate: from 22050 it
    // goes no lower than 6615.
    if (m_frequency - 1 >= floor)
        m_frequency -= 1;
    // A negative voice means that the sound has no channel whose frequency could be set.
    if (m_pSlideSound && m_pSlideSound->fVoice >= 0)
        bsSetChannelFrequency(m_pSlideSound->fVoice, m_frequency);
    return 0;
}

void CGulpoStatePoleSlide::LeaveState(void* owner)
{
    if (m_pSlideSound)
        m_pSlideSound->Stop();
    static_cast<CPropGulpo*>(owner)->TrailOff();
}

void CGulpoStateFiremanPoleDrop::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_FIREMANPOLEDROP);
    // Clears the slide's animations with no blend before the launch animation starts.
    FlushAnims(hero, 0.0f);
    PlayAnim(hero, hero->m_basicAnimCRCs[PLAYERANIM_JUMPLAUNCH], 0, 0, 0.05f, kFiremanDropAnimSpeed, 0.3f);
    PlayCharacterSound(hero, hero->m_jumpSoundCRC);
    if (CPropGulpo* face = HeroFace(hero)) {
        face->SetEyeShapes(GULPOEYES_OPEN);
        face->SetMouthShape(GULPOMOUTH_HEADOPEN);
    }
    hero->SetLookAtHeight();
}

int CGulpoStateFiremanPoleDrop::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // Whichever comes first ends the drop: touching ground, or the end of the launch animation
    // while still in the air.
    if (hero->m_standingTime != 0.0f || !IsAnimPlaying(hero))
        hero->RequestState(hero->m_pFallingState);
    hero->SetLookAtHeight();
    return 0;
}
