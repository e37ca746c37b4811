// Placeholder until the camera manager is built: registered by type, doing nothing.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CCameraManager : public CManagerBase {
public:
    CCameraManager() : CManagerBase(MANAGERTYPE_CAMERA) {}
    void Init() {}
    void Shutdown() {}
    void Update() {}
};
