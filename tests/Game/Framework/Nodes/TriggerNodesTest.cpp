// The trigger nodes: the death-drop plane against the current character,
// the trigger boxes' point tests, the prompt box, and the light's glow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Framework/Player/SDamage.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/Framework/GameTestEnv.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCondition.h"

namespace {

// Trigger nodes are built by hand, placed in the world and then asked directly or stepped with
// Update. Placed initialises a node before it sets the position, and the cases that need
// PostLoadFixup call it afterwards, when position and size are known. The death-drop and prompt
// cases read the character that the manager holds as current, so their fixtures set up both. Links
// and pointers made by hand are mostly undone by hand before the objects behind them go.
template <class Node>
Node* Placed(Node* node, float x, float y, float z)
{
    node->InitNode();
    node->GetSafeTransform()->SetPosition(x, y, z);
    return node;
}

// A current character and a plane 200 wide and 100 deep, centred at height -100. The plane
// therefore reaches 100 to each side in x and 50 in z.
struct DeathDrop : GameModeTest {
    CCharacterManager* manager = nullptr;
    CTestPlayableCharacter* hero = nullptr;   // made once the kernel has started
    CDeathDropTriggerPlane* plane = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->MakeStates();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        manager->SetCurrentCharacter(hero);
        plane = Placed(new ("File", 0, BALLOC_GAME) CDeathDropTriggerPlane, 0.0f, -100.0f, 0.0f);
        plane->width = 200.0f;
        plane->height = 100.0f;
        plane->PostLoadFixup(nullptr, 0);
        // Set after the fixup, which writes the delay itself and would replace this value.
        plane->m_delay = 0.5f;
        // Quarter-second frames make the half-second delay reach exactly 0 on the second update,
        // with no rounding.
        CFSystem::deltaTSeconds = 0.25f;
    }
    void TearDown() override
    {
        delete plane;
        delete manager;
        delete hero;
        GameModeTest::TearDown();
    }
    // Places the character through its last position, which is what the plane tests, and not
    // through a transform. Only the vertical part of the step is set; by default it falls by 10.
    void At(float x, float y, float z, float stepY = -10.0f)
    {
        hero->m_lastPosition[0] = x, hero->m_lastPosition[1] = y, hero->m_lastPosition[2] = z;
        hero->m_positionDelta[1] = stepY;
    }
};

// A class of another kind, or none, has no delay field: the plane takes the
// death-drop class's default.
TEST_F(DeathDrop, ThePlaneWaitsItsClasssDelayOrTheDefaultForAnotherClassOrNone)
{
    // The factory returns the base class, so the cast is needed to reach the delay field. The case
    // owns both classes and releases them at the end.
    auto* own = static_cast<CECDeathDropTriggerPlane*>(
        fGlobalEntityClassFactories[FENTITYCLASSID_DEATHDROPTRIGGERPLANE]());
    own->fDelay = 1.5f;
    CFEntityClass* other = fGlobalEntityClassFactories[FENTITYCLASSID_ENERGYFOUNTAIN]();
    const struct {
        CFEntityClass* entityClass;
        float delay;
    } cases[] = {{own, 1.5f}, {other, 0.8f}, {nullptr, 0.8f}};
    for (const auto& c : cases) {
        plane->fEntityClass = c.entityClass;
        plane->PostLoadFixup(nullptr, 0);
        EXPECT_EQ(plane->m_delay, c.delay);
    }
    // The plane must not keep a pointer to a released class when TearDown deletes it.
    plane->fEntityClass = nullptr;
    own->Release();
    other->Release();
}

TEST_F(DeathDrop, TheSphereMustTouchTheRectangleAfterAStepThatDidNotGoUp)
{
    // SetUp has already run the fixup, which took the height from the node's position.
    EXPECT_EQ(plane->m_planeHeight, -100.0f);
    EXPECT_TRUE(plane->fPollingFlags & FNODEPOLL_UPDATE);
    // The character's radius is 50 in these rows. At y -60 it is 40 above the plane and caught; at
    // -50 the distance equals the radius and it is not. In x the edge is at 100, so 140 is 40 past
    // it and 151 is 51 past. In z the edge is at 50, so -99 is 49 past and 101 is 51 past.
    const struct {
        const char* what;
        float x, y, z, stepY;
        bool caught;
    } cases[] = {
        {"on the plane", 0, -100, 0, -10, true},
        {"within the radius above", 0, -60, 0, -10, true},
        {"just beyond the radius", 0, -50, 0, -10, false},
        {"standing still", 0, -100, 0, 0, true},
        {"going up", 0, -100, 0, 5, false},
        {"over the edge within the radius", 140, -100, 0, -10, true},
        {"beyond the edge and the radius", 151, -100, 0, -10, false},
        {"past the depth within the radius", 0, -100, -99, -10, true},
        {"past the depth and the radius", 0, -100, 101, -10, false},
    };
    for (const auto& c : cases) {
        At(c.x, c.y, c.z, c.stepY);
        EXPECT_EQ(plane->Catches(hero), c.caught) << c.what;
    }
}

TEST_F(DeathDrop, TheCharacterDiesWhenTheDelayHasRunOut)
{
    // The delay runs 0.5, 0.25, 0, -0.25 over three updates. The first both triggers and counts,
    // and death needs a value below 0, so it comes on the third.
    At(0, -100, 0);
    plane->Update();
    EXPECT_EQ(plane->m_triggered, 1);
    EXPECT_EQ(hero->DeathFall(), 1);
    EXPECT_FLOAT_EQ(plane->m_delayLeft, 0.25f) << "counted down in the same frame";
    plane->Update();
    EXPECT_EQ(hero->m_deathDrops, 0) << "0 is not below 0";
    plane->Update();
    EXPECT_EQ(hero->m_deathDrops, 1);
    EXPECT_EQ(hero->m_damageTaken, SDamage::GetDamage(DAMAGEDBY_DEATHDROP));
    // Dying clears the trigger, so the plane is ready for another fall.
    EXPECT_EQ(plane->m_triggered, 0);
}

// The level's hint camera holds still to watch the fall.
struct DeathDropCamera : LevelWorldTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->MakeStates();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        manager->SetCurrentCharacter(hero);
        plane = Placed(new ("File", 0, BALLOC_GAME) CDeathDropTriggerPlane, 0.0f, -100.0f, 0.0f);
        plane->width = plane->height = 200.0f;
        plane->PostLoadFixup(nullptr, 0);
        // Long against a frame, so that the countdown does not end while the case looks at the
        // camera. It follows the fixup, which would overwrite it.
        plane->m_delay = 10.0f;
        // The level is not given the camera yet, because the case first runs without one.
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, nullptr);
        game->m_pLevelWorld = level;
    }
    void TearDown() override
    {
        // The game and the level let go of their pointers before the camera is released and the
        // base fixture takes the level down.
        game->m_pLevelWorld = nullptr;
        level->m_pHintCamera = nullptr;
        camera->Release();
        delete plane;
        delete manager;
        delete hero;
        LevelWorldTest::TearDown();
    }
    CCharacterManager* manager = nullptr;
    CTestPlayableCharacter* hero = nullptr;
    CDeathDropTriggerPlane* plane = nullptr;
    // Declared before the look-at info, whose initialiser takes its address, so that it is
    // constructed first and destroyed last. Both outlive the camera, which TearDown releases.
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CHintCamera* camera = nullptr;
};

TEST_F(DeathDropCamera, ThePlaneFixesTheLevelsHintCameraAndALevelWithoutOnePasses)
{
    hero->m_lastPosition[1] = -100.0f;
    plane->Update();
    EXPECT_EQ(plane->m_triggered, 1) << "no hint camera: the fall goes on";
    // Cleared by hand so that the next update triggers afresh, this time with a camera in the
    // level.
    plane->m_triggered = 0;
    level->m_pHintCamera = camera;
    plane->Update();
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_FIXEDPOSITION);
    EXPECT_EQ(hero->DeathFall(), 1);
}

TEST_F(DeathDrop, ASwitchOfCharacterDuringTheDelaySparesEveryone)
{
    CTestPlayableCharacter ghost;
    manager->AddToList(&ghost);
    At(0, -100, 0);
    plane->Update();
    // The switch comes while the countdown stands at 0.25, after the hero was caught and before he
    // could die.
    manager->SetCurrentCharacter(&ghost);
    ghost.m_positionDelta[1] = 10.0f;   // not caught itself
    plane->Update();
    // Three updates in all, as many as kill a character who stays current.
    plane->Update();
    EXPECT_EQ(plane->m_triggered, 0);
    EXPECT_EQ(hero->m_deathDrops + ghost.m_deathDrops, 0);
    EXPECT_EQ(hero->m_damageTaken + ghost.m_damageTaken, 0);
}

TEST_F(DeathDrop, LoadingMakesThePlaneIdleAndItsRecordHoldsNoData)
{
    plane->m_triggered = 1;
    // The null cursor shows whether a record is touched: it would have to move if either call read
    // or wrote data.
    char* cursor = nullptr;
    plane->LoadNode(&cursor);
    EXPECT_EQ(plane->m_triggered, 0);
    // The death-drop plane answers 1 even with nothing to write, while the two other plane classes
    // below answer 0.
    EXPECT_EQ(plane->SaveNode(&cursor), 1);
    EXPECT_EQ(cursor, nullptr) << "nothing written";
    CTriggerPlane plain;
    CElectrifiedTriggerPlane electrified;
    EXPECT_EQ(plain.SaveNode(&cursor), 0);
    EXPECT_EQ(electrified.SaveNode(&cursor), 0);
}

// Two cubes reaching from -1 to 1, the parent at the origin and the child at x 10, so that they do
// not overlap.
struct TriggerBoxes : KernelTest {
    FP_CTriggerBoxBase* parent = nullptr;
    FP_CTriggerBoxBase* child = nullptr;

    void SetUp() override
    {
        KernelTest::SetUp();
        parent = Placed(new ("File", 0, BALLOC_GAME) FP_CTriggerBoxBase, 0.0f, 0.0f, 0.0f);
        child = Placed(new ("File", 0, BALLOC_GAME) FP_CTriggerBoxBase, 10.0f, 0.0f, 0.0f);
        for (FP_CTriggerBoxBase* box : {parent, child})
            for (int a = 0; a < 3; a++)
                box->boxMin[a] = -1.0f, box->boxMax[a] = 1.0f;
        // The child hangs under the parent.
        parent->fFirstChild = child;
        child->fParent = parent;
        // An only child is its own next and previous sibling, since siblings form a ring.
        child->fNextSibling = child->fPrevSibling = child;
    }
    void TearDown() override
    {
        // The links are cut before the deletes so that neither box can reach the other through
        // them while it is destroyed.
        parent->fFirstChild = nullptr;
        child->fParent = nullptr;
        child->fNextSibling = child->fPrevSibling = nullptr;
        delete child;
        delete parent;
        KernelTest::TearDown();
    }
};

TEST_F(TriggerBoxes, PointsAreInsideStrictlyInTheBoxesFrame)
{
    float local[4];
    const float inside[4] = {10.5f, 0.5f, 0.0f, 1.0f};
    EXPECT_TRUE(child->ContainsPoint(inside, local));
    // The local point is relative to the box: 10.5 - 10 = 0.5.
    EXPECT_FLOAT_EQ(local[0], 0.5f);
    // In the box's frame x is 11 - 10 = 1, exactly the maximum, and a point on the face is
    // outside. At scale 3 the same point falls at 1/3 and is inside.
    const float onFace[4] = {11.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(child->ContainsPoint(onFace, nullptr));
    child->GetSafeTransform()->SetScale(3.0f, 1.0f, 1.0f);
    EXPECT_TRUE(child->ContainsPoint(onFace, nullptr)) << "the box scales with its node";
    child->PostLoadFixup(nullptr, 1);
    // The fixup includes the scale: half sizes 3, 1 and 1 give the root of 9 + 1 + 1.
    EXPECT_FLOAT_EQ(child->m_boundingRadius, std::sqrt(11.0f));
}

TEST_F(TriggerBoxes, ChildrenSeeThePointRaisedByOneMoreEachLevel)
{
    // At x 10 the point is outside the parent whatever its height, so only the child can answer
    // true. The flag raises the point by 1 already at the parent; each step down adds 1 more.
    const float inChild[4] = {10.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_FALSE(parent->ContainsPointRecursive(inChild, true)) << "raised to 1.5 at the parent, 2.5 at the child";
    EXPECT_FALSE(parent->ContainsPointRecursive(inChild, false)) << "1.5 at the child";
    const float low[4] = {10.0f, -0.8f, 0.0f, 1.0f};
    EXPECT_TRUE(parent->ContainsPointRecursive(low, false)) << "0.2 at the child";
    EXPECT_FALSE(parent->ContainsPointRecursive(low, true)) << "1.2 at the child";
    // Raised twice, -1.8 becomes 0.2 at the child. The parent's own miss does not stop the search
    // below it.
    const float lower[4] = {10.0f, -1.8f, 0.0f, 1.0f};
    EXPECT_TRUE(parent->ContainsPointRecursive(lower, true));
    // Without the flag the parent tests the point unraised, at 0.5; raised, it would be above the
    // box.
    const float inParent[4] = {0.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_TRUE(parent->ContainsPointRecursive(inParent, false));
}

// A current character, a cube reaching 100 each way from the origin, and a HUD for the prompt's
// line. The condition starts enabled, so that a case can see the box disable it.
struct PromptBox : GameModeTest {
    CCharacterManager* manager = nullptr;
    CTestPlayableCharacter* hero = nullptr;   // made once the kernel has started
    CPromptAndTriggerBox* box = nullptr;
    CFWorldNodeCondition* condition = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        manager->SetCurrentCharacter(hero);
        box = Placed(new ("File", 0, BALLOC_GAME) CPromptAndTriggerBox, 0.0f, 0.0f, 0.0f);
        for (int a = 0; a < 3; a++)
            box->boxMin[a] = -100.0f, box->boxMax[a] = 100.0f;
        condition = new ("File", 0, BALLOC_GAME) CFWorldNodeCondition;
        condition->fFlags |= FWORLDNODE_ENABLED;
    }
    void TearDown() override
    {
        delete condition;
        delete box;
        delete manager;
        delete hero;
        delete game->m_pHud;
        // Nulled before the base TearDown, which must not find a deleted HUD.
        game->m_pHud = nullptr;
        GameModeTest::TearDown();
    }
};

TEST_F(PromptBox, TheCharacterInsideGetsThePromptAndTheConditionRunsOnlyWhenAsked)
{
    for (int pass = 0; pass < 2; pass++)
        box->PostLoadFixup(nullptr, pass);
    // Comparing with the whole mask demands every bit of it; a plain truth test would pass with
    // just one set.
    EXPECT_EQ(box->fPollingFlags & 0xBC000000u, 0xBC000000u);
    EXPECT_EQ(box->fFlags & 0xC00000u, 0xC00000u);
    hero->m_lastPosition[0] = 500.0f;
    box->Update();
    EXPECT_EQ(hero->m_pPromptBox, nullptr);
    hero->m_lastPosition[0] = 50.0f;
    box->Update();
    EXPECT_EQ(hero->m_pPromptBox, box);
    EXPECT_EQ(hero->m_promptPending, 1);
    EXPECT_EQ(game->m_pHud->m_items[HUDITEM_SUBTITLE].stayTime, 0.25f) << "the prompt's line, a quarter second";
    // The condition runs enabled for that one evaluation.
    game->m_pHud->m_items[HUDITEM_SUBTITLE].state = HUDSLIDE_ON;
    // Assigned after the fixup, which would set the condition to null for a box without a class.
    box->m_pCondition = condition;
    condition->fFlags &= ~FWORLDNODE_ENABLED;
    box->ExecuteCondition();
    // The flag was off before the call and must be off again after it, or the condition would stay
    // enabled beyond its one run.
    EXPECT_FALSE(condition->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(game->m_pHud->m_items[HUDITEM_SUBTITLE].state, HUDSLIDE_OUTREQUESTED) << "the prompt slides out";
}

// A string table of two entries made in memory: the prompt's key and a text
// longer than the box's buffer.
struct PromptTable {
    // Declared before the entries, because their initialiser takes this string's buffer. The
    // entries, the hash and the table all point into this object, so a copy would still refer to
    // the original.
    std::u16string longText = std::u16string(200, u'x');
    _TBStringTableString entries[2] = {{nullptr, u"Press X to speak", 16, nullptr, 0xA80CA511u, nullptr, nullptr, 0},
                                       {nullptr, longText.c_str(), 200, nullptr, 0x1234u, nullptr, nullptr, 0}};
    _TBStringTableString* hash[4] = {};
    _TBStringTable table = {};
    CFStringTableResource* resource = nullptr;

    PromptTable()
    {
        for (_TBStringTableString& entry : entries) {
            // Each entry goes to its key modulo 4, or to the next free slot if that is taken. The
            // keys here give slots 1 and 0, so neither has to move on; with two entries in four
            // slots the loop always ends.
            uint32_t slot = entry.keyCrc % 4;
            while (hash[slot])
                slot = (slot + 1) % 4;
            hash[slot] = &entry;
        }
        table.strings = entries;
        table.stringCount = 2;
        table.hash = hash;
        resource = new ("File", 0, BALLOC_GAME) CFStringTableResource(0, "prompts");
        resource->fTable = &table;
    }
    ~PromptTable()
    {
        // The table is a member of this struct and not the resource's to free, so it is detached
        // before the delete.
        resource->fTable = nullptr;
        delete resource;
    }
};

// With a prompt class the box takes the class's condition and key and keeps
// the table's text while a character is current: the table's answer for a
// missing key, nothing without a table, a long text cut to the buffer.
TEST_F(PromptBox, ThePromptClassGivesTheConditionKeyAndTextFromItsTable)
{
    PromptTable strings;
    auto* prompt = static_cast<CECPromptAndActionTrigger*>(
        fGlobalEntityClassFactories[FENTITYCLASSID_PROMPTANDACTIONTRIGGER]());
    prompt->fStringTable.client = strings.resource;
    box->fEntityClass = prompt;
    // No current character at first, to show that the text waits for one.
    manager->m_pCurrentCharacter = nullptr;
    box->PostLoadFixup(nullptr, 0);
    prompt->fConditionNode.node = condition;   // as the world's pass 0 finds it
    box->PostLoadFixup(nullptr, 1);
    EXPECT_EQ(box->m_pCondition, condition);
    // The fixup disables the condition it finds, so that it runs only through the box.
    EXPECT_FALSE(condition->fFlags & FWORLDNODE_ENABLED);
    // Nothing in the case has set the key, so this is the one the class is built with.
    EXPECT_EQ(box->m_promptKey, 0xA80CA511u);
    box->Update();
    EXPECT_STREQ(box->m_promptText, "");   // no character yet
    manager->m_pCurrentCharacter = hero;
    // Distance decides whether the character gets the prompt, not whether the text is fetched.
    hero->m_lastPosition[0] = 500.0f;   // outside: the text is kept all the same
    box->Update();
    EXPECT_STREQ(box->m_promptText, "Press X to speak");

    // The 200-character text keeps one place of the buffer for its terminator. The last row uses a
    // key the table does have, so the empty text can only come from the missing table.
    const struct {
        uint32_t key;
        bool table;
        std::string text;
    } cases[] = {{0x1234u, true, std::string(kPromptTextSize - 1, 'x')}, {0x5678u, true, "NO STRING"},
                 {0xA80CA511u, false, ""}};
    for (const auto& c : cases) {
        prompt->fPromptKey = c.key;
        prompt->fStringTable.client = c.table ? strings.resource : nullptr;
        // Pass 1 reads the changed key from the class again; the update then replaces the text
        // left by the row before.
        box->PostLoadFixup(nullptr, 1);
        box->Update();
        EXPECT_EQ(std::string(box->m_promptText), c.text) << c.key;
    }
    // The class drops the resource before the local table destroys it, and the box drops the class
    // before its release.
    prompt->fStringTable.client = nullptr;
    box->fEntityClass = nullptr;
    prompt->Release();
}

TEST_F(PromptBox, AClassOfAnotherKindOrNoneGivesNoConditionNoKeyAndNoText)
{
    CFEntityClass* other = fGlobalEntityClassFactories[FENTITYCLASSID_HINTCAMERABOX]();
    for (CFEntityClass* entityClass : {other, static_cast<CFEntityClass*>(nullptr)}) {
        box->fEntityClass = entityClass;
        // Stale values go in first, so the checks prove that the fixup clears them and does not
        // merely leave them alone.
        box->m_pCondition = condition;
        box->m_promptKey = 7;
        box->PostLoadFixup(nullptr, 1);
        EXPECT_EQ(box->m_pCondition, nullptr);
        EXPECT_EQ(box->m_promptKey, 0u);
        box->Update();
        EXPECT_STREQ(box->m_promptText, "");
    }
    box->fEntityClass = nullptr;
    other->Release();
}

// The glow is (cos - cone) / (1 - cone), with cos taken between the view and the direction to the
// light, and never below 0. The cone here is the cosine of 45 degrees. At 60 degrees the formula
// gives (0.5 - 0.7071) / 0.2929, about -0.71, which becomes exactly 0. At 45 degrees rounding may
// leave a trace, hence the tolerance.
TEST(Light, TheGlowFadesToNothingAt45DegreesOffTheView)
{
    const float eye[3] = {0.0f, 0.0f, 0.0f}, forward[3] = {0.0f, 0.0f, 1.0f};
    const float cone = 0.70710677f;
    const float ahead[3] = {0.0f, 0.0f, 10.0f}, at45[3] = {10.0f, 0.0f, 10.0f}, at60[3] = {17.32f, 0.0f, 10.0f};
    const float at30[3] = {5.7735f, 0.0f, 10.0f};
    EXPECT_FLOAT_EQ(CWorldNodeLight::GlowFromView(eye, forward, ahead, cone), 1.0f);
    EXPECT_NEAR(CWorldNodeLight::GlowFromView(eye, forward, at45, cone), 0.0f, 1e-6f);
    EXPECT_EQ(CWorldNodeLight::GlowFromView(eye, forward, at60, cone), 0.0f);
    // cos 30 = 0.866: (0.866 - 0.7071) / (1 - 0.7071) = 0.5425.
    EXPECT_NEAR(CWorldNodeLight::GlowFromView(eye, forward, at30, cone), 0.5425f, 1e-3f);
}

}   // namespace
