// The punch combo on the hero in the ledge fixture (no actor, so every
// animation has ended by the next frame): the phases by queued presses, the
// attack causes, stopping dead in the air and at a ledge, and the mouth.
#include <gtest/gtest.h>

#include "Characters/GulpoStates.h"
#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

struct Punch : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        punch = static_cast<CGulpoStatePunch*>(gulpo->m_pStatePunch);
        Floor(0.0f);
    }
    void Frame() { gulpo->m_pStateManager->Update(); }
    // The down ray found the floor that far below.
    void Floor(float below)
    {
        gulpo->m_rayHitFound = 1;
        gulpo->CPropCharacter::m_rayHitPoint[1] = gulpo->fTransform->fPosition[1] - below;
    }
    void Moving()
    {
        const float v[4] = {0.0f, 0.0f, 500.0f, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
    CGulpoStatePunch* punch = nullptr;
};

// Each punch's end moves on: queued, to the next punch; else to its recovery, then Breathe.
TEST_F(Punch, AnEndedPunchChainsWhenQueuedAndRecoversOtherwise)
{
    const struct {
        const char* what;
        int queueFirst, queueSecond;
        int phases[3];
        int causes[3];
    } cases[] = {
        {"one punch", 0, 0, {PUNCH_FIRST_END, -1, -1}, {5, 5, 5}},
        {"two punches", 1, 0, {PUNCH_SECOND, PUNCH_SECOND_END, -1}, {6, 6, 6}},
        {"three punches", 1, 1, {PUNCH_SECOND, PUNCH_THIRD, -1}, {6, 7, 7}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(gulpo->RequestState(punch)) << c.what;
        EXPECT_EQ(gulpo->m_attackDamageKind, 5);
        punch->m_queued = c.queueFirst;
        for (int f = 0; f < 3; f++) {
            if (f == 1 && punch->m_phase == PUNCH_SECOND)
                punch->m_queued = c.queueSecond;
            Frame();
            if (c.phases[f] < 0) {
                EXPECT_EQ(Current(), gulpo->m_pBreatheState) << c.what << " " << f;
                break;
            }
            EXPECT_EQ(punch->m_phase, c.phases[f]) << c.what << " " << f;
            EXPECT_EQ(gulpo->m_attackDamageKind, c.causes[f]) << c.what << " " << f;
        }
        EXPECT_EQ(Current(), gulpo->m_pBreatheState) << c.what;
        EXPECT_EQ(gulpo->m_attackDamageKind, 0) << c.what;
    }
}

// Root motion drives a hero on the ground; in the air, or at a ledge, he stops dead.
TEST_F(Punch, InTheAirOrAtALedgeTheHeroStopsDead)
{
    const struct {
        const char* what;
        float below;
        uint32_t ledge;
        bool stopped;
    } cases[] = {
        {"on the ground", 50.0f, 0, false},
        {"51 above the ground", 51.0f, 0, true},
        {"on an edge", 10.0f, LEDGE_ON_EDGE, true},
    };
    for (const auto& c : cases) {
        Force(gulpo->m_pStateGenericJump);   // breathe would clear the edge bit as it is left
        Floor(c.below);
        gulpo->m_ledgeFlags = (gulpo->m_ledgeFlags & ~LEDGE_ON_EDGE) | c.ledge;
        Moving();
        ASSERT_TRUE(gulpo->RequestState(punch));
        EXPECT_EQ(body->velocity[2], c.stopped ? 0.0f : 500.0f) << c.what;
        EXPECT_EQ((gulpo->m_pCurrentProperties->flags & PSF_ANIM_SPEED) != 0, !c.stopped) << c.what;
    }
    gulpo->m_ledgeFlags &= ~LEDGE_ON_EDGE;
}

}   // namespace
