// Placeholder until the camera manager is built: registered by type, doing nothing.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CFCameraContext;

class CCameraManager : public CManagerBase {
public:
    CCameraManager() : CManagerBase(MANAGERTYPE_CAMERA) {}
    void Init() {}
    void Shutdown() {}
    // Made ready for a new level world: nothing to empty yet.
    void Reset() {}
    void Update() {}

    CFCameraContext* m_pCameraContext = nullptr;
};
