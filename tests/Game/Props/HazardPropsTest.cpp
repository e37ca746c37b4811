// The hazards and the blinker: the fungus's rhythm (3 s, then every 5 s),
// its dormancy and one that never ends, the spores of the fungus whose actor
// raised the event; the hazard plane's spheres (in the plane, beyond reach,
// a corner within the widening), the damage and its direction, the second
// plane carrying the effect, the effect itself as the only copy placed by
// the seeded draws; the blinker's blinks, vanishing half-way through the
// twentieth, its character kinds, a waiting blinker, and its record in every
// state and phase.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropFungusEmitter.h"
#include "Props/CPropWithHazardPlane.h"
#include "Framework/Events/TActorEventData.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

// Fixture that builds fungus emitters with a chosen dormancy in seconds and records when they
// attack; the fixtures for pools and blinkers derive from it.
struct Hazards : PlatformTest {
    CPropFungusEmitter* Fungus(float dormant = 0.0f)
    {
        auto* ec = NewClass<CECFungus>();
        ec->fStartDelay = dormant;
        return PlaceProp<CPropFungusEmitter>(ec);
    }
    // The times (seconds) at which the fungus starts attacking over the run.
    static std::vector<float> Attacks(CPropFungusEmitter* fungus, float seconds)
    {
        std::vector<float> at;
        CFSystem::deltaTSeconds = 0.5f;
        // Counting from 1 gives the time after the update: an attack that starts in the sixth
        // update is reported at 3.0 s.
        for (int i = 1; i <= int(seconds / 0.5f); i++) {
            const int before = fungus->m_state;
            fungus->Update();
            // Only the update that enters the attacking state counts, so an attack lasting several
            // updates gives one time.
            if (fungus->m_state == FUNGUS_ATTACKING && before != FUNGUS_ATTACKING)
                at.push_back(float(i) * 0.5f);
        }
        return at;
    }
};

TEST_F(Hazards, TheFungusAttacksAtThreeSecondsThenEveryFive)
{
    EXPECT_EQ(Attacks(Fungus(), 20.0f), (std::vector<float>{3.0f, 8.0f, 13.0f, 18.0f}));
    // Dormant for 2 s: awake once the timer passes 2 (at 2.5 s), then 3 s to the first attack.
    CPropFungusEmitter* sleeper = Fungus(2.0f);
    EXPECT_EQ(sleeper->m_state, FUNGUS_DORMANT);
    // 2.5 + 3 = 5.5; the next attack, five seconds later, would fall at 10.5, just past the end of
    // the run.
    EXPECT_EQ(Attacks(sleeper, 10.0f), (std::vector<float>{5.5f}));
    // The interval resets the timer in every state: a dormancy of 5 s or more never ends.
    CPropFungusEmitter* forever = Fungus(5.0f);
    EXPECT_TRUE(Attacks(forever, 60.0f).empty());
    EXPECT_EQ(forever->m_state, FUNGUS_DORMANT);
}

TEST_F(Hazards, TheSporesComeFromTheFungusWhoseActorRaisedTheEvent)
{
    CPropFungusEmitter* near = Fungus();
    CPropFungusEmitter* far = Fungus();
    far->fTransform->SetPosition(700.0f, 0.0f, 0.0f);
    // The list head is static, so this also needs the emitters of earlier tests to have left the
    // list. A new emitter goes behind the first, which stays the head.
    EXPECT_EQ(CPropFungusEmitter::ms_pFirst, near) << "listed in the order made";
    EXPECT_EQ(near->m_pNext, far);
    static _TBActorInstance nearInstance, farInstance, stranger;
    for (auto [fungus, instance] : {std::pair{near, &nearInstance}, std::pair{far, &farInstance}}) {
        fungus->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0, "fungus", 0, 0);
        fungus->fActorResource->fInstance = instance;
    }
    // The far instance raises the event, so the handler has to look past the head of the list to
    // find its emitter.
    TActorEventData event = {&farInstance, nullptr, {nullptr, nullptr}};
    CPropFungusEmitter::EventEmitSpores(&event);
    const std::string poof = "play at " + std::to_string(bkStringCRC("s_fungus_poof.wav", 0)) + " 255 700 200 2000 " +
                             std::to_string(0xC0000000u);
    EXPECT_EQ(std::count(sounds->calls.begin(), sounds->calls.end(), poof), 1) << "at the far fungus";
    event.actorInstance = &stranger;
    CPropFungusEmitter::EventEmitSpores(&event);
    // A total still at 1 shows that the stranger played nothing and that the first event made no
    // other sound call.
    EXPECT_EQ(sounds->calls.size(), 1u) << "no emitter raised it: nothing";
    // The instances are this test's own statics, so they are detached before the props are torn
    // down.
    for (CPropFungusEmitter* fungus : {near, far})
        fungus->fActorResource->fInstance = nullptr;
}

struct HazardPlanes : Hazards {
    // The node's name CRC, filed in the level once so that a class naming it finds it at fix-up; 0 for none.
    uint32_t Named(CFWorldNode* node) { return !node ? 0 : node->fNameCRC ? node->fNameCRC : Name(node); }
    // Lies flat at height y, centred on x = z = 0, with the width along x and the height along z:
    // the default size reaches 100 and 50 from the centre.
    CFWorldNodeTriggerPlane* Plane(float y, float width = 200.0f, float height = 100.0f)
    {
        auto* plane = At<CFWorldNodeTriggerPlane>(0.0f, y, 0.0f);
        plane->width = width;
        plane->height = height;
        plane->axis = FTRIGGERPLANE_XZ;
        return plane;
    }
    CPropWithHazardPlane* Pool(CFWorldNode* first, CFWorldNode* second = nullptr, CFWorldNode* effect = nullptr)
    {
        auto* ec = NewClass<CECPropWithHazardPlane>();
        // The nodes must be named before PlaceProp, because the prop looks the CRCs up during its
        // fix-up; a CRC of 0 leaves the reference empty.
        ec->fHazardPlane1.crc = Named(first);
        ec->fHazardPlane2.crc = Named(second);
        ec->fHazardEffect.crc = Named(effect);
        ec->fEffectCopies = 1;
        return PlaceProp<CPropWithHazardPlane>(ec);
    }
};

TEST_F(HazardPlanes, ASphereHurtsWhenItCutsTheWidenedRectangle)
{
    // A 200 x 100 rectangle in the x-z plane; spheres of radius 10. At height 6, k = sqrt(100 - 36) = 8.
    CPropWithHazardPlane* pool = Pool(Plane(0.0f));
    // At height 6 the widened limits are 100 + 8 = 108 in x and 50 + 8 = 58 in z, so 107 and 57
    // pass while 108.5 and 58.5 fail. The corner case hurts although the corner is sqrt(49 + 49 +
    // 36) = 11.6 from the centre: each axis is held against its own limit, not the true distance
    // against the radius.
    const struct {
        const char* name;
        float x, y, z;
        bool hurts;
    } cases[] = {
        {"centre in the plane (d = 0)", 0.0f, 0.0f, 0.0f, true},
        {"just beyond reach above", 0.0f, 10.5f, 0.0f, false},
        {"just beyond reach below", 0.0f, -10.5f, 0.0f, false},
        {"beyond the corner, within k of both edges", 107.0f, 6.0f, 57.0f, true},
        {"beyond k of the width edge", 108.5f, 6.0f, 0.0f, false},
        {"beyond k of the height edge", 0.0f, 6.0f, 58.5f, false},
    };
    for (const auto& c : cases) {
        float d = 0.0f;
        const float centre[3] = {c.x, c.y, c.z};
        EXPECT_EQ(pool->SphereCutsFirstPlane(centre, 10.0f, &d), c.hurts) << c.name;
    }
    CPropWithHazardPlane* dry = Pool(nullptr);
    float d = 0.0f;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(dry->SphereCutsFirstPlane(centre, 10.0f, &d)) << "no first plane: no hazard";
    // The nines mark the plane, so a call that wrote to it before returning 0 would show.
    _TBCollisionPlane plane = {{9.0f, 9.0f, 9.0f}, 9.0f};
    EXPECT_EQ(dry->GetCollisionPlane(&plane), 0);
    EXPECT_EQ(plane.distance, 9.0f) << "and no collision plane";
}

TEST_F(HazardPlanes, TheCharacterInThePoolIsHurtAwayFromThePlaneEveryUpdate)
{
    CPropWithHazardPlane* pool = Pool(Plane(50.0f));
    EXPECT_FLOAT_EQ(pool->m_collisionPlane.normal[1], 1.0f);
    EXPECT_FLOAT_EQ(pool->m_collisionPlane.distance, 50.0f);
    // 5 below the plane with a radius of 10, over the middle of the rectangle, so the sphere cuts
    // it.
    auto* character = At<CHurtCharacter>(0.0f, 45.0f, 0.0f);
    character->m_radius = 10.0f;
    characters->m_pCurrentCharacter = character;
    pool->Update();
    pool->Update();
    ASSERT_EQ(character->taken.size(), 2u) << "on every update while it cuts the rectangle";
    const SDamage& below = character->taken[0];
    EXPECT_EQ(below.m_cause, DAMAGEDBY_HARMFULSURFACE);
    EXPECT_EQ(below.m_amount, SDamage::GetDamage(DAMAGEDBY_HARMFULSURFACE));
    EXPECT_FLOAT_EQ(below.m_direction[1], -1.0f) << "below the plane: the reversed normal";
    // From below the fourth word is 1, from above it is the plane's distance; only the first three
    // words are a direction in both cases.
    EXPECT_EQ(below.m_direction[3], 1.0f);
    EXPECT_EQ(below.m_pSource, pool);
    character->fTransform->SetPosition(0.0f, 52.0f, 0.0f);
    pool->Update();
    ASSERT_EQ(character->taken.size(), 3u);
    EXPECT_FLOAT_EQ(character->taken[2].m_direction[1], 1.0f);
    EXPECT_FLOAT_EQ(character->taken[2].m_direction[3], 50.0f) << "the plane's distance in the fourth word";
    characters->m_pCurrentCharacter = nullptr;
}

TEST_F(HazardPlanes, TheEffectItselfIsPlacedOnTheSecondPlaneByTheSeededDraws)
{
    CFWorldNodeTriggerPlane* first = Plane(0.0f);
    CFWorldNodeTriggerPlane* second = Plane(300.0f, 40.0f, 20.0f);
    auto* bubble = At<CFWorldNodeRefPoint>(0.0f, 0.0f, 0.0f);
    bHoldRand = 1234;
    // Drawn by hand from the same seed: the timer, then the width and the height.
    const float timer = 0.5f + float(bmRand()) / 32767.0f * 1.5f;
    // The offsets run to half the plane's size on either side, 20 in x and 10 in z. Each draw has
    // its own statement, because their order decides which value gets which number.
    const float x = (2.0f * float(bmRand()) / 32767.0f - 1.0f) * 20.0f;
    const float z = (2.0f * float(bmRand()) / 32767.0f - 1.0f) * 10.0f;
    // The seed is set back so that Pool repeats the same three draws; an extra draw before them
    // would shift all the values.
    bHoldRand = 1234;
    CPropWithHazardPlane* pool = Pool(first, second, bubble);
    EXPECT_EQ(pool->m_effectPlane, HAZARDPLANE_SECOND);
    ASSERT_EQ(pool->m_effectCount, 1) << "one effect: the node itself, no copy";
    EXPECT_EQ(pool->m_pEffects[0], bubble);
    EXPECT_FLOAT_EQ(pool->m_pEffectTimers[0], timer);
    EXPECT_FLOAT_EQ(bubble->fTransform->fPosition[0], x);
    EXPECT_FLOAT_EQ(bubble->fTransform->fPosition[1], 300.0f);
    EXPECT_FLOAT_EQ(bubble->fTransform->fPosition[2], z);
    // Without a second plane the effect stays on the first.
    EXPECT_EQ(Pool(first, nullptr, bubble)->m_effectPlane, HAZARDPLANE_FIRST);
    EXPECT_FLOAT_EQ(bubble->fTransform->fPosition[1], 0.0f);
}

// Fixture for blinkers and the characters that touch them. ec is the class of the blinker made
// last, kept so that a test can change its settings after placing.
struct Blinkers : Hazards {
    CECBlinker* ec = nullptr;
    // gone is the time away in seconds, negative for a blinker that never returns; a kind of 0
    // sets no filter on the character.
    CPropBlinker* Blinker(int solid, float gone = 5.0f, uint32_t kind = 0)
    {
        ec = NewClass<CECBlinker>();
        ec->fStartVisible = uint8_t(solid);
        ec->fGoneTime = gone;
        ec->fDeactivationFilter = kind;
        // The resource is attached before the blinker takes its starting state: one that starts
        // hidden has its alpha brought from 1 to 0.
        return PlaceProp<CPropBlinker>(ec, [](CPropBlinker* b) {
            b->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0, "wall", 0, 0);
            b->fActorResource->fAlpha = 1.0f;
        });
    }
    CHurtProp* Character(uint32_t kind)
    {
        auto* pc = NewClass<CECPlayableCharacter>();
        pc->fPlayableCharacterType = kind;
        CHurtProp* character = MakeProp<CHurtProp>(pc, false);
        nodes.push_back(character);
        return character;
    }
};

TEST_F(Blinkers, BlinksShortenToTheFloorAndItVanishesHalfWayThroughTheTwentieth)
{
    CPropBlinker* b = Blinker(1);
    ASSERT_TRUE(b->IsBlinkerOpaque());
    // Null stands for no character, so there is no class or kind to refuse and the blinking starts
    // at once.
    b->DeactivateBlinker(nullptr);
    ASSERT_EQ(b->m_blinkState, BLINKER_BLINKINGOUT);
    // The step is a twentieth of the shortest blink, 0.01 s, so no blink can pass unseen between
    // two updates.
    constexpr float dt = 0.0005f;
    CFSystem::deltaTSeconds = dt;
    std::vector<float> lengths;
    float elapsed = 0.0f;
    int count = 0;
    while (b->m_blinkState == BLINKER_BLINKINGOUT && elapsed < 10.0f) {
        b->Update();
        elapsed += dt;
        // The state is tested again because this update may have ended the blinking. The length is
        // read once for each new count, starting at 1.
        if (b->m_blinkState == BLINKER_BLINKINGOUT && b->m_blinkCount != count) {
            count = b->m_blinkCount;
            lengths.push_back(b->m_blinkLength);
        }
    }
    ASSERT_EQ(lengths.size(), 20u);
    float expected = 0.3f, sum = 0.0f;
    for (size_t i = 0; i < lengths.size(); i++) {
        EXPECT_NEAR(lengths[i], expected, 1e-6f) << "blink " << i + 1;
        // The twentieth length is left out of the sum, since only half of that blink is run.
        if (i + 1 < lengths.size())
            sum += expected;
        // Ten lengths lie above the floor, from 0.3 down to 0.0121. The eleventh would be 0.0085
        // and is raised to 0.01, as are the rest.
        expected = std::fmax(expected * 0.7f, 0.01f);
    }
    EXPECT_NEAR(lengths[1], 0.21f, 1e-6f);
    EXPECT_NEAR(lengths[2], 0.147f, 1e-6f);
    EXPECT_EQ(lengths.back(), 0.01f);
    EXPECT_EQ(b->m_blinkState, BLINKER_GONEFORNOW);
    // The sum is 0.9718 + 9 x 0.01 = 1.0618, so it vanishes near 1.0668 s. Each of the twenty
    // blinks can lose up to a step, which the 25 steps of tolerance cover.
    EXPECT_NEAR(elapsed, sum + 0.005f, 25.0f * dt) << "half-way through the twentieth (a step lost a blink)";
    EXPECT_EQ(b->m_blinkTimer, 5.0f) << "then gone for its time";
    EXPECT_EQ(b->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_NE(b->GetMainBody()->flags & BBODYFLAG_NOCOLLISION, 0u);
    // Its space free, it fades back within 0.1 s of the time running out.
    CFSystem::deltaTSeconds = 0.05f;
    for (int i = 0; i < 101 && b->m_blinkState == BLINKER_GONEFORNOW; i++)
        b->Update();
    EXPECT_EQ(b->m_blinkState, BLINKER_FADINGIN);
    EXPECT_EQ(b->GetMainBody()->flags & BBODYFLAG_NOCOLLISION, 0u) << "colliding again";
}

TEST_F(Blinkers, OnlyAPlayableCharacterOfItsKindMakesItBlink)
{
    const struct {
        uint32_t blinkerKind, characterKind;
        bool blinks;
    } cases[] = {{0, 1, true}, {2, 1, false}, {2, 2, true}};
    for (const auto& c : cases) {
        CPropBlinker* b = Blinker(1, 5.0f, c.blinkerKind);
        // The collision is answered with 1 whether or not it starts the blinking.
        EXPECT_EQ(b->CollidedWith(FENTITYCLASSID_PLAYABLECHARACTER, Character(c.characterKind), nullptr, 0), 1);
        EXPECT_EQ(b->m_blinkState == BLINKER_BLINKINGOUT, c.blinks) << c.blinkerKind << " " << c.characterKind;
    }
    CPropBlinker* b = Blinker(1);
    CHurtProp* other = MakeProp<CHurtProp>(NewClass<CECPropBodyBase>(), false);
    nodes.push_back(other);
    b->DeactivateBlinker(other);
    EXPECT_EQ(b->m_blinkState, BLINKER_SOLID) << "not a playable character";
}

TEST_F(Blinkers, AWaitingBlinkerIgnoresDeactivationUnlessItNeverReturns)
{
    CPropBlinker* b = Blinker(0);
    EXPECT_EQ(b->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_EQ(b->fActorResource->fAlpha, 0.0f);
    b->ActivateBlinker();
    ASSERT_EQ(b->m_blinkState, BLINKER_WAITING);
    b->DeactivateBlinker(nullptr);
    EXPECT_EQ(b->m_blinkState, BLINKER_WAITING);
    // The -1 marks a blinker that never returns; its waiting state is set by hand.
    CPropBlinker* never = Blinker(0, -1.0f);
    never->m_blinkState = BLINKER_WAITING;
    never->DeactivateBlinker(nullptr);
    EXPECT_EQ(never->m_blinkState, BLINKER_BLINKINGOUT);
    // A fade-in of no length is solid at once.
    CPropBlinker* quick = Blinker(0);
    // ec is the class of quick here, as the last one made, and is changed before the fade starts.
    ec->fFadeInTime = 0.0f;
    quick->StartFadeIn();
    quick->Update();
    EXPECT_TRUE(quick->IsBlinkerOpaque());
    EXPECT_EQ(quick->fActorResource->fAlpha, 1.0f);
}

TEST_F(Blinkers, TheRecordRoundTripsInEveryStateAndPhase)
{
    // Bytes read equal bytes written (SaveAndLoad); blinking out adds the phase, and in phase 1 the blink.
    const struct {
        // State 0 has to come first: it sets the plain size that the later cases are measured
        // against.
        int32_t state, phase;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {5, 0}};
    ptrdiff_t plain = 0;
    for (const auto& c : cases) {
        CPropBlinker* saved = Blinker(1);
        CPropBlinker* loaded = Blinker(1);
        saved->m_blinkState = c.state;
        saved->m_blinkPhase = c.phase;
        saved->m_blinkTimer = 0.125f;
        saved->m_blinkCount = 7;
        saved->m_blinkLength = 0.0625f;
        saved->fActorResource->fAlpha = 0.5f;
        alignas(16) char record[64];
        const ptrdiff_t written = SaveAndLoad(saved, loaded, record);
        if (c.state == 0)
            plain = written;
        else if (c.state == BLINKER_BLINKINGOUT)
            EXPECT_GT(written, plain + (c.phase ? 4 : 0)) << c.phase;
        else
            EXPECT_EQ(written, plain) << c.state;
        EXPECT_EQ(loaded->m_blinkState, c.state);
        EXPECT_EQ(loaded->m_blinkTimer, 0.125f);
        EXPECT_EQ(loaded->fActorResource->fAlpha, 0.5f);
        // In phase 0 the count is not in the record, so the loaded blinker keeps its own 0 and the
        // 7 is lost.
        if (c.state == BLINKER_BLINKINGOUT) {
            EXPECT_EQ(loaded->m_blinkPhase, c.phase);
            EXPECT_EQ(loaded->m_blinkCount, c.phase ? 7 : 0);
        }
    }
    // A state of no meaning is read as gone.
    CPropBlinker* odd = Blinker(1);
    odd->m_blinkTimer = 0.75f;
    alignas(16) char record[64];
    char* cursor = record;
    // The qualified call writes the base part alone, so that a state byte can be put after it by
    // hand.
    odd->CPropObjectBase::SaveNode(&cursor);
    *cursor++ = 9;
    char* end = cursor;
    // The record is made to end right after the state byte, so there is no timer to read and the
    // 0.75 stays. The former end is returned here and put back after the load.
    const char* before = SetCheckpointRecordEnd(end);
    cursor = record;
    odd->LoadNode(&cursor);
    SetCheckpointRecordEnd(before);
    EXPECT_EQ(odd->m_blinkState, BLINKER_GONE);
    EXPECT_EQ(odd->m_blinkTimer, 0.75f) << "a record cut short is read as far as it holds";
    EXPECT_LE(cursor, end);
}

}   // namespace
