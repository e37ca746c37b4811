// A turning backdrop round the viewer: an unsimulated prop that turns about
// one of its own axes in timed spells (SimpleTurn.h) and is kept centred on
// the current camera every frame. It draws nothing in the background pass.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropBase.h"
#include "Props/SimpleTurn.h"
#include "bMaths/bMathsTypes.h"

class CECSimpleRotatingObject;

class CPropSimpleRotatingPlatform : public CPropBase {
public:
    ~CPropSimpleRotatingPlatform() override;
    // After the node fix-up, on the first pass: turning for the turn time from the loaded rotation.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A frame of the turn, posed on the loaded rotation, centred on the camera; then the engine prop's update.
    void Update() override;
    // Draws nothing.
    void Render_Background(TFRoomViewInfo* view) override;

    // The class when it is a simple rotating object, else null.
    const CECSimpleRotatingObject* Class() const;

    TBQuaternion m_baseRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_spin = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_angle = 0.0f;
    float m_timer = 0.0f;
    int32_t m_reversed = 0;
    int32_t m_state = SIMPLETURN_TURNING;
};
