// The demo hero as a mode shows it: its model and second level of detail in
// one package and its clips in an animation set of another, both made by
// the hero tool and loaded through the package handler; a camera context
// blending from a near camera to a far one, which switches the hero to its
// far level of detail on the way; frames dumped by the video as the program
// dumps them and compared with stored pictures; and the animation resuming
// where it was when its set is unloaded and loaded again.
#include <filesystem>

#include "Platform/plOptions.h"
#include "Platform/plTestFolder.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "bActor/bLight.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsQuat.h"
#include "feActorTestEnv.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFFrustum.h"
#include "hero/hero.h"
#include "TestPaths.h"

namespace {

struct ActorScene : feActorTestEnv {
    plTestFolder dumps;
    CFCameraContext* cameras = nullptr;
    CFCamera* near = nullptr;
    CFCamera* far = nullptr;
    CFAnimatingActorResource* hero = nullptr;
    _TBLightsource* sun = nullptr;
    _TFBoundingBox bounds{};
    std::vector<uint32_t> dumped;   // the dump's number of each frame shown: the retrace it is shown from

    void SetUp() override
    {
        plOptions options;
        options.dumpFrames = (std::filesystem::path(dumps.path()) / "frames").string();
        plApplyOptions(options);
        feActorTestEnv::SetUp();
        bdCloseDisplay();
        plVideoSetTvFormat(VI_NTSC);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        HeroPackages();
        cameras = static_cast<CFCameraContext*>(feCreateClass("CFCameraContext"));
        near = Camera(0.0f, 90.0f, -260.0f);
        far = Camera(-250.0f, 160.0f, -620.0f);
        baSetAmbientLight(48, 48, 48);
        sun = baCreateLight(nullptr, 0);
        TBVector toward = {-1, 1, -1, 0};
        baSetDirectionalLight(sun, toward);
        baSetLightColour(sun, 100, 100, 100);
        baEnableLight(sun, 1);
    }

    void TearDown() override
    {
        baDeleteLight(sun);
        cameras->Release();
        feActorTestEnv::TearDown();
        plApplyOptions(plOptions{});
    }

    // "hero": the model and its second level of detail with their textures;
    // "heroanims": the clips.
    void HeroPackages()
    {
        ActrSource model, distant, clips;
        std::vector<HeroTexture> textures;
        heroMake(&model, &textures, 0);
        heroMake(&distant, &textures, 1);
        clips = actrAnimationSet(model);
        std::vector<GcpEntry> entries = {Actor("hero.act", model), Actor("hero_lod1.act", distant)};
        for (const HeroTexture& texture : textures) {
            std::vector<uint8_t> file;
            std::string error;
            EXPECT_TRUE(texBuild(texture.source, &file, &error)) << error;
            entries.push_back({texture.entry, {bFourCC("TEXR")}, file});
        }
        AddPackage("hero", entries);
        AddPackage("heroanims", {Actor("hero_anims.act", clips)});
        Publish(PackageSource::Master);
        bounds = {{model.bounds[0], model.bounds[2], model.bounds[4], 1.0f},
                  {model.bounds[1], model.bounds[3], model.bounds[5], 1.0f}};
    }

    // A camera of the context at the place, looking at the hero's middle.
    CFCamera* Camera(float x, float y, float z)
    {
        auto* camera = static_cast<CFCamera*>(feCreateClass("CFCamera"));
        const TBVector from = {x, y, z, 1.0f}, middle = {0.0f, 70.0f, 0.0f, 1.0f};
        camera->GetTransform()->SetLookAt(from, middle, 0.0f);
        camera->SetFov(55.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
        cameras->AddCamera(camera);
        camera->Release();
        return camera;
    }

    // The drawn frame's pixel at (x, y), red << 16 | green << 8 | blue.
    static uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

    // One frame as a mode runs it: the view, the context's update, the
    // hero's update, its visibility, its passes and the flip that shows and
    // dumps the frame. The cameras look at the hero's middle: the centre of
    // the frame shows his yellow skin, the corner the cleared background.
    void ShowFrame()
    {
        cameras->SetupView();
        cameras->fUpdate(1.0f);
        hero->Update(1.0f);
        cameras->SetupView();
        CFFrustum frustum;
        frustum.Setup(fCurrentCamera);
        hero->PreparePosition();
        hero->fInstance->visibility = uint16_t(frustum.TestBoundingBox(&bounds, hero->fTransform));
        bdClear(40, 48, 64, 128, 1.0f, 0, 0x1F);
        bdPushRenderState(BDRENDERSTATE_LIGHTING, 1, 0);   // the hero is lit, the clear is not
        hero->RenderSolidPass();
        hero->RenderCKeyPass();
        hero->RenderAlphaPass();
        bdPopRenderState(BDRENDERSTATE_LIGHTING);
        const uint32_t centre = Pixel(256, 224), corner = Pixel(2, 2);
        EXPECT_GT(centre >> 16, 120u) << "frame " << dumped.size() << std::hex << ": " << centre;
        EXPECT_LT(centre & 0xFF, (centre >> 16) / 2) << "frame " << dumped.size() << ": little blue in yellow";
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(corner >> shift & 0xFF), (0x283040 >> shift) & 0xFF, 4) << "frame " << dumped.size();
        fePackageHandler->fUpdate();
        bdFlip(40, 48, 64, 128, 1);
        dumped.push_back(VIGetRetraceCount());
    }

    void ExpectDumpedFrame(int frame, const char* stored)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        const std::filesystem::path dumped = std::filesystem::path(dumps.path()) / "frames" / name;
        const std::filesystem::path expected = std::filesystem::path(GULPO_TEST_DATA_DIR) / "actors" / stored;
        int width = 0, height = 0, storedWidth = 0, storedHeight = 0;
        std::vector<uint8_t> pixels, reference;
        ASSERT_TRUE(plReadPNG(dumped.c_str(), &width, &height, &pixels)) << dumped;
        if (std::getenv("GULPO_UPDATE_PICTURES")) {
            std::filesystem::copy_file(dumped, expected, std::filesystem::copy_options::overwrite_existing);
            return;
        }
        ASSERT_TRUE(plReadPNG(expected.c_str(), &storedWidth, &storedHeight, &reference)) << expected;
        ASSERT_EQ(width, storedWidth);
        ASSERT_EQ(height, storedHeight);
        int worst = 0, bad = 0;
        for (size_t i = 0; i < pixels.size(); i++) {
            const int difference = std::abs(int(pixels[i]) - int(reference[i]));
            worst = std::max(worst, difference);
            bad += difference > 2;
        }
        EXPECT_EQ(bad, 0) << stored << ": worst difference " << worst;
    }
};

TEST_F(ActorScene, TheHeroWalksThroughABlendOfTwoCamerasAndResumesAfterItsSetReturns)
{
    hero = new ("File", 0, BALLOC_ENGINE) CFAnimatingActorResource(Crc("hero"), "hero.act", 4,
                                                                   FACTOR_OWNTRANSFORM | FACTOR_PENDING);
    hero->AddLevelOfDetail("hero.act", 0.0f);
    hero->AddLevelOfDetail("hero_lod1.act", 550.0f);
    hero->SetAnimationResource(Crc("heroanims"), "hero_anims.act", 1);
    Register(hero);
    // Seen from behind and a little to the side: he faces -z, turned half round and half a radian more.
    hero->fTransform->SetOrientation_YXZ(0.0f, 3.1415927f - 0.5f, 0.0f);
    Load("hero");
    Load("heroanims");
    ASSERT_NE(hero->fInstance, nullptr);
    ASSERT_TRUE(hero->GetAnimationResource()->fIsLoaded());
    ASSERT_EQ(hero->PlayAnim(bkStringCRC("walk", 0), FANIMLOOP_LOOP, 0, 0.0f, 1.0f, 0.0f, nullptr), 1);
    cameras->SetActiveCamera(near, FCHANGE_NONE, 0.0f);
    ShowFrame();
    EXPECT_EQ(hero->fCurrentLevel, 0);
    cameras->SetActiveCamera(far, FCHANGE_EASEINOUT, 1.0f);
    for (int frame = 1; frame <= 30; frame++)
        ShowFrame();
    EXPECT_EQ(hero->fCurrentLevel, 0) << "halfway the camera is still near enough";
    for (int frame = 31; frame <= 61; frame++)
        ShowFrame();
    EXPECT_EQ(hero->fCurrentLevel, 1) << "at the far camera, the far level";
    EXPECT_FALSE(far->fIsBlending());

    // The set goes and comes back: the walk goes on from where it was.
    const int32_t reached = Current(hero)->frame;
    Unload("heroanims");
    EXPECT_EQ(Current(hero), nullptr);
    Load("heroanims");
    ASSERT_NE(Current(hero), nullptr);
    EXPECT_EQ(Current(hero)->segment->crc, bkStringCRC("walk", 0));
    EXPECT_NEAR(Current(hero)->frame, reached, 1);
    for (int frame = 62; frame <= 70; frame++)
        ShowFrame();
    plVideoReset();   // the dumps are all written
    for (auto [frame, stored] : {std::pair{0, "scene_near.png"}, std::pair{30, "scene_blend.png"},
                                 std::pair{61, "scene_far.png"}, std::pair{70, "scene_resumed.png"}})
        ExpectDumpedFrame(int(dumped[size_t(frame)]), stored);
}

}   // namespace
