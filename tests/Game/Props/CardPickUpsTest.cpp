// The key, card, statue and chest pick-ups taken by the hero: the fifth key
// and the level's "hint key", card numbers at and past the last card, the
// last statue of a level and the chain that unlocks cards 36 and 53, and
// the pills a chest hands out.
#include <gtest/gtest.h>

#include <cstring>

#include "FrontEnd/CComponent_Hud.h"
#include "Game/Props/PickUpTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CKeyCollectible.h"
#include "Props/CPropRedCrystal.h"
#include "Props/CPropTreasureChestCollectible.h"
#include "Props/CardPickUps.h"
#include "bKernel/bString.h"

namespace {

// Takes pick-ups by calling Collected(0) on them directly, then checks what changed: the manager's
// count for the pick-up's type, the score, the bits of the unlocked cards, or another node of the
// level. SetUp makes Gulpo the current character and empties the unlockables, so a card found
// unlocked later was unlocked by the test itself. Make builds a pick-up from a class, gives it its
// type and enters it in pickUps.
struct CardPickUps : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        game->m_unlockables = {};
    }
    // A pick-up of the class (which it owns) and type.
    template <class PickUp, class Class>
    PickUp* Make(Class* ec, int type)
    {
        // The type is written after MakeProp returns and replaces whatever the prop already held.
        // The chest test calls MakeProp itself because it checks the type that is there without
        // this write.
        auto* p = MakeProp<PickUp>(ec, false);
        p->m_type = type;
        pickUps.push_back(p);
        return p;
    }
    static bool Card(int n) { return CardUnlocked(n); }
};

TEST_F(CardPickUps, TheFifthKeySwitchesTheHintKeyOff)
{
    auto* hint = MakeProp<CPropObjectBase>(NewClass<CECPropBodyBase>(), false);
    std::strcpy(hint->fName, "hint key");
    // strcpy changes only the characters, so the CRC must be set to match; both are in place
    // before the node joins the tree.
    hint->fNameCRC = bkStringCRC("hint key", 0);
    level->fAddNodeToTree(hint);
    hint->ShowNode(1);
    hint->EnableNode(1);
    // The hint starts shown and enabled and must stay so through keys one to four; the fifth
    // clears both flags.
    for (int taken = 1; taken <= 5; taken++) {
        auto* key = Make<CKeyCollectible>(NewClass<CECKeyCollectible>(), COLLECTIBLETYPE_KEY);
        key->Collected(0);
        EXPECT_EQ(manager->m_collected[COLLECTIBLETYPE_KEY], taken);
        EXPECT_EQ(bool(hint->fFlags & FWORLDNODE_SHOWN), taken < 5) << taken;
        EXPECT_EQ(bool(hint->fFlags & FWORLDNODE_ENABLED), taken < 5) << taken;
    }
    // The hint was put into the level's tree by hand, so the root and its links are cleared before
    // the delete; otherwise the level would keep a pointer to a freed node.
    level->fNodeTreeRoot = nullptr;
    hint->fTreeParent = hint->fTreeLower = hint->fTreeHigher = nullptr;
    delete hint;
}

TEST_F(CardPickUps, ACardUnlocksItsNumberBelowSixty)
{
    // The cards are bits across two 32-bit words: 31 is the top bit of the low word, 32 the lowest
    // of the high word, and 59 is bit 59 - 32 = 27. From 60 on neither word changes, up to 255,
    // the largest a uint8_t holds.
    struct Case {
        int number;
        uint32_t low, high;
    } cases[] = {{0, 1u, 0u}, {31, 0x80000000u, 0u}, {32, 0u, 1u}, {59, 0u, 1u << 27}, {60, 0u, 0u}, {255, 0u, 0u}};
    for (const Case& c : cases) {
        // Emptied for each row, so the words hold that row's bit alone.
        game->m_unlockables = {};
        auto* ec = NewClass<CECCardCollectible>();
        ec->fCardNumber = uint8_t(c.number);
        auto* card = Make<CPropCardCollectible>(ec, 25);
        card->PostLoadFixup(level, 0);
        card->Collected(0);
        EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS), c.low) << c.number;
        EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS + 4), c.high) << c.number;
    }
}

TEST_F(CardPickUps, TheLastStatueOfALevelUnlocksItsCardAndTheSetUnlocksCards36And53)
{
    game->m_currentLevelInfo.m_levelId = ELevelNames(2);
    const auto statue = [this] { return Make<CPropGulpoTrophy>(NewClass<CECGulpoTrophy>(), 30); };
    CPropGulpoTrophy* first = statue();
    CPropGulpoTrophy* last = statue();
    // With the total at 2, the first statue leaves the level's card locked and the second unlocks
    // it.
    manager->m_totals[30] = 2;
    const int scoreBefore = game->m_player.Score();
    first->Collected(0);
    EXPECT_FALSE(Card(39)) << "one statue of two";
    EXPECT_EQ(game->m_player.Score(), scoreBefore + 2500);
    last->Collected(0);
    EXPECT_TRUE(Card(39)) << "level 2's card";
    EXPECT_FALSE(Card(36));

    // Every card of the set but 36 unlocked: the next statue completes it; with 35 missing it would not.
    for (int card : {11, 12, 13, 31, 32, 33, 34, 39, 41, 44, 45, 46, 47})
        game->UnlockCard(uint8_t(card));
    statue()->Collected(0);
    EXPECT_FALSE(Card(36)) << "card 35 is missing";
    game->UnlockCard(35);
    // More statues are taken by now than the total of 2, so the check of the set must still run
    // past the level's last one.
    statue()->Collected(0);
    EXPECT_TRUE(Card(36));
    EXPECT_TRUE(Card(53));
    EXPECT_EQ(StatueCardOfLevel(4), -1);
    EXPECT_EQ(StatueCardOfLevel(17), 41);
}

TEST_F(CardPickUps, AChestCountsThePillsItsManagerCountsAndPlaysItsSound)
{
    auto* ec = NewClass<CECTreasureChestPowerPill>();
    ec->fStompCount = 2;
    ec->fClassicCount = 1;
    ec->fChromeIcons = 3;
    auto* chest = MakeProp<CPropTreasureChestCollectible>(ec, false);
    pickUps.push_back(chest);
    EXPECT_EQ(chest->m_type, 5);
    // Drops the calls recorded so far, so the sound found below comes from Collected.
    sounds->calls.clear();
    chest->Collected(0);
    EXPECT_EQ(manager->m_collected[12], 2) << "two stomp pills";
    EXPECT_EQ(manager->m_collected[6], 0) << "chrome pills are only shown";
    // Only a lower bound: the chest's own type is 5 as well, the slot checked here.
    EXPECT_GE(manager->m_collected[5], 1);
    bool played = false;
    for (const std::string& call : sounds->calls)
        played = played || call.find(std::to_string(bkStringCRC("s_ge_treasure_chest.wav", 0))) != std::string::npos;
    EXPECT_TRUE(played);
}

}   // namespace

namespace {

TEST_F(CardPickUps, ACrystalShowsItsTypesEffectAndClearsItsLightingBits)
{
    struct Case {
        int type;
        const char* effect;
    } cases[] = {{1, "FX_Ruby"}, {23, "FX_Amber"}, {24, "FX_Sapphire"}, {7, "FX_Ruby"}, {-3, "FX_Ruby"}};
    for (const Case& c : cases)
        EXPECT_STREQ(CPropRedCrystal::EffectName(c.type), c.effect) << c.type;
    // Type 1 must match the slot read after Collected; the mask below is bits 27 and 28.
    auto* crystal = Make<CPropRedCrystal>(NewClass<CECRedCrystal>(), 1);
    EXPECT_EQ(crystal->fPollingFlags & 0x18000000u, 0u);
    // Without an effect manager there is no effect; enabling, showing and taking it are safe.
    crystal->EnableNode(1);
    crystal->ShowNode(1);
    crystal->Collected(0);
    EXPECT_EQ(manager->m_collected[1], 1);
    EXPECT_EQ(crystal->m_crystalEffect.serial, 0u);
}

}   // namespace
