// The rev-roll plate: its wheel (the first node below the root of a made-up
// actor, 10 above the plate) found on the first frame, spun by the revving
// hero one way or the other by how he faces round it and run down by 256 a
// frame after, the root never turned; the
// reach of its position test; a plate on a spinning platform carried along,
// its body held with the platform under gravity; and its checkpoint record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Characters/GulpoStates.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/States/CStateManager.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "Props/PlatformBody.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct RevRollPlates : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        transform->Release();
        hero->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(hero, "Hero", 4);
        hero->CreateStates();
        std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
        for (_TBActorNodeInstance& n : nodes) {
            std::memcpy(n.nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
            std::memcpy(n.additionalOrientation, bIdentityMatrix, sizeof(TBMatrix));
            n.next = &n;
        }
        root.node = &rootNode;
        root.firstChild = &wheel;
        root.subtreeCount = 2;
        wheel.nodeMatrix[3][1] = 10.0f;
        wheel.node = &wheelNode;
        wheel.parent = &root;
        wheel.subtreeCount = 1;
        instance.actor = &actor;
        instance.nodes = nodes;
    }
    void TearDown() override
    {
        for (CPropRevRollPlate* plate : plates)
            if (plate->fActorResource)
                plate->fActorResource->fInstance = nullptr;
        PlatformTest::TearDown();
    }
    // A plate at the origin (with the wheel's actor when asked) on the carrier when given, both fix-up
    // passes run.
    CPropRevRollPlate* Plate(bool withWheel, CFWorldNode* carrier = nullptr)
    {
        auto* ec = NewClass<CECRevRollPlate>();
        ec->fCarrier.crc = carrier ? carrier->fNameCRC : 0u;
        auto* plate = PlaceProp<CPropRevRollPlate>(ec, [&](CPropRevRollPlate* p) {
            p->SetNextTransform(p->fTransform);   // a static node's next transform is its own
            if (!withWheel)
                return;
            p->fActorResource = new ("File", 0, BALLOC_GAME) CActorResource(0u, "plate", 0, 0);
            p->fActorResource->fActorFlags = 0;
            p->fActorResource->fInstance = &instance;
        });
        plates.push_back(plate);
        return plate;
    }
    // The hero 100 along x from the plate, facing the yaw (0 faces +z), revving on it at the speed.
    void Rev(CPropRevRollPlate* plate, float yawDegrees, int speed)
    {
        hero->fTransform->SetPosition(100.0f, 0.0f, 0.0f);
        TBQuaternion turn;
        bmEulerToQuatXYZ(turn, 0.0f, yawDegrees * BM_PI / 180.0f, 0.0f);
        hero->fTransform->SetOrientation(turn);
        hero->m_pStateManager->m_pQueue[hero->m_pStateManager->m_head].pState = hero->m_pStateStaticRevRoll;
        static_cast<CGulpoStateStaticRevRoll*>(hero->m_pStateStaticRevRoll)->m_revAnimSpeed = speed;
        hero->m_pRevRollPlate = plate;
    }
    void StopRevving() { hero->m_pStateManager->m_pQueue[hero->m_pStateManager->m_head].pState = nullptr; }

    _TBActor actor = {};
    _TBActorNode rootNode = {}, wheelNode = {};
    _TBActorNodeInstance nodes[2] = {};
    _TBActorNodeInstance& root = nodes[0];
    _TBActorNodeInstance& wheel = nodes[1];
    _TBActorInstance instance = {};
    std::vector<CPropRevRollPlate*> plates;
};

TEST_F(RevRollPlates, TheWheelTurnsTheWayTheHeroFacesRoundThePlateAndRunsDownBy256)
{
    // From the plate to the hero is +x, so the way round is +z: facing it turns the wheel backwards.
    struct Case {
        const char* name;
        float yaw;
        int direction;
        float speed, angle;
    } cases[] = {
        {"facing the positive way round", 0.0f, 0, -1024.0f, 360.0f - 1024.0f / 3064.0f * 27.0f},
        {"facing the negative way round", 180.0f, 1, 1024.0f, 1024.0f / 3064.0f * 27.0f},
    };
    for (const Case& c : cases) {
        CPropRevRollPlate* plate = Plate(true);
        Rev(plate, c.yaw, 1024);
        Run(plate, 1, 1.0f / 60.0f);   // the wheel is found: nothing turns yet
        EXPECT_EQ(plate->m_pWheelNode, &wheel) << c.name;
        EXPECT_FLOAT_EQ(plate->m_wheelPos[1], 10.0f) << c.name;
        EXPECT_EQ(plate->m_wheelSpeed, 0.0f) << c.name;
        Run(plate, 1, 1.0f / 60.0f);
        EXPECT_EQ(plate->m_driven, 1) << c.name;
        EXPECT_EQ(plate->m_wheelDirection, c.direction) << c.name;
        EXPECT_EQ(plate->m_wheelSpeed, c.speed) << c.name;
        EXPECT_NEAR(plate->m_wheelAngle, c.angle, 1e-3f) << c.name;
        const float half = c.angle * BM_PI / 360.0f;
        EXPECT_NEAR(plate->m_wheelRotation[1], std::sin(half), 1e-4f) << c.name;
        EXPECT_NEAR(plate->m_wheelRotation[3], std::cos(half), 1e-4f) << c.name;
        // The wheel node turns about the vertical by the angle; the root, the whole plate, stays.
        EXPECT_NEAR(wheel.additionalOrientation[0][0], std::cos(2.0f * half), 1e-4f) << c.name;
        EXPECT_NEAR(std::fabs(wheel.additionalOrientation[0][2]), std::fabs(std::sin(2.0f * half)), 1e-4f) << c.name;
        EXPECT_EQ(std::memcmp(root.additionalOrientation, bIdentityMatrix, sizeof(TBMatrix)), 0) << c.name;
        StopRevving();
        const float left[] = {768.0f, 512.0f, 256.0f, 0.0f, 0.0f};
        for (float l : left) {
            Run(plate, 1, 1.0f / 60.0f);
            EXPECT_EQ(plate->m_driven, 0) << c.name;
            EXPECT_EQ(std::fabs(plate->m_wheelSpeed), l) << c.name;
        }
    }
}

TEST_F(RevRollPlates, AnActorOfALoneRootGivesItsRootAsTheWheelAndNeverTurnsIt)
{
    root.firstChild = nullptr;
    root.subtreeCount = 1;
    root.nodeMatrix[3][1] = 10.0f;
    CPropRevRollPlate* plate = Plate(true);
    Rev(plate, 180.0f, 2048);
    Run(plate, 3, 1.0f / 60.0f);
    EXPECT_EQ(plate->m_pWheelNode, &root);
    EXPECT_GT(plate->m_wheelAngle, 0.0f);
    EXPECT_EQ(std::memcmp(root.additionalOrientation, bIdentityMatrix, sizeof(TBMatrix)), 0);
    const float above[3] = {0.0f, 60.0f, 0.0f};
    EXPECT_EQ(plate->CheckGulpoPos(above), 1);
}

TEST_F(RevRollPlates, OnlyTheHeroRevvingOnThisPlateDrivesIt)
{
    CPropRevRollPlate* plate = Plate(true);
    CPropRevRollPlate* other = Plate(true);
    Rev(other, 0.0f, 2048);
    Run(plate, 2, 1.0f / 60.0f);
    EXPECT_EQ(plate->m_driven, 0);
    EXPECT_EQ(plate->m_wheelSpeed, 0.0f);
    Rev(plate, 0.0f, 2048);
    hero->fEntityClass->fId = FENTITYCLASSID_RACEGULPO;
    Run(plate, 1, 1.0f / 60.0f);
    EXPECT_EQ(plate->m_driven, 0);
}

TEST_F(RevRollPlates, ThePositionTestReachesFiftyUpAndSeventyAcrossFromTheWheel)
{
    CPropRevRollPlate* bare = Plate(false);
    const float far[3] = {5000.0f, 5000.0f, 0.0f};
    EXPECT_EQ(bare->CheckGulpoPos(far), 1);   // no wheel known: anywhere is on it
    CPropRevRollPlate* plate = Plate(true);
    Run(plate, 1, 1.0f / 60.0f);
    struct Case {
        float x, y, z;
        int on;
    } cases[] = {
        {0.0f, 60.0f, 0.0f, 1},     // 50 above the wheel at 10
        {0.0f, 60.5f, 0.0f, 0},
        {0.0f, -40.0f, 0.0f, 1},
        {70.0f, 10.0f, 0.0f, 1},    // 4900 across
        {50.0f, 10.0f, 50.0f, 0},   // 5000
        {-49.0f, 0.0f, 49.0f, 1},   // 4802
    };
    for (const Case& c : cases) {
        const float at[3] = {c.x, c.y, c.z};
        EXPECT_EQ(plate->CheckGulpoPos(at), c.on) << c.x << " " << c.y << " " << c.z;
    }
    // A wheel position taken before the plate's actor stood at the plate (at its first update) is taken again
    // from the actor: the hero at the wheel is on it.
    plate->m_wheelPos[0] = 5000.0f;
    const float atWheel[3] = {0.0f, 10.0f, 0.0f};
    EXPECT_EQ(plate->CheckGulpoPos(atWheel), 1);
    EXPECT_FLOAT_EQ(plate->m_wheelPos[0], 0.0f);
}

TEST_F(RevRollPlates, APlateOnASpinningPlatformTakesItsVelocityAndSpin)
{
    auto* carrierClass = NewClass<CECRevRollPlatform>();
    auto* carrier = PlaceProp<CPropRevRollPlatform>(carrierClass);
    carrier->fTransform->SetPosition(-100.0f, 0.0f, 0.0f);
    Name(carrier);
    CPropRevRollPlate* plate = Plate(false, carrier);
    EXPECT_EQ(plate->m_pPlatform, carrier);
    EXPECT_EQ(plate->m_platformHasBody, 1);
    EXPECT_FLOAT_EQ(plate->m_localOffset[0], 100.0f);
    ASSERT_NE(plate->fAttachmentOffset, nullptr);
    EXPECT_FLOAT_EQ(plate->fAttachmentOffset->fPosition[0], 100.0f);
    const float velocity[4] = {10.0f, 0.0f, 0.0f, 1.0f}, spin[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    PlatformSetBodyVelocity(carrier->GetMainBody(), velocity, spin);
    plate->PostUpdate();
    TBVector v, w;
    bcBodyGetVelocity(plate->GetMainBody(), v, BBODYSPACE_WORLD);
    bcBodyGetAngularVelocity(plate->GetMainBody(), w, BBODYSPACE_WORLD);
    // (100, 0, 0) x (0, 1, 0) = (0, 0, 100)
    EXPECT_NEAR(v[0], 10.0f, 1e-4f);
    EXPECT_NEAR(v[2], 100.0f, 1e-4f);
    EXPECT_NEAR(w[1], 1.0f, 1e-4f);
}

TEST_F(RevRollPlates, ACarriedPlatesBodyStaysWithItsPlatformUnderGravity)
{
    // A still platform 200 below and its plate (a dynamic body) in a simulation with gravity: a second of
    // frames, each the simulation's step and then the plate's copy of the platform's motion. The plate's
    // body must stay where the plate is, not fall away under it.
    auto* carrier = PlaceProp<CPropRevRollPlatform>(NewClass<CECRevRollPlatform>());
    carrier->fTransform->SetPosition(0.0f, -200.0f, 0.0f);
    Name(carrier);
    CPropRevRollPlate* plate = Plate(false, carrier);
    _TBBody* body = plate->GetMainBody();
    ASSERT_TRUE(body && (body->flags & BBODYFLAG_MOVING));
    const float below[4] = {0.0f, -200.0f, 0.0f, 1.0f};
    bcBodySetPosition(carrier->GetMainBody(), below, BBODYPOSREF_ORIGIN, 0, 0);
    auto* node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    _TBSimulation* sim = &node->fSimulation;
    ASSERT_NE(bcSimulationCreate(sim, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
    node->fCreated = true;
    bcSimulationSetMethod(sim, BSIMMETHOD_RESPONSES, 1.0f, 1.0f, 0.05f, 1.0f / 240.0f);
    const float gravity[4] = {0.0f, -980.0f, 0.0f, 1.0f};
    bcSimulationSetGravity(sim, gravity);
    bcSimulationAddBody(sim, carrier->GetMainBody(), nullptr, nullptr);
    bcSimulationAddBody(sim, body, nullptr, nullptr);
    for (int frame = 0; frame < 60; frame++) {
        bcSimulationStep(sim, 1.0f / 60.0f, int(0x80000000), int(sim->solverFlags), 0);
        plate->PostUpdate();
    }
    TBVector at;
    bcBodyGetPosition(body, at, BBODYPOSREF_ORIGIN);
    EXPECT_NEAR(at[1], 0.0f, 0.5f) << "fallen away from the plate";
    bcSimulationRemoveBody(sim, body);
    bcSimulationRemoveBody(sim, carrier->GetMainBody());
    bcSimulationDelete(sim);
    node->fCreated = false;
    delete node;
}

TEST_F(RevRollPlates, TheRecordHoldsTheParentAndLoadingForgetsTheWheel)
{
    CPropRevRollPlate* plate = Plate(true);
    Run(plate, 1, 1.0f / 60.0f);
    ASSERT_NE(plate->m_pWheelNode, nullptr);
    char buffer[16] = {};
    char* cursor = buffer;
    EXPECT_EQ(plate->SaveNode(&cursor), 1);
    EXPECT_EQ(cursor - buffer, 4);
    cursor = buffer;
    plate->LoadNode(&cursor);
    EXPECT_EQ(cursor - buffer, 4);
    EXPECT_EQ(plate->m_pWheelNode, nullptr);
}

}   // namespace
