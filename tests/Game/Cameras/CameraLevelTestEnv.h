// A level world read from a world source, as the current level of a root
// game mode whose camera manager has a camera context (made for the test
// when the root mode came before the engine's classes), with the package
// handlers and a mode stack. Every test ends with the heap's leak report empty.
#pragma once
#include <string>
#include <vector>

#include "Cameras/CCameraManager.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "worldscript/worldscriptSource.h"

struct CameraLevelTest : LevelWorldTest {
    // The world of the source, loaded as the level of the name, frames of a sixtieth.
    void LoadSource(const char* name, const char* text)
    {
        StartPackageHandlers();
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        cameras = game->m_pCameraManager;
        if (!cameras->m_pCameraContext)
            cameras->m_pCameraContext = made = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
        game->m_pLevelWorld = level;
        game->m_pCurrentWorld = level;
        level->SetWorld(name, "", nullptr);
        WsWorldSource source;
        std::string error;
        ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
        ASSERT_EQ(LoadWorldScript(level, source.world, &script), 1);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        game->m_pLevelWorld = nullptr;
        game->m_pCurrentWorld = nullptr;
        level->Free();
        delete level;
        level = nullptr;
        if (made) {
            cameras->m_pCameraContext = nullptr;
            delete made;
        }
        delete feModeStack;
        feModeStack = nullptr;
        StopPackageHandlers();
        LevelWorldTest::TearDown();
    }
    // The level's node of the name, as the class.
    template <class Node = CFWorldNode>
    Node* Get(const char* name) const
    {
        return dynamic_cast<Node*>(level->FindNode(name, nullptr, 1));
    }

    CCameraManager* cameras = nullptr;
    CFCameraContext* made = nullptr;
    std::vector<uint8_t> script;
};
