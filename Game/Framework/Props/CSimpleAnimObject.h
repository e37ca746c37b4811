// Decoration that plays one animation when a script tells it to, frozen
// until then, and can fade out and disappear when the animation ends:
// state 0 idle, 1 playing, 2 fading, 3 gone. Its checkpoint record is one
// u16: 1 idle, 2 playing without a fade to come, 3 anything else (restored
// as gone).
#pragma once
#include <cstdint>

#include "Framework/Props/CPropBase.h"

enum EFAnimLoopStyle : int;

enum ESimpleAnimState : int32_t {
    SIMPLEANIM_IDLE = 0,
    SIMPLEANIM_PLAYING = 1,
    SIMPLEANIM_FADING = 2,
    SIMPLEANIM_GONE = 3,
};

class CSimpleAnimObject : public CPropBase {
public:
    ~CSimpleAnimObject() override;

    // The engine advanced node's fix-up only.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Frozen when idle; the end of the animation starts the fade; the fade hides it (see the source).
    void Update() override;
    // Idle again, no fade to come.
    void Reset() override;
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Plays the animation when idle (else 0); the queue's answer. No fade when it ends.
    int PlayAnim(float fadeTime, unsigned int crc, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed);
    // The same, then fades out over the seconds and hides and disables itself; nothing unless idle.
    void PlayAnimThenDie(float fadeTime, unsigned int crc, EFAnimLoopStyle loop, unsigned int flags, float blend,
                         float speed);

    int32_t m_state = SIMPLEANIM_IDLE;
    int32_t m_fadeWhenDone = 0;
    float m_fadeTimeLeft = 0.0f;
    float m_fadeDuration = 0.0f;

private:
    // Starts playing with or without the fade; the queue's answer, 0 unless idle.
    int Start(int fadeWhenDone, float fadeTime, unsigned int crc, EFAnimLoopStyle loop, unsigned int flags, float blend,
              float speed);
    // The actor's opacity, its render passes refreshed.
    void SetOpacity(float opacity);
};
