// "faKorbaEvent" raising named events: outside an animation event with its
// text as written; inside one, over an actor the actor writer built, with
// the handles the actor layer's own events use, which the game's decoder
// resolves to the live instance, and to nothing once the instance is gone.
#include <gtest/gtest.h>

#include <string>

#include "Framework/Util/UtilString.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bEvent.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

struct KorbaEventAction : feActorTestEnv {
    _TBEventClient* queue = nullptr;

    void SetUp() override
    {
        feActorTestEnv::SetUp();
        StandardPackages();
        ASSERT_EQ(bkCreateEvent("ActorSaid"), 1);
        queue = bkTrapEventQueue("ActorSaid", 4, 0);
        ASSERT_NE(queue, nullptr);
    }
    void TearDown() override
    {
        fAnimEventActorInstance = nullptr;
        fAnimEventActorNodeInstance = nullptr;
        bkDeleteEvent("ActorSaid");
        feActorTestEnv::TearDown();
    }
    std::string Raise(const char* text)
    {
        CFFaKorbaEvent block;
        fSetString(block.fEvent, "ActorSaid");
        fSetString(block.fParameters, text);
        FaKorbaEvent(&block);
        char received[BEVENT_TEXT_SIZE] = {};
        return bkPopEvent(queue, received, nullptr) ? received : "(nothing)";
    }
};

TEST_F(KorbaEventAction, TheTextNamesTheActorByHandleInsideAnAnimationEventOnly)
{
    EXPECT_EQ(Raise("Hello There"), "Hello There");

    CFAnimatingActorResource* hero = AnimatingHero();
    Load("actors");
    Load("anims");
    _TBActorInstance* instance = hero->fInstance;
    ASSERT_NE(instance, nullptr);
    fAnimEventActorInstance = instance;
    fAnimEventActorNodeInstance = &instance->nodes[1];
    std::string text = Raise("Hello There");
    char expected[BEVENT_TEXT_SIZE];
    std::snprintf(expected, sizeof expected, "%08x %08x Hello There", instance->handle, 2u);
    EXPECT_EQ(text, expected);

    uint32_t handle = 0, number = 0;
    const char* said = DecodeMessage(text.data(), &handle, &number);
    ASSERT_NE(said, nullptr);
    EXPECT_STREQ(said, "hello there");
    _TBActorInstance* actor = nullptr;
    _TBActorNodeInstance* node = nullptr;
    ResolveMessageHandles(handle, number, &actor, &node);
    EXPECT_EQ(actor, instance);
    EXPECT_EQ(node, &instance->nodes[1]);

    // Once the instance is gone its handle finds nothing.
    fAnimEventActorInstance = nullptr;
    fAnimEventActorNodeInstance = nullptr;
    Unload("actors");
    EXPECT_EQ(hero->fInstance, nullptr);
    ResolveMessageHandles(handle, number, &actor, &node);
    EXPECT_EQ(actor, nullptr);
    EXPECT_EQ(node, nullptr);
}

}   // namespace
