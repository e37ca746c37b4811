// The boot splash (screen 1): the licence line, the publisher's legal pages
// and the two logo movies, each page change behind a fade, before the main
// menu. The root game mode starts it once the front-end world has loaded and
// waits until it is no longer active.
//
// Its steps run from `m_splashState` while `g_completed` is set: Start
// shows the licence line (state 2, two seconds), the legal pages of panel 15
// follow (states 3 and 0, four seconds), then the movies (1 and 4) and the
// close (7). A second start after the licence has been shown leaves
// `g_completed` clear: the steps stay halted. States 2 and 3 hold the
// console's reset off (see CDiskError).
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class COverlaySet;
class CStringOverlay;
class CPanel;

// The splash's steps run only while it is set.
extern bool g_completed;

enum ESplashState : int32_t {
    SPLASH_LEGALPAGES = 0,
    SPLASH_LEGALFADE = 1,
    SPLASH_LICENCE = 2,
    SPLASH_LICENCEFADE = 3,
    SPLASH_SECONDMOVIE = 4,
    SPLASH_SKIP = 5,
    SPLASH_CLOSE = 7,
};

// The front-end string table's key of the licence line.
constexpr const char* SPLASH_LICENCE_KEY = "LICENCE_TEXT";

class CComponent_SplashScreen : public CFrontEnd_Component {
public:
    explicit CComponent_SplashScreen(CFWorldNode* rootNode = nullptr);
    // Deletes the licence line when it still shows.
    ~CComponent_SplashScreen() override;

    // Screen 1, the licence not shown yet; takes the legal panel and its three pages.
    void Pushed(void* parameter) override;
    // The base update and the panel check, then the steps while `g_completed` is set.
    void Update() override;
    void PostPop(void*) override {}
    // The plain mode's render.
    void Render() override;
    // The first start shows the licence line and starts the steps; later starts do nothing.
    void Start() override;
    void Stop() override {}
    void PostChildUpdate(int) override {}

    int32_t m_splashState = SPLASH_LEGALPAGES;   // CDiskError reads it: 2 and 3 hold resets off
    float m_splashTimer = 0.0f;
    uint8_t m_licenceShown = 0;
    COverlaySet* m_pLicenceSet = nullptr;
    CStringOverlay* m_pLicenceText = nullptr;
    CPanel* m_pLegalPanel = nullptr;
    CFWorldNode* m_pLegalPages[3] = {};

private:
    // Takes the licence line off the overlay manager and deletes it.
    void DeleteLicence();
};
