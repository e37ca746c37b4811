// The game's dynamic light: the engine's, able to drive a linked node (a
// glow) from the view. A specular or directional light names the node in
// its class; the node is shown and enabled with the light, follows it, and
// glows by how straight the camera looks at the light: fully straight
// ahead, not at all 45 degrees or more off the view direction.
#pragma once
#include "frRuntime/CFWorldNodeLight.h"

struct _TBSimulation;

class CWorldNodeLight : public CFWorldNodeLight {
public:
    // First pass: the linked node, shown and enabled like the light.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The light, then the linked node's place and glow.
    void Update() override;
    // The linked node too.
    void ShowNode(int show) override;
    void EnableNode(int enable) override;
    // Forgets the linked node.
    void PreShutdown(int pass) override;

    // The glow for a view from `eye` looking along `forward` (unit) at the light at `at`: 0 to 1.
    static float GlowFromView(const float* eye, const float* forward, const float* at, float coneCosine);

    _TBSimulation* m_pSimulation = nullptr;   // the simulation last handed to the linked node
    CFWorldNode* m_pLinkedNode = nullptr;
    float m_coneCosine = 0.70710677f;   // cos(0.7853982)
};
