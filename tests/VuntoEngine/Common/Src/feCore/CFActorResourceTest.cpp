// Actor resources: loading from tool-built packages, levels of detail and
// their hysteresis, animation spread over far levels with its root motion,
// preparation at most once a frame, the passes and alpha, node handles and
// node transforms across unloads and reloads, and replication.
#include <cmath>

#include "bDisplay/bView.h"
#include "bMaths/bMathsVector.h"
#include "feActorTestEnv.h"
#include "feCore/CFCamera.h"

namespace {

using ActorResource = feActorTestEnv;

// Follows one resource through construction, load and unload. What belongs to the package (the
// instance and the pass bits) comes and goes with it, while the transform belongs to the resource
// and outlives the unload.
TEST_F(ActorResource, LoadsWithItsPackageAndKeepsItsSettingsAcrossUnloads)
{
    StandardPackages();
    auto* hero = Register(Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM));
    // FACTOR_OWNTRANSFORM gives the resource a transform at construction, before any package is
    // loaded; a resource made with flags 0 has none, which the node transform test relies on.
    ASSERT_NE(hero->fTransform, nullptr);
    EXPECT_TRUE(hero->fTransform->fFlags & FTRANSFORM_MOVING);
    EXPECT_TRUE(hero->fActorFlags & FACTOR_FIRSTPREP);
    EXPECT_EQ(hero->fInstance, nullptr);
    Load("actors");
    ASSERT_TRUE(hero->fIsLoaded());
    ASSERT_NE(hero->fInstance, nullptr);
    EXPECT_EQ(hero->fInstance->userData, hero);
    EXPECT_EQ(hero->fInstance->visibility, 0);
    EXPECT_EQ(hero->fInstance->renderMode[0], BACTRENDERMODE_NORMAL);
    EXPECT_TRUE(hero->fActorFlags & FACTOR_SOLIDPASS);
    EXPECT_FALSE(hero->fActorFlags & (FACTOR_CKEYPASS | FACTOR_ALPHAPASS));
    const uint32_t state = FACTOR_FIRSTPREP | FACTOR_POSITIONDIRTY | FACTOR_NODESDIRTY;
    // Compared with the whole mask because a plain truth test of the AND would pass with just one
    // of the three bits set.
    EXPECT_EQ(hero->fActorFlags & state, state);
    Unload("actors");
    EXPECT_FALSE(hero->fIsLoaded());
    EXPECT_EQ(hero->fInstance, nullptr);
    EXPECT_FALSE(hero->fActorFlags & FACTOR_SOLIDPASS);
    EXPECT_NE(hero->fTransform, nullptr) << "the transform stays";
}

TEST_F(ActorResource, AnActorMissingFromItsPackageLeavesTheClientUnloaded)
{
    StandardPackages();
    // The name is not in the package, so the load finds nothing for this client. The calls below
    // must then cope with a null instance, and a node handle can still be asked for, though it
    // yields no node information.
    auto* absent = Register(Make<CFActorResource>("nobody.act", 4, 0));
    Load("actors");
    EXPECT_FALSE(absent->fIsLoaded());
    EXPECT_EQ(absent->fInstance, nullptr);
    absent->Update(1.0f);   // nothing to update, nothing read
    absent->RenderSolidPass();
    EXPECT_EQ(absent->GetNodeInfo(absent->GetNewNodeInstancePtr(Crc("hand")), nullptr, nullptr, nullptr), 0);
}

// A level value above one is a distance and is stored squared, so 30 becomes 900 and can be
// compared with a squared distance without a square root. Values of one or less are screen sizes
// and stay as given: 1 and 0.25 are unchanged.
TEST_F(ActorResource, LevelValuesAreKeptSquaredAboveOne)
{
    auto* hero = Make<CFActorResource>("hero.act", 4, 0);
    EXPECT_EQ(hero->AddLevelOfDetail("hero.act", 0.0f), 1);
    EXPECT_EQ(hero->AddLevelOfDetail("hero_lod1.act", 30.0f), 1);
    EXPECT_EQ(hero->AddLevelOfDetail("hero_lod2.act", 1.0f), 1);
    EXPECT_EQ(hero->AddLevelOfDetail("hero_lod3.act", 0.25f), 1);
    EXPECT_EQ(hero->fLevelValues[1], 900.0f);
    EXPECT_EQ(hero->fLevelValues[2], 1.0f);
    EXPECT_EQ(hero->fLevelValues[3], 0.25f);
    EXPECT_EQ(hero->fLevelCrcs[1], Crc("hero_lod1.act"));
    // This is the fifth level and fills the table. The next call must return 0, leave the count at
    // 5 and log the refused name.
    EXPECT_EQ(hero->AddLevelOfDetail("a", 2.0f), 1);
    EXPECT_EQ(hero->AddLevelOfDetail("b", 3.0f), 0) << "a sixth level has no room";
    EXPECT_EQ(hero->fLevelCount, 5);
    EXPECT_NE(log.find("'b' refused"), std::string::npos);
    hero->Release();
}

// Level 1 starts at 30 units, kept as 900. A new choice is made once the squared distance has
// moved more than 50 from the one at the last decision, so an actor near the threshold does not
// flicker between levels.
TEST_F(ActorResource, TheDistanceRuleChoosesWithHysteresis)
{
    StandardPackages();
    auto* hero = Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM);
    hero->AddLevelOfDetail("hero.act", 0.0f);
    hero->AddLevelOfDetail("hero_lod1.act", 30.0f);
    Register(hero);
    Load("actors");
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    fCurrentCamera = &camera;
    // The steps depend on their order, since each starts from the decision left by the one before.
    // At 29.9 the square is 894, already under 900, but it is 36 from 930.25 and level 1 stays; at
    // 29.0 the square is 841, 89 away, so the rule is asked again and picks level 0.
    const struct {
        float distance;
        int level;
    } steps[] = {{10.0f, 0}, {30.5f, 1} /* 930.25 */, {30.2f, 1} /* 912, within 50 of the last decision */,
                 {29.9f, 1} /* 894, still within 50 of 930 */, {29.0f, 0} /* 841 */, {29.5f, 0} /* 870 */};
    for (const auto& step : steps) {
        // The actor stays at the origin and the camera backs away along z, so the distance between
        // them is exactly the step's.
        camera.fTransform->SetPosition(0.0f, 0.0f, -step.distance);
        Frame(hero);
        EXPECT_EQ(hero->fCurrentLevel, step.level) << "at " << step.distance;
    }
    EXPECT_EQ(hero->fInstance->actor, hero->fLevelActors[0]);
    // The camera is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    fCurrentCamera = nullptr;
}

// Returns its context as the level, so the number passed to SetLevelOfDetailChooser decides the
// result.
int ChooseLevelOne(CFActorResource*, unsigned int context) { return int(context); }

TEST_F(ActorResource, AChooserReplacesTheDistanceRuleAndTheCallbackHearsTheSwitch)
{
    StandardPackages();
    auto* hero = Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM);
    hero->AddLevelOfDetail("hero.act", 0.0f);
    // This threshold is so far out that the distance rule could not pick level 1 here; reaching it
    // proves that the chooser was asked instead.
    hero->AddLevelOfDetail("hero_lod1.act", 1000000.0f);
    // Static so that the lambda can use it without a capture, which it needs in order to convert
    // to a plain function pointer. It is cleared first because its contents would survive into a
    // repeated run of the test.
    static std::vector<std::pair<int, int>> switches;
    switches.clear();
    hero->SetLevelOfDetailCallback([](CFActorResource*, int now, int was, unsigned int) { switches.push_back({now, was}); },
                                   0);
    hero->SetLevelOfDetailChooser(ChooseLevelOne, 1);
    Register(hero);
    Load("actors");
    Frame(hero);
    EXPECT_EQ(hero->fCurrentLevel, 1) << "the far distance is never asked";
    EXPECT_EQ(hero->fInstance->actor, hero->fLevelActors[1]);
    // One switch gives one call, with the new level first and the old one second.
    EXPECT_EQ(switches, (std::vector<std::pair<int, int>>{{1, 0}}));
}

// The hero's file gives its radius, sqrt(10^2 + 10^2 + 1) (the bounds'
// farthest corner from the origin); "bare" gives none (0) and has bounds from
// 0 to 20 across, whose centre lies 10 from each corner in x: the same size.
// At 90 degrees the screen size is radius / (distance x sin 45).
TEST_F(ActorResource, ScreenSizeLevelsUseTheActorsRadiusOrItsBounds)
{
    ActrSource bare = Model(10.0f);
    bare.radius = 0.0f;
    bare.bounds[0] = 0.0f;
    bare.bounds[1] = 20.0f;
    AddPackage("bare", {Actor("bare.act", bare), Actor("bare_lod1.act", Model(6.0f))});
    StandardPackages();
    const float radius = std::sqrt(201.0f);
    // The distance at which the screen size is exactly 0.25: 14.177 / (0.25 x 0.7071) is about
    // 80.2. Two units nearer the size is about 0.256, which keeps level 0; two units farther it is
    // about 0.244, which gives level 1.
    const float edge = radius / (0.25f * std::sqrt(0.5f));
    for (const char* package : {"actors", "bare"}) {
        SCOPED_TRACE(package);
        const std::string name = package == std::string("bare") ? "bare" : "hero";
        // The first constructor argument is the package's CRC, which differs between the two
        // rounds.
        auto* model = new ("File", 0, BALLOC_ENGINE)
            CFActorResource(Crc(package), (name + ".act").c_str(), 4, int(FACTOR_OWNTRANSFORM));
        model->AddLevelOfDetail((name + ".act").c_str(), 0.0f);
        model->AddLevelOfDetail((name + "_lod1.act").c_str(), 0.25f);
        Register(model);
        Load(package);
        ASSERT_NE(model->fInstance, nullptr);
        // The bare actor's file holds radius 0, so this also shows that the loaded actor has had
        // its radius filled in from the bounds.
        EXPECT_NEAR(model->fInstance->actor->radius, radius, 1e-4f);
        // The view angle enters the screen size through the sine of its half, so it has to be set
        // before the levels are asked for; 90 degrees gives the sin 45 used in the edge.
        bdSetFOV(BM_HALFPI, 0.0f);
        // GetLevelOfDetailByDist takes a squared distance, hence the products.
        EXPECT_EQ(model->GetLevelOfDetailByDist((edge - 2.0f) * (edge - 2.0f)), 0);
        EXPECT_EQ(model->GetLevelOfDetailByDist((edge + 2.0f) * (edge + 2.0f)), 1);
        EXPECT_EQ(model->GetLevelOfDetailByDist(0.0f), 0) << "no size at the camera itself";
    }
}

// A level can be used if it is loaded and its nodes match those of level 0, because the instance's
// nodes are kept when the actor under it is switched. A refused request returns 0 and leaves the
// current level alone.
TEST_F(ActorResource, LevelsOfAnotherNodeLayoutAreRefused)
{
    StandardPackages();
    auto* hero = Make<CFActorResource>("hero.act", 4, 0);
    hero->AddLevelOfDetail("hero.act", 0.0f);
    hero->AddLevelOfDetail("other.act", 10.0f);
    hero->AddLevelOfDetail("nothing.act", 20.0f);
    Register(hero);
    Load("actors");
    EXPECT_EQ(hero->SetLevelOfDetail(1), 0);
    EXPECT_NE(log.find("level 1 refused"), std::string::npos) << log;
    EXPECT_EQ(hero->SetLevelOfDetail(2), 0) << "not loaded";
    // Three levels were added, so index 5 is out of range.
    EXPECT_EQ(hero->SetLevelOfDetail(5), 0);
    EXPECT_EQ(hero->SetLevelOfDetail(0), 1);
    EXPECT_EQ(hero->fCurrentLevel, 0);
}

// The level number is kept in the resource, not in the instance, so it survives the unload and the
// new instance is built on that level's actor. No frame runs here, so level 3 can come from
// nothing but the explicit call.
TEST_F(ActorResource, AReloadComesBackOnTheLevelInUse)
{
    StandardPackages();
    auto* hero = Make<CFActorResource>("hero.act", 4, 0);
    for (const char* name : {"hero.act", "hero_lod1.act", "hero_lod2.act", "hero_lod3.act"})
        hero->AddLevelOfDetail(name, 0.0f);
    Register(hero);
    Load("actors");
    ASSERT_EQ(hero->SetLevelOfDetail(3), 1);
    Unload("actors");
    EXPECT_EQ(hero->fCurrentLevel, 3);
    Load("actors");
    EXPECT_EQ(hero->fCurrentLevel, 3);
    EXPECT_EQ(hero->fInstance->actor, hero->fLevelActors[3]);
}

// The instance is built from level 0's actor. Without it the resource still counts as loaded and
// the other levels' actors are found, but there is no instance to move, draw or switch.
TEST_F(ActorResource, WithoutLevelZerosActorTheResourceLoadsWithoutAnInstance)
{
    StandardPackages();
    auto* hero = Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM);
    hero->AddLevelOfDetail("missing.act", 0.0f);
    hero->AddLevelOfDetail("hero_lod1.act", 30.0f);
    Register(hero);
    Load("actors");
    EXPECT_TRUE(hero->fIsLoaded());
    EXPECT_EQ(hero->fInstance, nullptr);
    EXPECT_NE(hero->fLevelActors[1], nullptr);
    // From here on each call meets a null instance. The two draw functions are called directly, in
    // place of RenderSolidPass and RenderAlphaPass, so they have to handle it themselves.
    Frame(hero);
    hero->PreparePosition();
    hero->fRenderSolid();
    hero->fRenderAlpha();
    EXPECT_EQ(hero->SetLevelOfDetail(1), 0);
    EXPECT_EQ(hero->FindNode(Crc("hand")), nullptr);
}

// At level 2 the animation is updated on every third frame. Each update advances it by the time
// skipped and spreads the resulting root motion over the three frames, so the actor moves smoothly
// although its pose changes less often.
TEST_F(ActorResource, FarLevelsAnimateEveryFewFramesWithTheTimeSkippedAndSpreadRootMotion)
{
    StandardPackages();
    auto* hero = Make<CFAnimatingActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM);
    for (const char* name : {"hero.act", "hero_lod1.act", "hero_lod2.act"})
        hero->AddLevelOfDetail(name, 0.0f);
    hero->SetLevelOfDetailChooser([](CFActorResource*, unsigned int) { return 2; }, 0);
    Register(hero);
    hero->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    hero->fTransform->fFlags |= FTRANSFORM_ROOTMOTION;
    Load("actors");
    Load("anims");
    Frame(hero);   // the first preparation
    ASSERT_EQ(hero->fCurrentLevel, 2);
    // The first preparation leaves this counter at a value from 0 to 4. Setting it to 2 makes the
    // next frame an update, so the sequence below starts at a known point.
    hero->fFramesSinceUpdate = 2;
    ASSERT_EQ(hero->PlayAnim(SegmentCrc("walk"), FANIMLOOP_LOOP, 0, 0.0f, 1.0f, 0.0f, nullptr), 1);
    auto* moving = static_cast<CFMovingTransform*>(hero->fTransform);
    std::vector<int> frames;
    std::vector<float> steps;
    for (int frame = 0; frame < 9; frame++) {
        Frame(hero);
        // The position in the animation is kept in 1/1024 of a frame, so the division gives whole
        // frames.
        frames.push_back(Current(hero)->frame / 1024);
        // Read before fDoMovement, which moves the transform by this displacement.
        steps.push_back(moving->fDisplacement[2]);
        moving->fDoMovement(1.0f, nullptr);
    }
    EXPECT_EQ(frames, (std::vector<int>{21, 21, 21, 24, 24, 24, 27, 27, 27}))
        << "the first update plays a frame; then every third frame with three frames' time";
    for (int frame = 0; frame < 3; frame++)
        EXPECT_NEAR(steps[size_t(frame)], 1.0f / 3.0f, 1e-4f) << "a third of one frame's motion, frame " << frame;
    for (int frame = 3; frame < 9; frame++)
        EXPECT_NEAR(steps[size_t(frame)], 1.0f, 1e-4f) << "a third of three frames' motion, frame " << frame;
    // Three frames of 1/3 and six frames of 1 add up to 7, so no motion is lost or counted twice
    // by the spreading.
    EXPECT_NEAR(moving->fPosition[2], 7.0f, 1e-3f);
}

// Prepared bits mark the work as done for the frame. While they are set, a later change of the
// transform is not picked up; the actor's last pass clears them, and the next preparation reads
// the transform again.
TEST_F(ActorResource, PreparationRunsAtMostOnceAFrame)
{
    StandardPackages();
    auto* hero = Register(Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM));
    Load("actors");
    hero->fTransform->SetPosition(1.0f, 2.0f, 3.0f);
    Frame(hero);
    EXPECT_FALSE(hero->fActorFlags & FACTOR_FIRSTPREP);
    // The starting count varies, so the test checks its range and not a fixed value.
    EXPECT_GE(hero->fFramesSinceUpdate, 0);
    EXPECT_LT(hero->fFramesSinceUpdate, 5);
    EXPECT_TRUE(hero->fActorFlags & FACTOR_NODESPREPARED);
    EXPECT_TRUE(hero->fActorFlags & FACTOR_NODESDIRTYALWAYS) << "a moving transform dirties every frame";
    hero->PreparePosition();
    EXPECT_EQ(hero->fInstance->objectMatrix[3][2], 3.0f);
    // Moved after the preparation: the matrix must keep x = 1 until the solid pass has cleared the
    // prepared bits, and then take 7.
    hero->fTransform->SetPosition(7.0f, 2.0f, 3.0f);
    hero->PreparePosition();
    EXPECT_EQ(hero->fInstance->objectMatrix[3][0], 1.0f) << "already prepared this frame";
    // The solid pass is the last one: it leaves the work for the next frame.
    hero->RenderSolidPass();
    EXPECT_FALSE(hero->fActorFlags & (FACTOR_NODESPREPARED | FACTOR_POSITIONPREPARED));
    hero->PreparePosition();
    EXPECT_EQ(hero->fInstance->objectMatrix[3][0], 7.0f);
    EXPECT_EQ(hero->fInstance->positionOrientation[3][0], 7.0f);
}

// With no pass bits set, the pass functions have nothing to draw, yet they still have to prepare
// the nodes, since others read node positions from the actor. They must also release the frame's
// preparation, or the next frame would keep the old position.
TEST_F(ActorResource, AnActorWithNoPassToDrawIsStillPreparedByItsPassesOnceAFrame)
{
    // A meshless actor: a root and a hand 5 along x.
    ActrSource meshless;
    // The second argument is the parent's index: -1 marks the root, and the hand below hangs from
    // node 0.
    meshless.nodes.push_back(Node("motion", -1));
    ActrNode hand = Node("hand", 0);
    hand.position = {{0, {5.0f, 0.0f, 0.0f}}};
    meshless.nodes.push_back(hand);
    meshless.bounds[0] = meshless.bounds[2] = -10.0f;
    meshless.bounds[1] = meshless.bounds[3] = 10.0f;
    AddPackage("actors", {Actor("hero.act", Model(10.0f)), Actor("ghost.act", meshless)});
    Publish(PackageSource::Loose);
    auto* ghost = Register(Make<CFActorResource>("ghost.act", 4, FACTOR_OWNTRANSFORM));
    Load("actors");
    ASSERT_FALSE(ghost->fActorFlags & (FACTOR_SOLIDPASS | FACTOR_CKEYPASS | FACTOR_ALPHAPASS));
    Frame(ghost);   // the first preparation, at the origin
    for (int frame = 1; frame <= 3; frame++) {
        const float x = 10.0f * float(frame);
        ghost->fTransform->SetPosition(x, 0.0f, 0.0f);
        Frame(ghost);
        ghost->RenderSolidPass();
        ghost->RenderCKeyPass();
        // Moved after its first pass: the later passes keep this frame's preparation.
        ghost->fTransform->SetPosition(x + 1000.0f, 0.0f, 0.0f);
        ghost->RenderAlphaPass();
        float at[4];
        ASSERT_EQ(ghost->GetNodeInfo(ghost->FindNode(Crc("hand")), at, nullptr, nullptr), 1);
        // In frame 2 the hand belongs at 20 + 5 = 25. A result of 15 would mean that nothing was
        // prepared this frame, and 1025 that the alpha pass prepared a second time after the move.
        EXPECT_EQ(at[0], x + 5.0f) << "frame " << frame;
    }
}

// A handle can be taken before the actor is loaded and even for a node it does not have. The
// handle stays the same object throughout; loading fills in its node and unloading sets it back to
// null, so callers keep the handle and not the node.
TEST_F(ActorResource, HandlesFollowTheActorThroughLoadsAndUnloads)
{
    StandardPackages();
    auto* hero = Register(Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM));
    _TFNodeInstancePtr* hand = hero->GetNewNodeInstancePtr(Crc("hand"));
    _TFNodeInstancePtr* none = hero->GetNewNodeInstancePtr(Crc("tail"));
    // Asking again for the same CRC returns the existing handle, so a resource holds one for each
    // node asked for.
    EXPECT_EQ(hero->GetNewNodeInstancePtr(Crc("hand")), hand);
    EXPECT_EQ(hero->FindNodeInstancePtr(Crc("tail")), none);
    EXPECT_EQ(hand->node, nullptr);
    Load("actors");
    ASSERT_NE(hand->node, nullptr);
    EXPECT_EQ(hand->node, hero->FindNode(Crc("hand")));
    EXPECT_EQ(none->node, nullptr);
    hero->fTransform->SetPosition(0.0f, 0.0f, 100.0f);
    Frame(hero);
    hero->PreparePosition();
    TBVector position, orientation;
    const TBVector offset = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(hero->GetNodeInfo(hand, position, nullptr, orientation), 1);
    EXPECT_NEAR(position[0], 5.0f, 1e-5f);
    EXPECT_NEAR(position[2], 100.0f, 1e-5f);
    EXPECT_NEAR(orientation[3], 1.0f, 1e-5f);
    // The offset is given in the node's space. The hand is not rotated (its orientation has w =
    // 1), so one unit up in the node is one unit up in the world.
    ASSERT_EQ(hero->GetNodeInfo(hand, position, const_cast<float*>(offset), nullptr), 1);
    EXPECT_NEAR(position[1], 1.0f, 1e-5f);
    EXPECT_EQ(hero->GetNodeInfo(none, position, nullptr, nullptr), 0);
    Unload("actors");
    EXPECT_EQ(hand->node, nullptr);
    EXPECT_EQ(hero->GetNodeInfo(hand, position, nullptr, nullptr), 0);
    Load("actors");
    EXPECT_EQ(hand->node, hero->FindNode(Crc("hand")));
}

// A node transform takes its place from a node while the actor is loaded, from the actor's own
// transform while it is not, and keeps its last place when there is neither.
TEST_F(ActorResource, ANodeTransformFollowsItsNodeAcrossAReload)
{
    StandardPackages();
    auto* hero = Register(Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM));
    hero->fTransform->SetPosition(0.0f, 10.0f, 0.0f);
    auto* follower = new ("File", 0, BALLOC_ENGINE) CFActorNodeTransform(hero, Crc("hand"), FTRANSFORM_ORIENTED);
    // The second reference is the follower's own hold on the hero's transform; changing to another
    // actor below gives it back.
    EXPECT_EQ(hero->fTransform->fRefs, 2);
    follower->Evaluate();
    EXPECT_EQ(follower->fPosition[1], 10.0f) << "not loaded: the actor's own placement";
    EXPECT_EQ(follower->fPosition[0], 0.0f);
    Load("actors");
    Frame(hero);
    follower->Evaluate();
    // The hand lies 5 along x from the actor, which stands at y = 10, so the follower comes to (5,
    // 10, 0).
    EXPECT_NEAR(follower->fPosition[0], 5.0f, 1e-5f);
    EXPECT_NEAR(follower->fPosition[1], 10.0f, 1e-5f);
    const _TBActorNodeInstance* before = follower->fNode;
    Unload("actors");
    // The node went away with the package. The follower must notice this before it reads its
    // stored pointer, and then fall back to the actor's placement at x = 0.
    follower->Evaluate();
    EXPECT_EQ(follower->fNode, nullptr) << "the stale node is forgotten";
    EXPECT_EQ(follower->fPosition[0], 0.0f);
    Load("actors");
    Frame(hero);
    follower->Evaluate();
    EXPECT_NE(follower->fNode, nullptr);
    EXPECT_NEAR(follower->fPosition[0], 5.0f, 1e-5f);
    (void)before;
    // An actor without a transform leaves the follower where it is.
    auto* bare = Register(Make<CFActorResource>("hero.act", 4, 0));
    follower->SetActorInfo(bare, Crc("hand"));
    EXPECT_EQ(hero->fTransform->fRefs, 1);
    follower->Evaluate();
    EXPECT_NEAR(follower->fPosition[0], 5.0f, 1e-5f);
    follower->SetActorInfo(hero, Crc("hand"));
    // The actor goes first: the follower keeps its place and reads nothing.
    hero->Release();
    // Releasing the hero has to clear the follower's pointer to it; otherwise the next Evaluate
    // would read a destroyed actor.
    EXPECT_EQ(follower->fActor, nullptr);
    follower->Evaluate();
    EXPECT_NEAR(follower->fPosition[0], 5.0f, 1e-5f);
    follower->Release();
}

// An actor below full alpha leaves the solid and colour-key passes. It moves to the alpha pass if
// its file carries the faded-alpha bit; one without that bit is in no pass until its alpha returns
// to 1.
TEST_F(ActorResource, AlphaDecidesThePasses)
{
    // The last argument of Model is the pass its mesh is drawn in: glass uses pass 2, so it starts
    // with the alpha pass bit and no solid one.
    AddPackage("actors", {Actor("hero.act", Model(10.0f, BACTORFLAG_FADEDALPHA)),
                          Actor("plain.act", Model(10.0f)), Actor("glass.act", Model(10.0f, 0, 2))});
    Publish(PackageSource::Loose);
    auto* hero = Register(Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM));
    auto* plain = Register(Make<CFActorResource>("plain.act", 4, FACTOR_OWNTRANSFORM));
    auto* glass = Register(Make<CFActorResource>("glass.act", 4, FACTOR_OWNTRANSFORM));
    Load("actors");
    EXPECT_EQ(glass->fActorFlags & (FACTOR_SOLIDPASS | FACTOR_ALPHAPASS), uint32_t(FACTOR_ALPHAPASS));
    for (CFActorResource* actor : {hero, plain}) {
        actor->SetActorAlpha(0.5f);
        EXPECT_FALSE(actor->fActorFlags & (FACTOR_SOLIDPASS | FACTOR_CKEYPASS));
    }
    EXPECT_TRUE(hero->fActorFlags & FACTOR_ALPHAPASS) << "from the actor's faded-alpha bit";
    EXPECT_FALSE(plain->fActorFlags & FACTOR_ALPHAPASS);
    plain->SetActorAlpha(1.0f);
    EXPECT_TRUE(plain->fActorFlags & FACTOR_SOLIDPASS);

    // The alpha pass draws the whole faded actor at the actor layer's alpha 63.
    static std::vector<int> alphas;
    alphas.clear();
    // Stands in for the real draw call and notes the alpha in force at each draw, so the size of
    // the list counts the draws.
    bDrawPrimitiveActorIndexed = [](unsigned int, _TBVertexBuffer*, int, int) {
        alphas.push_back(bGlobalActorAlphaScale);
    };
    hero->fTransform->SetPosition(0.0f, 0.0f, 100.0f);
    Frame(hero);
    hero->RenderSolidPass();
    hero->RenderAlphaPass();
    // 0.5 x 127 is 63.5, cut to 63. The single entry also shows that the solid pass drew nothing;
    // afterwards the global scale has to be back at 127, or later actors would be drawn faded too.
    EXPECT_EQ(alphas, std::vector<int>{63});
    EXPECT_EQ(bGlobalActorAlphaScale, 127);
    hero->SetActorAlpha(0.0f);
    EXPECT_TRUE(hero->fActorFlags & FACTOR_ALPHAPASS);
    Frame(hero);
    hero->RenderAlphaPass();
    EXPECT_EQ(alphas.size(), 1u) << "at alpha 0 nothing is drawn";
    hero->SetActorAlpha(1.0f);
    hero->fActorFlags |= FACTOR_HIDDEN;
    Frame(hero);
    hero->RenderSolidPass();
    EXPECT_EQ(alphas.size(), 1u) << "hidden";
    hero->fActorFlags &= ~FACTOR_HIDDEN;
    // Cleared after Frame, so that visibility alone keeps this draw out. Setting it back to 1 with
    // nothing else changed then lets the same call draw.
    hero->fInstance->visibility = 0;
    hero->RenderSolidPass();
    EXPECT_EQ(alphas.size(), 1u) << "not visible";
    hero->fInstance->visibility = 1;
    hero->RenderSolidPass();
    EXPECT_EQ(alphas, (std::vector<int>{63, 127}));
}

// The texture has three frames of 100 ms. With FACTOR_FRAMESBYTIME the resource adds up the time
// of its updates and sets the texture's current frame from it when a pass is drawn.
TEST_F(ActorResource, AnimatedTexturesRunByTimeOrStayOnAFrame)
{
    ActrSource source = Model(10.0f, BACTORFLAG_FADEDALPHA);
    source.nodes[1].mesh.passes[0][0].texture[0] = "frames.tex";
    ActrSource still = Model(10.0f);
    still.nodes[1].mesh.passes[0][0].texture[0] = "frames.tex";
    AddPackage("actors", {Texture("frames.tex", 8, 8, {100, 100, 100}), Actor("flicker.act", source),
                          Actor("still.act", still)});
    Publish(PackageSource::Loose);
    auto* flicker = Register(Make<CFActorResource>("flicker.act", 4, FACTOR_OWNTRANSFORM | FACTOR_FRAMESBYTIME));
    auto* plain = Register(Make<CFActorResource>("still.act", 4, FACTOR_OWNTRANSFORM | FACTOR_FRAMESBYTIME));
    Load("actors");
    EXPECT_TRUE(flicker->fActorFlags & FACTOR_TEXTUREFRAMES);
    EXPECT_FALSE(plain->fActorFlags & FACTOR_TEXTUREFRAMES) << "only actors that say so are searched";
    _TBTexture* texture = bkFindTextureByCRC(bkStringCRC("frames.tex", 0), Package("actors")->fPackageIndex->packageId,
                                             BRESOURCEGROUP_ANY, 0);
    ASSERT_NE(texture, nullptr);
    bDrawPrimitiveActorIndexed = [](unsigned int, _TBVertexBuffer*, int, int) {};
    flicker->fTransform->SetPosition(0.0f, 0.0f, 100.0f);
    // Time carries over from step to step at 16.666 ms a frame: after 6, 7, 12 and 13 frames in
    // all it is 99.996, 116.66, 199.99 and 216.66 ms, just before and just after each change.
    const struct {
        int frames;
        int shown;
    } steps[] = {{6, 0} /* 99.996 ms */, {1, 1} /* 116.66 */, {5, 1} /* 199.99 */, {1, 2}};
    for (const auto& step : steps) {
        for (int f = 0; f < step.frames; f++)
            Frame(flicker);
        flicker->RenderSolidPass();
        EXPECT_EQ(texture->currentFrame, step.shown) << flicker->fTextureFrameTime << " ms";
    }
    flicker->fTextureFrame = 0;   // a fixed frame wins over the time
    flicker->RenderSolidPass();
    EXPECT_EQ(texture->currentFrame, 0);
}

TEST_F(ActorResource, RenderParametersApplyWhenTheyChange)
{
    StandardPackages();
    auto* hero = Register(Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM));
    Load("actors");
    auto* parms = new ("File", 0, BALLOC_ENGINE) CFRenderParms;
    hero->SetRenderParms(parms);
    // One reference is the test's and one the hero's. The instance points straight into the
    // parameters' blocks, so the hero has to hold them for as long as they are set.
    EXPECT_EQ(parms->fRefs, 2u);
    EXPECT_EQ(hero->fInstance->renderParams[0], &parms->fBlocks[0]);
    // Changing the parameters does not touch the actors that use them; each resource picks up the
    // change when it draws its next pass.
    parms->SetRenderMode_ZOnly(0);
    EXPECT_EQ(hero->fInstance->renderMode[0], BACTRENDERMODE_NORMAL) << "until the next pass";
    bDrawPrimitiveActorIndexed = [](unsigned int, _TBVertexBuffer*, int, int) {};
    Frame(hero);
    hero->RenderSolidPass();
    EXPECT_EQ(hero->fInstance->renderMode[0], BACTRENDERMODE_ZONLY) << "a Z-only switch reaches the actor";
    parms->Release();
    // The test's reference is already gone, so this drops the last one and the parameters must not
    // be used afterwards. The instance goes back to the normal mode at once, without waiting for a
    // pass.
    hero->SetRenderParms(nullptr);
    EXPECT_EQ(hero->fInstance->renderMode[0], BACTRENDERMODE_NORMAL);
}

// The replica shares the transform and render parameters by reference and copies plain settings
// such as alpha and level values. It has its own instance, built on the level the original was
// using.
TEST_F(ActorResource, AReplicaSharesTransformAndRenderParametersAndKeepsTheLevels)
{
    StandardPackages();
    auto* hero = Make<CFActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM);
    hero->AddLevelOfDetail("hero.act", 0.0f);
    hero->AddLevelOfDetail("hero_lod1.act", 30.0f);
    Register(hero);
    auto* parms = new ("File", 0, BALLOC_ENGINE) CFRenderParms;
    hero->SetRenderParms(parms);
    // The hero holds its own reference, so the test can let go here; the pointer is still good for
    // the comparison below.
    parms->Release();
    hero->SetActorAlpha(0.75f);
    Load("actors");
    ASSERT_EQ(hero->SetLevelOfDetail(1), 1);
    auto* copy = static_cast<CFActorResource*>(hero->ReplicateResourceClient(nullptr, mode));
    EXPECT_EQ(copy->fTransform, hero->fTransform);
    EXPECT_EQ(hero->fTransform->fRefs, 2);
    EXPECT_EQ(copy->fRenderParms, parms);
    EXPECT_EQ(copy->fAlpha, 0.75f);
    // Still 900: the replica takes over the stored value, and squaring it a second time would put
    // the threshold far out of reach.
    EXPECT_EQ(copy->fLevelValues[1], 900.0f);
    ASSERT_TRUE(copy->fIsLoaded()) << "registered for the mode, loaded from the loaded package";
    EXPECT_EQ(copy->fCurrentLevel, 1);
    EXPECT_EQ(copy->fInstance->actor, copy->fLevelActors[1]);
}

}   // namespace
