// Placeholder until the simple animated object is built: a prop that keeps
// the play-then-die requests it was given, and ignores a second one while
// the first runs. Its node factory is still a placeholder, so only code
// makes one.
#pragma once
#include <cstdint>

#include "feCore/CFAnimationResource.h"
#include "frRuntime/CFWorldNodeProp.h"

class CSimpleAnimObject : public CFWorldNodeProp {
public:
    // Plays the animation, then fades the object out over the seconds and hides and disables it.
    void PlayAnimThenDie(float fadeTime, unsigned int animCrc, EFAnimLoopStyle loop, unsigned int flags, float blend,
                         float speed)
    {
        if (m_requests++)
            return;
        m_fadeTime = fadeTime;
        m_animCrc = animCrc;
        m_loop = loop;
        m_flags = flags;
        m_blend = blend;
        m_speed = speed;
    }

    int32_t m_requests = 0;
    float m_fadeTime = 0.0f;
    uint32_t m_animCrc = 0;
    EFAnimLoopStyle m_loop = FANIMLOOP_ONCE;
    uint32_t m_flags = 0;
    float m_blend = 0.0f;
    float m_speed = 0.0f;
};
