// The engine's players read from world scripts: the first-person player's
// jump window, landing actions, view limits, flight and jump channel; the
// third-person player's clip weights; the roller ball's push.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bActor/bAnimTree.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFController.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "TestSchema/fEntityClasses.h"
#include "bMaths/bMathsVector.h"
#include "feCore/fEngineClasses.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodePlayers.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/frNodeFactories.h"
#include "frSchemaTestSupport.h"
#include "frWorldTestEnv.h"
#include "worldscript/worldscriptProps.h"
#include "worldscript/worldscriptRooms.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// Channels of the fixture's pad.
enum { kLookX, kLookY, kJump, kChannels };

WsNodeRecord ClassRecord(WsNodeRecord record, const char* className, const WsValues& values)
{
    WsEntityClass entityClass;
    std::string error;
    EXPECT_TRUE(wsClassRecord(wsTestSchema, className, 1, values, &entityClass, &error)) << error;
    record.entityClass = entityClass;
    return record;
}

// A simulation object at the point with the body (and its values), carrying the class (none: no class).
WsNodeRecord ObjectRecord(const std::string& name, const char* className, const WsValues& values, const char* body,
                          const WsValues& bodyValues, float x, float y, float z, bool moving = true)
{
    WsSimulationObject object;
    object.prop.node.node.transform = WsPlacement{{x, y, z}, {1, 1, 1}, {0, 0, 0, 1}};
    object.prop.node.node.isStatic = !moving;
    WsEntityClass bodyClass;
    std::string error;
    EXPECT_TRUE(wsClassRecord(wsTestSchema, body, 1, bodyValues, &bodyClass, &error)) << error;
    object.entityClass = bodyClass;
    WsTokens data;
    wsSimulationObject(&data, object);
    WsNodeRecord record = Record("simulation_object", name, data);
    return className ? ClassRecord(record, className, values) : record;
}

// A moving box of edge 20 at the point, carrying the player's class.
WsNodeRecord PlayerRecord(const std::string& name, const char* className, const WsValues& values, float x = 0,
                          float y = 0, float z = 0)
{
    return ObjectRecord(name, className, values, "SimBodyBox", {{"fSize", {20.0, 20.0, 20.0}}}, x, y, z);
}

WsNodeRecord SimulationRecord(std::vector<WsNodeRecord> children)
{
    WsTokens data;
    wsSimulation(&data, WsSimulation());
    return Record("simulation", "Sim", data, std::move(children));
}

WsNodeRecord PadRecord()
{
    WsController pad;
    for (const char* name : {"LookX", "LookY", "Jump"}) {
        WsChannel channel;
        channel.name = name;
        pad.channels.push_back(channel);
    }
    pad.sticks[1] = WsStick{kLookX, kLookY, 0.0f};
    WsTokens data;
    wsController(&data, pad);
    return Record("controller", "Pad", data);
}

class Players : public WorldScriptTest {
protected:
    void SetUp() override
    {
        WorldScriptTest::SetUp();
        feRegisterEngineClasses();   // controllers are made by class name
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        gSchemaLog.clear();
    }
    void TearDown() override
    {
        fCurrentCamera = nullptr;
        world->Free();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        WorldNodeTest::TearDown();
    }

    // Parses the world; the pad's controller at rest.
    void Load(std::vector<WsNodeRecord> nodes)
    {
        nodes.push_back(PadRecord());
        ASSERT_EQ(Parse(OneSectorWorld(std::move(nodes))), 1) << log;
        auto* node = dynamic_cast<CFWorldNodeController*>(Node("Pad"));
        ASSERT_NE(node, nullptr);
        pad = node->fController;
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(pad->fChannelCount, int(kChannels));
    }
    void Set(int channel, float fraction, int pressed = 0)
    {
        pad->fChannels[channel]->value = int(std::lround(fraction * pad->fChannels[channel]->fullScale));
        pad->fChannels[channel]->pressed = pressed;
    }
    void Walk(float strength, float angle = 0.0f)
    {
        pad->fSticks[FINPUTSTICK_0].strength = strength;
        pad->fSticks[FINPUTSTICK_0].angle = angle;
    }
    int Logged(const std::string& entry) const { return int(std::count(gSchemaLog.begin(), gSchemaLog.end(), entry)); }

    CFController* pad = nullptr;
};

// ------------------------------------------------------------------ first person

class FirstPersonJumps : public Players {
protected:
    void Load()
    {
        Players::Load({SimulationRecord({PlayerRecord("Player", "DefaultVuntoPlayer1stPerson",
                                                      {{"fController", "Pad"},
                                                       {"fJumpChannel", int(kJump)},
                                                       {"fJumpActions", std::vector<WsAction>{LogAction("jump")}},
                                                       {"fLandingActions", std::vector<WsAction>{LogAction("land")}}})})});
        player = dynamic_cast<CFWorldNodePlayer1stPerson*>(Node("Player"));
        ASSERT_NE(player, nullptr) << "the class's default node";
        body = frPlayerMovingBody(player);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->simulation, nullptr);
        ground.collision.normal[1] = 1.0f;
    }
    void TearDown() override
    {
        if (body)
            body->mainContact = nullptr;
        Players::TearDown();
    }
    // One update standing on the ground (a support contact facing up) or in the air.
    void Step(bool onGround, bool jump = false)
    {
        body->mainContact = onGround ? &ground : nullptr;
        body->state &= ~BBODYSTATE_CONTACT;
        Set(kJump, jump ? 1.0f : 0.0f, jump ? 1 : 0);
        player->Update();
        player->GetSafeTransform()->CopyValuesFrom(player->fNextTransform);   // as the end of update does
    }

    CFWorldNodePlayer1stPerson* player = nullptr;
    _TBBody* body = nullptr;
    _TBSimulationContact ground{};
};

// The log entry of the test schema's action.
std::string Entry(const char* tag) { return tag; }

TEST_F(FirstPersonJumps, AfterLeavingTheGroundAJumpMayStartInTheFirstSevenUpdatesOnly)
{
    Load();
    for (int airUpdate = 1; airUpdate <= 9; airUpdate++) {
        gSchemaLog.clear();
        Step(true);
        EXPECT_EQ(player->fJumpWindow, FPLAYER_JUMPWINDOW);
        for (int i = 1; i < airUpdate; i++)
            Step(false);
        Step(false, true);
        const bool jumped = airUpdate <= 7;
        EXPECT_EQ(player->fJumping, jumped ? 1 : 0) << airUpdate;
        EXPECT_EQ(Logged(Entry("jump")), jumped ? 1 : 0) << airUpdate;
        // Back on the ground: a jump always lands; a fall of 7 updates or more does too.
        gSchemaLog.clear();
        Step(true);
        EXPECT_EQ(Logged(Entry("land")), jumped || airUpdate >= 7 ? 1 : 0) << airUpdate;
        EXPECT_EQ(player->fJumping, 0);
    }
}

TEST_F(FirstPersonJumps, FallsLandOnlyAfterSevenUpdatesInTheAirAndAJumpLandsAtTheNextContact)
{
    Load();
    const struct {
        int airUpdates;
        int landings;
    } falls[] = {{1, 0}, {6, 0}, {7, 1}, {30, 1}};
    for (const auto& fall : falls) {
        Step(true);
        gSchemaLog.clear();
        for (int i = 0; i < fall.airUpdates; i++)
            Step(false);
        Step(true);
        EXPECT_EQ(Logged(Entry("land")), fall.landings) << fall.airUpdates;
    }
    // A jump from the ground: the upward impulse, then the landing at the first contact.
    Step(true);
    gSchemaLog.clear();
    Step(true, true);
    EXPECT_EQ(Logged(Entry("jump")), 1);
    EXPECT_EQ(player->fJumpWindow, 0);
    EXPECT_GT(body->velocity[1], 0.0f);
    Step(true);
    EXPECT_EQ(Logged(Entry("land")), 1);
    EXPECT_EQ(body->velocity[1], 0.0f) << "a landing jump stops rising";
    // A resting body without a support contact stands too.
    Step(false);
    body->state |= BBODYSTATE_CONTACT;
    player->Update();
    EXPECT_EQ(player->fJumpWindow, FPLAYER_JUMPWINDOW);
}

TEST_F(FirstPersonJumps, AJumpChannelOutsideTheControllersChannelsNeverJumps)
{
    Load();
    auto* e = dynamic_cast<CECDefaultVuntoPlayer1stPerson*>(player->fEntityClass);
    ASSERT_NE(e, nullptr);
    for (int channel : {-1, int(kChannels), 1000, int(kJump)}) {
        e->fJumpChannel = channel;
        Step(true, true);
        const bool jumps = channel == kJump;
        EXPECT_EQ(player->fJumping, jumps ? 1 : 0) << channel;
        EXPECT_EQ(Logged(Entry("jump")), jumps ? 1 : 0) << channel;
    }
}

TEST_F(FirstPersonJumps, ThePitchHoldsAtStraightUpOrDownAndTheYawWrapsThroughZero)
{
    Load();
    // 360 degrees a second: 6 degrees an update at full deflection.
    Set(kLookY, -1.0f);
    for (int i = 0; i < 30; i++)
        Step(true);
    EXPECT_FLOAT_EQ(player->fPitch, BM_PI / 2.0f);
    Set(kLookY, 1.0f);
    for (int i = 0; i < 60; i++)
        Step(true);
    EXPECT_FLOAT_EQ(player->fPitch, -BM_PI / 2.0f);
    Set(kLookY, 0.0f);

    // From a view turned 1 degree short of a whole turn, 6 degrees more give 5.
    player->fPitch = 0.0f;
    player->GetSafeTransform()->SetOrientation_YXZ(0.0f, -BM_PI / 180.0f, 0.0f);
    Set(kLookX, -1.0f);
    Step(true);
    EXPECT_NEAR(player->fYaw, 5.0f * BM_PI / 180.0f, 1e-4f);
    Set(kLookX, 1.0f);
    player->GetSafeTransform()->SetOrientation_YXZ(0.0f, 3.0f * BM_PI / 180.0f, 0.0f);
    Step(true);
    EXPECT_NEAR(player->fYaw, 2.0f * BM_PI - 3.0f * BM_PI / 180.0f, 1e-4f);
}

// A ledge (its top at height 0, reaching z = -100) over a floor 200 lower;
// the player, a ball of radius 10 that does not turn, stands on the ledge
// 40 from its edge and walks off it along -z at 100 units a second. Its
// jump impulse of 5 gives its unit mass 300 units a second upwards.
class LedgeWalk : public Players {
protected:
    void Load()
    {
        const WsValues fixed = {{"fDynamic", 0}};
        WsValues ledge = fixed, floor = fixed;
        ledge.push_back({"fSize", {200.0, 100.0, 200.0}});
        floor.push_back({"fSize", {1000.0, 100.0, 1000.0}});
        Players::Load({SimulationRecord(
            {ObjectRecord("Ledge", nullptr, {}, "SimBodyBox", ledge, 0, -50, 0, false),
             ObjectRecord("Floor", nullptr, {}, "SimBodyBox", floor, 0, -250, 0, false),
             ObjectRecord("Player", "DefaultVuntoPlayer1stPerson",
                          {{"fController", "Pad"},
                           {"fJumpChannel", int(kJump)},
                           {"fJumpImpulse", 5.0},
                           {"fJumpActions", std::vector<WsAction>{LogAction("jump")}},
                           {"fLandingActions", std::vector<WsAction>{LogAction("land")}}},
                          "SimBodySphere", {{"fRadius", 10.0}, {"fNoRotation", 1}}, 0, 10, -60)})});
        player = dynamic_cast<CFWorldNodePlayer1stPerson*>(Node("Player"));
        ASSERT_NE(player, nullptr);
    }
    // One frame as the world runs it: the player's update and post-update, then the
    // sector's end of update (the simulation's step and the objects' pull).
    void Frame(bool jump = false)
    {
        Set(kJump, jump ? 1.0f : 0.0f, jump ? 1 : 0);
        bFlipCount++;
        player->Update();
        player->PostUpdate();
        world->fGlobalSector->EndUpdate();
    }
    float Height() const { return player->GetSafeTransform()->fPosition[1]; }

    CFWorldNodePlayer1stPerson* player = nullptr;
    // Stands on the ledge, then walks until it has been in the air for the updates; its height then.
    float WalkOff(int airUpdates)
    {
        for (int frame = 0; frame < 30; frame++)
            Frame();
        EXPECT_EQ(player->fJumpWindow, FPLAYER_JUMPWINDOW) << "standing on the ledge";
        standing = Height();
        gSchemaLog.clear();
        Walk(1.0f);
        int air = 0;
        for (int frame = 0; frame < 120 && air < airUpdates; frame++) {
            Frame();
            air = player->fJumpWindow < FPLAYER_JUMPWINDOW ? air + 1 : 0;
        }
        EXPECT_EQ(air, airUpdates) << "off the ledge";
        EXPECT_LT(player->GetSafeTransform()->fPosition[2], -100.0f);
        Walk(0.0f);
        return Height();
    }
    // Runs until the landing actions ran, at most four seconds.
    void Land()
    {
        for (int frame = 0; frame < 240 && !Logged("land"); frame++)
            Frame();
    }

    float standing = 0.0f;
};

TEST_F(LedgeWalk, APlayerWalkingOffALedgeMayJumpInTheAirAndLandsBelow)
{
    Load();
    WalkOff(3);
    // Three updates in the air: the jump still starts, and rises.
    Frame(true);
    EXPECT_EQ(player->fJumping, 1);
    EXPECT_EQ(Logged("jump"), 1);
    const float launched = Height();
    for (int frame = 0; frame < 5; frame++)
        Frame();
    EXPECT_GT(Height(), launched);
    EXPECT_GT(Height(), standing - 20.0f);
    // It comes down on the floor below and lands there once.
    Land();
    EXPECT_EQ(Logged("land"), 1);
    EXPECT_EQ(player->fJumping, 0);
    EXPECT_NEAR(Height(), -190.0f, 5.0f) << "on the floor, its radius up";
}

TEST_F(LedgeWalk, EightUpdatesInTheAirAreTooLateToJumpAndTheFallLands)
{
    Load();
    const float falling = WalkOff(7);
    Frame(true);
    EXPECT_EQ(player->fJumping, 0);
    EXPECT_EQ(Logged("jump"), 0);
    EXPECT_LT(Height(), falling);
    Land();
    EXPECT_EQ(Logged("land"), 1) << "a fall of more than seven updates lands";
    EXPECT_NEAR(Height(), -190.0f, 5.0f);
}

TEST_F(Players, AFirstPersonPlayerInNoSimulationFliesAlongItsView)
{
    Load({PlayerRecord("Flyer", "DefaultVuntoPlayer1stPerson", {{"fController", "Pad"}, {"fMoveSpeed", 50.0}})});
    auto* flyer = dynamic_cast<CFWorldNodePlayer1stPerson*>(Node("Flyer"));
    ASSERT_NE(flyer, nullptr);
    ASSERT_EQ(flyer->fGetSimulation(), nullptr);
    // Looked up by 30 degrees, half a push: 25 units a sixtieth along minus the view's forward axis.
    flyer->GetSafeTransform()->SetOrientation_YXZ(-BM_PI / 6.0f, 0.0f, 0.0f);
    Walk(0.5f);
    flyer->Update();
    const float* v = static_cast<CFMovingTransform*>(flyer->GetSafeTransform())->fVelocity;
    TBVector forward;
    flyer->fNextTransform->GetForwardVector(forward);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(v[i], -25.0f * forward[i], 1e-3f) << i;
    EXPECT_NEAR(std::fabs(v[1]), 12.5f, 1e-3f) << "sin 30 degrees of 25";
    EXPECT_NEAR(std::fabs(v[2]), 25.0f * std::sqrt(3.0f) / 2.0f, 1e-3f);
}

// ------------------------------------------------------------------ third person

TEST_F(Players, ThirdPersonClipWeightsFollowTheSticksStrength)
{
    Load({PlayerRecord("Hero", "DefaultVuntoPlayer3rdPerson", {{"fController", "Pad"}})});
    auto* hero = dynamic_cast<CFWorldNodePlayer3rdPerson*>(Node("Hero"));
    ASSERT_NE(hero, nullptr);
    hero->Update();   // no actor animations: no tree nodes, nothing happens
    _TBAnimTreeNode state{}, idle{}, walk{}, run{};
    hero->fStateNode = &state;
    hero->fIdleNode = &idle;
    hero->fWalkNode = &walk;
    hero->fRunNode = &run;
    const struct {
        float strength;
        float idle, walk, run;
    } cases[] = {{0.0f, 1.0f, 0.0f, 0.0f},
                 {0.25f, 0.5f, 0.5f, 0.0f},
                 {0.5f, 0.0f, 1.0f, 0.0f},
                 {0.75f, 0.0f, 0.5f, 0.5f},
                 {1.0f, 0.0f, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        Walk(c.strength);
        hero->Update();
        EXPECT_FLOAT_EQ(idle.target, c.idle) << c.strength;
        EXPECT_FLOAT_EQ(walk.target, c.walk) << c.strength;
        EXPECT_FLOAT_EQ(run.target, c.run) << c.strength;
    }
    // The idle clip blends over a tenth of a second, the others over a fifth (rates per sixtieth).
    idle.weight = walk.weight = run.weight = 0.0f;
    Walk(0.25f);
    hero->Update();
    EXPECT_FLOAT_EQ(idle.rate, 0.5f / 6.0f);
    EXPECT_FLOAT_EQ(walk.rate, 0.5f / 12.0f);
    // A clip the actor lacks is skipped.
    hero->fRunNode = nullptr;
    Walk(1.0f);
    hero->Update();
    EXPECT_FLOAT_EQ(walk.target, 0.0f);
    hero->fStateNode = hero->fIdleNode = hero->fWalkNode = nullptr;
}

TEST_F(Players, AThirdPersonPlayersActorClientThatOutlivesItCallsNothingBack)
{
    Load({PlayerRecord("Hero", "DefaultVuntoPlayer3rdPerson", {{"fController", "Pad"}})});
    auto* hero = dynamic_cast<CFWorldNodePlayer3rdPerson*>(Node("Hero"));
    ASSERT_NE(hero, nullptr);
    char name[] = "hero.act";
    CFActorResource* actor = hero->CreateActorResource(0, name);
    EXPECT_EQ(actor->fCallback, &CFWorldNodePlayer3rdPerson::ActorResourceCallback);
    EXPECT_EQ(actor->fUserData, hero);
    // The node holds the client; a copy sharing it holds it too.
    hero->fActorResource = actor;
    actor->AddRef();
    hero->Delete();
    EXPECT_EQ(actor->fCallback, nullptr) << "the client would call into the freed node";
    actor->Release();
}

// ------------------------------------------------------------------ roller ball

class RollerBalls : public Players {
protected:
    void Load()
    {
        world->SetCameraContext(new ("File", 0, BALLOC_ENGINE) CFCameraContext("CFCameraContext"));
        WsCamera camera;
        camera.node.node.transform = WsPlacement{{0, 500, -500}, {1, 1, 1}, {0, 0, 0, 1}};
        WsTokens cameraData;
        wsCamera(&cameraData, camera);
        Players::Load({Record("camera", "Eye", cameraData),
                       SimulationRecord({PlayerRecord("Ball", "VaziRollerBall", {{"fController", "Pad"}})})});
        ball = dynamic_cast<CFWorldNodeRollerBall*>(Node("Ball"));
        ASSERT_NE(ball, nullptr);
        body = frPlayerMovingBody(ball);
        ASSERT_NE(body, nullptr);
        eye = dynamic_cast<CFWorldNodeCamera*>(Node("Eye"));
        ASSERT_NE(eye, nullptr);
        ASSERT_NE(eye->fCamera->GetTransform(), nullptr);
    }
    // The force the ball's body gathers from one update.
    void Push(float* force)
    {
        bmVectorZero(body->force);
        ball->Update();
        bmVectorCopy(force, body->force);
    }

    CFWorldNodeRollerBall* ball = nullptr;
    CFWorldNodeCamera* eye = nullptr;
    _TBBody* body = nullptr;
};

TEST_F(RollerBalls, TheBallIsPushedAlongTheCamerasHeadingAboveATenthOfFullPush)
{
    Load();
    fCurrentCamera = nullptr;
    TBVector force;
    Walk(1.0f);
    Push(force);
    EXPECT_EQ(bmVectorLen(force), 0.0f) << "no camera, no push";

    fCurrentCamera = eye->fCamera;
    // The camera turned a quarter turn: the push of 100 lies along minus its forward axis.
    eye->fCamera->GetTransform()->SetOrientation_XYZ(0.0f, BM_PI / 2.0f, 0.0f);
    TBVector forward;
    eye->fCamera->GetTransform()->GetForwardVector(forward);
    Push(force);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(force[i], -100.0f * forward[i], 1e-3f) << i;
    // Half a push pushes half as hard; the stick's half turn pushes the other way.
    Walk(0.5f, BM_PI);
    Push(force);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(force[i], 50.0f * forward[i], 1e-3f) << i;

    const struct {
        float factor, strength;
        bool pushes;
    } cases[] = {{0.05f, 1.0f, false}, {1.0f, 0.1f, false}, {1.0f, 0.11f, true}, {0.2f, 1.0f, true}};
    for (const auto& c : cases) {
        ball->SetSpeedFactor(c.factor);
        Walk(c.strength);
        Push(force);
        EXPECT_EQ(bmVectorLen(force) > 0.0f, c.pushes) << c.factor << " " << c.strength;
    }
    // Switched off, or handed a controller at rest, it is not pushed.
    ball->SetSpeedFactor(1.0f);
    Walk(1.0f);
    ball->EnableController(0);
    Push(force);
    EXPECT_EQ(bmVectorLen(force), 0.0f);
    ball->EnableController(1);
    CFController still;
    ball->SetOverrideController(&still);
    Push(force);
    EXPECT_EQ(bmVectorLen(force), 0.0f);
    ball->SetOverrideController(nullptr);
    Push(force);
    EXPECT_GT(bmVectorLen(force), 0.0f);
}

TEST_F(Players, EachRegisteredFactoryMakesItsNode)
{
    // Constructors only: the nodes ask to be updated every frame.
    CFWorldNode* nodes[] = {NodeFactory_CFWorldNodePlayer1stPerson(), NodeFactory_CFWorldNodePlayer3rdPerson(),
                            NodeFactory_CFWorldNodeRollerBall()};
    EXPECT_NE(dynamic_cast<CFWorldNodePlayer1stPerson*>(nodes[0]), nullptr);
    EXPECT_NE(dynamic_cast<CFWorldNodePlayer3rdPerson*>(nodes[1]), nullptr);
    EXPECT_NE(dynamic_cast<CFWorldNodeRollerBall*>(nodes[2]), nullptr);
    for (CFWorldNode* node : nodes) {
        EXPECT_TRUE(node->fPollingFlags & FNODEPOLL_UPDATE);
        delete node;
    }
}

}   // namespace
