// A full-screen picture placed among the front end's nodes: the engine's
// splash-screen node with the scales and offsets of its entity class. It
// hides itself at its fix-up and nothing in the front end shows it again.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeSplashScreen.h"

class CFrontEnd_SplashScreen : public CFWorldNodeSplashScreen {
public:
    CFrontEnd_SplashScreen() = default;
    ~CFrontEnd_SplashScreen() override = default;

    // The advanced node's fix-up; after pass 0 the scales and the aspect from
    // the entity class, then hidden.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The plain node's update.
    void Update() override;
    // While visible, the picture over the whole screen at the offsets.
    void Render_Background(TFRoomViewInfo* view) override;
    // Shows and enables the node with its drawing passes, or hides it.
    void SetVisible(bool visible);

    int32_t m_word0 = 0;
    float m_heightScale = 1.0f;
    float m_widthScale = 1.0f;
    int32_t m_keepAspect = 0;
    int32_t m_word1 = 0;
    float m_float = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    uint8_t m_visible = 1;
};
