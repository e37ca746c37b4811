// Attachments made in code: the actor each actor kind makes, the fix-up
// that stops their own updates, the wearer's specular matrix taken over (or
// the layer's left alone), the states both passes leave, and the eye block.
#include <cstring>

#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "bActor/bActorShader.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/frLightingRig.h"

namespace {

// Keeps one eye attachment behind a pointer to its base class, so the shared behaviour and the eye
// block are tested on the same object. Tests set fields or global render state, run a fix-up or a
// render pass with no context, and read back the flags, the environment matrix or the render
// states.
struct PropAttachment : PropTest {
    CPropAttachment* attachment = nullptr;

    void SetUp() override
    {
        PropTest::SetUp();
        attachment = new ("File", 0, BALLOC_GAME) CPropEyeAttachment;
    }
    void TearDown() override
    {
        delete attachment;
        PropTest::TearDown();
    }
    static uint32_t State(int key) { return bRenderState.current[key].value; }
};

// A rig of the attachment's own goes with it; a borrowed one stays with its wearer.
TEST_F(PropAttachment, ItsOwnLightingRigGoesWithItABorrowedOneStays)
{
    // The heap's byte count serves as the measure of ownership: back at this value means that
    // everything made since was freed.
    const unsigned int before = bHeap.usedBytes;
    auto* own = new ("File", 0, BALLOC_GAME) CPropAttachment;
    // This flag alone tells the destructor that the rig is the attachment's to delete. The
    // borrower below has a rig but no flag.
    own->fPropFlags |= FPROP_OWNRIG;
    own->fLightingRig = CreateLightingRig(2, FLIGHTINGRIG_FADESTEP);
    delete own;
    EXPECT_EQ(bHeap.usedBytes, before) << "the own rig was not given back";

    TFLightingRig* wearers = CreateLightingRig(2, FLIGHTINGRIG_FADESTEP);
    auto* borrower = new ("File", 0, BALLOC_GAME) CPropAttachment;
    borrower->fLightingRig = wearers;
    delete borrower;
    EXPECT_GT(bHeap.usedBytes, before) << "the wearer's rig is still its own";
    DeleteLightingRig(wearers);
    // Returning to the exact start also shows that the borrower freed everything of its own, which
    // the looser check above could not tell.
    EXPECT_EQ(bHeap.usedBytes, before);
}

TEST_F(PropAttachment, TheClassesActorKindChoosesTheActor)
{
    auto* attachmentClass = NewClass<CECPropAttachment>();
    attachment->fEntityClass = attachmentClass;
    attachment->fAnimationCount = 2;
    char name[] = "hat";
    // Only kinds 1 and 2 have wrappers of their own. Kind 3 and kind 0 both fall back to the plain
    // actor, so an unknown kind still gives a usable one.
    for (uint32_t kind : {1u, 2u, 3u, 0u}) {
        attachmentClass->fActorKind = kind;
        CFActorResource* actor = attachment->CreateActorResource(0, name);
        EXPECT_EQ(dynamic_cast<CAnimatingActorResource*>(actor) != nullptr, kind == 1) << kind;
        EXPECT_EQ(dynamic_cast<CAnimTreeActorResource*>(actor) != nullptr, kind == 2) << kind;
        EXPECT_EQ(dynamic_cast<CActorResource*>(actor) != nullptr, kind != 1 && kind != 2) << kind;
        actor->Release();
    }
}

TEST_F(PropAttachment, AttachmentsAreNotUpdatedAndTakeTheWearersMatrix)
{
    // Turned on first, so that the check after the fix-up shows it being cleared and not merely
    // absent.
    attachment->SetPollingFlags(FNODEPOLL_POSTUPDATE, FNODEPOLL_POSTUPDATE);
    attachment->PostLoadFixup(level, 0);
    EXPECT_FALSE(attachment->fPollingFlags & FNODEPOLL_POSTUPDATE);

    float before[4][4];
    std::memcpy(before, bEnvTextureMatrix, sizeof before);
    attachment->Render_Midground(nullptr);
    EXPECT_EQ(std::memcmp(before, bEnvTextureMatrix, sizeof before), 0) << "no matrix: the layer's is left alone";
    // Sixteen different values, so a transposed or partly copied matrix cannot pass.
    float wearers[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    attachment->SetSpecularEnvMatrix(&wearers);
    attachment->Render_Foreground(nullptr);
    EXPECT_EQ(std::memcmp(wearers, bEnvTextureMatrix, sizeof wearers), 0);
}

TEST_F(PropAttachment, BothPassesEndWithCullingOffAndTheEyeBlockIsSet)
{
    for (int lateReset : {0, 1}) {
        // The cast is valid because SetUp makes this very type. The end states must be the same
        // for either value of the setting.
        static_cast<CPropEyeAttachment*>(attachment)->m_lateReset = lateReset;
        for (bool foreground : {false, true}) {
            // Each state starts opposite to its expected end: culling 1 must become 0, fog and
            // lighting 0 must become 1. A pass that left one alone would fail instead of passing
            // on what the pass before it had set.
            bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);
            bdSetRenderState(BDRENDERSTATE_FOG, 0, 0);
            bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
            if (foreground)
                attachment->Render_Foreground(nullptr);
            else
                attachment->Render_Midground(nullptr);
            EXPECT_EQ(State(BDRENDERSTATE_CULL), 0u) << lateReset << foreground;
            EXPECT_EQ(State(BDRENDERSTATE_FOG), 1u) << lateReset << foreground;
            EXPECT_EQ(State(BDRENDERSTATE_LIGHTING), 1u) << "the eye block";
        }
    }
}

}   // namespace
