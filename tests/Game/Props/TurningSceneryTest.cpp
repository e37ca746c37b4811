// The turning backdrop and the rotating sky box through one table of
// spells (an 8 s turn, the one-update rest, turning round, the endless rest,
// no repeat), the backdrop kept on the camera even when stopped, the small
// sky box tripled, the sky box's render states as its actor sees them while
// it draws, and the default hint prop: invisible, not spinning, at rest,
// with no effects to follow without an effect manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Framework/Util/UtilMaths.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropSimpleRotatingPlatform.h"
#include "Props/MovedTransform.h"
#include "Props/CPropSimpleRotatingSkybox.h"
#include "Props/CProphint.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kRightAngle = BM_PI / 2.0f;

struct TurningScenery : LevelWorldTest {
    std::vector<CFWorldNode*> nodes;

    void TearDown() override
    {
        for (CFWorldNode* node : nodes)
            delete node;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        LevelWorldTest::TearDown();
    }
    template <class Class> static Class* Rotation(float rest, int reverse, int repeat, uint32_t axis = 1)
    {
        auto* ec = new ("File", 0, BALLOC_GAME) Class;
        ec->InitEntityClass();
        ec->fSpeed = 90.0f;
        ec->fTurnTime = 8.0f;
        ec->fRestTime = rest;
        ec->fReverse = uint8_t(reverse);
        ec->fRepeat = uint8_t(repeat);
        ec->fAxis = axis;
        return ec;
    }
    // The prop of the class on a transform at the origin, through both fix-up passes.
    template <class Prop> Prop* Place(CFEntityClass* ec, float radius = 100.0f, float scale = 1.0f)
    {
        auto* prop = new ("File", 0, BALLOC_GAME) Prop;
        nodes.push_back(prop);
        prop->fEntityClass = ec;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
        transform->fScale[0] = transform->fScale[1] = transform->fScale[2] = scale;
        prop->SetTransform(transform);
        transform->Release();
        prop->fBoundingRadius = radius;
        prop->PostLoadFixup(level, 0);
        prop->PostLoadFixup(level, fLastFixupPassNumber);
        return prop;
    }
    template <class Prop> static void Run(Prop* prop, int updates, float dt = 0.5f)
    {
        CFSystem::deltaTSeconds = dt;
        for (int i = 0; i < updates; i++)
            prop->Update();
    }
};

// What each turner shows after 16, 17 and 18 half-second updates of a 90-degree-a-second, 8 s spell.
struct Spell {
    const char* name;
    float rest;
    int reverse, repeat;
    int phaseAfterRest;     // after the 18th update
    float angleAfterRest;   // radians
    float timerAfterRest;
};
constexpr Spell kSpells[] = {
    {"rest of 0: one update, then on", 0.0f, 0, 1, SIMPLETURN_TURNING, kRightAngle, 7.0f},
    {"turning round after the rest", 0.0f, 1, 1, SIMPLETURN_TURNING, -kRightAngle, 7.0f},
    {"a negative rest never ends", -1.0f, 0, 1, SIMPLETURN_RESTING, 0.0f, SIMPLETURN_ENDLESS_REST},
    {"no repeat: stopped", 0.0f, 0, 0, SIMPLETURN_STOPPED, 0.0f, 7.0f},
};

template <class Prop> void CheckSpell(Prop* prop, const Spell& s, float& angle, float& timer, int32_t& phase)
{
    TurningScenery::Run(prop, 16);
    EXPECT_EQ(phase, SIMPLETURN_TURNING) << s.name << ": still turning after 8 s";
    EXPECT_NEAR(Aabs(angle), 0.0f, 1e-4f) << s.name << ": four right angles, wrapped";
    TurningScenery::Run(prop, 1);
    EXPECT_EQ(phase, SIMPLETURN_RESTING) << s.name;
    TurningScenery::Run(prop, 1);
    EXPECT_EQ(phase, s.phaseAfterRest) << s.name;
    EXPECT_NEAR(Aabs(angle), s.angleAfterRest, 1e-4f) << s.name << ": the overshoot into the new spell";
    EXPECT_FLOAT_EQ(timer, s.timerAfterRest) << s.name;
    if (s.phaseAfterRest != SIMPLETURN_TURNING) {
        const float held = angle;
        TurningScenery::Run(prop, 40);
        EXPECT_EQ(phase, s.phaseAfterRest) << s.name << ": for good";
        EXPECT_EQ(angle, held) << s.name;
    }
}

TEST_F(TurningScenery, BothTurnersRunTheirSpellsAlike)
{
    for (const Spell& s : kSpells) {
        auto* backdrop =
            Place<CPropSimpleRotatingPlatform>(Rotation<CECSimpleRotatingObject>(s.rest, s.reverse, s.repeat));
        CheckSpell(backdrop, s, backdrop->m_angle, backdrop->m_timer, backdrop->m_state);
        auto* sky = Place<CPropSimpleRotatingSkybox>(Rotation<CECSimpleRotatingSkybox>(s.rest, s.reverse, s.repeat));
        CheckSpell(sky, s, sky->m_angle, sky->m_phaseTimer, sky->m_phase);
        EXPECT_EQ(sky->m_direction, backdrop->m_reversed) << s.name;
    }
}

TEST_F(TurningScenery, ThePoseIsTheTurnOnTheLoadedRotationAboutTheAxis)
{
    // Axis 0 turns about x; an axis outside 0 to 2 turns about y.
    const struct {
        uint32_t axis;
        int component;
    } cases[] = {{0, 0}, {2, 2}, {7, 1}};
    for (const auto& c : cases) {
        auto* backdrop = Place<CPropSimpleRotatingPlatform>(Rotation<CECSimpleRotatingObject>(0.0f, 0, 1, c.axis));
        Run(backdrop, 1);   // half a second: an angle of pi/4, a quaternion of half that
        const float* q = MovedTransform(backdrop)->fOrientation;
        EXPECT_NEAR(std::fabs(q[c.component]), std::sin(BM_PI / 8.0f), 1e-5f) << c.axis;
        EXPECT_NEAR(q[3], std::cos(BM_PI / 8.0f), 1e-5f) << c.axis;
        EXPECT_NEAR(backdrop->m_spin[c.component], kRightAngle, 1e-6f) << c.axis;
    }
}

TEST_F(TurningScenery, TheBackdropStaysOnTheCameraEvenWhenStopped)
{
    auto* backdrop = Place<CPropSimpleRotatingPlatform>(Rotation<CECSimpleRotatingObject>(0.0f, 0, 0));
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    const float at[3] = {120.0f, -40.0f, 900.0f};
    auto* view = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
    camera.fTransform = view;
    fCurrentCamera = &camera;
    Run(backdrop, 20);
    ASSERT_EQ(backdrop->m_state, SIMPLETURN_STOPPED);
    view->SetPosition(-300.0f, 5.0f, 7.0f);
    Run(backdrop, 1);
    EXPECT_EQ(MovedTransform(backdrop)->fPosition[0], -300.0f);
    EXPECT_EQ(MovedTransform(backdrop)->fPosition[2], 7.0f);
    fCurrentCamera = nullptr;
    camera.fTransform = nullptr;
    view->Release();
}

TEST_F(TurningScenery, ASmallSkyBoxIsDrawnThreeTimesLarger)
{
    // Radius times x scale: 5 x 2 = 10 is below 30 and tripled; 20 x 2 = 40 is not.
    auto* small = Place<CPropSimpleRotatingSkybox>(Rotation<CECSimpleRotatingSkybox>(0.0f, 0, 1), 5.0f, 2.0f);
    auto* large = Place<CPropSimpleRotatingSkybox>(Rotation<CECSimpleRotatingSkybox>(0.0f, 0, 1), 20.0f, 2.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(small->fTransform->fScale[i], 6.0f);
        EXPECT_FLOAT_EQ(large->fTransform->fScale[i], 2.0f);
    }
    EXPECT_NE(small->fTransform->fFlags & FTRANSFORM_SCALED, 0u);
    EXPECT_EQ(large->fTransform->fFlags & FTRANSFORM_SCALED, 0u);
    EXPECT_EQ(small->fPollingFlags & FNODEPOLL_TESTVISIBILITY, 0u) << "always counted visible";
    EXPECT_NE(small->fPollingFlags & FNODEPOLL_VISIBLE, 0u);
    char record[8];
    char* cursor = record;
    EXPECT_EQ(small->SaveNode(&cursor), 1);
    EXPECT_EQ(cursor, record) << "the record is empty";
}

// An actor that records the render states and locks each of its passes draws under, and where it stands.
class StateRecordingActor : public CFActorResource {
public:
    struct Draw {
        uint32_t zCompare, zWrite, blendMode, alphaBlend, alphaTest;
        int zCompareLocks, zWriteLocks;
        float x;
    };
    StateRecordingActor() : CFActorResource(0u, "sky", 0, 0)
    {
        fActorFlags |= FACTOR_SOLIDPASS | FACTOR_ALPHAPASS | FACTOR_NODESPREPARED;
        for (int axis = 0; axis < 3; axis++)
            shape.bounds[2 * axis] = -10.0f, shape.bounds[2 * axis + 1] = 10.0f;
        instance.actor = &shape;
        std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
        fInstance = &instance;
    }
    ~StateRecordingActor() override { fInstance = nullptr; }
    void fRenderSolid() override { Note(); }
    void fRenderAlpha() override { Note(); }
    void Note()
    {
        const auto& now = bRenderState.current;
        draws.push_back({now[BDRENDERSTATE_ZCOMPARE].value, now[BDRENDERSTATE_ZWRITE].value,
                         now[BDRENDERSTATE_BLENDMODE].value, now[BDRENDERSTATE_ALPHABLEND].value,
                         now[BDRENDERSTATE_ALPHATEST].value, bRenderState.lockCount[BDRENDERSTATE_ZCOMPARE],
                         bRenderState.lockCount[BDRENDERSTATE_ZWRITE], fInstance->objectMatrix[3][0]});
    }
    _TBActor shape = {};
    _TBActorInstance instance = {};
    std::vector<Draw> draws;
};

TEST_F(TurningScenery, TheSkyBoxDrawsAtTheViewWithTheDepthStatesLockedAndItsBlendMode)
{
    struct {
        const char* name;
        uint32_t classBlend;
        bool foreground;
        uint32_t blendMode, alphaBlend, alphaTest, alphaTestAfter;
    } cases[] = {
        // The midground goes through the engine's solid pass, which sets its own blending under the locked depth;
        // the foreground keeps the class's blend mode. The engine's alpha pass turns blending on again for the
        // opaque mode, which writes the source over all the same: its cut-out is the alpha test's.
        {"midground", BDBLEND_MODULATE, false, BDBLEND_NORMAL, 0, 3, 3},
        {"foreground, opaque", BDBLEND_OPAQUE, true, BDBLEND_OPAQUE, 1, 1, 7},
        {"foreground, modulated", BDBLEND_MODULATE, true, BDBLEND_MODULATE, 1, 3, 7},
    };
    for (const auto& c : cases) {
        auto* ec = Rotation<CECSimpleRotatingSkybox>(0.0f, 0, 1);
        ec->fBlendMode = c.classBlend;
        auto* sky = Place<CPropSimpleRotatingSkybox>(ec, 100.0f);
        StateRecordingActor actor;
        sky->fActorResource = &actor;
        bViewInfo.position[0] = 250.0f;
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, 3, 0);
        TFRoomViewInfo view = {};
        std::memcpy(view.inverseMatrix, bIdentityMatrix, sizeof(TBMatrix));
        if (c.foreground)
            sky->Render_Foreground(&view);
        else
            sky->Render_Midground(&view);
        sky->fActorResource = nullptr;
        ASSERT_EQ(actor.draws.size(), 1u) << c.name;
        const auto& d = actor.draws[0];
        // Depth compared with state 1 and not written, both locked against the engine's pass.
        EXPECT_EQ(d.zCompare, 1u) << c.name;
        EXPECT_EQ(d.zWrite, 0u) << c.name;
        EXPECT_EQ(d.zCompareLocks, 1) << c.name;
        EXPECT_EQ(d.zWriteLocks, 1) << c.name;
        EXPECT_EQ(d.blendMode, c.blendMode) << c.name;
        EXPECT_EQ(d.alphaBlend, c.alphaBlend) << c.name;
        EXPECT_EQ(d.alphaTest, c.alphaTest) << c.name;
        EXPECT_EQ(MovedTransform(sky)->fPosition[0], 250.0f) << c.name << ": centred on the view";
        // Afterwards the depth states are unlocked and back as they were.
        EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_ZCOMPARE], 0) << c.name;
        EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_ZWRITE], 0) << c.name;
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZCOMPARE].value, 2u) << c.name;
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, 1u) << c.name;
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHATEST].value, c.alphaTestAfter) << c.name;
    }
    bViewInfo.position[0] = 0.0f;
}

TEST_F(TurningScenery, TheDefaultHintPropIsInvisibleStillAndAtRest)
{
    auto* ec = new ("File", 0, BALLOC_GAME) CECHintProp;
    ec->InitEntityClass();
    auto* hint = new ("File", 0, BALLOC_GAME) CProphint;
    nodes.push_back(hint);
    hint->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0, "marker", 0, 0);
    hint->fActorResource->fAlpha = 1.0f;
    hint->fEntityClass = ec;
    const float at[3] = {10.0f, 200.0f, -30.0f};
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
    hint->SetTransform(transform);
    transform->Release();
    hint->PostLoadFixup(level, 0);
    hint->PostLoadFixup(level, fLastFixupPassNumber);
    EXPECT_EQ(hint->fActorResource->fAlpha, 0.0f) << "opacity 0 by default";
    EXPECT_FLOAT_EQ(hint->fTransform->fScale[1], 1.0f);
    EXPECT_NE(hint->fTransform->fFlags & FTRANSFORM_SCALED, 0u);
    Run(hint, 30);
    EXPECT_EQ(hint->m_spinAngle, 0.0f) << "spin speed 0";
    EXPECT_FLOAT_EQ(MovedTransform(hint)->fPosition[1], 200.0f) << "sin 0: at rest";

    // With a spin speed it bobs by 25 x the sine of its angle.
    ec->fSpinSpeed = 1.0f;
    Run(hint, 1, 0.5f);
    Run(hint, 1, 0.5f);
    EXPECT_NEAR(hint->m_spinAngle, 1.0f, 1e-6f);
    EXPECT_NEAR(MovedTransform(hint)->fPosition[1], 200.0f + 25.0f * std::sin(0.5f), 1e-4f);
    hint->ShowNode(0);
    EXPECT_EQ(hint->fFlags & FWORLDNODE_SHOWN, 0u);
}

}   // namespace
