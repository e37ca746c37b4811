// The spike trap without an animated actor (each animation has ended as soon
// as it is asked for; the state step is driven with the playing test given):
// where the clock starts, the timed cycle's states with its strict clock
// tests, harm by state and by kind of toucher, script control in each mode,
// spikes on a turned carrier, and the checkpoint record in every state.
// Also the poles: their collision groups, centre grab and length.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropPole.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct SpikesSettings {
    uint32_t mode = 0;   // 0 timed, 1 triggered
    float active = 2.0f;
    float cycle = 5.0f;
    float offset = 0.0f;
    CFWorldNode* carrier = nullptr;
};

struct Spikes : PlatformTest {
    // Spikes of the settings, through both fix-up passes, set up with lengths of the extend and retract
    // animations given (the actor would give them) and an extent of movement.
    CPropAnimatingSpikes* Make(const SpikesSettings& s, float extend = 1.0f, float retract = 1.0f,
                               const float* extent = nullptr, const float* at = nullptr)
    {
        auto* ec = NewClass<CECAnimatingSpikes>();
        ec->fTriggeredOnly = s.mode;
        ec->fExtendedTime = s.active;
        ec->fCycleTime = s.cycle;
        ec->fStartPercent = s.offset;
        // The carrier is filed in the level once, however many spikes ride it.
        if (s.carrier && !s.carrier->fNameCRC)
            Name(s.carrier);
        ec->fCarrier.crc = s.carrier ? s.carrier->fNameCRC : 0u;
        auto* spikes = PlaceProp<CPropAnimatingSpikes>(ec, [&](CPropAnimatingSpikes* p) {
            if (at) {
                bmVectorCopy(p->fTransform->fPosition, at);
                bcBodySetPosition(p->GetMainBody(), at, BBODYPOSREF_ROTATION, 1, 1);
            }
        });
        spikes->m_extendLength = extend;
        spikes->m_retractLength = retract;
        if (extent)
            bmVectorCopy(spikes->m_extent, extent);
        CPropAnimatingSpikes::ActorResourceCallback(FRESOURCEREASON_LOADED, nullptr, nullptr, spikes);
        return spikes;
    }
    static void Position(CPropAnimatingSpikes* p, float* out)
    {
        bcBodyGetPosition(p->GetMainBody(), out, BBODYPOSREF_ROTATION);
    }
    // A player character of the kind (1 the hero) at the height, counting its damage.
    CHurtProp* Player(uint32_t kind, float y = 0.0f)
    {
        auto* ec = NewClass<CECPlayableCharacter>();
        ec->fPlayableCharacterType = kind;
        CHurtProp* player = MakeProp<CHurtProp>(ec, true, y);
        player->fMainBody = reinterpret_cast<_TBBody**>(&player->fBody);
        const float origin[3] = {0.0f, y, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
        player->SetTransform(transform);
        transform->Release();
        platforms.push_back(player);
        nodes.push_back(player);
        return player;
    }
};

TEST_F(Spikes, TheClockStartsInTheRetractedWaitWhereTheOffsetPutsIt)
{
    const struct {
        float offset, extend, retract, clock;
    } cases[] = {
        {0.0f, 1.0f, 1.0f, 5.0f},     // at the cycle's end: they extend on the first update
        {100.0f, 1.0f, 0.5f, 3.5f},   // at extend + retract + active: the whole retracted wait to come
        {50.0f, 1.0f, 1.0f, 4.5f},    // half-way: 5 - 0.5 x (5 - 4)
    };
    for (const auto& c : cases) {
        SpikesSettings s;
        s.offset = c.offset;
        CPropAnimatingSpikes* p = Make(s, c.extend, c.retract);
        EXPECT_EQ(p->m_state, SPIKES_RETRACTED) << c.offset;
        EXPECT_FLOAT_EQ(p->m_clock, c.clock) << c.offset;
        EXPECT_EQ(p->m_setupDone, 1);
    }
    EXPECT_EQ(log.find("longer than total loop time"), std::string::npos);
    SpikesSettings tooShort;
    tooShort.cycle = 3.0f;
    Make(tooShort, 1.0f, 1.0f);
    EXPECT_NE(log.find("longer than total loop time"), std::string::npos);
}

TEST_F(Spikes, SetUpMovesTheBodyBackByTheExtentAndKeepsThatAsTheRetractedPlace)
{
    const float extent[4] = {0.0f, 80.0f, 0.0f, 1.0f};
    const float at[4] = {10.0f, 100.0f, -20.0f, 1.0f};
    CPropAnimatingSpikes* p = Make({}, 1.0f, 1.0f, extent, at);
    TBVector body;
    Position(p, body);
    EXPECT_FLOAT_EQ(body[1], 20.0f);
    EXPECT_FLOAT_EQ(p->m_attachOffset[1], 20.0f) << "the retracted place";
    EXPECT_FLOAT_EQ(p->m_initialPosition[1], 100.0f) << "the extended place";
    // A second load of the actor sets nothing up again.
    p->m_clock = 1.0f;
    CPropAnimatingSpikes::ActorResourceCallback(FRESOURCEREASON_LOADED, nullptr, nullptr, p);
    EXPECT_FLOAT_EQ(p->m_clock, 1.0f);
}

// Extend 1 s, retract 1 s, active 2 s, cycle 5 s, frames of half a second.
TEST_F(Spikes, ATimedCycleStepsThroughItsStatesOnStrictClockTests)
{
    CPropAnimatingSpikes* p = Make({});
    CFSystem::deltaTSeconds = 0.5f;
    const struct {
        bool playing;
        float clock;
        int32_t state;
    } frames[] = {
        {false, 0.5f, SPIKES_EXTENDING},    // 5.5 > 5: a new cycle, less one cycle
        {true, 1.0f, SPIKES_EXTENDING},     // extending while the animation plays
        {false, 1.5f, SPIKES_EXTENDED},
        {false, 2.0f, SPIKES_EXTENDED},
        {false, 3.0f - 0.5f, SPIKES_EXTENDED},
        {false, 3.0f, SPIKES_EXTENDED},     // exactly extend + active: not yet
        {false, 3.5f, SPIKES_RETRACTING},
        {true, 4.0f, SPIKES_RETRACTING},
        {false, 4.5f, SPIKES_RETRACTED},
        {false, 5.0f, SPIKES_RETRACTED},    // exactly the cycle time: not yet
        {false, 0.5f, SPIKES_EXTENDING},
    };
    int i = 0;
    for (const auto& f : frames) {
        p->Step(f.playing);
        EXPECT_FLOAT_EQ(p->m_clock, f.clock) << "frame " << i;
        EXPECT_EQ(p->m_state, f.state) << "frame " << i;
        i++;
    }
}

TEST_F(Spikes, OnlySpikesThatAreNotRetractedHurtAndOnlyTheHurtingKind)
{
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CPropAnimatingSpikes* p = Make({}, 1.0f, 1.0f, nullptr, at);
    CHurtProp* hero = Player(1, 100.0f);
    CHurtProp* ghost = Player(2, 100.0f);
    CHurtProp* crate = MakeProp<CHurtProp>(NewClass<CECPropBodyBase>(), false);
    nodes.push_back(crate);
    _TBSimulationCollision collision = {};
    bmVectorSet(collision.collision.point, 0.0f, 100.0f, 30.0f, 1.0f);   // 30 along z from the hero
    _TBSimulationContact contact = {};
    bmVectorSet(contact.collision.point, 0.0f, 60.0f, 0.0f, 1.0f);       // 40 below the hero
    for (int32_t state : {SPIKES_EXTENDING, SPIKES_EXTENDED, SPIKES_RETRACTING, SPIKES_RETRACTED}) {
        p->m_state = state;
        const size_t before = hero->damages.size();
        for (CHurtProp* toucher : {hero, ghost, crate}) {
            EXPECT_EQ(p->CollidedWith(toucher->fEntityClass->fId, toucher, &collision, 1), 1);
            p->InContactWith(toucher->fEntityClass->fId, toucher, &contact, 1);
        }
        EXPECT_EQ(hero->damages.size() - before, state == SPIKES_RETRACTED ? 0u : 2u) << state;
    }
    EXPECT_TRUE(ghost->damages.empty());
    EXPECT_TRUE(crate->damages.empty());
    ASSERT_EQ(hero->damages.size(), 6u);
    const SDamage& hit = hero->damages[0];
    EXPECT_EQ(hit.m_cause, DAMAGEDBY_SPIKES);
    EXPECT_EQ(hit.m_amount, SDamage::GetDamage(DAMAGEDBY_SPIKES));
    EXPECT_EQ(hit.m_pSource, p);
    EXPECT_FLOAT_EQ(hit.m_direction[2], 1.0f);
    EXPECT_FLOAT_EQ(hero->damages[1].m_direction[1], -1.0f);
    // A touch at the character's own position gives no direction, never a NaN.
    p->m_state = SPIKES_EXTENDED;
    bmVectorSet(collision.collision.point, 0.0f, 100.0f, 0.0f, 1.0f);
    p->CollidedWith(hero->fEntityClass->fId, hero, &collision, 1);
    for (int axis = 0; axis < 3; axis++)
        EXPECT_EQ(hero->damages.back().m_direction[axis], 0.0f);
}

TEST_F(Spikes, ScriptControlActsOnlyOnTriggeredSpikesAtEitherEnd)
{
    SpikesSettings triggered;
    triggered.mode = 1;
    CPropAnimatingSpikes* p = Make(triggered);
    p->RetractSpikes();   // retracted already
    EXPECT_EQ(p->m_state, SPIKES_RETRACTED);
    CFSystem::deltaTSeconds = 10.0f;
    p->Step(false);   // no cycle of their own
    EXPECT_EQ(p->m_state, SPIKES_RETRACTED);
    p->ExtendSpikes();
    EXPECT_EQ(p->m_state, SPIKES_EXTENDING);
    p->ExtendSpikes();
    p->RetractSpikes();   // extending: neither acts
    EXPECT_EQ(p->m_state, SPIKES_EXTENDING);
    p->Step(false);
    EXPECT_TRUE(p->AreSpikesExtended());
    p->Step(false);   // stay out however long
    p->ExtendSpikes();
    EXPECT_EQ(p->m_state, SPIKES_EXTENDED);
    p->RetractSpikes();
    EXPECT_EQ(p->m_state, SPIKES_RETRACTING);
    EXPECT_EQ(log.find("Animated spikes"), std::string::npos);

    for (uint32_t mode : {0u, 2u}) {
        SpikesSettings other;
        other.mode = mode;
        CPropAnimatingSpikes* q = Make(other);
        log.clear();
        q->ExtendSpikes();
        EXPECT_EQ(q->m_state, SPIKES_RETRACTED);
        EXPECT_NE(log.find("ExtendSpikes called on time based spikes"), std::string::npos);
        q->m_state = SPIKES_EXTENDED;
        q->RetractSpikes();
        EXPECT_EQ(q->m_state, SPIKES_EXTENDED);
        EXPECT_NE(log.find("ContractSpikes called on time based spikes"), std::string::npos);
    }
}

// The carrier stands at (100, 0, 0) turned a quarter about y; the spikes 50 along its x before the turn.
TEST_F(Spikes, SpikesOnACarrierFollowItsBodyAtTheirOffset)
{
    auto* carrier = PlaceProp<CPropObjectBase>(NewClass<CECPropBodyBase>());
    const float carrierAt[4] = {100.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCopy(carrier->fTransform->fPosition, carrierAt);
    bcBodySetPosition(carrier->GetMainBody(), carrierAt, BBODYPOSREF_ROTATION, 1, 1);
    const float extent[4] = {0.0f, 10.0f, 0.0f, 1.0f};
    const float at[4] = {150.0f, 0.0f, 0.0f, 1.0f};
    SpikesSettings s;
    s.carrier = carrier;
    CPropAnimatingSpikes* p = Make(s, 1.0f, 1.0f, extent, at);
    EXPECT_EQ(p->m_pAttachNode, carrier);
    EXPECT_FLOAT_EQ(p->m_extendedAttachOffset[0], 50.0f);
    EXPECT_FLOAT_EQ(p->m_attachOffset[0], 50.0f);
    EXPECT_FLOAT_EQ(p->m_attachOffset[1], -10.0f) << "moved back by the extent";
    TBQuaternion quarter;
    bmQuatYRotation(quarter, 1.5707964f);
    bcBodySetOrientation(carrier->GetMainBody(), quarter, BBODYPOSREF_ROTATION);
    p->PostUpdate();
    TBVector expected = {50.0f, -10.0f, 0.0f, 1.0f};
    bmQuatRotateVector(quarter, expected);
    TBVector body;
    Position(p, body);
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(body[axis], carrierAt[axis] + expected[axis], 1e-3f) << axis;
    EXPECT_NEAR(std::fabs(expected[2]), 50.0f, 1e-3f) << "the offset turned onto the z axis";
    TBQuaternion orientation;
    bcBodyGetOrientation(p->GetMainBody(), orientation, BBODYPOSREF_ROTATION);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(orientation[i], quarter[i], 1e-5f) << i;
}

TEST_F(Spikes, TheCheckpointRecordRoundTripsInEveryStateAttachedOrNot)
{
    auto* carrier = PlaceProp<CPropObjectBase>(NewClass<CECPropBodyBase>());
    const float extent[4] = {0.0f, 30.0f, 0.0f, 1.0f};
    const float at[4] = {0.0f, 200.0f, 0.0f, 1.0f};
    for (bool attached : {false, true}) {
        for (int32_t state : {SPIKES_EXTENDING, SPIKES_EXTENDED, SPIKES_RETRACTING, SPIKES_RETRACTED}) {
            SCOPED_TRACE(testing::Message() << "attached " << attached << " state " << state);
            SpikesSettings s;
            s.carrier = attached ? carrier : nullptr;
            CPropAnimatingSpikes* saved = Make(s, 1.0f, 1.0f, extent, at);
            CPropAnimatingSpikes* loaded = Make(s, 1.0f, 1.0f, extent, at);
            saved->m_state = state;
            saved->m_clock = 1.25f;
            const float moving[4] = {0.0f, 185.0f, 0.0f, 1.0f};
            if (attached)
                bmVectorCopy(saved->m_attachOffset, moving);
            else
                bcBodySetPosition(saved->GetMainBody(), moving, BBODYPOSREF_ROTATION, 1, 1);
            char buffer[256] = {};
            const ptrdiff_t written = SaveAndLoad(saved, loaded, buffer);
            EXPECT_EQ(loaded->m_state, state);
            EXPECT_FLOAT_EQ(loaded->m_clock, 1.25f);
            // Moving spikes come back where they were; spikes at either end at that end.
            const float expectedY = state == SPIKES_EXTENDED ? 200.0f : state == SPIKES_RETRACTED ? 170.0f : 185.0f;
            TBVector where;
            if (attached)
                bmVectorCopy(where, loaded->m_attachOffset);
            else
                Position(loaded, where);
            const bool moves = state == SPIKES_EXTENDING || state == SPIKES_RETRACTING;
            EXPECT_FLOAT_EQ(where[1], expectedY);   // the carrier stands at the origin
            // A record cut short is read as far as it holds: without its last bytes, moving spikes keep
            // their place and spikes at either end keep the state they were set up in.
            CPropAnimatingSpikes* cut = Make(s, 1.0f, 1.0f, extent, at);
            char* cursor = buffer;
            SetCheckpointRecordEnd(buffer + written - (moves ? 16 : 1));
            cut->LoadNode(&cursor);
            SetCheckpointRecordEnd(nullptr);
            EXPECT_EQ(cut->m_state, moves ? state : SPIKES_RETRACTED);
            EXPECT_FLOAT_EQ(cut->m_clock, 1.25f);
            if (attached)
                bmVectorCopy(where, cut->m_attachOffset);
            else
                Position(cut, where);
            EXPECT_FLOAT_EQ(where[1], 170.0f);
        }
    }
}

TEST_F(Spikes, PolesJoinThePoleGroupsAndAnswerTheirGrabAndLength)
{
    auto* node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    ASSERT_NE(bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
    _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, 10.0f, 450.0f};
    for (bool centre : {false, true}) {
        auto* ec = NewClass<CECPole>();
        ec->fFixedSwingStart = centre;
        CPropPole* pole = PlaceProp<CPropPole>(ec, [&](CPropPole* p) {
            bcSimulationAddBody(&node->fSimulation, p->GetMainBody(), nullptr, nullptr);
        });
        EXPECT_EQ(pole->GetMainBody()->collisionNode->group & POLE_COLLISION_GROUPS, POLE_COLLISION_GROUPS);
        EXPECT_EQ(pole->CentreGrab(), centre);
        EXPECT_EQ(pole->Length(), 0.0f) << "a box has no length";
        _TBCollisionGeometry* box = pole->GetMainBody()->geometry;
        _TBCollisionGeometry turned = {};
        turned.type = BBODYTYPE_CAPSULE;
        turned.data.capsule = &capsule;
        pole->GetMainBody()->geometry = &turned;
        EXPECT_FLOAT_EQ(pole->Length(), 4.5f);
        pole->GetMainBody()->geometry = box;
        bcSimulationRemoveBody(&node->fSimulation, pole->GetMainBody());
    }
    auto* fireman = PlaceProp<CPropFiremanPole>(NewClass<CECFiremanPole>());
    EXPECT_FALSE(fireman->CentreGrab());
    bcSimulationDelete(&node->fSimulation);
    delete node;
}

}   // namespace
