// A prop whose texture scrolls and turns (flowing water, conveyor surfaces,
// glowing panels): each update moves its offsets by its class's speeds,
// wrapping them once into 0 to 1, and builds the texture matrix both draw
// passes use. Its checkpoint record is empty.
#pragma once

#include "Framework/Props/CPropBase.h"
#include "bMaths/bMathsTypes.h"

class CPropUVShifter : public CPropBase {
public:
    ~CPropUVShifter() override;

    // The engine advanced node's fix-up only.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The engine prop's update, then the offsets, the turn and the texture matrix.
    void Update() override;
    // Each pass through texture matrix 0.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Writes nothing; 1.
    int SaveNode(char** cursor) override;

    float m_u = 0.0f;
    float m_v = 0.0f;
    float m_angle = 0.0f;
    TBMatrix m_textureMatrix = {};
};
