// Whole world scripts: the input is a script in either form (text when its
// first byte is '#'), read by a world as it reads its "_fetm" resource. A
// script that is accepted is run for three frames through its sectors'
// passes (updates, conditions of both groups, post-updates, the end of
// update) and its drawing (from its first room, when it has rooms, through
// a camera at the origin), then freed with the world. The game's schema
// provides the classes and script actions.
#include <cstring>
#include <memory>

#include "bDisplay/bDisplay.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFCamera.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "fuzzRuntime.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzStartRuntime();
    fzHeapCheck heap;
    // A copy in a block of its size: a read past it is caught.
    std::unique_ptr<char[]> script(new char[size ? size : 1]);
    std::memcpy(script.get(), data, size);
    auto* world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    world->SetWorld("fuzz", "levels", nullptr);
    if (world->ParseFETData(script.get(), size)) {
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
            world->ValidatePollFlags();
            for (int i = 0; i < world->fSectorCount; i++) {
                CFWorldSector* sector = world->fSectors[i];
                sector->UpdateNodes();
                sector->EvalConditions(1);
                sector->EvalConditions(0);
                sector->PostUpdateNodes();
                sector->EndUpdate();
            }
            world->TestVisibility();
            world->RenderNodes();
        }
        fCurrentCamera = nullptr;
        delete camera;
    }
    delete world;
    return 0;
}
