// The ghost-energy puzzle with its members made in code: ghostly prop
// objects, energy fountains of either kind and a caller point, all naming
// the puzzle in their class. The puzzle's slot table and its record, a
// member fixed up again, showing the members; the fountain's drain, fade and
// recharge, its effects, its touches and its record; the caller point's
// count; the pink ghost's search for objects to make real and its puzzle
// changes.
#include <gtest/gtest.h>

#include <cstring>

#include "Characters/CPropMoxa.h"
#include "Effects/CNewGlowEffect.h"
#include "Framework/Player/CControllers.h"
#include "Framework/States/CStateManager.h"
#include "bInput/bInput.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Props/PlatformTestEnv.h"
#include "Props/CPropEnergyFountain.h"
#include "Props/CPropGhostCallerPoint.h"
#include "Props/CPropSwitch.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

struct GhostPuzzle : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        puzzle = new ("File", 0, BALLOC_GAME) CMoxaPuzzle;
        puzzle->fEntityClass = NewClass<CECMoxaPuzzle>();
        puzzle->InitNode();
        nodes.push_back(puzzle);
        puzzleName = Name(puzzle);
    }
    void TearDown() override
    {
        delete ghost;
        PlatformTest::TearDown();
    }
    // A ghostly object of the puzzle at (x, 0, z), both fix-up passes run.
    CPropObjectBase* Ghostly(float x, float z = 0.0f)
    {
        auto* ec = NewClass<CECPropBodyBase>();
        ec->fGhostPuzzle.crc = puzzleName;
        return PlaceProp<CPropObjectBase>(ec, [&](CPropObjectBase* prop) {
            prop->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(prop);
            prop->GetSafeTransform()->SetPosition(x, 0.0f, z);
        });
    }
    // A fountain of the kind naming the puzzle, both fix-up passes run.
    CPropEnergyFountain* Fountain(uint32_t kind = 0)
    {
        auto* ec = NewClass<CECEnergyFountain>();
        ec->fGhostServed = kind;
        ec->fGhostPuzzle.crc = puzzleName;
        return PlaceProp<CPropEnergyFountain>(ec);
    }
    // The pink ghost at (x, 0, z), working the puzzle.
    CPropMoxa* PinkGhost(float x = 0.0f, float z = 0.0f)
    {
        ghost = new ("File", 0, BALLOC_GAME) CPropMoxa;
        ghost->fEntityClass = NewClass<CECMoxa>();
        ghost->InitNode();
        ghost->GetSafeTransform()->SetPosition(x, 0.0f, z);
        ghost->m_pMoxaPuzzle = puzzle;
        return ghost;
    }
    static bool Real(const CPropObjectBase* object) { return object->m_pGhostObject->m_state != GHOSTSTATE_GHOSTLY; }

    CMoxaPuzzle* puzzle = nullptr;
    uint32_t puzzleName = 0;
    CPropMoxa* ghost = nullptr;
};

TEST_F(GhostPuzzle, MembersRegisterInTwoPassesAndAReplicaGrowsTheArray)
{
    CPropObjectBase* a = Ghostly(0.0f);
    CPropEnergyFountain* f = Fountain();
    CPropEnergyFountain* orange = Fountain(1);
    EXPECT_EQ(puzzle->m_registeredCount, 2);
    ASSERT_EQ(puzzle->m_storedCount, 2);
    EXPECT_EQ(puzzle->m_pRegistered[0], a);
    EXPECT_EQ(puzzle->m_pRegistered[1], f);
    EXPECT_EQ(f->m_pPuzzle, puzzle);
    EXPECT_EQ(orange->m_pPuzzle, nullptr) << "an orange ghost's fountain never looks for one";
    // A member fixed up again, as a replica is, stores past the size pass 0 gave: the array grows.
    for (int i = 0; i < 5; i++)
        puzzle->InformMoxaPuzzleOfNode(a, 1);
    EXPECT_EQ(puzzle->m_storedCount, 7);
    EXPECT_GE(puzzle->m_capacity, 7);
    EXPECT_EQ(puzzle->m_pRegistered[6], a);
}

// The slot table: energy in slots 0 and 1 goes to the first object (slot 0, round-robin 0) and the second
// (slot 1); with no fountain after the round-robin's slot nothing is made real; with three real objects a
// fourth takes the round-robin's slot from the oldest, which turns ghostly.
TEST_F(GhostPuzzle, TheSlotTable)
{
    CPropObjectBase* o[4] = {Ghostly(0), Ghostly(100), Ghostly(200), Ghostly(300)};
    CPropEnergyFountain* f[3] = {Fountain(), Fountain(), Fountain()};
    EXPECT_EQ(puzzle->TransmuteObject(o[0]), 0) << "no energy";
    EXPECT_EQ(puzzle->AddNewEnergy(f[0]), 1);
    EXPECT_EQ(puzzle->AddNewEnergy(f[1]), 1);
    EXPECT_EQ(puzzle->GetNumberOfSlotsUsed(), 2);
    EXPECT_EQ(puzzle->IsSlotUsed(0), 0) << "a fountain's energy";
    EXPECT_EQ(puzzle->TransmuteObject(o[0]), 1);
    EXPECT_EQ(puzzle->m_nextSlot, 0);
    EXPECT_EQ(puzzle->m_pSlots[0], o[0]);
    EXPECT_TRUE(Real(o[0]));
    EXPECT_EQ(puzzle->TransmuteObject(o[0]), 0) << "already in a slot";
    EXPECT_EQ(puzzle->TransmuteObject(o[1]), 1);
    EXPECT_EQ(puzzle->m_pSlots[1], o[1]);
    EXPECT_EQ(puzzle->m_nextSlot, 0) << "kept on that path";
    EXPECT_EQ(puzzle->AddNewEnergy(f[2]), 1);
    EXPECT_EQ(puzzle->IsThereFreeEnergySlot(), 0);
    EXPECT_EQ(puzzle->AddNewEnergy(f[0]), 0) << "all three used";
    EXPECT_EQ(puzzle->TransmuteObject(o[2]), 1);
    EXPECT_EQ(puzzle->m_pSlots[2], o[2]);
    // Full of real objects: the fourth replaces slot 0's, the oldest (settled real), and the round-robin moves on.
    o[0]->m_pGhostObject->m_state = GHOSTSTATE_REAL;
    EXPECT_EQ(puzzle->TransmuteObject(o[3]), 1);
    EXPECT_EQ(puzzle->m_pSlots[0], o[3]);
    EXPECT_EQ(puzzle->m_nextSlot, 1);
    EXPECT_EQ(o[0]->m_pGhostObject->m_state, GHOSTSTATE_TURNINGGHOSTLY);
    for (int n : {-1, 3})
        EXPECT_EQ(puzzle->IsSlotUsed(n), 0) << n;
    EXPECT_EQ(puzzle->IsSlotUsed(2), 1);
    // Energy only in the slot just used, nothing after it: nothing is made real.
    puzzle->m_pSlots[0] = f[0];
    puzzle->m_pSlots[1] = puzzle->m_pSlots[2] = nullptr;
    puzzle->m_nextSlot = 0;
    EXPECT_EQ(puzzle->TransmuteObject(o[1]), 0);
}

// Returned energy: every fountain held recharges (an empty one fills again) and leaves its slot; objects stay.
TEST_F(GhostPuzzle, ReturnedEnergyRechargesTheFountainsHeld)
{
    CPropObjectBase* o = Ghostly(0);
    CPropEnergyFountain* f[2] = {Fountain(), Fountain()};
    for (CPropEnergyFountain* fountain : f) {
        ASSERT_EQ(fountain->Discharge(), 1);
        puzzle->AddNewEnergy(fountain);
    }
    puzzle->TransmuteObject(o);
    Run(f[1], 301, 1.0f / 60.0f);
    EXPECT_EQ(f[1]->m_state, FOUNTAIN_EMPTY);
    puzzle->ReturnEnergyToFountains();
    EXPECT_EQ(puzzle->m_pSlots[0], o);
    EXPECT_EQ(puzzle->m_pSlots[1], nullptr);
    EXPECT_EQ(f[1]->m_state, FOUNTAIN_FULL);
    EXPECT_EQ(f[0]->m_state, FOUNTAIN_DRAINING) << "its energy went into the object";
}

// Shown, the ghostly objects show and are solid; hidden again, those made real stay shown and solid.
TEST_F(GhostPuzzle, DeactivationKeepsTheRealObjects)
{
    CPropObjectBase* o[2] = {Ghostly(0), Ghostly(100)};
    puzzle->m_pSlots[0] = o[1];
    for (int activate : {1, 0}) {
        puzzle->ActivateGhostlyObjects(activate);
        for (CPropObjectBase* object : o) {
            const bool kept = activate || object == o[1];
            EXPECT_EQ(bool(object->fFlags & FWORLDNODE_SHOWN), kept) << activate;
            EXPECT_EQ(bool(object->GetMainBody()->flags & BBODYFLAG_NOCOLLISION), !kept) << activate;
        }
    }
}

// The record: three name CRCs and the round-robin; read back into the same slots, every byte; a CRC naming no
// prop gives an empty slot and a round-robin outside -1 to 2 reads as -1; a record cut short reads nothing.
TEST_F(GhostPuzzle, TheRecordRoundTripsAndBadRecordsReadSafely)
{
    CPropObjectBase* o = Ghostly(0);
    CPropEnergyFountain* f = Fountain();
    Name(o);
    Name(f);
    puzzle->m_pSlots[0] = o;
    puzzle->m_pSlots[2] = f;
    puzzle->m_nextSlot = 0;
    char buffer[64] = {};
    char* cursor = buffer;
    EXPECT_EQ(puzzle->SaveNode(&cursor), 1);
    const ptrdiff_t written = cursor - buffer;
    EXPECT_EQ(written, 16);
    puzzle->m_pSlots[0] = puzzle->m_pSlots[2] = nullptr;
    puzzle->m_nextSlot = -1;
    cursor = buffer;
    const char* end = SetCheckpointRecordEnd(buffer + written);
    puzzle->LoadNode(&cursor);
    EXPECT_EQ(cursor - buffer, written);
    EXPECT_EQ(puzzle->m_pSlots[0], o);
    EXPECT_EQ(puzzle->m_pSlots[1], nullptr);
    EXPECT_EQ(puzzle->m_pSlots[2], f);
    EXPECT_EQ(puzzle->m_nextSlot, 0);
    // The puzzle's own name is no prop; 7 is no slot.
    char* w = buffer;
    UtilWriteUint32(&w, puzzleName);
    w += 8;
    UtilWriteInt(&w, 7);
    cursor = buffer;
    puzzle->LoadNode(&cursor);
    EXPECT_EQ(puzzle->m_pSlots[0], nullptr);
    EXPECT_EQ(puzzle->m_nextSlot, -1);
    SetCheckpointRecordEnd(buffer + 12);
    puzzle->m_nextSlot = 2;
    cursor = buffer;
    puzzle->LoadNode(&cursor);
    EXPECT_EQ(cursor, buffer) << "cut short: nothing read";
    EXPECT_EQ(puzzle->m_nextSlot, 2);
    SetCheckpointRecordEnd(end);
}

// The fountain: drained only when full, fading from 1.0 to 0.2 over 5 s, then empty until recharged; its
// own node never shows; its record reads a state outside 0 to 2 as full and holds the opacity to 0.2 to 1.
TEST_F(GhostPuzzle, TheFountainDrainsFadesAndRecharges)
{
    CPropEnergyFountain* f = Fountain();
    f->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "fountain", 0, 0);
    EXPECT_FALSE(f->fFlags & FWORLDNODE_SHOWN);
    EXPECT_TRUE(f->GetMainBody()->flags & BBODYFLAG_NOCOLLISION) << "out of the world's way until a ghost comes";
    f->Recharge();
    EXPECT_EQ(f->m_state, FOUNTAIN_FULL) << "only an empty one recharges";
    EXPECT_EQ(f->Discharge(), 1);
    EXPECT_EQ(f->Discharge(), 0);
    EXPECT_EQ(f->m_state, FOUNTAIN_DRAINING);
    Run(f, 150, 1.0f / 60.0f);
    EXPECT_NEAR(f->fActorResource->fAlpha, 0.6f, 1e-4f) << "half way: 2.5 / 5 x 0.8 + 0.2";
    f->Recharge();
    EXPECT_EQ(f->m_state, FOUNTAIN_DRAINING);
    Run(f, 151, 1.0f / 60.0f);
    EXPECT_EQ(f->m_state, FOUNTAIN_EMPTY);
    EXPECT_NEAR(f->fActorResource->fAlpha, 0.2f, 1e-4f);
    EXPECT_EQ(f->Discharge(), 0);
    f->Recharge();
    EXPECT_EQ(f->m_state, FOUNTAIN_FULL);
    EXPECT_FLOAT_EQ(f->fActorResource->fAlpha, 1.0f);
    f->ShowNode(1);
    EXPECT_FALSE(f->fFlags & FWORLDNODE_SHOWN) << "never its own model";

    const struct {
        int state;
        float opacity;
        int readState;
        float readOpacity;
    } records[] = {{FOUNTAIN_EMPTY, 0.2f, FOUNTAIN_EMPTY, 0.2f},
                   {7, 0.5f, FOUNTAIN_FULL, 0.5f},
                   {-1, 3.0f, FOUNTAIN_FULL, 1.0f},
                   {FOUNTAIN_DRAINING, 0.05f, FOUNTAIN_DRAINING, 0.2f}};
    for (const auto& r : records) {
        char buffer[16] = {};
        char* w = buffer;
        UtilWriteFloat(&w, 1.25f);
        UtilWriteInt(&w, r.state);
        UtilWriteFloat(&w, r.opacity);
        char* cursor = buffer;
        const char* end = SetCheckpointRecordEnd(w);
        f->LoadNode(&cursor);
        SetCheckpointRecordEnd(end);
        EXPECT_EQ(cursor, w);
        EXPECT_EQ(f->m_state, r.readState) << r.state;
        EXPECT_FLOAT_EQ(f->m_fadeTimer, 1.25f);
        EXPECT_FLOAT_EQ(f->fActorResource->fAlpha, r.readOpacity) << r.opacity;
        char again[16] = {};
        w = again;
        EXPECT_EQ(f->SaveNode(&w), 1);
        EXPECT_EQ(w - again, 12);
    }
}

// The fountain's effects follow ShowNode (forced); drained, only a glow marked keep-on stays on, and
// switched on again while drained, only such a glow comes on.
TEST_F(GhostPuzzle, TheFountainsEffectsAndTheKeepOnGlow)
{
    CPropEnergyFountain* f = Fountain();
    auto* plain = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
    plain->InitNode();
    nodes.push_back(plain);
    plain->MakeAttachment(f, 0, FATTACHMENT_POSITION);
    auto* notEffect = new ("File", 0, BALLOC_GAME) CFWorldNodeAdvanced(FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_ADVANCEDNODE);
    notEffect->InitNode();
    nodes.push_back(notEffect);
    notEffect->MakeAttachment(f, 0, FATTACHMENT_POSITION);
    auto* glow = new ("File", 0, BALLOC_GAME) CNewGlowEffect;
    auto* glowClass = NewClass<CECNewGlowEffect>();
    glowClass->fValue33 = 1;
    glow->fEntityClass = glowClass;
    glow->InitNode();
    nodes.push_back(glow);
    glow->MakeAttachment(f, 0, FATTACHMENT_POSITION);
    const auto on = [](const CFWorldNodeEffect* e) {
        return !(e->fEffectFlags & FEFFECT_IDLE) && !(e->fEffectFlags & FEFFECT_STOPPING);
    };
    f->ShowNode(1);
    EXPECT_TRUE(on(plain) && on(glow));
    EXPECT_EQ(glow->m_fadeFlag, 1) << "set again after the switch";
    f->Discharge();
    EXPECT_FALSE(on(plain)) << "not kept on";
    EXPECT_TRUE(on(glow)) << "kept on";
    f->ShowNode(0);
    EXPECT_FALSE(on(plain) || on(glow)) << "forced off";
    f->ShowNode(1);
    EXPECT_FALSE(on(plain)) << "a drained fountain lights only its keep-on glows";
    EXPECT_TRUE(on(glow));
}

// A kind-0 fountain hears the pink ghost, a kind-1 fountain the orange one; another kind serves no ghost.
TEST_F(GhostPuzzle, EachFountainServesItsOwnGhost)
{
    CPropMoxa* pink = PinkGhost();
    CPropEnergyFountain* f[3] = {Fountain(0), Fountain(1), Fountain(2)};
    _TBSimulationContact contact = {};
    contact.next = &contact;   // a ring of one
    for (CPropEnergyFountain* fountain : f)
        fountain->InContactWith(FENTITYCLASSID_MOXA, pink, &contact, 0);
    EXPECT_EQ(f[0]->m_state, FOUNTAIN_DRAINING);
    EXPECT_EQ(puzzle->m_pSlots[0], f[0]);
    EXPECT_EQ(f[1]->m_state, FOUNTAIN_FULL) << "the orange ghost's ignores the pink ghost";
    EXPECT_EQ(f[2]->m_state, FOUNTAIN_FULL);
    // A fountain of another puzzle, or with every slot full, gives nothing.
    CPropEnergyFountain* stranger = Fountain(0);
    stranger->m_pPuzzle = nullptr;
    stranger->InContactWith(FENTITYCLASSID_MOXA, pink, &contact, 0);
    EXPECT_EQ(stranger->m_state, FOUNTAIN_FULL);
}

// The pink ghost tries the touched object first, then the ten nearest of the puzzle's ghostly objects within
// 500, nearest first (an equal distance after); the eleventh and one 500 away are not tried.
TEST_F(GhostPuzzle, ThePinkGhostsSearchTakesTheTenNearestWithin500)
{
    CPropMoxa* pink = PinkGhost();
    std::vector<CPropObjectBase*> objects;
    for (int i = 0; i < 11; i++)
        objects.push_back(Ghostly(float(40 * (11 - i)), 0.0f));   // the last added is the nearest
    CPropObjectBase* tie = Ghostly(0.0f, 40.0f);                    // as near as the last
    CPropObjectBase* far = Ghostly(500.0f);
    pink->FindTransmuteCandidates();
    EXPECT_EQ(pink->m_transmuteCandidates[0].object, objects[10]);
    EXPECT_EQ(pink->m_transmuteCandidates[1].object, tie) << "an equal distance goes after";
    EXPECT_FLOAT_EQ(pink->m_transmuteCandidates[1].distanceSq, 1600.0f);
    EXPECT_EQ(pink->m_transmuteCandidates[9].object, objects[2]) << "360 away; 400 and 440 fall out";
    for (const SMoxaTransmuteCandidate& c : pink->m_transmuteCandidates)
        EXPECT_TRUE(c.object != far && c.object != objects[0] && c.object != objects[1]);

    // With energy, "Square" makes the touched object real before any nearer one.
    puzzle->AddNewEnergy(Fountain());
    pink->CreateStates();
    pink->CreateGenericStates();
    pink->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(pink, "Pink", 4);
    pink->m_pStateManager->RequestStateChange(pink->m_pWalkState, false, false, nullptr, true);
    _TBSimulationContact contact = {};
    contact.next = &contact;   // a ring of one
    pink->InContactWith(FENTITYCLASSID_PROPBODYBASE, objects[0], &contact, 0);
    pink->m_contactCountdown = PROP_CONTACT_COUNTDOWN;
    ASSERT_EQ(pink->m_pContactObject, objects[0]);
    auto* pad = new ("File", 0, BALLOC_GAME) CControllers;
    pink->m_pController = pad;
    pad->m_controller.fChannels[CONTROLLERCHANNEL_BUTTONLEFT]->pressed = 1;
    pink->CheckActions();
    delete pad;
    EXPECT_EQ(puzzle->m_pSlots[0], objects[0]);
    EXPECT_EQ(pink->m_pStateManager->CurrentState(), pink->m_pStateTransmute);
}

// Called at a point of another puzzle, the pink ghost gives the old puzzle's energy back to its fountains.
TEST_F(GhostPuzzle, AnotherPuzzlesCallerPointReturnsTheEnergy)
{
    CPropMoxa* pink = PinkGhost();
    CPropEnergyFountain* f = Fountain();
    f->Discharge();
    puzzle->AddNewEnergy(f);
    Run(f, 301, 1.0f / 60.0f);
    auto* other = new ("File", 0, BALLOC_GAME) CMoxaPuzzle;
    other->InitNode();
    nodes.push_back(other);
    pink->SetMoxaPuzzle(puzzle);
    EXPECT_EQ(f->m_state, FOUNTAIN_EMPTY) << "the same puzzle keeps its energy";
    pink->SetMoxaPuzzle(other);
    EXPECT_EQ(pink->m_pMoxaPuzzle, other);
    EXPECT_EQ(f->m_state, FOUNTAIN_FULL);
    EXPECT_EQ(puzzle->GetNumberOfSlotsUsed(), 0);
}

// The caller point counts while its trigger is down: let go at 1.4 s it waits again and counts afresh; held
// for 1.5 s it calls its ghost; without a trigger it stays waiting.
TEST_F(GhostPuzzle, TheCallerPointCountsOnlyWhileItsTriggerIsHeld)
{
    CPropMoxa* pink = PinkGhost();
    pink->fFlags &= ~FWORLDNODE_SHOWN;
    auto* button = PlaceProp<CPropSwitch>(NewClass<CECSwitch>());
    auto* ec = NewClass<CECGhostCallerPoint>();
    auto* point = PlaceProp<CPropGhostCallerPoint>(ec);
    ec->fGhost.node = pink;
    EXPECT_EQ(point->m_pPuzzle, nullptr) << "its ghost was not yet known at fix-up, nor a puzzle named";
    point->m_pPuzzle = puzzle;
    Run(point, 30, 1.0f / 60.0f);
    EXPECT_EQ(point->m_state, CALLERPOINT_WAITING) << "no trigger";
    ec->fTrigger.node = button;
    Run(point, 30, 1.0f / 60.0f);
    EXPECT_EQ(point->m_state, CALLERPOINT_WAITING) << "the switch is up";
    button->m_state = SWITCH_PRESSED;
    Run(point, 84, 1.0f / 60.0f);
    EXPECT_EQ(point->m_state, CALLERPOINT_COUNTING);
    button->m_state = SWITCH_UP;
    Run(point, 1, 1.0f / 60.0f);
    EXPECT_EQ(point->m_state, CALLERPOINT_WAITING);
    button->m_state = SWITCH_PRESSED;
    Run(point, 90, 1.0f / 60.0f);
    EXPECT_EQ(point->m_state, CALLERPOINT_COUNTING) << "counting afresh: 1.5 s not yet past";
    Run(point, 2, 1.0f / 60.0f);
    EXPECT_EQ(point->m_state, CALLERPOINT_CALLED);
    EXPECT_EQ(characters->m_pCurrentCharacter, pink);
    EXPECT_EQ(pink->m_pMoxaPuzzle, puzzle);
    point->DismissGhost();
    EXPECT_EQ(point->m_state, CALLERPOINT_WAITING);
    pink->DeactivateCharacter();
    characters->m_pCurrentCharacter = nullptr;
}

}   // namespace
