// Props: the record and its edge cases in both forms (a damaged level count
// among them), the clients and their registration, bounds, the render
// passes' states and copies.
#include <gtest/gtest.h>

#include "bActor/bStencilShadow.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frPropBounds.h"
#include "frRoomTestEnv.h"
#include "worldscript/worldscriptProps.h"

namespace {

// Expected names are compared as CRCs because the resources keep a name's CRC rather than its
// text. The mixed-case Rock_Shadow.act further down has to match its lower-case spelling here.
uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

// Each test runs once per script form: the parameter reaches the parser through GetParam(), so one
// record is checked as text and as binary.
class PropRecords : public WorldNodeTest, public testing::WithParamInterface<WsForm> {
protected:
    // Writes the record out as tokens, has a fresh prop node parse them and hands the node to the
    // caller, who must Delete it. It hides the base fixture's Read, which is why the calls to that
    // one are qualified.
    CFWorldNodeProp* Read(const WsProp& record, const std::string& name = "prop")
    {
        auto* prop = static_cast<CFWorldNodeProp*>(Make(FWORLDNODETYPE_PROP, name));
        WsTokens tokens;
        wsProp(&tokens, record);
        // A marker after the record tells that it was read to its end.
        tokens.push_back(wsInt(4242));
        WorldNodeTest::Read(prop, tokens, GetParam());
        // A reader that takes one token too few or too many finds something other than 4242 here,
        // so a slip shows up even when the fields themselves look right.
        EXPECT_EQ(world->fParser.fGetNextInt(), 4242) << "the record was not read to its end";
        return prop;
    }

    // A default record has no transform, and a prop read from one gets a null fTransform. Tests
    // that look at the transform start from this record instead.
    static WsProp Placed()
    {
        WsProp prop;
        prop.node.node.transform = WsPlacement{};
        return prop;
    }
};

TEST_P(PropRecords, LevelsOfDetailAndTheirNames)
{
    // One row: the levels written to the record and the names expected in the two actors. The
    // count, when given, is written as the level count whether or not it matches the levels.
    struct Case {
        const char* what;
        bool variants;
        std::vector<WsPropLevel> levels;
        std::optional<int32_t> count;
        std::vector<const char*> mainLevels;
        std::vector<const char*> lightMapLevels;
    };
    // With variants on, a name holding .lmp goes to both actors: rock.lmp.act gives rock.act to
    // the main one and itself to the light map. In the seven-level row a to e fill the main actor
    // and f is dropped, yet g.lmp.act still reaches the light map, so the names past the limit are
    // still looked at.
    const std::vector<Case> cases = {
        {"every name <nomesh>: no actor", false, {{"<nomesh>", 0}, {"<nomesh>", 500}}, {}, {}, {}},
        {"<nomesh> entries add no level", false, {{"<nomesh>", 0}, {"rock.act", 500}}, {}, {"rock.act"}, {}},
        {"light-map names split", true, {{"rock.lmp.act", 0}, {"rock_far.act", 900}}, {},
         {"rock.act", "rock_far.act"}, {"rock.lmp.act"}},
        {"without variants the name stays", false, {{"rock.lmp.act", 0}}, {}, {"rock.lmp.act"}, {}},
        {"past five levels: read, not added", true,
         {{"a.act", 0}, {"b.act", 2}, {"c.act", 3}, {"d.act", 4}, {"e.act", 5}, {"f.act", 6}, {"g.lmp.act", 7}},
         {}, {"a.act", "b.act", "c.act", "d.act", "e.act"}, {"g.lmp.act"}},
        {"a count below 0 reads nothing", false, {}, -3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WsProp record = Placed();
        record.lightMapVariants = c.variants;
        record.levels = c.levels;
        record.levelCount = c.count;
        // The default animation comes after the levels in the record, so reading the wrong number
        // of level entries would spoil this value.
        record.defaultAnimation = 0xABCD;
        CFWorldNodeProp* prop = Read(record);
        EXPECT_EQ(prop->fDefaultAnimation, 0xABCDu) << "the fields after the levels stay in step";
        // A missing actor gives an empty list, so rows without levels compare equal without a null
        // check. Whether the actor exists at all is checked separately below.
        const auto levels = [](const CFActorResource* actor) {
            std::vector<uint32_t> crcs;
            for (int i = 0; actor && i < actor->fLevelCount; i++)
                crcs.push_back(actor->fLevelCrcs[i]);
            return crcs;
        };
        std::vector<uint32_t> mainWanted, lightMapWanted;
        for (const char* name : c.mainLevels)
            mainWanted.push_back(Crc(name));
        for (const char* name : c.lightMapLevels)
            lightMapWanted.push_back(Crc(name));
        EXPECT_EQ(levels(prop->fActorResource), mainWanted);
        EXPECT_EQ(levels(prop->fLightMapResource), lightMapWanted);
        EXPECT_EQ(prop->fActorResource != nullptr, !c.mainLevels.empty());
        // Bounds are measured from the actor, so they are only asked for when the record made one.
        EXPECT_EQ((prop->fPropFlags & FPROP_BOUNDSPENDING) != 0, !c.mainLevels.empty());
        if (prop->fActorResource) {
            // The owner is compared as the address of the prop's CFWorldNode part, the same
            // pointer that code holding only the owner has to work with.
            EXPECT_EQ(prop->fActorResource->fOwner, static_cast<void*>(static_cast<CFWorldNode*>(prop)));
            EXPECT_EQ(prop->fActorResource->fTransform, prop->fTransform);
        }
        prop->Delete();
    }
}

// The tokens are built by hand here instead of through the fixture's Read: with such a count the
// marker after the record would itself be swallowed as level data.
TEST_P(PropRecords, ADamagedLevelCountStopsWithTheRecord)
{
    // Two billion levels are claimed, one is there: the rest of the record
    // is read as levels until it runs out, and no further.
    WsProp record = Placed();
    record.levels = {{"rock.act", 0}};
    record.levelCount = 2000000000;
    auto* prop = static_cast<CFWorldNodeProp*>(Make(FWORLDNODETYPE_PROP, "damaged"));
    WsTokens tokens;
    wsProp(&tokens, record);
    WorldNodeTest::Read(prop, tokens, GetParam());
    EXPECT_TRUE(world->fParser.fFailed);
    ASSERT_NE(prop->fActorResource, nullptr);
    EXPECT_EQ(prop->fActorResource->fLevelCrcs[0], Crc("rock.act"));
    // Tokens that follow the real level may be taken as further levels, so the exact count is left
    // open. What must hold is that the level array is not overrun and that the first entry
    // survives.
    EXPECT_LE(prop->fActorResource->fLevelCount, FACTOR_MAX_LEVELS);
    prop->Delete();
}

// One record switches on nearly every option, then a bare one shows what happens without a
// transform or any levels.
TEST_P(PropRecords, FlagsLightsShadowsAndCollision)
{
    WsProp record = Placed();
    record.levels = {{"rock.act", 400}};
    record.drawDistance = 100;
    record.animationTree = true;
    record.animationCount = 2;
    record.stencilShadow = true;
    record.lightCount = 0;
    record.ownRig = true;
    record.noScaleAnimation = true;
    record.animationMovesNode = true;
    record.collisionMesh = "<merged>";
    record.animationSet = "rock_anims.act";
    record.shadowActor = "Rock_Shadow.act";
    CFWorldNodeProp* prop = Read(record);
    // Distances are stored squared: 100 becomes 10000 here, and the level's 400 becomes 160000 on
    // the next line.
    EXPECT_EQ(prop->fDrawDistance, 10000.0f);
    EXPECT_EQ(prop->fActorResource->fLevelValues[0], 160000.0f);
    EXPECT_TRUE(prop->fPropFlags & FPROP_ANIMTREE);
    EXPECT_TRUE(prop->fActorResource->fActorFlags & FACTOR_ANIMTREE) << "an animation tree's actor";
    EXPECT_TRUE(prop->fActorResource->fActorFlags & FACTOR_NOSCALE);
    EXPECT_TRUE(prop->fTransform->fFlags & FTRANSFORM_ROOTMOTION);
    EXPECT_TRUE(prop->fPollingFlags & FNODEPOLL_EXTRA) << "a shadow caster draws in the Extra pass";
    // The own rig raises a count of 0 to 2, but the prop was decided unlit.
    EXPECT_EQ(prop->fLightCount, 2);
    EXPECT_FALSE(prop->fPropFlags & FPROP_LIT);
    ASSERT_NE(prop->fLightingRig, nullptr);
    EXPECT_EQ(prop->fLightingRig->capacity, 2);
    // The name <merged> stands for no file: it sets a flag and makes no collision client, whereas
    // floor.cms below makes one.
    EXPECT_TRUE(prop->fPropFlags & FPROP_MERGED);
    EXPECT_EQ(prop->fCollisionResource, nullptr);
    EXPECT_EQ(prop->fAnimationSet, Crc("rock_anims.act"));
    EXPECT_EQ(prop->fShadowActor, Crc("rock_shadow.act"));
    // Naming an animation set and a shadow actor is what raises these two flags; registration
    // later goes by them.
    EXPECT_EQ(prop->fPropFlags & (FPROP_SHAREANIMSET | FPROP_SHADOW), FPROP_SHAREANIMSET | FPROP_SHADOW);
    prop->Delete();

    // Without a transform the motion flag is read and dropped; a mesh makes a client.
    WsProp bare;
    bare.lightCount = 4;
    bare.animationMovesNode = true;
    bare.collisionMesh = "floor.cms";
    prop = Read(bare, "bare");
    EXPECT_EQ(prop->fTransform, nullptr);
    EXPECT_TRUE(prop->fPropFlags & FPROP_LIT);
    ASSERT_NE(prop->fCollisionResource, nullptr);
    EXPECT_EQ(prop->fCollisionResource->fNameCRC, Crc("floor.cms"));
    EXPECT_EQ(prop->fCollisionResource->fType, EFResourceClientType(7));
    prop->Delete();
}

// A plain prop's last word outlines its actor: red, green and blue in bits 31
// to 8, the thickness in tenths of a unit in bits 7 to 0, drawn in pass 0
// under the normal pass 1. A thickness of 0, or no actor, gives nothing.
TEST_P(PropRecords, TheLastWordOutlinesTheActor)
{
    WsProp record = Placed();
    record.levels = {{"arm.act", 0}};
    // 0x28, 0x5A and 0xFF give red 40, green 90 and blue 255; 0x0F is 15 tenths, a thickness of
    // 1.5. The alpha of 255 expected below has no place in the word.
    record.outline = 0x285AFF0F;
    CFWorldNodeProp* prop = Read(record);
    const CFRenderParms* parms = prop->fActorResource->fRenderParms;
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->fPassesInUse, 2);
    EXPECT_EQ(parms->fModes[0], BACTRENDERMODE_OUTLINE);
    EXPECT_EQ(parms->fModes[1], BACTRENDERMODE_NORMAL);
    const _TBActRenderMode_Outline& outline = parms->fBlocks[0].outline;
    EXPECT_EQ(outline.thickness, 1.5f);
    EXPECT_EQ((std::vector<int>{outline.red, outline.green, outline.blue, outline.alpha}),
              (std::vector<int>{40, 90, 255, 255}));
    prop->Delete();

    // The second word still carries a colour, so it shows that the thickness alone decides whether
    // there is an outline.
    for (uint32_t word : {0u, 0x285AFF00u}) {
        record.outline = word;
        prop = Read(record, "plain");
        EXPECT_EQ(prop->fActorResource->fRenderParms, nullptr) << std::hex << word;
        prop->Delete();
    }
    // No levels means no actor to outline. The word must still be read, or the marker check in
    // Read would fail.
    WsProp bare;
    bare.outline = 0x285AFF0F;
    prop = Read(bare, "bare");
    EXPECT_EQ(prop->fActorResource, nullptr);
    prop->Delete();
}

INSTANTIATE_TEST_SUITE_P(BothForms, PropRecords, testing::Values(WsForm::Text, WsForm::Binary));

// An actor resource that notes the render states each of its passes draws under.
class NotingActor : public CFActorResource {
public:
    // Both pass flags are raised so that the actor presents itself as having solid and alpha
    // parts, and either kind of pass can leave a note.
    NotingActor() : CFActorResource(0, "noted.act", 0, 0x28040020) { fActorFlags |= FACTOR_SOLIDPASS | FACTOR_ALPHAPASS; }
    // No actor behind the fake instance: only the time is noted.
    void Update(float dt) override { updated += dt; }
    void fRenderSolid() override { Note("solid"); }
    void fRenderAlpha() override { Note("alpha"); }
    // Builds one line per draw: the pass name, the six states in the order of the list, the lock
    // count of blending, the depth bias and, while stencil shadows are on, the word shadow. The
    // tests compare whole lines, so a change to the order or spacing here has to be made in their
    // expected strings too. std::to_string prints the bias with six decimals, hence -0.020000.
    void Note(const char* pass)
    {
        std::string line = pass;
        for (int key : {BDRENDERSTATE_ZWRITE, BDRENDERSTATE_ZCOMPARE, BDRENDERSTATE_ALPHABLEND,
                        BDRENDERSTATE_BLENDMODE, BDRENDERSTATE_LIGHTING, BDRENDERSTATE_CULL})
            line += " " + std::to_string(bRenderState.current[key].value);
        line += " lock " + std::to_string(bRenderState.lockCount[BDRENDERSTATE_ALPHABLEND]);
        line += " bias " + std::to_string(bViewInfo.zBias) + (bStencilShadowsOn ? " shadow" : "");
        notes.push_back(line);
    }
    std::vector<std::string> notes;
    float updated = 0.0f;
};

// Adds a real resource handler to the node fixture, so tests can follow which clients the props
// register, share and release.
class Props : public WorldNodeTest {
protected:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    }

    void TearDown() override
    {
        // The nodes go first because releasing their clients takes them off the handler's list,
        // which must still exist. Nodes are left here when a test stops early at a failed ASSERT;
        // after a full run the list may be empty, hence the check.
        if (sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        WorldNodeTest::TearDown();
    }

    // Reads the record in text form only and without an end marker. The prop has its clients
    // afterwards, but they are not registered until the test calls FixUp.
    CFWorldNodeProp* Prop(const std::string& name, WsProp record)
    {
        auto* prop = static_cast<CFWorldNodeProp*>(Make(FWORLDNODETYPE_PROP, name));
        WsTokens tokens;
        wsProp(&tokens, record);
        WorldNodeTest::Read(prop, tokens, WsForm::Text);
        return prop;
    }

    // The names and types of the registered clients, in registration order.
    static std::vector<std::pair<uint32_t, int>> Registered()
    {
        std::vector<std::pair<uint32_t, int>> clients;
        // The list is a ring whose head is a member of the handler and not a client itself. The
        // walk ends on coming back to it, so an empty list gives an empty result.
        CFResourceClient* head = &feResourceHandler->fClients;
        for (CFResourceClient* c = head->fRegNext; c != head; c = c->fRegNext)
            clients.emplace_back(c->fNameCRC, int(c->fType));
        return clients;
    }

    // A record that asks for every kind of client at once. The single level tree.lmp.act yields
    // both tree.act and the light map, because variants are on.
    static WsProp Animated()
    {
        WsProp record;
        record.node.node.transform = WsPlacement{};
        record.lightMapVariants = true;
        record.animationCount = 4;
        record.levels = {{"tree.lmp.act", 0}};
        record.animationSet = "tree_anims.act";
        record.defaultAnimation = 0x1234;
        record.collisionMesh = "tree.cms";
        record.stencilShadow = true;
        record.shadowActor = "tree_shadow.act";
        return record;
    }
};

TEST_F(Props, RegistrationOrderAndSharing)
{
    // Both props come from the same record, so any difference between their clients comes from
    // registration and not from the data.
    CFWorldNodeProp* first = Prop("first", Animated());
    CFWorldNodeProp* second = Prop("second", Animated());
    FixUp({first, second});
    // Actor, animation set, light map, collision mesh and shadow; then the
    // second prop's, whose shadow is the first's, shared. A set registered
    // without sharing is the prop's own.
    const std::vector<std::pair<uint32_t, int>> wanted = {
        {Crc("tree.act"), 1}, {Crc("tree_anims.act"), 22}, {Crc("tree.lmp.act"), 1},   {Crc("tree.cms"), 7},
        {Crc("tree_shadow.act"), 1}, {Crc("tree.act"), 1},  {Crc("tree_anims.act"), 22}, {Crc("tree.lmp.act"), 1},
        {Crc("tree.cms"), 7}};
    // Nine entries and not ten: the second prop finds the first one's shadow and adds none. Type 1
    // marks the actors, 22 the animation sets and 7 the collision meshes.
    EXPECT_EQ(Registered(), wanted);
    EXPECT_NE(first->fAnimationResource, second->fAnimationResource);
    EXPECT_EQ(first->fShadowResource, second->fShadowResource);
    // One reference for each prop, which is what keeps the shadow registered after the first prop
    // is deleted below.
    EXPECT_EQ(first->fShadowResource->fRefCount, 2);
    EXPECT_TRUE(first->fShadowResource->fActorFlags & FACTOR_POSITIONDIRTYALWAYS);
    auto* actor = static_cast<CFAnimatingActorResource*>(first->fActorResource);
    EXPECT_EQ(actor->GetAnimationResource(), first->fAnimationResource);
    EXPECT_EQ(actor->fDefaultType, 0x1234u);
    auto* lightMap = static_cast<CFAnimatingActorResource*>(first->fLightMapResource);
    // The light map plays from the same set and the same default animation as the main actor, so
    // the two are posed alike.
    EXPECT_EQ(lightMap->GetAnimationResource(), first->fAnimationResource);
    EXPECT_EQ(lightMap->fDefaultType, 0x1234u);
    first->Delete();
    EXPECT_TRUE(second->fShadowResource->fIsRegistered());
    second->Delete();
    EXPECT_TRUE(Registered().empty()) << "every client goes with the props";

    // A set registered for sharing is found and shared.
    auto* shared = static_cast<CFAnimationResource*>(feResourceHandler->RegisterClient(
        new ("File", 0, FALLOC_RUNTIME) CFAnimationResource(0, Crc("tree_anims.act")), world, 1));
    first = Prop("first", Animated());
    second = Prop("second", Animated());
    FixUp({first, second});
    EXPECT_EQ(first->fAnimationResource, shared);
    EXPECT_EQ(second->fAnimationResource, shared);
    // Puts the first prop back to its state before registration, but with sharing off. The set has
    // to be cleared in the prop and in its actor alike, or one of them would keep pointing at the
    // set just released. The second prop still holds the shared one.
    first->fPropFlags &= ~FPROP_SHAREANIMSET;
    first->fAnimationResource->Release();
    first->fAnimationResource = nullptr;
    static_cast<CFAnimatingActorResource*>(first->fActorResource)->SetAnimationResource(nullptr);
    first->RegisterResourceClients(world, 0, sector->fPackageNameCRC);
    EXPECT_NE(first->fAnimationResource, shared) << "without sharing a set of its own";
    first->Delete();
    second->Delete();
    shared->Release();
}

// The record names neither a shadow actor nor an animation set, so both have to come from the
// actor itself.
TEST_F(Props, ShadowOfTheActorItselfAndActorsOwnAnimations)
{
    WsProp record;
    record.node.node.transform = WsPlacement{};
    record.animationCount = 2;
    record.levels = {{"bird.act", 0}};
    record.stencilShadow = true;
    CFWorldNodeProp* prop = Prop("bird", record);
    FixUp({prop});
    EXPECT_EQ(prop->fShadowResource, prop->fActorResource) << "stencil shadow with <nomesh>: the actor itself";
    // Both references belong to the same prop, one as its actor and one as its shadow, and
    // deleting the prop has to give back both.
    EXPECT_EQ(prop->fActorResource->fRefCount, 2);
    auto* actor = static_cast<CFAnimatingActorResource*>(prop->fActorResource);
    ASSERT_NE(actor->GetAnimationResource(), nullptr);
    EXPECT_EQ(actor->GetAnimationResource()->fNameCRC, Crc("bird.act")) << "the animations stored with the actor";
    prop->Delete();
}

TEST_F(Props, BoundsOnceTheActorIsThereAndTheFarRule)
{
    WsProp record;
    // The scale differs on each axis so that the radius check below can tell the largest, 3, from
    // the others.
    record.node.node.transform = WsPlacement{{0, 0, 0}, {1, 3, 2}, {0, 0, 0, 1}};
    record.levels = {{"crate.act", 0}};
    CFWorldNodeProp* prop = Prop("crate", record);
    // Swaps the actor made by the record for one that notes its updates. The reader's work is
    // repeated by hand: the owner must be set, since the call that asks for new bounds further
    // down starts from it.
    prop->fActorResource->Release();
    auto* actor = new ("File", 0, FALLOC_RUNTIME) NotingActor;
    actor->fOwner = static_cast<CFWorldNode*>(prop);
    prop->fActorResource = actor;
    prop->Update();
    EXPECT_TRUE(prop->fPropFlags & FPROP_BOUNDSPENDING) << "retried until the instance exists";
    EXPECT_EQ(actor->updated, 1.0f) << "the actor advances by the frame's sixtieths";
    // The instance lives on the stack, so it has to be detached from the actor before the prop is
    // deleted at the end.
    _TBActorInstance instance{};
    prop->fActorResource->fInstance = &instance;
    // The box is lopsided on purpose: the radius must take the larger magnitude on each axis, 700,
    // 4 and 1, and not simply one corner's minimum.
    const float min[3] = {600, -2, -1}, max[3] = {700, 4, 1};
    for (int k = 0; k < 3; k++) {
        instance.boundsMin[k] = min[k];
        instance.boundsMax[k] = max[k];
    }
    prop->fVisibilityResult = 3;
    prop->Update();
    EXPECT_FALSE(prop->fPropFlags & FPROP_BOUNDSPENDING);
    EXPECT_EQ(instance.visibility, 3) << "the frustum result becomes the clipping hint";
    EXPECT_EQ(prop->fBounds.min[0], 600.0f);
    EXPECT_EQ(prop->fBounds.max[1], 4.0f);
    // sqrt(700² + 4² + 1²) = 700.0121, times the largest scale, 3.
    EXPECT_NEAR(prop->fBoundingRadius, 2100.036f, 0.01f);
    EXPECT_FALSE(prop->fFlags & FWORLDNODE_PROPBOUNDS) << "no draw distance: measured from the origin";
    prop->fDrawDistance = 1000.0f;
    // The earlier Update cleared the request, so without raising it again the new draw distance
    // would not be looked at.
    prop->fPropFlags |= FPROP_BOUNDSPENDING;
    prop->Update();
    EXPECT_TRUE(prop->fFlags & FWORLDNODE_PROPBOUNDS) << "the box lies beyond 500 on x";
    // Moving the near side from 600 to 400 brings the box within 500 on x, which has to clear the
    // flag and not just leave it as it was.
    instance.boundsMin[0] = 400;
    EXPECT_EQ(prop->CalculateBounds(), 1);
    EXPECT_FALSE(prop->fFlags & FWORLDNODE_PROPBOUNDS);
    // An animation set coming or going asks for the bounds again.
    frMarkOwnerPropBounds(prop->fActorResource->fOwner);
    EXPECT_TRUE(prop->fPropFlags & FPROP_BOUNDSPENDING);
    // Given bounds are never replaced.
    prop->fFlags |= FWORLDNODE_BOUNDSGIVEN;
    // The request still standing after an Update with a live instance shows that the calculation
    // was skipped, since a finished one clears it.
    prop->Update();
    EXPECT_TRUE(prop->fPropFlags & FPROP_BOUNDSPENDING);
    prop->fActorResource->fInstance = nullptr;
    prop->Delete();
}

TEST_F(Props, CopiesTakeTheirOwnClientsAndWhatRegistrationReads)
{
    // The rig is put on by hand before FixUp, together with the flag that says the prop owns it,
    // so that the copy has one to duplicate.
    CFWorldNodeProp* source = Prop("source", Animated());
    source->fLightingRig = CreateLightingRig(3, FLIGHTINGRIG_FADESTEP);
    source->fPropFlags |= FPROP_OWNRIG;
    FixUp({source});
    // The name pattern turns source into source_copy. Only the source went through FixUp, so the
    // clients found registered on the copy below come from the replication itself.
    CFWorldNode* copy = source->ReplicateNode(source, sector, FATTACH_SIBLING, "%s_copy", 0);
    ASSERT_NE(copy, nullptr);
    auto* twin = static_cast<CFWorldNodeProp*>(copy);
    // Actor, light map, collision mesh and rig must be separate objects, because the copy has its
    // own transform and owner. The shadow actor is the exception and stays shared.
    EXPECT_NE(twin->fActorResource, source->fActorResource);
    EXPECT_EQ(twin->fActorResource->fLevelCrcs[0], Crc("tree.act"));
    EXPECT_EQ(twin->fActorResource->fOwner, static_cast<void*>(copy));
    EXPECT_EQ(twin->fActorResource->fTransform, copy->fTransform);
    EXPECT_NE(twin->fLightMapResource, source->fLightMapResource);
    EXPECT_NE(twin->fCollisionResource, source->fCollisionResource);
    EXPECT_NE(twin->fLightingRig, source->fLightingRig);
    EXPECT_TRUE(twin->fPropFlags & FPROP_BOUNDSPENDING);
    // The copy's registration names its set and shadow and plays the default animation.
    EXPECT_EQ(twin->fDefaultAnimation, 0x1234u);
    // These values have to be carried over because the copy's own registration reads them to find
    // its set and shadow.
    EXPECT_EQ(twin->fAnimationDeploy, source->fAnimationDeploy);
    EXPECT_EQ(twin->fShadowDeploy, source->fShadowDeploy);
    ASSERT_NE(twin->fAnimationResource, nullptr);
    EXPECT_EQ(twin->fAnimationResource->fNameCRC, Crc("tree_anims.act"));
    EXPECT_EQ(twin->fShadowResource, source->fShadowResource);
    EXPECT_EQ(static_cast<CFAnimatingActorResource*>(twin->fActorResource)->fDefaultType, 0x1234u);
    // The source goes first, so the copy is deleted while holding the last of the references the
    // two had in common.
    source->Delete();
    copy->Delete();
}

class PropPasses : public RoomWorldTest {
protected:
    // Sets a prop up without a record: InitNode gives the defaults and the noting actors stand in
    // for the main actor and the light map. The prop releases both actors when deleted, while the
    // instances belong to the fixture, so tests end with Drop and not with a plain Delete.
    CFWorldNodeProp* NotedProp()
    {
        auto* prop = static_cast<CFWorldNodeProp*>(Make(FWORLDNODETYPE_PROP, "noted"));
        prop->InitNode();
        actor = new ("File", 0, FALLOC_RUNTIME) NotingActor;
        lightMap = new ("File", 0, FALLOC_RUNTIME) NotingActor;
        prop->fActorResource = actor;
        prop->fLightMapResource = lightMap;
        actor->fInstance = &instance;
        lightMap->fInstance = &lightMapInstance;
        return prop;
    }
    // The fake instances leave the actors before the prop lets them go.
    void Drop(CFWorldNodeProp* prop)
    {
        actor->fInstance = lightMap->fInstance = nullptr;
        prop->Delete();
    }
    _TBActorInstance instance{}, lightMapInstance{};
    NotingActor* actor = nullptr;
    NotingActor* lightMap = nullptr;
};

TEST_F(PropPasses, RenderStatesOfEachPassAndTheLightMap)
{
    CFWorldNodeProp* prop = NotedProp();
    prop->fPropFlags |= FPROP_LIT;
    // Gives culling a known start. The main actor's passes leave it at 0, and the light map's note
    // shows it at 1.
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    // The order matters: the light map's expected blending is what the foreground's alpha pass
    // leaves behind.
    prop->Render_Midground(nullptr);
    prop->Render_Foreground(nullptr);
    // Columns: depth write, depth compare, blending, blend mode, lighting, cull.
    EXPECT_EQ(actor->notes, (std::vector<std::string>{"solid 1 2 0 0 1 0 lock 0 bias 0.000000",
                                                      "alpha 1 2 1 0 1 0 lock 0 bias 0.000000"}));
    // Blending stays as the alpha pass left it, locked, under a bias of -0.02.
    EXPECT_EQ(lightMap->notes, (std::vector<std::string>{"solid 1 2 1 2 1 1 lock 1 bias -0.020000"}));
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_ALPHABLEND], 0) << "the lock is released";
    EXPECT_EQ(bViewInfo.zBias, 0.0f) << "the bias is restored";

    // Keep-render-states leaves the states alone; unlit props light nothing.
    actor->notes.clear();
    prop->fPropFlags &= ~FPROP_LIT;
    // This flag is what keeps the pass from setting states. The depth compare of 5 shows it, as a
    // normal pass would have set 2, and lighting stays at 1 although the prop is now unlit. The
    // blending, blend mode and cull values in the expected line are left over from the light map
    // above, so this half depends on the first.
    prop->fFlags |= FWORLDNODE_PROPUSER;
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 5, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    prop->Render_Midground(nullptr);
    EXPECT_EQ(actor->notes, (std::vector<std::string>{"solid 1 5 1 2 1 1 lock 0 bias 0.000000"}));
    Drop(prop);
}

TEST_F(PropPasses, ShadowPassDrawsNoActor)
{
    CFWorldNodeProp* prop = NotedProp();
    prop->fPropFlags |= FPROP_SHADOW;
    prop->Render_Extra(nullptr);
    EXPECT_TRUE(actor->notes.empty()) << "no shadow resource: nothing";
    // The same actor now serves as main actor and shadow, and the prop releases each separately,
    // so it needs a second reference.
    actor->AddRef();
    prop->fShadowResource = actor;
    // The rig has room for two lights but holds none; the passes follow the count and not the
    // capacity.
    prop->fLightingRig = CreateLightingRig(2, FLIGHTINGRIG_FADESTEP);
    prop->Render_Extra(nullptr);
    EXPECT_TRUE(actor->notes.empty()) << "a rig without lights draws no pass";
    // One pass per rig entry (a lit prop in the midground keeps its rig as
    // it is): outside the shadow actions the shadow actor is drawn as an
    // ordinary actor, between them it is counted as a volume.
    prop->fPropFlags |= FPROP_LIT;
    prop->fPollingFlags |= FNODEPOLL_MIDGROUND;
    prop->fLightingRig->count = 1;
    prop->Render_Extra(nullptr);
    ASSERT_EQ(actor->notes.size(), 1u);
    EXPECT_EQ(actor->notes[0].find("shadow"), std::string::npos) << actor->notes[0];
    // The prop is the same for both draws and only the global shadow switch differs. It is turned
    // off again before the next ASSERT, so a failure there cannot leave it on for later tests.
    baEnableStencilShadows();
    prop->Render_Extra(nullptr);
    baDisableStencilShadows();
    ASSERT_EQ(actor->notes.size(), 2u);
    EXPECT_NE(actor->notes[1].find("shadow"), std::string::npos) << actor->notes[1];
    EXPECT_FALSE(bStencilShadowsOn);
    Drop(prop);
}

}   // namespace
