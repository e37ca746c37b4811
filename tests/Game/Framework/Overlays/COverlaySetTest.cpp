// Overlay sets and the manager: rings, draw order, blending, backdrops, echoes.
#include <string>
#include <vector>

#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "OverlayTestEnv.h"
#include "bDisplay/bView.h"

namespace {

// What the manager set up for each draw of a recording overlay.
struct DrawRecord {
    std::string name;
    float drawAlpha;
    // These are copied while Draw runs, because the manager gives the projection back before its
    // own Draw returns.
    uint32_t blend, blendMode, projection;
    float matrix[4][4];
};

// Shared by the recording overlays and filled in call order. It outlives a test, so SetUp empties
// it, and a test that compares a second draw on its own clears it first.
std::vector<DrawRecord> g_draws;

// Puts nothing on the display: Draw only takes a snapshot, so a test can check the state the
// manager prepared.
class CRecordingOverlay : public COverlay {
public:
    CRecordingOverlay(const char* name, float x = 0.0f) : m_name(name)
    {
        // White, opaque and 20 by 20 about (x, 0), with alpha blending on. A test that needs other
        // blending overwrites m_flags afterwards.
        Init(x, 0, 20, 20, 1, 1, 1, 1, OVERLAYFLAG_ALPHABLEND);
    }
    void Draw() override
    {
        // Filled by position, so the order here must match DrawRecord's fields. The last braces
        // zero the matrix until bdGetObjectMatrix writes it.
        DrawRecord record{m_name, m_drawAlpha, bRenderState.current[BDRENDERSTATE_ALPHABLEND].value,
                          bRenderState.current[BDRENDERSTATE_BLENDMODE].value, bViewInfo.projectionMode, {}};
        bdGetObjectMatrix(record.matrix);
        g_draws.push_back(record);
    }

    std::string m_name;
};

// The manager is made after the base fixture's SetUp and deleted before its TearDown. Tests delete
// by hand only what they have taken out of a set or the manager; the rest is still attached when
// the manager goes.
struct Sets : OverlayTest {
    void SetUp() override
    {
        OverlayTest::SetUp();
        g_draws.clear();
        manager = new ("File", 0, BALLOC_GAME) COverlayManager;
    }
    void TearDown() override
    {
        delete manager;
        OverlayTest::TearDown();
    }
    static CRecordingOverlay* Make(const char* name, float x = 0.0f)
    {
        return new ("File", 0, BALLOC_GAME) CRecordingOverlay(name, x);
    }
    // A set with OVERLAYSET_SHOWN both updates and draws. With OVERLAYSET_ACTIVE alone it is not
    // drawn, and with OVERLAYSET_VISIBLE alone it is not updated.
    static COverlaySet* MakeSet(const char* name, uint32_t flags = OVERLAYSET_SHOWN)
    {
        return new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, name, flags);
    }
    static std::vector<std::string> Drawn()
    {
        std::vector<std::string> names;
        for (const DrawRecord& record : g_draws)
            names.push_back(record.name);
        return names;
    }
    COverlayManager* manager = nullptr;
};

TEST_F(Sets, OverlaysDrawInRingOrderFirstOrLast)
{
    COverlaySet* set = MakeSet("order");
    manager->AddOverlaySet(set, 1);
    set->AddOverlay(Make("A"), 1);
    set->AddOverlay(Make("B"), 1);
    // The second argument picks the end of the ring: 1 appends and 0 goes in front, so A, B
    // becomes first, A, B.
    set->AddOverlay(Make("first"), 0);
    set->AddOverlay(Make("last"), 1);
    // A null overlay is accepted and adds nothing: five calls, four names drawn.
    set->AddOverlay(nullptr, 1);
    manager->Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"first", "A", "B", "last"}));
}

TEST_F(Sets, RemovingAnotherSetsOverlayChangesNothing)
{
    COverlaySet* one = MakeSet("one");
    COverlaySet* two = MakeSet("two");
    manager->AddOverlaySet(one, 1);
    manager->AddOverlaySet(two, 1);
    CRecordingOverlay* a = Make("a");
    one->AddOverlay(a, 1);
    // The overlay belongs to the other set, so this must leave its links alone; m_pRoot still
    // names the root of the set that holds it.
    two->RemoveOverlay(a);
    EXPECT_EQ(a->m_pRoot, one->m_pRoot);
    one->RemoveOverlay(a);
    EXPECT_EQ(a->m_pRoot, nullptr);
    // An overlay outside a set is a ring of one: m_pNext points to itself and is not null.
    EXPECT_EQ(a->m_pNext, a);
    manager->Draw();
    EXPECT_TRUE(g_draws.empty());
    delete a;
}

TEST_F(Sets, SetsDrawInTheOrderAddedAndTheFrontOneLast)
{
    COverlaySet* first = MakeSet("first");
    COverlaySet* second = MakeSet("second");
    COverlaySet* behind = MakeSet("behind");
    // Sets can be filled before the manager has them; the ring order test does it the other way
    // round.
    first->AddOverlay(Make("1"), 1);
    second->AddOverlay(Make("2"), 1);
    behind->AddOverlay(Make("0"), 1);
    manager->AddOverlaySet(first, 1);
    manager->AddOverlaySet(second, 1);
    // With 0 the set goes to the start of the drawing order, which puts it behind the others on
    // the picture.
    manager->AddOverlaySet(behind, 0);
    manager->Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "1", "2"}));
    g_draws.clear();
    // Front means nearest the viewer, so the set moves to the end of the drawing order: 0, 1, 2
    // becomes 0, 2, 1.
    manager->ForceSetToFront(first);
    manager->Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "2", "1"}));
    manager->RemoveOverlaySet(second);
    // Like a removed overlay, a removed set links to itself, and the test has to delete it.
    EXPECT_EQ(second->m_pNextSet, second);
    delete second;
}

TEST_F(Sets, WithNothingVisibleNoProjectionChanges)
{
    // Differs from the orthographic mode the manager draws with, so a mode left behind would show
    // in the checks below.
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    manager->Draw();
    // The set holds an overlay, so an empty record comes from the missing visible flag and not
    // from an empty ring.
    COverlaySet* hidden = MakeSet("hidden", OVERLAYSET_ACTIVE);
    hidden->AddOverlay(Make("x"), 1);
    manager->AddOverlaySet(hidden, 1);
    manager->Draw();
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(bViewInfo.projectionMode, uint32_t(BDPROJECTION_PERSPECTIVE));
    // Shown: drawn orthographic, and the projection is given back.
    hidden->m_flags = OVERLAYSET_SHOWN;
    manager->Draw();
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].projection, uint32_t(BDPROJECTION_ORTHO));
    EXPECT_EQ(bViewInfo.projectionMode, uint32_t(BDPROJECTION_PERSPECTIVE));
}

TEST_F(Sets, AVisibleInactiveSetDrawsFrozen)
{
    COverlaySet* set = MakeSet("frozen", OVERLAYSET_VISIBLE);
    CRecordingOverlay* moving = Make("moving");
    // 60 units over 60 frames make one unit per update, so a single update that gets through is
    // easy to see.
    moving->AlterTo(OVERLAYINFO_POSITION, 60, 0, 0, 0, 60, 0, 0, 0);
    set->AddOverlay(moving, 1);
    // Starts at 0 and heads for 1 in steps of 1/60.
    set->m_backdropAlpha.Init(0.0f, 1.0f, 1.0f / 60.0f);
    manager->AddOverlaySet(set, 1);
    for (int frame = 0; frame < 10; ++frame) {
        manager->Update();
        manager->Draw();
    }
    EXPECT_EQ(g_draws.size(), 10u);
    EXPECT_EQ(moving->m_info[OVERLAYINFO_POSITION].value[0], 0.0f);
    EXPECT_EQ(set->m_backdropAlpha.m_value, 0.0f);
    // The ten frozen updates must not count as elapsed time: the first live one gives 1, not 11,
    // and the backdrop makes its first step.
    set->m_flags = OVERLAYSET_SHOWN;
    manager->Update();
    EXPECT_FLOAT_EQ(moving->m_info[OVERLAYINFO_POSITION].value[0], 1.0f);
    EXPECT_FLOAT_EQ(set->m_backdropAlpha.m_value, 1.0f / 60.0f);
}

// The first match of subtractive, additive and alpha; opaque without one.
// The echo draws again at half alpha, blended, with its position only.
TEST_F(Sets, BlendingFollowsTheFlagsAndTheEchoDrawsTwice)
{
    COverlaySet* set = MakeSet("blend");
    manager->AddOverlaySet(set, 1);
    // Two rows carry a second blend flag that must lose, which pins the order of the tests. The
    // mode of the opaque row is not compared, because it has no effect with blending off.
    const struct {
        const char* name;
        uint32_t flags;
        uint32_t blend, mode;
    } cases[] = {
        {"opaque", 0, 0, BDBLEND_NORMAL},
        {"alpha", OVERLAYFLAG_ALPHABLEND, 1, BDBLEND_NORMAL},
        {"additive", OVERLAYFLAG_ADDITIVE | OVERLAYFLAG_ALPHABLEND, 1, BDBLEND_ADDITIVE},
        {"subtractive", OVERLAYFLAG_SUBTRACTIVE | OVERLAYFLAG_ADDITIVE, 1, BDBLEND_SUBTRACT},
    };
    for (const auto& c : cases) {
        CRecordingOverlay* overlay = Make(c.name);
        // Replaces the alpha blending set by the constructor, without which the opaque row would
        // come out blended.
        overlay->m_flags = c.flags;
        set->AddOverlay(overlay, 1);
    }
    CRecordingOverlay* echo = Make("echo", 40.0f);
    // Has no alpha blend flag, so the normal blending of its second draw can only come from the
    // echo. The scale below tells the two matrices apart.
    echo->m_flags = OVERLAYFLAG_ECHO | OVERLAYFLAG_ADDITIVE;
    echo->SetInfo(OVERLAYINFO_SCALE, 2, 2, 0, 0);
    set->AddOverlay(echo, 1);
    manager->Draw();
    // Four rows once each and the echo twice; the indices below depend on it.
    ASSERT_EQ(g_draws.size(), 6u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(g_draws[i].blend, cases[i].blend) << cases[i].name;
        if (cases[i].blend) {
            EXPECT_EQ(g_draws[i].blendMode, cases[i].mode) << cases[i].name;
        }
        EXPECT_EQ(g_draws[i].drawAlpha, 1.0f);
    }
    EXPECT_EQ(g_draws[4].blendMode, uint32_t(BDBLEND_ADDITIVE));
    EXPECT_EQ(g_draws[4].matrix[0][0], 2.0f);
    EXPECT_EQ(g_draws[5].name, "echo");
    EXPECT_EQ(g_draws[5].drawAlpha, 0.5f);
    EXPECT_EQ(g_draws[5].blend, 1u);
    EXPECT_EQ(g_draws[5].blendMode, uint32_t(BDBLEND_NORMAL));
    // The echo's matrix drops the scale of 2 seen in the first draw but keeps x at 40.
    EXPECT_EQ(g_draws[5].matrix[0][0], 1.0f);
    EXPECT_EQ(g_draws[5].matrix[3][0], 40.0f);
}

// Setting up an overlay again takes it out of its set, which goes on without it.
TEST_F(Sets, InitialisingAnOverlayInASetTakesItOut)
{
    COverlaySet* set = MakeSet("again");
    manager->AddOverlaySet(set, 1);
    CRecordingOverlay* a = Make("a");
    CRecordingOverlay* b = Make("b");
    set->AddOverlay(a, 1);
    set->AddOverlay(b, 1);
    a->Init(0, 0, 10, 10, 1, 1, 1, 1, OVERLAYFLAG_ALPHABLEND);
    EXPECT_EQ(a->m_pNext, a);
    EXPECT_EQ(a->m_pRoot, nullptr);
    // Both calls walk the ring, so it must have closed again around b. A link left to a, which now
    // points to itself, would trap the walk there.
    manager->Update();
    manager->Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"b"}));
    delete a;
}

TEST_F(Sets, NamesAreCutAndDefaulted)
{
    // The cut falls just after a space, so the 31 characters kept end in one.
    COverlaySet named(0.0f, "a name of more than thirty-one characters in all", 0);
    EXPECT_EQ(std::string(named.m_name), "a name of more than thirty-one ");
    EXPECT_EQ(std::string(named.m_name).size(), 31u);
    COverlaySet unnamed(0.0f, nullptr, 0);
    EXPECT_EQ(std::string(unnamed.m_name), "OverlaySet");
    // The set makes its own root, 50 wide and alpha blended, even when it has no name.
    EXPECT_EQ(unnamed.m_pRoot->m_halfWidth, 25.0f);
    EXPECT_EQ(unnamed.m_pRoot->m_flags, OVERLAYFLAG_ALPHABLEND);
}

// A set's backdrop over a frame cleared blue: at alpha 0.5 the display's
// alpha trunc(0.5 x 127) = 63, doubled to 126 of 255, keeps 129/255 of the
// blue; at 1/127 or less nothing is drawn; the overlays draw over it.
TEST_F(Sets, TheBackdropCoversThePicture)
{
    ClearTo(0, 0, 255);
    COverlaySet* faint = MakeSet("faint");
    // Exactly on the limit, where nothing may be drawn yet. Equal start and target with no step
    // hold the value, and the red below would show up if the backdrop were drawn.
    faint->m_backdropAlpha.Init(1.0f / 127.0f, 1.0f / 127.0f, 0.0f);
    faint->m_backdropColour[0] = 127;
    manager->AddOverlaySet(faint, 1);
    manager->Draw();
    ExpectPixel(10, 10, 0, 0, 255);

    COverlaySet* half = MakeSet("half");
    half->m_backdropAlpha.Init(0.5f, 0.5f, 0.0f);
    // Without a texture this is a plain quad in the middle of the picture, clear of the pixel at
    // (10, 10).
    half->AddOverlay(new ("File", 0, BALLOC_GAME)
                         CTextureOverlay(0, 0, 100, 100, nullptr, 1, 1, 1, 1, OVERLAYFLAG_ALPHABLEND, 0),
                     1);
    manager->AddOverlaySet(half, 1);
    manager->Draw();
    // Outside the quad only the backdrop counts, leaving 129. Inside, the quad covers 254/255 and
    // lets 1/255 of that 129 through, so blue is (32258 + 129) / 255 = 127.
    ExpectPixel(10, 10, 0, 0, 255 * 129 / 255);
    // The quad: white as 117, 127, 127 (red scaled by 117), alpha 127 doubled.
    ExpectPixel(256, 224, 117 * 254 / 255, 127 * 254 / 255, (127 * 254 + 129 * 1) / 255);

    COverlaySet* black = MakeSet("black");
    // Added last, so it also covers the quad of the set before it. Alpha 1 gives 127, doubled to
    // 254, and the 1/255 left of what was there is less than one level.
    black->m_backdropAlpha.Init(1.0f, 1.0f, 0.0f);
    manager->AddOverlaySet(black, 1);
    manager->Draw();
    ExpectPixel(256, 224, 0, 0, 0);
    ExpectPixel(10, 10, 0, 0, 0);
}

}   // namespace
