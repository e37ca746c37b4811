// The simulated prop's animation helpers: the tree wrapper's operations for
// a tree actor, the engine queue's otherwise; nothing (0) without an
// animated actor.
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Props/PropAnims.h"

namespace {

// The prop's actor when it is animated, else null.
CFActorResource* Animated(CFActorResource* actor)
{
    // Null passes straight through, and so does the lack of an animation set, so callers can hand
    // the result to Tree and Queue without a test of their own.
    return actor && (actor->fActorFlags & FACTOR_HASANIMSET) ? actor : nullptr;
}

CAnimTreeActorResource* Tree(CFActorResource* actor)
{
    // The flag decides first and the cast only confirms it. An actor flagged as a tree but of
    // another type gives null here and null from Queue as well, so the operation ends as 0 or does
    // nothing.
    return actor && (actor->fActorFlags & FACTOR_ANIMTREE) ? dynamic_cast<CAnimTreeActorResource*>(actor) : nullptr;
}

CFAnimatingActorResource* Queue(CFActorResource* actor)
{
    // The flag test is the reverse of Tree's, so no actor can answer to both helpers.
    return actor && !(actor->fActorFlags & FACTOR_ANIMTREE) ? dynamic_cast<CFAnimatingActorResource*>(actor)
                                                             : nullptr;
}

}   // namespace

int CPropObjectBase::PlayAnim(unsigned int crc, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed,
                              float start)
{
    CFActorResource* actor = Animated(fActorResource);
    // A tree actor takes neither flags nor start: it gets 0 for the flags and the blend a second
    // time as its last argument.
    if (CAnimTreeActorResource* tree = Tree(actor))
        return tree->PlayAnim(crc, loop, 0, blend, speed, blend);
    CFAnimatingActorResource* queue = Queue(actor);
    return queue ? queue->PlayAnim(crc, loop, flags, blend, speed, start, nullptr) : 0;
}

// The ignore mode, flags, variant, start and override reach only the queue, while treeClearBlend
// reaches only the tree.
int PropPlayAnimOfType(CFActorResource* actor, unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore,
                       unsigned int flags, int variant, float blend, float speed, float start,
                       _TFAnimCallbackOverideData* override, float treeClearBlend)
{
    actor = Animated(actor);
    if (CAnimTreeActorResource* tree = Tree(actor))
        return tree->PlayAnimOfType(type, loop, 0, blend, speed, treeClearBlend);
    CFAnimatingActorResource* queue = Queue(actor);
    return queue ? queue->PlayAnimOfType(type, loop, ignore, flags, variant, blend, speed, start, override) : 0;
}

int PropSetDefaultAnim(CFActorResource* actor, unsigned int crc, int loop, float blend)
{
    actor = Animated(actor);
    if (CAnimTreeActorResource* tree = Tree(actor))
        return tree->SetDefaultAnim(crc, loop, blend);
    // The queue's call has no blend, so that argument matters to tree actors alone.
    CFAnimatingActorResource* queue = Queue(actor);
    return queue ? queue->SetDefaultAnim(crc, loop) : 0;
}

int PropClearDefaultAnim(CFActorResource* actor, int n, float blend)
{
    actor = Animated(actor);
    if (CAnimTreeActorResource* tree = Tree(actor)) {
        // The tree's call yields no result to pass on, so success is reported as a fixed 1.
        tree->ClearDefaultAnim(n, blend);
        return 1;
    }
    CFAnimatingActorResource* queue = Queue(actor);
    // The queue clears its default by setting CRC 0, and n goes where SetDefaultAnim takes its
    // loop argument.
    return queue ? queue->SetDefaultAnim(0, n) : 0;
}

void PropFlushAnims(CFActorResource* actor)
{
    actor = Animated(actor);
    if (CAnimTreeActorResource* tree = Tree(actor))
        tree->FlushAnims(0.0f);
    else if (CFAnimatingActorResource* queue = Queue(actor))
        queue->FlushAnims();
}

int PropIsAnimPlaying(CFActorResource* actor)
{
    actor = Animated(actor);
    // No tree or queue split is needed, because the question is put to the actor's own class.
    return actor ? actor->IsAnimPlaying() : 0;
}

// Passes blend twice, the second time as treeClearBlend, which gives a tree actor the same pairing
// as PlayAnim does.
int CPropObjectBase::PlayAnimOfType(unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore, unsigned int flags,
                                    int variant, float blend, float speed, float start,
                                    _TFAnimCallbackOverideData* override)
{
    return PropPlayAnimOfType(fActorResource, type, loop, ignore, flags, variant, blend, speed, start, override,
                              blend);
}

int CPropObjectBase::SetDefaultAnim(unsigned int crc, int loop, float blend)
{
    return PropSetDefaultAnim(fActorResource, crc, loop, blend);
}

int CPropObjectBase::ClearDefaultAnim(int n, float blend) { return PropClearDefaultAnim(fActorResource, n, blend); }

int CPropObjectBase::IsAnimPlaying() { return PropIsAnimPlaying(fActorResource); }

int CPropObjectBase::IsAnimPlaying(unsigned int crc)
{
    // The cast goes to the animated base type whatever the tree flag says. A null from Animated
    // stays null through the cast and ends as 0.
    auto* actor = dynamic_cast<CFBaseAnimActorResource*>(Animated(fActorResource));
    return actor ? actor->IsAnimPlaying(crc) : 0;
}
