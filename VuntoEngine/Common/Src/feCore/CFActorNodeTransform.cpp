// Transforms that follow a node of an actor resource across its unloads and
// reloads.
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"

CFActorNodeTransform::CFActorNodeTransform(CFActorResource* actor, unsigned int nodeCrc, unsigned int flags)
    : CFTransform(flags), fActor(nullptr), fActorTransform(nullptr), fNode(nullptr), fNodeCrc(0),
      fNextFollower(nullptr)
{
    SetActorInfo(actor, nodeCrc);
}

CFActorNodeTransform::~CFActorNodeTransform() { SetActorInfo(nullptr, 0); }

// Takes the transform out of the actor's list of followers.
static void fUnfollow(CFActorNodeTransform* transform)
{
    for (CFActorNodeTransform** link = &transform->fActor->fFollowers; *link; link = &(*link)->fNextFollower) {
        if (*link == transform) {
            *link = transform->fNextFollower;
            break;
        }
    }
    transform->fNextFollower = nullptr;
}

void CFActorNodeTransform::SetActorInfo(CFActorResource* actor, unsigned int nodeCrc)
{
    fNodeCrc = nodeCrc;
    fNode = nullptr;
    if (actor && actor == fActor)
        return;
    fHoldTransform(fActorTransform, nullptr);
    if (fActor)
        fUnfollow(this);
    fActor = actor;
    if (!actor)
        return;
    // The actor tells its followers when it goes, so that none reads it afterwards.
    fNextFollower = actor->fFollowers;
    actor->fFollowers = this;
    fHoldTransform(fActorTransform, actor->fTransform);
}

void CFActorNodeTransform::Evaluate()
{
    if (!fActor)
        return;
    if (fActorTransform != fActor->fTransform)
        fHoldTransform(fActorTransform, fActor->fTransform);
    if (!fActorTransform)
        return;
    TBMatrix actor;
    fActorTransform->GetMatrix(actor);
    // Loaded or unloaded since the last look: the node is found again.
    if (!fActor->CheckValid(fValidationHandle))
        fNode = nullptr;
    if (fActor->fInstance && !fNode)
        fNode = baFindNodeByCRC(fActor->fInstance->nodes, fNodeCrc);
    if (!fNode) {
        CopyValuesFrom(fActorTransform);
        return;
    }
    TBMatrix world;
    bmMatMultiply(world, actor, fNode->nodeMatrix);
    SetMatrix(world);
}
