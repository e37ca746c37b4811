// The drift: the ring's size worked from the knots' widths, releases,
// travel and the stopping finish, the colours converted once into the node
// whatever shares the class, knots too small on screen breaking the
// ribbons, the mist alone without ribbons, and malformed splines refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Effects/CDriftEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

constexpr float kDriftZ = 3000.0f;

struct Drift : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CDriftEffect", NodeFactory_CDriftEffect);
        bHoldRand = 99;
    }
    // A spline along x of 1000-long linear segments, knot i with width
    // widths[i] (any below 0: no knot has a class); `shuffled` joins the
    // second segment to the wrong knots.
    static WsNodeRecord Spline(const std::vector<float>& widths, bool shuffled = false)
    {
        WsSpline spline;
        spline.length = 1000.0f * float(widths.size() - 1);
        // A width below 0 writes a spline whose knots have no classes at all.
        const bool classless = std::any_of(widths.begin(), widths.end(), [](float w) { return w < 0.0f; });
        if (!classless) {
            spline.knotClass = ClassRecord("DriftSplineKnot", {}, 0);
            spline.knotClass->kind = 1;
        }
        for (size_t i = 0; i < widths.size(); i++) {
            WsKnot knot;
            knot.position[0] = -1500.0f + 1000.0f * float(i);
            knot.position[2] = kDriftZ;
            if (!classless) {
                const WsEntityClass own = ClassRecord("DriftSplineKnot", {{"fMistRadius", double(widths[i])}}, 1);
                knot.entityClass = WsElementClass{own.nodeClassCrc, own.signature, own.fields};
            }
            spline.knots.push_back(knot);
        }
        for (size_t i = 0; i + 1 < widths.size(); i++) {
            WsSegment segment;
            segment.start = int32_t(i);
            segment.end = int32_t(i + 1);
            if (shuffled && i == 1)
                segment.start = 0;
            segment.controlA[0] = 1000.0f;
            segment.length = 1000.0f;
            spline.segments.push_back(segment);
        }
        WsTokens data;
        wsSpline(&data, spline);
        return NodeRecord("spline", "Path", data);
    }
    static WsNodeRecord DriftRecord(const char* name, const WsValues& values, int kind = 1)
    {
        WsValues all = values;
        all.push_back({"fSpline", "Path"});
        WsNodeRecord record = Record(name, "CDriftEffect", "DriftEffect", all);
        record.entityClass = ClassRecord("DriftEffect", all, kind);
        return record;
    }
    CDriftEffect* Load(const std::vector<float>& widths, const WsValues& values = {}, bool shuffled = false)
    {
        LoadLevel({DriftRecord("Drift", values), Spline(widths, shuffled)});
        return dynamic_cast<CDriftEffect*>(Find("Drift"));
    }
    static void Run(CDriftEffect* drift, float seconds, int frames)
    {
        CFSystem::deltaTSeconds = seconds;
        for (int i = 0; i < frames; i++)
            drift->Update();
    }
};

TEST_F(Drift, TheRingFitsTheSplineAndReleasesTravelAtAQuarterOfTheWidth)
{
    CDriftEffect* drift = Load({400.0f, 200.0f, 300.0f, 400.0f});
    ASSERT_NE(drift, nullptr);
    ASSERT_NE(drift->m_pSpline, nullptr);
    EXPECT_EQ(drift->fEffectFlags & FEFFECT_LINGER, FEFFECT_LINGER);
    // 1000 / 75 + 1000 / 62.5 + 1000 / 87.5 = 40.76 s of travel: 16 releases, plus 2.
    EXPECT_EQ(drift->CountParticles(), 18);
    ASSERT_NE(drift->m_pParticles, nullptr);
    EXPECT_EQ(drift->m_pParticles->m_capacity, 18);
    EXPECT_EQ(std::string(drift->m_pParticles->m_name), "drift particles");
    EXPECT_FLOAT_EQ(drift->m_meanWidth, 325.0f);
    EXPECT_FLOAT_EQ(drift->m_splineLength, 3000.0f);
    ASSERT_EQ(drift->m_ribbonCount, 2);

    drift->m_pParticles->DiscardOldest(drift->m_pParticles->m_count);
    drift->m_releaseTimer = 0.05f;
    Run(drift, 0.1f, 1);
    ASSERT_EQ(drift->m_pParticles->m_count, 1);
    EXPECT_NEAR(drift->m_releaseTimer, 2.45f, 1e-5f);
    // Released at rest at the start; then at 0.25 x 400 = 100 a second less as the knot narrows.
    auto* puff = static_cast<CDriftEffect::SParticle*>(drift->m_pParticles->GetYoungest(0));
    EXPECT_FLOAT_EQ(puff->travelled, 0.0f);
    EXPECT_FLOAT_EQ(puff->speed, 100.0f);
    Run(drift, 1.0f, 1);
    EXPECT_FLOAT_EQ(puff->travelled, 100.0f);
    // At 100 along the first segment the width is 400 - 200 x 0.1 = 380.
    EXPECT_FLOAT_EQ(puff->speed, 95.0f);
    EXPECT_NEAR(puff->radius, 380.0f * puff->sizeFactor, 1e-3f);
    EXPECT_GE(puff->sizeFactor, 0.85f);
    EXPECT_LE(puff->sizeFactor, 1.15f);
    // The ribbons' offsets move with the mean width.
    const float offset = drift->m_pRibbons[0].offset[0];
    Run(drift, 0.1f, 1);
    EXPECT_NEAR(drift->m_pRibbons[0].offset[0] - offset, 0.1f * 1.73f * 325.0f * drift->m_pRibbons[0].speedFactor,
                1e-2f);
}

TEST_F(Drift, AStoppingDriftDrawsUntilItsLastPuffLeavesThenFinishesAndTheRingIsReused)
{
    CDriftEffect* drift = Load({400.0f, 400.0f});
    ASSERT_NE(drift, nullptr);
    // 1000 / 100 = 10 s: 4 releases, plus 2.
    ASSERT_EQ(drift->m_pParticles->m_capacity, 6);
    drift->EnableNode(1);
    drift->Reset();
    EXPECT_GT(drift->m_pParticles->m_count, 0) << "posed as if running";
    // A minute of releases never holds more than the ring.
    Run(drift, 0.5f, 120);
    EXPECT_LE(drift->m_pParticles->m_count, 6);
    EXPECT_GE(drift->m_pParticles->m_count, 4);
    drift->SwitchOff();
    int frames = 0;
    while (!(drift->fEffectFlags & FEFFECT_IDLE) && frames < 100) {
        EXPECT_GT(drift->m_pParticles->m_count, 0) << frames;
        Run(drift, 0.5f, 1);
        frames++;
    }
    EXPECT_EQ(drift->m_pParticles->m_count, 0);
    EXPECT_TRUE(drift->fEffectFlags & FEFFECT_IDLE);
    // The front puff is at most 10 s from the end.
    EXPECT_LE(frames, 21);
    EXPECT_GT(frames, 2);
}

TEST_F(Drift, TwoDriftsOnOneClassKeepTheirColoursConvertedOnce)
{
    const WsValues colours = {{"fMistColour1", {255, 200, 100, 255}}, {"fMistColour2", {128, 128, 128, 128}}};
    LoadLevel({DriftRecord("DriftA", colours, 2), DriftRecord("DriftB", colours, 2), Spline({300.0f, 300.0f})});
    auto* a = dynamic_cast<CDriftEffect*>(Find("DriftA"));
    auto* b = dynamic_cast<CDriftEffect*>(Find("DriftB"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->fEntityClass, b->fEntityClass);
    // Channel x alpha / 512: 255 x 255 >> 9 = 127, 200 -> 99, 100 -> 49; 128 x 128 >> 9 = 32.
    for (const CDriftEffect* drift : {a, b}) {
        EXPECT_EQ(drift->m_mistColourLow[0], 127);
        EXPECT_EQ(drift->m_mistColourLow[1], 99);
        EXPECT_EQ(drift->m_mistColourLow[2], 49);
        EXPECT_EQ(drift->m_mistColourHigh[0], 32);
    }
    const auto* settings = static_cast<const CECDriftEffect*>(a->fEntityClass);
    EXPECT_EQ(settings->fMistColour1[0], 255) << "the class is never written";
    EXPECT_EQ(settings->fMistColour2[0], 128);
    // Knot data is the node's: each keeps its own records.
    EXPECT_NE(a->m_pKnotViews, b->m_pKnotViews);
}

TEST_F(Drift, KnotsTooSmallOnScreenBreakTheRibbonsAndNoRibbonsDrawTheMistAlone)
{
    CDriftEffect* drift = Load({400.0f, 400.0f, 400.0f, 400.0f});
    ASSERT_NE(drift, nullptr);
    drift->CalculateVisibilityData();
    // 400 wide at about 3000 away: visible on screen, well above 0.04.
    EXPECT_EQ(drift->m_pKnotViews[1].visible, 1);
    EXPECT_GT(drift->m_pKnotViews[1].screenWidth, 0.04f);
    EXPECT_EQ(drift->m_pKnotViews[1].tintBias, -1);
    EXPECT_EQ(drift->m_firstVisibleSegment, 0);
    // Knots 1 and 2 unseen: segment 1 is skipped and the ribbon breaks there.
    drift->m_pKnotViews[1].visible = drift->m_pKnotViews[2].visible = 0;
    drift->m_firstVisibleSegment = 0;
    drift->m_lastVisibleSegment = 3;
    drift->m_endFadeLength = 325.0f;
    const int count = drift->CalculateRibbonPointMatricesSRAM();
    ASSERT_GT(count, 2);
    int breaks = 0;
    for (int i = 0; i < count; i++) {
        const auto& point = drift->m_pPoints[i];
        breaks += point.breakBefore;
        EXPECT_FALSE(point.distance > 1000.0f && point.distance < 2000.0f) << point.distance;
        if (point.breakBefore) {
            EXPECT_GE(point.distance, 2000.0f);
        }
    }
    EXPECT_EQ(breaks, 1);
    // The tint: looking level at the knot, 16384.
    EXPECT_EQ(drift->CalculateTintBias(&drift->m_pSpline->knots[1]), 16384);

    // Without ribbons only the mist is drawn.
    level->Free();
    drift = Load({400.0f, 400.0f}, {{"fRibbons", 0}});
    ASSERT_NE(drift, nullptr);
    EXPECT_EQ(drift->m_pRibbons, nullptr);
    drift->EnableNode(1);
    drift->Reset();
    Run(drift, 0.1f, 1);
    drift->CalculateVisibilityData();
    ASSERT_EQ(drift->m_firstVisibleSegment, 0);
    Scribble();
    drift->Render_Foreground(nullptr);
    EXPECT_GT(Written3D(), 0);
    EXPECT_EQ(Written3D() % 4, 0) << "quads only";
    EXPECT_EQ(drift->m_updated, 0);
}

TEST_F(Drift, AMalformedSplineIsRefusedDrawsNothingAndFinishesWhenStopped)
{
    struct Case {
        const char* what;
        std::vector<float> widths;
        bool shuffled;
    } cases[] = {
        {"segments not following their knots", {300.0f, 300.0f, 300.0f}, true},
        {"knots without a class", {300.0f, -1.0f, 300.0f}, false},
        {"a knot of no width", {300.0f, 0.0f, 300.0f}, false},
        {"a single knot", {300.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDriftEffect* drift = Load(c.widths, {}, c.shuffled);
        ASSERT_NE(drift, nullptr);
        EXPECT_EQ(drift->m_pSpline, nullptr);
        EXPECT_EQ(drift->m_pParticles, nullptr);
        EXPECT_NE(log.find("is arranged awkwardly"), std::string::npos);
        Run(drift, 0.5f, 3);
        EXPECT_EQ(drift->TestVisibility(nullptr, nullptr), 0);
        Scribble();
        drift->Render_Foreground(nullptr);
        EXPECT_EQ(Written3D(), 0);
        EXPECT_EQ(drift->CalculateBounds() >= 0, true);
        drift->SwitchOff();
        Run(drift, 0.1f, 1);
        EXPECT_TRUE(drift->fEffectFlags & FEFFECT_IDLE);
        level->Free();
        log.clear();
    }
    // No spline node at all: inert likewise.
    LoadLevel({Record("Drift", "CDriftEffect", "DriftEffect", {{"fSpline", "Nowhere"}})});
    auto* drift = dynamic_cast<CDriftEffect*>(Find("Drift"));
    ASSERT_NE(drift, nullptr);
    EXPECT_EQ(drift->m_pSpline, nullptr);
    Run(drift, 0.5f, 2);
}

}   // namespace
