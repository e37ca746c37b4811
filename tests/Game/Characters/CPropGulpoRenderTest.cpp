// The hero's look in the ledge fixture: the chrome tint's bind callback pass
// by pass with the chrome fields set by hand, the end of a tinted draw, and
// the specular modes of the skin and of the face's parts.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "Game/Characters/HeroWorld.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "feCore/CFRenderParms.h"

namespace {

struct HeroLook : HeroWorld {
    void TearDown() override
    {
        CPropGulpo::FinishedRenderingChromeTint();
        HeroWorld::TearDown();
    }
    static uint32_t State(int key) { return bRenderState.current[key].value; }
    static uint32_t Param(int key) { return bRenderState.current[key].param; }
    // The callback's answer and the pass counter after it.
    std::pair<int, int> Bind()
    {
        const int result = CPropGulpo::TextureSetCallback(nullptr, 0, gulpo);
        return {result, CPropGulpo::ms_chromeDrawPass};
    }
};

// Pass 1 draws through an alpha test on the tint's reference; pass 2 keeps
// the tint (0) with subtractive blending and no lighting; later binds draw.
TEST_F(HeroLook, TheChromeTintsPassesRunOnlyWithTheChromePillsFlash)
{
    gulpo->m_pillType = 1;
    gulpo->m_pillFlashOn = 1;
    gulpo->m_chromeTintAlpha = 40;
    gulpo->m_chromeTintAlphaRef = 25;
    CPropGulpo::ms_chromeDrawPass = 1;
    EXPECT_EQ(Bind(), std::make_pair(1, 2));
    EXPECT_EQ(State(BDRENDERSTATE_ALPHATEST), 4u);
    EXPECT_EQ(Param(BDRENDERSTATE_ALPHATEST), 25u);
    EXPECT_EQ(bGlobalActorAlphaScale, 40);
    EXPECT_EQ(Bind(), std::make_pair(0, 3));
    EXPECT_EQ(State(BDRENDERSTATE_ALPHATEST), 7u);
    EXPECT_EQ(State(BDRENDERSTATE_ALPHABLEND), 1u);
    EXPECT_EQ(State(BDRENDERSTATE_BLENDMODE), 3u);
    EXPECT_EQ(State(BDRENDERSTATE_LIGHTING), 0u);
    EXPECT_EQ(State(BDRENDERSTATE_STAGE0COLOUR), 0u);
    EXPECT_EQ(CPropGulpo::ms_renderedChromeTint, 1);
    EXPECT_EQ(Bind(), std::make_pair(1, 4));

    // The end of the draw: the alpha test off (and unlocked), opaque, blending off, stage 0's colour back.
    bdLockRenderState(BDRENDERSTATE_ALPHATEST);
    CPropGulpo::FinishedRenderingChromeTint();
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_ALPHATEST], 0);
    EXPECT_EQ(State(BDRENDERSTATE_ALPHATEST), 7u);
    EXPECT_EQ(State(BDRENDERSTATE_ALPHABLEND), 0u);
    EXPECT_EQ(State(BDRENDERSTATE_STAGE0COLOUR), 1u);
    EXPECT_EQ(bGlobalActorAlphaScale, 127);
    EXPECT_EQ(CPropGulpo::ms_chromeDrawPass, -1);
    EXPECT_EQ(CPropGulpo::ms_renderedChromeTint, 0);

    // Idle counter, another pill, the flash off: every bind draws, the counter stays.
    const struct {
        int pass, type, flash;
    } idle[] = {{-1, 1, 1}, {1, 4, 1}, {1, 1, 0}};
    for (const auto& c : idle) {
        CPropGulpo::ms_chromeDrawPass = c.pass;
        gulpo->m_pillType = c.type;
        gulpo->m_pillFlashOn = c.flash;
        EXPECT_EQ(Bind(), std::make_pair(1, c.pass)) << c.pass << " " << c.type << " " << c.flash;
    }
    gulpo->m_pillType = -1;
    gulpo->m_pillFlashOn = 0;
}

// The skin folds the map (blend 1, flag 1) into one pass; the face's parts
// with an instance take their own record (blend 6), so the skin's stays.
TEST_F(HeroLook, TheSkinAndTheFaceTakeTheirOwnSpecularModes)
{
    GiveFace();
    // An instance the modes can be written into (the fixture's lets go of it at the end).
    auto instance = std::make_unique<_TBActorInstance>();
    headActor->fInstance = instance.get();
    auto* mouth = new ("File", 0, BALLOC_GAME) CPropAttachment;
    mouth->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "mouth", 0, 0);
    face->m_pParts[GULPOPART_MOUTH] = mouth;
    if (!gulpo->m_pRenderParms)
        gulpo->m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;

    gulpo->SetSpecularEnvModes();
    gulpo->SetSpecularEnvModes();
    const CFRenderParms* skin = gulpo->m_pRenderParms;
    EXPECT_EQ(skin->fModes[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.blend, 1);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.alpha, 127);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.flags & 1, 1);
    const CFRenderParms* faceParms = headActor->fRenderParms;
    ASSERT_NE(faceParms, nullptr);
    EXPECT_NE(faceParms, skin);
    EXPECT_EQ(faceParms, gulpo->m_pFaceRenderParms) << "made once";
    EXPECT_EQ(faceParms->fBlocks[0].environmentMap.blend, 6);
    EXPECT_EQ(instance->renderMode[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(mouth->fActorResource->fRenderParms, nullptr) << "a part without an instance is left";

    // The parts stay with the static world when the hero goes; his record,
    // which holds his environment map, leaves them (it was read freed after his world).
    gulpo->PreShutdown(0);
    EXPECT_EQ(headActor->fRenderParms, nullptr);

    face->m_pParts[GULPOPART_MOUTH] = nullptr;
    delete mouth;
}

}   // namespace
