// The first-person player: free look, walking, jumping and landing.
#include <algorithm>
#include <cstdint>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFController.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "feCore/fControllerChannel.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodePlayers.h"

namespace {

// Past this pitch the Euler angles of the orientation no longer give the
// player's own yaw back, so the player keeps its own angles.
constexpr float FPLAYER_REREAD_PITCH = 1.5393804f;
// A support contact whose normal rises more steeply than this is ground.
constexpr float FPLAYER_GROUND_NORMAL_Y = 0.7f;
constexpr float FPLAYER_VELOCITY_LERP = 0.3f;
constexpr float FDEGREES = BM_PI / 180.0f;

// Whether the body stands on something.
bool fOnGround(const _TBBody* body)
{
    if (body->mainContact)
        return body->mainContact->collision.normal[1] > FPLAYER_GROUND_NORMAL_Y;
    return body->state & BBODYSTATE_CONTACT;
}

// Whether the controller has the channel and it was pressed; an index
// outside the controller's channels never jumps.
bool fPressed(const CFController* controller, int32_t channel)
{
    if (channel < 0 || channel >= controller->fChannelCount || !controller->fChannels[channel])
        return false;
    return controller->fChannels[channel]->pressed != 0;
}

}   // namespace

CFWorldNodePlayer1stPerson::CFWorldNodePlayer1stPerson() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

CFWorldNodePlayer1stPerson::~CFWorldNodePlayer1stPerson() = default;

void CFWorldNodePlayer1stPerson::Update()
{
    CFWorldNodeSimulationObject::Update();
    const auto* e = dynamic_cast<const CECDefaultVuntoPlayer1stPerson*>(fEntityClass);
    CFController* controller = e ? frPlayerController(e->fController) : nullptr;
    if (!controller || !fNextTransform)
        return;
    const float dt = CFSystem::deltaTSeconds;
    const TFInputStick& walk = controller->fSticks[FINPUTSTICK_0];
    const TFInputStick& look = controller->fSticks[FINPUTSTICK_1];

    // The view: angles turned from outside are kept, then the look stick turns them.
    if (bmFAbs(fPitch) < FPLAYER_REREAD_PITCH)
        bmQuatToEulerYXZ(GetSafeTransform()->fOrientation, &fPitch, &fYaw, nullptr);
    fPitch -= feChannelFraction(controller, look.yChannel) * e->fTurnSpeed * FDEGREES * dt;
    fYaw -= feChannelFraction(controller, look.xChannel) * e->fTurnSpeed * FDEGREES * dt;
    fPitch = std::clamp(fPitch, -BM_PI / 2.0f, BM_PI / 2.0f);
    if (fYaw < 0.0f)
        fYaw += 2.0f * BM_PI;
    else if (fYaw > 2.0f * BM_PI)
        fYaw -= 2.0f * BM_PI;
    fNextTransform->SetOrientation_YXZ(fPitch, fYaw, 0.0f);
    TBQuaternion heading;
    bmQuatYRotation(heading, fYaw + walk.angle);
    const float speed = e->fMoveSpeed * walk.strength;

    if (!fGetSimulation()) {
        // Flying along the view.
        if (GetSafeTransform()->fFlags & FTRANSFORM_MOVING)
            frPlayerBackward(static_cast<CFMovingTransform*>(GetSafeTransform())->fVelocity,
                             fNextTransform->fOrientation, speed);
        return;
    }
    _TBBody* body = frPlayerMovingBody(this);
    if (!body)
        return;
    TBVector v;
    frPlayerBackward(v, heading, speed);
    if (fJumpWindow)
        fJumpWindow--;
    if (fOnGround(body)) {
        if (fJumpWindow == 0)
            frExecCompleteActionList(e->fLandingActions);
        if (fJumping)
            body->velocity[1] = 0.0f;
        fJumping = 0;
        fJumpWindow = FPLAYER_JUMPWINDOW;
    }
    // In the air only a jump may rise: a body launched off a slope does not fly on.
    if (fJumpWindow == FPLAYER_JUMPWINDOW || fJumping || body->velocity[1] <= 0.0f) {
        v[1] = body->velocity[1];
    } else {
        v[1] = 0.0f;
        body->velocity[1] = 0.0f;
    }
    if (fJumpWindow && fPressed(controller, e->fJumpChannel)) {
        const TBVector up = {0.0f, 1.0f, 0.0f, 0.0f};
        bcBodyApplyImpulse(body, e->fJumpImpulse * 60.0f, up, bIdentityVector);
        frExecCompleteActionList(e->fJumpActions);
        v[1] = e->fJumpImpulse;
        fJumping = 1;
        fJumpWindow = 0;
    }
    bcBodyLerpToVelocity(body, v, FPLAYER_VELOCITY_LERP);
}
