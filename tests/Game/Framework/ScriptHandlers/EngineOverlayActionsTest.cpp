// The script actions on overlays, run as a world's script runs them (the
// world the mode stack polls): which node they change, the property engine's
// values after chosen frames worked out by hand, the low bytes of the curve
// and loop words, and a node made after the block was fixed up.
#include <gtest/gtest.h>

#include <algorithm>

#include "Game/Framework/ScriptHandlers/EngineActionTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bKernel/bString.h"
#include "feCore/CFModeStack.h"

namespace {

struct OverlayActions : EngineActionTest {
    void SetUp() override
    {
        EngineActionTest::SetUp();
        set = static_cast<CFWorldNodeOverlaySet*>(Add(FWORLDNODETYPE_OVERLAYSET, "Screen"));
        title = AddOverlay("Title", set);
        set->fAddChildNodes(set->fFirstChild);
        CFSystem::deltaTSeconds = 0.25f;
    }
    // A reference to the name as a block holds it after its fix-up.
    static TFNodeReference Ref(const char* name, CFWorldNode* node) { return {bkStringLwrCRC(name, 0), node}; }
    static float Value(CFWorldNodeOverlay* overlay, int property) { return overlay->fProperties[property].value; }

    CFWorldNodeOverlaySet* set = nullptr;
    CFWorldNodeOverlay* title = nullptr;
};

TEST_F(OverlayActions, ToAndFromPositionWithRelativeTargets)
{
    CFFaAlterToPosition to;
    to.fOverlay = Ref("Title", title);
    to.fTargetX = 30, to.fTargetY = 40;
    FaAlterToPosition(&to);   // no time: at once, with no task
    EXPECT_EQ(Value(title, FOVERLAYPROP_X), 30);
    EXPECT_EQ(Value(title, FOVERLAYPROP_Y), 40);
    EXPECT_EQ(title->fProperties[FOVERLAYPROP_X].task, FPROPERTY_NOTASK);
    // 30 to 130 over a second; a quarter second later x is 55.
    to.fTargetX = 130, to.fTime = 1.0f;
    FaAlterToPosition(&to);
    set->Update();
    EXPECT_FLOAT_EQ(Value(title, FOVERLAYPROP_X), 55);
    // Relative 10 while that move runs aims at its end plus 10, not at 55 + 10.
    to.fTargetX = 10, to.fTargetY = 0, to.fRelative = 1, to.fTime = 0;
    FaAlterToPosition(&to);
    EXPECT_EQ(Value(title, FOVERLAYPROP_X), 140);
    EXPECT_EQ(Value(title, FOVERLAYPROP_Y), 40);
    // From -200: there at once, back to 140 over a second, ease out (curve 2):
    // after a quarter, -200 + 340 sin(pi/8) = -69.887.
    CFFaAlterFromPosition from;
    from.fOverlay = Ref("Title", title);
    from.fStartX = -200, from.fStartY = 40, from.fTime = 1.0f, from.fCurve = 2;
    FaAlterFromPosition(&from);
    EXPECT_EQ(Value(title, FOVERLAYPROP_X), -200);
    set->Update();
    EXPECT_NEAR(Value(title, FOVERLAYPROP_X), -69.887f, 1e-3f);
    EXPECT_EQ(title->fMatrixCounter, 2);
}

TEST_F(OverlayActions, ColoursAreBytesOver128AndLoopBackAndForth)
{
    CFFaAlterToColour to;
    to.fOverlay = Ref("Title", title);
    const uint8_t bytes[4] = {255, 128, 0, 64};
    std::copy(bytes, bytes + 4, to.fTarget);
    FaAlterToColour(&to);
    EXPECT_EQ(Value(title, FOVERLAYPROP_RED), 1.9921875f);
    EXPECT_EQ(Value(title, FOVERLAYPROP_GREEN), 1.0f);
    EXPECT_EQ(Value(title, FOVERLAYPROP_BLUE), 0.0f);
    EXPECT_EQ(Value(title, FOVERLAYPROP_ALPHA), 0.5f);
    EXPECT_EQ(title->fColourCounter, 2);
    // Linear, once, starting half-way through a 1 s period: the start colour
    // at once, then 0.75 of the way after a quarter second.
    CFFaAlterColour loop;
    loop.fOverlay = Ref("Title", title);
    const uint8_t start[4] = {0, 0, 0, 0}, end[4] = {128, 64, 32, 128};
    std::copy(start, start + 4, loop.fStart);
    std::copy(end, end + 4, loop.fEnd);
    loop.fPeriod = 1.0f, loop.fPhase = 0.5f;
    FaAlterColour(&loop);
    EXPECT_EQ(Value(title, FOVERLAYPROP_RED), 0.0f);
    set->Update();
    EXPECT_FLOAT_EQ(Value(title, FOVERLAYPROP_RED), 0.75f);
    EXPECT_FLOAT_EQ(Value(title, FOVERLAYPROP_GREEN), 0.375f);
    // Ping-pong (2) of period 2: the end after 1 s, the start again after 2 s.
    loop.fPeriod = 2.0f, loop.fPhase = 0, loop.fLoopMode = 2;
    FaAlterColour(&loop);
    for (int frame = 0; frame < 4; ++frame)
        set->Update();
    EXPECT_FLOAT_EQ(Value(title, FOVERLAYPROP_ALPHA), 1.0f);
    for (int frame = 0; frame < 4; ++frame)
        set->Update();
    EXPECT_NEAR(Value(title, FOVERLAYPROP_ALPHA), 0.0f, 1e-6f);
}

TEST_F(OverlayActions, ScaleRotationAndTimeChangeTheirOwnProperties)
{
    CFFaAlterToScale scale;
    scale.fOverlay = Ref("Title", title);
    scale.fTargetX = 2, scale.fTargetY = 3;
    FaAlterToScale(&scale);
    CFFaAlterToOrientation turn;
    turn.fOverlay = Ref("Title", title);
    turn.fTargetAngle = 45;
    FaAlterToOrientation(&turn);
    CFFaAlterFromTime time;
    time.fOverlay = Ref("Title", title);
    time.fStartTime = 8, time.fTime = 1;
    FaAlterFromTime(&time);   // there at once, back to 0 over the second
    const float expected[FOVERLAYPROP_COUNT] = {0, 0, 0, 0, 45, 2, 3, 1, 1, 1, 1, 8};
    for (int p = 0; p < FOVERLAYPROP_COUNT; ++p)
        EXPECT_EQ(Value(title, p), expected[p]) << "property " << p;
    // The looping rotation: 0 to 90 in a second, repeating (1), linear; a
    // curve of 256 is curve 0 by its low byte, a loop word of 257 is 1.
    CFFaAlterOrientation spin;
    spin.fOverlay = Ref("Title", title);
    spin.fEndAngle = 90, spin.fPeriod = 1, spin.fCurve = 256, spin.fLoopMode = 257;
    FaAlterOrientation(&spin);
    for (int frame = 0; frame < 5; ++frame)
        set->Update();
    EXPECT_FLOAT_EQ(Value(title, FOVERLAYPROP_ROTZ), 22.5f);
}

TEST_F(OverlayActions, TheTargetIsAnOverlayOrASetsContainerAndIsLookedUpLate)
{
    // A set's container takes the change.
    CFFaAlterToPosition move;
    move.fOverlay = Ref("Screen", set);
    move.fTargetX = 12;
    FaAlterToPosition(&move);
    EXPECT_EQ(Value(&set->fRoot, FOVERLAYPROP_X), 12);
    EXPECT_EQ(Value(title, FOVERLAYPROP_X), 0);
    // A node of another kind changes nothing and is no overlay.
    move.fOverlay = Ref("Statue", Get("Statue"));
    FaAlterToPosition(&move);
    // A name of no node yet: nothing; once an overlay of that name is made, it moves.
    move.fOverlay = Ref("Later", nullptr);
    FaAlterToPosition(&move);
    CFWorldNodeOverlay* later = AddOverlay("Later", set);
    FaAlterToPosition(&move);
    EXPECT_EQ(move.fOverlay.node, later);
    EXPECT_EQ(Value(later, FOVERLAYPROP_X), 12);
    // Outside a world nothing runs.
    feModeStack->fCurrentMode = nullptr;
    move.fOverlay = Ref("Title", title);
    FaAlterToPosition(&move);
    EXPECT_EQ(Value(title, FOVERLAYPROP_X), 0);
}

}   // namespace
