// Body controllers: small devices on a body (wings, thrusters, motors, a
// gearbox, steering, brakes, a user callback) that add a force or torque to
// it every sub-step. A body heads the list of its controllers; the force pass
// of the sub-step applies each in list order (bApplyControllerEffect).
//
// Each controller opens with the common fields and carries its type's
// parameter block, set as a whole by bcControllerSetParams and written in
// part by bcControllerSetPower. Curves (a wing's lift and drag, an engine's
// torque against rpm) are control graphs: a point list evaluated piecewise
// linearly, or a function.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"

struct _TBBody;
struct _TBJoint;

// A curve y(x): count points (x ascending), or with flag bit 0 a function.
struct _TBControlGraph {
    float scale;   // every value is multiplied by it
    uint32_t flags;   // BCONTROLGRAPH_FUNCTION
    union {
        int32_t count;
        float (*function)(void* data, int clamp, float x);
    };
    union {
        const float* points;   // count (x, y) pairs
        void* data;            // the function's
    };
    float minX, maxX;
    float minY, maxY;   // times scale
};
using TBControlGraph = _TBControlGraph;

enum : uint32_t {
    BCONTROLGRAPH_FUNCTION = 0x1,
};

enum EBControllerType : int32_t {
    BCONTROLLER_WING = 0,
    BCONTROLLER_THRUST = 1,
    BCONTROLLER_WORLDTHRUST = 2,
    BCONTROLLER_MOTOR = 3,
    BCONTROLLER_GEARBOX = 4,
    BCONTROLLER_STEERING = 5,
    BCONTROLLER_BRAKE = 6,
    BCONTROLLER_USER = 7,
    BCONTROLLER_COUNT = 8,
};

// Controller flags.
enum : uint32_t {
    BCONTROLLERFLAG_ACTIVE = 0x1,
    BCONTROLLERFLAG_DELETEGRAPHSWITHCONTROLLER = 0x2,   // a wing's two graphs, a gearbox's torque graph
};

// Gearbox flags.
enum : uint32_t {
    BGEARBOX_AUTOMATIC = 0x1,
    BGEARBOX_DIFFERENTIAL = 0x2,
    BGEARBOX_SPEEDRPM = 0x4,        // engine speed from the vehicle's speed, not the wheel's spin
    BGEARBOX_NEEDCONTACT = 0x8,     // a wheel gets torque only while it touches something
    BGEARBOX_MAXGROUNDSPEED = 0x10, // nor while its contact moves faster than maxGroundSpeed
    BGEARBOX_FRONTDRIVE = 0x20,
    BGEARBOX_REARDRIVE = 0x40,
    BGEARBOX_WOKEN = 0x80,          // the wheels were woken since the throttle went to 0
};

constexpr int BCONTROLLER_MAXWHEELS = 4;
constexpr int BGEARBOX_MAXGEARS = 8;

struct _TBWingParams {
    _TBControlGraph* liftGraph;
    _TBControlGraph* dragGraph;
    float k1, k2;
    TBVector liftAxis;      // device frame
    TBVector forwardAxis;   // device frame
    float pressureFactor;   // 0.5 k1 k2
    float unused[3];
};

// Thrust, world thrust and motor.
struct _TBThrustParams {
    TBVector direction;   // body space (world space for world thrust); a motor's axis
    float power;
    uint32_t unused[7];
};

struct _TBUserControllerParams {
    void (*callback)(_TBBody* body, void* data, float dt);
    void* data;
    float power;
};

struct _TBGearBoxParams {
    TBVector axles[4];   // each driven wheel's axle in its own body's frame
    float throttle;
    int32_t gearCount;
    int32_t gear;   // 0 is reverse
    uint32_t gearFlags;   // BGEARBOX_
    float finalDrive;
    float upshiftRpm;
    float downshiftRpm;
    float engineRpm;   // written every step
    _TBBody* wheels[4];
    _TBControlGraph* torqueGraph;
    float differential;
    int32_t wheelCount;
    float maxGroundSpeed;
    float gearRatios[BGEARBOX_MAXGEARS];
};

struct _TBSteeringParams {
    float power;   // the steering input
    int32_t wheelJointCount;
    uint32_t steerFlags;   // bit 0: rate-limited
    float centreAngle;
    float angleRange;
    float angle;
    float targetAngle;
    float rate;   // radians a second
    _TBJoint* wheelJoints[4];
    int32_t bodyCount;
    _TBBody* bodies[4];   // turned directly
};

struct _TBBrakeParams {
    TBVector axles[4];
    _TBBody* wheels[4];
    _TBBody* referenceBody;   // whose spin is subtracted; may be null
    float power;
    int32_t wheelCount;
    int32_t mode;   // 0 velocity, 1 torque
    float factor;
    float maxBrake;   // 0: no maximum
};

// The part every controller shares, then its type's parameters.
struct _TBBodyController {
    _TBBody* body;   // null while detached
    uint32_t flags;   // BCONTROLLERFLAG_
    int32_t type;     // EBControllerType
    void* userData;
    TBVector position;   // body space
    TBQuaternion orientation;
    _TBBodyController* next;   // the next controller of the same body
    int32_t id;
    union {
        _TBWingParams wing;
        _TBThrustParams thrust;   // also world thrust and motor
        _TBGearBoxParams gearBox;
        _TBSteeringParams steering;
        _TBBrakeParams brake;
        _TBUserControllerParams user;
    };
};
using TBBodyController = _TBBodyController;

// Each type's display name.
extern const char* const bControllerTypeName[BCONTROLLER_COUNT];

// The curve's value at x; with clamp, x beyond the points takes the nearer end's.
float bcControlGraphGetValue(const _TBControlGraph* graph, float x, int clamp);
// Copies the type's parameter block into the controller: a wing's pressure
// factor is computed, a gearbox drives both wheel pairs, and gear, gear count
// and every list's count are clamped to their tables. Another type copies
// nothing (with a message).
void bcControllerSetParams(_TBBodyController* controller, const void* params);
// Sets the controller's input (power, throttle or steering input), waking its
// body when the value changes.
void bcControllerSetPower(_TBBodyController* controller, float power);
// Unlinks the controller from its body's list.
void bcControllerDetach(_TBBodyController* controller);
// Pushes the controller on the front of the body's list.
void bControllerAttach(_TBBodyController* controller, _TBBody* body);

// Applies the controller's force or torque for a sub-step of length dt.
void bApplyControllerEffect(_TBBodyController* controller, float dt);
// A wing's lift and drag forces in world space; returns the angle of attack.
float bGetWingLiftDrag(const _TBBodyController* wing, float* lift, float* drag);
void bApplyThrustControllerEffect(_TBBodyController* controller, float dt);
void bApplyWorldThrustControllerEffect(_TBBodyController* controller, float dt);
void bApplyMotorControllerEffect(_TBBodyController* controller, float dt);
void bApplyGearBoxControllerEffect(_TBBodyController* controller, float dt);
void bApplySteeringControllerEffect(_TBBodyController* controller, float dt);
void bApplyBrakeControllerEffect(_TBBodyController* controller, float dt);
