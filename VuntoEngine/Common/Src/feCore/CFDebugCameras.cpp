// The debug cameras: the fly-around camera and the pivot camera, each with
// a controller of eight channels on its pad.
#include <algorithm>
#include <cstring>

#include "bInput/bInput.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFSystem.h"
#include "feCore/fAlloc.h"
#include "feCore/fSystemVars.h"

namespace {

// Drives two debug cameras from a pad, one flying freely and one orbiting a point ahead of it.
// Construction binds an eight-channel controller through fDebugBind and leaves it disabled; the
// first Activate enables it and the last Deactivate disables it. Input reads the channels by the
// indices below, updates pitch and yaw, and writes a new position and orientation to fTransform.
// The fly-around camera reloads its angles when the transform has been turned elsewhere, while the
// pivot camera works out its point afresh from position, angles and distance. A press of
// ToggleInput switches a camera's input off or on.
enum : int {
    FDEBUGCAM_LEFTRIGHT = 0,
    FDEBUGCAM_ROTATEUPDOWN = 1,
    FDEBUGCAM_MOVEUPDOWN = 2,
    FDEBUGCAM_FORWARDBACK = 3,
    FDEBUGCAM_STRAFE = 4,
    FDEBUGCAM_TURBO = 5,
    FDEBUGCAM_SLOW = 6,
    FDEBUGCAM_TOGGLEINPUT = 7,
    FDEBUGCAM_CHANNELS = 8,
};

// A full channel reading. The constructors divide their speeds by it, so a speed times a channel
// value gives the step per sixtieth: 5 / 32760 times 32760 is 5 units.
constexpr float FDEBUGCAM_FULL = 32760.0f;
// A hundredth of a radian short of a right angle. Looking straight up or down, yaw and roll turn
// about the same axis and could not be told apart when the angles are read back from a quaternion.
constexpr float FDEBUGCAM_PITCHLIMIT = 1.5607964f;
constexpr float FTWOPI = 6.2831853f;

// The rows of both cameras' channel tables.
#define FDEBUGCAM_CHANNEL_ROWS                                                                               \
    {"LeftRight", "Rotate Camera Left/Right", 4, 0, 0, 0}, {"RotateUpDown", "Rotate Camera Up/Down", 4, 0, 0, 0}, \
        {"MoveUpDown", "Move camera Up/Down", 4, 0, 0, 0},                                                   \
        {"ForwardBack", "Move camera Forward/Back", 4, 0, 0, 0},                                             \
        {"Strafe", "Move camera Left/Right", 4, 0, 0, 0}, {"Turbo", "Turbo Modifier", 4, 0, 0, 0},           \
        {"Slow", "Slow Movement Modifier", 4, 0, 0, 0}, {"ToggleInput", "Toggle Camera Inputs", 4, 0, 0, 0}

// The pad's controls: 0xE3 main stick X, 0xE4 main stick Y, 0xE5 C-stick X,
// 0xE6 C-stick Y, 0xE1 and 0xE2 D-pad up and down, 0xEC and 0xEB the R and
// L triggers, 0xF0 the Y button. The fly-around camera reads the sticks at
// 20 percent.
constexpr int FDEBUGCAM_SLOWSTICK = 20;

}   // namespace

// The rows stand in the order of the FDEBUGCAM_ indices, which the bindings and both Input methods
// use to name a channel. Move a row and its index together.
_TFInputChannelDesc fCameraInputs[FDEBUGCAM_CHANNELS] = {FDEBUGCAM_CHANNEL_ROWS};
_TFInputChannelDesc fPivotCameraInputs[FDEBUGCAM_CHANNELS] = {FDEBUGCAM_CHANNEL_ROWS};

// At 20 percent a fully pushed stick reads 6552, so it turns the camera by 0.3 * 6552 / 32760 =
// 0.06 radians per sixtieth. The -1 row ends the list and must stay last.
_TFInputBindingDesc fCameraInputBindingsPad[] = {
    {FDEBUGCAM_LEFTRIGHT, 0xE3, 0, FDEBUGCAM_SLOWSTICK},   {FDEBUGCAM_ROTATEUPDOWN, 0xE4, 0, FDEBUGCAM_SLOWSTICK},
    {FDEBUGCAM_MOVEUPDOWN, 0xE1, 0xE2, 0},                 {FDEBUGCAM_FORWARDBACK, 0xE6, 0, FDEBUGCAM_SLOWSTICK},
    {FDEBUGCAM_STRAFE, 0xE5, 0, FDEBUGCAM_SLOWSTICK},      {FDEBUGCAM_TURBO, 0xEC, 0, 0},
    {FDEBUGCAM_SLOW, 0xEB, 0, 0},                          {FDEBUGCAM_TOGGLEINPUT, 0xF0, 0, 0},
    {-1, 0, 0, 0},
};

_TFInputBindingDesc fPivotCameraInputBindingsPad[] = {
    {FDEBUGCAM_LEFTRIGHT, 0xE3, 0, 0},   {FDEBUGCAM_ROTATEUPDOWN, 0xE4, 0, 0}, {FDEBUGCAM_MOVEUPDOWN, 0xE1, 0xE2, 0},
    {FDEBUGCAM_FORWARDBACK, 0xE6, 0, 0}, {FDEBUGCAM_STRAFE, 0xE5, 0, 0},       {FDEBUGCAM_TURBO, 0xEC, 0, 0},
    {FDEBUGCAM_SLOW, 0xEB, 0, 0},        {FDEBUGCAM_TOGGLEINPUT, 0xF0, 0, 0},  {-1, 0, 0, 0},
};

namespace {

const _TBIInputChannel* fDebugChannel(const CFController& controller, int channel)
{
    // A map without room for all eight channels gives null here instead of a read past the array.
    // Only the upper end is checked, so the index must be 0 or more.
    return channel < controller.fChannelCount ? controller.fChannels[channel] : nullptr;
}

// A channel's value (-32760 to 32760), 0 when the channel is missing.
float fDebugValue(const CFController& controller, int channel)
{
    const _TBIInputChannel* c = fDebugChannel(controller, channel);
    return c ? float(c->value) : 0.0f;
}

// Whether ToggleInput was pressed this frame; flips the switch when it was.
// Returns whether the inputs are on.
bool fDebugInputsOn(const CFController& controller, int32_t* inputsOn)
{
    const _TBIInputChannel* toggle = fDebugChannel(controller, FDEBUGCAM_TOGGLEINPUT);
    // The switch is read even while input is off, or it could never come back on. The flip comes
    // before the return, so a press takes effect in the same frame.
    if (toggle && toggle->pressed)
        *inputsOn = !*inputsOn;
    return *inputsOn != 0;
}

float fDebugWrap(float angle)
{
    // Corrects by one turn at most, which is enough for the small steps taken per frame: -0.1
    // becomes about 6.183. An angle more than a full turn outside the range would stay outside.
    if (angle < 0.0f)
        angle += FTWOPI;
    else if (angle > FTWOPI)
        angle -= FTWOPI;
    return angle;
}

void fDebugBind(CFController& controller, int32_t* padField, int pad, _TFInputChannelDesc* channels,
                _TFInputBindingDesc* bindings)
{
    controller.Reset();
    *padField = pad;
    controller.CreateControllerMap(pad, FDEBUGCAM_CHANNELS, channels, bindings);
    // The new map stays off until the camera's Activate turns it on, so a camera that is merely
    // constructed does not react to the pad.
    controller.Enable(0);
}

}   // namespace

// ------------------------------------------------------------ fly-around
CFFlyAroundCamera::CFFlyAroundCamera(int pad)
    : CFCamera("CFFlyAroundCamera", FCAMERA_DEFAULTFLAGS), fPitch(0.0f), fYaw(0.0f), fRoll(0.0f),
      fMoveSpeed(5.0f / FDEBUGCAM_FULL), fTurnSpeed(0.3f / FDEBUGCAM_FULL),
      fInvertY(feEnvVarInt(FSYSVAR_DEBUGINVERTYAXIS_STR, FSYSVAR_DEBUGINVERTYAXIS_SHORTSTR,
                           FSYSVAR_DEBUGINVERTYAXIS_VAL)),
      fSwapSticks(
          feEnvVarInt(FSYSVAR_DEBUGSWAPSTICKS_STR, FSYSVAR_DEBUGSWAPSTICKS_SHORTSTR, FSYSVAR_DEBUGSWAPSTICKS_VAL)),
      fInputsOn(1), fPad(pad)
{
    fCameraType = FCAMERATYPE_FLYAROUND;
    SetupBindings(pad);
}

CFFlyAroundCamera::~CFFlyAroundCamera() = default;

void CFFlyAroundCamera::SetupBindings(int pad)
{
    fDebugBind(fController, &fPad, pad, fCameraInputs, fCameraInputBindingsPad);
}

void CFFlyAroundCamera::Activate()
{
    CFCamera::Activate();
    // The base call comes first because the count is tested after it. Only the step from 0 to 1
    // enables the controller, so nested activations leave it alone.
    if (fActiveCount == 1)
        fController.Enable(1);
}

void CFFlyAroundCamera::Deactivate()
{
    CFCamera::Deactivate();
    if (fActiveCount == 0)
        fController.Enable(0);
}

void CFFlyAroundCamera::GetName(char* buffer) { std::strcpy(buffer, "Free Camera"); }

void CFFlyAroundCamera::Input(float)
{
    // The frame time passed in is ignored; the debug clock, in sixtieths, sets the pace instead.
    const float dt = CFSystem::deltaTDebug60ths;
    if (!fDebugInputsOn(fController, &fInputsOn))
        return;
    CFTransform* transform = fTransform;
    // A camera moved by other code is picked up from its transform.
    TBQuaternion mine;
    bmEulerToQuatYXZ(mine, fPitch, fYaw, fRoll);
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // 0.999 is a difference of about 5 degrees. Below that the camera's own angles win and
    // overwrite the transform further down.
    if (bmQuatDot(mine, transform->fOrientation) < 0.999f)
        bmQuatToEulerYXZ(transform->fOrientation, &fPitch, &fYaw, &fRoll);

    // Swapping exchanges the two sticks as a whole: looking then reads ForwardBack and Strafe, and
    // moving reads RotateUpDown and LeftRight. The four selections on this flag must change
    // together.
    const bool swap = fSwapSticks != 0;
    const float upDown = fDebugValue(fController, swap ? FDEBUGCAM_FORWARDBACK : FDEBUGCAM_ROTATEUPDOWN);
    const float leftRight = fDebugValue(fController, swap ? FDEBUGCAM_STRAFE : FDEBUGCAM_LEFTRIGHT);
    const float pitchStep = fTurnSpeed * dt * (fInvertY ? 1.0f : -1.0f);
    fPitch = std::clamp(fPitch + pitchStep * upDown, -FDEBUGCAM_PITCHLIMIT, FDEBUGCAM_PITCHLIMIT);
    fYaw = fDebugWrap(fYaw - fTurnSpeed * dt * leftRight);
    TBQuaternion orientation;
    bmEulerToQuatYXZ(orientation, fPitch, fYaw, fRoll);
    transform->SetOrientation(orientation);

    float speed = dt * fMoveSpeed;
    const _TBIInputChannel* turbo = fDebugChannel(fController, FDEBUGCAM_TURBO);
    // Turbo wins over Slow and grows while held: the factor is 25 at a heldTime of 0 and 55 at 1.
    // With neither button the factor is 5, so Slow works by leaving that factor out.
    if (turbo && turbo->value != 0)
        speed *= turbo->heldTime * 30.0f + 25.0f;
    else if (fDebugValue(fController, FDEBUGCAM_SLOW) == 0.0f)
        speed *= 5.0f;
    TBVector move = {fDebugValue(fController, swap ? FDEBUGCAM_LEFTRIGHT : FDEBUGCAM_STRAFE) * speed,
                     fDebugValue(fController, FDEBUGCAM_MOVEUPDOWN) * speed,
                     -fDebugValue(fController, swap ? FDEBUGCAM_ROTATEUPDOWN : FDEBUGCAM_FORWARDBACK) * speed, 0.0f};
    // Turns the move from camera space into world space with the angles just updated, so forward
    // follows the new view and MoveUpDown runs along the camera's own up axis.
    bmVectorRotateXY(move, -fPitch, -fYaw);
    TBVector position;
    bmVectorAdd(position, transform->fPosition, move);
    transform->SetPosition(position);
}

CFCamera* CFFlyAroundCamera::ReplicateCamera(CFCamera* target)
{
    // A target must already be a CFFlyAroundCamera, as the cast does not check. With null a new
    // one is made on the same pad.
    auto* copy = static_cast<CFFlyAroundCamera*>(target);
    if (!copy)
        copy = new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(fPad);
    if (!copy)
        return nullptr;
    // Only speeds and switches are copied. The angles are left out; the copy's Input takes them
    // from its own transform when they differ.
    copy->fMoveSpeed = fMoveSpeed;
    copy->fTurnSpeed = fTurnSpeed;
    copy->fInvertY = fInvertY;
    copy->fSwapSticks = fSwapSticks;
    copy->fInputsOn = fInputsOn;
    return copy;
}

// ----------------------------------------------------------------- pivot
CFPivotCamera::CFPivotCamera(int pad)
    : CFCamera("CFPivotCamera", FCAMERA_DEFAULTFLAGS), fMoveSpeed(10.0f / FDEBUGCAM_FULL),
      fSecondSpeed(1.0f / FDEBUGCAM_FULL),
      fInvertX(feEnvVarInt(FSYSVAR_DEBUGINVERTXAXIS_STR, FSYSVAR_DEBUGINVERTXAXIS_SHORTSTR,
                           FSYSVAR_DEBUGINVERTXAXIS_VAL)),
      fInvertY(feEnvVarInt(FSYSVAR_DEBUGINVERTYAXIS_STR, FSYSVAR_DEBUGINVERTYAXIS_SHORTSTR,
                           FSYSVAR_DEBUGINVERTYAXIS_VAL)),
      fSwapSticks(
          feEnvVarInt(FSYSVAR_DEBUGSWAPSTICKS_STR, FSYSVAR_DEBUGSWAPSTICKS_SHORTSTR, FSYSVAR_DEBUGSWAPSTICKS_VAL)),
      fInputsOn(1), fDistance(500.0f), fMinDistance(1.0f), fMaxDistance(100000.0f), fPitch(0.0f), fYaw(0.0f),
      fRoll(0.0f), fPad(pad)
{
    fCameraType = FCAMERATYPE_PIVOT;
    SetupBindings(pad);
}

CFPivotCamera::~CFPivotCamera() = default;

void CFPivotCamera::SetupBindings(int pad)
{
    fDebugBind(fController, &fPad, pad, fPivotCameraInputs, fPivotCameraInputBindingsPad);
}

void CFPivotCamera::Activate()
{
    CFCamera::Activate();
    if (fActiveCount == 1)
        fController.Enable(1);
}

void CFPivotCamera::Deactivate()
{
    CFCamera::Deactivate();
    if (fActiveCount == 0)
        fController.Enable(0);
}

void CFPivotCamera::GetName(char* buffer) { std::strcpy(buffer, "Pivot Camera"); }

void CFPivotCamera::Input(float)
{
    const float dt = CFSystem::deltaTDebug60ths;
    if (!fDebugInputsOn(fController, &fInputsOn))
        return;
    CFTransform* transform = fTransform;
    TBVector position;
    // The pivot is not stored. It must be found with the old angles and distance, before the
    // sticks change them, or turning would swing the pivot instead of moving the camera around it.
    bmVectorCopy(position, transform->fPosition);
    // Forward to the pivot.
    TBVector toPivot = {0.0f, 0.0f, fDistance, 0.0f};
    bmVectorRotateXY(toPivot, -fPitch, -fYaw);
    bmVectorAdd(position, position, toPivot);

    const bool swap = fSwapSticks != 0;
    const float upDown = fDebugValue(fController, swap ? FDEBUGCAM_FORWARDBACK : FDEBUGCAM_ROTATEUPDOWN);
    const float leftRight = fDebugValue(fController, swap ? FDEBUGCAM_STRAFE : FDEBUGCAM_LEFTRIGHT);
    // A full stick turns 0.05 radians per call. Pitch wraps here instead of being clamped, so the
    // camera can orbit over the top of the pivot.
    fPitch = fDebugWrap(fPitch + upDown / FDEBUGCAM_FULL * (fInvertY ? 0.05f : -0.05f));
    fYaw = fDebugWrap(fYaw - leftRight / FDEBUGCAM_FULL * (fInvertX ? 0.05f : -0.05f));

    // At full deflection this gives 10 units per sixtieth, 50 with Turbo and 2 with Slow; Turbo
    // wins when both are held.
    float speed = dt * fMoveSpeed;
    if (fDebugValue(fController, FDEBUGCAM_TURBO) != 0.0f)
        speed *= 5.0f;
    else if (fDebugValue(fController, FDEBUGCAM_SLOW) != 0.0f)
        speed *= 0.2f;
    // Added straight to the world's Y, so the pivot rises vertically whatever the pitch, unlike
    // the fly-around camera's move.
    position[1] += fDebugValue(fController, FDEBUGCAM_MOVEUPDOWN) * speed;
    // The pivot slides sideways.
    TBVector slide = {0.0f, 0.0f, fDebugValue(fController, swap ? FDEBUGCAM_LEFTRIGHT : FDEBUGCAM_STRAFE) * speed,
                      0.0f};
    // A quarter turn from the view's heading, about Y alone, keeps the slide level even when the
    // camera looks down steeply.
    bmVectorRotateY(slide, BM_HALFPI - fYaw);
    bmVectorAdd(position, position, slide);
    const float along = fDebugValue(fController, swap ? FDEBUGCAM_ROTATEUPDOWN : FDEBUGCAM_FORWARDBACK);
    // Changes only the camera's distance, since the pivot is already fixed for this call: 500 with
    // a full stick and a dt of 1 becomes 510. The lower limit of 1 keeps the camera off the pivot
    // itself.
    fDistance = std::clamp(fDistance + along * speed, fMinDistance, fMaxDistance);

    // Back from the pivot.
    TBVector back = {0.0f, 0.0f, -fDistance, 0.0f};
    bmVectorRotateXY(back, -fPitch, -fYaw);
    bmVectorAdd(position, position, back);
    transform->SetPosition(position);
    transform->SetOrientation_YXZ(fPitch, fYaw, fRoll);
}

CFCamera* CFPivotCamera::ReplicateCamera(CFCamera* target)
{
    auto* copy = static_cast<CFPivotCamera*>(target);
    if (!copy)
        copy = new ("File", 0, BALLOC_ENGINE) CFPivotCamera(fPad);
    if (!copy)
        return nullptr;
    copy->fMoveSpeed = fMoveSpeed;
    copy->fSecondSpeed = fSecondSpeed;
    copy->fInvertY = fInvertY;
    copy->fSwapSticks = fSwapSticks;
    copy->fInputsOn = fInputsOn;
    return copy;
}

// Both factories start on pad 0; SetupBindings rebinds a camera to another pad.
CFFactoryClass* ClassFactory_CFFlyAroundCamera() { return new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0); }
CFFactoryClass* ClassFactory_CFPivotCamera() { return new ("File", 0, BALLOC_ENGINE) CFPivotCamera(0); }
