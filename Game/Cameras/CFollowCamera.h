// The follow camera: the camera manager's default camera, beneath the
// gameplay camera. It orbits the top camera focus at a bounded distance
// and elevation, turns about it with the camera stick, drifts back to 15
// degrees above it while the focus travels, and eases towards that goal on
// unscaled time. It has no node; the camera manager makes it once.
#pragma once
#include "Cameras/CCamera.h"

class CFollowCamera : public CCamera {
public:
    // "FollowCamera", no node, flags 0xE0000000, the follow kind; initialised.
    CFollowCamera();

    // The base's, then the orbit's starting values.
    void Initialise() override;
    // The camera stick turns the orbit and lifts it (by the stick, never past 50 degrees).
    void Input(float step) override;
    // Eases towards the goal on the unscaled frame time; the step is not used.
    void Update(float step) override;
    // The goal eye and look-at point about the top focus; nothing written without one.
    void CalculatePositions(float* position, float* target);

    float m_yawRate;         // radians this frame
    float m_elevation;       // radians above the focus
    float m_distance;
    float m_yawBias;         // added to the turn; nothing changes it
    float m_elevationRate;   // radians this frame
    float m_distanceRate;    // nothing changes it
    float m_minDistance;
    float m_maxDistance;
};
