// The morph reasons: the hero's states, lip sync and scripts hand the head's
// morph targets to the animation (actor-node flag 512 on the head's first
// node and below) or to code, setting the face's shapes on the way. A head
// without an actor instance is left alone; the shapes still change. An
// unknown reason goes to the fatal-error report, which stops nothing.
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CPropAttachment.h"
#include "bActor/bActorInstance.h"
#include "bActor/bMorph.h"
#include "feCore/CFActorResource.h"

// MorphWithCode reads this each time a ghost call begins, so a new value shows at the next call
// and does not move a mouth that is already open.
int g_ghostCallMouthShape = 5;

namespace {

constexpr int kHeadMorphTargets = 7;

// Neither chomping nor still recovering from damage.
bool FaceIsFree(const CPropGulpo* hero) { return !hero->m_chomping && !(hero->m_hurtTimer > 0.0f); }
bool Recovering(const CPropGulpo* hero) { return hero->m_hurtTimer > 0.0f; }

// The hero's own face manager, to which some reasons speak (nothing without one).
void HeroFaceShapes(CPropGulpo* hero, int eyes, int mouth)
{
    // The shapes go to the hero's own manager, while the head's flags and targets are changed on
    // the manager whose method is running.
    CGulpoAttachmentManager* face = hero->m_pAttachmentManager;
    if (!face)
        return;
    // A negative eye value, as the ghost and head animation reasons pass, leaves the eyes as they
    // are; the mouth is set either way.
    if (eyes >= 0)
        face->SetEyeShapes(eyes);
    face->SetMouthShape(mouth);
}

}   // namespace

void CGulpoAttachmentManager::HeadMorphsFollowAnimation(bool on)
{
    // HeadNode gives a node only when the head has an instance, which is what lets m_pParts be
    // followed here without tests. One of the two masks is always 0, so a call either sets the
    // flag or clears it.
    if (_TBActorNodeInstance* node = HeadNode())
        baSetActorNodeFlags(m_pParts[GULPOPART_HEAD]->fActorResource->fInstance, node,
                            on ? BNODEINST_MORPHANIMATED : 0u, on ? 0u : BNODEINST_MORPHANIMATED, 1);
}

void CGulpoAttachmentManager::MarkHeadMorphed()
{
    if (_TBActorNodeInstance* node = HeadNode())
        node->flags |= BNODEINST_MORPHED;
}

void CGulpoAttachmentManager::ClearHeadMorphs()
{
    _TBActorNodeInstance* node = HeadNode();
    if (!node)
        return;
    _TBActorInstance* instance = m_pParts[GULPOPART_HEAD]->fActorResource->fInstance;
    // Each call takes three targets, so the first two steps cover 0 to 2 and 3 to 5. In the step
    // that starts at 6 the third slot would be 8, past the count, so it repeats 6.
    for (int target = 0; target < kHeadMorphTargets; target += 3)
        baSetMorphTarget(instance, node, target, 0.0f, target + 1, 0.0f,
                         target + 2 < kHeadMorphTargets ? target + 2 : target, 0.0f, 1);
}

void CGulpoAttachmentManager::RestHeadMorphs()
{
    // The flag is cleared first, so that the head is already under code when its targets are put
    // to 0.
    HeadMorphsFollowAnimation(false);
    MarkHeadMorphed();
    ClearHeadMorphs();
}

void CGulpoAttachmentManager::MorphWithAnimation(CPropGulpo* hero, int reason)
{
    // Recorded before the tests, so m_morphByCode changes even for a null hero or an unknown
    // reason.
    m_morphByCode = 0;
    if (!hero)
        return;
    switch (reason) {
    case GULPOMORPH_CELEBRATE:
    case GULPOMORPH_DOTCHAIN:
        HeadMorphsFollowAnimation(true);
        // A chomping or hurt hero keeps the eyes and mouth he has; the morphs go to the animation
        // in either case.
        if (FaceIsFree(hero)) {
            SetEyeShapes(GULPOEYES_OPEN);
            SetMouthShape(GULPOMOUTH_HEADOPEN);
        }
        break;
    case GULPOMORPH_EATGHOST:
        SetMouthShape(GULPOMOUTH_HEADOPEN);
        HeadMorphsFollowAnimation(true);
        break;
    case GULPOMORPH_HEADANIM:
        HeroFaceShapes(hero, -1, GULPOMOUTH_HEADOPEN);
        HeadMorphsFollowAnimation(true);
        break;
    case GULPOMORPH_CHOMP:
        // Only the damage timer is asked here, since FaceIsFree would also refuse a hero whose
        // m_chomping is already set.
        if (!Recovering(hero)) {
            SetEyeShapes(GULPOEYES_BLINK);
            SetMouthShape(GULPOMOUTH_HEADOPEN);
        }
        HeadMorphsFollowAnimation(true);
        break;
    default:
        FatalError("Unhandled MorphWithAnimation case");
        break;
    }
}

void CGulpoAttachmentManager::MorphWithCode(CPropGulpo* hero, int reason)
{
    m_morphByCode = 1;
    if (!hero)
        return;
    switch (reason) {
    case GULPOMORPH_GHOSTCALL:
        // The open head comes first, then all weights go to 0, then the one mouth target goes to
        // 1. Clearing after that last step would shut the mouth again.
        SetHeadShape(1);
        HeadMorphsFollowAnimation(false);
        MarkHeadMorphed();
        ClearHeadMorphs();
        if (_TBActorNodeInstance* node = HeadNode())
            baSetMorphTarget(m_pParts[GULPOPART_HEAD]->fActorResource->fInstance, node, g_ghostCallMouthShape, 1.0f, 0,
                             0.0f, 0, 0.0f, 1);
        SetEyeShapes(GULPOEYES_CLOSED);
        break;
    case GULPOMORPH_CELEBRATEEND:
    case GULPOMORPH_HEADANIMEND:
        HeadMorphsFollowAnimation(false);
        break;
    case GULPOMORPH_DOTCHAINEND:
        HeadMorphsFollowAnimation(false);
        // The smile waits for nothing: if the hero is chomping or hurt at this moment it is left
        // out, and the morphs still return to code.
        if (FaceIsFree(hero))
            HeroFaceShapes(hero, GULPOEYES_OPEN, GULPOMOUTH_SMILE);
        break;
    case GULPOMORPH_EATGHOSTEND:
        RestHeadMorphs();
        HeroFaceShapes(hero, -1, GULPOMOUTH_SMILE);
        break;
    case GULPOMORPH_CUTSCENEEND:
        HeadMorphsFollowAnimation(false);
        ClearHeadMorphs();
        break;
    case GULPOMORPH_IDLE:
        HeadMorphsFollowAnimation(false);
        // Mood 0 looks concerned and mood 1 sad; any other value takes the head's open mouth.
        SetMouthShape(hero->m_mood == 0 ? GULPOMOUTH_CONCERNED : hero->m_mood == 1 ? GULPOMOUTH_SAD : GULPOMOUTH_HEADOPEN);
        break;
    case GULPOMORPH_LIPSYNC:
        // While he chomps, the head mesh is left to the chomp. The target weights are not cleared
        // for this reason, so they keep their last values until something sets them.
        if (!hero->m_chomping)
            SetHeadShape(1);
        SetMouthShape(GULPOMOUTH_HEADOPEN);
        HeadMorphsFollowAnimation(false);
        MarkHeadMorphed();
        break;
    case GULPOMORPH_CHOMPEND:
        HeadMorphsFollowAnimation(false);
        MarkHeadMorphed();
        ClearHeadMorphs();
        // The same test as at the chomp's start, so a hero still recovering keeps his hurt face
        // while the morphs come to rest.
        if (!Recovering(hero)) {
            SetEyeShapes(GULPOEYES_OPEN);
            SetMouthShape(GULPOMOUTH_SMILE);
        }
        break;
    // Only m_morphByCode changes for this reason.
    case GULPOMORPH_NONE:
        break;
    default:
        FatalError("Unhandled MorphWithCode case");
        break;
    }
}
