// Electrified switches made in code with a counter: the timed and charge
// modes as a table, the counter while a switch is on, the nearest switch in
// range and facing, and the record that comes before the base's.
#include <gtest/gtest.h>

#include <functional>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/CPropElectrifiedTimedCollectible.h"

namespace {

// Drives switches that share one counter: Zap deals damage, Run steps the updates, and the tests
// read the state, the counter and the charge that result. Mode 0 is timed and mode 1 builds a
// charge from several hits within one update. Other tests register switches with a manager to
// search for the nearest, and pass a charging switch through its save record.
struct ElectrifiedSwitches : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        counter = new ("File", 0, BALLOC_GAME) CCounter;
        nodes.push_back(counter);
    }
    CPropElectrifiedTimedCollectible* Switch(uint32_t mode, float x = 0.0f)
    {
        auto* ec = NewClass<CECElectrifiedTimedCollectible>();
        ec->fChargeMode = mode;
        ec->fActiveTime = 1.0f;
        // The counter is named only by the first switch made; later ones reuse its CRC, so they
        // all point at the same counter. SetUp must have made it before this runs.
        ec->fCounter.crc = counter->fNameCRC ? counter->fNameCRC : Name(counter);
        return PlaceProp<CPropElectrifiedTimedCollectible>(ec, [x](CPropElectrifiedTimedCollectible* s) {
            s->fTransform->fPosition[0] = x;
        });
    }
    static int Zap(CPropElectrifiedTimedCollectible* s, EDamagedBy cause = DAMAGEDBY_ELECTRICATTACK)
    {
        const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        SDamage damage = SDamage::Of(cause, zero, zero);
        return s->Damage(&damage);
    }
    CCounter* counter = nullptr;
};

TEST_F(ElectrifiedSwitches, TimedAndChargeModes)
{
    // The timed rows rest on the active time of 1.0 s: 12 updates of 0.1 s run past it. In the
    // restart row the second zap comes at 0.8 s and the run ends at 1.1 s, only 0.3 s later, so a
    // restarted timer would still be on.
    struct Case {
        const char* name;
        uint32_t mode;
        std::function<void(ElectrifiedSwitches&, CPropElectrifiedTimedCollectible*)> act;
        int state;
        int count;
        float charge;
    } cases[] = {
        {"a zap switches a timed switch on", 0, [](auto& t, auto* s) { Zap(s), t.Run(s, 1, 0.1f); }, ELECSWITCH_ON,
         1, 0.0f},
        {"a punch does nothing", 0, [](auto& t, auto* s) { Zap(s, DAMAGEDBY_HIT), t.Run(s, 1, 0.1f); },
         ELECSWITCH_OFF, 0, 0.0f},
        {"its time runs out", 0, [](auto& t, auto* s) { Zap(s), t.Run(s, 12, 0.1f); }, ELECSWITCH_OFF, 0, 0.0f},
        {"a zap while on does not restart it", 0,
         [](auto& t, auto* s) { Zap(s), t.Run(s, 8, 0.1f), Zap(s), t.Run(s, 3, 0.1f); }, ELECSWITCH_OFF, 0, 0.0f},
        {"one hit an update charges nothing", 1,
         [](auto& t, auto* s) {
             for (int i = 0; i < 20; i++)
                 Zap(s), t.Run(s, 1, 0.1f);
         },
         ELECSWITCH_CHARGING, 0, 0.0f},
        {"three hits an update build the charge", 1,
         [](auto& t, auto* s) {
             // Three hits gain 0.02 an update, so ten updates give 0.2; a single hit, as in the
             // row above, gains nothing.
             for (int i = 0; i < 10; i++)
                 Zap(s), Zap(s), Zap(s), t.Run(s, 1, 0.1f);
         },
         ELECSWITCH_CHARGING, 0, 0.2f},
        {"past 5.0 it stays charged", 1,
         [](auto& t, auto* s) {
             // Two hits an update must gain at least 5.0 / 600, about 0.0083, to get there; the
             // expected charge of exactly 5.0 also shows that it is held at the limit.
             for (int i = 0; i < 600; i++)
                 Zap(s), Zap(s), t.Run(s, 1, 0.1f);
         },
         ELECSWITCH_CHARGED, 1, 5.0f},
    };
    for (const Case& c : cases) {
        // The counter is shared by the rows, so a switch left on by an earlier row would otherwise
        // still be counted in this one.
        counter->m_value = 0;
        CPropElectrifiedTimedCollectible* s = Switch(c.mode);
        c.act(*this, s);
        EXPECT_EQ(s->m_state, c.state) << c.name;
        EXPECT_EQ(counter->m_value, c.count) << c.name;
        EXPECT_NEAR(s->m_charge, c.charge, 1e-4f) << c.name;
    }
    EXPECT_EQ(Zap(Switch(0)), 0) << "reacted, answered 0";
}

TEST_F(ElectrifiedSwitches, TheNearestSwitchInRangeAndFacing)
{
    CElectrifiedTimedCollectibleManager manager;
    CPropElectrifiedTimedCollectible* ahead = Switch(0, 80.0f);
    CPropElectrifiedTimedCollectible* nearer = Switch(1, 50.0f);
    CPropElectrifiedTimedCollectible* behind = Switch(0, -30.0f);
    // Pass 0 counts the switches and pass 1 stores them, so the outer loop is over the passes: all
    // must be counted before the first is stored.
    for (int pass : {0, 1})
        for (auto* s : {ahead, nearer, behind})
            manager.AddSwitch(s, pass);
    // At distance 1 this switch would be the nearest of all, so had it been stored, the first
    // search below would find it instead of the one behind.
    manager.AddSwitch(Switch(0, 1.0f), 1);   // not counted: no room
    ASSERT_EQ(manager.m_numStored, 3);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float facing[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Without a facing, the switch 30 behind wins (30 x 30 = 900). With one it is passed over, and
    // 50 beats 80 (2500). Within 40 only the one behind is near enough, but the facing rules it
    // out; within 25 there is none.
    struct Case {
        float range;
        const float* facing;
        CPropElectrifiedTimedCollectible* found;
        float rangeAfter;
    } cases[] = {
        {100.0f, nullptr, behind, 900.0f},
        {100.0f, facing, nearer, 2500.0f},
        {40.0f, facing, nullptr, 1600.0f},
        {25.0f, nullptr, nullptr, 625.0f},
    };
    for (const Case& c : cases) {
        // The search takes this as its limit and overwrites it with the squared distance of the
        // switch found, so each row needs a fresh value. When nothing is found it stays as it was:
        // 40 x 40 = 1600.
        float rangeSquared = c.range * c.range;
        EXPECT_EQ(manager.FindClosestActiveSwitch(origin, rangeSquared, c.facing, 0.7f), c.found) << c.range;
        EXPECT_FLOAT_EQ(rangeSquared, c.rangeAfter);
    }
}

TEST_F(ElectrifiedSwitches, TheRecordComesBeforeTheBasesAndRoundTrips)
{
    CPropElectrifiedTimedCollectible* saved = Switch(1);
    // All three hits fall before one update and so count together, giving a charge of 0.02 that a
    // newly made switch would not have.
    Zap(saved), Zap(saved), Zap(saved);
    Run(saved, 1, 0.1f);
    CPropElectrifiedTimedCollectible* loaded = Switch(1);
    SaveAndLoadAfterARecord(saved, loaded);
    EXPECT_EQ(loaded->m_state, ELECSWITCH_CHARGING);
    EXPECT_NEAR(loaded->m_charge, 0.02f, 1e-6f);
    char buffer[64] = {};
    char* cursor = buffer;
    saved->SaveNode(&cursor);
    float first = 0.0f;
    // SaveNode moved the cursor past what it wrote, so it goes back to the start before reading.
    cursor = buffer;
    UtilReadFloat(&cursor, &first);
    EXPECT_FLOAT_EQ(first, saved->m_timeLeft) << "the time left leads the record";
}

}   // namespace
