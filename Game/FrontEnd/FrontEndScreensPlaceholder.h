// Placeholders until the screens are built: every screen class of the
// manager's table is a plain screen on the real base. Start restores its
// settings and shows and activates its first panel; Stop saves its settings;
// Update is the base update and the panel check; nothing is drawn, and a
// child's stop and the pop do nothing. The calls and state words the game
// framework already makes of the screens are kept, as the framework uses
// them today.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CComponent_PlainScreen : public CFrontEnd_Component {
public:
    // The screen of the number, its mode name and 3D buffer size, on the marker.
    CComponent_PlainScreen(int number, const char* modeName, CFWorldNode* rootNode, unsigned int vertexBufferSize);

    // Takes the screen's number, then the base's.
    void Pushed(void* parameter) override;
    // The base update, then the panel check.
    void Update() override;
    void PostPop(void*) override {}
    void Render() override {}
    // The saved settings back, and the first panel shown and active.
    void Start() override;
    // Saves the settings.
    void Stop() override;
    void PostChildUpdate(int) override {}


private:
    int m_number;
};

// A plain screen class of the table: its number, mode name and 3D buffer size.
#define FRONTEND_PLAIN_SCREEN(screenClass, number, modeName, vertices)                                      \
    class screenClass : public CComponent_PlainScreen {                                                  \
    public:                                                                                                \
        explicit screenClass(CFWorldNode* rootNode = nullptr)                                              \
            : CComponent_PlainScreen(number, modeName, rootNode, vertices) {}                              \
    };

class CComponent_Museum : public CComponent_PlainScreen {
public:
    explicit CComponent_Museum(CFWorldNode* rootNode = nullptr);
    // Clears the save question, then the plain screen's start.
    void Start() override;

    uint8_t m_saveQuestion = 0;   // set when the museum opens to ask for a save
};

class CComponent_CollectorsCards : public CComponent_PlainScreen {
public:
    explicit CComponent_CollectorsCards(CFWorldNode* rootNode = nullptr);
    void CreateCardTextures() {}

    uint8_t m_newlyCollected = 0;   // a card was collected since the screen last showed
};
