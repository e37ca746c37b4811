/*
 * Runs a small state machine around one animation: a play request moves the object from idle to
 * playing, and Update carries it on through fading to gone when a fade was asked for. Opacity goes
 * to the actor resource, while visibility and enabling go to the node. The checkpoint code reduces
 * the state to one short and rebuilds opacity, visibility and state from it.
 */
#include "Framework/Props/CSimpleAnimObject.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilStream.h"
#include "bActor/bAnimation.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"

namespace {
// Record values.
constexpr short kSavedIdle = 1;
constexpr short kSavedPlaying = 2;
constexpr short kSavedGone = 3;
}   // namespace

CSimpleAnimObject::~CSimpleAnimObject() = default;

void CSimpleAnimObject::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
}

void CSimpleAnimObject::SetOpacity(float opacity)
{
    if (!fActorResource)
        return;
    fActorResource->fAlpha = opacity;
    fActorResource->RefreshRenderPassFlags();
}

int CSimpleAnimObject::Start(int fadeWhenDone, float fadeTime, unsigned int crc, EFAnimLoopStyle loop,
                             unsigned int flags, float blend, float speed)
{
    // Any state but idle refuses the request, so a running animation is not restarted and a gone
    // object needs Reset or an idle record first.
    if (m_state != SIMPLEANIM_IDLE)
        return 0;
    m_fadeWhenDone = fadeWhenDone;
    // Both start equal, so the opacity ratio in Update begins at 1 and falls to 0.
    m_fadeDuration = m_fadeTimeLeft = fadeTime;
    m_state = SIMPLEANIM_PLAYING;
    auto* queue = dynamic_cast<CFAnimatingActorResource*>(fActorResource);
    return queue ? queue->PlayAnim(crc, loop, flags, blend, speed, 0.0f, nullptr) : 0;
}

int CSimpleAnimObject::PlayAnim(float fadeTime, unsigned int crc, EFAnimLoopStyle loop, unsigned int flags, float blend,
                                float speed)
{
    return Start(0, fadeTime, crc, loop, flags, blend, speed);
}

void CSimpleAnimObject::PlayAnimThenDie(float fadeTime, unsigned int crc, EFAnimLoopStyle loop, unsigned int flags,
                                        float blend, float speed)
{
    Start(1, fadeTime, crc, loop, flags, blend, speed);
}

void CSimpleAnimObject::Reset()
{
    m_state = SIMPLEANIM_IDLE;
    m_fadeWhenDone = 0;
}

void CSimpleAnimObject::Update()
{
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    // Speed 0 is set again on each idle update, which holds the pose.
    if (m_state == SIMPLEANIM_IDLE && instance)
        baSetAnimSpeed(instance, 0, 0.0f, 0.0f, 1);
    // A missing actor counts as a finished animation, so the fade still runs and the object still
    // reaches the gone state.
    if (m_state == SIMPLEANIM_PLAYING && m_fadeWhenDone && !(fActorResource && fActorResource->IsAnimPlaying()))
        m_state = SIMPLEANIM_FADING;
    // Tested after the switch to fading, so the first fade step falls in the same update. With a
    // duration of 2 and a delta of 0.5 the opacity becomes 1.5 / 2 = 0.75.
    if (m_state == SIMPLEANIM_FADING) {
        m_fadeTimeLeft -= CFSystem::deltaTSeconds;
        if (m_fadeTimeLeft < 0.0f) {
            m_state = SIMPLEANIM_GONE;
            SetOpacity(0.0f);
            ShowNode(0);
            EnableNode(0);
        } else {
            SetOpacity(m_fadeTimeLeft / m_fadeDuration);
        }
    }
    CFWorldNodeProp::Update();
}

int CSimpleAnimObject::SaveNode(char** cursor)
{
    // Fading, and playing with a fade to come, are both stored as gone: a restored object does not
    // resume a fade.
    short saved = kSavedGone;
    if (m_state == SIMPLEANIM_IDLE)
        saved = kSavedIdle;
    else if (m_state == SIMPLEANIM_PLAYING && !m_fadeWhenDone)
        saved = kSavedPlaying;
    UtilWriteShort(cursor, saved);
    return 1;
}

void CSimpleAnimObject::LoadNode(char** cursor)
{
    // A record too short for the short leaves the object as it is.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Short(); }))
        return;
    short saved = 0;
    UtilReadShort(cursor, &saved);
    if (saved == kSavedIdle) {
        SetOpacity(1.0f);
        m_state = SIMPLEANIM_IDLE;
        ShowNode(1);
        EnableNode(1);
        if (fActorResource && fActorResource->fInstance)
            baSetActorInstanceFrame(fActorResource->fInstance, fActorResource->fInstance->actor, 0);
    } else if (saved == kSavedPlaying) {
        m_state = SIMPLEANIM_PLAYING;
        SetOpacity(1.0f);
        m_fadeWhenDone = 0;
    } else {
        SetOpacity(0.0f);
        m_state = SIMPLEANIM_GONE;
        ShowNode(0);
        EnableNode(0);
    }
}

CFWorldNode* NodeFactory_CSimpleAnimObject() { return new ("File", 0, BALLOC_GAME) CSimpleAnimObject; }
