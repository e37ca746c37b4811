// The camera manager's camera context: made with the manager, and let go by
// every mode still looking through it when the manager goes first, as the
// root mode does before the level worlds beneath it when the stack is flushed.
#include <gtest/gtest.h>

#include "Cameras/CCameraManagerPlaceholder.h"
#include "Game/Framework/GameTestEnv.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/fEngineClasses.h"

namespace {

struct CameraManager : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        feRegisterEngineClasses();
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    }
    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        delete feModeStack;
        feModeStack = nullptr;
        noofRegisteredClasses = 0;
        KernelTest::TearDown();
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }
};

TEST_F(CameraManager, AWorldLooksThroughTheContextUntilTheManagerGoes)
{
    auto* manager = new ("File", 0, BALLOC_GAME) CCameraManager;
    CFCameraContext* context = manager->m_pCameraContext;
    ASSERT_NE(context, nullptr);
    auto* level = new ("File", 0, BALLOC_ENGINE) CFMode("Level");
    auto* other = new ("File", 0, BALLOC_ENGINE) CFMode("Other");
    feModeStack->fPushNow(level, nullptr);
    feModeStack->fPushNow(other, nullptr);
    level->SetCameraContext(context);
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", FCAMERA_DEFAULTFLAGS);
    context->AddCamera(camera);
    context->SetActiveCamera(camera, FCHANGE_NONE, 1.0f);

    delete manager;
    EXPECT_EQ(level->fCameraContext, nullptr) << "the world would otherwise delete it a second time";
    EXPECT_EQ(camera->fContext, nullptr);
    EXPECT_EQ(camera->fRefCount, 1) << "the camera's own holder keeps it";
    level->Update();   // no context to update
    camera->Release();
}

}   // namespace
