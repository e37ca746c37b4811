// The faces of the hero and the ghosts in the hall-and-yard fixture: the
// hero's five parts found in the manager's sector and fixed to his actor
// nodes, the mouth and eye tables as meshes set and parts shown, the blink,
// the cutscene head, every morph reason against the head's node flags and
// the face's shapes, and a ghost's eyes copied from their templates and
// following their wearer into the next room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropAttachment.h"
#include "feCore/CFTransform.h"
#include "Game/Framework/Worlds/HallAndYardWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frRegistries.h"

namespace {

// Mesh, part and actor node names are compared through this hash. Factory names go through
// bkStringCRC instead, so a factory CRC must not be made with this helper.
uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

// The mesh the part shows (its first level's actor).
uint32_t Mesh(const CPropAttachment* part) { return part->fActorResource->fLevelCrcs[0]; }

// The fixture builds the face by hand: a hero in the hall's room, the manager and five parts
// beside each other in the hall's sector, and a two-node actor instance lent to the head. The
// nodes placed in the sectors go with the world, so TearDown deletes none of them. The actor
// structures are plain members here and live as long as the fixture.
struct FaceWorld : HallAndYardWorld {
    void SetUp() override
    {
        HallAndYardWorld::SetUp();
        // The ghost tests copy parts through the factory whose CRC the template carries, so both
        // factories have to be registered before such a copy is made.
        frRegisterNodeFactory("CPropAttachment", NodeFactory_CPropAttachment);
        frRegisterNodeFactory("CPropEyeAttachment", NodeFactory_CPropEyeAttachment);
        // One Update then counts as one sixtieth of a second, which lets the blink test count time
        // in calls.
        CFSystem::deltaT60ths = 1.0f;
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        hero->InitNode();
        Sector("Hall")->AttachChildNode(hero, hallRoom);
        face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
        face->InitNode();
        Sector("Hall")->AttachSiblingNode(face, nullptr);
        // The order is that of the manager's part slots: 0 the head, 1 the mouth, 2 and 3 the
        // eyes, 4 the dot. The tests index parts[] and m_pParts[] alike, and only slots 2 and 3
        // are made as eye attachments.
        const char* names[] = {"GulpoHeadOpen", "GulpoMouthBreathe", "GulpoEyeLeft", "GulpoEyeRight", "GulpoMundot"};
        for (int i = 0; i < 5; i++)
            parts[i] = Part(names[i], "Hall", i == 2 || i == 3);
        // The head's actor instance: its first node with a child below it.
        nodes[0].next = &nodes[0];
        // Siblings form a ring, so a node without siblings is its own next. The subtree count
        // includes the node itself: 2 for the head's first node, 1 for the child below it.
        nodes[0].firstChild = &nodes[1];
        nodes[1].next = &nodes[1];
        nodes[1].parent = &nodes[0];
        nodes[0].node = nodes[1].node = &plainNode;
        nodes[0].subtreeCount = 2;
        nodes[1].subtreeCount = 1;
        instance.actor = &actor;
        instance.nodes = nodes;
        // Only the head gets an instance, as it is the only part whose node flags the morph tests
        // read.
        parts[0]->fActorResource->fInstance = &instance;
        // The fix-up is what looks for the parts, so it runs last, when all five are in the sector
        // with their names set.
        face->PostLoadFixup(world, fLastFixupPassNumber);
    }
    void TearDown() override
    {
        // The instance belongs to the fixture and not to the actor resource, so the pointer is
        // taken back while the head still exists, before the world is torn down.
        parts[0]->fActorResource->fInstance = nullptr;
        HallAndYardWorld::TearDown();
    }
    // An attachment prop of the name in the sector, found by its name and
    // copied by its factory, with an actor of its own name.
    CPropAttachment* Part(const char* name, const char* sector, bool eye = false)
    {
        CPropAttachment* part = eye ? new ("File", 0, BALLOC_GAME) CPropEyeAttachment
                                    : new ("File", 0, BALLOC_GAME) CPropAttachment;
        part->InitNode();
        bkStringNPrintf(part->fName, sizeof part->fName, "%s", name);
        part->fNameCRC = Crc(name);
        // The factory CRC has to match the class really made above, since a copy of this part is
        // built by the factory it names.
        part->fFactoryCRC = bkStringCRC(eye ? "CPropEyeAttachment" : "CPropAttachment", 0);
        part->fActorResource = new ("File", 0, BALLOC_GAME) CActorResource(0u, name, 0, 0);
        Sector(sector)->AttachSiblingNode(part, nullptr);
        // Being in a sector and being found by name are two separate registrations. The name and
        // its CRC are filled in above, before the part is entered here.
        world->fAddNodeToTree(part);
        return part;
    }
    uint32_t HeadNodeFlags() const { return nodes[0].flags; }

    CPropGulpo* hero = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    CPropAttachment* parts[5] = {};
    _TBActor actor = {};
    _TBActorNode plainNode = {};
    _TBActorNodeInstance nodes[2] = {};
    _TBActorInstance instance = {};
};

// The fixture's fix-up has already filled the slots, so the test first reads what it found, then
// follows the parts from the manager's side to the hero and back.
TEST_F(FaceWorld, ThePartsOfItsSectorAreFoundAndFollowTheHerosNodesUntilDetached)
{
    const char* actorNodes[] = {"head", "mouth", "left_eye", "right_eye", "attach1"};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(face->m_pParts[i], parts[i]) << i;
        EXPECT_TRUE(parts[i]->fFlags & 0x20000000) << i;
        // The mask holds two bits and both must be set, hence the comparison with the whole mask
        // and not a test for non-zero.
        EXPECT_EQ(parts[i]->fActorResource->fActorFlags & 0x14000000u, 0x14000000u) << "moves every frame";
    }
    EXPECT_EQ(face->m_pParts[GULPOPART_CUTSCENEHEAD], nullptr);
    EXPECT_EQ(face->fPollingFlags & FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);

    face->Attach(nullptr);
    EXPECT_EQ(parts[0]->fAttachedTo, nullptr) << "nothing for no character";
    face->Attach(hero);
    EXPECT_EQ(face->m_pCharacter, hero);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(parts[i]->fAttachedTo, hero) << actorNodes[i];
        EXPECT_EQ(parts[i]->fActorNodeCRC, Crc(actorNodes[i])) << actorNodes[i];
        EXPECT_EQ(parts[i]->fAttachmentFlags, 0xE0000000u);
        // Attaching also moves the part in the node tree: it becomes a child of the hero, and
        // Detach has to undo that as well as clear fAttachedTo.
        EXPECT_EQ(parts[i]->fParent, hero) << "the hero's child";
    }
    face->Detach();
    EXPECT_EQ(face->m_pCharacter, nullptr);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(parts[i]->fAttachedTo, nullptr);
        EXPECT_NE(parts[i]->fParent, hero) << "back beside the manager";
        EXPECT_EQ(parts[i]->fSector, face->fSector);
    }
}

// A world may place a part nowhere (no transform) or as still (a still node
// never ends its update): either is given a moving transform at its fix-up,
// so it follows the hero's node frame by frame.
TEST_F(FaceWorld, APartPlacedNowhereOrStillIsGivenAMovingTransformToFollowTheHero)
{
    parts[1]->SetTransform(nullptr);
    parts[1]->SetNextTransform(nullptr);
    parts[2]->fFlags |= FWORLDNODE_STATIC;
    // The fixture already ran the fix-up on sound parts, so this second run is the one that meets
    // the changed mouth and left eye. A fix-up must therefore bear being repeated.
    face->PostLoadFixup(world, fLastFixupPassNumber);
    face->Attach(hero);
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i]->fAttachedTo, hero);
        EXPECT_EQ(parts[i]->fFlags & FWORLDNODE_STATIC, 0u);
        ASSERT_NE(parts[i]->fTransform, nullptr);
        ASSERT_NE(parts[i]->fNextTransform, nullptr);
        // The mouth had lost both transforms and the eye was only marked still, yet both must end
        // alike: two transforms, the moving flag, and the post-update poll.
        EXPECT_NE(parts[i]->fTransform->fFlags & FTRANSFORM_MOVING, 0u);
        EXPECT_NE(parts[i]->fPollingFlags & FNODEPOLL_POSTUPDATE, 0u);
    }
    face->Detach();
}

TEST_F(FaceWorld, APartOfAnotherSectorOrClassIsSkipped)
{
    parts[4]->Detach();
    Sector("Yard")->AttachSiblingNode(parts[4], nullptr);
    // The first fix-up had found the dot in the hall. The repeated one must empty the slot again,
    // not keep the old pointer, now that the dot stands in the yard.
    face->PostLoadFixup(world, fLastFixupPassNumber);
    EXPECT_EQ(face->m_pParts[GULPOPART_DOT], nullptr);
    face->Attach(hero);
    // Slot 4 is empty here, so attaching and hiding must both step over a null part.
    face->SetAllAttachmentsVisible(0);
    EXPECT_EQ(parts[4]->fAttachedTo, nullptr);
    EXPECT_FALSE(parts[4]->fActorResource->fActorFlags & FACTOR_HIDDEN) << "left alone";
}

// The parts draw with the hero's lights: a rig of their own is freed (the
// leak report would show it), and the hero's rig is let go when detached.
TEST_F(FaceWorld, ThePartsBorrowTheHerosLightsUntilDetached)
{
    hero->fLightCount = 3;
    hero->fLightingRig = CreateLightingRig(3, 1);
    hero->fPropFlags |= FPROP_LIT;
    // The mouth starts with a rig it owns, so Attach has to free that one and clear FPROP_OWNRIG
    // before it borrows. With the flag left set, the mouth would count as the owner of the hero's
    // rig.
    parts[1]->fPropFlags |= FPROP_OWNRIG;
    parts[1]->fLightingRig = CreateLightingRig(2, 1);
    face->Attach(hero);
    for (CPropAttachment* part : parts) {
        EXPECT_EQ(part->fLightingRig, hero->fLightingRig);
        EXPECT_EQ(part->fLightCount, 3);
        EXPECT_TRUE(part->fPropFlags & FPROP_LIT) << "lit as the hero is";
        EXPECT_FALSE(part->fPropFlags & FPROP_OWNRIG);
    }
    // The rig stays the hero's property; the parts only drop their pointers, so none is left
    // pointing at a rig that the hero may free.
    face->Detach();
    for (CPropAttachment* part : parts)
        EXPECT_EQ(part->fLightingRig, nullptr);
}

TEST_F(FaceWorld, TheMouthTableSetsTheMeshShowsTheMouthAndOpensTheHeadOnlyForTen)
{
    // The rows run in order and lean on each other, because a null mesh means the one left by the
    // row before. Mouth 0 sets breathe_m; 10 then keeps that mesh but hides the mouth and opens
    // the head; 9 keeps it too, shows the mouth again and closes the head.
    const struct {
        int mouth;
        const char* mesh;   // null: the mesh before
        bool shown, headOpen;
    } cases[] = {
        {1, "concerned_m", true, false}, {2, "o_m", true, false},         {3, "ooo_m", true, false},
        {4, "sad_m", true, false},       {5, "smile_m", true, false},     {6, "smirk_m", true, false},
        {7, "straight_m", true, false},  {8, "swim_m", true, false},      {0, "breathe_m", true, false},
        {10, nullptr, false, true},      {9, nullptr, true, false},       {42, nullptr, true, false},
        {-3, nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mouth);
        const uint32_t before = Mesh(parts[1]);
        face->SetMouthShape(c.mouth);
        EXPECT_EQ(face->m_mouthShape, c.mouth) << "kept";
        EXPECT_EQ(Mesh(parts[1]), c.mesh ? Crc(c.mesh) : before);
        // The mouth is hidden here by the node's shown flag. SetAttachmentVisible works on
        // FACTOR_HIDDEN of the actor instead, so the two ways of hiding a part are independent.
        EXPECT_EQ((parts[1]->fFlags & FWORLDNODE_SHOWN) != 0, c.shown);
        EXPECT_EQ(face->m_headShape, c.headOpen ? 1 : 0);
        EXPECT_EQ(Mesh(parts[0]), Crc(c.headOpen ? "gulpo_head_open_m" : "gulpo_head_closed_m"));
    }
    // The same mouth again changes nothing, not even the head.
    parts[0]->fActorResource->fLevelCrcs[0] = 0;
    // Both meshes are wiped so that any write would show. The last row left the mouth at -3, so
    // setting -3 again must return before it touches either part.
    parts[1]->fActorResource->fLevelCrcs[0] = 0;
    face->SetMouthShape(-3);
    EXPECT_EQ(Mesh(parts[0]), 0u);
    EXPECT_EQ(Mesh(parts[1]), 0u);
}

TEST_F(FaceWorld, TheEyeTableSetsBothEyesAndAnUnlistedShapeOpensThem)
{
    // Shape 0 stands twice on purpose. The second time it shuts the eyes just before the unlisted
    // 7, so the open meshes expected there must come from 7 itself and not be left over from shape
    // 1.
    const struct {
        int eyes;
        const char *left, *right;
    } cases[] = {
        {0, "l_closedeye_m", "r_closedeye_m"},   {2, "l_blink_m", "r_blink_m"},
        {3, "l_deadeye_m", "r_deadeye_m"},       {4, "l_blink_m", "gulpo_eye_right_m"},
        {5, "gulpo_eye_left_m", "r_blink_m"},    {1, "gulpo_eye_left_m", "gulpo_eye_right_m"},
        {0, "l_closedeye_m", "r_closedeye_m"},   {7, "gulpo_eye_left_m", "gulpo_eye_right_m"},
    };
    for (const auto& c : cases) {
        face->SetEyeShapes(c.eyes);
        // The value is kept as given, even an unlisted one: after 7 the eyes show the open meshes
        // but BlinkState still answers 7.
        EXPECT_EQ(face->BlinkState(), c.eyes);
        EXPECT_EQ(Mesh(parts[2]), Crc(c.left)) << c.eyes;
        EXPECT_EQ(Mesh(parts[3]), Crc(c.right)) << c.eyes;
    }
}

// A blink shuts the eyes for ten sixtieths of a second and opens them,
// even when another shape was set meanwhile.
TEST_F(FaceWorld, ABlinkOpensTheEyesAfterTenSixtiethsWhateverTheyShowThen)
{
    face->Blink();
    EXPECT_EQ(face->BlinkState(), GULPOEYES_BLINK);
    EXPECT_EQ(Mesh(parts[2]), Crc("l_blink_m"));
    // The blink's timer runs apart from the shape: setting another shape changes the meshes at
    // once but does not cancel the opening to come.
    face->SetEyeShapes(GULPOEYES_DEAD);
    // Nine updates of one sixtieth each pass here without effect; the tenth, after the loop,
    // reaches the blink's end and opens the eyes.
    for (int frame = 1; frame < 10; frame++) {
        face->Update();
        EXPECT_EQ(face->BlinkState(), GULPOEYES_DEAD) << frame;
    }
    face->Update();
    EXPECT_EQ(face->BlinkState(), GULPOEYES_OPEN);
    EXPECT_EQ(Mesh(parts[3]), Crc("gulpo_eye_right_m"));
    face->SetEyeShapes(GULPOEYES_CLOSED);
    face->Update();
    EXPECT_EQ(face->BlinkState(), GULPOEYES_CLOSED) << "no blink running: the eyes stay";
}

TEST_F(FaceWorld, VisibilityGoesToEveryPartOrToOneInRange)
{
    face->SetAllAttachmentsVisible(0);
    for (CPropAttachment* part : parts)
        EXPECT_TRUE(part->fActorResource->fActorFlags & FACTOR_HIDDEN);
    // The parts are numbered 0 to 4, so -1 is below the range and 5 and 6 lie past the ordinary
    // parts. None of the calls may show a part.
    for (int outside : {-1, 5, 6})
        face->SetAttachmentVisible(outside, 1);
    for (CPropAttachment* part : parts)
        EXPECT_TRUE(part->fActorResource->fActorFlags & FACTOR_HIDDEN) << "no part outside the range";
    face->SetAttachmentVisible(GULPOPART_MOUTH, 1);
    EXPECT_FALSE(parts[1]->fActorResource->fActorFlags & FACTOR_HIDDEN);
    EXPECT_TRUE(parts[0]->fActorResource->fActorFlags & FACTOR_HIDDEN);
    face->SetAllAttachmentsVisible(1);
    for (CPropAttachment* part : parts)
        EXPECT_FALSE(part->fActorResource->fActorFlags & FACTOR_HIDDEN);
}

TEST_F(FaceWorld, ACutsceneHeadReplacesTheHeadUntilReverted)
{
    float matrix[4][4] = {};
    // Only the pointer is followed in this test: the cutscene head must be handed the same matrix
    // as the head it replaces, so what the matrix holds does not matter.
    parts[0]->SetSpecularEnvMatrix(&matrix);
    face->Attach(hero);
    face->RevertToNormalHead();
    EXPECT_EQ(parts[0]->fAttachedTo, hero) << "no cutscene head: nothing";

    CPropAttachment* cutscene = Part("CutsceneHead", "Hall");
    // This head was made after the fix-up, so the manager knows it only from this call. Its slot
    // is filled, the normal head is hidden and let go, and the new one takes over the "head" node.
    face->UseCutsceneHead(cutscene);
    EXPECT_EQ(face->m_pParts[GULPOPART_CUTSCENEHEAD], cutscene);
    EXPECT_TRUE(parts[0]->fActorResource->fActorFlags & FACTOR_HIDDEN);
    EXPECT_EQ(parts[0]->fAttachedTo, nullptr);
    EXPECT_EQ(cutscene->fAttachedTo, hero);
    EXPECT_EQ(cutscene->fActorNodeCRC, Crc("head"));
    EXPECT_EQ(cutscene->m_pSpecularEnvMatrix, &matrix);

    // Going back undoes each step: the slot is emptied, the cutscene head is hidden and released,
    // and the normal head is fixed to the same node and shown.
    face->RevertToNormalHead();
    EXPECT_EQ(face->m_pParts[GULPOPART_CUTSCENEHEAD], nullptr);
    EXPECT_TRUE(cutscene->fActorResource->fActorFlags & FACTOR_HIDDEN);
    EXPECT_EQ(cutscene->fAttachedTo, nullptr);
    EXPECT_EQ(parts[0]->fAttachedTo, hero);
    EXPECT_EQ(parts[0]->fActorNodeCRC, Crc("head"));
    EXPECT_FALSE(parts[0]->fActorResource->fActorFlags & FACTOR_HIDDEN);
}

// Every morph reason, free, chomping and recovering from damage: who drives
// the head (node flag 512 on its first node and the node below, set before
// a code reason and clear before an animation reason), whether the node is
// marked morphed (flag 16: also when code opens the head), and the mouth and
// eyes it leaves.
TEST_F(FaceWorld, EveryMorphReasonSetsTheHeadsDriverAndTheFacesShapes)
{
    enum { FREE, CHOMPING, HURT };
    enum { ANIM, CODE };
    constexpr int kSame = -1;
    // Reason 1 shows the pattern: with the hero free it gives mouth 10 and eyes 1, but while he
    // chomps or is hurt only the driver flag changes. Reason 9 picks the mouth by mood: 0 gives 1,
    // 1 gives 4, and 2 gives 10, which opens the head and so marks the node morphed.
    const struct {
        int reason, op, hero, mood;
        bool animated, morphed;
        int mouth, eyes;
    } cases[] = {
        {0, CODE, FREE, 2, false, true, kSame, 0},    {1, ANIM, FREE, 2, true, false, 10, 1},
        {1, ANIM, CHOMPING, 2, true, false, kSame, kSame}, {1, ANIM, HURT, 2, true, false, kSame, kSame},
        {2, CODE, FREE, 2, false, false, kSame, kSame},   {3, ANIM, FREE, 2, true, false, 10, 1},
        {3, ANIM, HURT, 2, true, false, kSame, kSame},    {4, CODE, FREE, 2, false, false, 5, 1},
        {4, CODE, CHOMPING, 2, false, false, kSame, kSame}, {5, ANIM, HURT, 2, true, false, 10, kSame},
        {6, CODE, CHOMPING, 2, false, true, 5, kSame},    {8, CODE, FREE, 2, false, false, kSame, kSame},
        {9, CODE, FREE, 0, false, false, 1, kSame},       {9, CODE, FREE, 1, false, false, 4, kSame},
        {9, CODE, FREE, 2, false, true, 10, kSame},      {10, CODE, FREE, 2, false, true, 10, kSame},
        {11, ANIM, CHOMPING, 2, true, false, 10, kSame},  {12, CODE, FREE, 2, false, false, kSame, kSame},
        {13, ANIM, FREE, 2, true, false, 10, 2},          {13, ANIM, HURT, 2, true, false, kSame, kSame},
        {14, CODE, FREE, 2, false, true, 5, 1},           {14, CODE, HURT, 2, false, true, kSame, kSame},
        {15, CODE, FREE, 2, true, false, kSame, kSame},   // the preset driver stays
    };
    hero->m_pAttachmentManager = face;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reason " << c.reason << " hero " << c.hero << " mood " << c.mood);
        // The straight mouth and dead eyes are results that no row expects, so a shape the reason
        // sets cannot be mistaken for one it left alone.
        face->SetMouthShape(GULPOMOUTH_STRAIGHT);
        face->SetEyeShapes(GULPOEYES_DEAD);
        // The driver flag starts opposite to what the reason should leave, so a call that does
        // nothing fails. The flags are written after the shapes, which also clears a morphed mark
        // left by the row before.
        nodes[0].flags = nodes[1].flags = c.op == CODE ? 0x200u : 0u;
        hero->m_chomping = c.hero == CHOMPING;
        hero->m_hurtTimer = c.hero == HURT ? 30.0f : 0.0f;
        hero->m_mood = c.mood;
        if (c.op == CODE)
            face->MorphWithCode(hero, c.reason);
        else
            face->MorphWithAnimation(hero, c.reason);
        EXPECT_EQ(face->m_morphByCode, c.op == CODE);
        EXPECT_EQ((nodes[0].flags & 0x200) != 0, c.animated);
        EXPECT_EQ((nodes[1].flags & 0x200) != 0, c.animated) << "and below";
        EXPECT_EQ((nodes[0].flags & 0x10) != 0, c.morphed);
        EXPECT_EQ(face->m_mouthShape, c.mouth == kSame ? int(GULPOMOUTH_STRAIGHT) : c.mouth);
        EXPECT_EQ(face->m_eyeShape, c.eyes == kSame ? int(GULPOEYES_DEAD) : c.eyes);
    }
}

// Unknown reasons go to the fatal-error report, which stops nothing: only
// the morph-by-code flag changes. Without an actor instance the head is
// left alone, but the shapes still change.
TEST_F(FaceWorld, UnknownReasonsAndAHeadWithoutAnInstanceChangeOnlyWhatTheyMay)
{
    for (int reason : {7, 16, -1}) {
        face->MorphWithCode(hero, reason);
        EXPECT_EQ(face->m_morphByCode, 1);
        face->MorphWithAnimation(hero, reason);
        EXPECT_EQ(face->m_morphByCode, 0);
        EXPECT_EQ(nodes[0].flags, 0u);
        EXPECT_EQ(face->m_mouthShape, GULPOMOUTH_BREATHE);
    }
    // With no instance there are no nodes to flag, but the chomp reason still has to reach the
    // eyes and shut them.
    parts[0]->fActorResource->fInstance = nullptr;
    face->MorphWithAnimation(hero, GULPOMORPH_CHOMP);
    EXPECT_EQ(nodes[0].flags, 0u);
    EXPECT_EQ(face->m_eyeShape, GULPOEYES_BLINK);
    EXPECT_FALSE(face->HeadReady());
}

// A ghost's eyes: the class's four templates copied as "<manager>_<part>"
// into the global sector, fixed to the wearer's nodes, drawn translucent,
// following the wearer into the yard, and left alone once detached.
struct GhostEyesWorld : FaceWorld {
    void SetUp() override
    {
        FaceWorld::SetUp();
        eyesClass = new ("File", 0, BALLOC_GAME) CECGhostAttachmentManager;
        eyesClass->InitEntityClass();
        const char* templates[] = {"WhiteL", "WhiteR", "PupilL", "PupilR"};
        for (int i = 0; i < 4; i++) {
            Part(templates[i], "Hall", true);
            eyesClass->fPartTemplates[i] = Crc(templates[i]);
            eyesClass->fAttachNodes[i] = Crc(wearerNodes[i]);
        }
        // Overwrites the fourth entry, so the class asks for a template that does not exist, and
        // the PupilR part made above is never asked for. Slot 3 therefore stays empty in all the
        // ghost tests, which is why their loops stop at 3.
        eyesClass->fPartTemplates[3] = Crc("Missing");
        ghost = new ("File", 0, BALLOC_GAME) CPropGulpo;
        ghost->InitNode();
        Sector("Hall")->AttachChildNode(ghost, hallRoom);
        eyes = new ("File", 0, BALLOC_GAME) CGhostAttachmentManager;
        eyes->InitNode();
        bkStringNPrintf(eyes->fName, sizeof eyes->fName, "%s", "Eyes");
        eyes->fEntityClass = eyesClass;
        Sector("Hall")->AttachSiblingNode(eyes, nullptr);
        // The fix-up makes the copies, so the manager's name, from which theirs are built, its
        // class and its sector must all be in place before this call.
        eyes->PostLoadFixup(world, 0);
    }
    void TearDown() override
    {
        // The world goes first, as the manager in it still points at the class; only then does the
        // fixture let go of its own hold on it.
        FaceWorld::TearDown();
        eyesClass->Release();
    }

    const char* wearerNodes[4] = {"eye_l", "eye_r", "pupil_l", "pupil_r"};
    CECGhostAttachmentManager* eyesClass = nullptr;
    CPropGulpo* ghost = nullptr;
    CGhostAttachmentManager* eyes = nullptr;
};

TEST_F(GhostEyesWorld, TheTemplatesAreCopiedIntoTheGlobalSectorAndAMissingOneIsSkipped)
{
    const char* copies[] = {"Eyes_EyeWhiteLeft", "Eyes_EyeWhiteRight", "Eyes_EyeLeft"};
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(eyes->m_pParts[i], nullptr) << i;
        ASSERT_NE(eyes->m_pParts[i]->fActorResource, nullptr) << "the template's actor copied";
        // The slot is typed as a plain attachment, so the cast is what shows that the copy went
        // through the eye factory named by the template's CRC.
        EXPECT_NE(dynamic_cast<CPropEyeAttachment*>(eyes->m_pParts[i]), nullptr) << "made by the template's factory";
        EXPECT_STREQ(eyes->m_pParts[i]->fName, copies[i]);
        EXPECT_EQ(eyes->m_pParts[i]->fSector, world->fGlobalSector);
        EXPECT_EQ(world->FindNode(copies[i], nullptr, 1), eyes->m_pParts[i]);
    }
    EXPECT_EQ(eyes->m_pParts[3], nullptr);
    EXPECT_EQ(eyes->m_templateCrcs[1], Crc("WhiteR"));
    EXPECT_EQ(eyes->m_attachNodeCrcs[2], Crc("pupil_l"));
}

// A spectral creature takes the world's eyes, or a copy of them named after
// it (its name's percent sign kept) when they already serve another ghost.
TEST_F(GhostEyesWorld, ASpectralCreatureTakesTheEyesOrACopyNamedAfterIt)
{
    frRegisterNodeFactory("CGhostAttachmentManager", NodeFactory_CGhostAttachmentManager);
    // The fixture made this manager with new, so it carries no factory CRC yet. One is needed here
    // because the second creature's manager is made as a copy of it.
    eyes->fFactoryCRC = bkStringCRC("CGhostAttachmentManager", 0);
    CSpectralHunter* first = nullptr;
    std::vector<CSpectralHunter*> creatures;
    // Both creatures have the same name. In the first round the eyes are free and are taken as
    // they are; in the second they are already worn, so a copy must be made.
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        auto* creature = new ("File", 0, BALLOC_GAME) CSpectralHunter;
        creatures.push_back(creature);
        creature->InitNode();
        // The name is passed as an argument and not as the format, so its percent sign is stored
        // as it stands. The copy's name must be built with the same care.
        bkStringNPrintf(creature->fName, sizeof creature->fName, "%s", "Ghost%1");
        Sector("Hall")->AttachChildNode(creature, hallRoom);
        creature->FindAttachmentManager(world);
        CGhostAttachmentManager* manager = creature->m_pAttachmentManager;
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->m_pCharacter, creature);
        if (!taken) {
            EXPECT_EQ(manager, eyes);
            first = creature;
            continue;
        }
        EXPECT_NE(manager, eyes);
        EXPECT_STREQ(manager->fName, "Ghost%1_AttachmentManager");
        EXPECT_EQ(manager->fRoom, nullptr);
        EXPECT_EQ(eyes->m_pCharacter, first) << "the first creature keeps the world's eyes";
        ASSERT_NE(manager->m_pParts[0], nullptr) << "the copy made its own parts";
        EXPECT_NE(manager->m_pParts[0], eyes->m_pParts[0]);
    }
    // They let go of their eyes before the world goes.
    for (CSpectralHunter* creature : creatures)
        delete creature;
    // Deleting the first creature must also clear the manager's pointer to it, since the manager
    // lives on in the world.
    EXPECT_EQ(eyes->m_pCharacter, nullptr);
}

TEST_F(GhostEyesWorld, TheEyesFollowTheWearerThroughThePortalUntilDetached)
{
    eyes->Attach(nullptr);
    EXPECT_EQ(eyes->m_pCharacter, nullptr);
    eyes->Attach(ghost);
    for (int i = 0; i < 3; i++) {
        CPropAttachment* part = eyes->m_pParts[i];
        EXPECT_EQ(part->fAttachedTo, ghost);
        EXPECT_EQ(part->fActorNodeCRC, Crc(wearerNodes[i]));
        EXPECT_FLOAT_EQ(part->fActorResource->fAlpha, 0.999f) << "translucent";
        EXPECT_TRUE(part->fFlags & FWORLDNODE_SHOWN);
        EXPECT_EQ(part->fRoom, hallRoom);
    }
    // The ghost goes through the door without its eyes (as when they were
    // left in another room): they come along on the next update.
    CFWorldNode* yardRoom = world->FindNode("YardRoom", nullptr, 1);
    // Each part is moved back beside the manager in the tree while fAttachedTo still names the
    // ghost. That leaves the parts behind when the ghost changes rooms.
    for (int i = 0; i < 3; i++)
        eyes->m_pParts[i]->ReattachNode(nullptr, eyes);
    ghost->ReattachNode(yardRoom, nullptr);
    ASSERT_EQ(ghost->fRoom, yardRoom);
    EXPECT_NE(eyes->m_pParts[0]->fRoom, yardRoom);
    // Update compares where the parts are with where the wearer is, and has to bring over room,
    // sector and parent together.
    eyes->Update();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(eyes->m_pParts[i]->fRoom, yardRoom) << i;
        EXPECT_EQ(eyes->m_pParts[i]->fSector, ghost->fSector) << i;
        EXPECT_EQ(eyes->m_pParts[i]->fParent, ghost) << i;
    }
    eyes->Detach();
    EXPECT_EQ(eyes->m_pCharacter, nullptr);
    EXPECT_EQ(eyes->m_pParts[0]->fAttachedTo, nullptr);
    // The part is put beside the manager in the hall once more, so that a following that had not
    // stopped would show as a move to the yard.
    eyes->m_pParts[0]->ReattachNode(nullptr, eyes);
    eyes->Update();
    EXPECT_NE(eyes->m_pParts[0]->fRoom, yardRoom) << "a detached ghost is not followed";
}

TEST_F(GhostEyesWorld, TheEyeShapesSetTheFourMeshesAndOtherValuesOnlyAreKept)
{
    // The rows are shapes 0 to 3: the first two use the dorran meshes, the last two the moxa ones,
    // and within a pair only the pupil differs. There is no column for the right pupil, as its
    // slot is empty here.
    const char* expected[4][3] = {
        {"dorran_eyewhiteleft_m", "dorran_eyewhiteright_m", "dorran_pupilleft_left_m"},
        {"dorran_eyewhiteleft_m", "dorran_eyewhiteright_m", "dorran_pupilleft_right_m"},
        {"moxa_eyewhiteleft_m", "moxa_eyewhiteright_m", "moxa_pupilleft_left_m"},
        {"moxa_eyewhiteleft_m", "moxa_eyewhiteright_m", "moxa_pupilleft_right_m"},
    };
    // Shape 0 comes last so that its meshes are the ones in place when the unlisted 9 is set
    // below.
    for (int shape : {3, 1, 2, 0}) {
        eyes->SetEyeShapes(shape);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(Mesh(eyes->m_pParts[i]), Crc(expected[shape][i])) << shape << " " << i;
    }
    // Unlike the hero's manager, which opens the eyes for an unlisted shape, this one stores the 9
    // and leaves the meshes as shape 0 set them.
    eyes->SetEyeShapes(9);
    EXPECT_EQ(eyes->m_eyeShape, 9);
    EXPECT_EQ(Mesh(eyes->m_pParts[2]), Crc("dorran_pupilleft_left_m"));
    eyes->SetAllAttachmentsVisible(0);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(eyes->m_pParts[i]->fActorResource->fActorFlags & FACTOR_HIDDEN);
}

}   // namespace
