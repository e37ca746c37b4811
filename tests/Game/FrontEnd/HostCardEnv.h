// The game's saves over a host-folder card in slot 0, for the fixtures of
// the screens that save: the card event, the save system and the package
// "resident" (the master strings and the card's icon and banner) loaded.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Framework/Modes/CMode_Game.h"
#include "Platform/plCard.h"
#include "bKernel/bEvent.h"
#include "feCore/CFPackageHandler.h"
#include "gamesave/bGameSave.h"
#include "gamesave/bGameSaveSession.h"

// Starts the saves over the folder, running frames until "resident" is in (at most 200).
// The kernel's input start made the save system; it is restarted here, its
// buffers given back first, so that no earlier frame's card state is kept.
template <class Frame> void StartHostCard(CMode_Game* game, const std::string& folder, Frame frame)
{
    plCardSetFolder(0, folder);
    bkCreateEvent("_MemCardChange");
    bShutdownGameSave();
    ASSERT_EQ(bInitGameSave(), 1);
    fePackageHandler->SetPackagePriority("resident", FPACKAGEPRIORITY_TOP, game, 0);
    for (int n = 0; n < 200 && !fePackageHandler->IsPackageLoaded("resident", 0); n++)
        frame();
    ASSERT_TRUE(fePackageHandler->IsPackageLoaded("resident", 0));
}

// Ends what StartHostCard started.
inline void EndHostCard(CMode_Game* game)
{
    biGameSaveEnd();
    bShutdownGameSave();
    bkDeleteEvent("_MemCardChange");
    plCardReset();
    fePackageHandler->SetPackagePriority("resident", FPACKAGEPRIORITY_NONE, game, 0);
}
