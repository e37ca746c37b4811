// Timed discs and a ribbon puzzle on one counter: touches while spinning,
// two discs counting at once, fading in and off, the ribbon puzzle lit by
// the count and struck by a ribbon hit, and their records.
#include <gtest/gtest.h>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRibbonPuzzle.h"
#include "Props/CPropTimedCollectible.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

struct TimedDiscs : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        counter = new ("File", 0, BALLOC_GAME) CCounter;
        nodes.push_back(counter);
        Name(counter);
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    }
    CPropTimedCollectible* Disc(bool active = true, float lifetime = 1.0f)
    {
        auto* ec = NewClass<CECTimedCollectible>();
        ec->fLifetime = lifetime;
        ec->fStartActive = active;
        ec->fCounter.crc = counter->fNameCRC;
        return PlaceProp<CPropTimedCollectible>(ec);
    }
    CPropRibbonPuzzle* Puzzle(uint32_t required)
    {
        auto* ec = NewClass<CECRibbonPuzzle>();
        ec->fRequiredCount = required;
        ec->fCounter.crc = counter->fNameCRC;
        return PlaceProp<CPropRibbonPuzzle>(ec);
    }
    void Touch(CPropTimedCollectible* d)
    {
        _TBSimulationCollision c = {};
        d->CollidedWith(FENTITYCLASSID_GULPO, hero, &c, 1);
    }
    static void Ribbon(CPropRibbonPuzzle* p)
    {
        const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        SDamage damage = SDamage::Of(EDamagedBy(22), zero, zero);
        EXPECT_EQ(p->Damage(&damage), 0);
    }
    // A glow of the class as the prop's only child (the prop deletes it).
    static CFWorldNodeEffect* GiveGlow(CPropObjectBase* prop, CECNewGlowEffect* glowClass)
    {
        auto* glow = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
        glowClass->AddRef();
        glow->fEntityClass = glowClass;
        glow->fParent = prop;
        glow->fNextSibling = glow->fPrevSibling = glow;
        prop->fFirstChild = glow;
        return glow;
    }
    static float GlowSize(const CFWorldNodeEffect* glow)
    {
        return static_cast<const CECNewGlowEffect*>(glow->fCurrentClass)->fGlowSize;
    }
    CCounter* counter = nullptr;
};

TEST_F(TimedDiscs, TwoDiscsCountWhileTheySpinAndATouchWhileSpinningDoesNothing)
{
    CPropTimedCollectible* a = Disc(true, 1.0f);
    CPropTimedCollectible* b = Disc(true, 2.0f);
    Touch(a), Touch(b);
    Run(a, 1, 0.1f), Run(b, 1, 0.1f);
    EXPECT_EQ(counter->m_value, 2);
    Touch(a);
    EXPECT_EQ(a->m_state, TIMEDDISC_SPINNING) << "a touch while spinning";
    // Spin up from the next frame: 2 pi a second, capped at 4 pi; 0.1 s frames.
    EXPECT_FLOAT_EQ(a->m_spinSpeed, 0.0f);
    Run(a, 1, 0.1f), Run(b, 1, 0.1f);
    EXPECT_NEAR(a->m_spinSpeed, float(2.0 * M_PI * 0.1), 1e-5f);
    // a's second runs out after 11 spinning frames (1 - 10 x 0.1 may stay just above 0); then it stops.
    for (int i = 0; i < 12 && a->m_state != TIMEDDISC_SPINNINGDOWN; i++)
        Run(a, 1, 0.1f), Run(b, 1, 0.1f);
    EXPECT_EQ(a->m_state, TIMEDDISC_SPINNINGDOWN);
    EXPECT_EQ(b->m_state, TIMEDDISC_SPINNING);
    EXPECT_EQ(counter->m_value, 1);
    Touch(a);
    EXPECT_EQ(a->m_state, TIMEDDISC_SPINNINGDOWN) << "a touch while spinning down";
    Run(a, 30, 0.1f), Run(b, 30, 0.1f);
    EXPECT_EQ(a->m_state, TIMEDDISC_READY);
    EXPECT_EQ(b->m_state, TIMEDDISC_READY);
    EXPECT_EQ(counter->m_value, 0);
    Touch(a);
    EXPECT_EQ(a->m_state, TIMEDDISC_TOUCHED) << "ready again";
}

TEST_F(TimedDiscs, AHiddenDiscFadesInAndAFadedOffOneStaysOff)
{
    CPropTimedCollectible* d = Disc(false);
    EXPECT_EQ(d->m_state, TIMEDDISC_HIDDEN);
    EXPECT_FALSE(d->fFlags & FWORLDNODE_SHOWN);
    d->FadeIn(0.5f);
    EXPECT_TRUE(d->fFlags & FWORLDNODE_SHOWN);
    Run(d, 3, 0.1f);
    EXPECT_NEAR(d->m_opacity, 0.6f, 1e-5f);
    Run(d, 3, 0.1f);
    EXPECT_EQ(d->m_state, TIMEDDISC_READY);
    d->FadeOff(0.0f);
    Run(d, 2, 0.1f);
    EXPECT_EQ(d->m_state, TIMEDDISC_FADEDOFF);
    d->FadeIn(0.5f);
    Run(d, 10, 0.1f);
    EXPECT_EQ(d->m_state, TIMEDDISC_FADEDOFF);
    EXPECT_FLOAT_EQ(d->m_opacity, 0.0f);
}

TEST_F(TimedDiscs, ARibbonPuzzleLightsAtItsCountAndIsStruckOnlyThen)
{
    CPropRibbonPuzzle* p = Puzzle(2);
    Ribbon(p);
    Run(p, 5, 0.1f);
    EXPECT_EQ(p->m_state, RIBBONPUZZLE_IDLE);
    EXPECT_FLOAT_EQ(p->m_opacity, RIBBONPUZZLE_DIM) << "struck before the count: stays dim";
    counter->m_value = 2;
    Run(p, 3, 0.1f);
    EXPECT_NEAR(p->m_opacity, 0.6f, 1e-5f) << "fading up a unit a second";
    Ribbon(p);
    Run(p, 1, 0.1f);
    EXPECT_EQ(p->m_state, RIBBONPUZZLE_ON);
    EXPECT_EQ(counter->m_value, 3);
}

TEST_F(TimedDiscs, ASpinningDiscSizesOnlyItsOwnGlow)
{
    // Two discs and a ribbon puzzle whose glows share one class, at a size of 2.
    auto* shared = NewClass<CECNewGlowEffect>();
    shared->fGlowSize = 2.0f;
    CPropTimedCollectible* a = Disc(true, 5.0f);
    CPropTimedCollectible* b = Disc(true, 5.0f);
    CPropRibbonPuzzle* p = Puzzle(1);
    CFWorldNodeEffect* glows[] = {GiveGlow(a, shared), GiveGlow(b, shared), GiveGlow(p, shared)};
    Run(a, 1, 0.1f), Run(b, 1, 0.1f), Run(p, 1, 0.1f);
    for (CFWorldNodeEffect* glow : glows) {
        ASSERT_NE(glow->fCurrentClass, nullptr);
        EXPECT_NE(glow->fCurrentClass, shared) << "each glow draws with a class of its own from the first update";
        EXPECT_FLOAT_EQ(GlowSize(glow), 2.0f) << "copied from the shared one";
    }
    EXPECT_EQ(a->m_pGlowEffect, glows[0]);
    // a spins: a third of a second spinning up by 2 pi a second is pi * 2/3 (its size written before each step).
    Touch(a);
    Run(a, 4, 0.1f);
    EXPECT_NEAR(a->m_spinSpeed, float(2.0 * M_PI * 0.3), 1e-4f);
    EXPECT_NEAR(GlowSize(glows[0]), float(2.0 * M_PI * 0.2 / (4.0 * M_PI) * 1.65), 1e-5f) << "0.165";
    EXPECT_FLOAT_EQ(GlowSize(glows[1]), 2.0f);
    EXPECT_FLOAT_EQ(shared->fGlowSize, 2.0f) << "the shared class is never written";
    // The ribbon puzzle lights and is struck: its own glow takes the full size.
    counter->m_value = 1;
    Run(p, 1, 0.1f);
    Ribbon(p);
    Run(p, 1, 0.1f);
    EXPECT_FLOAT_EQ(GlowSize(glows[2]), 1.65f);
    EXPECT_FLOAT_EQ(GlowSize(glows[1]), 2.0f);
    EXPECT_FLOAT_EQ(shared->fGlowSize, 2.0f);
    shared->Release();
}

TEST_F(TimedDiscs, RecordsRoundTripAfterAnotherRecord)
{
    CPropTimedCollectible* disc = Disc(true, 5.0f);
    Touch(disc);
    Run(disc, 3, 0.1f);
    disc->FadeOff(4.0f);
    CPropRibbonPuzzle* puzzle = Puzzle(1);   // lit by the spinning disc
    Ribbon(puzzle);
    Run(puzzle, 1, 0.1f);
    CPropTimedCollectible* discCopy = Disc(false);
    CPropRibbonPuzzle* puzzleCopy = Puzzle(1);
    char buffer[512] = {};
    char* cursor = buffer;
    UtilWriteShort(&cursor, 7);
    EXPECT_EQ(disc->SaveNode(&cursor), 1);
    EXPECT_EQ(puzzle->SaveNode(&cursor), 1);
    const ptrdiff_t written = cursor - buffer;
    cursor = buffer;
    short before = 0;
    UtilReadShort(&cursor, &before);
    discCopy->LoadNode(&cursor);
    puzzleCopy->LoadNode(&cursor);
    EXPECT_EQ(cursor - buffer, written);
    EXPECT_EQ(discCopy->m_state, TIMEDDISC_SPINNING);
    EXPECT_NEAR(discCopy->m_timeLeft, 4.8f, 1e-5f);
    EXPECT_FLOAT_EQ(discCopy->m_fadeSpeed, -0.25f);
    EXPECT_EQ(puzzleCopy->m_state, RIBBONPUZZLE_ON);
    EXPECT_FLOAT_EQ(puzzleCopy->m_opacity, puzzle->m_opacity);
}

}   // namespace
