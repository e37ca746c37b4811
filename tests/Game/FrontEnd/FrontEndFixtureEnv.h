// The front end over the fixture front-end world "tests\frontendfixture" of
// the demo disc (or another below "tests"): the root game mode (not pushed)
// with its manager and controllers, a pool of property tasks for the
// widgets' fades, the world's font as the game's main font, the world pushed
// and loaded and its screens made from their markers (2, 5 and 8 in the
// fixture). Frames run as the game runs them; the pad follows a pad script
// whose frames count from the script's loading.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../DemoDiscEnv.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Player/CControllers.h"
#include "FrontEnd/CFrontEnd_Component.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CPanel.h"
#include "Platform/plPad.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "bInput/bInput.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSystem.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frRuntime.h"
#include "TestPaths.h"

// The screen the framework's tests run: on the fixture world's marker 3 the
// tests make a plain screen of their own (below) in place of the game's.
constexpr auto FRONTEND_PLAIN = FRONTEND_MUSEUM;

// A plain screen: Start restores its settings and shows and activates its
// first panel; Update is the base update and the panel check; Stop saves
// its settings; nothing is drawn.
class CTestPlainScreen : public CFrontEnd_Component {
public:
    CTestPlainScreen(int number, CFWorldNode* rootNode)
        : CFrontEnd_Component("PlainScreen", rootNode, 1000), m_number(number)
    {
    }
    void Pushed(void* parameter) override
    {
        m_componentId = m_number;
        CFrontEnd_Component::Pushed(parameter);
    }
    void Update() override
    {
        CFrontEnd_Component::Update();
        CheckPanels();
    }
    void PostPop(void*) override {}
    void Render() override {}
    void Start() override
    {
        if (CMode_Game::Get())
            CMode_Game::Get()->m_pFrontEndManager->LoadSettings(m_componentId);
        if (m_panelCount > 0) {
            m_panels[0]->SetVisible(true);
            m_panels[0]->SetActive(true, m_pSelectionSet);
        }
    }
    void Stop() override
    {
        if (CMode_Game::Get())
            CMode_Game::Get()->m_pFrontEndManager->SaveSettings(m_componentId);
    }
    void PostChildUpdate(int) override {}

    // The plain screen for marker 3; the game's screen for the others.
    static CFrontEnd_Component* Make(int n, CFWorldNode* rootNode)
    {
        return n == FRONTEND_PLAIN ? new ("File", 0, BALLOC_GAME) CTestPlainScreen(n, rootNode) : nullptr;
    }

private:
    int m_number;
};

// Compares a shown frame of bytes R, G, B, A with the stored picture of the
// name below the test data's "frontend" folder, every channel within 2
// (GULPO_UPDATE_PICTURES stores it anew).
inline void ExpectLooksAsStored(const char* name, const uint8_t* shown, int width, int height)
{
    const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / name;
    const std::vector<uint8_t> frame(shown, shown + size_t(width) * size_t(height) * 4);
    if (std::getenv("GULPO_UPDATE_PICTURES")) {
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(plWritePNG(path.c_str(), width, height, frame.data()));
    }
    int w = 0, h = 0;
    std::vector<uint8_t> stored;
    ASSERT_TRUE(plReadPNG(path.c_str(), &w, &h, &stored)) << path;
    ASSERT_EQ(stored.size(), frame.size());
    int bad = 0, worst = 0;
    for (size_t i = 0; i < frame.size(); i++) {
        const int difference = std::abs(int(frame[i]) - int(stored[i]));
        worst = std::max(worst, difference);
        bad += difference > 2;
    }
    EXPECT_EQ(bad, 0) << name << ": worst difference " << worst;
}

struct FrontEndFixture : DemoDiscEnv {
    void SetUp() override
    {
        DemoDiscEnv::SetUp();
        feRegisterClientClasses();
        bkSetLanguage(BLANGUAGE_US);
        ASSERT_TRUE(fePackageHandler->SetMasterPackage("allpaks"));
        fePackageHandler->fMemoryMargin = 0;
        feInitPropertyHandler(256);
        // The display's half sizes, as the system sets them up for 512 by 448.
        feSystem->fHalfWidth = 256.0f;
        feSystem->fHalfHeight = 224.0f;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        // The engine's shared 3D vertex buffer, of the size the program
        // starts with: a world that asks for none of its own draws in it.
        feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE, FSYSVAR_VERTS3D_VAL);
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        manager = game->m_pFrontEndManager;
        game->m_controllers.Enable(true);
        world = new ("File", 0, BALLOC_GAME) CGameMode_FrontEndWorld(worldName);
        world->SetWorld(worldName, worldPath, nullptr);
        game->m_pFrontEndWorld = world;
        feModeStack->Push(world, nullptr);
        feModeStack->fRunActionQueue();
        for (int frame = 0; frame < 200 && !world->m_loaded; frame++)
            Frame();
        ASSERT_EQ(world->m_loaded, 1) << log;
        // The game's main font is the one the world's texts use.
        if (auto* text = Named<CFWorldNodeStringOverlay>("StockOverlay"))
            CMode_Overlays::m_pMainFont = text->fFontClient;
        manager->SetAssociatedWorld(world);
        if (plainScreen)
            CFrontEnd_Manager::ms_pMakeTestScreen = CTestPlainScreen::Make;
        manager->LoadPanels(true);
        CFrontEnd_Manager::ms_pMakeTestScreen = nullptr;
        feModeStack->fRunActionQueue();
    }
    void TearDown() override
    {
        CMode_Overlays::m_pMainFont = nullptr;
        game->m_controllers.Enable(false);
        plPadShutdown();
        feModeStack->fFlushNow(1, nullptr);
        game->m_pFrontEndWorld = nullptr;
        delete game;
        feShutdownPropertyHandler();
        feSystem->f3DVertexBuffer.Destroy();
        feClientShutdown();
        frShutdownRuntime();
        DemoDiscEnv::TearDown();
    }

    // One frame: the pads are read, the modes polled, the manager updated and
    // the packages loaded (waiting for the loader's thread).
    void Frame()
    {
        biReadDevices(1.0f / 60.0f);
        game->m_controllers.Update();
        feModeStack->Poll(0);
        manager->Update();
        feModeStack->fRunActionQueue();
        fePackageHandler->fUpdate();
        feSystem->f3DVertexBuffer.Flip();
        bdFlip(backdrop[0], backdrop[1], backdrop[2], 127, 1);
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }
    // Frames with the root game mode's fade running, as its update runs it.
    void FadingFrames(int count)
    {
        for (int i = 0; i < count; i++) {
            Frame();
            game->m_pScreenFade->m_backdropAlpha.Update(CFSystem::deltaT60ths);
            game->UpdateFade();
        }
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    // A press of the button and its release two frames later, then frames enough for both.
    void Press(const char* button)
    {
        Pads(std::string("0 0 buttons=") + button + "\n2 0 buttons=\n");
        Frames(5);
    }
    // The text of the named string overlay.
    std::u16string Text(const char* name) const
    {
        auto* text = Named<CFWorldNodeStringOverlay>(name);
        return text && text->fText ? std::u16string(text->fText) : std::u16string();
    }
    // Whether the screen's panel of the number shows.
    static bool PanelShown(CFrontEnd_Component* screen, int id)
    {
        CPanel* panel = screen->GetPanel(id);
        return panel && panel->m_visible;
    }
    // Loads a pad script whose frame numbers count from the next frame.
    void Pads(const std::string& lines)
    {
        std::string script, error;
        const uint32_t now = plRetraceCount();
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            const std::string line = lines.substr(start, end - start);
            const size_t space = line.find(' ');
            script += std::to_string(now + std::stoul(line.substr(0, space))) + line.substr(space) + "\n";
            start = end + 1;
        }
        ASSERT_TRUE(plPadScriptLoadText(script, error)) << error << "\n" << script;
    }
    // The last frame shown, 512 by 448 RGBA (empty before the first).
    static std::vector<uint8_t> ShownFrame()
    {
        int width = 0, height = 0;
        const uint8_t* shown = nullptr;
        if (!plVideoLastFrame(&width, &height, &shown) || width != 512 || height != 448)
            return {};
        return std::vector<uint8_t>(shown, shown + size_t(width) * size_t(height) * 4);
    }
    // The RGB of the pixel of a shown frame.
    static std::vector<int> Pixel(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = frame.data() + (size_t(y) * 512 + size_t(x)) * 4;
        return {p[0], p[1], p[2]};
    }
    static bool Dark(const std::vector<int>& rgb) { return rgb[0] < 16 && rgb[1] < 16 && rgb[2] < 16; }
    // The shown frame against the stored picture of tests/data/frontend.
    static void ExpectAsStored(const std::vector<uint8_t>& frame, const char* name)
    {
        ExpectLooksAsStored(name, frame.data(), 512, 448);
    }
    CFrontEnd_Component* Screen(int n) const { return manager->GetComponent(n); }
    // The widget of the number in the screen's first panel of the number.
    template <class Widget> Widget* WidgetOf(int screen, int panel, unsigned int id) const
    {
        CPanel* p = Screen(screen) ? Screen(screen)->GetPanel(panel) : nullptr;
        return p ? dynamic_cast<Widget*>(p->GetWidget(id)) : nullptr;
    }
    // The named node of the fixture world.
    template <class Node> Node* Named(const char* name) const
    {
        return dynamic_cast<Node*>(CGameMode_FrontEndWorld::GetNodeByName(name));
    }
    // The mode's position on the stack from the bottom, or -1.
    static int StackIndex(const CFMode* mode)
    {
        for (int index = 0; index < feModeStack->fModeCount; index++)
            if (feModeStack->fModes[index] == mode)
                return index;
        return -1;
    }

    int backdrop[3] = {0, 0, 0};   // the colour the frames are cleared to
    const char* worldName = "frontendfixture";   // below `worldPath`; a derived fixture may name another
    const char* worldPath = "tests";             // "" for the demo's own worlds
    bool plainScreen = true;                     // marker 3 makes the plain screen above
    CMode_Game* game = nullptr;
    CFrontEnd_Manager* manager = nullptr;
    CGameMode_FrontEndWorld* world = nullptr;
};

// The front end over the demo's own front-end world "FrontEndWorld".
struct DemoFrontEndWorld : FrontEndFixture {
    void SetUp() override
    {
        worldName = "FrontEndWorld";
        worldPath = "";
        FrontEndFixture::SetUp();
    }
};
