// The small props made in code: the simple prop base's empty record, the UV
// shifter's scroll (wrapping once) and turn, the bobbing arrow's bob and its
// hiding distance (and no hiding without a player), debris fading over the
// end of its life and thrown from an origin, camera walls' groups, and the
// scenic prop's first-starting segment and carried velocity worked by hand.
#include <cmath>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropBase.h"
#include "Framework/Props/CPropBobbingArrow.h"
#include "Framework/Props/CPropBrokenPart.h"
#include "Framework/Props/CPropCameraCollision.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Props/CPropScenic.h"
#include "Framework/Props/CPropUVShifter.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// Builds each prop directly, sets its fields and the global time step by hand, calls single
// lifecycle methods such as PostLoadFixup, Update or SaveNode, and compares the resulting fields
// with values worked out on paper. Nodes passed through Keep belong to the fixture, which deletes
// them in the order they were kept, so a test must cut any pointer between them first. The time
// step is global state that tests overwrite freely; TearDown puts it back before the base
// fixture's own teardown runs.
struct SimpleProps : PropTest {
    std::vector<CFWorldNode*> nodes;

    // Hands ownership to the fixture and returns the pointer with its own type, so a prop can be
    // created and registered in one expression. A kept node must not be deleted by the test as
    // well.
    template <class Node>
    Node* Keep(Node* node)
    {
        nodes.push_back(node);
        return node;
    }
    void TearDown() override
    {
        for (CFWorldNode* node : nodes)
            delete node;
        // Both forms of the step describe one frame at 60 Hz, in seconds and in sixtieths, so they
        // are restored together.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        PropTest::TearDown();
    }
    // A plain actor of the prop, not in any package.
    static void GiveActor(CFWorldNodeProp* prop)
    {
        prop->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0, "piece", 0, 0);
        prop->fActorResource->fAlpha = 1.0f;
    }
};

TEST_F(SimpleProps, TheSimplePropSavesAnEmptyRecordAndPlaysNothingWithoutAnAnimatedActor)
{
    auto* prop = Keep(new ("File", 0, BALLOC_GAME) CPropBase);
    char record[16] = {};
    char* cursor = record;
    // A result of 0 means nothing was saved; the cursor must then stay where it was, or later
    // records would shift.
    EXPECT_EQ(prop->SaveNode(&cursor), 0);
    EXPECT_EQ(cursor, record);
    prop->LoadNode(&cursor);
    EXPECT_EQ(cursor, record);
    EXPECT_EQ(prop->IsAnimPlaying(), 0);
    // The prop has no actor at all at this point, so the animation calls have to cope with that
    // before the plain actor is tried.
    EXPECT_EQ(prop->PlayAnimOfType(1, EFAnimLoopStyle(0), EFAnimIgnore(0), 0, 0, 0.2f, 1.0f, 0.0f, nullptr), 0);
    GiveActor(prop);
    EXPECT_EQ(prop->IsAnimPlaying(), 0) << "a plain actor is not animated";
    EXPECT_EQ(prop->SetDefaultAnim(1, 1, 0.2f), 0);
}

TEST_F(SimpleProps, TheUVShifterScrollsWrapsOnceAndTurns)
{
    auto* shifter = Keep(new ("File", 0, BALLOC_GAME) CPropUVShifter);
    auto* shifterClass = NewClass<CECUVShifter>();
    shifterClass->fUSpeed = 0.5f;
    shifterClass->fVSpeed = -0.5f;
    shifterClass->fRotationSpeed = 0.25f;
    shifter->fEntityClass = shifterClass;
    CFSystem::deltaTSeconds = 0.1f;
    // One step moves u by 0.5 * 0.1 to 1.03, which wraps to 0.03, and v by -0.05 to -0.03, which
    // wraps to 0.97.
    shifter->m_u = 0.98f;
    shifter->m_v = 0.02f;
    shifter->Update();
    EXPECT_NEAR(shifter->m_u, 0.03f, 1e-6f);
    EXPECT_NEAR(shifter->m_v, 0.97f, 1e-6f);
    // The rotation speed counts turns per second: 0.25 * 0.1 s is 0.025 of a turn, stored in
    // radians.
    EXPECT_NEAR(shifter->m_angle, BM_TWOPI * 0.025f, 1e-6f);
    // A big step still wraps only once.
    CFSystem::deltaTSeconds = 4.0f;
    // 0.5 + 0.5 * 4 is 2.5; taking off a single 1 leaves 1.5, still outside 0 to 1.
    shifter->m_u = 0.5f;
    shifter->Update();
    EXPECT_NEAR(shifter->m_u, 1.5f, 1e-6f);
    // A quarter turn in a second: the matrix's rows are turned, its last row is the offset.
    CFSystem::deltaTSeconds = 1.0f;
    // A quarter turn has cosine 0 and sine 1, so the first row becomes (0, 1) and the second
    // starts with -1. The offsets are 0.25 + 0.5 = 0.75 and 0.5 - 0.5 = 0; a v of exactly 0 does
    // not wrap to 1.
    shifter->m_angle = 0.0f;
    shifter->m_u = 0.25f;
    shifter->m_v = 0.5f;
    shifter->Update();
    EXPECT_NEAR(shifter->m_textureMatrix[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(shifter->m_textureMatrix[0][1], 1.0f, 1e-5f);
    EXPECT_NEAR(shifter->m_textureMatrix[1][0], -1.0f, 1e-5f);
    EXPECT_NEAR(shifter->m_textureMatrix[3][0], 0.75f, 1e-6f);
    EXPECT_NEAR(shifter->m_textureMatrix[3][1], 0.0f, 1e-6f);
    EXPECT_EQ(shifter->m_textureMatrix[3][3], 1.0f);
    char record[8];
    char* cursor = record;
    // Unlike the simple prop base, this returns 1 although it writes no bytes.
    EXPECT_EQ(shifter->SaveNode(&cursor), 1);
    EXPECT_EQ(cursor, record) << "the record is empty";
}

TEST_F(SimpleProps, TheArrowBobsAndHidesForGoodNearThePlayerOnly)
{
    // Not kept by the fixture: the test deletes the hero itself once the manager no longer points
    // to it.
    auto* hero = new ("File", 0, BALLOC_GAME) CPropCharacter;
    hero->InitNode();
    CCharacterManager* characters = level->m_pCharacterManager;
    ASSERT_NE(characters, nullptr);
    characters->m_pCurrentCharacter = hero;
    // The cases fit a limit of 400 measured horizontally: at 399 the arrow hides despite a height
    // difference of 1000, while at 401 it stays.
    const struct {
        float x, y;
        bool hidden;
    } cases[] = {{399.0f, -1000.0f, true}, {0.0f, 300.0f, true}, {401.0f, 0.0f, false}, {283.0f, 283.0f, false}};
    for (bool withPlayer : {false, true}) {
        game->m_pLevelWorld = withPlayer ? level : nullptr;
        level->m_pCharacterManager = withPlayer ? characters : nullptr;
        for (const auto& c : cases) {
            // A fresh arrow for each case, since hiding is not undone and the phase accumulates
            // from one update to the next.
            auto* arrow = new ("File", 0, BALLOC_GAME) CPropBobbingArrow;
            if (!arrow->fTransform)
                arrow->InitNode();
            const float startY = arrow->fNextTransform->fPosition[1];
            arrow->fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
            // Only the diagonal case gets a z: x and z of 283 are each under 400, but together
            // they give about 400.2, so testing each axis alone would wrongly hide the arrow.
            hero->fTransform->SetPosition(c.x, c.y, c.x == 283.0f ? 283.0f : 0.0f);
            arrow->Update();
            EXPECT_EQ((arrow->fFlags & FWORLDNODE_SHOWN) == 0, withPlayer && c.hidden) << c.x << " " << withPlayer;
            EXPECT_NEAR(arrow->m_phase, 0.05f, 1e-7f) << "the phase grows per update";
            // The height is the starting height plus twice the sine of the phase, and it is
            // checked even in the update that hides the arrow.
            EXPECT_NEAR(arrow->fNextTransform->fPosition[1] - startY, 2.0f * std::sin(0.05f), 1e-6f);
            delete arrow;
        }
    }
    // The manager goes back into the level, and the hero is unhooked before its deletion so that
    // no pointer to it is left behind.
    game->m_pLevelWorld = nullptr;
    level->m_pCharacterManager = characters;
    characters->m_pCurrentCharacter = nullptr;
    delete hero;
}

TEST_F(SimpleProps, DebrisIsOpaqueUntilItsFadeAndGoneAtTheEndOfItsLife)
{
    auto* partClass = NewClass<CECBrokenPart>();
    partClass->fLifetime = 2.0f;
    partClass->fFadeTime = 0.5f;
    // No random part, so the fade time is exactly 0.5 s and the alphas below can be predicted.
    partClass->fFadeTimeRandom = 0.0f;
    auto* piece = Keep(MakeProp<CPropBrokenPart>(partClass));
    GiveActor(piece);
    piece->PostLoadFixup(level, 1);
    EXPECT_EQ(piece->m_fadeTime, 0.5f);
    piece->BreakAway(nullptr, nullptr, 1500.0f);
    EXPECT_TRUE(piece->fFlags & FWORLDNODE_SHOWN);
    CFSystem::deltaTSeconds = 0.25f;
    // Alpha is the life left over the fade time, held at 1. After six steps 0.5 s is left, giving
    // 0.5 / 0.5 = 1; after the seventh 0.25 s is left, giving 0.5.
    const float alphas[] = {1, 1, 1, 1, 1, 1, 0.5f};   // after 0.25 s to 1.75 s
    for (float alpha : alphas) {
        piece->Update();
        EXPECT_FLOAT_EQ(piece->fActorResource->fAlpha, alpha) << piece->m_lifeLeft;
        EXPECT_TRUE(piece->fFlags & FWORLDNODE_SHOWN);
    }
    piece->Update();
    EXPECT_FALSE(piece->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) << "gone at 2 s";
    // A checkpoint restore kills it again after it was thrown once more.
    piece->BreakAway(nullptr, nullptr, 1500.0f);
    char record[8];
    char* cursor = record;
    EXPECT_EQ(piece->SaveNode(&cursor), 1);
    EXPECT_EQ(cursor, record);
    piece->LoadNode(&cursor);
    EXPECT_FALSE(piece->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
}

TEST_F(SimpleProps, DebrisIsThrownAwayFromTheOriginUnlessTheOriginIsStraightBelow)
{
    auto* partClass = NewClass<CECBrokenPart>();
    partClass->fLifetime = 2.0f;
    partClass->fDirectionBlend = 0.5f;
    auto* piece = Keep(MakeProp<CPropBrokenPart>(partClass));
    bmVectorSet(piece->m_throwDirection, 0.0f, 1.0f, 0.0f, 1.0f);
    _TBBody* body = piece->fGetBody();
    bmVectorSet(body->position, 10.0f, 0.0f, 0.0f, 1.0f);
    float below[4] = {10.0f, -50.0f, 0.0f, 1.0f};
    // The piece is at (10, 0, 0), right above the origin, so the whole speed of 100 goes along the
    // throw direction (0, 1, 0).
    piece->BreakAway(nullptr, &below, 100.0f);
    EXPECT_NEAR(body->velocity[0], 0.0f, 1e-4f);
    EXPECT_NEAR(body->velocity[1], 100.0f, 1e-4f);
    EXPECT_NEAR(body->lastVelocity[1], 100.0f, 1e-4f);
    EXPECT_NEAR(body->angularVelocity[1], 1.0f, 1e-6f);
    // From the side: away is (1, 0.25, 0), halfway to (0, 1, 0) is (0.5, 0.625, 0).
    float side[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    piece->BreakAway(nullptr, &side, 100.0f);
    // The blended direction is about 0.8 long and must be normalised to keep the speed at 100: the
    // velocity comes to about (62.5, 78.1, 0).
    const float length = std::sqrt(0.5f * 0.5f + 0.625f * 0.625f);
    EXPECT_NEAR(body->velocity[0], 100.0f * 0.5f / length, 1e-3f);
    EXPECT_NEAR(body->velocity[1], 100.0f * 0.625f / length, 1e-3f);
    EXPECT_NEAR(body->velocity[2], 0.0f, 1e-4f);
    EXPECT_EQ(piece->m_lifeLeft, 2.0f);
    // Without a body it is placed but not thrown.
    partClass->AddRef();
    // The second prop shares the class, and the reference added above is the one it gives up when
    // deleted.
    auto* loose = Keep(MakeProp<CPropBrokenPart>(partClass, false));
    loose->BreakAway(nullptr, &side, 100.0f);
    EXPECT_TRUE(loose->fFlags & FWORLDNODE_SHOWN);
}

TEST_F(SimpleProps, CameraWallsDrawNothingAndNeverMove)
{
    auto* wall = Keep(MakeProp<CPropCameraCollision>(NewClass()));
    EXPECT_EQ(wall->fPollingFlags & (FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND), 0u);
    wall->PostLoadFixup(level, 0);
    EXPECT_FALSE(wall->fGetBody()->flags & BBODYFLAG_MOVING);
    // The group is checked only if the body has a collision node; both bits of the mask must be
    // set, not just one.
    if (_TBCollisionNode* node = wall->fGetBody()->collisionNode) {
        EXPECT_EQ(node->group & 0x4010000u, 0x4010000u);
    }
    // Without a body, the fixup has nothing to set up and must simply return.
    auto* loose = Keep(MakeProp<CPropCameraCollision>(NewClass(), false));
    loose->PostLoadFixup(level, 0);
}

TEST_F(SimpleProps, TheFirstStartingSegmentIsChosenWhateverTheOrder)
{
    _TBActorAnimSegment segments[4] = {};
    const struct {
        // The third case shows that a tie goes to the lower index, the fourth that a negative
        // start counts as earlier than 0.
        int32_t starts[4];
        int chosen;
    } cases[] = {{{40, 10, 30, 20}, 1}, {{10, 20, 30, 40}, 0}, {{50, 50, 5, 5}, 2}, {{-3, 0, 0, 0}, 0}};
    _TBActor actor = {};
    actor.segments = segments;
    actor.segmentCount = 4;
    for (const auto& c : cases) {
        for (int i = 0; i < 4; i++)
            segments[i].firstFrame = c.starts[i];
        EXPECT_EQ(FirstStartingSegment(&actor), &segments[c.chosen]) << c.chosen;
    }
    actor.segmentCount = 0;
    // The segment pointer is still set here, so the count alone decides that there is nothing to
    // choose.
    EXPECT_EQ(FirstStartingSegment(&actor), nullptr);
}

TEST_F(SimpleProps, ACarriedScenicTakesItsCarriersMotionAndOneWithoutABodyIsSkipped)
{
    auto* carrier = Keep(MakeProp(NewClass()));
    auto* scenic = Keep(MakeProp<CPropScenic>(NewClass<CECScenic>()));
    EXPECT_EQ(scenic->m_reportFlags & (PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS),
              PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS);
    // The parent has to be set before PostLoadFixup, which marks the body as carried.
    scenic->fParent = carrier;
    _TBBody* parent = carrier->fGetBody();
    _TBBody* body = scenic->fGetBody();
    bmVectorSet(parent->position, 0.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(parent->velocity, 1.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(parent->angularVelocity, 0.0f, 0.0f, 2.0f, 1.0f);
    bmVectorSet(body->position, 3.0f, 0.0f, 0.0f, 1.0f);
    scenic->PostLoadFixup(level, 0);
    EXPECT_TRUE(body->flags & 0x100000u) << "carried";
    EXPECT_EQ(body->material, 4);
    scenic->PostUpdate();
    // r = (3, 0, 0), w = (0, 0, 2): r x w = (0, -6, 0); plus the carrier's (1, 0, 0).
    EXPECT_FLOAT_EQ(body->velocity[0], 1.0f);
    EXPECT_FLOAT_EQ(body->velocity[1], -6.0f);
    EXPECT_FLOAT_EQ(body->velocity[2], 0.0f);
    EXPECT_FLOAT_EQ(body->angularVelocity[2], 2.0f);
    // The carrier was kept first and is deleted first, so the link is cut here to keep the scenic
    // from pointing at a deleted parent.
    scenic->fParent = nullptr;
    auto* bodiless = Keep(MakeProp<CPropScenic>(NewClass<CECScenic>(), false));
    bodiless->fParent = carrier;
    bodiless->PostLoadFixup(level, 0);
    bodiless->PostUpdate();
    bodiless->fParent = nullptr;
    // Saved before its actor arrived: -1, and loading -1 keeps no frame.
    char record[64];
    char* cursor = record;
    EXPECT_EQ(bodiless->SaveNode(&cursor), 1);
    // A second cursor reads from the start while the first still marks the end of the written
    // bytes, so the two can be compared.
    char* reader = record;
    // 5 is a marker: it would be overwritten if loading took the stored -1 as a frame.
    bodiless->m_savedFrame = 5;
    bodiless->LoadNode(&reader);
    EXPECT_EQ(reader, cursor) << "bytes read equal bytes written";
    EXPECT_EQ(bodiless->m_savedFrame, 5);
}

}   // namespace
