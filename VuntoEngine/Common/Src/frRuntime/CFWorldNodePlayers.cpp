// What the players share, and the roller ball.
#include "frRuntime/CFWorldNodePlayers.h"

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFCamera.h"
#include "feCore/CFController.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRuntime.h"

// The object's own body is returned as it is, while a torso counts only with its simulation
// pointer set. Callers must be ready for null.
_TBBody* frPlayerMovingBody(const CFWorldNodeSimulationObject* object)
{
    if (_TBBody* body = object->fGetBody())
        return body;
    if (_TBSimulationSystem* system = object->fGetSystem())
        if (system->torsoBody && system->torsoBody->simulation)
            return system->torsoBody;
    return nullptr;
}

CFController* frPlayerController(const TFNodeReference& node)
{
    // The cast gives null for an empty reference as well as for a node of another kind, so both
    // cases end the same way.
    auto* controller = dynamic_cast<CFWorldNodeController*>(node.node);
    return controller ? controller->fController : nullptr;
}

bool frPlayerCameraHeading(const CFWorldNode* node, float* heading)
{
    CFMode_World* world = frCurrentWorld(node);
    CFCamera* camera = world ? world->GetCurrentCamera() : nullptr;
    CFTransform* view = camera ? camera->GetTransform() : nullptr;
    // The heading is left untouched on failure, so callers set it beforehand and test the result.
    if (!view)
        return false;
    bmQuatToEulerYZX(view->fOrientation, nullptr, heading, nullptr);
    return true;
}

void frPlayerBackward(TBVector out, const TBQuaternion turn, float length)
{
    // A negative length points the vector the other way, which is how a stick pulled back reverses
    // a walk. The fourth component is 1 only for the rotation and is cleared after it, so the
    // result is a plain direction.
    const TBVector back = {0.0f, 0.0f, -length, 1.0f};
    bmQuatRotateVector2(out, turn, back);
    out[3] = 0.0f;
}

// ------------------------------------------------------------------ roller ball

CFWorldNodeRollerBall::CFWorldNodeRollerBall() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

CFWorldNodeRollerBall::~CFWorldNodeRollerBall() = default;

void CFWorldNodeRollerBall::Update()
{
    CFWorldNodeSimulationObject::Update();
    const auto* e = dynamic_cast<const CECVaziRollerBall*>(fEntityClass);
    // An override controller wins over the class's. The class is still required below, since it
    // holds the push force.
    CFController* controller = fOverrideController;
    if (!controller && e)
        controller = frPlayerController(e->fController);
    float heading = 0.0f;
    // The camera is asked last, so its heading is looked up only when everything else allows a
    // push.
    if (!e || !fControllerEnabled || !controller || !fGetSimulation() || !frPlayerCameraHeading(this, &heading))
        return;
    const TFInputStick& stick = controller->fSticks[FINPUTSTICK_0];
    const float s = fSpeedFactor * stick.strength;
    TBQuaternion turn;
    bmEulerToQuatXYZ(turn, 0.0f, heading + stick.angle, 0.0f);
    TBVector force;
    frPlayerBackward(force, turn, e->fPushForce * s);
    _TBBody* body = frPlayerMovingBody(this);
    // The threshold applies to strength times speed factor, not to the stick alone. With a factor
    // of 0.5, a strength of 0.15 gives 0.075 and no push, while 0.5 gives a quarter of the push
    // force.
    if (s > 0.1f && body)
        bcBodyApplyForce(body, force, nullptr, 160, 70, 150, 127);
}

// Each use defines one factory function named after the class. The new node is handed to the
// caller and no pointer to it is kept here.
#define FR_PLAYER_NODE_FACTORY(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return new ("File", 0, FALLOC_RUNTIME) nodeClass; }
FR_PLAYER_NODE_FACTORY(CFWorldNodePlayer1stPerson)
FR_PLAYER_NODE_FACTORY(CFWorldNodePlayer3rdPerson)
FR_PLAYER_NODE_FACTORY(CFWorldNodeRollerBall)
#undef FR_PLAYER_NODE_FACTORY
