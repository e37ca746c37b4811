// The trade-show end screen (screen 12) and the test screen (screen 0).
//
// The trade-show build ends on two closing pictures, the children of panel
// 35 named "TradeShow_Picture1" and "TradeShow_Picture2": each fades up,
// shows for ten seconds and fades down; then the screen closes, sets the
// system's quit flag and unloads every screen. `m_showState` steps when
// `m_showTimer` has run down.
//
// The test screen only shows its first panel.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CComponent_TradeShowScreen : public CFrontEnd_Component {
public:
    explicit CComponent_TradeShowScreen(CFWorldNode* rootNode = nullptr);
    // Takes the screen out of the manager's table while the root mode exists.
    ~CComponent_TradeShowScreen() override;

    // The two pictures found; panel 35 shown and polled.
    void Pushed(void* parameter) override;
    // The base update, the panel check, then the steps.
    void Update() override;
    void PostPop(void*) override {}
    // The screen draws nothing itself.
    void Render() override {}
    // Settings back, on top, the screen faded down at once; the first step next.
    void Start() override;
    void Stop() override {}
    void PostChildUpdate(int) override {}

    int32_t m_showState = 0;
    float m_showTimer = 0.0f;
    CFWorldNode* m_pPicture1 = nullptr;
    CFWorldNode* m_pPicture2 = nullptr;

private:
    // Shows, enables and polls the picture, or hides and disables it.
    static void ShowPicture(CFWorldNode* picture, bool on);
};

class CComponent_Test : public CFrontEnd_Component {
public:
    // On the root game mode's display context.
    explicit CComponent_Test(CFWorldNode* rootNode = nullptr);
    ~CComponent_Test() override;

    // Screen 0, then the base's.
    void Pushed(void* parameter) override;
    // The base update only.
    void Update() override;
    void PostPop(void*) override {}
    // The plain mode's render.
    void Render() override;
    // The second panel off, the first on.
    void Start() override;
    void Stop() override {}
    void PostChildUpdate(int) override {}
};
