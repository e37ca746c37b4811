// The game's camera nodes: cameras a level designer places.
//
// Each node makes the game camera of its kind when it is parsed, with the
// node's field of view (given in radians, kept in degrees), keeps the
// placed position and orientation (the camera's view moves the node
// later), sets the camera's eye limits from its class (-1 switching a limit
// off; a spline camera keeps the base's), and registers the camera with the
// camera manager at the first fix-up pass until the world shuts down. The
// game's nodes keep their cameras out of the world's own camera context.
//
// The cutscene camera follows the "camerabox" node of an animated scene
// object, posed by the cutscene manager; the conversation camera is one
// that a conversation pushes (it never updates by itself); the cinematic
// camera is a fixed camera with its designer spline measured; the camera
// focus reference is a point scripts focus on, taken at its origin.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"
#include "feCore/CFAnimationResource.h"
#include "frRuntime/CFWorldNodeCamera.h"

class CCamera;
class CSimpleAnimObject;

class CWorldNodeCamera : public CFWorldNodeCamera {
public:
    // Takes its camera out of the camera manager before the engine node deletes it.
    ~CWorldNodeCamera() override;
    // The advanced record; the camera made; the field of view (radians) and two floats not used.
    void ParseNode(CFMode_World* world) override;
    // The engine node's; on the first pass, the placement, the class's limits and the registration.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On the last shutdown pass the camera leaves the camera manager; then the engine node's.
    void PreShutdown(int pass) override;

    CCamera* m_pCamera = nullptr;   // the engine node's camera: deleted with it
    float m_fov = 70.0f;            // degrees
    float m_placedPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_placedOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // The camera made by the concrete node, kept as the game camera.
    CFCamera* Keep(CCamera* camera);

private:
    // Takes the camera out of the camera manager, once.
    void Unregister();
    bool m_registered = false;
};

class CWorldNodeSplineCamera : public CWorldNodeCamera {
public:
    CFCamera* CreateCamera() override;
};

class CWorldNodeFixedCamera : public CWorldNodeCamera {
public:
    CFCamera* CreateCamera() override;
};

class CWorldNodeSlideCamera : public CWorldNodeCamera {
public:
    CFCamera* CreateCamera() override;
};

class CWorldNodeIntroCamera : public CWorldNodeCamera {
public:
    CFCamera* CreateCamera() override;
};

class CCutsceneCamera : public CWorldNodeFixedCamera {
public:
    using CWorldNodeFixedCamera::Update;
    // Follows the object's camera box from now on: the object is hidden, the clip planes 15 and 100000.
    void AssociateObject(CSimpleAnimObject* object);
    // The cutscene manager's update: off the engine context's own updates and
    // input; the camera box's pose (the forced step, once, standing in for the
    // frame time), then the camera's update.
    void Update(float step);
    // Plays the animation on the object from its start; the object's answer, 0 without one.
    int PlayAnim(unsigned int animation, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed);
    // Whether the object's actor plays that animation; 0 without an object.
    int IsAnimPlaying(unsigned int animation);

    int32_t m_turnAround = 1;
    CSimpleAnimObject* m_pObject = nullptr;
    uint8_t m_forceStep = 0;   // for the next update only
    float m_forcedStep = 0.0f;
};

class CConversationCamera : public CCutsceneCamera {
public:
    // Bit 31 of the node's flags set.
    CConversationCamera();
    // The cutscene camera's; on the last pass, its scene object associated, then disabled.
    void PostLoadFixup(CFMode_World* world, int pass) override;
};

class CCinematicCamera : public CWorldNodeFixedCamera {
public:
    // The camera node's; after the first pass, the designer's values and the spline measured.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    CFWorldNode* m_pSpline = nullptr;
    float m_vector[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_value = 0.0f;
    float m_distance = 0.0f;   // along the spline
    float m_length = 0.0f;
    float m_point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_integer = 0;
    CFWorldNode* m_pNodeReference = nullptr;
};

// While one exists, cameras take focus points at their nodes' origins.
class CCameraFocusRef : public CRefPoint {
public:
    // The camera manager's focus height becomes 0.
    CCameraFocusRef();
    // The focus height back to 1.0, when the game mode and its camera manager exist.
    ~CCameraFocusRef() override;
    // The advanced node's.
    void PostLoadFixup(CFMode_World* world, int pass) override;
};
