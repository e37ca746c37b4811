// An invisible, static collision body that only the camera's tests see: it
// keeps the camera out of places without blocking any prop.
#pragma once

#include "Framework/Props/CPropObjectBase.h"

class CPropCameraCollision : public CPropObjectBase {
public:
    // Drawn in no pass.
    CPropCameraCollision();

    // The base fix-up; on the first pass the camera's group and a body that never moves.
    void PostLoadFixup(CFMode_World* world, int pass) override;
};
