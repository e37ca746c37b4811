// Placeholder until the camera manager is built: registered by type, it owns
// the engine camera context that every level world takes for its views, so
// that a level's camera nodes put their cameras in it and the one a
// condition makes active is the one the level shows. No game cameras, no
// stacks, no look-at target yet.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CFCameraContext;

class CCameraManager : public CManagerBase {
public:
    // Registers as manager type 4 and makes the camera context (null while
    // the engine's classes are not registered).
    CCameraManager();
    // Deletes the camera context, with whatever cameras it still holds.
    ~CCameraManager() override;
    void Init() {}
    void Shutdown() {}
    // Made ready for a new level world: nothing to empty yet.
    void Reset() {}
    void Update() {}

    CFCameraContext* m_pCameraContext = nullptr;
};
