// The slide camera: it stands at its node and slides along with a fraction
// of the focus's travel since it was activated, looking at the point that
// has travelled that fraction, and follows both at its class's follow rate.
// An arm draws both towards the focus by its length (the zoom a maze runner
// sets while a power pill runs), easing to it at the arm's rate.
#pragma once
#include <cstdint>

#include "Cameras/CCamera.h"

class CWorldNodeCamera;

class CSlideCamera : public CCamera {
public:
    // The slide kind for the node, flags 0xE0000000; initialised.
    CSlideCamera(const char* name, CWorldNodeCamera* node);

    // The base's, then the slide's starting values.
    void Initialise() override;
    // Anchors at the focus point, from the node's placed eye, with the class's slide fraction.
    void Activate() override;
    // Slides by the fraction of the focus's travel and eases there at the follow rate.
    void Update(float step) override;

    float m_anchor[4];   // the focus point at activation
    float m_offset[4];   // nothing changes it
    float m_arm[4];
    float m_armLength;   // the zoom: the maze runner's power pill lengthens it
    float m_armRate;     // per update, towards the arm's length
    float m_slideFraction;
    int32_t m_snap;      // nothing sets it: every rate 1 while set
};
