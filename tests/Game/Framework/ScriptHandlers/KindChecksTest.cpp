// Each handler given a node of another kind than it works on: the node
// counts as missing, so a condition answers as it does for a missing node
// and an action does nothing, where reading the node as the kind it names
// would read past what the node is.
#include <gtest/gtest.h>

#include <functional>

#include "Dialogue/CCutsceneManager.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"

namespace {

using KindChecks = ScriptHandlerTest;

// A condition's block with its node arguments set, and the answer for a missing node.
struct ConditionCase {
    const char* identifier;
    std::function<unsigned int(KindChecks&)> evaluate;
    unsigned int missing;
};

template <class Block>
Block With(std::function<void(Block&)> fill)
{
    Block block;
    fill(block);
    return block;
}

TEST_F(KindChecks, ConditionsTakeANodeOfAnotherKindForAMissingOne)
{
    // Walker sits inside every shape, so that a shape of the right kind would say so.
    Place("Walker", 0, 0, 0);
    Get<CCounter>("Tally")->m_value = 0;
    Get<CCountdown>("Clock")->m_remaining = 0.0f;
    Get<CCountdown>("Clock")->m_stopped = 0;
    Get<CTimer>("Stopwatch")->m_time = 0.0f;
    const std::vector<ConditionCase> cases = {
        {"IsNodeInsideTriggerBox", [](KindChecks& t) {
             auto b = With<CFIsNodeInsideTriggerBox>([&](auto& b) { b.fTriggerBox = t.Ref("Ball"), b.fNode = t.Ref("Walker"); });
             return IsNodeInsideTriggerBox(&b);
         }, 0},
        {"IsNodeInsideTriggerSphere", [](KindChecks& t) {
             auto b = With<CFIsNodeInsideTriggerSphere>([&](auto& b) { b.fTriggerSphere = t.Ref("Box"), b.fNode = t.Ref("Walker"); });
             return IsNodeInsideTriggerSphere(&b);
         }, 0},
        {"IsNodeBehindTriggerPlane", [](KindChecks& t) {
             auto b = With<CFIsNodeBehindTriggerPlane>([&](auto& b) { b.fTriggerPlane = t.Ref("Walker"), b.fNode = t.Ref("Walker"); });
             return IsNodeBehindTriggerPlane(&b);
         }, 0},
        {"IsNodeInFrontOfTriggerPlane (a box for the plane)", [](KindChecks& t) {
             auto b = With<CFIsNodeInFrontOfTriggerPlane>([&](auto& b) { b.fTriggerPlane = t.Ref("Box"), b.fNode = t.Ref("Walker"); });
             return IsNodeInFrontOfTriggerPlane(&b);
         }, 0},
        {"DidNodeCrossTriggerPlane", [](KindChecks& t) {
             auto b = With<CFDidNodeCrossTriggerPlane>([&](auto& b) {
                 b.fTriggerPlane = t.Ref("Ball"), b.fNode = t.Ref("Walker"), b.fLastPositionValid = 1;
                 b.fLastPosition[1] = 1000.0f;
             });
             return DidNodeCrossTriggerPlane(&b);
         }, 0},
        {"IsCounterEqualTo (a countdown)", [](KindChecks& t) {
             auto b = With<CFIsCounterEqualTo>([&](auto& b) { b.fCounter = t.Ref("Clock"), b.fValue = 0; });
             return IsCounterEqualTo(&b);
         }, 0},
        {"IsCounterLessThan (a reference point)", [](KindChecks& t) {
             auto b = With<CFIsCounterLessThan>([&](auto& b) { b.fCounter = t.Ref("Walker"), b.fValue = 1; });
             return IsCounterLessThan(&b);
         }, 0},
        {"IsCounterGreaterThan (a timer)", [](KindChecks& t) {
             auto b = With<CFIsCounterGreaterThan>([&](auto& b) { b.fCounter = t.Ref("Stopwatch"), b.fValue = uint32_t(-1); });
             return IsCounterGreaterThan(&b);
         }, 0},
        {"IsTimeLessThan (a counter)", [](KindChecks& t) {
             auto b = With<CFIsTimeLessThan>([&](auto& b) { b.fTimer = t.Ref("Tally"), b.fTime = 1.0f; });
             return IsTimeLessThan(&b);
         }, 0},
        {"IsTimeGreaterThan (a pulse generator)", [](KindChecks& t) {
             auto b = With<CFIsTimeGreaterThan>([&](auto& b) { b.fTimer = t.Ref("Pulse"), b.fTime = -1.0f; });
             return IsTimeGreaterThan(&b);
         }, 0},
        {"IsCountdownActive (a timer)", [](KindChecks& t) {
             t.Get<CTimer>("Stopwatch")->m_stopped = 0;
             auto b = With<CFIsCountdownActive>([&](auto& b) { b.fCountdownNode = t.Ref("Stopwatch"); });
             return IsCountdownActive(&b);
         }, 0},
        {"IsCountdownZero (a timer)", [](KindChecks& t) {
             auto b = With<CFIsCountdownZero>([&](auto& b) { b.fCountdownNode = t.Ref("Stopwatch"); });
             return IsCountdownZero(&b);
         }, 0},
        {"IsRandomPulse (a counter)", [](KindChecks& t) {
             t.Get<CCounter>("Tally")->m_value = -1;   // where a pulse generator might keep its time
             auto b = With<CFIsRandomPulse>([&](auto& b) { b.fPulseGenerator = t.Ref("Tally"); });
             return IsRandomPulse(&b);
         }, 0},
        {"IsCutsceneFinished (a counter)", [](KindChecks& t) {
             auto b = With<CFIsCutsceneFinished>([&](auto& b) { b.fLocator = t.Ref("Tally"); });
             return IsCutsceneFinished(&b);
         }, 1},
        {"HasMekkoTargetManagerBeenWon (a counter)", [](KindChecks& t) {
             t.Get<CCounter>("Tally")->m_value = 1;
             auto b = With<CFHasMekkoTargetManagerBeenWon>([&](auto& b) { b.fTargetManager = t.Ref("Tally"); });
             return HasMekkoTargetManagerBeenWon(&b);
         }, 0},
    };
    game->m_pCutsceneManager->m_currentID = 0;   // a locator's id read from a counter would be 0
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(c.evaluate(*this), c.missing);
    }
}

TEST_F(KindChecks, ActionsLeaveANodeOfAnotherKindAlone)
{
    // The animation actions on nodes that are no prop, or no simple animated object.
    CFPlayAnim play;
    play.fProp = Ref("Walker");
    play.fAnimation = 0x1234;
    PlayAnim(&play);
    CFSetAnimRate rate;
    rate.fProp = Ref("Floor");
    rate.fSpeed = 0.5f;
    SetAnimRate(&rate);
    CFPlayAnimThenDie die;
    die.fObject = Ref("Statue");
    die.fFadeTime = 1.0f;
    PlayAnimThenDie(&die);
    // A simple animated object without the class of one, and one with it.
    auto* dancer = Get<CSimpleAnimObject>("Dancer");
    ASSERT_NE(dancer, nullptr);
    die.fObject = Ref("Dancer");
    CFEntityClass* kept = dancer->fEntityClass;
    dancer->fEntityClass = nullptr;
    PlayAnimThenDie(&die);
    EXPECT_EQ(dancer->m_state, SIMPLEANIM_IDLE);
    dancer->fEntityClass = kept;
    PlayAnimThenDie(&die);
    EXPECT_EQ(dancer->m_state, SIMPLEANIM_PLAYING);
    EXPECT_EQ(dancer->m_fadeWhenDone, 1);
}

}   // namespace
