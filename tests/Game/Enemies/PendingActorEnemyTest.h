// Enemies of the game's classes on actors whose plays the test reads and
// ends itself, at a sixtieth of a second a frame in a room that is seen.
//
// The actor has no instance: its plays wait as the engine keeps requests
// made before the animations arrive. A play replaces them, a queued play
// (append) follows them; the first counts as playing until the test ends
// it, and the next then plays, as a queue of one-shot animations would.
#pragma once
#include <cstdint>

#include "Enemies/EnemyAnimationSet.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"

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

struct PendingActorEnemyTest : SteppedEnemyTest {   // the enemies register their animation sets
    // An enemy of the class at the origin, in play, on a new pending actor (its own animation set let go, so
    // that nothing binds the actor to a set that never loads).
    template <class Enemy, class MasterClass>
    Enemy* OnPendingActor()
    {
        auto* enemy = EnemyOf<Enemy, MasterClass>();
        EnemyAnimationSetRelease(enemy->m_animResource);
        actor = new ("File", 0, BALLOC_GAME) CPendingAnimActor;
        enemy->fActorResource = actor;
        enemy->fRoom = &room;
        enemy->EnableNode(1);   // in play, as a spawner leaves it
        enemy->ShowNode(1);
        return enemy;
    }

    CPendingAnimActor* actor = nullptr;   // the latest enemy's
};
