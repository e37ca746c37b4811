// The engine's ready-made players: simulation objects driven by a pad.
//
// Each reads the controller of a controller node named in its entity class
// (the roller ball may be handed one directly) and moves its moving body:
// the object's own body, or the torso of its system while that torso is in
// a simulation.
//
//  - The first-person player is a free-look body: stick 2 turns the view
//    (pitch held within a quarter turn up or down, yaw kept in 0 to 2 pi),
//    stick 1 walks along the view's heading, and a channel of the class
//    jumps while the jump window lasts (8 frames on the ground, counting
//    down once in the air, so a player that walks off a ledge may still jump
//    for 7 frames). Landing after a jump, or after falling long enough, runs
//    the class's landing actions. Outside a simulation it flies along its view.
//  - The third-person player turns and walks an animated character: the
//    actor's "move" state node holds its idle, walk and run clips, whose
//    weights follow the stick's strength. It turns by the stick (tank
//    turning) or towards the stick's direction seen from the camera.
//  - The roller ball is pushed along the camera's heading turned by the
//    stick's direction, while its push is above a tenth of full.
//
// Data flow: the sector calls Update every frame (the constructors set the
// update polling bit); each calls the prop's Update first, then reads its
// class, its controller and the world's current camera, and sets the next
// orientation, the committed transform's velocity (outside a simulation) or
// the body's velocity, impulses and forces. The body carries the node
// through the simulation object's post-simulation pull.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frSchemaFields.h"

class CFController;
struct _TBAnimTreeNode;
struct _TBBody;

// Frames after leaving the ground in which a jump may still start, plus one.
constexpr int FPLAYER_JUMPWINDOW = 8;

class CFWorldNodePlayer1stPerson : public CFWorldNodeSimulationObject {
public:
    CFWorldNodePlayer1stPerson();
    ~CFWorldNodePlayer1stPerson() override;
    // The prop's update, then the view turned and the body walked, jumped and landed.
    void Update() override;

    float fPitch = 0.0f;   // radians, within plus or minus pi/2
    float fYaw = 0.0f;     // radians, within 0 to 2 pi
    uint8_t fJumping = 0;
    uint8_t fJumpWindow = 0;
};

class CFWorldNodePlayer3rdPerson : public CFWorldNodeSimulationObject {
public:
    CFWorldNodePlayer3rdPerson();
    // Lets go of the actor's callback.
    ~CFWorldNodePlayer3rdPerson() override;
    // The prop's update, then the turn, the walk and the clips' blend.
    void Update() override;
    // The prop's actor client, told of its animations through ActorResourceCallback.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;

    // The actor's animations came (reason 2: the body tied to the actor when
    // the animation moves the node, the "move" state and its three clips
    // attached) or are going (reason 3: untied, the tree nodes forgotten).
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* node);

    _TBAnimTreeNode* fStateNode = nullptr;
    _TBAnimTreeNode* fIdleNode = nullptr;
    _TBAnimTreeNode* fWalkNode = nullptr;
    _TBAnimTreeNode* fRunNode = nullptr;
};

class CFWorldNodeRollerBall : public CFWorldNodeSimulationObject {
public:
    CFWorldNodeRollerBall();
    ~CFWorldNodeRollerBall() override;
    // The prop's update, then the push along the camera's heading.
    void Update() override;

    // Stores whether the controller pushes the ball (non-zero) or not.
    void EnableController(int enable) { fControllerEnabled = enable; }
    // Stores the share of the stick's strength that pushes.
    void SetSpeedFactor(float factor) { fSpeedFactor = factor; }
    // Stores a controller read instead of the class's controller node's (null: that one).
    void SetOverrideController(CFController* controller) { fOverrideController = controller; }

    int32_t fControllerEnabled = 1;
    float fSpeedFactor = 1.0f;
    CFController* fOverrideController = nullptr;
};

// The body a player moves: the object's body, or its system's torso while
// that is in a simulation; null otherwise.
_TBBody* frPlayerMovingBody(const CFWorldNodeSimulationObject* object);
// The controller of the referenced node; null when it is missing or not a controller node.
CFController* frPlayerController(const TFNodeReference& node);
// The heading (Euler YZX turn about y, radians) of the current world's
// current camera; false, with nothing written, without one.
bool frPlayerCameraHeading(const CFWorldNode* node, float* heading);
// The vector (0, 0, -length) turned by the quaternion.
void frPlayerBackward(TBVector out, const TBQuaternion turn, float length);
