// The playable henchman and the robot rival among test enemies of the level
// world's enemy manager, their animations scripted: the henchman's punch
// combo by its press timings, its turn to an enemy in front within 1000, its
// work at a switch, the damage its touches deal and the end of a possession
// with and without a ghost and an enemy; the rival's punch only at an enemy
// in front, its stomp but never on a master drone, its hits taken, its spin
// from build-up to overheat and a queued punch, its health pick-ups, its
// record, and its death outside its battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Characters/CPropHenchMan.h"
#include "Characters/CPropMekko.h"
#include "Characters/CPropMoxa.h"
#include "Characters/MekkoStates.h"
#include "Enemies/CHenchman.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/States/CStateManager.h"
#include "Game/Characters/ScriptedTreeActor.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CPropSwitch.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// A test enemy that records the hits it is dealt.
class CHitTestEnemy : public CTestAIEnemy {
public:
    int Damage(SDamage* damage) override
    {
        hits.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> hits;
};

struct PlayableEnemies : EnemyTest {
    void SetUp() override
    {
        EnemyTest::SetUp();
        pad = new ("File", 0, BALLOC_GAME) CControllers;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        characters->m_pCurrentCharacter = hero;
        for (CPropPlayableCharacter* c : made)
            delete c;
        delete pad;
        EnemyTest::TearDown();
    }
    // A character of the class at the origin facing +z, its states, records and scripted actor ready; current.
    template <class Node, class Class>
    Node* Playable()
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        node->fEntityClass = NewClass<Class>();
        node->InitNode();
        Face(node, 0.0f);
        node->CreateStates();
        node->CreateGenericStates();
        node->InitPhysicsPropertiesForStates();
        node->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(node, "Playable", 4);
        node->m_pController = pad;
        node->fActorResource = actor = new ("File", 0, BALLOC_GAME) CScriptedTreeActor;
        characters->m_pCurrentCharacter = node;
        made.push_back(node);
        return node;
    }
    // The node faces the way the angle about y turns +z.
    static void Face(CFWorldNode* node, float yaw)
    {
        float q[4];
        bmQuatYRotation(q, yaw);
        for (CFTransform* t : {node->fTransform, node->fNextTransform})
            t->SetOrientation(q);
    }
    // The only pooled enemy: a test enemy with a sphere body at (x, y, z); those before it go.
    CHitTestEnemy* Target(float x, float y, float z, EFEntityClassId id = FENTITYCLASSID_MASTERENEMY)
    {
        for (CAIBase* e : enemies)
            delete e;
        enemies.clear();
        CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
        bkHeapFree(pool.enemies);
        pool.enemies = nullptr;
        auto* enemy = EnemyOf<CHitTestEnemy>(x, z);
        Place(enemy, x, y, z);
        enemy->fEntityClass->fId = id;
        MakeSphereBody(enemy);
        enemy->fMainBody = reinterpret_cast<_TBBody**>(&enemy->fBody);   // as a loaded enemy's
        bmVectorSet(enemy->fGetBody()->position, x, y, z, 1.0f);
        Pool({enemy}, 1);
        return enemy;
    }
    static CState* Current(CPropPlayableCharacter* c) { return c->m_pStateManager->CurrentState(); }
    static void Force(CPropPlayableCharacter* c, CState* s)
    {
        c->m_pStateManager->RequestStateChange(s, false, false, nullptr, true);
    }
    void Press(int channel, int value = 1) { pad->m_controller.fChannels[channel]->pressed = value; }
    void Hold(int channel, int value = 1) { pad->m_controller.fChannels[channel]->value = value; }

    CControllers* pad = nullptr;
    CScriptedTreeActor* actor = nullptr;
    std::vector<CPropPlayableCharacter*> made;
};

// The combo: "Circle" during "punch1" leads to "punch2", during "punch2" to "punch3"; no press ends in the end
// animation and Breathe; a press during an end animation continues at once. Each hit its kind: 5, 6, 7.
TEST_F(PlayableEnemies, TheHenchmansPunchComboByItsPresses)
{
    auto* henchman = Playable<CPropHenchMan, CECHenchmanPlayable>();
    auto* punch = static_cast<CHenchManStatePunch*>(henchman->m_pStatePunch);
    const struct {
        const char* what;
        std::vector<int> pressAtPhase;   // phases during which "Circle" is pressed once
        std::vector<int> phases;         // each phase the combo goes through, in order
        std::vector<int> kinds;          // the attack kind in each
    } cases[] = {
        {"no press", {}, {0, 1}, {5, 5}},
        {"two presses", {0, 2}, {0, 2, 4}, {5, 6, 7}},
        {"late presses", {1, 3}, {0, 1, 2, 3, 4}, {5, 5, 6, 6, 7}},
        {"one press", {0}, {0, 2, 3}, {5, 6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Force(henchman, henchman->m_pBreatheState);
        actor->m_playing = 1;
        Force(henchman, henchman->m_pStatePunch);
        size_t step = 0;
        for (int frame = 0; frame < 40 && Current(henchman) == punch; frame++) {
            ASSERT_LT(step, c.phases.size());
            EXPECT_EQ(punch->m_phase, c.phases[step]);
            EXPECT_EQ(henchman->m_attackDamageKind, c.kinds[step]);
            const bool press = frame % 4 == 1 &&
                               std::find(c.pressAtPhase.begin(), c.pressAtPhase.end(), punch->m_phase) !=
                                   c.pressAtPhase.end();
            Press(CONTROLLERCHANNEL_BUTTONRIGHT, press);
            actor->m_playing = frame % 4 != 3;   // each animation plays for three updates
            const int before = punch->m_phase;
            henchman->m_pStateManager->Update();
            Press(CONTROLLERCHANNEL_BUTTONRIGHT, 0);
            if (Current(henchman) == punch && punch->m_phase != before)
                step++;
            actor->m_playing = 1;
        }
        EXPECT_EQ(step + 1, c.phases.size());
        EXPECT_EQ(Current(henchman), henchman->m_pBreatheState);
        EXPECT_EQ(henchman->m_attackDamageKind, 0);
    }
}

// The punch turns the henchman (facing -z) to the closest enemy only when it is in front and less than 1000
// away across.
TEST_F(PlayableEnemies, TheHenchmanTurnsToAnEnemyInFrontWithin1000)
{
    auto* henchman = Playable<CPropHenchMan, CECHenchmanPlayable>();
    const struct {
        float x, z;
        bool turns;
    } cases[] = {{300.0f, -600.0f, true}, {300.0f, 600.0f, false}, {700.0f, -720.0f, false}, {0.0f, -900.0f, true}};
    for (const auto& c : cases) {
        Target(c.x, 0.0f, c.z);
        henchman->m_heading = 1.0f;
        Force(henchman, henchman->m_pStatePunch);
        actor->m_playing = 1;
        henchman->m_pStateManager->Update();
        const float toward = std::atan2(c.x, -c.z);
        if (c.turns)
            EXPECT_NEAR(henchman->m_heading, toward, 1e-4f) << c.x << " " << c.z;
        else
            EXPECT_FLOAT_EQ(henchman->m_heading, 1.0f) << c.x << " " << c.z;
    }
}

// Working a switch: with one in reach it is activated when the state is left, also when left early (a henchman
// switch starts pressed, and its activation lets it rise); without one, "activate" plays and the henchman
// breathes again, nothing activated. While it works, it hits what it touches with kind 5.
TEST_F(PlayableEnemies, TheHenchmanWorksTheSwitchInReachAndHitsWhatItTouches)
{
    auto* henchman = Playable<CPropHenchMan, CECHenchmanPlayable>();
    auto* switchClass = NewClass<CECSwitch>();
    switchClass->fKind = 3;
    switchClass->fLatching = 0;
    auto* button = MakeProp<CPropSwitch>(switchClass, true);
    button->fMainBody = reinterpret_cast<_TBBody**>(&button->fBody);
    button->InitNode();
    button->PostLoadFixup(level, 0);
    auto* prop = MakeProp<CHurtProp>(NewClass<CECPropBodyBase>(), false);
    _TBSimulationContact contact = {};
    contact.next = &contact;   // a ring of one
    for (bool early : {false, true}) {
        button->m_state = SWITCH_PRESSED;
        button->m_coolDown = 0.0f;
        henchman->m_pSwitchInReach = button;
        actor->m_playing = 1;
        Force(henchman, henchman->m_pBreatheState);
        Press(CONTROLLERCHANNEL_BUTTONLEFT);
        henchman->CheckActions();
        Press(CONTROLLERCHANNEL_BUTTONLEFT, 0);
        ASSERT_EQ(Current(henchman), henchman->m_pStateActivate);
        henchman->InContactWith(FENTITYCLASSID_PROPBODYBASE, prop, &contact, 0);
        if (early)
            Force(henchman, henchman->m_pBreatheState);
        actor->m_playing = 0;
        henchman->m_pStateManager->Update();
        EXPECT_EQ(Current(henchman), henchman->m_pBreatheState);
        EXPECT_EQ(button->m_state, SWITCH_RISING) << early;
    }
    ASSERT_EQ(prop->damages.size(), 2u);
    EXPECT_EQ(prop->damages[0].m_cause, DAMAGEDBY_BITE);
    EXPECT_EQ(prop->damages[0].m_amount, 1);
    henchman->InContactWith(FENTITYCLASSID_PROPBODYBASE, prop, &contact, 0);
    EXPECT_EQ(prop->damages.size(), 2u) << "no hit under way";
    // Without a switch: nothing is pressed.
    henchman->m_pSwitchInReach = nullptr;
    button->m_state = SWITCH_PRESSED;
    button->m_coolDown = 0.0f;
    Force(henchman, henchman->m_pStateActivate);
    henchman->m_pStateManager->Update();
    EXPECT_EQ(button->m_state, SWITCH_PRESSED);
    delete prop;
    delete button;
}

// "Triangle" ends a possession: the enemy is put back where the henchman stands and the ghost comes back 200
// behind it, facing away, as the current character; without a ghost the main character takes over, without an
// enemy nothing is put back; either way the henchman hides and leaves the collision space.
TEST_F(PlayableEnemies, TriangleEndsThePossessionWithOrWithoutAGhostOrEnemy)
{
    auto* henchman = Playable<CPropHenchMan, CECHenchmanPlayable>();
    MakeSphereBody(henchman);
    henchman->fMainBody = reinterpret_cast<_TBBody**>(&henchman->fBody);
    Place(henchman, 100.0f, 0.0f, 50.0f);
    characters->m_pMainCharacter = hero;
    for (bool withGhost : {false, true}) {
        CPropMoxa* ghost = nullptr;
        if (withGhost) {
            ghost = new ("File", 0, BALLOC_GAME) CPropMoxa;
            ghost->fEntityClass = NewClass<CECMoxa>();
            ghost->InitNode();
            henchman->m_pPossessingGhost = ghost;
        }
        characters->m_pCurrentCharacter = henchman;
        henchman->m_inactive = 0;
        henchman->fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
        Force(henchman, henchman->m_pBreatheState);
        Press(CONTROLLERCHANNEL_BUTTONTOP);
        henchman->CheckActions();
        Press(CONTROLLERCHANNEL_BUTTONTOP, 0);
        EXPECT_FALSE(henchman->fFlags & FWORLDNODE_SHOWN);
        EXPECT_TRUE(henchman->fGetBody()->flags & BBODYFLAG_NOCOLLISION);
        EXPECT_EQ(henchman->m_pPossessingGhost, nullptr);
        if (!withGhost) {
            EXPECT_EQ(characters->m_pCurrentCharacter, hero) << "no ghost: the main character";
            continue;
        }
        EXPECT_EQ(characters->m_pCurrentCharacter, ghost);
        // Placed (outside any sector here, so only the placement moves).
        EXPECT_FLOAT_EQ(ghost->fNextTransform->fPosition[0], 100.0f);
        EXPECT_FLOAT_EQ(ghost->fNextTransform->fPosition[2], 50.0f + 200.0f) << "200 behind (it faces -z)";
        float facing[4];
        bmQuatToDirection(facing, ghost->fNextTransform->fOrientation, nullptr);
        EXPECT_NEAR(facing[2], 1.0f, 1e-4f) << "facing away";
        characters->m_pCurrentCharacter = hero;
        delete ghost;
    }
}

// The rival's punch hits the closest enemy only in front, through the fist its event names, within the
// enemy's radius across; its stomp kills any enemy under a foot within 200 plus its radius, never a master drone.
TEST_F(PlayableEnemies, TheRivalPunchesInFrontAndStompsAllButMasterDrones)
{
    auto* rival = Playable<CPropMekko, CECMekkoPlayable>();
    TwoNodeInstance body("root", "rwrist", 0.0f, 50.0f, -60.0f);   // it faces -z
    actor->fInstance = &body.instance;
    actor->m_validAction = 1;
    actor->m_pValidActionNode = &body.nodes[1];
    const struct {
        float z;
        bool hit;
    } punches[] = {{-80.0f, true}, {80.0f, false}, {-200.0f, false}};
    for (const auto& p : punches) {
        CHitTestEnemy* enemy = Target(0.0f, 50.0f, p.z);
        rival->CheckPunchCollision();
        ASSERT_EQ(enemy->hits.size(), p.hit ? 1u : 0u) << p.z;
        if (p.hit) {
            EXPECT_EQ(enemy->hits[0].m_cause, DAMAGEDBY_RIVALPUNCH);
            EXPECT_EQ(enemy->hits[0].m_pSource, rival);
        }
    }
    actor->m_validAction = 0;
    CHitTestEnemy* quiet = Target(0.0f, 50.0f, -80.0f);
    rival->CheckPunchCollision();
    EXPECT_TRUE(quiet->hits.empty()) << "outside the hit window";

    // The stomp: the ankle at (0, 50, -60) over enemies below.
    rival->m_pAnkleNodes[0] = actor->GetNewNodeInstancePtr(bkStringCRC("rwrist", 0));
    const struct {
        float z;
        EFEntityClassId id;
        bool stomped;
    } stomps[] = {{-60.0f + 230.0f, FENTITYCLASSID_MASTERENEMY, true},     // 235.4 from the ankle: within 240
                  {-60.0f + 250.0f, FENTITYCLASSID_MASTERENEMY, false},    // 255.0
                  {-60.0f, FENTITYCLASSID_MASTERBOMBERDRONE, false},
                  {-60.0f, FENTITYCLASSID_MASTERGUNNERDRONE, false}};
    for (const auto& s : stomps) {
        CHitTestEnemy* enemy = Target(0.0f, 0.0f, s.z, s.id);
        rival->CheckStomping();
        ASSERT_EQ(enemy->hits.size(), s.stomped ? 1u : 0u) << s.z << " " << s.id;
        if (s.stomped) {
            EXPECT_EQ(enemy->hits[0].m_cause, DAMAGEDBY_RIVALSTOMP);
            EXPECT_EQ(enemy->hits[0].m_amount, 999);
        }
    }
    actor->fInstance = nullptr;
}

// Hits taken: refused in the hit time; cause 22 plays the hurt state, others only lower the health; health
// gone, the dead state; a health pick-up refused at full health, else up to the maximum.
TEST_F(PlayableEnemies, TheRivalsHitsAndHealth)
{
    auto* rival = Playable<CPropMekko, CECMekkoPlayable>();
    static_cast<CECMekkoPlayable*>(rival->fEntityClass)->fMaxHealth = 1000;
    static_cast<CECMekkoPlayable*>(rival->fEntityClass)->fHealthPickup = 200;
    rival->m_health = rival->m_maxHealth = 1000;
    Force(rival, rival->m_pBreatheState);
    EXPECT_EQ(rival->CollectHealth(), 0) << "full";
    SDamage hit = {DAMAGEDBY_HIT, 300, {0, 0, 0, 1}, {0, 0, 1, 1}, nullptr};
    EXPECT_EQ(rival->Damage(&hit), 1);
    EXPECT_EQ(rival->m_health, 700);
    EXPECT_FLOAT_EQ(rival->m_healthRatio, 0.7f);
    EXPECT_EQ(Current(rival), rival->m_pBreatheState);
    EXPECT_EQ(rival->Damage(&hit), 0) << "in the hit time";
    rival->m_hurtTimer = 0.0f;
    hit.m_cause = DAMAGEDBY_EXPLOSION;
    EXPECT_EQ(rival->Damage(&hit), 1);
    EXPECT_EQ(Current(rival), rival->m_pStateHurt);
    EXPECT_EQ(rival->CollectHealth(), 1);
    EXPECT_EQ(rival->m_health, 600);
    rival->m_health = 950;
    rival->CollectHealth();
    EXPECT_EQ(rival->m_health, 1000) << "capped";
    rival->m_hurtTimer = 0.0f;
    hit.m_amount = 1000;
    rival->Damage(&hit);
    EXPECT_EQ(Current(rival), rival->m_pStateDead);
    // Outside its battle the dead state never ends.
    for (int frame = 0; frame < 120; frame++)
        rival->m_pStateManager->Update();
    EXPECT_EQ(Current(rival), rival->m_pStateDead);
    // No positive maximum: a ratio of 0, not a division.
    rival->m_maxHealth = 0;
    rival->m_hurtTimer = 0.0f;
    rival->Damage(nullptr);
    EXPECT_FLOAT_EQ(rival->m_healthRatio, 0.0f);
}

// The spin: let go during the build-up it ends without a turn once the turn speed has decayed to 8; held, it
// spins after 1 s and overheats 10 s of spinning later from cold, dizzy for 2 s; its temperature is kept and
// cools only while no spin runs. A punch queued while it winds down starts once the body has turned back.
TEST_F(PlayableEnemies, TheRivalsSpinBuildsUpOverheatsAndHandsOver)
{
    auto* rival = Playable<CPropMekko, CECMekkoPlayable>();
    auto* spin = static_cast<CMekkoStateSpin*>(rival->m_pStateSpin);
    const auto frame = [&] { rival->m_pStateManager->Update(); };
    Force(rival, rival->m_pStateSpin);
    frame();
    EXPECT_EQ(Current(rival), spin);
    int frames = 0;
    while (Current(rival) == spin && frames < 30) {
        frame();
        frames++;
    }
    EXPECT_EQ(Current(rival), rival->m_pBreatheState);
    // 10 decays by the table's 0.935 for a sixtieth (232/250 to the 0.9th): 8.18 after three wind-down updates,
    // 7.65 after four, which ends the spin.
    EXPECT_EQ(frames, 4);
    EXPECT_FLOAT_EQ(spin->m_angle, 0.0f);

    Hold(CONTROLLERCHANNEL_BUTTONLEFT);
    Force(rival, rival->m_pStateSpin);
    for (int i = 0; i < 59; i++)
        frame();
    EXPECT_FALSE(spin->m_bSpinning) << "still building up before 1 s";
    frame();
    frame();
    frame();
    EXPECT_TRUE(spin->m_bSpinning);
    int heat = 1;
    while (!spin->m_bOverheated && heat < 1000) {
        frame();
        heat++;
    }
    EXPECT_NEAR(heat, 600, 2) << "0.1 a second from cold";
    EXPECT_FLOAT_EQ(spin->m_temperature, 1.0f);
    EXPECT_FLOAT_EQ(spin->m_dizzyTimer, 2.0f);
    EXPECT_TRUE(rival->m_pCurrentProperties->flags & PSF_NO_TURN);
    Hold(CONTROLLERCHANNEL_BUTTONLEFT, 0);
    int dizzy = 0;
    while (Current(rival) == spin && dizzy < 1000) {
        frame();
        dizzy++;
    }
    EXPECT_GE(dizzy, 120) << "dizzy for 2 s";
    EXPECT_LT(dizzy, 180);
    EXPECT_FALSE(rival->m_pStateProperties[MEKKOSLOT_SPIN].flags & PSF_NO_TURN);
    EXPECT_FLOAT_EQ(spin->m_temperature, 1.0f) << "kept";
    rival->Update();
    EXPECT_FLOAT_EQ(spin->m_temperature, 1.0f - 0.2f / 60.0f) << "cooling once no spin runs";

    // A punch queued while winding down waits for the body to turn back within 0.05 rad.
    spin->m_temperature = 0.0f;
    Hold(CONTROLLERCHANNEL_BUTTONLEFT);
    Force(rival, rival->m_pStateSpin);
    for (int i = 0; i < 70; i++)
        frame();
    Hold(CONTROLLERCHANNEL_BUTTONLEFT, 0);
    frame();
    ASSERT_TRUE(spin->m_bStopRequested);
    Hold(CONTROLLERCHANNEL_RIGHT1);
    frame();
    EXPECT_TRUE(spin->m_bFollowUp);
    int turning = 0;
    while (Current(rival) == spin && turning < 600) {
        frame();
        turning++;
    }
    EXPECT_EQ(Current(rival), rival->m_pStatePunch) << "the queued punch";
    EXPECT_LT(-spin->m_angle, 0.05f);
    EXPECT_EQ(static_cast<CMekkoStatePunch*>(rival->m_pStatePunch)->m_side, 0) << "the right fist";
}

// The rival's record: the object base's, the position compressed and the health; read back, every byte.
TEST_F(PlayableEnemies, TheRivalsRecordRoundTrips)
{
    auto* rival = Playable<CPropMekko, CECMekkoPlayable>();
    rival->m_maxHealth = 1000;
    rival->m_health = 640;
    rival->GetSafeTransform()->SetPosition(120.0f, 40.0f, -300.0f);
    char buffer[256] = {};
    char* cursor = buffer;
    EXPECT_EQ(rival->SaveNode(&cursor), 1);
    const ptrdiff_t written = cursor - buffer;
    rival->m_health = 1;
    rival->fNextTransform->SetPosition(0.0f, 0.0f, 0.0f);
    cursor = buffer;
    const char* end = SetCheckpointRecordEnd(buffer + written);
    rival->LoadNode(&cursor);
    SetCheckpointRecordEnd(end);
    EXPECT_EQ(cursor - buffer, written);
    EXPECT_EQ(rival->m_health, 640);
    EXPECT_FLOAT_EQ(rival->m_healthRatio, 0.64f);
    EXPECT_FLOAT_EQ(rival->fTransform->fPosition[0], 120.0f);
    EXPECT_FLOAT_EQ(rival->fTransform->fPosition[2], -300.0f);
}

}   // namespace
