// The hint camera's pad input: the second stick turns it, a tap of the look
// button puts it behind the character, a hold looks around in first person
// while the character idles, and a long idle lets it drift down once.
#include <algorithm>
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Util/UtilMaths.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFController.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float STICK_FULLSCALE = 32760.0f;
constexpr float FP_FIRST_PERSON_Y_SPEED = 0.02f;
constexpr float FP_FIRST_PERSON_X_SPEED = -0.02f;
constexpr float FP_FIRST_PERSON_MIN_X_ANGLE = -1.5f;
constexpr float FP_FIRST_PERSON_MAX_X_ANGLE = 1.0f;
constexpr float FP_FIRST_PERSON_HEIGHT = 120.0f;
constexpr float FP_FIRST_PERSON_TRANSITION_IN_TIME = 45.0f;
constexpr float FP_FIRST_PERSON_TURN_SPEED = 0.02f;
constexpr float FP_FIRST_PERSON_EXIT_DISTANCE = 100.0f;
// The limit works from both sides: releasing the button below 20 is a tap, and reaching 20 while
// it is held asks for first person.
constexpr float HINTCAM_TAP_TIME = 20.0f;   // sixtieths: shorter is a tap, this long enters first person
constexpr float HINTCAM_IDLE_DRIFT_TIME = 20.0f;   // seconds
constexpr float HINTCAM_LOCK_RELEASE = 400.0f;     // squared distance
constexpr float g_FP_HINTCAM_XCHANGE_MODIFIER = 0.034906585f;   // 2 degrees

CPropPlayableCharacter* CurrentPlayable()
{
    return dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
}

// The pad's channel, or null when it lacks it.
const _TBIInputChannel* Channel(const CFController* pad, int channel)
{
    // A null pad, a pad without channels and an index past its count all give null, so Input can
    // run on without a controller and reads zeros.
    if (!pad || !pad->fChannels || channel >= pad->fChannelCount)
        return nullptr;
    return pad->fChannels[channel];
}

// A channel's current value, 0 when the pad lacks it.
int32_t Value(const CFController* pad, int channel)
{
    const _TBIInputChannel* c = Channel(pad, channel);
    return c ? c->value : 0;
}

// Non-zero in the frame the channel is pressed.
int32_t Pressed(const CFController* pad, int channel)
{
    const _TBIInputChannel* c = Channel(pad, channel);
    return c ? c->pressed : 0;
}

// Whether any bound channel of the pad is active now.
bool AnyChannelActive(const CFController* pad)
{
    for (int i = 0; i < CONTROLLERCHANNEL_COUNT; i++) {
        const _TBIInputChannel* channel = Channel(pad, i);
        if (channel && channel->bindingCount > 0 && channel->value != 0)
            return true;
    }
    return false;
}

}   // namespace

void FP_CHintCamera::Input(float step)
{
    // Both flags describe a single call, so they are cleared before any early return. Clearing
    // HINTCAMFLAG_MODIFIERLOWERED is what lets AdjustDistanceModifier pull in again, at most once
    // between two calls.
    m_flags &= ~(HINTCAMFLAG_STICKMOVED | HINTCAMFLAG_MODIFIERLOWERED);
    CMode_Game* game = CMode_Game::Get();
    if (!game || (game->m_pCameraManager && !game->m_pCameraManager->m_cameraStickEnabled))
        return;
    CPropPlayableCharacter* character = CurrentPlayable();
    const CFController* pad =
        character && character->m_pController ? &character->m_pController->m_controller : nullptr;
    const bool invertYaw = game->m_invertCameraYaw, invertPitch = game->m_invertCameraPitch;

    if (m_flags & HINTCAMFLAG_FIRSTPERSON) {
        // Losing HINTCAMFLAG_FIRSTPERSONALLOWED ends first person just as a press does. The return
        // keeps the same press from also being timed below as a new tap or hold.
        if (Pressed(pad, CONTROLLERCHANNEL_LEFT3) || !(m_flags & HINTCAMFLAG_FIRSTPERSONALLOWED)) {
            ExitFirstPerson();
            return;
        }
        // The first stick wins on each axis by itself: the second is read only where the first
        // gives exactly zero, so the two axes can come from different sticks.
        float p = -float(Value(pad, CONTROLLERCHANNEL_STICK1Y));
        if (p == 0.0f)
            p = -float(Value(pad, CONTROLLERCHANNEL_STICK2Y));
        float y = float(Value(pad, CONTROLLERCHANNEL_STICK1X));
        if (y == 0.0f)
            y = float(Value(pad, CONTROLLERCHANNEL_STICK2X));
        if (invertPitch)
            p = -p;
        if (invertYaw)
            y = -y;
        // With step 1 a full deflection of 32760 turns by 0.02 radians. The pitch was negated when
        // read and its speed is negative, so without inversion a positive stick value raises
        // m_firstPersonPitch.
        m_firstPersonYaw = Aabs(m_firstPersonYaw + y * FP_FIRST_PERSON_Y_SPEED * step / STICK_FULLSCALE);
        m_firstPersonPitch = Aabs(std::clamp(m_firstPersonPitch + p * FP_FIRST_PERSON_X_SPEED * step / STICK_FULLSCALE,
                                             FP_FIRST_PERSON_MIN_X_ANGLE, FP_FIRST_PERSON_MAX_X_ANGLE));
        return;
    }

    const bool held = Value(pad, CONTROLLERCHANNEL_LEFT3) != 0;
    // ExitFirstPerson leaves the blend at 1, which blocks the button timing here. It counts down
    // only once the button is up, so the press that left first person cannot act as a tap or lead
    // straight back in.
    if (m_firstPersonBlend > 0.0f) {
        if (!held)
            m_firstPersonBlend -= step;
    } else if (!held) {
        // This is the release of a tap. The exact argument is true because the yaw must end up
        // behind the character; otherwise UseHintInfo could turn it by half a circle to the nearer
        // side.
        if (m_lookButtonTime > 0.0f && m_lookButtonTime < HINTCAM_TAP_TIME)
            UseHintInfo(GetYAngleBehindTarget(), HINTCAMELEVATION_DEFAULT, HINTCAMSPEED_VERYFAST, true, false);
        m_lookButtonTime = 0.0f;
    } else {
        m_lookButtonTime += step;
        // The time keeps growing while the button is held, so a refused entry is tried again on
        // each call until the way is clear. A release after that is too late to count as a tap.
        if (m_lookButtonTime >= HINTCAM_TAP_TIME && (m_flags & HINTCAMFLAG_FIRSTPERSONALLOWED) && character &&
            character->fTransform) {
            float eye[4];
            bmVectorCopy(eye, character->fTransform->fPosition);
            eye[1] += FP_FIRST_PERSON_HEIGHT;
            eye[3] = 1.0f;
            // Without a collision system the eye point counts as free.
            if (!m_pCollisionSystem ||
                !m_pCollisionSystem->CheckPointForObstructions(this, eye, LOS_FIRSTPERSON_EXCLUSION)) {
                m_flags |= HINTCAMFLAG_FIRSTPERSON;
                // The blend must start from 0, as the countdown after an earlier exit can leave it
                // below zero: 1 less a step of 2 gives -1.
                m_firstPersonBlend = 0.0f;
                m_firstPersonPitch = 0.0f;
                float forward[4];
                // The yaw is taken from where the camera faces now, so the view does not swing
                // round on entry; only the pitch starts level.
                bmQuatToForwardVector(forward, fTransform->fOrientation);
                m_firstPersonYaw = Aabs(std::atan2(forward[0], forward[2]));
                m_lookButtonTime = 0.0f;
                return;
            }
        }
    }

    // The limit compares squared distances: 400 means the locks fall once the reference has moved
    // more than 20 units from where they were set.
    if ((m_flags & HINTCAMFLAG_LOCKS) &&
        bmVectorSquaredDistance(m_reference.m_target, m_rotationLockPosition) > HINTCAM_LOCK_RELEASE)
        m_flags &= ~HINTCAMFLAG_LOCKS;
    float yawChange = -(Value(pad, CONTROLLERCHANNEL_STICK2X) * step / STICK_FULLSCALE);
    float pitchChange = -(Value(pad, CONTROLLERCHANNEL_STICK2Y) * step / STICK_FULLSCALE);

    // Any bound channel counts, not just the stick, and input also makes the drift available
    // again.
    if (AnyChannelActive(pad)) {
        m_idleTime = 0.0f;
        m_flags &= ~HINTCAMFLAG_IDLEDRIFTDONE;
    }
    m_idleTime += CFSystem::deltaTSeconds;
    if (m_idleTime > HINTCAM_IDLE_DRIFT_TIME && !(m_flags & HINTCAMFLAG_IDLEDRIFTDONE)) {
        // If the character is not idling when the time is up, the count starts over, so the next
        // chance comes another 20 seconds later.
        if (character && character->IsInBreathe()) {
            m_flags |= HINTCAMFLAG_IDLEDRIFTDONE;
            // A speed of zero makes UpdateXAngleRequest apply the angle in one go. The fourth
            // value is 0, so the angle is absolute and not a change.
            m_pitchRequest = {Aabs(m_settings.m_lowPitch), 0.0f, 1, 0, 0};
        } else {
            m_idleTime = 0.0f;
        }
    }
    if (yawChange == 0.0f && pitchChange == 0.0f)
        return;

    // The sign gives the direction the pitch will really take after the inversion further down.
    // Only a push further past a limit is dropped; a push back towards the range stays.
    const float sign = invertPitch ? -1.0f : 1.0f;
    if ((sign * pitchChange > 0.0f && m_pitch > m_settings.m_highPitch) ||
        (sign * pitchChange < 0.0f && m_pitch < m_settings.m_lowPitch))
        pitchChange = 0.0f;
    m_flags |= HINTCAMFLAG_STICKMOVED;
    const uint32_t flags = m_flags;

    // A locked direction pulls the camera in instead of turning it.
    const struct {
        uint32_t lock;
        float change;
    } locks[] = {{HINTCAMFLAG_LOCKYAWDOWN, -yawChange},
                 {HINTCAMFLAG_LOCKYAWUP, yawChange},
                 {HINTCAMFLAG_LOCKPITCHUP, pitchChange},
                 {HINTCAMFLAG_LOCKPITCHDOWN, -pitchChange}};
    // Pushing in a locked direction shortens the distance and ends the call, so no turn is
    // requested. Example: with HINTCAMFLAG_LOCKYAWDOWN set, a yawChange of -0.5 gives 0.5 here and
    // pulls in. A zero or opposite change releases that lock, so a pure pitch move also frees a
    // yaw lock.
    for (const auto& lock : locks) {
        if (!(flags & lock.lock))
            continue;
        if (lock.change > 0.0f) {
            AdjustDistanceModifier(step);
            return;
        }
        m_flags &= ~lock.lock;
    }

    if (invertPitch)
        pitchChange = -pitchChange;
    if (invertYaw)
        yawChange = -yawChange;
    if (pitchChange != 0.0f) {
        // The change is cut so that the pitch lands on the limit: at pitch 0.49 with a high limit
        // of 0.5, a change of 0.035 becomes 0.01. The std::max keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        pitchChange = std::clamp(pitchChange * g_FP_HINTCAM_XCHANGE_MODIFIER, m_settings.m_lowPitch - m_pitch,
                                 std::max(m_settings.m_lowPitch - m_pitch, m_settings.m_highPitch - m_pitch));
        // This replaces a request still under way, so the stick takes over from a hint or a tap.
        m_pitchRequest = {pitchChange, 0.0f, 1, 1, 0};
    }
    if (yawChange != 0.0f)
        m_yawRequest = {yawChange * g_FP_HINTCAM_XCHANGE_MODIFIER, 0.0f, 1, 1, 0};
}

void FP_CHintCamera::ExitFirstPerson()
{
    if (!(m_flags & HINTCAMFLAG_FIRSTPERSON))
        return;
    m_flags &= ~HINTCAMFLAG_FIRSTPERSON;
    m_firstPersonBlend = 1.0f;
    // The pitch has to be set before GetGoodResetAngle, which works out its test points from
    // m_pitch.
    m_pitch = std::clamp(m_settings.m_defaultPitch, -HINTCAM_MAXPITCH, HINTCAM_MAXPITCH);
    float rotation[4][4];
    bmQuatToMatrix(rotation, fTransform->fOrientation);
    // Yaw is the direction from the reference to the camera, the opposite of where it looks, hence
    // the added half turn. Looking along +z gives yaw pi and an offset of -100 in z, so the camera
    // stands behind the view.
    float yaw = Aabs(std::atan2(rotation[2][0], rotation[2][2]) + BM_PI);
    float reference[4];
    GetCameraReference(reference, m_pLookAt, -1.0f);
    yaw = GetGoodResetAngle(yaw, reference);
    const float offset[4] = {std::sin(yaw) * FP_FIRST_PERSON_EXIT_DISTANCE, 0.0f,
                             std::cos(yaw) * FP_FIRST_PERSON_EXIT_DISTANCE, 0.0f};
    bmVectorAdd(m_position.m_value, m_reference.m_value, offset);
    bmVectorCopy(m_position.m_target, m_position.m_value);
}

void FP_CHintCamera::UpdateFirstPerson(float dt)
{
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character || !character->fTransform)
        return;
    // The blend is full after 45 units of dt.
    m_firstPersonBlend = std::min(m_firstPersonBlend + dt / FP_FIRST_PERSON_TRANSITION_IN_TIME, 1.0f);
    float eye[4];
    bmVectorCopy(eye, character->fTransform->fPosition);
    eye[1] += FP_FIRST_PERSON_HEIGHT;
    eye[3] = 1.0f;
    // Each call starts from the point the last one reached, so the approach is faster than linear:
    // with dt 1 it covers 1/45 of the way, then 2/45 of what is left. At blend 1 the camera sits
    // exactly on the eye point.
    bmVectorLerp(m_position.m_target, m_position.m_target, eye, m_firstPersonBlend);
    m_position.m_target[3] = 1.0f;
    bmVectorCopy(m_position.m_value, m_position.m_target);
    float rotation[4][4];
    bmMatYXRotation(rotation, m_firstPersonPitch, m_firstPersonYaw);
    bmMatrixToQuat(m_firstPersonOrientation, rotation);
    float orientation[4];
    // During the transition the turn follows the blend. Afterwards a full blend would copy the
    // stick angles at once, so the turn is paced by dt instead.
    if (m_firstPersonBlend < 1.0f)
        bmQuatSlerp(orientation, fTransform->fOrientation, m_firstPersonOrientation, m_firstPersonBlend);
    else
        bmQuatSlerpAtFixedSpeed(orientation, fTransform->fOrientation, m_firstPersonOrientation,
                                dt * FP_FIRST_PERSON_TURN_SPEED);
    fTransform->SetOrientation(orientation);
    fTransform->SetPosition(m_position.m_value);
}
