// The script handlers on the hero, the playable characters and the pick-ups,
// over characters and pick-ups made in code in a level world that the root
// game mode holds: the hero's queries in and out of their states, with a
// ghost current, in a level whose main character is not the hero, and
// without a world, manager or hero; the ghosts' queries; the collected
// counts at their ends; and the actions on the current character, the
// hero's face and the pick-ups.
#include <gtest/gtest.h>

#include <functional>

#include "Characters/CPropDorran.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropMoxa.h"
#include "Characters/GulpoStates.h"
#include "Characters/GulpoStatesMunChain.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/Characters/ScriptedTreeActor.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "Props/CMunDotSpline.h"
#include "Props/CPropRibbonPuzzle.h"
#include "Props/CPropTimedCollectible.h"
#include "bInput/bInput.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeCondition.h"

namespace {

// A state that keeps the data it was entered with.
class CRecordingState : public CState {
public:
    // The name goes to CState only for labelling; the two data fields below start at zero entries
    // and a zeroed SRecoilInfo.
    CRecordingState() : CState("Recording") {}
    void EnterState(void*, void* data) override
    {
        // Counts an entry even when no data comes with it, so a test can tell a state that was
        // never entered from one entered without a recoil.
        entered++;
        // The data is copied by value because the caller's pointer need not outlive the call. With
        // null data the earlier copy stays.
        if (data)
            recoil = *static_cast<SRecoilInfo*>(data);
    }
    int Update(void*) override { return 0; }
    void LeaveState(void*) override {}

    int entered = 0;
    SRecoilInfo recoil = {};
};

// A playable character that records what the script asks of it.
class CRecordingCharacter : public CPropPlayableCharacter {
public:
    CRecordingCharacter()
    {
        // The character needs a state manager of its own before a script can put it into a state;
        // here it starts with no state entered.
        m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(this, "Recording", 4);
        // Both pointers name one object: the game code reaches it through m_pRecoilState, the test
        // through recoil, whose type shows the recorded data.
        m_pRecoilState = recoil = new ("File", 0, BALLOC_GAME) CRecordingState;
        m_pPlayer = &player;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        // The node keeps the transform in fTransform after SetTransform, so Release gives up just
        // the creator's reference. The recoil test later turns the character through that field.
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
        SetTransform(transform);
        transform->Release();
    }
    // m_pPlayer points at a member of this same object, so it is cleared before the members and
    // then the base class are destroyed.
    ~CRecordingCharacter() override { m_pPlayer = nullptr; }
    void CheckActions() override {}
    int Damage(SDamage* damage) override
    {
        // The whole SDamage is copied, so the test can still read its fields after the handler has
        // returned and its own damage is gone.
        hurt.push_back(*damage);
        return 1;
    }
    void EnterCutScene(sCutsceneSaveData* record, const float* position, int mode) override
    {
        // Mode -3 with two null pointers gives "enter -3"; a record or a position that is not null
        // adds " with data", so an unexpected pointer breaks the comparison.
        calls.push_back("enter " + std::to_string(mode) + (record || position ? " with data" : ""));
    }
    void ExitCutScene(sCutsceneSaveData* record) override { calls.push_back(record ? "exit with data" : "exit"); }
    void FootStep(EPSEFootType foot, float a, float b) override
    {
        // The ranges are cut to whole numbers to keep the text exact: foot 2 with 50.0 and 900.0
        // gives "foot 2 50 900".
        calls.push_back("foot " + std::to_string(int(foot)) + " " + std::to_string(int(a)) + " " +
                        std::to_string(int(b)));
    }

    CPlayer player;
    CRecordingState* recoil = nullptr;
    std::vector<SDamage> hurt;
    // Cutscene and foot step calls share one list, so their order of arrival is checked together
    // with their arguments.
    std::vector<std::string> calls;
};

// The fixture starts with the hero as both main and current character. Tests may leave the
// manager's character pointers changed, since TearDown works from the fixture's own gulpo, dorran
// and moxa. The level's manager pointer and the game's level pointer must be put back by a test
// that clears them for later steps.
struct CharacterHandlers : PlatformTest {
    CCharacterManager* cast = nullptr;
    // True just when SetUp made the manager, so that TearDown does not delete one that was already
    // in the level.
    bool ownCast = false;
    CPropGulpo* gulpo = nullptr;
    CPropDorran* dorran = nullptr;
    CPropMoxa* moxa = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    // Nodes made through Own, deleted in TearDown after the three characters.
    std::vector<CFWorldNode*> owned;

    void SetUp() override
    {
        PlatformTest::SetUp();
        game->m_pLevelWorld = level;
        // A manager already in the level is used as it is; otherwise one is made here and ownCast
        // remembers to delete it.
        if (!level->m_pCharacterManager) {
            level->m_pCharacterManager = new ("File", 0, BALLOC_GAME) CCharacterManager;
            ownCast = true;
        }
        cast = level->m_pCharacterManager;
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->InitNode();
        gulpo->GetSafeTransform();
        // The state objects must exist before a test can name them through the hero's m_pState
        // fields. None is entered here, so he begins outside every state.
        gulpo->CreateStates();
        gulpo->CreateGenericStates();
        gulpo->InitPhysicsPropertiesForStates();
        gulpo->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(gulpo, "Hero", 4);
        face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
        // The hero and the fixture share this pointer. The fixture deletes it, which is why
        // TearDown takes it off the hero first.
        gulpo->m_pAttachmentManager = face;
        dorran = new ("File", 0, BALLOC_GAME) CPropDorran;
        moxa = new ("File", 0, BALLOC_GAME) CPropMoxa;
        // A braced list in a range-for needs one element type, hence the casts to the common base
        // class.
        for (CPropCharacter* character : {static_cast<CPropCharacter*>(gulpo), static_cast<CPropCharacter*>(dorran),
                                          static_cast<CPropCharacter*>(moxa)})
            cast->AddToList(character);
        cast->m_pMainCharacter = gulpo;
        cast->m_pCurrentCharacter = gulpo;
        cast->m_pDorran = dorran;
        cast->m_pMoxa = moxa;
    }
    void TearDown() override
    {
        fCurrentActionNode = nullptr;
        // Takes away the state a test left in the queue, without calling LeaveState, before the
        // hero and his states are destroyed.
        HeroIn(nullptr);
        // Detached before the delete below, so the hero never holds a pointer to a deleted face.
        gulpo->m_pAttachmentManager = nullptr;
        delete face;
        for (CPropCharacter* character : {static_cast<CPropCharacter*>(gulpo), static_cast<CPropCharacter*>(dorran),
                                          static_cast<CPropCharacter*>(moxa)}) {
            // Removed from the list before the delete, so the manager, which may outlive this
            // fixture, keeps no pointer to a dead character.
            cast->RemoveFromList(character);
            delete character;
        }
        for (CFWorldNode* node : owned)
            delete node;
        if (ownCast) {
            delete level->m_pCharacterManager;
            level->m_pCharacterManager = nullptr;
        }
        game->m_pLevelWorld = nullptr;
        PlatformTest::TearDown();
    }
    // The hero's current state, set without entering it (null: none).
    void HeroIn(CState* state)
    {
        // Writes straight into the head slot of the queue. Neither EnterState nor LeaveState runs
        // and the state's own fields keep their values, so a test must set whatever else the query
        // reads, such as m_phase or m_pSpline.
        CStateManager* states = gulpo->m_pStateManager;
        states->m_pQueue[states->m_head].pState = state;
    }
    template <class Node>
    Node* Own()
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        // The list owns the node from here on; a test must not delete it, or TearDown would delete
        // it twice.
        owned.push_back(node);
        return node;
    }
    // A resolved reference needs no real name hash here, so 1 stands for any node and null gives
    // {0, null}. A reference with a name but no node is written out by hand where a test needs it.
    static TFNodeReference Ref(CFWorldNode* node) { return {node ? 1u : 0u, node}; }
    // The node at the point, on a transform of its own.
    static void Place(CFWorldNode* node, float x, float y, float z)
    {
        const float at[3] = {x, y, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        node->SetTransform(transform);
        transform->Release();
    }
    template <class Block, class Handler>
    static unsigned int Ask(Handler handler)
    {
        // The block is zeroed, which suits queries that depend on the state of the game and not on
        // a field of the block.
        Block block{};
        return handler(&block);
    }
};

TEST_F(CharacterHandlers, TheHerosQueriesHoldInTheirStatesAndNowhereElse)
{
    // The cast gives access to m_phase, by which one state object answers as charging at 0 and as
    // rolling at 1.
    auto* revRoll = static_cast<CGulpoStateRevRoll*>(gulpo->m_pStateRevRoll);
    // Each row pairs a question with a way to make it true. The charging question has two rows,
    // since it holds in the rev roll at phase 0 and in the static rev roll.
    const struct Query {
        const char* name;
        std::function<unsigned int()> ask;
        std::function<void()> enter;   // puts the hero in the state
    } queries[] = {
        {"rolling", [] { return Ask<CFIsGulpoRevRolling>(IsGulpoRevRolling); },
         [&] { HeroIn(revRoll), revRoll->m_phase = 1; }},
        {"charging", [] { return Ask<CFIsGulpoChargingRevRoll>(IsGulpoChargingRevRoll); },
         [&] { HeroIn(revRoll), revRoll->m_phase = 0; }},
        {"revving on a plate", [] { return Ask<CFIsGulpoChargingRevRoll>(IsGulpoChargingRevRoll); },
         [&] { HeroIn(gulpo->m_pStateStaticRevRoll); }},
        {"b-doing", [] { return Ask<CFIsGulpoBDoinginging>(IsGulpoBDoinginging); },
         [&] { HeroIn(gulpo->m_pStateBDoingJump); }},
        {"b-doing journey", [] { return Ask<CFIsGulpoBdoingJourneyinging>(IsGulpoBdoingJourneyinging); },
         [&] { HeroIn(gulpo->m_pStateBDoingJourney); }},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        // Clears the state left by the row before; otherwise "charging" would begin inside the
        // state that "rolling" used.
        HeroIn(nullptr);
        EXPECT_EQ(q.ask(), 0u) << "out of the state";
        q.enter();
        EXPECT_EQ(q.ask(), 1u) << "in the state";
        cast->m_pCurrentCharacter = dorran;
        EXPECT_EQ(q.ask(), 1u) << "the hero's state, whoever is current";
        cast->m_pCurrentCharacter = gulpo;
        // The hero's state stays in place while just the main character changes, so the expected 0
        // can come from nothing else.
        cast->m_pMainCharacter = moxa;
        EXPECT_EQ(q.ask(), 0u) << "a level whose main character is not the hero";
        cast->m_pMainCharacter = gulpo;
        // The manager is missing for one question and put back at once, because the next steps and
        // TearDown reach it through the level.
        level->m_pCharacterManager = nullptr;
        EXPECT_EQ(q.ask(), 0u) << "without a manager";
        level->m_pCharacterManager = cast;
        game->m_pLevelWorld = nullptr;
        EXPECT_EQ(q.ask(), 0u) << "without a level world";
        game->m_pLevelWorld = level;
    }
    // The same state object that answered 1 at phase 0 must answer 0 at phase 1, so being in the
    // state is not enough.
    HeroIn(revRoll);
    revRoll->m_phase = 1;
    EXPECT_EQ(Ask<CFIsGulpoChargingRevRoll>(IsGulpoChargingRevRoll), 0u) << "rolling is no longer charging";
    EXPECT_EQ(Ask<CFIsGulpoGliding>(IsGulpoGliding), 0u);
}

TEST_F(CharacterHandlers, WhoIsCurrentAndTheGhostsQueries)
{
    struct Case {
        CPropCharacter* current;
        unsigned int hero, orange, pink;
    };
    // One row for each of the three characters and one for nobody. In each of the first three rows
    // exactly one of the queries says 1.
    const Case cases[] = {{gulpo, 1, 0, 0}, {dorran, 0, 1, 0}, {moxa, 0, 0, 1}, {nullptr, 0, 0, 0}};
    for (const Case& c : cases) {
        cast->m_pCurrentCharacter = c.current;
        EXPECT_EQ(Ask<CFIsGulpoCurrentCharacter>(IsGulpoCurrentCharacter), c.hero);
        EXPECT_EQ(Ask<CFIsDorranCurrentCharacter>(IsDorranCurrentCharacter), c.orange);
        EXPECT_EQ(Ask<CFIsMoxaCurrentCharacter>(IsMoxaCurrentCharacter), c.pink);
    }
    // Without the ghosts, and with no hero in the rival's level, nobody answers.
    cast->m_pCurrentCharacter = nullptr;
    // The current character and the ghost pointers are now both null, so a bare pointer comparison
    // would say they are equal. The answers must still be 0.
    cast->m_pDorran = nullptr;
    cast->m_pMoxa = nullptr;
    cast->m_pMainCharacter = moxa;
    EXPECT_EQ(Ask<CFIsGulpoCurrentCharacter>(IsGulpoCurrentCharacter), 0u) << "no hero equals no current character";
    EXPECT_EQ(Ask<CFIsDorranCurrentCharacter>(IsDorranCurrentCharacter), 0u);
    EXPECT_EQ(Ask<CFHasDorranBombExploded>(HasDorranBombExploded), 0u);
}

TEST_F(CharacterHandlers, TheBombsRangeIsUnscaledAndExclusive)
{
    auto* target = Own<CFWorldNodeRefPoint>();
    // A 3-4-5 triangle: the square root of 300² + 400² is 500, an exact distance to test the edge
    // of the range with.
    Place(target, 300.0f, 400.0f, 0.0f);   // 500 from the orange ghost
    Place(dorran, 0.0f, 0.0f, 0.0f);
    // At 500 the distance is not below the range, so the answer is 0; 500.5 gives 1. A range
    // scaled by 100 would turn the first row into 1. The negative range holds as it does when
    // squares are compared: 600² = 360000 is more than 500² = 250000.
    const struct {
        float range;
        unsigned int in;
    } cases[] = {{500.0f, 0}, {500.5f, 1}, {5.0f, 0}, {-600.0f, 1}};
    for (const auto& c : cases) {
        CFIsDorranBombInRangeOfNode block{};
        block.fNode = Ref(target);
        block.fRange = c.range;
        EXPECT_EQ(IsDorranBombInRangeOfNode(&block), c.in) << c.range;
    }
    // The reference in this new block is empty and the range is far above 500, so the missing
    // target alone can explain the 0.
    CFIsDorranBombInRangeOfNode block{};
    block.fRange = 10000.0f;
    EXPECT_EQ(IsDorranBombInRangeOfNode(&block), 0u) << "a missing target";
    block.fNode = Ref(target);
    // The target is back and in range; now just the ghost to measure from is missing.
    cast->m_pDorran = nullptr;
    EXPECT_EQ(IsDorranBombInRangeOfNode(&block), 0u) << "no orange ghost";
}

TEST_F(CharacterHandlers, TheDotChainMustBeTheOneTheHeroFollows)
{
    auto* chain = Own<CMunDotSpline>();
    auto* other = Own<CMunDotSpline>();
    auto* follow = static_cast<CGulpoStateFollowMunChain*>(gulpo->m_pStateFollowMunChain);
    HeroIn(follow);
    // Set by hand, because HeroIn does not enter the state and so nothing else gives it a chain.
    follow->m_pSpline = chain;
    // Besides the right chain, the rows try a node of the right class that is not followed, a name
    // without a node, and a node that is no spline.
    const struct {
        const char* name;
        TFNodeReference spline;
        unsigned int on;
    } cases[] = {{"its chain", Ref(chain), 1}, {"another chain", Ref(other), 0},
                 {"unresolved", {0x1234u, nullptr}, 0}, {"no chain at all", Ref(gulpo), 0}};
    for (const auto& c : cases) {
        CFIsGulpoOnAMunChain block{};
        block.fDotChainSpline = c.spline;
        EXPECT_EQ(IsGulpoOnAMunChain(&block), c.on) << c.name;
    }
    // The follow state still holds the chain in m_pSpline, so the 0 below depends on the hero
    // having left the state and not on a cleared pointer.
    HeroIn(nullptr);
    CFIsGulpoOnAMunChain block{};
    block.fDotChainSpline = Ref(chain);
    EXPECT_EQ(IsGulpoOnAMunChain(&block), 0u) << "not following";
}

TEST_F(CharacterHandlers, CollectedCountsAtTheirEnds)
{
    // The counts are indexed by collectible type. Slot 31 is filled as well, so that the last type
    // still answered has a count to show.
    manager->m_collected[COLLECTIBLETYPE_COIN] = 3;
    manager->m_collected[31] = 7;
    struct Case {
        uint32_t type;
        int16_t required;
        unsigned int collected, number;
    };
    // Type 31 is answered and 32 is not, nor is -1, which is 4294967295 as unsigned; there even a
    // required 0 fails. In the 16-bit field 40000 becomes 40000 - 65536 = -25536, which a count of
    // 0 already reaches.
    const Case cases[] = {
        {COLLECTIBLETYPE_COIN, 3, 1, 3},  {COLLECTIBLETYPE_COIN, 4, 0, 3},
        {COLLECTIBLETYPE_COIN, 0, 1, 3},  {COLLECTIBLETYPE_DOT, 0, 1, 0},   // a required 0 always holds
        {COLLECTIBLETYPE_DOT, int16_t(40000), 1, 0},                       // reads back negative
        {31, 7, 1, 7},                    {32, 0, 0, 0},
        {uint32_t(-1), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CFAreCollectiblesCollected collected{};
        collected.fCollectibleType = c.type;
        collected.fNumberRequired = c.required;
        EXPECT_EQ(AreCollectiblesCollected(&collected), c.collected);
        CFNumberOfCollectibles number{};
        number.fCollectibleType = c.type;
        EXPECT_EQ(NumberOfCollectibles(&number), c.number);
    }
    // Fruit: none in the level counts as all collected.
    manager->m_totals[COLLECTIBLETYPE_FRUIT] = 0;
    EXPECT_EQ(Ask<CFAreAllFruitCollected>(AreAllFruitCollected), 1u);
    manager->m_totals[COLLECTIBLETYPE_FRUIT] = 2;
    // One of two collected is not all; the second one below makes the count equal the total and
    // the answer 1.
    manager->m_collected[COLLECTIBLETYPE_FRUIT] = 1;
    EXPECT_EQ(Ask<CFAreAllFruitCollected>(AreAllFruitCollected), 0u);
    manager->m_collected[COLLECTIBLETYPE_FRUIT] = 2;
    EXPECT_EQ(Ask<CFAreAllFruitCollected>(AreAllFruitCollected), 1u);
    // Without the manager nothing is collected.
    CCollectiblesManager* kept = game->m_pCollectiblesManager;
    game->m_pCollectiblesManager = nullptr;
    EXPECT_EQ(Ask<CFAreAllFruitCollected>(AreAllFruitCollected), 0u);
    // A zeroed block requires 0, which any count from 0 up would meet, so the 0 here comes from
    // the missing manager.
    CFAreCollectiblesCollected zero{};
    EXPECT_EQ(AreCollectiblesCollected(&zero), 0u);
    // The pointer is put back, because the manager still belongs to the game set up by the base
    // fixture.
    game->m_pCollectiblesManager = kept;
}

TEST_F(CharacterHandlers, MoodAndRecoilSkipWhoCannotTakeThem)
{
    CFSetPlayableCharacterMood mood{};
    mood.fMood = 7;   // passed as given
    SetPlayableCharacterMood(&mood);
    EXPECT_EQ(gulpo->m_mood, 7);
    cast->m_pCurrentCharacter = dorran;
    // The value 1 differs from the hero's 7 and from the ghost's 2, so a write to either of them
    // would show.
    mood.fMood = 1;
    SetPlayableCharacterMood(&mood);
    EXPECT_EQ(dorran->m_mood, 2) << "a ghost keeps its mood";
    EXPECT_EQ(gulpo->m_mood, 7);

    // The recoil ignores its node and pushes the character back along its own facing.
    auto* rec = Own<CRecordingCharacter>();
    // A unit quaternion that is not the identity, so the orientation handed to the recoil can be
    // told from a default one.
    const float q[4] = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
    rec->fTransform->SetOrientation(q);
    cast->m_pCurrentCharacter = rec;
    CFRecoilCurrentCharacter recoil{};
    recoil.fNode = Ref(gulpo);
    RecoilCurrentCharacter(&recoil);
    // Stops the test here if the state was never entered, since the recorded values below would
    // then be mere zeros.
    ASSERT_EQ(rec->recoil->entered, 1);
    EXPECT_FLOAT_EQ(rec->recoil->recoil.orientation[1], 0.70710678f);
    // The minus sign makes the push go backward along the facing given by the orientation.
    EXPECT_FLOAT_EQ(rec->recoil->recoil.speed, -6.5f);
    EXPECT_FLOAT_EQ(rec->recoil->recoil.launchSpeed, 14.63f);
    EXPECT_EQ(rec->recoil->recoil.steerable, 0);
    // The maze hero, and nobody, are not recoiled.
    auto* maze = Own<CPropMazeGulpo>();
    cast->m_pCurrentCharacter = maze;
    RecoilCurrentCharacter(&recoil);
    cast->m_pCurrentCharacter = nullptr;
    RecoilCurrentCharacter(&recoil);
    // Still one entry after the two further calls: the maze hero and an empty current character
    // must not send the recoil to the character before them.
    EXPECT_EQ(rec->recoil->entered, 1);
}

TEST_F(CharacterHandlers, HurtFreezeAndFootStepReachTheCharacter)
{
    auto* rec = Own<CRecordingCharacter>();
    cast->m_pCurrentCharacter = rec;
    // The handler takes nothing from its block, so null will do.
    HurtCurrentCharacter(nullptr);
    // An assertion that ends the test, because the next line reads the first element of the list.
    ASSERT_EQ(rec->hurt.size(), 1u);
    const SDamage& hurt = rec->hurt[0];
    EXPECT_EQ(hurt.m_cause, DAMAGEDBY_SCRIPT);
    EXPECT_EQ(hurt.m_amount, 1) << "the script cause takes one";
    EXPECT_EQ(hurt.m_pSource, nullptr);
    EXPECT_EQ(hurt.m_position[1], 0.0f);
    EXPECT_EQ(hurt.m_direction[1], 1.0f);

    // Freezing without bars leaves the HUD alone; the mode goes through as given.
    CFFreezeCurrentCharacter freeze{};
    freeze.fFreeze = 1;
    // A negative mode is no likely default, so finding -3 in the record shows that the value was
    // handed on unchanged.
    freeze.fCutsceneValue = -3;
    FreezeCurrentCharacter(&freeze);
    freeze.fFreeze = 0;
    FreezeCurrentCharacter(&freeze);
    // The exit carries neither the mode nor a save record, though fCutsceneValue is still -3 in
    // the block.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"enter -3", "exit"}));
    // With the bars byte and a HUD: the HUD changes first, the character as before.
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    freeze.fChangeHud = 1;
    freeze.fFreeze = 1;
    FreezeCurrentCharacter(&freeze);
    freeze.fFreeze = 0;
    FreezeCurrentCharacter(&freeze);
    // The HUD belongs to this test. The pointer is cleared with it, so that later calls and
    // TearDown do not reach a deleted HUD.
    delete game->m_pHud;
    game->m_pHud = nullptr;
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"enter -3", "exit", "enter -3", "exit"}));
    // Without a current character the HUD alone changes.
    cast->m_pCurrentCharacter = nullptr;
    freeze.fFreeze = 1;
    FreezeCurrentCharacter(&freeze);
    cast->m_pCurrentCharacter = rec;
    EXPECT_EQ(rec->calls.size(), 4u);

    // The foot step goes to the running node when it is a character, any character.
    CFFootStep step{};
    step.fFoot = 2;
    step.fNearRange = 50.0f;
    step.fFarRange = 900.0f;
    fCurrentActionNode = rec;
    FootStep(&step);
    // The recorder is still the current character here, so a handler that fell back on the current
    // one would add a call for this node or for the null after it.
    fCurrentActionNode = Own<CFWorldNodeRefPoint>();
    FootStep(&step);
    fCurrentActionNode = nullptr;
    FootStep(&step);
    EXPECT_EQ(rec->calls.back(), "foot 2 50 900");
    // Four cutscene calls and one foot step: of the three foot steps just the one with the
    // recorder running was recorded.
    EXPECT_EQ(rec->calls.size(), 5u);

    // Without a current character nothing is hurt.
    cast->m_pCurrentCharacter = nullptr;
    HurtCurrentCharacter(nullptr);
    EXPECT_EQ(rec->hurt.size(), 1u);
}

TEST_F(CharacterHandlers, TheFaceChangesOnTheHeroFromHisListOrFromAConditionNode)
{
    CFSetGulpoMouthShape mouth{};
    CFSetGulpoEyesShape eyes{};
    auto* condition = Own<CFWorldNodeCondition>();
    auto* enemy = Own<CRecordingCharacter>();
    // The running node decides whether the face may change, and the current character does not:
    // the second row changes the hero while a ghost is current, the third leaves him alone though
    // he is current.
    const struct {
        const char* name;
        CFWorldNode* running;
        CPropCharacter* current;
        bool changes;
    } cases[] = {
        {"the hero's own list", gulpo, gulpo, true},
        {"a condition node with a ghost current", condition, dorran, true},
        {"another character's list", enemy, gulpo, false},
        {"no list running", nullptr, gulpo, false},
    };
    // The number rises with each row, so a new write differs from an old one. The first two rows
    // write 11 and 12; the last two offer 13 and 14, and the face must stay at 12.
    int shape = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fCurrentActionNode = c.running;
        cast->m_pCurrentCharacter = c.current;
        const int mouthBefore = face->m_mouthShape, eyesBefore = face->m_eyeShape;
        mouth.fMouth = ++shape;
        eyes.fEyes = shape;
        SetGulpoMouthShape(&mouth);
        SetGulpoEyesShape(&eyes);
        EXPECT_EQ(face->m_mouthShape, c.changes ? shape : mouthBefore);
        EXPECT_EQ(face->m_eyeShape, c.changes ? shape : eyesBefore);
    }
    // From a condition node in the rival's level there is no hero to change.
    fCurrentActionNode = condition;
    // The condition node alone let the change through above; with another main character the same
    // node must change nothing, so the face keeps its 12.
    cast->m_pMainCharacter = moxa;
    mouth.fMouth = 99;
    SetGulpoMouthShape(&mouth);
    EXPECT_NE(face->m_mouthShape, 99);
    // Parts without actors play nothing and set no flag.
    cast->m_pMainCharacter = gulpo;
    AnimateGulpoHead(nullptr);
    AnimateGulpoDot(nullptr);
    EXPECT_EQ(gulpo->m_headAnimPlaying, 0);
    EXPECT_EQ(gulpo->m_dotAnimPlaying, 0);
}

TEST_F(CharacterHandlers, CancelRevvingEndsAStaticRevRollAtItsNextUpdate)
{
    CancelRevving(nullptr);   // no tree actor: nothing to raise
    auto* tree = new ("File", 0, BALLOC_GAME) CScriptedTreeActor;
    gulpo->fActorResource = tree;
    auto* controllers = new ("File", 0, BALLOC_GAME) CControllers;
    gulpo->m_pController = controllers;
    // Held through both updates below, so the state ends because of the cancel and not because the
    // button was let go.
    controllers->m_controller.fChannels[CONTROLLERCHANNEL_BUTTONLEFT]->value = 1;   // revving held
    // Entered through RequestState and not HeroIn, since this test depends on the state's own
    // entering and updating.
    ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateStaticRevRoll));
    gulpo->m_pStateManager->Update();
    EXPECT_TRUE(gulpo->IsStaticRevRolling()) << "still revving";
    cast->m_pCurrentCharacter = dorran;   // the hero's word, whoever is current
    CancelRevving(nullptr);
    // CancelRevving just raises this flag on the hero's tree actor; the state itself changes at
    // the update that reads it.
    EXPECT_EQ(tree->m_validAction, 1);
    cast->m_pCurrentCharacter = gulpo;
    gulpo->m_pStateManager->Update();
    EXPECT_EQ(gulpo->m_pStateManager->CurrentState(), gulpo->m_pStateRevKick) << "the rev kick";
    EXPECT_EQ(tree->m_validAction, 0) << "read and cleared";
    // Order matters: the hero leaves the state first, then each helper is detached before it goes,
    // so that his destructor in TearDown does not meet a deleted object. The tree actor is
    // reference counted and therefore released, not deleted.
    HeroIn(nullptr);
    gulpo->m_pController = nullptr;
    delete controllers;
    gulpo->fActorResource = nullptr;
    tree->Release();
}

TEST_F(CharacterHandlers, SetCurrentCharacterTakesOnlyACharacter)
{
    CFSetCurrentCharacter block{};
    // A node that is no character must leave the hero current, as SetUp made him.
    block.fCharacter = Ref(Own<CFWorldNodeRefPoint>());
    SetCurrentCharacter(&block);
    EXPECT_EQ(cast->m_pCurrentCharacter, gulpo);
    block.fCharacter = Ref(moxa);
    SetCurrentCharacter(&block);
    EXPECT_EQ(cast->m_pCurrentCharacter, moxa);
}

TEST_F(CharacterHandlers, PickUpsAreCollectedResetAndFaded)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    // The helper sets the current character in the base fixture's manager; the same character is
    // made current in the manager that the level holds.
    cast->m_pCurrentCharacter = characters->m_pCurrentCharacter;
    CCollectible* coin = PickUp(COLLECTIBLETYPE_COIN, true);
    // fMainBody is a pointer to a body pointer, so it is aimed at the coin's own fBody slot. The
    // reset below needs a main body, which the assertion checks.
    coin->fMainBody = reinterpret_cast<_TBBody**>(&coin->fBody);   // the body it resets
    ASSERT_NE(coin->GetMainBody(), nullptr);
    Register({coin});
    // The same block is asked before and after collecting, so the changed answer comes from the
    // coin.
    CFIsNodeCollected taken{};
    taken.fCollectible = Ref(coin);
    EXPECT_EQ(IsNodeCollected(&taken), 0u);
    CFCollectCollectible collect{};
    collect.fPickUp = Ref(coin);
    CollectCollectible(&collect);
    EXPECT_EQ(coin->m_collected, 1);
    EXPECT_EQ(IsNodeCollected(&taken), 1u);
    EXPECT_EQ(manager->m_collected[COLLECTIBLETYPE_COIN], 1);

    CFResetAndEnableCollectible reset{};
    reset.fPickUp = Ref(coin);
    reset.fTime = 0.0f;
    ResetAndEnableCollectible(&reset);
    EXPECT_EQ(coin->m_collected, 0);
    EXPECT_EQ(coin->m_state, COLLECTIBLE_COLLECTIBLE);
    // The reset also takes the coin out of the count, from 1 back to 0, so collecting it again
    // would not count it twice.
    EXPECT_EQ(manager->m_collected[COLLECTIBLETYPE_COIN], 0);

    // A timed disc only fades in (it is no collectible of the common kind); a hidden one shows.
    auto* disc = Own<CPropTimedCollectible>();
    disc->m_state = TIMEDDISC_HIDDEN;
    // Starts fully opaque, so that the drop to 0 at the start of the fade can be seen.
    disc->m_opacity = 1.0f;
    reset.fPickUp = Ref(disc);
    reset.fTime = 0.5f;
    ResetAndEnableCollectible(&reset);
    EXPECT_EQ(disc->m_opacity, 0.0f);
    // The speed is the full opacity over the time: 1 / 0.5 = 2 per second.
    EXPECT_FLOAT_EQ(disc->m_fadeSpeed, 2.0f);
    EXPECT_EQ(disc->m_state, TIMEDDISC_HIDDEN) << "not reset";

    // Fading off: a timed disc or a ribbon puzzle; a coin is left alone.
    auto* puzzle = Own<CPropRibbonPuzzle>();
    CFFadeOffTimedCollectible fade{};
    fade.fFadeTime = 0.25f;
    // The coin comes last with the same fade time; its state must still be the one the reset gave
    // it.
    for (CFWorldNode* node : {static_cast<CFWorldNode*>(disc), static_cast<CFWorldNode*>(puzzle),
                              static_cast<CFWorldNode*>(coin)}) {
        fade.fPickUp = Ref(node);
        FadeOffTimedCollectible(&fade);
    }
    // Fading off uses the same rule with a minus sign: -1 / 0.25 = -4 per second, for the disc and
    // for the puzzle.
    EXPECT_FLOAT_EQ(disc->m_fadeSpeed, -4.0f);
    EXPECT_FLOAT_EQ(puzzle->m_fadeSpeed, -4.0f);
    EXPECT_EQ(coin->m_state, COLLECTIBLE_COLLECTIBLE);
}

}   // namespace
