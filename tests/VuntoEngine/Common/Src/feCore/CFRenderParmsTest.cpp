// Render parameters: the modes applied to an instance, folding an
// environment map into the normal pass, pass counts, texture references and
// the once-a-frame texture refresh, and the validation handle.
#include <functional>

#include "bDisplay/bDisplay.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCoreTestEnv.h"

namespace {

// Each test gets a fresh record holding a single reference, and TearDown expects its release to be
// the last, so a reference left over on the record fails the test. Textures made by the helper
// belong to the test: the record adds its own reference, and the test drops the first one itself.
struct RenderParms : feCoreTestEnv {
    CFRenderParms* parms = nullptr;
    _TBActorInstance instance{};

    void SetUp() override
    {
        feCoreTestEnv::SetUp();
        parms = new ("File", 0, BALLOC_ENGINE) CFRenderParms;
    }

    void TearDown() override
    {
        if (parms) {
            EXPECT_EQ(parms->Release(), 0u);
        }
        feCoreTestEnv::TearDown();
    }

    // A texture client that is not registered: only its reference count and picture matter here.
    static CFTextureResource* Texture(uintptr_t picture)
    {
        auto* texture = new ("File", 0, BALLOC_ENGINE) CFTextureResource(0, "env.tex");
        // The address is made up. These tests only compare it, so no picture has to exist behind
        // it.
        texture->fTexture = reinterpret_cast<_TBTexture*>(picture);
        return texture;
    }
};

TEST_F(RenderParms, AFreshRecordDrawsPassZeroNormally)
{
    // A stale mode is put in first, to show that preparing also clears the passes the record does
    // not use.
    instance.renderMode[1] = BACTRENDERMODE_SHELL;
    parms->PrepareRenderModes(&instance);
    EXPECT_EQ(instance.renderMode[0], BACTRENDERMODE_NORMAL);
    // The instance gets a pointer into the record, not a copy of the block, so the record has to
    // outlive the instance's use of it.
    EXPECT_EQ(instance.renderParams[0], &parms->fBlocks[0]);
    EXPECT_EQ(instance.renderMode[1], BACTRENDERMODE_NONE);
    EXPECT_EQ(instance.renderParams[1], nullptr);
    EXPECT_EQ(instance.renderMode[2], BACTRENDERMODE_NONE);
    EXPECT_EQ(parms->fPassesInUse, 1);
}

TEST_F(RenderParms, AMapOtherThanBlendTwoFoldsIntoOnePass)
{
    CFTextureResource* texture = Texture(0x1000);
    // The map is asked for on pass 1, but with blend 1 it moves to pass 0 and leaves pass 1 empty.
    parms->SetRenderMode_EnvironmentMap(1, texture, 1, 127, 0, 1);
    EXPECT_EQ(parms->fPassesInUse, 1);
    EXPECT_EQ(parms->fModes[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(parms->fModes[1], BACTRENDERMODE_NONE);
    const _TBActRenderMode_EnvironmentMap& map = parms->fBlocks[0].environmentMap;
    EXPECT_EQ(map.blend, 1);
    EXPECT_EQ(map.alpha, 127);
    EXPECT_EQ(map.stage, 1);
    // The flag 1 that was passed in, plus the bit of value 4 that folding adds.
    EXPECT_EQ(map.flags, 5);
    EXPECT_EQ(parms->fTextures[0], texture) << "the reference moved with the block";
    EXPECT_EQ(parms->fTextures[1], nullptr);
    EXPECT_EQ(parms->fTexturesHeld, 1);
    // One reference is the test's and one the record's; moving the block takes no further one.
    EXPECT_EQ(texture->fRefCount, 2);
    parms->PrepareRenderModes(&instance);
    EXPECT_EQ(instance.renderMode[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(instance.renderMode[1], BACTRENDERMODE_NONE);
    texture->Release();
}

TEST_F(RenderParms, BlendTwoKeepsTwoPassesWithASolidTexturePassZero)
{
    // The flags decide what pass 0 draws under the map, and any flag that is set also puts the map
    // on stage 1.
    const struct {
        int flags;
        EBActRenderMode first;
    } cases[] = {{1, BACTRENDERMODE_SOLIDTEXTUREANDVERTEX}, {2, BACTRENDERMODE_SOLIDTEXTURE}, {0, BACTRENDERMODE_NORMAL}};
    for (const auto& c : cases) {
        // A new record for each case keeps the pass 0 mode of the case before from showing
        // through.
        CFRenderParms* record = new ("File", 0, BALLOC_ENGINE) CFRenderParms;
        CFTextureResource* texture = Texture(0x2000);
        record->SetRenderMode_EnvironmentMap(1, texture, 2, 64, 0, c.flags);
        EXPECT_EQ(record->fPassesInUse, 2) << c.flags;
        EXPECT_EQ(record->fModes[0], c.first) << c.flags;
        EXPECT_EQ(record->fModes[1], BACTRENDERMODE_ENVIRONMENT);
        EXPECT_EQ(record->fBlocks[1].environmentMap.stage, c.flags ? 1 : 0);
        EXPECT_EQ(record->fBlocks[1].environmentMap.flags, c.flags) << "no stage-combining bit";
        record->Release();
        EXPECT_EQ(texture->fRefCount, 1) << "released with the record";
        texture->Release();
    }
}

TEST_F(RenderParms, PassCountsFollowTheHighestPassInUse)
{
    const float vector[4] = {0, 1, 0, 0};
    parms->SetRenderMode_AlphaEdge(2, 10, 120, 2, vector);
    // The count is the highest pass in use plus one, so pass 2 gives 3 although pass 1 is empty.
    EXPECT_EQ(parms->fPassesInUse, 3);
    EXPECT_EQ(parms->fBlocks[2].alphaEdge.centreAlpha, 120);
    EXPECT_EQ(parms->fBlocks[2].alphaEdge.vector[1], 1.0f);
    parms->SetRenderMode_Normal(1);
    parms->SetRenderMode_None(1);
    EXPECT_EQ(parms->fPassesInUse, 3) << "passes 0 and 2 are still in use";
    parms->SetRenderMode_None(2);
    // With pass 2 gone the count drops past the empty pass 1 straight to pass 0.
    EXPECT_EQ(parms->fPassesInUse, 1);
    parms->SetRenderMode_None(0);
    EXPECT_EQ(parms->fPassesInUse, 0);
    parms->PrepareRenderModes(&instance);
    EXPECT_EQ(instance.renderMode[0], BACTRENDERMODE_NONE);
}

TEST_F(RenderParms, ANewMapOnAPassLetsTheOldTextureGo)
{
    CFTextureResource* first = Texture(0x1000);
    CFTextureResource* second = Texture(0x2000);
    // Blend 2 is not folded, so both maps land on pass 2 and the second replaces the first.
    parms->SetRenderMode_EnvironmentMap(2, first, 2, 64, 1, 0);
    parms->SetRenderMode_EnvironmentMap(2, second, 2, 64, 1, 0);
    EXPECT_EQ(parms->fTexturesHeld, 1);
    EXPECT_EQ(first->fRefCount, 1);
    EXPECT_EQ(second->fRefCount, 2);
    first->Release();
    second->Release();
}

TEST_F(RenderParms, TexturePointersAreRefreshedOnceAFrame)
{
    CFTextureResource* texture = Texture(0x1000);
    parms->SetRenderMode_EnvironmentMap(1, texture, 1, 127, 0, 1);
    parms->UpdateTexturePtrs();
    EXPECT_EQ(parms->fBlocks[0].environmentMap.texture, reinterpret_cast<_TBTexture*>(0x1000))
        << "a new texture is written at once";
    texture->fTexture = reinterpret_cast<_TBTexture*>(0x3000);   // reloaded
    parms->UpdateTexturePtrs();
    EXPECT_EQ(parms->fBlocks[0].environmentMap.texture, reinterpret_cast<_TBTexture*>(0x1000)) << "same frame";
    // The flip count tells one frame from the next. Moving it on lets the refresh run again, and
    // it is put back below because it is a global that outlives the test.
    bFlipCount++;
    parms->UpdateTexturePtrs();
    EXPECT_EQ(parms->fBlocks[0].environmentMap.texture, reinterpret_cast<_TBTexture*>(0x3000));
    bFlipCount--;
    texture->Release();
}

TEST_F(RenderParms, EveryModeChangeRenewsTheHandle)
{
    const float vector[4] = {};
    CFTextureResource* texture = Texture(0x1000);
    const std::function<void()> changes[] = {
        [&] { parms->SetRenderMode_None(1); },
        [&] { parms->SetRenderMode_Normal(1); },
        [&] { parms->SetRenderMode_ZOnly(1); },
        [&] { parms->SetRenderMode_AlphaEdge(1, 0, 0, 0, vector); },
        [&] { parms->SetRenderMode_EnvironmentMap(2, texture, 2, 0, 0, 0); },
    };
    for (size_t i = 0; i < std::size(changes); i++) {
        TFValidationHandle copy;
        // A new copy does not match yet. This call brings it up to date, so that only the change
        // that follows can make it differ.
        parms->fValidationHandle.CheckValid(copy);
        changes[i]();
        EXPECT_FALSE(parms->fValidationHandle.CheckValid(copy)) << "change " << i;
    }
    // The last change went to pass 2 with blend 2, so it left the alpha edge on pass 1 alone.
    EXPECT_EQ(parms->fModes[1], BACTRENDERMODE_ALPHAEDGE);
    texture->Release();
}

TEST_F(RenderParms, PassesOutsideTheRecordAreRefused)
{
    TFValidationHandle copy;
    parms->fValidationHandle.CheckValid(copy);
    // Passes run from 0 to 2, so 3 is the first one past the end. A refused call leaves both the
    // handle and the pass count as they were.
    parms->SetRenderMode_Normal(3);
    parms->SetRenderMode_ZOnly(-1);
    parms->SetRenderMode_None(7);
    EXPECT_TRUE(parms->fValidationHandle.CheckValid(copy));
    EXPECT_EQ(parms->fPassesInUse, 1);
    EXPECT_NE(log.find("pass 3 refused"), std::string::npos) << log;
}

}   // namespace
