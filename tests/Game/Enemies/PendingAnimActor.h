// An animating actor with no instance for the enemy tests, whose plays the
// test reads and ends itself. Its plays wait as the engine keeps requests
// made before the animations arrive: a play replaces them, a queued play
// (append) follows them. The first counts as playing until the test ends it,
// and the next then plays, as a queue of one-shot animations would.
#pragma once
#include <cstdint>

#include "feCore/CFAnimationResource.h"

class CPendingAnimActor : public CFAnimatingActorResource {
public:
    CPendingAnimActor() : CFAnimatingActorResource(0u, "pending", 4, FACTOR_PENDING) { fActorFlags |= FACTOR_HASANIMSET; }
    int IsAnimPlaying() override { return fPendingCount > 0; }
    int IsAnimPlaying(unsigned int crc) override { return fPendingCount > 0 && fPending[0].crc == crc; }

    // The playing animation's name CRC; 0 none.
    uint32_t Playing() const { return fPendingCount > 0 ? fPending[0].crc : 0u; }
    // The playing animation's request; null none.
    const _TFPendingAnim* Current() const { return fPendingCount > 0 ? &fPending[0] : nullptr; }
    // The playing animation ends; the one queued behind it plays.
    void EndCurrent()
    {
        if (fPendingCount == 0)
            return;
        for (int i = 1; i < fPendingCount; i++)
            fPending[i - 1] = fPending[i];
        fPendingCount--;
    }
};
