// A screen's marker in a front-end world: a reference point of entity class
// FrontEnd_Component, whose first value is the screen number and whose panel
// children are the screen's pages. It holds no data of its own.
#pragma once
#include "Framework/Nodes/CRefPoint.h"

class CFrontEndComponent : public CRefPoint {
public:
    // The advanced node's fix-up only.
    void PostLoadFixup(CFMode_World* world, int pass) override;
};
