// The ghostly look: the kinds an information node makes (missing and foreign
// nodes included), Transmute and Update as state tables, the draws of the
// fix-up from a known state of the random sequence, and the pulse's opacity
// worked out at a whole noise time, where the noise is 0.
#include "Framework/Props/CGhostObject.h"

#include <cmath>

#include "Framework/Nodes/CRefPoint.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// Builds a prop whose ghost object takes its kind from a chain: prop class, information node, that
// node's entity class. Tests make the object through Make, set its state, times or the frame time
// by hand, call one method, and read the outcome from its fields and, through Look, from the
// prop's polling flags. Make may be called repeatedly, as it first deletes what the last call
// left.
struct GhostObject : PropTest {
    CHurtProp* prop = nullptr;
    CRefPoint* info = nullptr;

    // A prop whose class names an information node whose class is of the id (none for 0).
    CGhostObject* Make(EFEntityClassId infoClass, uint8_t realFromStart)
    {
        Forget();
        auto* propClass = NewClass();
        prop = MakeProp(propClass, false);
        if (infoClass) {
            info = new ("File", 0, BALLOC_GAME) CRefPoint;
            // Only this class carries the real-from-start setting. In the other branch
            // realFromStart is not stored, which lets a test check that a foreign node is not read
            // as if it had one.
            if (infoClass == FENTITYCLASSID_GHOSTOBJECTINFO) {
                auto* infoEntity = NewClass<CECGhostObjectInfo>();
                infoEntity->fRealFromStart = realFromStart;
                info->fEntityClass = infoEntity;
            } else {
                info->fEntityClass = NewClass();
            }
        }
        // Must be set before the ghost object is made: the kind and the first look are already
        // settled when its constructor returns.
        propClass->fGhostObjectInfo.node = info;
        prop->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(prop);
        return prop->m_pGhostObject;
    }
    void Forget()
    {
        delete prop;
        delete info;
        // Make and TearDown both call this, so the pointers are cleared to make a second delete
        // harmless. info is also null when no node was made.
        prop = nullptr;
        info = nullptr;
    }
    void TearDown() override
    {
        Forget();
        // This and the frame time are static and outlive the test. Left changed, they would alter
        // every later test that animates.
        CGhostObject::ms_dorranActive = 0;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        PropTest::TearDown();
    }
    // Keeps just the two look bits, so comparing with one of them also shows that the other is
    // clear.
    uint32_t Look() const { return prop->fPollingFlags & (PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL); }
};

TEST_F(GhostObject, TheInformationNodeChoosesTheKind)
{
    // The last two cases ask for a real object and still get a ghostly one: the setting counts
    // only when the node's class is the ghost information class.
    const struct {
        EFEntityClassId infoClass;
        uint8_t realFromStart;
        bool real;
    } cases[] = {{FENTITYCLASSID_GHOSTOBJECTINFO, 1, true},
                 {FENTITYCLASSID_GHOSTOBJECTINFO, 0, false},
                 {EFEntityClassId(0), 1, false},
                 {FENTITYCLASSID_PROPBODYBASE, 1, false}};
    for (const auto& c : cases) {
        CGhostObject* ghost = Make(c.infoClass, c.realFromStart);
        EXPECT_EQ(ghost->IsRealFromTheStart(), c.real) << int(c.infoClass);
        EXPECT_EQ(ghost->m_opacity, c.real ? 1.0f : 0.0f);
        EXPECT_EQ(Look(), c.real ? PROPPOLL_MADEREAL : PROPPOLL_GHOSTLY);
        // The state is the ghostly one even for an object real from the start. Being real is kept
        // apart from the state, so code must not tell the two kinds apart by m_state alone.
        EXPECT_EQ(ghost->m_state, GHOSTSTATE_GHOSTLY);
        EXPECT_EQ(ghost->m_transmuteValue, 1.0f);
        EXPECT_EQ(ghost->PatternTexture(), nullptr);
    }
}

TEST_F(GhostObject, TransmuteIsAcceptedOnlyFromTheSettledStates)
{
    CGhostObject* ghost = Make(FENTITYCLASSID_GHOSTOBJECTINFO, 0);
    // States 0 and 1 are settled, 2 is turning real and 3 turning ghostly. A request is taken only
    // from a settled state and only towards the other look. The 0.5 is a marker set before each
    // call: where it survives, a refused request left the value alone, while accepted ones start
    // it at 1.0 towards real and 0.0 towards ghostly.
    const struct {
        int state, real, accepted, after;
        float transmute;
    } cases[] = {{0, 1, 1, 2, 1.0f}, {0, 0, 0, 0, 0.5f}, {1, 0, 1, 3, 0.0f}, {1, 1, 0, 1, 0.5f},
                 {2, 1, 0, 2, 0.5f}, {2, 0, 0, 2, 0.5f}, {3, 1, 0, 3, 0.5f}, {3, 0, 0, 3, 0.5f}};
    for (const auto& c : cases) {
        ghost->m_state = c.state;
        ghost->m_transmuteValue = 0.5f;
        EXPECT_EQ(ghost->Transmute(c.real), c.accepted) << c.state << " " << c.real;
        EXPECT_EQ(ghost->m_state, c.after) << c.state << " " << c.real;
        EXPECT_EQ(ghost->m_transmuteValue, c.transmute) << c.state << " " << c.real;
    }
}

TEST_F(GhostObject, UpdateSettlesTheTurningStatesAndPulsesTheGhostlyOne)
{
    CGhostObject* ghost = Make(FENTITYCLASSID_GHOSTOBJECTINFO, 0);
    // With this step the pulse time moves by 0.1 x 0.6 = 0.06, from 2.94 to 3.
    CFSystem::deltaTSeconds = 0.1f;
    const struct {
        int state, after;
        float opacity;
        // Each case starts at opacity 0.25. State 0 takes the pulse's 0.5 and states 1 and 2 end
        // at 1. State 3 only settles to 0 in this update and keeps its 0.25; it pulses from the
        // next one on.
        uint32_t look;
    } cases[] = {{0, 0, 0.5f, PROPPOLL_GHOSTLY},
                 {1, 1, 1.0f, PROPPOLL_GHOSTLY},   // the look of state 1 was set when it turned real
                 {2, 1, 1.0f, PROPPOLL_MADEREAL},
                 {3, 0, 0.25f, PROPPOLL_GHOSTLY}};
    for (const auto& c : cases) {
        ghost->m_state = c.state;
        ghost->m_opacity = 0.25f;
        // The pulse time reaches 3 exactly, where the noise is 0: the pulse is 0.5.
        ghost->m_pulseTime = 3.0f - 0.1f * 0.6f;
        ghost->m_pulse = 0.0f;
        EXPECT_TRUE(prop->fPollingFlags & PROPPOLL_GHOSTLY || c.state != 0);
        ghost->Update();
        EXPECT_EQ(ghost->m_state, c.after) << c.state;
        EXPECT_NEAR(ghost->m_opacity, c.opacity, 1e-5f) << c.state;
        EXPECT_EQ(Look(), c.look) << c.state;
        if (c.state == 0)
            EXPECT_NEAR(ghost->m_pulse, 0.5f, 1e-5f);
        else
            EXPECT_EQ(ghost->m_pulse, 0.0f) << "only the ghostly state pulses";
        // Puts the look back for the next case. This is also why state 1 is expected to stay
        // ghostly: Update leaves the flags alone there, so it shows what was set here.
        prop->SetPollingFlags(PROPPOLL_GHOSTLY, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
    }
}

TEST_F(GhostObject, ARealObjectAnimatesOnlyWhileTheOrangeGhostLooks)
{
    CGhostObject* ghost = Make(FENTITYCLASSID_GHOSTOBJECTINFO, 1);
    CFSystem::deltaTSeconds = 0.1f;
    ghost->m_noiseTime[0] = 0.5f;
    ghost->Update();
    // While nobody sees the object as a ghost its pattern does not move: neither the noise time
    // nor the layers' offsets advance.
    EXPECT_EQ(ghost->m_noiseTime[0], 0.5f);
    EXPECT_EQ(ghost->m_layers[0].v, 0.0f);
    CGhostObject::ms_dorranActive = 1;
    // For a ghostly object one update would settle this state to 1, so its staying put shows that
    // the real one returned before that step.
    ghost->m_state = GHOSTSTATE_TURNINGREAL;
    ghost->Update();
    // In 0.1 s the noise time moves by 0.015, from 0.5 to 0.515. The two layers move by different
    // amounts, 0.0075 and 0.006, so they slide over each other.
    EXPECT_NEAR(ghost->m_noiseTime[0], 0.515f, 1e-6f);
    EXPECT_NEAR(ghost->m_layers[0].v, 0.0075f, 1e-7f);
    EXPECT_NEAR(ghost->m_layers[1].v, 0.006f, 1e-7f);
    EXPECT_EQ(ghost->m_opacity, 1.0f);
    EXPECT_EQ(ghost->m_state, GHOSTSTATE_TURNINGREAL) << "a real object stops before the states";
}

TEST_F(GhostObject, TheFixUpDrawsInItsOrderAndKeepsThePositionOfTheMoment)
{
    CGhostObject* ghost = Make(EFEntityClassId(0), 0);
    CFTransform transform(0u);
    bmVectorSet(transform.fPosition, 10.0f, 20.0f, 30.0f, 1.0f);
    prop->fTransform = &transform;
    bHoldRand = 12345;
    uint32_t seed = 12345;
    // Repeats the engine's generator so that the expected values come from the same sequence. From
    // 12345 the seed becomes 2,644,521,496; its bits 16 to 30 are 7584, and 7584 / 32767 is about
    // 0.2315. The first angle is therefore about 1.454 radians.
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    // The variables are initialised from left to right, so their order here is the order of the
    // draws. Adding, dropping or swapping a draw in the fix-up shifts every value after it.
    const float angle0 = next() * BM_TWOPI, angle1 = next() * BM_TWOPI, time3 = next() * 8.0f,
                pulseTime = next() * 5.0f;
    // Set to something other than 0 so that the check below shows the fix-up resetting it.
    ghost->m_layers[0].u = 0.5f;
    ghost->PostLoadFixup(level);
    EXPECT_FLOAT_EQ(ghost->m_layers[0].angle, angle0);
    EXPECT_FLOAT_EQ(ghost->m_layers[1].angle, angle1);
    EXPECT_EQ(ghost->m_layers[0].u, 0.0f);
    // Only the third noise time is drawn. The other two follow it at fixed distances of 0.15 and
    // 0.3, so they use up no random numbers.
    EXPECT_FLOAT_EQ(ghost->m_noiseTime[2], time3);
    EXPECT_FLOAT_EQ(ghost->m_noiseTime[0], time3 + 0.15f);
    EXPECT_FLOAT_EQ(ghost->m_noiseTime[1], time3 + 0.3f);
    EXPECT_FLOAT_EQ(ghost->m_pulseTime, pulseTime);
    // Moves the prop after the fix-up. The matrix still holding 10 shows that the position was
    // copied and not looked up again.
    transform.fPosition[0] = 99.0f;
    EXPECT_EQ(ghost->m_facingMatrix[3][0], 10.0f);
    EXPECT_EQ(ghost->m_facingMatrix[3][3], 1.0f);
    // The transform lives on this function's stack, so the prop must let go of it before TearDown
    // deletes the prop.
    prop->fTransform = nullptr;
}

}   // namespace
