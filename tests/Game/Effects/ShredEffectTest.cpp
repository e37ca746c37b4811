// The shred: its alpha-test references at both ends of the burn, a burn of
// no length, and a dying prop drawn through it that never comes back in.
#include <gtest/gtest.h>

#include "Effects/CShredEffect.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bDisplay/bRenderState.h"

namespace {

// A dying prop that draws itself through its shred while the shred is ready, counting its own draws.
class CShreddedProp : public CPropObjectBase {
public:
    void Render_Midground(TFRoomViewInfo* view) override
    {
        midground++;
        if (shred && shred->m_ready)
            shred->Render(this, view, deathTime);
    }
    void Render_Foreground(TFRoomViewInfo*) override
    {
        foreground++;
        blendPassSeen = shred ? shred->m_blendPass : -1;
    }
    CShredEffect* shred = nullptr;
    float deathTime = 0.0f;
    int midground = 0, foreground = 0, blendPassSeen = -1;
};

struct ShredEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        LoadLevel({});
        settings.fOverlayTime = 0.5f;
        settings.fFadeTime = 1.1f;
        node = new ("File", 0, BALLOC_GAME) CShredEffect;
        node->fEntityClass = &settings;
        node->PostLoadFixup(level, 0);
    }
    void TearDown() override
    {
        node->fEntityClass = nullptr;
        delete node;
        ParticleTest::TearDown();
    }
    CECShredEffect settings;
    CShredEffect* node = nullptr;
    CShredEffect& shred() { return *node; }
};

TEST_F(ShredEffect, TheReferencesAtBothEndsOfTheBurn)
{
    EXPECT_FLOAT_EQ(shred().m_totalTime, 1.6f);
    const struct {
        float t;
        int ember, ash;
    } cases[] = {
        {0.5f, 127, 117},         // 275 clamped to 255, and 20 below it: 235
        {0.5f + 0.55f, 68, 58},   // half way: 137 and 117
        {1.6f, 0, 0},             // 0, and -20 clamped to 0
        {5.0f, 0, 0},             // past the end
    };
    for (const auto& c : cases) {
        int ember = -1, ash = -1;
        shred().BurnReferences(c.t, &ember, &ash);
        EXPECT_EQ(ember, c.ember) << c.t;
        EXPECT_EQ(ash, c.ash) << c.t;
    }
    // A burn of no length is over at once.
    settings.fFadeTime = 0.0f;
    int ember = -1, ash = -1;
    shred().BurnReferences(0.5f, &ember, &ash);
    EXPECT_EQ(ember, 0);
    EXPECT_EQ(ash, 0);
}

TEST_F(ShredEffect, ADyingPropDrawnThroughItNeverComesBackIn)
{
    auto* prop = new ("File", 0, BALLOC_GAME) CShreddedProp;
    prop->shred = node;
    // The blend pass: the prop once in the midground, once in the foreground in the blend pass.
    prop->deathTime = 0.25f;
    prop->Render_Midground(nullptr);
    EXPECT_EQ(prop->midground, 2);
    EXPECT_EQ(prop->foreground, 1);
    EXPECT_EQ(prop->blendPassSeen, 1);
    EXPECT_EQ(shred().m_ready, 1);
    EXPECT_EQ(shred().m_blendPass, 0);
    // The burn: the ember and ash passes, each a midground draw; the alpha test ends off.
    prop->midground = prop->foreground = 0;
    prop->deathTime = 1.0f;
    prop->Render_Midground(nullptr);
    EXPECT_EQ(prop->midground, 3);
    EXPECT_EQ(prop->foreground, 0);
    EXPECT_EQ(shred().m_ready, 1);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHATEST].value, 7u);
    delete prop;
}

}   // namespace
