// The switch on a box body at the origin, up along +y: what presses it by
// kind, the cool-down and the stays-pressed rule as a table, the sink and
// rise half-way through a move worked by hand, the release time, and its
// record after another record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Characters/CPropGulpo.h"
#include "Characters/CPropHenchMan.h"
#include "Game/Props/PlatformTestEnv.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropSwitch.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"

namespace {

struct Switches : PlatformTest {
    CPropSwitch* Switch(uint32_t kind, bool latching = true, float release = 0.0f, bool startsPressed = false)
    {
        auto* ec = NewClass<CECSwitch>();
        ec->fKind = kind;
        ec->fLatching = latching;
        ec->fReleaseTime = release;
        ec->fStartsPressed = startsPressed;
        return PlaceProp<CPropSwitch>(ec);
    }
    // A prop at the point facing the way the angle about y turns +z, as the source of a damage.
    CPropObjectBase* Attacker(float x, float z, float yaw)
    {
        auto* prop = MakeProp<CPropObjectBase>(NewClass<CECPropBodyBase>(), false);
        const float at[3] = {x, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        const TBVector turn = {0.0f, 1.0f, 0.0f, yaw};
        bmRotationToQuat(transform->fOrientation, turn);
        prop->SetTransform(transform);
        transform->Release();
        nodes.push_back(prop);
        return prop;
    }
    static int Hit(CPropSwitch* s, EDamagedBy cause, CPropObjectBase* source = nullptr)
    {
        const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        SDamage damage = SDamage::Of(cause, zero, zero);
        damage.m_pSource = source;
        return s->Damage(&damage);
    }
    // The hero runs into the switch, mid-attack when the kind is not 0.
    void Touch(CPropSwitch* s, int attack = 0)
    {
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        hero->m_attackDamageKind = attack;
        _TBSimulationCollision c = {};
        EXPECT_EQ(s->CollidedWith(FENTITYCLASSID_GULPO, hero, &c, 1), 1);
    }
    // The level's playable henchman at the point, facing as Attacker does.
    CPropHenchMan* PlayableHenchmanAt(float x, float z, float yaw)
    {
        auto* henchman = new ("File", 0, BALLOC_GAME) CPropHenchMan;
        henchman->fEntityClass = NewClass<CECHenchmanPlayable>();
        nodes.push_back(henchman);
        MoveTo(henchman, x, z, yaw);
        characters->m_pPlayableHenchman = henchman;
        return henchman;
    }
    static void MoveTo(CFWorldNode* node, float x, float z, float yaw)
    {
        const float at[3] = {x, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        const TBVector turn = {0.0f, 1.0f, 0.0f, yaw};
        bmRotationToQuat(transform->fOrientation, turn);
        node->SetTransform(transform);
        transform->Release();
    }
    static float Height(CPropSwitch* s) { return s->GetMainBody()->position[1]; }
    // Frames until the move and the cool-down are over.
    void Settle(CPropSwitch* s) { Run(s, 70, 1.0f / 60.0f); }
};

TEST_F(Switches, WhatPressesItByKindAndWhenItIgnoresActivation)
{
    struct Case {
        const char* name;
        uint32_t kind;
        bool latching;
        bool startsPressed;
        std::function<void(Switches&, CPropSwitch*)> act;
        int expectedState;
    } cases[] = {
        {"the hero walking into kind 0", 0, true, false, [](Switches& t, CPropSwitch* s) { t.Touch(s); },
         SWITCH_SINKING},
        {"the hero attacking into kind 0", 0, true, false, [](Switches& t, CPropSwitch* s) { t.Touch(s, 8); },
         SWITCH_UP},
        {"the hero walking into kind 1", 1, true, false, [](Switches& t, CPropSwitch* s) { t.Touch(s); }, SWITCH_UP},
        {"a slam on kind 1", 1, true, false, [](Switches&, CPropSwitch* s) { Hit(s, DAMAGEDBY_CRUSH); },
         SWITCH_SINKING},
        {"a punch on kind 1", 1, true, false, [](Switches&, CPropSwitch* s) { Hit(s, DAMAGEDBY_BITE); }, SWITCH_UP},
        {"kind 2 punched from in front", 2, true, false,
         [](Switches& t, CPropSwitch* s) { Hit(s, DAMAGEDBY_BITE, t.Attacker(0, -100, 0.0f)); }, SWITCH_SINKING},
        {"kind 2 punched from behind", 2, true, false,
         [](Switches& t, CPropSwitch* s) { Hit(s, DAMAGEDBY_SCRATCH, t.Attacker(0, -100, float(M_PI))); }, SWITCH_UP},
        {"kind 2 punched side-on", 2, true, false,
         [](Switches& t, CPropSwitch* s) { Hit(s, DAMAGEDBY_SHOCK, t.Attacker(0, -100, float(M_PI / 2))); },
         SWITCH_SINKING},
        {"kind 2 punched by a source standing on it", 2, true, false,
         [](Switches& t, CPropSwitch* s) { Hit(s, DAMAGEDBY_BITE, t.Attacker(0, 0, float(M_PI))); }, SWITCH_SINKING},
        {"kind 2 punched without a source", 2, true, false, [](Switches&, CPropSwitch* s) { Hit(s, DAMAGEDBY_BITE); },
         SWITCH_UP},
        {"kind 3 activated", 3, true, false, [](Switches&, CPropSwitch* s) { Hit(s, DAMAGEDBY_NOTHING); }, SWITCH_UP},
        {"kind 3 pressed by a script", 3, true, false, [](Switches&, CPropSwitch* s) { s->DepressSwitch(); },
         SWITCH_UP},
        {"kind 3 started pressed, activated", 3, false, true,
         [](Switches&, CPropSwitch* s) { Hit(s, DAMAGEDBY_NOTHING); }, SWITCH_RISING},
        {"staying pressed, touched again", 0, true, false,
         [](Switches& t, CPropSwitch* s) { t.Touch(s), t.Settle(s), t.Touch(s); }, SWITCH_PRESSED},
        {"staying pressed, released by a script", 0, true, false,
         [](Switches& t, CPropSwitch* s) { t.Touch(s), t.Settle(s), s->UnPressSwitch(); }, SWITCH_RISING},
        {"toggling, touched again after the cool-down", 0, false, false,
         [](Switches& t, CPropSwitch* s) { t.Touch(s), t.Settle(s), t.Touch(s); }, SWITCH_RISING},
        {"toggling, touched again within the cool-down", 0, false, false,
         [](Switches& t, CPropSwitch* s) { t.Touch(s), t.Run(s, 20, 1.0f / 60.0f), t.Touch(s); }, SWITCH_PRESSED},
        {"touched while sinking", 0, false, false,
         [](Switches& t, CPropSwitch* s) { t.Touch(s), s->m_coolDown = 0.0f, t.Touch(s); }, SWITCH_SINKING},
    };
    for (const Case& c : cases) {
        CPropSwitch* s = Switch(c.kind, c.latching, 0.0f, c.startsPressed);
        c.act(*this, s);
        EXPECT_EQ(s->m_state, c.expectedState) << c.name;
    }
}

TEST_F(Switches, DamageAnswersWhetherItReacted)
{
    CPropSwitch* s = Switch(1);
    EXPECT_EQ(Hit(s, DAMAGEDBY_HIT), 1);
    EXPECT_EQ(Hit(s, DAMAGEDBY_BLAST), 0);
    CPropSwitch* facing = Switch(2);
    EXPECT_EQ(Hit(facing, DAMAGEDBY_BITE, Attacker(0, -100, float(M_PI))), 0);
    EXPECT_EQ(Hit(facing, DAMAGEDBY_BITE, Attacker(0, -100, 0.0f)), 1);
    EXPECT_EQ(Hit(facing, DAMAGEDBY_BITE, Attacker(0, -100, 0.0f)), 1) << "reacted, though the cool-down held it";
}

TEST_F(Switches, SinksAndRisesAlongItsUpAxisWithTheMatchingVelocity)
{
    CPropSwitch* s = Switch(0, true, 3.0f);
    sounds->calls.clear();
    Touch(s);
    ASSERT_EQ(sounds->calls.size(), 1u);
    EXPECT_EQ(sounds->calls[0], "play at " + std::to_string(bkStringCRC("s_ge_button_press.wav", 0)) + " 255 0 50 5000 " +
                                    std::to_string(0xC0000000u));
    // Half the move: 0.15 - 0.075 leaves half, so half of 35 down; 4.5 sixtieths x 233.33333 units up or down.
    CFSystem::deltaT60ths = 4.5f;
    Run(s, 1, 0.075f);
    EXPECT_NEAR(Height(s), -17.5f, 1e-4f);
    EXPECT_NEAR(s->GetMainBody()->velocity[1], -1050.0f, 1e-2f);
    Run(s, 2, 0.075f);
    EXPECT_EQ(s->m_state, SWITCH_PRESSED);
    EXPECT_FLOAT_EQ(Height(s), -35.0f);
    EXPECT_FLOAT_EQ(s->GetMainBody()->velocity[1], 0.0f);
    EXPECT_FLOAT_EQ(s->m_moveTimer, 3.0f) << "the release time";
    Run(s, 39, 0.075f);   // 2.925 s
    EXPECT_EQ(s->m_state, SWITCH_PRESSED);
    Run(s, 2, 0.075f);    // past 3 s: released
    EXPECT_EQ(s->m_state, SWITCH_RISING);
    s->m_moveTimer = 0.15f;   // the 3 s run out on either of the two frames: the rise starts afresh
    Run(s, 1, 0.075f);
    EXPECT_NEAR(Height(s), -17.5f, 1e-4f);
    EXPECT_NEAR(s->GetMainBody()->velocity[1], 1050.0f, 1e-2f);
    Run(s, 2, 0.075f);
    EXPECT_EQ(s->m_state, SWITCH_UP);
    EXPECT_FLOAT_EQ(Height(s), 0.0f);
    CFSystem::deltaT60ths = 1.0f;
}

TEST_F(Switches, AStartedPressedSwitchSitsDownAndTheBodyCarries)
{
    CPropSwitch* s = Switch(0, true, 0.0f, true);
    EXPECT_TRUE(s->IsOn());
    EXPECT_FLOAT_EQ(Height(s), -35.0f);
    EXPECT_FLOAT_EQ(s->m_restPosition[1], 0.0f);
    EXPECT_TRUE(s->GetMainBody()->flags & 0x100000u);
}

TEST_F(Switches, TheRecordRoundTripsAfterAnotherRecord)
{
    CPropSwitch* saved = Switch(0, false, 2.0f);
    Touch(saved);
    Run(saved, 1, 0.075f);
    CPropSwitch* loaded = Switch(0, false, 2.0f);
    const ptrdiff_t written = SaveAndLoadAfterARecord(saved, loaded);
    EXPECT_EQ(loaded->m_state, SWITCH_SINKING);
    EXPECT_FLOAT_EQ(loaded->m_moveTimer, 0.075f);
    EXPECT_FLOAT_EQ(loaded->m_coolDown, 1.0f - 0.075f);
    EXPECT_NEAR(Height(loaded), -17.5f, 1e-4f);

    // Cut short before the height: what it holds is read, the body stays where it is.
    CPropSwitch* cut = Switch(0);
    char buffer[64] = {};
    char* cursor = buffer;
    saved->SaveNode(&cursor);
    cursor = buffer;
    const char* end = SetCheckpointRecordEnd(buffer + (written - 4));
    cut->LoadNode(&cursor);
    SetCheckpointRecordEnd(end);
    EXPECT_EQ(cut->m_state, SWITCH_SINKING);
    EXPECT_FLOAT_EQ(cut->m_coolDown, 1.0f - 0.075f);
    EXPECT_FLOAT_EQ(Height(cut), 0.0f);
}

TEST_F(Switches, AKindThreeSwitchIsInThePlayableHenchmansReachWithin100WhenHeFacesItsWay)
{
    CPropSwitch* henchmanSwitch = Switch(3);   // at the origin, facing +z
    CPropSwitch* before = Switch(0);           // what the henchman had in reach before the update
    CPropHenchMan* henchman = PlayableHenchmanAt(0.0f, 0.0f, 0.0f);
    const struct {
        float x, z, yaw;
        bool inReach;
    } cases[] = {
        {0.0f, 50.0f, 0.0f, true},     {0.0f, 99.0f, 1.0f, true},     // facing 57 degrees off: still its way
        {0.0f, 101.0f, 0.0f, false},   {0.0f, 50.0f, 3.14159f, false},   // too far; facing back
        {60.0f, -60.0f, -1.2f, true},  // 84.9 away, behind it: only the distance and facing count
        {50.0f, 50.0f, 2.0f, false},   // facing 115 degrees off
    };
    for (const auto& c : cases) {
        MoveTo(henchman, c.x, c.z, c.yaw);
        henchman->m_pSwitchInReach = before;
        henchmanSwitch->Update();
        EXPECT_EQ(henchman->m_pSwitchInReach, c.inReach ? henchmanSwitch : nullptr) << c.x << " " << c.z;
    }
    // Another kind of switch, or a playable henchman of another class, leaves what he has in reach.
    MoveTo(henchman, 0.0f, 50.0f, 0.0f);
    henchman->m_pSwitchInReach = henchmanSwitch;
    before->Update();
    EXPECT_EQ(henchman->m_pSwitchInReach, henchmanSwitch);
    henchman->fEntityClass->fId = FENTITYCLASSID_GULPO;
    henchman->m_pSwitchInReach = before;
    henchmanSwitch->Update();
    EXPECT_EQ(henchman->m_pSwitchInReach, before);
    characters->m_pPlayableHenchman = nullptr;
}

}   // namespace
