// A sky box that turns: its actor turns about one axis in timed spells
// (SimpleTurn.h) and is drawn centred on the viewer, without depth test or
// depth writes, blended as its class says. A small one is drawn three times
// larger. It keeps no checkpoint record.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropBase.h"
#include "Props/SimpleTurn.h"
#include "bMaths/bMathsTypes.h"

class CECSimpleRotatingSkybox;

// A sky box drawn smaller than this (radius times x scale) is tripled.
constexpr float SKYBOX_TRIPLE_BELOW = 30.000002f;

class CPropSimpleRotatingSkybox : public CPropBase {
public:
    // Always counted visible: no visibility test.
    CPropSimpleRotatingSkybox();
    ~CPropSimpleRotatingSkybox() override;
    // After the node fix-up, on the first pass: the tripling, then turning for the run time.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A frame of the turn posed on the base orientation; then the engine prop's update.
    void Update() override;
    // Draws nothing.
    void Render_Background(TFRoomViewInfo* view) override;
    // The sky pass at the viewer's position.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Writes nothing; 1.
    int SaveNode(char** cursor) override;

    // The angular speed from the class's speed and axis.
    void ReceiveZizidedoUpdate();

    // The class when it is a rotating sky box, else null.
    const CECSimpleRotatingSkybox* Class() const;

    TBQuaternion m_baseOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_angularSpeed = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_angle = 0.0f;
    float m_spare = 0.0f;
    float m_phaseTimer = 0.0f;
    int32_t m_direction = 0;
    int32_t m_phase = SIMPLETURN_TURNING;

private:
    void DrawSky(TFRoomViewInfo* view, bool foreground);
};
