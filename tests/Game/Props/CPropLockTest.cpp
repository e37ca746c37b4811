// A lock with its keys and doors made in code: a three-key lock through the
// HUD's lock puzzle, a key streamed in after the array was made, key objects
// that travel a spline and fade in, a key object that is not a prop body,
// and the records of the lock and of a key in each state.
#include <gtest/gtest.h>

#include "Framework/Util/UtilStream.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CHudControllers.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDoors.h"
#include "Props/CPropKeyCollectible.h"
#include "Props/CPropLock.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"

namespace {

struct Locks : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        hud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        item = new ("File", 0, BALLOC_GAME) CHudItem;
        keyDoor = new ("File", 0, BALLOC_GAME) CHud_KeyDoor(item);
        keyDoor->Init();
        hud->m_items[HUDITEM_KEYDOOR].controller = keyDoor;
        game->m_pHud = hud;
        // The pause screen's items ring holds two keys.
        status = new ("File", 0, BALLOC_GAME) CComponent_Zovudezorez;
        status->m_pRing = new ("File", 0, BALLOC_GAME) CItemRing;
        keyMesh = new ("File", 0, BALLOC_GAME) CCollectibleMesh;
        keyMesh->m_collectibleType = COLLECTIBLETYPE_KEY;
        status->m_pRing->AddItem(keyMesh, nullptr, 1, 2);
        game->m_pStatusScreen = status;
    }
    void TearDown() override
    {
        game->m_pStatusScreen = nullptr;
        delete status->m_pRing;
        delete status;
        delete keyMesh;
        game->m_pHud = nullptr;
        delete hud;
        // As a world does with its nodes: the pictures the slot holds let go.
        item->UnregisterResourceClients();
        delete item;
        PlatformTest::TearDown();
    }
    CPropDoors* LockedDoor()
    {
        auto* ec = NewClass<CECDoors>();
        ec->fStartState = DOOR_LOCKED;
        ec->fOpeningRule = 2;
        return PlaceProp<CPropDoors>(ec);
    }
    CPropLock* Lock(CPropDoors* doors, float fadeTime = 1.0f)
    {
        auto* ec = NewClass<CECPropLock>();
        ec->fUseRadius = 3.0f;
        ec->fDoors.crc = Named(doors);
        ec->fKeyFadeTime = fadeTime;
        return PlaceProp<CPropLock>(ec);
    }
    // A key object: a prop body hidden in the lock, with a body.
    CPropObjectBase* KeyObject()
    {
        return PlaceProp<CPropObjectBase>(NewClass<CECPropBodyBase>());
    }
    // Keys of the lock, each on its own object and the spline, through the first fix-up pass only.
    std::vector<CPropKeyCollectible*> Keys(CPropLock* lock, int count, CWorldNodeSpline* spline = nullptr,
                                          float travel = 1.0f, CFWorldNode* object = nullptr)
    {
        std::vector<CPropKeyCollectible*> keys;
        for (int i = 0; i < count; i++) {
            auto* ec = NewClass<CECKeyCollectible>();
            ec->fCollectibleType = COLLECTIBLETYPE_KEY;
            ec->fLock.crc = Named(lock);
            ec->fKeyObject.crc = Named(object ? object : KeyObject());
            ec->fSpline.crc = spline ? Named(spline) : 0u;
            ec->fTravelTime = travel;
            ec->fKeyKind = 3;
            auto* key = MakeProp<CPropKeyCollectible>(ec, true);
            key->fMainBody = reinterpret_cast<_TBBody**>(&key->fBody);
            key->m_type = COLLECTIBLETYPE_KEY;
            platforms.push_back(key);
            nodes.push_back(key);
            key->PostLoadFixup(level, 0);
            keys.push_back(key);
        }
        return keys;
    }
    void LastPass(const std::vector<CPropKeyCollectible*>& keys)
    {
        for (CPropKeyCollectible* key : keys)
            key->PostLoadFixup(level, fLastFixupPassNumber);
    }
    // The node's name CRC, filed under one at the first call: the classes find their nodes by name.
    uint32_t Named(CFWorldNode* node) { return node->fNameCRC ? node->fNameCRC : Name(node); }
    // The main character at the lock (or far from it).
    void MainCharacter(bool atLock)
    {
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        if (!hero->fTransform) {
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
            hero->SetTransform(transform);
            transform->Release();
        }
        hero->fTransform->fPosition[0] = atLock ? 100.0f : 5000.0f;
        characters->m_pMainCharacter = hero;
    }
    // The slots of the puzzle lit, one bit a slot.
    unsigned ActiveSlots() const
    {
        unsigned lit = 0;
        for (int i = 0; i < keyDoor->m_slotCount; i++)
            lit |= keyDoor->m_slotState[i] != KEYSLOT_LOCKED ? 1u << i : 0u;
        return lit;
    }

    CComponent_Hud* hud = nullptr;
    CHudItem* item = nullptr;
    CHud_KeyDoor* keyDoor = nullptr;
    CComponent_Zovudezorez* status = nullptr;
    CCollectibleMesh* keyMesh = nullptr;
};

TEST_F(Locks, AThreeKeyLockOpensItsDoorWithTheThirdKey)
{
    CPropDoors* doors = LockedDoor();
    CPropLock* lock = Lock(doors);
    std::vector<CPropKeyCollectible*> keys = Keys(lock, 3);
    LastPass(keys);
    ASSERT_EQ(lock->m_numKeysStored, 3);
    MainCharacter(false);
    keys[0]->Collected(0);
    keys[1]->Collected(0);
    EXPECT_EQ(keyDoor->m_slotCount, 3) << "three slots";
    ASSERT_NE(keyDoor->m_pOpenTexture, nullptr);
    EXPECT_EQ(keyDoor->m_pOpenTexture->fNameCRC, bkStringCRC("t_icon_mount_cog", 0)) << "key type 3";
    EXPECT_EQ(ActiveSlots(), 0b11u) << "two slots lit";
    Run(lock, 3, 0.1f);
    EXPECT_EQ(keys[0]->m_keyState, KEY_WAITING) << "away from the lock";
    MainCharacter(true);
    Run(lock, 2, 0.1f);   // used (no spline: straight to unlocking), then used up
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(keys[i]->m_keyState, KEY_USED);
    for (CPropKeyCollectible* key : keys)
        key->Update();
    EXPECT_EQ(lock->m_numUsed, 2);
    EXPECT_EQ(status->m_pRing->GetTotalNumberOfItems(), 0) << "both keys taken from the ring";
    EXPECT_EQ(keyDoor->m_slotCount, 1) << "one slot left";
    EXPECT_EQ(doors->m_doorState, DOOR_LOCKED);
    keys[2]->Collected(0);
    Run(lock, 3, 0.1f);
    EXPECT_EQ(lock->m_unlocked, 1);
    EXPECT_EQ(doors->m_doorState, DOOR_UNLOCKING);
    EXPECT_EQ(ActiveSlots(), 0u) << "the puzzle stopped";
    EXPECT_FALSE(item->fFlags & FWORLDNODE_SHOWN) << "its slots hidden";
}

TEST_F(Locks, AKeyStreamedInAfterTheArrayWasMadeIsNotStored)
{
    CPropLock* lock = Lock(LockedDoor());
    std::vector<CPropKeyCollectible*> first = Keys(lock, 2);
    LastPass(first);
    std::vector<CPropKeyCollectible*> late = Keys(lock, 1);
    LastPass(late);
    EXPECT_EQ(lock->m_numKeys, 2);
    EXPECT_EQ(lock->m_numKeysStored, 2);
}

TEST_F(Locks, AKeyObjectTravelsTheSplineBackwardsAndFadesIn)
{
    CWorldNodeSpline* spline = Spline({{0, 0, 0}, {400, 0, 0}});
    CPropLock* lock = Lock(LockedDoor(), 1.0f);
    std::vector<CPropKeyCollectible*> keys = Keys(lock, 1, spline, 2.0f);
    LastPass(keys);
    CPropKeyCollectible* key = keys[0];
    CFWorldNodeSimulationObject* object = key->m_pKeyObject;
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->fFlags & FWORLDNODE_SHOWN);
    EXPECT_TRUE(object->GetMainBody()->flags & BBODYFLAG_NOCOLLISION);
    MainCharacter(true);
    key->Collected(0);
    // Frames of 1 s; the collected key is disabled, so the lock keeps it moving in the same update.
    CFSystem::deltaTSeconds = 1.0f;
    lock->Update();
    EXPECT_EQ(key->m_keyState, KEY_TRAVELLING);
    EXPECT_TRUE(object->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(object->GetMainBody()->flags & BBODYFLAG_MOVING) << "made still as it shows";
    // Half the travel of 2 s: 400 x (1 / 2) from the start.
    EXPECT_NEAR(object->GetMainBody()->position[0], 200.0f, 1e-3f);
    EXPECT_EQ(key->m_fading, 0) << "the fade of 1 s is over";
    lock->Update();
    EXPECT_NEAR(object->GetMainBody()->position[0], 0.0f, 1e-3f);
    EXPECT_EQ(key->m_keyState, KEY_TRAVELLING) << "the timer is at 0, not yet below";
    lock->Update();
    EXPECT_EQ(key->m_keyState, KEY_UNLOCKING);
    lock->Update();
    EXPECT_EQ(key->m_keyState, KEY_USED);
    EXPECT_EQ(lock->m_unlocked, 1);
}

TEST_F(Locks, AKeyObjectThatIsNoPropBodyIsNotTouched)
{
    auto* plain = new ("File", 0, BALLOC_GAME) CFEntityClass;
    plain->fId = FENTITYCLASSID_GULPO;
    auto* stranger = MakeProp<CPropObjectBase>(plain, false);
    nodes.push_back(stranger);
    stranger->ShowNode(1);
    CPropLock* lock = Lock(LockedDoor());
    std::vector<CPropKeyCollectible*> keys = Keys(lock, 1, nullptr, 1.0f, stranger);
    LastPass(keys);
    EXPECT_EQ(keys[0]->m_pKeyObject, nullptr);
    EXPECT_TRUE(stranger->fFlags & FWORLDNODE_SHOWN);
    MainCharacter(true);
    keys[0]->Collected(0);
    Run(lock, 2, 0.1f);
    keys[0]->Update();
    EXPECT_EQ(lock->m_unlocked, 1) << "unlocked with nothing shown";
}

TEST_F(Locks, RecordsRoundTripAfterAnotherRecord)
{
    CWorldNodeSpline* spline = Spline({{0, 0, 0}, {400, 0, 0}});
    CPropLock* lock = Lock(LockedDoor(), 4.0f);
    std::vector<CPropKeyCollectible*> keys = Keys(lock, 4, spline, 2.0f);
    LastPass(keys);
    MainCharacter(false);
    keys[1]->Collected(0);
    keys[2]->Collected(0);
    keys[3]->Collected(0);
    keys[1]->UseKey();                      // travelling and fading
    keys[2]->SetKeyState(KEY_UNLOCKING);    // unlocking
    keys[3]->SetKeyState(KEY_USED);         // used
    struct Case {
        CPropKeyCollectible* key;
        int state;
    } cases[] = {{keys[0], KEY_WAITING}, {keys[1], KEY_TRAVELLING}, {keys[2], KEY_UNLOCKING}, {keys[3], KEY_USED}};
    for (const Case& c : cases) {
        std::vector<CPropKeyCollectible*> fresh = Keys(Lock(LockedDoor()), 1, spline, 2.0f);
        SCOPED_TRACE(c.state);
        SaveAndLoadAfterARecord(c.key, fresh[0]);
        EXPECT_EQ(fresh[0]->m_keyState, c.state);
        EXPECT_EQ(fresh[0]->m_fading, c.key->m_fading);
        EXPECT_FLOAT_EQ(fresh[0]->m_fadeTimer, c.key->m_fadeTimer);
        EXPECT_FLOAT_EQ(fresh[0]->m_travelTimer, c.key->m_travelTimer);
    }

    lock->m_numUsed = 1;
    CPropLock* loaded = Lock(LockedDoor());
    loaded->m_numKeys = 4;
    keyDoor->StopKeyPuzzle();
    SaveAndLoadAfterARecord(lock, loaded);
    EXPECT_EQ(loaded->m_numCollected, 3);
    EXPECT_EQ(loaded->m_numUsed, 1);
    EXPECT_EQ(loaded->m_unlocked, 0);
    EXPECT_EQ(keyDoor->m_slotCount, 4) << "the puzzle restarted with every slot";
    EXPECT_EQ(ActiveSlots(), 0b111u) << "a slot for each key collected";
}

}   // namespace
