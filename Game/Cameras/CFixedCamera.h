// The fixed camera: it stands where its node was placed and either keeps
// the node's placed orientation or, with its class's track-focus flag,
// turns to watch the top camera focus at the base target rate. Each push
// activates it again, so it picks up a moved focus or node.
#pragma once
#include "Cameras/CCamera.h"

class CECFixedCamera;
class CWorldNodeCamera;

// The node's class when it is the fixed camera's or derives from it, else null.
const CECFixedCamera* FixedCameraClass(CFWorldNode* node);

class CFixedCamera : public CCamera {
public:
    // The fixed kind for the node, flags 0xE0000000.
    CFixedCamera(const char* name, CWorldNodeCamera* node);

    // Starts on its placed pose (or looking at the focus when it tracks), at the node's field of view.
    void Activate() override;
    // While it tracks, eases its look towards the focus from its placed eye; then the view and the
    // display's view-projection.
    void Update(float step) override;

private:
    // Whether its node's class asks it to track the focus.
    bool TracksFocus() const;
};
