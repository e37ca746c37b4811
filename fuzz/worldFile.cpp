// Whole world scripts: the input is a script in either form (text when its
// first byte is '#'), read as the game reads a level's "_fetm" resource: by
// the game's level world, under the root game mode, with the game's classes
// and node factories over the system, mode stack and package handlers the
// engine starts. A script that is accepted goes through the steps that
// follow the reading (PostScriptParse, then those of the global package
// arriving, though no package comes from the scratch disc), is run for three
// frames (the world's update and drawing, from its first room when it has
// rooms, through a camera at the origin), then freed with the world; the
// reserved-block groups it asked to outlast it go after it, as at the
// program's end, and the collectibles' manager is made anew.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cameras/CCameraManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Props/CCollectiblesManager.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "feCore/CFCamera.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/fEngineClasses.h"
#include "feCore/feClient.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "fuzzSupport.h"

namespace {

// The engine's objects and the game's classes, as the program starts them, and
// the root game mode: made once.
void StartGame()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    bkHeapEnablePooling(1);
    feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
    feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    fePackageHandler = new ("File", 0, BALLOC_ENGINE) CFPackageHandler;
    fePackageHandler->fInitialise();
    feRegisterEngineClasses();
    feRegisterClientClasses();
    CFSystem::deltaT60ths = 1.0f;
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    new ("File", 0, BALLOC_GAME) CMode_Game;
}

// What the world does once its packages are in, though none came.
void PackagesArrived(CFMode_World* world)
{
    world->GlobalPackageLoaded();
    for (int i = 0; i < world->fSectorCount; i++) {
        world->fSectors[i]->GlobalPackageLoaded();
        if (world->fSectors[i]->fFirstNode)
            world->fSectors[i]->fFirstNode->fGlobalPackageLoadedList();
    }
    world->SetState(FWORLDSTATE_MAIN);
}

// The reserved-block groups the world leaves in place when it goes.
std::vector<std::string> LastingGroups(const CFMode_World* world)
{
    std::vector<std::string> groups;
    if (world->fWorldGroupKind == FWORLDGROUP_LASTING)
        groups.push_back(world->fWorldGroupName);
    if (world->fSectorGroupKind == FWORLDGROUP_LASTING)
        groups.push_back(world->fSectorGroupName);
    return groups;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    StartGame();
    fzHeapCheck heap;
    // A copy in a block of its size: a read past it is caught.
    std::unique_ptr<char[]> script(new char[size ? size : 1]);
    std::memcpy(script.get(), data, size);
    auto* world = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "CFModeStackEntry_World");
    world->SetWorld("fuzz", "levels", nullptr);
    if (world->ParseFETData(script.get(), size)) {
        world->PostScriptParse();
        PackagesArrived(world);
        auto* camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
        fCurrentCamera = camera;
        CFWorldNodeRoom* first = nullptr;
        frForEachNodeOfType(world, FWORLDNODETYPE_ROOM, [&first](CFWorldNode* node) {
            if (!first)
                first = dynamic_cast<CFWorldNodeRoom*>(node);
        });
        world->SetCurrentRoom(first);
        for (int frame = 0; frame < 3; frame++) {
            bFlipCount++;
            world->Update();
            world->Render();
        }
        fCurrentCamera = nullptr;
        delete camera;
    }
    const std::vector<std::string> lasting = LastingGroups(world);
    // The level's end, which a popped level world reaches, lets the props'
    // shared render parameters go.
    CPropObjectBase::GlobalShutdownAtLevelEnd();
    delete world;
    for (const std::string& group : lasting)
        fePackageHandler->ClearReservedBlocks(bkStringCRC(group.c_str(), 0));
    // Ghosts push their assets' worlds as they load and take them off as they
    // go: the queue runs, as the next frame's would, and lets those worlds go.
    feModeStack->fRunActionQueue();
    // The collectibles' manager keeps its arrays until the game's level end
    // and its environment map while the game lives: it is made anew, as the
    // next input's game would have it.
    CMode_Game* game = CMode_Game::Get();
    delete game->m_pCollectiblesManager;
    // The camera manager's list keeps the room this input's cameras grew it
    // to until the next level's world resets it, as it does here.
    if (game->m_pCameraManager)
        game->m_pCameraManager->Reset();
    game->m_pCollectiblesManager = new ("File", 0, BALLOC_GAME) CCollectiblesManager;
    return 0;
}
