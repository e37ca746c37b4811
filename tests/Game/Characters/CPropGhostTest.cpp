// The playable ghost base in the ledge fixture: its records and first
// values, its coming out at a caller point and its going, the hits it
// takes and its blink, the pad's choices that the edge cases turn on, its HUD
// mode by class, the ghostly side of the world it switches on and off, and a
// ghost called by another ghost or by the script, which appears at the point
// that called it or where it stands, never at a point the hero remembered for
// another ghost.
#include <gtest/gtest.h>

#include "Characters/PlayerStates.h"
#include "Effects/FP_CWibbleEffect.h"
#include "Framework/Player/SDamage.h"
#include "Game/Characters/PlayablesWorld.h"
#include "Props/CPropGhostCallerPoint.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"

namespace {

struct Ghosts : PlayablesWorld {
    void TearDown() override
    {
        for (CFWorldNode* node : points) {
            node->Detach();
            delete node;
        }
        game->m_pWibble = nullptr;
        delete wibble;
        PlayablesWorld::TearDown();
    }
    // A caller point at the point in the Hall, calling the ghost.
    CPropGhostCallerPoint* Point(float x, float y, float z)
    {
        auto* point = new ("File", 0, BALLOC_GAME) CPropGhostCallerPoint;
        point->InitNode();
        point->GetSafeTransform()->SetPosition(x, y, z);
        Sector("Hall")->AttachChildNode(point, hallRoom);
        points.push_back(point);
        return point;
    }
    // The ghost's state machine runs one frame.
    static void Frame(CPropPlayableCharacter* c) { c->m_pStateManager->Update(); }
    static bool Shown(const CFWorldNode* node) { return node->fFlags & FWORLDNODE_SHOWN; }
    static void ExpectAt(const CFWorldNode* node, float x, float y, float z)
    {
        EXPECT_FLOAT_EQ(node->fTransform->fPosition[0], x);
        EXPECT_FLOAT_EQ(node->fTransform->fPosition[1], y);
        EXPECT_FLOAT_EQ(node->fTransform->fPosition[2], z);
    }

    std::vector<CFWorldNode*> points;
    FP_CWibbleEffect* wibble = nullptr;
};

TEST_F(Ghosts, TheRecordsAndFirstValues)
{
    auto* ghost = Make<CPropGhost, CECGhost>();
    const SStatePhysicsProperties* r = ghost->m_pStateProperties;
    EXPECT_FLOAT_EQ(r[PLAYERSLOT_BREATHE].inertia, 0.1f);
    for (int slot : {PLAYERSLOT_JUMP, PLAYERSLOT_FALLING}) {
        EXPECT_FLOAT_EQ(r[slot].speed, 4.4f) << slot;
        EXPECT_FLOAT_EQ(r[slot].inertia, 0.07f) << slot;
    }
    EXPECT_EQ(r[PLAYERSLOT_LEDGEGRABSHUFFLE].flags, 0x70000000u);
    EXPECT_EQ(r[PLAYERSLOT_LEDGEGRABJUMP].cameraState, 1u);
    for (int slot : {GHOSTSLOT_APPEAR, GHOSTSLOT_DISAPPEAR}) {
        EXPECT_EQ(r[slot].flags, 0xC0000000u);
        EXPECT_FLOAT_EQ(r[slot].turnSpeed, 0.2f);
        EXPECT_FLOAT_EQ(r[slot].inertia, 0.1f);
    }
    EXPECT_FLOAT_EQ(ghost->m_jumpGravityScale, 0.4f);
    EXPECT_FLOAT_EQ(ghost->m_jumpVelocity, 9.32f);
    EXPECT_FLOAT_EQ(ghost->m_ledgeGrabJumpVelocity, 10.5f);
    EXPECT_EQ(ghost->m_health, 3);
    EXPECT_EQ(ghost->m_jumpSoundCRC, bkStringCRC("s_ge_ghost_jump.wav", 0));
    EXPECT_EQ(ghost->m_enemyTypeTargets[22], 1);
    EXPECT_EQ(ghost->m_enemyTypeTargets[23], 0);
    EXPECT_TRUE(ghost->fPollingFlags & FNODEPOLL_FOREGROUND);
    EXPECT_FLOAT_EQ(ghost->m_wibbleData.m_coords[1].m_phaseSpeed, 0.027f);
    EXPECT_FLOAT_EQ(ghost->m_wibbleData.m_strength[3], 127.0f);
    EXPECT_FLOAT_EQ(ghost->m_wibbleData.m_innerMargin, 0.4f);
    // The subclasses' tables reach their own records.
    auto* orange = Make<CPropDorran, CECDorran>();
    auto* pink = Make<CPropMoxa, CECMoxa>();
    EXPECT_FLOAT_EQ(orange->m_pStateProperties[DORRANSLOT_BOO].speed, 5.5f);
    EXPECT_FLOAT_EQ(orange->m_ledgeHangDrop, 95.0f);
    EXPECT_EQ(pink->m_pStateProperties[MOXASLOT_TRANSMUTE].flags, 0xC0000000u);
    EXPECT_FLOAT_EQ(pink->m_pStateProperties[MOXASLOT_TRANSMUTE].speed, 3.0f);
    EXPECT_GT(pink->m_ledgeHangDrop, 60.0f) << "one float step above 60";
}

// Called at a point: out 200 above it, upright, still, current, breathing after its appearance (no actor:
// at once); sent away with "Triangle": disappear, then hidden, the main character current and landing.
TEST_F(Ghosts, ComesOutAboveItsCallerPointAndGoesOnTriangle)
{
    auto* ghost = Make<CPropGhost, CECGhost>();
    ghost->fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    CPropGhostCallerPoint* point = Point(100.0f, 0.0f, 600.0f);
    ghost->m_pCallerPoint = point;
    ghost->m_health = 1;
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, ghost);
    EXPECT_TRUE(Shown(ghost) && (ghost->fFlags & FWORLDNODE_ENABLED));
    ExpectAt(ghost, 100.0f, 200.0f, 600.0f);
    EXPECT_EQ(ghost->m_health, 3);
    EXPECT_EQ(ghost->m_pCallerPoint, nullptr) << "taken";
    EXPECT_FALSE(ghost->GetMainBody()->flags & BBODYFLAG_NOCOLLISION);
    EXPECT_EQ(Current(ghost), ghost->m_pStateAppear);
    Frame(ghost);
    EXPECT_EQ(Current(ghost), ghost->m_pBreatheState);

    // The hero waits in a state that lets the landing in (his ghost call, in a level).
    hero->Enter(hero->m_pFallingState);
    Press(CONTROLLERCHANNEL_BUTTONTOP);
    ghost->CheckActions();
    EXPECT_EQ(Current(ghost), ghost->m_pStateDisappear);
    ReleaseAll();
    Frame(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, hero);
    EXPECT_FALSE(Shown(ghost));
    EXPECT_EQ(ghost->m_inactive, 1);
    EXPECT_TRUE(ghost->GetMainBody()->flags & BBODYFLAG_NOCOLLISION);
    EXPECT_EQ(hero->m_pStateManager->CurrentState(), hero->m_pLandingState);
}

// Called again while out (here by a second point, by the script's switch to it): it vanishes, forced, and
// once its vanishing ends (at once, without an actor) it comes out afresh above the new point.
TEST_F(Ghosts, AShownGhostCalledAgainVanishesAndComesOutAfresh)
{
    auto* ghost = Make<CPropGhost, CECGhost>();
    ghost->fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    ghost->m_pCallerPoint = Point(0.0f, 0.0f, 600.0f);
    manager->SetCurrentCharacter(ghost);
    Frame(ghost);
    ghost->m_pCallerPoint = Point(-300.0f, 0.0f, 700.0f);
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(Current(ghost), ghost->m_pStateDisappear) << "forced";
    EXPECT_TRUE(Shown(ghost)) << "still out while it vanishes";
    EXPECT_EQ(ghost->m_inactive, 0);
    Frame(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, ghost);
    EXPECT_EQ(Current(ghost), ghost->m_pStateAppear);
    ExpectAt(ghost, -300.0f, 200.0f, 700.0f);
}

// Hits: a record's amount while no hit time runs (then 240 sixtieths of it, the blink toggling every frame);
// refused within the hit time; a null record kills at once, even in the hit time; at 0 the ghost vanishes.
TEST_F(Ghosts, HitsTheHitTimeAndTheBlink)
{
    auto* ghost = Make<CPropGhost, CECGhost>();
    ghost->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "ghost", 0, 0);
    manager->m_pCurrentCharacter = ghost;   // breathing lets other states in only while current
    Force(ghost, ghost->m_pBreatheState);
    SDamage hit = {DAMAGEDBY_HIT, 1, {0, 0, 0, 1}, {0, 0, 1, 1}, nullptr};
    EXPECT_EQ(ghost->Damage(&hit), 1);
    EXPECT_EQ(ghost->m_health, 2);
    EXPECT_FLOAT_EQ(ghost->m_hurtTimer, 240.0f);
    uint32_t blink = ghost->fActorResource->fActorFlags & 0x20000;
    for (int frame = 1; frame <= 239; frame++) {
        ghost->Update();
        const uint32_t now = ghost->fActorResource->fActorFlags & 0x20000;
        ASSERT_NE(now, blink) << "toggles every frame, frame " << frame;
        blink = now;
        if (frame == 120) {
            EXPECT_EQ(ghost->Damage(&hit), 0) << "2 s after: refused";
        }
    }
    EXPECT_EQ(ghost->m_health, 2);
    ghost->Update();
    EXPECT_FLOAT_EQ(ghost->m_hurtTimer, 0.0f);
    EXPECT_EQ(ghost->fActorResource->fActorFlags & 0x20000, 0u) << "shown again";
    EXPECT_EQ(ghost->Damage(&hit), 1);
    EXPECT_EQ(ghost->Damage(nullptr), 1) << "a null record in the hit time";
    EXPECT_EQ(ghost->m_health, 0);
    EXPECT_EQ(Current(ghost), ghost->m_pStateDisappear);
    // A hit larger than the health left is not clamped.
    ghost->m_hurtTimer = 0.0f;
    hit.m_amount = 2;
    EXPECT_EQ(ghost->Damage(&hit), 1);
    EXPECT_EQ(ghost->m_health, -2);
}

// The pad's choices the edge cases turn on.
TEST_F(Ghosts, TriangleWhileFallingOnlyWithGroundContactAndTheShuffleOnlyOnALevelLedge)
{
    auto* ghost = Make<CPropGhost, CECGhost>();
    for (float ground : {0.0f, 3.0f}) {
        Force(ghost, ghost->m_pFallingState);
        ghost->m_ledgeFlags &= ~(LEDGE_LEVEL | LEDGE_UNEVEN);
        ghost->m_standingTime = ground;
        Press(CONTROLLERCHANNEL_BUTTONTOP);
        ghost->CheckActions();
        EXPECT_EQ(Current(ghost), ground != 0.0f ? ghost->m_pStateDisappear : ghost->m_pFallingState) << ground;
    }
    ReleaseAll();
    auto* grab = static_cast<CPlayerStateLedgeGrab*>(ghost->m_pStateLedgeGrab);
    const struct {
        uint32_t ledge;
        float along;
        bool shuffles;
    } cases[] = {
        {LEDGE_LEVEL, 0.8f, true},         {LEDGE_LEVEL, -0.8f, true},          {LEDGE_LEVEL, 0.6f, false},
        {LEDGE_UNEVEN, 0.8f, false},       {LEDGE_LEVEL | LEDGE_UNEVEN, 0.8f, false}, {0u, -0.8f, false},
    };
    for (const auto& c : cases) {
        Force(ghost, ghost->m_pStateLedgeGrab);
        ghost->m_ledgeFlags = (ghost->m_ledgeFlags & ~(LEDGE_LEVEL | LEDGE_UNEVEN)) | c.ledge;
        bmVectorSet(grab->m_ledgeSide, 1.0f, 0.0f, 0.0f, 1.0f);
        bmVectorSet(ghost->m_stickDirection, c.along, 0.0f, 0.0f, 1.0f);
        ghost->CheckActions();
        EXPECT_EQ(Current(ghost) == ghost->m_pStateLedgeGrabShuffle, c.shuffles) << c.ledge << " " << c.along;
    }
}

TEST_F(Ghosts, TheHudModeByClass)
{
    EXPECT_EQ((Make<CPropGhost, CECGhost>()->HudMode()), GHOSTHUD_PLAIN);
    EXPECT_EQ((Make<CPropGhost, CECMoxa>()->HudMode()), GHOSTHUD_MOXA);
    EXPECT_EQ((Make<CPropGhost, CECDorran>()->HudMode()), GHOSTHUD_DORRAN);
    auto* classless = Make<CPropGhost, CECGhost>();
    classless->fEntityClass->Release();
    classless->fEntityClass = nullptr;
    EXPECT_EQ(classless->HudMode(), GHOSTHUD_PLAIN);
}

// Out, the ghost runs its wibble until it goes; brought out afresh without having gone, it stops the one it
// still holds first.
TEST_F(Ghosts, TheWibbleRunsWhileTheGhostIsOut)
{
    wibble = new ("File", 0, BALLOC_GAME) FP_CWibbleEffect;
    game->m_pWibble = wibble;
    auto* ghost = Make<CPropGhost, CECMoxa>();
    ghost->fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(ghost->m_wibbleSlot, 0);
    EXPECT_EQ(wibble->m_slotCount, 0);
    EXPECT_FLOAT_EQ(wibble->m_slots[0].m_hold, -1.0f) << "until stopped";
    EXPECT_FLOAT_EQ(wibble->m_slots[0].m_fadeIn, 60.0f);
    EXPECT_EQ(wibble->m_slots[0].m_flags & 0xA0000000u, 0xA0000000u);
    manager->SetCurrentCharacter(hero);
    EXPECT_EQ(ghost->m_wibbleSlot, -1);
    EXPECT_FLOAT_EQ(wibble->m_slots[0].m_fadeOut, 60.0f) << "fading out over a second";
    // Called again while out: the vanishing ghost comes out afresh, its old wibble stopped first.
    manager->SetCurrentCharacter(ghost);
    manager->SetCurrentCharacter(ghost);
    Frame(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, ghost);
    EXPECT_EQ(ghost->m_wibbleSlot, 2);
    EXPECT_FLOAT_EQ(wibble->m_slots[1].m_fadeOut, 60.0f);
}

// A ghost called while another ghost is current, or switched to by the script, appears at the point that
// called it, or where it stands; a point the hero remembered for another ghost plays no part.
TEST_F(Ghosts, ACalledGhostAppearsAtItsOwnPointWhoeverIsCurrent)
{
    auto* orange = Make<CPropDorran, CECDorran>(0.0f, 500.0f, 300.0f);
    auto* pink = Make<CPropMoxa, CECMoxa>(50.0f, 500.0f, 300.0f);
    for (CPropGhost* g : {static_cast<CPropGhost*>(orange), static_cast<CPropGhost*>(pink)})
        g->fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    // The script makes the orange ghost current: no point, the hero none either: it stays where it is.
    manager->SetCurrentCharacter(orange);
    EXPECT_EQ(manager->m_pCurrentCharacter, orange);
    ExpectAt(orange, 0.0f, 500.0f, 300.0f);
    // The pink ghost's point calls while the orange ghost is current: no hero's call, the pink ghost above it.
    auto* pinkClass = new ("File", 0, BALLOC_GAME) CECGhostCallerPoint;
    pinkClass->InitEntityClass();
    pinkClass->fGhost.node = pink;
    CPropGhostCallerPoint* point = Point(-200.0f, 0.0f, 650.0f);
    point->fEntityClass = pinkClass;
    point->CallGhost();
    EXPECT_EQ(manager->m_pCurrentCharacter, pink);
    EXPECT_FALSE(Shown(orange)) << "sent away";
    ExpectAt(pink, -200.0f, 200.0f, 650.0f);
    // A point whose ghost is missing or no ghost calls nothing.
    pinkClass->fGhost.node = point;
    point->CallGhost();
    EXPECT_EQ(manager->m_pCurrentCharacter, pink);
    pinkClass->fGhost.node = nullptr;
    point->CallGhost();
    EXPECT_EQ(manager->m_pCurrentCharacter, pink);
}

}   // namespace
