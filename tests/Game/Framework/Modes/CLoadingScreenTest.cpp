// The loading screen: its states, its row of dots and its picture.
#include <vector>

#include "../Overlays/ResidentEnv.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Player/CControllers.h"
#include "feCore/CFResource.h"

namespace {

struct LoadingScreen : ResidentEnv {
    void SetUp() override
    {
        ResidentEnv::SetUp();
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        controllers->Enable(true);
        screen = new ("File", 0, BALLOC_GAME) CLoadingScreen;
    }
    void TearDown() override
    {
        delete screen;
        delete controllers;
        ResidentEnv::TearDown();
    }
    bool ControllersOn() const { return controllers->m_controller.fEnabled != 0; }
    int DotAlpha(int i) const { return screen->m_vertices[4 + 4 * i].colour[3]; }

    CControllers* controllers = nullptr;
    CLoadingScreen* screen = nullptr;
};

TEST_F(LoadingScreen, FadesInRunsAndFadesOut)
{
    EXPECT_TRUE(screen->IsIdle());
    screen->Start(0);
    EXPECT_EQ(screen->m_state, LOADINGSCREEN_FADEIN);
    EXPECT_EQ(screen->m_offset, 8.0f);
    EXPECT_FALSE(ControllersOn());
    // 4 a second: past 1 on the 16th sixtieth.
    std::vector<int32_t> states;
    for (int frame = 0; frame < 17; ++frame) {
        screen->Update();
        states.push_back(screen->m_state);
    }
    EXPECT_EQ(states[14], LOADINGSCREEN_FADEIN);
    EXPECT_EQ(states[15], LOADINGSCREEN_RUNNING);
    EXPECT_EQ(screen->m_fade, 1.0f);
    EXPECT_NEAR(screen->m_offset, 8.0f + 64.0f / 60.0f, 1e-4f);
    EXPECT_EQ(screen->m_vertices[0].colour[3], 127);
    screen->Stop();
    EXPECT_EQ(screen->m_state, LOADINGSCREEN_FADEOUT);
    for (int frame = 0; frame < 15; ++frame) {
        screen->Update();
        EXPECT_EQ(screen->m_vertices[0].colour[3], 127) << "the background stays dark while the sprites fade";
    }
    EXPECT_FALSE(ControllersOn());
    screen->Update();
    EXPECT_TRUE(screen->IsIdle());
    EXPECT_TRUE(ControllersOn());
}

// Start and then Stop on the next frame: in for one frame, out from there;
// the controllers come back only when the fade reaches 0.
TEST_F(LoadingScreen, StoppedTheFrameAfterItStarted)
{
    screen->Start();
    screen->Update();
    EXPECT_NEAR(screen->m_fade, 4.0f / 60.0f, 1e-6f);
    screen->Stop();
    screen->Update();
    EXPECT_EQ(screen->m_state, LOADINGSCREEN_FADEOUT);
    EXPECT_FALSE(ControllersOn());
    screen->Update();
    EXPECT_TRUE(screen->IsIdle());
    EXPECT_EQ(screen->m_fade, 0.0f);
    EXPECT_TRUE(ControllersOn());
    // Idle does nothing.
    screen->m_offset = 50.0f;
    screen->Update();
    EXPECT_EQ(screen->m_offset, 50.0f);
}

// Dot i is eaten once the offset reaches 32 + 24 i; at 280 the row starts again.
TEST_F(LoadingScreen, TheMuncherEatsTheRowAndStartsAgain)
{
    screen->m_state = LOADINGSCREEN_RUNNING;
    screen->m_fade = 1.0f;
    const struct {
        float offset;
        int eaten;
    } cases[] = {{8, 0}, {31.9f, 0}, {32, 1}, {56, 2}, {247, 9}, {248, 10}};
    for (const auto& c : cases) {
        screen->m_offset = c.offset;
        screen->GenerateVertices();
        for (int i = 0; i < LOADINGSCREEN_DOTS; ++i)
            EXPECT_EQ(DotAlpha(i), i < c.eaten ? 0 : 127) << c.offset << " dot " << i;
        EXPECT_EQ(screen->m_vertices[LOADINGSCREEN_VERTICES - 4].position[0], -140.0f + c.offset);
    }
    screen->m_offset = 279.5f;
    screen->Update();
    EXPECT_EQ(screen->m_offset, 8.0f);
    EXPECT_EQ(screen->m_animTime, 0.0f);
    for (int i = 0; i < LOADINGSCREEN_DOTS; ++i)
        EXPECT_EQ(DotAlpha(i), 127) << "all back";
}

// Running at offset 60 over a white frame: the background black at alpha
// 127 (doubled: 254 of 255) leaves 1 of the white; dots 0 and 1 eaten; dot
// 4 (x -4 to 12) in the dot's colour (255, 236, 170), the muncher (x -80 to
// -48) in its body's (255, 220, 0) left of its middle. The disc keeps the
// opaque texels in five bits a channel; a textured channel is (texel x 127
// >> 8) doubled, 126 x 2 = 252 for a full one, and so is the alpha: 252 of
// 255 over the dark background.
int Textured(int picture)
{
    const int five = picture >> 3, texel = five << 3 | five >> 2;
    return (texel * 127 >> 8) * 2 * 252 / 255;
}
TEST_F(LoadingScreen, ThePicture)
{
    ASSERT_TRUE(screen->m_pDotTexture->fIsLoaded());
    ASSERT_TRUE(screen->m_pMuncherTexture->fIsLoaded());
    screen->m_state = LOADINGSCREEN_RUNNING;
    screen->m_fade = 1.0f;
    screen->m_offset = 60.0f;
    screen->GenerateVertices();
    ClearTo(255, 255, 255);
    screen->Render();
    ExpectPixel(20, 20, 1, 1, 1);
    ExpectPixel(256 - 140 + 40 + 8, 224, 1, 1, 1);
    ExpectPixel(256 - 4 + 8, 224, Textured(255), Textured(236), Textured(170));
    ExpectPixel(256 - 80 + 8, 224, Textured(255), Textured(220), Textured(0));
    // Idle: nothing drawn.
    screen->m_state = LOADINGSCREEN_IDLE;
    ClearTo(255, 255, 255);
    screen->Render();
    ExpectPixel(256, 224, 255, 255, 255);
}

}   // namespace
