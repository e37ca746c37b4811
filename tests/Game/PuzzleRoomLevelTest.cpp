// The demo disc's play level "levels\demo\puzzleroom", loaded over the static
// world "S1" and played headless with the hero walked up its middle line by
// a pad script: he runs over the switch (it sinks and rises 3 s later),
// takes the crystal, waits in the machine's reach while it spends the
// crystal to lay its chain of 12 dots, eats the chain's first dot and rides
// the chain to its end, takes both keys (they fly into the lock when he
// comes within its reach,
// the doors unlock, their keypads show it and the doors open), walks through
// and over both discs (they spin and count the counter to 2) and onto the
// bridge, which the counter's condition has raised level with the floor.
// The props wear the actors built from glTF with the clips they play.
#include <gtest/gtest.h>

#include <string>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Game/PuzzleRoomEnv.h"
#include "Characters/CPropGulpo.h"
#include "Props/CPropDoors.h"
#include "Props/CPropKeyCollectible.h"
#include "Props/CPropKeypad.h"
#include "Props/CPropLock.h"
#include "Props/CPropMunChainMachine.h"
#include "Props/CMunDotSpline.h"
#include "Props/CCollectible.h"
#include "Props/CPropSwitch.h"
#include "Props/CPropTimedCollectible.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* MakePuzzleRoomSpline() { return new ("File", 0, BALLOC_GAME) CWorldNodeSpline; }

struct PuzzleRoom : PuzzleRoomEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        // The key path's node class, as the enemy level names it.
        frRegisterNodeFactory("CWorldNodeSpline", MakePuzzleRoomSpline);
        level = LoadLevel("puzzleroom", "levels\\demo");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;   // the hero moves only in a level
        game->m_controllers.Enable(true);
        hero = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
        ASSERT_NE(hero, nullptr);
        camera = Get<CFWorldNodeCamera>(level, "RoomCamera");
        ASSERT_NE(camera, nullptr);
        level->SetCurrentRoom(Get<CFWorldNodeRoom>(level, "Room"));
        button = Get<CPropSwitch>(level, "Button");
        keyA = Get<CPropKeyCollectible>(level, "KeyA");
        keyB = Get<CPropKeyCollectible>(level, "KeyB");
        lock = Get<CPropLock>(level, "Lock");
        gate = Get<CPropDoors>(level, "Gate");
        padL = Get<CPropKeypad>(level, "PadL");
        padR = Get<CPropKeypad>(level, "PadR");
        discA = Get<CPropTimedCollectible>(level, "DiscA");
        discB = Get<CPropTimedCollectible>(level, "DiscB");
        tally = Get<CCounter>(level, "Tally");
        crystal = Get<CCollectible>(level, "Crystal");
        machine = Get<CPropMunChainMachine>(level, "Machine");
        bridge = level->FindNode("Bridge", nullptr, 1);
        ASSERT_TRUE(button && keyA && keyB && lock && gate && padL && padR && discA && discB && tally && bridge && crystal &&
                    machine);
    }
    // Pixels worked out by hand (see PuzzleRoomEnv). Where things fall:
    //   - row 94 the floor's far edge (z = 1500): above it nothing, (256, 60) black;
    //   - (150, 200) the floor, (90, 150, 80) -> (42, 70, 38);
    //   - (256, 357) the switch's button (0, 2, -800), (0.85, 0.15, 0.10) -> (51, 9, 6); pressed, it is 35 down,
    //     under the floor, which shows there;
    //   - rows 148 to 180 the doors' leaves (their fronts at z = 390, 200 high), (0.55, 0.35, 0.18) -> (33, 21,
    //     11): closed both across x -50 to 50 (columns 247 to 265); open, x 100 to 200 (columns 275 to 293) and
    //     -200 to -100 (columns 219 to 237), so row 170 shows wood at 232 and 280 and the floor at 256;
    //   - (232, 108) the bridge's top (rows 100 to 119, x -164 there), (150, 110, 70) -> (70, 52, 33), once
    //     it has risen; the floor before.
    static void ExpectButton() { ExpectPixelByHand(256, 357, 51, 9, 6); }
    // A dot's pale sprite: red far above the floor's 42 and the wood's 33.
    static void ExpectDot(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        EXPECT_GT(rgba[0], 200) << "pixel " << x << ", " << y;
    }
    static CFAnimationResource* Clips(CFWorldNode* node)
    {
        auto* prop = dynamic_cast<CFWorldNodeProp*>(node);
        auto* actor = prop ? dynamic_cast<CFBaseAnimActorResource*>(prop->fActorResource) : nullptr;
        return actor ? actor->GetAnimationResource() : nullptr;
    }
    float BridgeHeight() const { return bridge->fTransform->fPosition[1]; }

    CPropPlayableCharacter* hero = nullptr;
    CPropSwitch* button = nullptr;
    CPropKeyCollectible *keyA = nullptr, *keyB = nullptr;
    CPropLock* lock = nullptr;
    CPropDoors* gate = nullptr;
    CPropKeypad *padL = nullptr, *padR = nullptr;
    CPropTimedCollectible *discA = nullptr, *discB = nullptr;
    CCounter* tally = nullptr;
    CFWorldNode* bridge = nullptr;
    CCollectible* crystal = nullptr;
    CPropMunChainMachine* machine = nullptr;
};

TEST_F(PuzzleRoom, ThePropsWearTheirActorsWithTheClipsTheyPlay)
{
    Frames(1);
    CFAnimationResource* leaf = Clips(gate);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(leaf->fSet, nullptr) << "the door leaf's clips are loaded";
    for (const char* clip : g_doorAnims)
        EXPECT_NE(leaf->FindSegment(bkStringCRC(clip, 0)), nullptr) << clip;
    ASSERT_NE(keyA->m_pKeyObject, nullptr);
    CFAnimationResource* key = Clips(keyA->m_pKeyObject);
    ASSERT_TRUE(key && key->fSet);
    EXPECT_NE(key->FindSegment(bkStringCRC("unlock", 0)), nullptr);
    CFAnimationResource* pad = Clips(padL);
    ASSERT_TRUE(pad && pad->fSet);
    for (const char* clip : g_keypadAnims)
        EXPECT_NE(pad->FindSegment(bkStringCRC(clip, 0)), nullptr) << clip;
    // The second leaf is a turned copy of the first's actor, loaded with it.
    ASSERT_NE(gate->m_pLeaf2Actor, nullptr);
    EXPECT_NE(gate->m_pLeaf2Actor->fInstance, nullptr);
    EXPECT_EQ(gate->m_pLeaf2Actor->fNameCRC, gate->fActorResource->fNameCRC);
    // The swapping keypad wears its locked actor while the doors are locked.
    ASSERT_NE(padR->m_pUnlockedActor, nullptr);
    EXPECT_EQ(padR->fActorResource, padR->m_pLockedActor);
}

TEST_F(PuzzleRoom, TheHeroPlaysThroughThePuzzles)
{
    const float rest = button->m_restPosition[1];
    auto* gulpo = dynamic_cast<CPropGulpo*>(hero);
    ASSERT_NE(gulpo, nullptr);
    CMunDotSpline* chain = machine->Spline();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->m_dotCount, 12);
    EXPECT_EQ(machine->m_state, MUNCHAIN_WAITING);
    FirstFrame tookCrystal, laying, laid, riding, leftChain;
    float leftAt[4] = {};
    FirstFrame pressed, rising, tookA, tookB, flying, used, unlocking, opening, open, counted, raised;
    float pressedHeight = 0.0f;
    PlayPadFile("puzzles/walk.pad");
    for (int frame = 1; frame <= 820; frame++) {
        Frames(1);
        tookCrystal.Note(crystal->m_collected, frame);
        laying.Note(machine->m_state == MUNCHAIN_DISPENSING, frame);
        laid.Note(machine->m_state == MUNCHAIN_COMPLETE, frame);
        const bool onChain = gulpo->IsFollowingMunChain(nullptr);
        riding.Note(onChain, frame);
        if (riding.frame > 0 && !onChain && leftChain.frame < 0)
            bmVectorCopy(leftAt, hero->fTransform->fPosition);
        leftChain.Note(riding.frame > 0 && !onChain, frame);
        const bool isPressed = button->m_state == SWITCH_PRESSED;
        if (isPressed && pressed.frame < 0)
            pressedHeight = button->GetMainBody()->position[1];
        pressed.Note(isPressed, frame);
        rising.Note(pressed.frame > 0 && button->m_state == SWITCH_RISING, frame);
        tookA.Note(keyA->m_collected, frame);
        tookB.Note(keyB->m_collected, frame);
        flying.Note(keyA->m_keyState == KEY_TRAVELLING && keyB->m_keyState == KEY_TRAVELLING, frame);
        used.Note(keyA->m_keyState == KEY_USED && keyB->m_keyState == KEY_USED, frame);
        unlocking.Note(gate->m_doorState == DOOR_UNLOCKING, frame);
        opening.Note(gate->m_doorState == DOOR_OPENING, frame);
        open.Note(gate->m_doorState == DOOR_OPEN, frame);
        counted.Note(tally->m_value == 2, frame);
        raised.Note(BridgeHeight() > -165.0f, frame);
        if (frame == 150) {
            // Pressed, the switch is out of sight; the doors closed; the bridge down.
            Shoot("switch.png");
            ExpectPixelByHand(256, 60, 0, 0, 0);
            ExpectFloor(150, 200);
            ExpectFloor(256, 357);
            ExpectWood(256, 170);
            ExpectFloor(232, 170);
            ExpectFloor(232, 108);
            // The laid chain rests on the floor, bobbing 15 up and down: only the dots bobbed above it show,
            // those of this frame alone. Its end (0, 7, -360) lies 2276 deep and 220 below the view's middle
            // (row 224 + 220 / 2276 x 517 = 274); its second dot (200, 4, -560) 2122 deep, 347 below and 200
            // across (row 308, column 256 + 200 / 2122 x 443 = 298, 443 pixels a tangent across). The dots
            // of the earlier frames, flying out east along row 307, are gone.
            ExpectDot(256, 273);
            ExpectDot(297, 308);
            ExpectFloor(330, 307);
            ExpectFloor(360, 307);
        }
        if (frame == 300) {
            // On the chain, east of the room's middle.
            Shoot("chain.png");
            ExpectPixelByHand(256, 60, 0, 0, 0);
            ExpectFloor(150, 200);
        }
        if (frame == 620) {
            // Risen again, the switch's button shows; the hero walks between the opening leaves.
            Shoot("doors.png");
            ExpectButton();
            ExpectFloor(232, 108);
            ExpectFloor(280, 306);   // the chain is eaten: no dot of an earlier frame lingers where it was laid
        }
    }

    // The switch: run into, it sinks its 35 and holds for its release time of 3 s, then rises back to rest.
    ASSERT_GT(pressed.frame, 0);
    EXPECT_NEAR(pressedHeight, rest - SWITCH_TRAVEL, 1e-3f);
    ASSERT_GT(rising.frame, 0);
    EXPECT_NEAR(rising.frame - pressed.frame, 180, 2) << "3 s at 60 frames a second";
    EXPECT_EQ(button->m_state, SWITCH_UP);
    EXPECT_NEAR(button->GetMainBody()->position[1], rest, 1e-3f);

    // The crystal: taken in the machine's reach, it switches the machine on, which lets all 12 dots out; he
    // eats the first, rides the 2200 of the chain and leaves it at its end, on the middle line at z = -360.
    ASSERT_GT(tookCrystal.frame, pressed.frame);
    ASSERT_GT(laying.frame, tookCrystal.frame);
    ASSERT_GT(laid.frame, laying.frame);
    EXPECT_LT(laid.frame, 200) << "all out before he walks on";
    EXPECT_EQ(machine->m_dotsOut, 12);
    ASSERT_GT(riding.frame, 200);
    ASSERT_GT(leftChain.frame, riding.frame);
    EXPECT_NEAR(leftAt[0], 0.0f, 60.0f);
    EXPECT_NEAR(leftAt[2], -360.0f, 60.0f);
    EXPECT_EQ(machine->m_state, MUNCHAIN_READY) << "left, the chain makes the machine ready again";
    EXPECT_NE(chain->m_spent, 0);

    // The keys: A before B as he walks, both flying to the lock only once he comes within its reach, then used.
    ASSERT_GT(tookA.frame, leftChain.frame);
    ASSERT_GT(tookB.frame, tookA.frame);
    ASSERT_GT(flying.frame, tookB.frame);
    ASSERT_GT(used.frame, flying.frame);
    EXPECT_EQ(lock->m_numCollected, 2);
    EXPECT_EQ(lock->m_numUsed, 2);
    EXPECT_EQ(lock->m_unlocked, 1);

    // The doors: unlocking when the last key is used, opening after (open mode 1), open in their 1 s.
    EXPECT_GE(unlocking.frame, used.frame);
    ASSERT_GT(opening.frame, unlocking.frame);
    EXPECT_NEAR(open.frame - opening.frame, 80, 2) << "the leaf's 20-frame start clip, then the 1 s slide";
    EXPECT_EQ(gate->m_doorState, DOOR_OPEN);
    EXPECT_NEAR(gate->GetMainBody()->position[0], 150.0f, 1e-2f);
    ASSERT_NE(gate->m_pLeaf2Body, nullptr);
    EXPECT_NEAR(gate->m_pLeaf2Body->position[0], -150.0f, 1e-2f);
    EXPECT_EQ(padR->fActorResource, padR->m_pUnlockedActor) << "the swapping keypad shows the doors unlocked";

    // The discs: both spinning, the counter at 2, and only then the bridge raised its 150, level with the floor.
    EXPECT_GT(counted.frame, open.frame);
    EXPECT_EQ(discA->m_state, TIMEDDISC_SPINNING);
    EXPECT_EQ(discB->m_state, TIMEDDISC_SPINNING);
    EXPECT_EQ(tally->m_value, 2);
    EXPECT_GE(raised.frame, counted.frame);
    EXPECT_NEAR(BridgeHeight(), -15.0f, 1e-3f);

    // He stands on the bridge (z from 1100 to 1400, its top at 5).
    const float* at = hero->fTransform->fPosition;
    EXPECT_GT(at[2], 1100.0f);
    EXPECT_LT(at[2], 1400.0f);
    EXPECT_NEAR(at[1], 5.0f, 8.0f);
    // The doors open, the bridge risen.
    Shoot("bridge.png");
    ExpectButton();
    ExpectWood(232, 170);
    ExpectWood(280, 170);
    ExpectFloor(256, 170);
    ExpectPixelByHand(232, 108, 70, 52, 33);
}

}   // namespace
