// The script actions on the world's sounds, reverb, cameras, viewports,
// worlds and stencil shadows, run in the world the mode stack polls, through
// recording stand-ins of the sound and camera contexts, the reverb's last
// setting and the stencil switches' record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Framework/ScriptHandlers/EngineActionTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "Platform/plGraphics.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bStencilShadow.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/bString.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFMode_World.h"

namespace {

struct WorldActions : EngineActionTest {
    // A node at the point, as a block's reference holds it after its fix-up.
    TFNodeReference Placed(const char* name, float x, float y, float z)
    {
        // The node goes in at the top level of the World sector, as no parent is passed.
        CFWorldNode* node = Add(FWORLDNODETYPE_REFPOINT, name);
        node->fTransform->SetPosition(x, y, z);
        return {bkStringLwrCRC(name, 0), node};
    }
    // The world names of the modes whose actions of the kind are queued.
    static std::vector<std::string> Queued(int kind)
    {
        // The cast below is unchecked, so this may only be asked for a kind whose queued actions
        // all hold a CFMode_World.
        std::vector<std::string> names;
        for (int i = 0; i < feModeStack->fActionCount; ++i)
            if (feModeStack->fActions[i].kind == kind)
                names.push_back(static_cast<CFMode_World*>(feModeStack->fActions[i].mode)->fWorldName);
        return names;
    }
};

// One block is changed and run again, so a field keeps its value until it is set anew. The seven
// runs must give the seven lines at the end, in that order.
TEST_F(WorldActions, SoundsPlayFlatOrFromTheirNode)
{
    CFFaPlaySound2D flat;
    flat.fSound = 0xABC, flat.fVolume = 200;
    FaPlaySound2D(&flat);
    flat.fPlayOption = 1;   // dry: no reverb send
    FaPlaySound2D(&flat);

    CFFaPlaySound3D placed;
    placed.fSound = 0xDEF, placed.fVolume = 90, placed.fMinRange = 100, placed.fMaxRange = 900;
    FaPlaySound3D(&placed);   // no node named: flat
    placed.fNode = Placed("Bell", 10, 20, 30);
    // Tracking shows as flag 8000000 in the expected line. The next run clears it and sets the dry
    // option, which shows as 10000000, the same flag the flat sound gets.
    placed.fTrack = 1;
    FaPlaySound3D(&placed);
    placed.fTrack = 0, placed.fPlayOption = 1;
    FaPlaySound3D(&placed);
    // A name of no node plays flat until a node of that name is made.
    placed.fNode = {bkStringLwrCRC("Gong", 0), nullptr};
    // Put back to 0 so that the Gong lines end in flags 0; otherwise the dry option of the last
    // run would carry over.
    placed.fPlayOption = 0;
    FaPlaySound3D(&placed);
    // The block is left alone here: its null node is looked up again by CRC at the next run, which
    // then plays from -5,0,5.
    Placed("Gong", -5, 0, 5);
    FaPlaySound3D(&placed);
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "play abc 200 0", "play abc 200 10000000", "play def 90 0",
                           "play3d def 90 at 10,20,30 range 100-900 8000000",
                           "play3d def 90 at 10,20,30 range 100-900 10000000", "play def 90 0",
                           "play3d def 90 at -5,0,5 range 100-900 0"}));
}

// Follows the way from the running event to a position: fAnimEventActorInstance, its userData as a
// CFResourceClient, that client's fOwner, then the owner's transform at 7,8,9.
TEST_F(WorldActions, TheAnimationEventsNodeIsTheOwnerOfTheEventsActor)
{
    CFWorldNode* dancer = Add(FWORLDNODETYPE_REFPOINT, "Twirler");
    dancer->fTransform->SetPosition(7, 8, 9);
    CFResourceClient resource;
    resource.fOwner = dancer;
    _TBActorInstance instance{};
    instance.userData = &resource;
    CFFaPlaySound3D placed;
    placed.fSound = 0x51, placed.fVolume = 255;
    // This identifier is not made from the name "Twirler", and the node pointer is null, so the
    // position can only come through the event's actor.
    placed.fNode = {0xDC26D74A, nullptr};
    FaPlaySound3D(&placed);   // outside an event: flat
    fAnimEventActorInstance = &instance;
    FaPlaySound3D(&placed);
    // The global points at a local of this test, so it must be cleared before the local ends.
    fAnimEventActorInstance = nullptr;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"play 51 255 0", "play3d 51 255 at 7,8,9 range 0-0 0"}));
}

// Starting 0x77 twice makes two separate sounds, not one restarted. A single stop must then reach
// both and leave 0x78 alone.
TEST_F(WorldActions, AmbientSoundsFadeInAndEveryCopyStops)
{
    CFFaStartAmbientSound start;
    start.fSound = 0x77, start.fVolume = 100, start.fFadeTime = 2;
    FaStartAmbientSound(&start);
    FaStartAmbientSound(&start);
    start.fSound = 0x78;
    FaStartAmbientSound(&start);
    std::vector<CFSoundResource*> sounds;
    // The sounds form a ring whose head, fSounds, is a member of the context and no started sound,
    // so the walk ends on coming back to it. The checks below rely on the order of starting:
    // entries 0 and 1 are 0x77, entry 2 is 0x78.
    for (CFSoundResource* s = sound->fSounds.fSoundNext; s != &sound->fSounds; s = s->fSoundNext)
        sounds.push_back(s);
    ASSERT_EQ(sounds.size(), 3u);
    for (CFSoundResource* s : sounds) {
        // The block gives seconds and the sound holds milliseconds: 2 becomes 2000, and the stop's
        // 3 becomes 3000.
        EXPECT_EQ(s->fFadeIn, 2000.0f);
        EXPECT_EQ(s->fVolume, 100);
    }
    CFFaStopAmbientSound stop;
    stop.fSound = 0x77, stop.fFadeTime = 3;
    FaStopAmbientSound(&stop);
    EXPECT_EQ(sounds[0]->fFadeOut, 3000.0f);
    EXPECT_EQ(sounds[1]->fFadeOut, 3000.0f);
    EXPECT_EQ(sounds[2]->fFadeOut, 0.0f);
}

TEST_F(WorldActions, ReverbTakesTheFourWordsOnlyFromItsOwnIdentifiers)
{
    // Cleared first, so that a type of 0 after the PC block proves its 9 was not taken, whatever
    // an earlier test had set.
    bGlobalReverb.setting = {};
    CFFaSetReverbPC other;
    other.fPreset = 9, other.fLevel = 9;
    FaSetReverbPC(&other);
    EXPECT_EQ(bGlobalReverb.setting.type, 0);
    CFFaSetReverbGeneric generic;
    generic.fPreset = 3, generic.fLevel = 80, generic.fValues[0] = 5, generic.fValues[1] = 6;
    FaSetReverbGeneric(&generic);
    EXPECT_EQ(bGlobalReverb.setting.type, 3);
    EXPECT_EQ(bGlobalReverb.setting.level, 80);
    EXPECT_EQ(bGlobalReverb.setting.user[0], 5);
    EXPECT_EQ(bGlobalReverb.setting.user[1], 6);
    // The reverb is global, so it is switched off here rather than left on for the tests that
    // follow.
    bsDisableGlobalReverb();
}

TEST_F(WorldActions, CameraWobbleAndViewports)
{
    // The line lists amplitude, duration, type and frequency, and the floats have six decimals, as
    // std::to_string writes them.
    CFFaCameraWobble wobble;
    wobble.fAmplitude = -2, wobble.fDuration = 0.5f, wobble.fFrequency = 4, wobble.fType = 1;
    FaCameraWobble(&wobble);
    EXPECT_EQ(g_calls, std::vector<std::string>{"wobble -2.000000 0.500000 1 4.000000"});

    // 0xA is bits 1 and 3, the two viewports this test switches. With them taken out, the later
    // checks hold whatever their state was at the start, and also show that no other bit changes.
    const uint32_t mask = level->fViewportMask & ~0xAu;
    // The whole 640 x 480 screen on a 640 x 448 display.
    CFFaSetViewportArea area;
    // The area is measured from the screen's centre in 640 by 480 units. Left is -320 + 320 = 0
    // and top is -240 + 240 = 0, while the height of 480 scales by 448 / 480 to 448.
    area.fViewport = 1, area.fLeft = -320, area.fTop = -240, area.fWidth = 640, area.fHeight = 480;
    FaSetViewportArea(&area);
    CFDisplayContext* display = level->fViewports[1].displayContext;
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(level->fViewportMask & 2u);
    EXPECT_EQ(std::vector<float>(display->fViewport, display->fViewport + 4), (std::vector<float>{0, 0, 640, 448}));
    EXPECT_TRUE(display->fFlags & FDISPLAYFLAG_VIEWPORT);
    // The right half's lower third: 448 * (0 + 240) / 480 = 224, 448 * 100 / 480 = 93.33 cut to 93.
    area.fLeft = 0, area.fTop = 0, area.fWidth = 320, area.fHeight = 100;
    FaSetViewportArea(&area);
    EXPECT_EQ(std::vector<float>(display->fViewport, display->fViewport + 4), (std::vector<float>{320, 224, 320, 93}));
    // The world has eight viewports: the ninth is none.
    area.fViewport = 8;
    // The mask check below would show a ninth bit, or the loss of viewport 1's.
    FaSetViewportArea(&area);
    EXPECT_EQ(level->fViewportMask, mask | 2u);

    CFFaEnableViewport enable;
    enable.fViewport = 1;
    // fEnable is left as the block's constructor made it, which switches the viewport off: bit 1
    // goes.
    FaEnableViewport(&enable);
    EXPECT_EQ(level->fViewportMask, mask);
    // Any non-zero value is meant to count as on, so a negative one is tried; bit 3 adds 8 to the
    // mask.
    enable.fViewport = 3, enable.fEnable = -1;
    FaEnableViewport(&enable);
    EXPECT_EQ(level->fViewportMask, mask | 8u);
}

TEST_F(WorldActions, WorldsOpenByPathAndCloseByName)
{
    CFFaLoadWorld load;
    bkStringNPrintf(load.fWorldName, sizeof load.fWorldName, "%s", "levels\\castle");
    FaLoadWorld(&load);
    bkStringNPrintf(load.fWorldName, sizeof load.fWorldName, "%s", "castle");
    FaLoadWorld(&load);
    // An assertion that stops the test, because the lines below index the first two actions and
    // cast their modes. It also shows that a second load of the same name is queued again, not
    // merged.
    ASSERT_EQ(Queued(FMODEACTION_PUSH), (std::vector<std::string>{"castle", "castle"}));
    // The path is split after its backslash: "levels\castle" gives the root "levels\" and the name
    // "castle". Without a backslash the root is empty.
    EXPECT_STREQ(static_cast<CFMode_World*>(feModeStack->fActions[0].mode)->fRootPath, "levels\\");
    EXPECT_STREQ(static_cast<CFMode_World*>(feModeStack->fActions[1].mode)->fRootPath, "");
    // The queued pushes' modes are released with the stack.

    // By name, case ignored, the first world of the stack; an empty name: the polled world.
    CFMode_World other(0, "CFMode_World");
    other.SetWorld("castle", "", nullptr);
    // The stack is filled by hand with the fixture's level below a second world. "CASTLE" must
    // pass over the level to find the other, "moon" matches neither and queues nothing, and the
    // empty name takes the polled world, so three closes queue two extractions.
    feModeStack->fModes[0] = level;
    feModeStack->fModes[1] = &other;
    feModeStack->fModeCount = 2;
    CFFaCloseWorld close;
    bkStringNPrintf(close.fWorldName, sizeof close.fWorldName, "%s", "CASTLE");
    FaCloseWorld(&close);
    bkStringNPrintf(close.fWorldName, sizeof close.fWorldName, "%s", "moon");
    FaCloseWorld(&close);
    close.fWorldName[0] = '\0';
    FaCloseWorld(&close);
    EXPECT_EQ(Queued(FMODEACTION_EXTRACT), (std::vector<std::string>{"castle", "Fixture"}));
    // The second world is a local, so the stack must stop counting it before the test returns.
    feModeStack->fModeCount = 0;
}

TEST_F(WorldActions, StencilShadowSwitchesInTheirOrder)
{
    // Gives the frame a known colour, so that the pixel read before, during and after the shadows
    // can be compared.
    bdClear(40, 80, 120, 128, 1.0f, 0, 0x1F);
    uint8_t before[4], rgba[4];
    plGXReadEFB(20, 20, 1, 1, before);
    const uint32_t mask = bRenderState.current[BDRENDERSTATE_WRITEMASK].value;
    CFFaEnableStencilShadows on;
    on.fBias = 0.5f, on.fLength = 300;
    FaEnableStencilShadows(&on);
    // On and begun: only the frame's alpha (the count) is written.
    EXPECT_EQ(bStencilShadowsOn, 1);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_WRITEMASK].value, 16u);
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_WRITEMASK], 1);
    plGXReadEFB(20, 20, 1, 1, rgba);
    // Only the three colour bytes are compared, since the alpha byte is where the count is kept.
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 3), std::vector<uint8_t>(before, before + 3));
    CFFaDisableStencilShadows off;
    off.fEndValue = 96;
    FaDisableStencilShadows(&off);
    // Ended and off: no volume was counted, so no pixel is darkened.
    EXPECT_EQ(bStencilShadowsOn, 0);
    // The lock taken by the enabling action must be released by the disabling one, or the count
    // would stay at 1 and the write mask could not be checked as restored.
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_WRITEMASK], 0);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_WRITEMASK].value, mask);
    plGXReadEFB(20, 20, 1, 1, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 3), std::vector<uint8_t>(before, before + 3));
}

TEST_F(WorldActions, NothingRunsOutsideAWorld)
{
    const uint32_t mask = level->fViewportMask;
    // With no current mode there is no polled world to act on. The recording contexts are still in
    // place, so a sound or wobble that ran would appear in g_calls; a viewport change would show
    // in the mask, and a load in the action count.
    feModeStack->fCurrentMode = nullptr;
    CFFaPlaySound2D flat;
    FaPlaySound2D(&flat);
    CFFaCameraWobble wobble;
    FaCameraWobble(&wobble);
    CFFaSetViewportArea area;
    FaSetViewportArea(&area);
    CFFaLoadWorld load;
    FaLoadWorld(&load);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(level->fViewportMask, mask);
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

}   // namespace
