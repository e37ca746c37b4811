// Queued animation from a set in another package: playing by name, type and
// segment with the ignore rules, loop styles, blends per level, start frames
// and speed words; the default animation; pending requests; what plays
// across an unload of the set; additional sets; progress; replication.
#include "feActorTestEnv.h"

namespace {

struct AnimatingActor : feActorTestEnv {
    CFAnimatingActorResource* hero = nullptr;

    // The hero with its set, both loaded, after its first frame.
    void Loaded(uint32_t flags = FACTOR_OWNTRANSFORM, int queueLength = 4)
    {
        StandardPackages();
        hero = AnimatingHero(flags, queueLength);
        Load("actors");
        Load("anims");
        Frame(hero);
    }

    // The start is a fraction of the segment from 0 to 1, not a frame number. No callback override
    // is passed, so a test that needs one calls PlayAnim() itself.
    int Play(const char* name, EFAnimLoopStyle loop = FANIMLOOP_LOOP, unsigned int flags = 0, float blend = 0.0f,
             float speed = 1.0f, float start = 0.0f)
    {
        return hero->PlayAnim(SegmentCrc(name), loop, flags, blend, speed, start, nullptr);
    }

    // Plays without blend, at speed 1 and from the start, which leaves the loop style, the ignore
    // rule and the variant as the things under test.
    int PlayType(const char* type, EFAnimLoopStyle loop, EFAnimIgnore ignore, int variant)
    {
        return hero->PlayAnimOfType(SegmentCrc(type), loop, ignore, 0, variant, 0.0f, 1.0f, 0.0f, nullptr);
    }
};

TEST_F(AnimatingActor, TheSetComesFromItsOwnPackageAndIsSharedInTheMode)
{
    StandardPackages();
    hero = AnimatingHero();
    CFAnimationResource* set = hero->GetAnimationResource();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->fType, FRESOURCECLIENT_ANIMATION);
    EXPECT_EQ(set->fRefCount, 1) << "held by the dependency alone";
    EXPECT_EQ(set->fMode, mode);
    // The second actor names the same package and file, so it must be given the existing set with
    // one more reference and not a set of its own.
    auto* second = AnimatingHero();
    EXPECT_EQ(second->GetAnimationResource(), set) << "found shared in the mode";
    EXPECT_EQ(set->fRefCount, 2);
    Load("actors");
    EXPECT_EQ(Playing(hero), 0u);
    // The actor has an instance by now but its set has no segments yet. A request made in this gap
    // is dropped and reported with 0; the tests with FACTOR_PENDING show the other way.
    EXPECT_EQ(Play("wave"), 0) << "no set yet, no pending records kept";
    Load("anims");
    ASSERT_NE(set->GetActor(), nullptr);
    EXPECT_EQ(set->fSegmentCount, std::size(kTestSegments));
    EXPECT_EQ(Play("wave"), 1);
    EXPECT_EQ(Playing(hero), SegmentCrc("wave"));
    // A failed request must be refused before the queue is touched, or the wave would be flushed
    // for nothing.
    EXPECT_EQ(Play("nosuch"), 0);
    EXPECT_EQ(Playing(hero), SegmentCrc("wave")) << "a name that is not there leaves the queue";

    // A set its package does not hold stays unloaded, and the actor falls back to its own segments.
    hero->SetAnimationResource(Crc("anims"), "nothing.act", 0);
    EXPECT_FALSE(hero->GetAnimationResource()->fIsLoaded());
    // Changing to another set also ends what was playing, since the queue pointed at segments of
    // the old one.
    EXPECT_EQ(Current(hero), nullptr);
    EXPECT_EQ(Play("wave"), 0);
}

TEST_F(AnimatingActor, IgnoreRulesAgainstTheCurrentAnimation)
{
    Loaded();
    ASSERT_EQ(PlayType("idle", FANIMLOOP_LOOP, FANIMIGNORE_NONE, 1), 1);
    EXPECT_EQ(Playing(hero), SegmentCrc("idle_b"));
    // Three frames move the animation away from its start, so that a restart shows as a smaller
    // frame number.
    for (int f = 0; f < 3; f++)
        Frame(hero);
    const int32_t advanced = Current(hero)->frame;
    // Rule 1 with variant -1 never matches: the animation restarts.
    ASSERT_EQ(PlayType("idle", FANIMLOOP_LOOP, FANIMIGNORE_VARIANT, -1), 1);
    EXPECT_LT(Current(hero)->frame, advanced);
    // Variant 1 is asked for by number again because the request with -1 leaves the choice of
    // variant open, and the checks below need to know which one plays.
    ASSERT_EQ(PlayType("idle", FANIMLOOP_LOOP, FANIMIGNORE_NONE, 1), 1);
    for (int f = 0; f < 3; f++)
        Frame(hero);
    const int32_t playing = Current(hero)->frame;
    // An ignored request still returns 1: the caller has what it asked for, although nothing was
    // started. The unchanged frame is what tells the two cases apart.
    EXPECT_EQ(PlayType("idle", FANIMLOOP_LOOP, FANIMIGNORE_VARIANT, 1), 1);
    EXPECT_EQ(Current(hero)->frame, playing) << "the same variant plays on";
    // Both the loop style and the variant differ from what is playing, yet the whole request is
    // dropped. It neither switches to variant 0 nor stops the loop.
    EXPECT_EQ(PlayType("idle", FANIMLOOP_ONCE, FANIMIGNORE_TYPE, 0), 1);
    EXPECT_EQ(Current(hero)->frame, playing) << "any variant of the type plays on";
    EXPECT_EQ(Playing(hero), SegmentCrc("idle_b"));
}

TEST_F(AnimatingActor, ATypeRequestFallsBackToTheNameAndLoopsPlainly)
{
    Loaded();
    // "walk" is of type "move": no type "walk", but a segment of that name.
    ASSERT_EQ(PlayType("walk", FANIMLOOP_VARIANTS, FANIMIGNORE_NONE, -1), 1);
    EXPECT_EQ(Playing(hero), SegmentCrc("walk"));
    // Both flags are masked so that the missing one is tested too. A segment found by name has no
    // group to pick variants from, so the request keeps its loop and loses the variants.
    EXPECT_EQ(Current(hero)->flags & (BQUEUEFLAG_LOOP | BQUEUEFLAG_VARIANTS), BQUEUEFLAG_LOOP);
    ASSERT_EQ(PlayType("idle", FANIMLOOP_VARIANTS, FANIMIGNORE_NONE, -1), 1);
    EXPECT_EQ(Current(hero)->flags & (BQUEUEFLAG_LOOP | BQUEUEFLAG_VARIANTS), BQUEUEFLAG_LOOP | BQUEUEFLAG_VARIANTS);
    // Variants count from 0 and "idle_b" is number 1, so 2 is the first number outside the group.
    // It is refused, not wrapped round.
    EXPECT_EQ(PlayType("idle", FANIMLOOP_LOOP, FANIMIGNORE_NONE, 2), 0) << "past the group's size";
}

TEST_F(AnimatingActor, BlendsStretchWithTheLevelOfDetail)
{
    StandardPackages();
    hero = Make<CFAnimatingActorResource>("hero.act", 4, FACTOR_OWNTRANSFORM);
    // The levels are added before the actor is registered and loaded, so all three are there when
    // the package arrives.
    for (const char* name : {"hero.act", "hero_lod1.act", "hero_lod2.act"})
        hero->AddLevelOfDetail(name, 0.0f);
    Register(hero);
    hero->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    Load("actors");
    Load("anims");
    // Asks for a blend of 0.5 before any frame has run. There is no prepared pose to blend from
    // yet, so the request is taken but the blend is left out.
    ASSERT_EQ(Play("wave", FANIMLOOP_LOOP, 0, 0.5f), 1);
    EXPECT_EQ(Current(hero)->type, BQUEUETYPE_PLAIN) << "before the first preparation every play is plain";
    Frame(hero);
    // The same blend of 0.5 is asked for at each level. Level 0 keeps it, level 1 doubles it to
    // 1.0, and level 2 drops it and plays plainly with a rate of 0.
    const struct {
        int level;
        uint32_t type;
        float rate;
    } cases[] = {{0, BQUEUETYPE_BLEND, 0.5f}, {1, BQUEUETYPE_BLEND, 1.0f}, {2, BQUEUETYPE_PLAIN, 0.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(hero->SetLevelOfDetail(c.level), 1);
        ASSERT_EQ(Play("wave", FANIMLOOP_LOOP, 0, 0.5f), 1);
        EXPECT_EQ(Current(hero)->type, c.type) << "level " << c.level;
        EXPECT_EQ(Current(hero)->rate, c.rate) << "level " << c.level;
    }
}

TEST_F(AnimatingActor, StartFramesAndSpeedWords)
{
    Loaded();
    // The start fraction counts in the direction of play. Walk runs from frame 20 to frame 39, so
    // with a negative speed a start of 0 means frame 39 and each step takes 1024 off.
    ASSERT_EQ(Play("walk", FANIMLOOP_ONCE, 0, 0.0f, -1.0f, 0.0f), 1);
    EXPECT_EQ(Current(hero)->frame, 39 * 1024) << "backwards from the end";
    EXPECT_EQ(Current(hero)->step, -1024);
    // Half of the 19 frames is 19 * 512 = 9728 units, which from 20 * 1024 = 20480 gives 30208.
    // Speed 2 doubles the step from 1024 to 2048.
    ASSERT_EQ(Play("walk", FANIMLOOP_ONCE, 0, 0.0f, 2.0f, 0.5f), 1);
    EXPECT_EQ(Current(hero)->frame, 20 * 1024 + 19 * 512);
    EXPECT_EQ(Current(hero)->step, 2048);
    EXPECT_NEAR(hero->GetAnimProgress(), 0.5f, 1e-6f);
    // Keep phase: the current fraction, one frame on.
    ASSERT_EQ(Play("wave", FANIMLOOP_ONCE, FANIMREQUEST_KEEPPHASE), 1);
    EXPECT_EQ(Current(hero)->frame, 40 * 1024 + 9 * 512 + 1024);
    // A speed word of 0 counts as 1024: speed 1 plays a frame a sixtieth.
    ASSERT_EQ(Play("slow", FANIMLOOP_ONCE, 0, 0.0f, 1.0f), 1);
    EXPECT_EQ(Current(hero)->step, 1024);
    // The first "slow" has not moved yet, so its fraction is 0 and the new one starts at its first
    // frame, 51, plus the one frame that keeping the phase adds.
    ASSERT_EQ(Play("slow", FANIMLOOP_ONCE, FANIMREQUEST_KEEPPHASE), 1);
    EXPECT_EQ(Current(hero)->frame, 51 * 1024 + 1024);
}

TEST_F(AnimatingActor, ProgressThroughASegment)
{
    Loaded();
    EXPECT_EQ(hero->GetAnimProgress(), 0.0f) << "nothing plays";
    // The segment starts and ends on the same frame, so a fraction of it would divide by zero.
    // Progress has to report 0 there.
    ASSERT_EQ(Play("point", FANIMLOOP_LOOP), 1);
    Frame(hero);
    EXPECT_EQ(hero->GetAnimProgress(), 0.0f) << "a segment of no length";
    ASSERT_EQ(Play("wave", FANIMLOOP_LOOP, 0, 0.0f, 1.0f, 0.0f), 1);
    Frame(hero);
    Frame(hero);
    Frame(hero);
    const float progress = hero->GetAnimProgress();
    EXPECT_GT(progress, 0.0f);
    // Worked out from the frame the queue really holds, so the test does not depend on how many
    // units the three frames moved it: the distance from frame 40 over a length of 9 * 1024.
    EXPECT_NEAR(progress, float(Current(hero)->frame - 40 * 1024) / (9.0f * 1024.0f), 1e-6f);
}

TEST_F(AnimatingActor, RequestsBeforeTheSetArrivesArePlayedAfterwards)
{
    StandardPackages();
    // A queue of 3 with pending records turned on: requests made while the set is away are stored,
    // and the length of the queue is also the limit for the records.
    hero = AnimatingHero(FACTOR_OWNTRANSFORM | FACTOR_PENDING, 3);
    Load("actors");
    // The result is 1 because the request was stored, though nothing plays until the set is
    // loaded.
    EXPECT_EQ(Play("wave", FANIMLOOP_LOOP), 1);
    EXPECT_EQ(Play("walk", FANIMLOOP_ONCE, FANIMREQUEST_APPEND), 1);
    EXPECT_EQ(Play("idle_a", FANIMLOOP_ONCE, FANIMREQUEST_APPEND), 1);
    EXPECT_EQ(hero->fPendingCount, 3);
    EXPECT_EQ(Play("idle_b", FANIMLOOP_ONCE, FANIMREQUEST_APPEND), 0) << "no more than the queue holds";
    EXPECT_EQ(hero->fPendingCount, 3);
    Load("anims");
    // The reload plays the stored requests and empties the list, so a later unload does not bring
    // them back.
    EXPECT_EQ(hero->fPendingCount, 0);
    EXPECT_EQ(Playing(hero), SegmentCrc("wave")) << "the first request is left playing";
    // The wave still loops although two more requests were stored behind it. That differs from
    // appending to a running queue, which ends the loop of what plays.
    EXPECT_TRUE(Current(hero)->flags & BQUEUEFLAG_LOOP);

    Unload("anims");
    // A new request without append replaces every earlier one.
    EXPECT_EQ(Play("walk", FANIMLOOP_ONCE, FANIMREQUEST_APPEND), 1);
    // Asks for variant 1 with a start of 0.5 and without append. The record keeps the variant but
    // stores 0 for the start, which the checks below tell apart.
    EXPECT_EQ(hero->PlayAnimOfType(SegmentCrc("idle"), FANIMLOOP_LOOP, FANIMIGNORE_NONE, 0, 1, 0.0f, 1.0f, 0.5f,
                                   nullptr),
              1);
    EXPECT_EQ(hero->fPendingCount, 1);
    EXPECT_EQ(hero->fPending[0].variant, 1);
    EXPECT_EQ(hero->fPending[0].start, 0.0f) << "type requests keep no start";
    Load("anims");
    EXPECT_EQ(Playing(hero), SegmentCrc("idle_b"));
}

TEST_F(AnimatingActor, WhatPlaysSurvivesAnUnloadOfTheSet)
{
    // Pending records must be turned on, since the unload stores what was playing as one of them.
    Loaded(FACTOR_OWNTRANSFORM | FACTOR_PENDING);
    ASSERT_EQ(Play("walk", FANIMLOOP_LOOP), 1);
    // Walk starts at frame 20. Eight frames carry it past that, so coming back at the beginning
    // would be noticed.
    for (int f = 0; f < 8; f++)
        Frame(hero);
    const int32_t reached = Current(hero)->frame;
    ASSERT_GT(reached, 20 * 1024);
    Unload("anims");
    EXPECT_EQ(Current(hero), nullptr) << "nothing plays from a departed set";
    EXPECT_FALSE(hero->fActorFlags & FACTOR_ANIMATING);
    ASSERT_EQ(hero->fPendingCount, 1);
    // Walk is of type "move", and the record holds that type and not the segment's name. The
    // reload has to get from the type back to the same segment.
    EXPECT_EQ(hero->fPending[0].crc, SegmentCrc("move")) << "kept by its type";
    EXPECT_EQ(hero->fPending[0].loop, FANIMLOOP_LOOP);
    Frame(hero);   // nothing to read while the set is away
    Load("anims");
    EXPECT_EQ(Playing(hero), SegmentCrc("walk"));
    EXPECT_TRUE(Current(hero)->flags & BQUEUEFLAG_LOOP);
    // The position is stored as a fraction and turned back into units after the reload. Rounding
    // on the way can cost one unit, hence the tolerance.
    EXPECT_NEAR(Current(hero)->frame, reached, 1) << "from the fraction it had reached";

    // A once-only animation halfway plays its second half.
    ASSERT_EQ(Play("wave", FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.5f), 1);
    Unload("anims");
    EXPECT_EQ(hero->fPending[0].loop, FANIMLOOP_ONCE);
    Load("anims");
    // No frame runs between the play and the unload, so the fraction is still exactly one half:
    // 40960 + 4608 = 45568.
    EXPECT_EQ(Current(hero)->frame, 40 * 1024 + 9 * 512);
    EXPECT_FALSE(Current(hero)->flags & BQUEUEFLAG_LOOP);
}

TEST_F(AnimatingActor, TheDefaultTakesOverWhenTheQueueRunsDry)
{
    Loaded();
    EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc("idle"), 1), 1);
    EXPECT_EQ(Current(hero)->segment->typeCrc, SegmentCrc("idle"));
    // Without an argument IsAnimPlaying() leaves the default out, so a caller can wait for its own
    // animation to end. Given the type, it does see the default.
    EXPECT_FALSE(hero->IsAnimPlaying()) << "only the default plays";
    EXPECT_TRUE(hero->IsAnimPlaying(SegmentCrc("idle")));
    ASSERT_EQ(Play("point", FANIMLOOP_ONCE), 1);
    EXPECT_TRUE(hero->IsAnimPlaying());
    // The number of frames is bounded so that a queue that does not move on fails the checks below
    // and does not hang the test.
    for (int f = 0; f < 4 && Playing(hero) == SegmentCrc("point"); f++)
        Frame(hero);
    ASSERT_NE(Current(hero), nullptr);
    EXPECT_EQ(Current(hero)->segment->typeCrc, SegmentCrc("idle"));
    // The default blends in with a rate of 0.12 when it takes over, although the animation before
    // it was played without any blend.
    EXPECT_EQ(Current(hero)->type, BQUEUETYPE_BLEND);
    EXPECT_EQ(Current(hero)->rate, 0.12f);

    // With another animation queued behind, the default waits.
    ASSERT_EQ(Play("point", FANIMLOOP_ONCE), 1);
    ASSERT_EQ(Play("wave", FANIMLOOP_ONCE, FANIMREQUEST_APPEND), 1);
    for (int f = 0; f < 4 && Playing(hero) == SegmentCrc("point"); f++)
        Frame(hero);
    EXPECT_EQ(Playing(hero), SegmentCrc("wave"));

    // No default while the old one plays: the queue is emptied.
    hero->SetDefaultAnim(SegmentCrc("idle"), 1);
    EXPECT_EQ(hero->SetDefaultAnim(0, 1), 0);
    EXPECT_EQ(Current(hero), nullptr);
    EXPECT_FALSE(hero->fActorFlags & FACTOR_ANIMATING);
}

TEST_F(AnimatingActor, CallbacksAndOverridesHearEveryEvent)
{
    Loaded();
    // A lambda that captures nothing can be passed as a plain function pointer, and it can still
    // reach a static. The list outlives the test body for the same reason, so it is cleared before
    // use.
    static std::vector<std::string> heard;
    heard.clear();
    hero->SetAnimCallback(
        [](EBQueueCallbackReason reason, CFAnimatingActorResource*, _TBActorAnimSegment*, unsigned int context) {
            heard.push_back("own " + std::to_string(int(reason)) + " " + std::to_string(context));
        },
        7);
    // The override names the hero, its own callback and its own context 9. It is passed with a
    // single request, while the callback set on the actor stays for later ones.
    _TFAnimCallbackOverideData override{hero,
                                        [](EBQueueCallbackReason reason, CFAnimatingActorResource*,
                                           _TBActorAnimSegment*, unsigned int context) {
                                            heard.push_back("override " + std::to_string(int(reason)) + " " +
                                                            std::to_string(context));
                                        },
                                        9};
    ASSERT_EQ(hero->PlayAnim(SegmentCrc("wave"), FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.0f, &override), 1);
    Frame(hero);
    ASSERT_EQ(Play("walk"), 1);   // flushes the wave
    // For one event the override is called before the actor's own callback, and each gets its own
    // context number. No frame runs after walk is queued, and walk has added nothing to the list.
    EXPECT_EQ(heard, (std::vector<std::string>{"override 2 9", "own 2 7", "override 1 9", "own 1 7"}));
}

TEST_F(AnimatingActor, FlushUnloopAndAppend)
{
    Loaded();
    ASSERT_EQ(Play("wave", FANIMLOOP_LOOP), 1);
    ASSERT_EQ(Play("walk", FANIMLOOP_LOOP, FANIMREQUEST_APPEND), 1);
    // The slots are read directly: the wave is the first entry and the appended walk the second.
    // The pointer stays in use after UnloopQueue(), which changes flags and moves no entries.
    const _TBQueuedAnim* queue = hero->fInstance->queue;
    EXPECT_FALSE(queue[0].flags & BQUEUEFLAG_LOOP) << "what plays stops looping when another is appended";
    EXPECT_TRUE(queue[1].flags & BQUEUEFLAG_LOOP);
    // Takes the loop off the waiting walk, so the queue can now run out by itself.
    hero->UnloopQueue();
    EXPECT_FALSE(queue[1].flags & BQUEUEFLAG_LOOP);
    hero->FlushAnims();
    EXPECT_EQ(Current(hero), nullptr);
    EXPECT_FALSE(hero->fActorFlags & FACTOR_ANIMATING);
}

TEST_F(AnimatingActor, AnAdditionalSetTakesItsEntriesWithIt)
{
    ActrSource extra = AnimationSet();
    // The additional set gets this one segment in place of the usual ones. Its name is not in the
    // hero's set, so it can be played just while the package is loaded.
    extra.segments = {{"dance", 0, 9 * 1024, 1024, ""}};
    AddPackage("extras", {Actor("extra_anims.act", extra)});
    StandardPackages();
    hero = AnimatingHero();
    CFAnimationResource* set = hero->GetAnimationResource();
    auto* more = new ("File", 0, BALLOC_ENGINE) CFAnimationResource(Crc("extras"), "extra_anims.act");
    Register(more);
    // The link goes from the hero's set to the additional one. The hero has no link to it, yet
    // both the segment count and the search by name include it.
    ASSERT_EQ(feResourceHandler->CreateDependency(set, more), 1);
    more->Release();
    Load("actors");
    Load("anims");
    Load("extras");
    EXPECT_EQ(set->fSegmentCount, std::size(kTestSegments) + 1);
    ASSERT_EQ(Play("wave", FANIMLOOP_ONCE), 1);
    // The dance goes between two animations of the main set, so the unload has to take an entry
    // out of the middle of the queue while the first one plays on.
    ASSERT_EQ(Play("dance", FANIMLOOP_LOOP, FANIMREQUEST_APPEND), 1) << "found through the required set";
    ASSERT_EQ(Play("walk", FANIMLOOP_LOOP, FANIMREQUEST_APPEND), 1);
    Frame(hero);
    Unload("extras");
    EXPECT_EQ(set->fSegmentCount, std::size(kTestSegments));
    EXPECT_EQ(Playing(hero), SegmentCrc("wave"));
    int used = 0;
    // Counts the used marks over all slots and does not follow the order of play, so it does not
    // matter which slot the dance had.
    for (int slot = 0; slot < hero->fInstance->count; slot++)
        used += hero->fInstance->queue[slot].used;
    EXPECT_EQ(used, 2) << "the dance went with its set";
    EXPECT_EQ(Play("dance"), 0);
}

TEST_F(AnimatingActor, AReplicaTakesOverThePoseAndQueue)
{
    Loaded();
    // With 0 the default type is noted without being started, which leaves the queue to the walk.
    hero->SetDefaultAnim(SegmentCrc("idle"), 0);
    ASSERT_EQ(Play("walk", FANIMLOOP_LOOP), 1);
    for (int f = 0; f < 5; f++)
        Frame(hero);
    auto* copy = static_cast<CFAnimatingActorResource*>(hero->ReplicateResourceClient(nullptr, mode));
    EXPECT_EQ(copy->fDefaultType, SegmentCrc("idle"));
    ASSERT_NE(copy->fInstance, nullptr);
    EXPECT_EQ(copy->GetAnimationResource(), nullptr) << "a separate set is the owner's to give";
    // The set has to be bound before the state is copied, because the copied queue entry needs a
    // segment from it. Replication itself carries over the default type but not the set.
    copy->SetAnimationResource(hero->GetAnimationResource());
    copy->CopyStateFrom(hero, 1);
    EXPECT_EQ(Playing(copy), SegmentCrc("walk"));
    EXPECT_EQ(Current(copy)->frame, Current(hero)->frame);
    EXPECT_TRUE(copy->fActorFlags & FACTOR_ANIMATING);
    EXPECT_EQ(copy->fInstance->nodes[2].position[0], hero->fInstance->nodes[2].position[0]);
}

TEST_F(AnimatingActor, ASetRefusedForWantOfLinksIsNotKept)
{
    // Has to come before the hero is made, since it is the binding of the set that asks for the
    // links.
    feResourceHandler->fLinkCount = 1;   // a pool of one link: a dependency takes two
    StandardPackages();
    hero = AnimatingHero();
    EXPECT_EQ(hero->GetAnimationResource(), nullptr);
    EXPECT_NE(log.find("out of resource links"), std::string::npos) << log;
    CFResourceClient& sets = mode->fResourceClients[FRESOURCECLIENT_ANIMATION];
    // The set was created before the dependency failed. With no dependency to hold it, it must be
    // deleted again, or it would stay in the mode's ring with no owner.
    EXPECT_TRUE(sets.fRingIsEmpty()) << "the set made for it is gone";
}

}   // namespace
