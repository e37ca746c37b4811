// The hero in the ledge fixture: lives by difficulty and the new-game flag,
// the 28 states of fix-up pass 0 by name and order, the records, the queries by state, kill, the
// pad's choice of the next state (one request a frame, inert without a face), the wall probes
// (the height as found after every failure) and the checkpoint record.
#include <gtest/gtest.h>

#include <vector>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesBDoing.h"
#include "Characters/GulpoStatesClimb.h"
#include "Characters/GulpoStatesMunChain.h"
#include "Dialogue/CConversationManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Game/Characters/HeroWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

using Hero = HeroWorld;

// Each row seeds the shared player record, then builds a second hero on the stack. The constructor
// alone changes lives and health, so no method of the new hero is called.
TEST_F(Hero, LivesFollowTheDifficultyOnlyWhenANewGameStartsAndHealthIsAlwaysFull)
{
    // Starting a new game gives 6 lives on difficulty 0 and 3 on difficulties 1 and 2. The last
    // row repeats difficulty 0 without the flag, so the 4 lives already there must survive instead
    // of becoming 6.
    const struct {
        bool newGame;
        uint32_t difficulty;
        int lives;
    } cases[] = {{true, 0, 6}, {true, 1, 3}, {true, 2, 3}, {false, 0, 4}};
    for (const auto& c : cases) {
        // No difficulty gives 4 lives, so a result of 4 can only mean that the constructor left
        // the count alone.
        game->m_player.m_lives = 4;
        game->m_player.m_health = 1;
        game->m_options.SetU32(GAMEOPTION_DIFFICULTY, c.difficulty);
        game->m_gameFlags = c.newGame ? uint32_t(GAMEFLAG_NEWGAME) : 0u;
        // The options and game flags must be in place before this line, because the constructor
        // reads them.
        CPropGulpo made;
        EXPECT_EQ(game->m_player.Lives(), c.lives) << c.newGame << " " << c.difficulty;
        EXPECT_EQ(game->m_player.Health(), game->m_player.MaxHealth());
        // The comparison is exact on purpose. Floats between 32 and 64 lie about 0.0000038 apart,
        // so 58.999996 and 59 are neighbours, and rounding the constant to 59 would fail here.
        EXPECT_EQ(made.m_ledgeHangDrop, 58.999996f) << "the float just below 59";
        EXPECT_LT(made.m_ledgeHangDrop, 59.0f);
        EXPECT_EQ(made.m_pillTimer, -232323.23f);
    }
}

// A state keeps a CRC of its name and not the text, so the expected names are hashed the same way
// and compared slot by slot. Moving a state to another slot breaks the test even if all 28 still
// exist.
TEST_F(Hero, TheTwentyEightStatesAreMadeInOrderWithTheirNames)
{
    // The null at index 3 means that this slot must hold a state but its name is not checked.
    // Spelling counts, as in "Gulpo Wall Kick" with its spaces, since another spelling hashes
    // differently.
    const char* names[CPropGulpo::STATE_COUNT] = {
        "GenericJump", "GenericLedgeGrab", "GenericLedgeGrabDrop", nullptr, "GulpoButtBounce", "GulpoRevRoll",
        "GulpoDie", "GulpoRevKick", "GulpoCallGhost", "GulpoCelebrate", "Gulpo Wall Kick", "GulpoPunch",
        "GulpoStatePoleSwing", "GulpoStatePoleJump", "GulpoStatePoleDrop", "CGulpoStateBDoingJump",
        "CGulpoStateFollowMunChain", "GulpoStaticRevRoll", "CGulpoStateClimbBreathe", "CGulpoStateClimbShuffle",
        "CGulpoStateClimbDismount", "CGulpoStateSkidRoll", "CGulpoStateEatGhost", "CGulpoStateBDoingJourney",
        "CGulpoStatePoleSlide", "CGulpoStateFiremanPoleDrop", "CPlayerStateLedgeGrabJump",
        "CGulpoStateJumpFromSlopeRoll"};
    for (int i = 0; i < CPropGulpo::STATE_COUNT; i++) {
        // This is an assertion that stops the test, because the name check below dereferences the
        // same slot.
        ASSERT_NE(*gulpo->StateSlot(i), nullptr) << i;
        if (names[i]) {
            EXPECT_EQ((*gulpo->StateSlot(i))->m_nameCRC, bkStringLwrCRC(names[i], 0)) << names[i];
        }
    }
    // The field is a plain state pointer and the cast is unchecked, so it relies on this slot
    // really holding the journey state.
    EXPECT_EQ(static_cast<CGulpoStateBDoingJourney*>(gulpo->m_pStateBDoingJourney)->m_bPlayerActs, 1);
}

// Nine sampled records are compared field by field with exact floats, as the table should hold the
// very same literals.
TEST_F(Hero, TheRecordsHoldTheTunablesFieldByFieldAndRecord28StaysEmpty)
{
    const SStatePhysicsProperties* r = gulpo->m_pStateProperties;
    // Rows 30 and 31 lie beyond the empty record 28. If that gap were closed, later records would
    // move down one place and these two rows would no longer match.
    const struct {
        int slot;
        uint32_t flags;
        float speed, turn, inertia;
        uint32_t camera;
    } rows[] = {{3, 0, 7.5f, 0.1f, 0.16f, 1},          {7, 0xC0000000, 6.5f, 0.5f, 0.26f, 5},
                {9, 0x70000000, 1.3f, 0.04f, 0.26f, 5}, {13, 0xC8000000, 8.0f, 0.04f, 0.1f, 11},
                {19, 0xC0000000, 7.5f, 0.2f, 0.26f, 6}, {23, 0x44000000, 10000.0f, 0.2f, 0.0f, 0},
                {27, 0x88000000, 0.0f, 0.15f, 0.3f, 0}, {30, 0x58000000, -3.0f, 0.2f, 0.26f, 4},
                {31, 0, 7.5f, 0.1f, 0.16f, 1}};
    for (const auto& row : rows) {
        EXPECT_EQ(r[row.slot].flags, row.flags) << row.slot;
        EXPECT_EQ(r[row.slot].speed, row.speed) << row.slot;
        EXPECT_EQ(r[row.slot].turnSpeed, row.turn) << row.slot;
        EXPECT_EQ(r[row.slot].inertia, row.inertia) << row.slot;
        EXPECT_EQ(r[row.slot].cameraState, row.camera) << row.slot;
    }
    EXPECT_EQ(r[28].flags, 0u);
    EXPECT_EQ(r[28].speed, 0.0f);
    // The table opens with the generic records, so the hero's own ones are indexed after them.
    // Comparing with the generic table itself keeps this check valid if its flags are changed.
    EXPECT_EQ(r[0].flags, g_GENERICSTATE_[0].properties.flags) << "the base's records first";
}

// The current state is forced and its fields are set by hand, so each query is tested without
// playing through the moves that lead there.
TEST_F(Hero, TheQueriesAnswerByTheCurrentState)
{
    auto* roll = static_cast<CGulpoStateRevRoll*>(gulpo->m_pStateRevRoll);
    Force(roll);
    // Each phase satisfies exactly one of the two queries: 1 and 2 count as rolling, 0 and 3 as
    // charging.
    const int phases[][3] = {{0, 0, 1}, {1, 1, 0}, {2, 1, 0}, {3, 0, 1}};   // phase, rolling, charging
    for (const auto& p : phases) {
        roll->m_phase = p[0];
        EXPECT_EQ(gulpo->IsRevRolling(), p[1]) << p[0];
        EXPECT_EQ(gulpo->IsRevRollCharging(), p[2]) << p[0];
    }
    auto* follow = static_cast<CGulpoStateFollowMunChain*>(gulpo->m_pStateFollowMunChain);
    // Only the address matters here: it is stored in the state and compared, so the test needs no
    // real spline.
    auto* chain = reinterpret_cast<CMunDotSpline*>(&instanceStandIn);
    Force(follow);
    follow->m_pSpline = chain;
    // A null argument asks whether the hero follows any chain at all, while a pointer asks about
    // that one chain. The address of the face serves below as a different chain that must be
    // refused.
    EXPECT_EQ(gulpo->IsFollowingMunChain(nullptr), 1);
    EXPECT_EQ(gulpo->IsFollowingMunChain(chain), 1);
    EXPECT_EQ(gulpo->IsFollowingMunChain(reinterpret_cast<CMunDotSpline*>(&face)), 0);
    follow->m_pSpline = nullptr;   // the stand-in is no spline: leaving the ride marks its spline spent
    // Eating spectral creatures: more than 25 sixtieths of pill, in a rolling or standing state.
    gulpo->m_pillTimer = 25.5f;
    Force(gulpo->m_pBreatheState);
    EXPECT_EQ(gulpo->CanEatSpectralCreatures(), 1);
    // The limit itself is excluded: 25.5 passed above in the same state, and exactly 25 is
    // refused.
    gulpo->m_pillTimer = 25.0f;
    EXPECT_EQ(gulpo->CanEatSpectralCreatures(), 0);
    // With 100 the timer is far above the limit, so the refusal that follows can only come from
    // the jump state.
    gulpo->m_pillTimer = 100.0f;
    Force(gulpo->m_pStateGenericJump);
    EXPECT_EQ(gulpo->CanEatSpectralCreatures(), 0);
    EXPECT_EQ(gulpo->IsInJump(), 1);
    auto* kick = static_cast<CGulpoStateWallKick*>(gulpo->m_pStateWallKick);
    Force(kick);
    // Here the limit is included: 9.9 still refuses the grab and 10.0 allows it.
    kick->m_timer = 9.9f;
    EXPECT_EQ(gulpo->CanLedgeGrabInWallKickStateYet(), 0);
    kick->m_timer = 10.0f;
    EXPECT_EQ(gulpo->CanLedgeGrabInWallKickStateYet(), 1);
}

// Health starts full, so an ignored kill shows as no change at all. The dying state is among the
// refused ones, which means a second kill during the death has no effect.
TEST_F(Hero, KillDoesNothingInACutsceneOrWhileDyingAndOtherwiseTakesAllHealth)
{
    game->m_player.SetMaxHealth();
    for (CState* state : {gulpo->m_pCutSceneState, gulpo->m_pStateDie}) {
        Force(state);
        gulpo->Kill();
        EXPECT_EQ(game->m_player.Health(), game->m_player.MaxHealth());
    }
    Force(gulpo->m_pBreatheState);
    gulpo->Kill();
    // A kill leaves health at -1, not 0, and the change to the dying state has already happened
    // when the call returns.
    EXPECT_EQ(game->m_player.Health(), -1);
    EXPECT_EQ(Current(), gulpo->m_pStateDie);
}

// The obstacles are put up and removed one at a time while cross stays pressed and the standing
// time stays at 10. The jump at the end proves that the input was good all along and that each
// earlier refusal came from its obstacle.
TEST_F(Hero, WithoutAFaceOrWithoutItsHeadTheHeroIsInert)
{
    gulpo->m_standingTime = 10.0f;
    Press(6);
    gulpo->CheckActions();   // no attachment manager: nothing is read through it
    EXPECT_EQ(Current(), gulpo->m_pBreatheState);
    GiveFace();
    headActor->fInstance = nullptr;
    gulpo->CheckActions();
    EXPECT_EQ(Current(), gulpo->m_pBreatheState);
    headActor->fInstance = reinterpret_cast<_TBActorInstance*>(&instanceStandIn);
    gulpo->m_inactive = 1;
    gulpo->CheckActions();
    EXPECT_EQ(Current(), gulpo->m_pBreatheState);
    gulpo->m_inactive = 0;
    gulpo->CheckActions();
    EXPECT_EQ(Current(), gulpo->m_pStateGenericJump);
}

TEST_F(Hero, ThePadChoosesTheNextState)
{
    GiveFace();
    // States are named by pointers to members, so a row can be written without a hero and is
    // resolved against the fixture's hero inside the loop.
    struct Case {
        const char* what;
        CState* CPropGulpo::*from;
        int channel;
        float standing;
        uint32_t ledge;
        CState* CPropGulpo::*to;
    };
    // Channel -1 presses nothing: the falling hero takes the ledge by himself. The first two rows
    // differ only in standing time, 10 against 0, which decides whether cross jumps.
    const Case cases[] = {
        {"cross on the ground jumps", &CPropGulpo::m_pBreatheState, 6, 10.0f, 0, &CPropGulpo::m_pStateGenericJump},
        {"cross in the air does nothing", &CPropGulpo::m_pBreatheState, 6, 0.0f, 0, &CPropGulpo::m_pBreatheState},
        {"square starts the charged roll", &CPropGulpo::m_pBreatheState, 7, 10.0f, 0,
         &CPropGulpo::m_pStateRevRoll},
        {"a ledge in reach while falling", &CPropGulpo::m_pFallingState, -1, 0.0f, LEDGE_LEVEL,
         &CPropGulpo::m_pStateLedgeGrab},
        {"cross on a ledge jumps off", &CPropGulpo::m_pStateLedgeGrab, 6, 0.0f, LEDGE_LEVEL,
         &CPropGulpo::m_pStateLedgeGrabJump},
        {"circle on a ledge lets go", &CPropGulpo::m_pStateLedgeGrab, 5, 0.0f, LEDGE_LEVEL,
         &CPropGulpo::m_pStateLedgeGrabDrop},
        {"cross after landing jumps", &CPropGulpo::m_pLandingState, 6, 10.0f, 0, &CPropGulpo::m_pStateGenericJump},
    };
    for (const Case& c : cases) {
        Force(gulpo->*c.from);
        gulpo->m_standingTime = c.standing;
        // Only the two ledge kinds are replaced by the row's value. The other bits of the word
        // stay as they were, and a ledge from the previous row cannot leak into this one.
        gulpo->m_ledgeFlags = (gulpo->m_ledgeFlags & ~(LEDGE_LEVEL | LEDGE_UNEVEN)) | c.ledge;
        // Buttons stay down until released, so without this the previous row's button would count
        // as pressed here too.
        ReleaseAll();
        if (c.channel >= 0)
            Press(c.channel);
        // The height is read after the state is forced and compared after the choice, so a probe
        // that moves the hero and fails to put him back is caught in any row.
        const float height = gulpo->fTransform->fPosition[1];
        gulpo->CheckActions();
        EXPECT_EQ(Current(), gulpo->*c.to) << c.what;
        EXPECT_EQ(gulpo->fTransform->fPosition[1], height) << c.what;
    }
    ReleaseAll();
}

// The first request of a frame ends the choice: a second button, or a later
// step, asks for nothing more that frame.
TEST_F(Hero, TheFirstRequestEndsTheChoiceOfTheFrame)
{
    GiveFace();
    struct Case {
        const char* what;
        CState* CPropGulpo::*from;
        std::vector<int> channels;
        float standing;
        uint32_t ledge;
        CState* CPropGulpo::*to;
    };
    // Each row offers two possible moves at once and names the one that must win. In the last row
    // a standing time of 3 lies between the grounded 10 and the airborne 0 used elsewhere, and the
    // ledge is preferred to the jump.
    const Case cases[] = {
        {"falling onto a ledge with cross grabs it, no butt bounce", &CPropGulpo::m_pFallingState, {6}, 0.0f,
         LEDGE_LEVEL, &CPropGulpo::m_pStateLedgeGrab},
        {"square and circle standing roll, no punch", &CPropGulpo::m_pBreatheState, {7, 5}, 10.0f, 0,
         &CPropGulpo::m_pStateRevRoll},
        {"cross and square after landing jump, no roll", &CPropGulpo::m_pLandingState, {6, 7}, 10.0f, 0,
         &CPropGulpo::m_pStateGenericJump},
        {"just off the ground with a ledge in reach, cross grabs it, no jump", &CPropGulpo::m_pBreatheState, {6},
         3.0f, LEDGE_LEVEL, &CPropGulpo::m_pStateLedgeGrab},
    };
    for (const Case& c : cases) {
        Force(gulpo->*c.from);
        gulpo->m_standingTime = c.standing;
        gulpo->m_ledgeFlags = (gulpo->m_ledgeFlags & ~(LEDGE_LEVEL | LEDGE_UNEVEN)) | c.ledge;
        ReleaseAll();
        for (int channel : c.channels)
            Press(channel);
        // One call stands for one frame. A second call would choose again from the new state and
        // hide which request came first.
        gulpo->CheckActions();
        EXPECT_EQ(Current(), gulpo->*c.to) << c.what;
    }
    ReleaseAll();
}

TEST_F(Hero, AClimbFromTheLedgeThatFailsLeavesTheHeightAsItWas)
{
    GiveFace();
    Wall(HALL, 200.0f, 0.0f, 600.0f);   // a plain wall ahead: not climbable
    Force(gulpo->m_pStateLedgeGrab);
    // The stick is pushed almost to the end of the signed 16-bit range, which asks for a climb. It
    // is an analogue value, so it is written straight into the channel and set back to 0 at the
    // end.
    controllers->m_controller.fChannels[CONTROLLERCHANNEL_STICK1Y]->value = 32760;
    const float height = gulpo->fTransform->fPosition[1];
    gulpo->CheckActions();
    EXPECT_EQ(gulpo->fTransform->fPosition[1], height);
    EXPECT_EQ(Current(), gulpo->m_pStateLedgeGrab);
    controllers->m_controller.fChannels[CONTROLLERCHANNEL_STICK1Y]->value = 0;
}

// Wall, floor height and vertical speed are all set by hand, so each row isolates one condition.
// The last two rows share the wall topping at 590 and differ only in the rise, which alone turns
// the answer.
TEST_F(Hero, TheWallKickNeedsAHighWallAwayFromTheGroundAndNotBelowTheApex)
{
    TurnAround();
    const struct {
        const char* what;
        float wallTop, ground, rise;
        int kick;
    } cases[] = {
        {"a high wall", 2000.0f, 0.0f, 0.0f, 1},
        {"the floor within 120", 2000.0f, 400.0f, 0.0f, 0},
        // Rising at 1500 the hero would climb 245.7 more: a wall topping at 590 lies below.
        {"a wall below the jump's apex", 590.0f, 0.0f, 1500.0f, 0},
        {"the same wall without the rise", 590.0f, 0.0f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        // The old wall has to go before the new one is added. Otherwise the wall reaching 2000
        // from an earlier row would still stand behind the rows that need one ending at 590.
        ClearBoxes();
        Wall(HALL, 250.0f, 0.0f, c.wallTop);
        gulpo->m_rayHitFound = 1;
        // The qualified name selects the base class's hit point. Together with the flag above it
        // supplies the floor height that the check measures against.
        gulpo->CPropCharacter::m_rayHitPoint[1] = c.ground;
        body->velocity[1] = c.rise;
        const float height = gulpo->fTransform->fPosition[1];
        gulpo->CheckToSeeIfGulpoCanWallKick();
        EXPECT_EQ(gulpo->m_canWallKick, c.kick) << c.what;
        EXPECT_EQ(gulpo->fTransform->fPosition[1], height) << c.what;
        // The contact normal is compared only when a kick is allowed. It must point along positive
        // z, with a small tolerance for rounding.
        if (c.kick) {
            EXPECT_NEAR(gulpo->m_wallContactNormal[2], 1.0f, 1e-5f) << c.what;
        }
    }
    body->velocity[1] = 0.0f;
}

TEST_F(Hero, TheClimbTestFailsOnAPlainWallAndLeavesTheHeightWhereItWas)
{
    TurnAround();
    Wall(HALL, 250.0f, 0.0f, 2000.0f);
    auto* shuffle = static_cast<CGulpoStateClimbShuffle*>(gulpo->m_pStateClimbShuffle);
    // Both shuffle directions are tried, since a failed test must restore the height whichever way
    // the hero is moving.
    for (int direction : {0, 1}) {
        Force(shuffle);
        // The direction is set after the state is forced, so that entering the state cannot
        // overwrite it.
        shuffle->m_direction = direction;
        // The climb flag is raised first, so finding it clear afterwards proves that the failed
        // test removed it.
        gulpo->m_ledgeFlags |= LEDGE_CLIMB;
        const float height = gulpo->fTransform->fPosition[1];
        EXPECT_EQ(gulpo->CheckToSeeIfGulpoCanWallClimb(), 0);
        EXPECT_FALSE(gulpo->m_ledgeFlags & LEDGE_CLIMB);
        EXPECT_EQ(gulpo->fTransform->fPosition[1], height) << direction;
    }
}

TEST_F(Hero, TheCheckpointRecordReadsBackWhatItWrote)
{
    game->m_resetPointCRC = bkStringLwrCRC("nowhere", 0);
    // Saving and loading advance the cursor through its address and are given no buffer size, so
    // the whole record has to fit into these 512 bytes.
    char buffer[512] = {};
    char* cursor = buffer;
    EXPECT_EQ(gulpo->SaveNode(&cursor), 1);
    const ptrdiff_t written = cursor - buffer;
    const float x = gulpo->fTransform->fPosition[0];
    cursor = buffer;
    gulpo->LoadNode(&cursor);
    // Loading must consume exactly as many bytes as saving wrote. With a difference, whatever
    // follows this record in a longer buffer would be read from the wrong place.
    EXPECT_EQ(cursor - buffer, written);
    EXPECT_EQ(gulpo->fTransform->fPosition[0], x) << "no node of that name: the hero stays";
}

}   // namespace
