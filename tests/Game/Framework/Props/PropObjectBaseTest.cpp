// The simulated prop base in a level read from a script: the shared
// environment maps (equal settings share one entry, strengths 0.50 and
// 0.501 among them; mode 0 at strength 1.0 switches the level's own pass
// off; a prop without a class has none), the list emptied at level end
// while actors still hold their parameters, the checkpoint record over its
// shapes (attached or not, with or without an offset, ghost states 0 to 3),
// read back whole and cut short, and the kept pick-ups.
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bKernel/bString.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFTransform.h"
#include "worldscript/worldscriptProps.h"

namespace {

// A simulation object of the class values (none: no class) with an actor, at the height.
WsNodeRecord PropNode(const char* name, const WsValues* classValues, float y = 0.0f)
{
    WsSimulationObject object;
    object.prop.node.node.transform = WsPlacement{{0, y, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    object.prop.node.node.isStatic = false;
    // Each prop gets one actor level. The tests reach the render parameters through
    // fActorResource, so a prop without an actor could not be asked for them.
    object.prop.levels = {{"crate.act", 0.0f}};
    object.entityClass = ClassRecord("SimBodyBox", {{"fSize", {10, 10, 10}}});
    WsTokens data;
    wsSimulationObject(&data, object);
    WsNodeRecord record = NodeRecord("simulation_object", name, data);
    // A null pointer and an empty list are different cases: null leaves the record without an
    // entity class ("Classless"), while the empty list gives a class with no values set ("Bare").
    if (classValues)
        record.entityClass = ClassRecord("Prop Body Base", *classValues);
    return record;
}

// The three settings that decide whether two props share an entry. The strength ends up as an
// alpha of strength x 127, truncated and held to at most 127: 0.5 gives 63.5 and so 63, 3.0 gives
// 127. A negative strength gives no map.
WsValues EnvironmentMap(const char* texture, int mode, double strength)
{
    return {{"fEnvironmentMap", texture}, {"fEnvironmentMapBlend", mode}, {"fEnvironmentMapStrength", strength}};
}

// The level: a post (a plain prop) to attach to, and in the simulation the props below.
WsWorld PropLevel()
{
    // Chosen around one reference setting, "half". "nearlyHalf" differs from it only below the
    // truncation (0.501 x 127 = 63.6, still 63), "other" only in texture and "otherMode" only in
    // mode, so each shows whether that one difference makes a new entry.
    const WsValues plain = {}, half = EnvironmentMap("sky.tex", 0, 0.5), nearlyHalf = EnvironmentMap("sky.tex", 0, 0.501),
                   other = EnvironmentMap("sand.tex", 0, 0.5), otherMode = EnvironmentMap("sky.tex", 2, 0.5),
                   whole = EnvironmentMap("sky.tex", 0, 1.0), over = EnvironmentMap("sky.tex", 1, 3.0),
                   under = EnvironmentMap("sky.tex", 1, -2.0);
    WsProp post;
    post.node.node.transform = WsPlacement{{100, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    post.levels = {{"post.act", 0.0f}};
    WsTokens postData, simulationData;
    wsProp(&postData, post);
    wsSimulation(&simulationData, WsSimulation{});
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    // The post stands outside the simulation as an ordinary prop, so the crates have a parent that
    // is not simulated. Bare alone is placed below 0, at -40, which the test of the lowest height
    // depends on.
    script.sectors[0].nodes = {
        NodeRecord("prop", "Post", postData),
        NodeRecord("simulation", "Sim", simulationData,
                   {PropNode("CrateA", &half), PropNode("CrateB", &half), PropNode("CrateC", &nearlyHalf),
                    PropNode("Sandy", &other), PropNode("Moded", &otherMode), PropNode("Whole", &whole),
                    PropNode("Over", &over), PropNode("Under", &under), PropNode("Bare", &plain, -40.0f),
                    PropNode("Classless", nullptr)})};
    return script;
}

// Loads the level above for each test and looks its props up by name. Every test starts from a
// fresh level, so it may change props and the shared list freely.
struct PropLevelTest : LevelWorldTest {
    // A member and not a local of SetUp, so the script's bytes last as long as the level loaded
    // from them: the fixture is destroyed only after TearDown has freed the level.
    std::vector<uint8_t> script;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        StartPackageHandlers();
        level->SetWorld("proplevel", "", nullptr);
        ASSERT_EQ(LoadWorldScript(level, PropLevel(), &script), 1);
        level->RegisterResourceClients();
        // Both passes run, in order, over the whole level. The environment maps, body defaults and
        // lowest height that the tests read are in place only after this.
        for (int pass = 0; pass <= 1; pass++)
            level->PostLoadFixup(pass);
    }
    void TearDown() override
    {
        // The shared list gives up its references before the level and its actors go. The test of
        // the level's end has already called this once, so here it also runs on an empty list.
        CPropObjectBase::GlobalShutdownAtLevelEnd();
        level->Free();
        StopPackageHandlers();
        LevelWorldTest::TearDown();
    }
    CPropObjectBase* Prop(const char* name) const
    {
        // Null both when no node has the name and when the node is not a simulated prop. The first
        // sharing test checks all ten names for this.
        return dynamic_cast<CPropObjectBase*>(level->FindNode(name, nullptr, 1));
    }
    // The prop and its actor resource must exist, as neither is checked. The result itself may be
    // null, which is how a prop without an environment map shows.
    CFRenderParms* Parms(const char* name) const { return Prop(name)->fActorResource->fRenderParms; }
};

TEST_F(PropLevelTest, EqualEnvironmentMapSettingsShareOneEntry)
{
    for (const char* name : {"CrateA", "CrateB", "CrateC", "Sandy", "Moded", "Whole", "Over", "Under", "Bare", "Classless"})
        ASSERT_NE(Prop(name), nullptr) << name << ": every simulation object is a simulated prop";
    // Eight props name a texture, but CrateA, CrateB and CrateC fall together and Under adds
    // nothing, which leaves five entries.
    EXPECT_EQ(CPropObjectBase::ms_renderParmsList.m_count, 5) << "sky 0/63, sand 0/63, sky 2/63, sky 0/127, sky 1/127";
    CFRenderParms* shared = Parms("CrateA");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(Parms("CrateB"), shared);
    EXPECT_EQ(Parms("CrateC"), shared) << "0.501 x 127 and 0.5 x 127 both truncate to 63";
    for (const char* name : {"Sandy", "Moded", "Whole"})
        EXPECT_NE(Parms(name), shared) << name;
    EXPECT_EQ(shared->fModes[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(shared->fBlocks[0].environmentMap.blend, 0);
    EXPECT_EQ(shared->fBlocks[0].environmentMap.alpha, 63);
    EXPECT_EQ(Parms("Over")->fBlocks[0].environmentMap.alpha, 127) << "3.0 x 127 stays within 127";
    EXPECT_EQ(Parms("Under"), nullptr) << "a negative strength: no map, no entry";
    EXPECT_EQ(Parms("Bare"), nullptr) << "no map at strength 0.5 without a texture";
    EXPECT_EQ(Parms("Classless"), nullptr);
    // The shared entry: one reference of its own and one per actor.
    EXPECT_EQ(shared->fRefs, 4u);
}

TEST_F(PropLevelTest, ModeZeroAtFullStrengthSwitchesTheLevelsOwnPassOff)
{
    ASSERT_NE(level->m_pRenderParms, nullptr);
    EXPECT_EQ(level->m_pRenderParms->fModes[0], BACTRENDERMODE_NONE) << "by Whole";
}

TEST_F(PropLevelTest, TheListEmptiesAtLevelEndWhileActorsStillHoldTheirParameters)
{
    CFRenderParms* shared = Parms("CrateA");
    CPropObjectBase::GlobalShutdownAtLevelEnd();
    EXPECT_EQ(CPropObjectBase::ms_renderParmsList.m_count, 0);
    // A prop of the static world still draws after the level's list went:
    // its parameters are its own reference's.
    EXPECT_EQ(Parms("CrateA"), shared);
    // One less than the 4 counted while the list still held the entry; the three crates'
    // references remain and keep the object alive.
    EXPECT_EQ(shared->fRefs, 3u);
    EXPECT_EQ(shared->fModes[0], BACTRENDERMODE_ENVIRONMENT);
    // Nothing is compared here: the call has to get through using parameters that only the actors
    // still hold.
    Prop("CrateA")->fActorResource->PrepareRenderModes();
}

// ------------------------------------------------------------ checkpoints

struct SRecordShape {
    const char* what;
    bool attached, offset;
    int ghostState;   // -1: no ghost object
    int bytes;        // the record's size, worked out by hand
};
// u16 flags; u32 parent (+ 5 words and a 6-byte quaternion, aligned as written); ghost words.
constexpr SRecordShape kShapes[] = {
    {"alone", false, false, -1, 2 + 2 + 4},
    {"attached", true, false, -1, 2 + 2 + 4 + 4 + 4 + 12 + 6 + 2 + 4},
    {"attached with an offset", true, true, -1, 2 + 2 + 4 + 4 + 4 + 12 + 6 + 2 + 4},
    {"ghostly", false, false, 0, 8 + 8},
    {"real", false, false, 1, 8 + 8},
    {"turning real", false, false, 2, 8 + 12},
    {"turning ghostly", false, false, 3, 8 + 8},
};

// Adds a crate whose attachment and ghost state can be set at will, and a way to feed a record of
// chosen length to the real checkpoint loader.
struct PropCheckpoint : PropLevelTest {
    CPropObjectBase* crate = nullptr;
    CFWorldNodeAdvanced* post = nullptr;

    void SetUp() override
    {
        PropLevelTest::SetUp();
        crate = Prop("CrateA");
        post = dynamic_cast<CFWorldNodeAdvanced*>(level->FindNode("Post", nullptr, 1));
        ASSERT_NE(post, nullptr);
    }
    // Gives the crate the shape: its attachment and ghost state.
    void Shape(const SRecordShape& shape)
    {
        // Everything an earlier shape left behind is removed first, since the tests put one crate
        // through all the shapes in turn.
        crate->BreakAttachment();
        crate->SetAttachmentOffset(nullptr);
        delete crate->m_pGhostObject;
        // A shape with ghost state -1 creates no new object, so the deleted one must not stay
        // reachable through this pointer.
        crate->m_pGhostObject = nullptr;
        if (shape.attached) {
            crate->MakeAttachment(post, 0, 0xE0000000);
            if (shape.offset) {
                auto* offset = new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
                offset->SetPosition(1.0f, 2.0f, 3.0f);
                // A unit quaternion: 0.6 x 0.6 + 0.8 x 0.8 = 1.
                const float turn[4] = {0.0f, 0.6f, 0.0f, 0.8f};
                offset->SetOrientation(turn);
                crate->SetAttachmentOffset(offset);
                offset->Release();
            }
        }
        if (shape.ghostState >= 0) {
            crate->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(crate);
            crate->m_pGhostObject->m_state = shape.ghostState;
            // 0.25 and 0.75 are exact in binary floating point, so the opacity can be compared for
            // equality after a round trip.
            crate->m_pGhostObject->m_opacity = 0.25f;
            crate->m_pGhostObject->m_transmuteValue = 0.75f;
        }
    }
    // Loads the record cut to `bytes` of data through the checkpoint loader.
    void LoadCut(const std::vector<char>& data, int bytes)
    {
        char* const blob = game->m_pLoadSave->m_pCurrent;
        // Clears what an earlier, longer record left in the buffer. Otherwise bytes past the cut
        // could still hold valid old data and hide a read beyond the end.
        std::memset(blob, 0, CHECKPOINT_BUFFER_SIZE);
        char* cursor = blob + CHECKPOINT_HEADER_SIZE;
        UtilWriteUint32(&cursor, crate->fNameCRC);
        // The size is that of the cut data plus two words, so the loader is told of the shorter
        // length. Padding added below is not counted.
        UtilWriteUint32(&cursor, uint32_t(4 + bytes + 4));
        std::memcpy(cursor, data.data(), size_t(bytes));
        cursor += bytes;
        UtilEnsureDataAlignment(&cursor);
        UtilWriteUint32(&cursor, crate->fFlags);
        game->m_pLoadSave->LoadCheckpoint(level, 0, 0, 0);
    }
};

TEST_F(PropCheckpoint, EveryShapeIsReadBackAsWritten)
{
    for (const SRecordShape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        Shape(shape);
        alignas(4) char record[64] = {};
        char* cursor = record;
        ASSERT_EQ(crate->SaveNode(&cursor), 1);
        EXPECT_EQ(cursor - record, shape.bytes);
        // The crate forgets, then reads.
        crate->BreakAttachment();
        // Neither value is one that a shape writes, so a state or opacity that the read skipped
        // would show up in the checks below.
        if (crate->m_pGhostObject)
            crate->m_pGhostObject->m_state = 7, crate->m_pGhostObject->m_opacity = 0.0f;
        char* reader = record;
        crate->LoadNode(&reader);
        EXPECT_EQ(reader - record, shape.bytes) << "bytes read equal the bytes written";
        EXPECT_EQ(crate->fAttachedTo, shape.attached ? post : nullptr);
        EXPECT_EQ(crate->fAttachmentOffset != nullptr, shape.offset);
        if (shape.offset) {
            EXPECT_NEAR(crate->fAttachmentOffset->fPosition[1], 2.0f, 1e-4f);
            // The looser tolerance allows for the quaternion being packed into 6 bytes, where the
            // position keeps full floats.
            EXPECT_NEAR(crate->fAttachmentOffset->fOrientation[1], 0.6f, 1e-3f);
        }
        if (shape.ghostState >= 0) {
            EXPECT_EQ(crate->m_pGhostObject->m_state, shape.ghostState);
            EXPECT_EQ(crate->m_pGhostObject->m_opacity, 0.25f);
        }
    }
}

TEST_F(PropCheckpoint, ARecordCutShortIsReadAsFarAsItHolds)
{
    for (const SRecordShape& shape : kShapes) {
        Shape(shape);
        alignas(4) char record[64] = {};
        char* cursor = record;
        crate->SaveNode(&cursor);
        const std::vector<char> data(record, cursor);
        // The cut stops one byte before the whole record, so the complete case is left to the test
        // above. An attached shape must therefore stay unattached at every length tried, 0 to 39.
        for (int cut = 0; cut < shape.bytes; cut++) {
            SCOPED_TRACE(std::string(shape.what) + ", cut to " + std::to_string(cut));
            Shape(shape);
            if (crate->m_pGhostObject)
                crate->m_pGhostObject->m_state = 7;
            // Shape has just attached the crate again, so the link is broken here; an attachment
            // found after loading can only come from the record.
            crate->BreakAttachment();
            LoadCut(data, cut);
            // What lies past the cut is not read: no attachment from a cut attachment, no ghost state.
            const bool attachmentWhole = shape.attached && cut >= (shape.ghostState >= 0 ? 8 : shape.bytes);
            EXPECT_EQ(crate->fAttachedTo != nullptr, attachmentWhole);
            if (crate->m_pGhostObject) {
                // The state is the word at bytes 8 to 11, so it is read from a cut of 12 on. At 11
                // the 7 set above must survive.
                EXPECT_EQ(crate->m_pGhostObject->m_state, cut >= 12 ? shape.ghostState : 7);
            }
        }
    }
}

TEST_F(PropCheckpoint, AnUnknownParentLeavesThePropUnattachedAndTheRestRead)
{
    Shape(kShapes[2]);
    crate->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(crate);
    crate->m_pGhostObject->m_state = 1;
    alignas(4) char record[64] = {};
    char* cursor = record;
    crate->SaveNode(&cursor);
    const std::vector<char> data(record, cursor);
    std::vector<char> renamed = data;
    // The parent's name CRC is at byte 4, after the 16-bit flags and two bytes of padding.
    char* at = renamed.data() + 4;
    UtilWriteUint32(&at, bkStringLwrCRC("nowhere", 0));
    crate->BreakAttachment();
    crate->m_pGhostObject->m_state = 7;
    // Only messages from the load that follows may count in the search at the end.
    log.clear();
    LoadCut(renamed, int(renamed.size()));
    EXPECT_EQ(crate->fAttachedTo, nullptr);
    EXPECT_EQ(crate->m_pGhostObject->m_state, 1) << "the ghost words after the attachment";
    // The attachment's bytes must be consumed even though its parent is not found. If they were
    // skipped, the ghost words would be read from the wrong place and the sizes would disagree.
    EXPECT_EQ(log.find("DataSize mismatch"), std::string::npos) << log;
}

TEST_F(PropCheckpoint, EnemiesWriteNoRecordAndCollectiblesKeepTheirStateUnlessASavedGameLoads)
{
    // A Master Enemy: nothing written, 0.
    CFEntityClass* kept = crate->fEntityClass;
    // The test's own class takes the place of the crate's, which is held in "kept" without being
    // released and put back at the end, before the level is freed.
    crate->fEntityClass = PropTest::NewClass<CECMasterEnemy>();
    alignas(4) char record[64] = {};
    char* cursor = record;
    EXPECT_EQ(crate->SaveNode(&cursor), 0);
    EXPECT_EQ(cursor, record);
    crate->fEntityClass->Release();
    // A fruit saved hidden and disabled keeps its state, unless a saved game is being loaded.
    crate->fEntityClass = PropTest::NewClass<CECFruitCollectible>();
    crate->fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    cursor = record;
    crate->SaveNode(&cursor);
    for (bool savedGame : {false, true}) {
        // Set again before each load, as the record says hidden and disabled. A prop still shown
        // afterwards has ignored the record; one hidden has taken its state from it.
        crate->fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
        game->m_gameFlags = savedGame ? uint32_t(GAMEFLAG_LOADINGSAVEDGAME) : 0u;
        char* reader = record;
        crate->LoadNode(&reader);
        EXPECT_EQ((crate->fFlags & FWORLDNODE_SHOWN) == 0, savedGame) << savedGame;
    }
    game->m_gameFlags = 0;
    crate->fEntityClass->Release();
    crate->fEntityClass = kept;
}

TEST_F(PropCheckpoint, AGhostlyPropTakesTheLookOfItsState)
{
    crate->m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(crate);
    const struct {
        int state;
        bool shown, collides;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, true}, {3, false, false}};
    // The states run on one crate without a reset, so each look must also undo the one before:
    // state 1 has to restore the collision that state 0 took away, and 3 has to remove it again.
    for (const auto& c : cases) {
        crate->m_pGhostObject->m_state = c.state;
        crate->NodeLoaded();
        EXPECT_EQ((crate->fFlags & FWORLDNODE_SHOWN) != 0, c.shown) << c.state;
        EXPECT_EQ(!(crate->fGetBody()->flags & BBODYFLAG_NOCOLLISION), c.collides) << c.state;
    }
    crate->m_pGhostObject->m_state = 0;
    crate->NodeLoaded();
    // Masking both flags checks that one is set and the other clear. The second half, going from
    // state 0 to 1, shows that the ghostly flag is dropped when the prop is real.
    EXPECT_EQ(crate->fPollingFlags & (PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL), PROPPOLL_GHOSTLY);
    crate->m_pGhostObject->m_state = 1;
    crate->NodeLoaded();
    EXPECT_EQ(crate->fPollingFlags & (PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL), PROPPOLL_MADEREAL);
    EXPECT_EQ(crate->m_pGhostObject->m_opacity, 1.0f);
}

TEST_F(PropLevelTest, FixUpGivesBodiesTheirDefaultsAndNoClassNoExtras)
{
    // One prop with a class and one without: the body defaults do not depend on having a class,
    // and the calls below must return 0 for both.
    for (const char* name : {"CrateA", "Classless"}) {
        CPropObjectBase* prop = Prop(name);
        _TBBody* body = prop->fGetBody();
        ASSERT_NE(body, nullptr) << name;
        EXPECT_EQ(body->material, 14) << name << ": material 0 becomes 14";
        EXPECT_EQ(body->collisionTolerance, 0.15f);
        EXPECT_TRUE(body->collisionNode->group & 0x80000);
        EXPECT_TRUE(body->collisionNode->exclusion & 0x4000000);
        EXPECT_EQ(prop->m_pGhostObject, nullptr);
        EXPECT_EQ(prop->BreakIntoParts(nullptr), 0) << "no broken-parts manager";
        EXPECT_TRUE(prop->fFlags & FWORLDNODE_SHOWN);
        EXPECT_EQ(prop->PlayAnim(1, FANIMLOOP_ONCE, 0, 0.0f, 1.0f), 0) << "no animated actor";
        EXPECT_EQ(prop->IsAnimPlaying(), 0);
        EXPECT_EQ(prop->Damage(nullptr), 0);
    }
    EXPECT_EQ(level->m_lowestHeight, -40.0f) << "the lowest prop, Bare (its actor not loaded: no bounds)";
}

}   // namespace
