// The overlay element: its tasks, colours and matrix.
#include <cmath>
#include <vector>

#include "Framework/Overlays/COverlaySet.h"
#include "OverlayTestEnv.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsTypes.h"

namespace {

struct Overlay : OverlayTest {
    // Runs n updates and returns the property's value after each.
    static std::vector<float> Run(COverlay& overlay, EOverlayInfoType type, int component, int n)
    {
        std::vector<float> seen;
        for (int i = 0; i < n; ++i) {
            // An update advances every property, not just the one recorded, so tasks on the others
            // run on too. Element i holds the value after update i + 1.
            overlay.Update();
            seen.push_back(overlay.m_info[type].value[component]);
        }
        return seen;
    }
    static float Position(const COverlay& o, int i) { return o.m_info[OVERLAYINFO_POSITION].value[i]; }
};

// t grows by dt / duration in single precision: sixty sixtieths add up to a
// hair under 1, so a change of 60 ends on the 61st update, at its target.
TEST_F(Overlay, AStraightChangeArrivesOnTimeAndLeavesTheQueue)
{
    COverlay overlay;
    // After the four values come the duration, the delay, the mask of relative components and the
    // task flags.
    overlay.AlterTo(OVERLAYINFO_POSITION, 100, 0, 0, 0, 60, 0, 0, 0);
    Run(overlay, OVERLAYINFO_POSITION, 0, 30);
    EXPECT_NEAR(Position(overlay, 0), 50.0f, 1e-4f);
    Run(overlay, OVERLAYINFO_POSITION, 0, 30);
    EXPECT_NEAR(Position(overlay, 0), 100.0f, 1e-4f);
    // This update takes t past 1. The value is then the target itself, hence the exact comparison
    // where the one before needs a tolerance.
    overlay.Update();
    EXPECT_EQ(Position(overlay, 0), 100.0f);
    EXPECT_EQ(overlay.m_info[OVERLAYINFO_POSITION].taskCount, 0u);
}

TEST_F(Overlay, QueuedChangesChainEachFromWhereTheLastEnds)
{
    COverlay overlay;
    overlay.AlterTo(OVERLAYINFO_POSITION, 100, 0, 0, 0, 60, 0, 0, 0);
    overlay.AlterTo(OVERLAYINFO_POSITION, 100, 100, 0, 0, 60, 0, 0, 0);
    overlay.AlterTo(OVERLAYINFO_POSITION, 0, 100, 0, 0, 60, 0, 0, 0);
    // The start of a queued task is the target of the one before it, fixed when it is queued. The
    // overlay itself is still at (0, 0) here.
    EXPECT_FLOAT_EQ(overlay.m_info[OVERLAYINFO_POSITION].tasks[1].from[0], 100.0f);
    EXPECT_FLOAT_EQ(overlay.m_info[OVERLAYINFO_POSITION].tasks[2].from[1], 100.0f);
    // Just enough to finish the first task. The update that ends it gives no time to the next, so
    // y has not moved, and the finished task has left the queue.
    Run(overlay, OVERLAYINFO_POSITION, 0, 61);
    EXPECT_EQ(Position(overlay, 0), 100.0f);
    EXPECT_EQ(Position(overlay, 1), 0.0f);
    EXPECT_EQ(overlay.m_info[OVERLAYINFO_POSITION].taskCount, 2u);
    // The second starts in the next update, from (100, 0).
    overlay.Update();
    EXPECT_FLOAT_EQ(Position(overlay, 1), 100.0f / 60.0f);
    // With the single update above this makes 61 for the second task, which then ends exactly on
    // its target.
    Run(overlay, OVERLAYINFO_POSITION, 0, 60);
    EXPECT_EQ(Position(overlay, 1), 100.0f);
    Run(overlay, OVERLAYINFO_POSITION, 0, 30);
    EXPECT_NEAR(Position(overlay, 0), 50.0f, 1e-4f) << "the third runs after the second, not in its place";
}

TEST_F(Overlay, ADelayHoldsTheValueThenStartsFromIt)
{
    COverlay overlay;
    overlay.SetInfo(OVERLAYINFO_POSITION, 10, 0, 0, 0);
    // From 10 to 70 over 60 is one unit per update, once the delay of 30 is over.
    overlay.AlterTo(OVERLAYINFO_POSITION, 70, 0, 0, 0, 60, 30, 0, 0);
    const std::vector<float> held = Run(overlay, OVERLAYINFO_POSITION, 0, 30);
    EXPECT_EQ(held, std::vector<float>(30, 10.0f));
    // The delay uses up exactly 30 updates, so the 31st already moves: 10 + 1 = 11.
    overlay.Update();
    EXPECT_FLOAT_EQ(Position(overlay, 0), 11.0f);
}

TEST_F(Overlay, ADurationOfZeroSetsAtOnceAndDropsTheQueue)
{
    COverlay overlay;
    overlay.AlterTo(OVERLAYINFO_POSITION, 100, 0, 0, 0, 60, 0, 0, 0);
    overlay.AlterTo(OVERLAYINFO_POSITION, 100, 100, 0, 0, 60, 0, 0, 0);
    // Takes effect within the call, with no update needed, and throws away both waiting changes so
    // that they cannot move the value later.
    overlay.AlterTo(OVERLAYINFO_POSITION, 5, 6, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(overlay.m_info[OVERLAYINFO_POSITION].taskCount, 0u);
    EXPECT_FLOAT_EQ(Position(overlay, 0), 5.0f);
    EXPECT_FLOAT_EQ(Position(overlay, 1), 6.0f);
    // Relative: the amounts are added.
    overlay.AlterTo(OVERLAYINFO_POSITION, 1, 1, 0, 0, 0, 0, uint32_t(-1), 0);
    // With every bit of the mask set, the 1 is added to the current 5; as a target it would have
    // given 1.
    EXPECT_FLOAT_EQ(Position(overlay, 0), 6.0f);
}

TEST_F(Overlay, ASixthChangeIsAppliedAtOnceAndLogged)
{
    COverlay overlay;
    for (int i = 1; i <= 5; ++i)
        overlay.AlterTo(OVERLAYINFO_SCALE, float(i), 1, 0, 0, 60, 0, 0, 0);
    // The queue holds five tasks. With no slot for a sixth, its target is set at once and the five
    // waiting changes are lost with it.
    overlay.AlterTo(OVERLAYINFO_SCALE, 9, 9, 0, 0, 60, 0, 0, 0);
    EXPECT_EQ(overlay.m_info[OVERLAYINFO_SCALE].taskCount, 0u);
    EXPECT_FLOAT_EQ(overlay.m_info[OVERLAYINFO_SCALE].value[0], 9.0f);
    // The message comes from AlterFrom, and the 1 in it is the number of OVERLAYINFO_SCALE.
    EXPECT_NE(log.find("COverlay::AlterFrom - No task slots left for task type [1]"), std::string::npos) << log;
}

// The blink: sin^2(3 pi t / 2) forwards then backwards, for ever.
TEST_F(Overlay, ThePingPongBlinkGoesUpAndDownAndStays)
{
    COverlay overlay;
    // Red, green and blue already stand at their targets, so only alpha moves, from 0.
    overlay.SetInfo(OVERLAYINFO_COLOUR, 1, 1, 1, 0);
    overlay.AlterTo(OVERLAYINFO_COLOUR, 1, 1, 1, 1, 60, 0, 0, OVERLAYTASK_PINGPONG | OVERLAYTASK_SIN2_3HALFPI);
    // Each way takes 60, so this covers two round trips. At frame 20, t is 1/3 and sin^2(pi / 2) =
    // 1; at frame 40, t is 2/3 and sin^2(pi) = 0.
    const std::vector<float> alpha = Run(overlay, OVERLAYINFO_COLOUR, 3, 240);
    // Frames 20, 40, 60 forwards: t 1/3, 2/3, 1; then back: 80, 100, 120.
    const struct {
        int frame;
        float alpha;
    } marks[] = {{20, 1}, {40, 0}, {60, 1}, {80, 0}, {100, 1}, {120, 0}, {140, 1}, {180, 1}, {240, 0}};
    // The marks lie on the curve's turning points, where it is flat, so the rounding gathered in t
    // hardly shows. Frame numbers start at 1 and the vector at 0.
    for (const auto& mark : marks)
        EXPECT_NEAR(alpha[mark.frame - 1], mark.alpha, 1e-4f) << mark.frame;
    // A ping-pong task does not finish by itself; it holds its slot after two round trips.
    EXPECT_EQ(overlay.m_info[OVERLAYINFO_COLOUR].taskCount, 1u);
}

TEST_F(Overlay, ALoopRestartsFromTheStart)
{
    COverlay overlay;
    overlay.AlterTo(OVERLAYINFO_POSITION, 60, 0, 0, 0, 60, 0, 0, OVERLAYTASK_LOOP);
    // One pass of 60 and then 31 more. No update is lost at the wrap: the 61st reads 1, not 0, and
    // the 91st reads 31.
    const std::vector<float> x = Run(overlay, OVERLAYINFO_POSITION, 0, 91);
    EXPECT_NEAR(x[29], 30.0f, 1e-3f);
    EXPECT_NEAR(x[59], 60.0f, 1e-3f);
    EXPECT_NEAR(x[60], 1.0f, 1e-3f) << "t wraps from 1 to 0";
    EXPECT_NEAR(x[90], 31.0f, 1e-3f);
    EXPECT_EQ(overlay.m_info[OVERLAYINFO_POSITION].taskCount, 1u);
}

TEST_F(Overlay, ApproachCoversHalfTheRemainingWayAnyFrameTime)
{
    // The same values must come out at either frame time: an approach covers its fraction per
    // update and takes no account of how long the frame was.
    for (float frame : {1.0f, 3.0f}) {
        CFSystem::deltaT60ths = frame;
        COverlay overlay;
        // In an approach the duration argument is the fraction of the remaining way, here one
        // half.
        overlay.AlterTo(OVERLAYINFO_POSITION, 1, 0, 0, 0, 0.5f, 0, 0, OVERLAYTASK_APPROACH);
        const std::vector<float> x = Run(overlay, OVERLAYINFO_POSITION, 0, 7);
        // Each step halves the gap, down to 1 - 1/64 = 0.984375. Another half step would give
        // 0.9921875, but the value is set to the target instead and the task ends. These fractions
        // are exact in a float, so they can be compared without a tolerance.
        const std::vector<float> expected = {0.5f, 0.75f, 0.875f, 0.9375f, 0.96875f, 0.984375f, 1.0f};
        EXPECT_EQ(x, expected) << frame;
        EXPECT_EQ(overlay.m_info[OVERLAYINFO_POSITION].taskCount, 0u);
    }
}

TEST_F(Overlay, CurvesAndTheirHalfStrength)
{
    // At t = 1/2 the curves give sin(pi / 4) = 0.7071, 1 - cos(pi / 4) = 0.2929 and sin^2(3 pi /
    // 2) = 1. Half strength is the mean of the curve and the straight line: (0.7071 + 0.5) / 2 =
    // 0.6036.
    const struct {
        uint32_t flags;
        float at30;   // the value half way, from 0 to 1 over 60
    } cases[] = {
        {0, 0.5f},
        {OVERLAYTASK_SIN_HALFPI, 0.70710677f},
        {OVERLAYTASK_SIN_HALFPI | OVERLAYTASK_HALFSTRENGTH, 0.6035534f},
        {OVERLAYTASK_SIN2_HALFPI, 0.5f},
        {OVERLAYTASK_ONEMINUSCOS, 0.29289323f},
        {OVERLAYTASK_SIN2_3HALFPI, 0.5f},
        {OVERLAYTASK_SIN2_3PI, 1.0f},
        // The first curve bit in order decides.
        {OVERLAYTASK_ONEMINUSCOS | OVERLAYTASK_SIN_HALFPI, 0.29289323f},
    };
    for (const auto& c : cases) {
        COverlay overlay;
        overlay.AlterTo(OVERLAYINFO_SCALE, 1, 0, 0, 0, 60, 0, 0, c.flags);
        overlay.SetInfo(OVERLAYINFO_ROTATION, 0, 0, 0, 0);
        // A task starts from the current value, so its start is replaced by 0 here. With a target
        // of 1 the property then equals the curve itself.
        overlay.m_info[OVERLAYINFO_SCALE].tasks[0].from[0] = 0.0f;
        const std::vector<float> s = Run(overlay, OVERLAYINFO_SCALE, 0, 30);
        EXPECT_NEAR(s[29], c.at30, 1e-5f) << std::hex << c.flags;
    }
}

TEST_F(Overlay, ARotationEndsWrappedAndOtherValuesDoNot)
{
    COverlay overlay;
    overlay.AlterTo(OVERLAYINFO_ROTATION, 0, 0, 4, 7, 10, 0, 0, 0);
    overlay.AlterTo(OVERLAYINFO_POSITION, 400, 0, 0, 0, 10, 0, 0, 0);
    // Ten single precision tenths add up to a hair over 1, so these tasks end on the 10th update,
    // unlike the sixtieths, which need one more.
    Run(overlay, OVERLAYINFO_ROTATION, 2, 10);
    // 4 lies beyond pi, so the angle ends a full turn lower, at about -2.28.
    EXPECT_FLOAT_EQ(overlay.m_info[OVERLAYINFO_ROTATION].value[2], 4.0f - BM_TWOPI);
    // Nine tenths of 7 is 6.3: the final step does not write the target into w.
    EXPECT_NEAR(overlay.m_info[OVERLAYINFO_ROTATION].value[3], 6.3f, 1e-4f)
        << "w keeps the value of the update before the end";
    EXPECT_FLOAT_EQ(Position(overlay, 0), 400.0f);
}

TEST_F(Overlay, OneComponentAndCancelling)
{
    COverlay overlay;
    overlay.SetInfo(OVERLAYINFO_COLOUR, 0.2f, 0.4f, 0.6f, 0.8f);
    // Queues a task for all four components, with the current values as targets for the three that
    // are not named.
    overlay.AlterToIdx(OVERLAYINFO_COLOUR, 3, 0.0f, 10, 0, 0, 0);
    const COverlay::TOVERLAYTASK& task = overlay.m_info[OVERLAYINFO_COLOUR].tasks[0];
    EXPECT_EQ((std::vector<float>(task.to, task.to + 4)), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.0f}));
    // The components not named get an amount of 0, so a relative change leaves them where they
    // are.
    overlay.AlterToIdx(OVERLAYINFO_POSITION, 1, 5.0f, 10, 0, uint32_t(-1), 0);
    const COverlay::TOVERLAYTASK& move = overlay.m_info[OVERLAYINFO_POSITION].tasks[0];
    EXPECT_EQ((std::vector<float>(move.to, move.to + 4)), (std::vector<float>{0, 5, 0, 0})) << "relative";
    overlay.Update();
    // OVERLAYINFO_ALL empties the queues of all the properties in one call.
    overlay.CancelAllTasks(OVERLAYINFO_ALL);
    for (const COverlay::TOVERLAYINFO& info : overlay.m_info)
        EXPECT_EQ(info.taskCount, 0u);
    // One update out of ten had run: 0.8 - 0.08 = 0.72. Cancelling neither goes back to the start
    // nor jumps to the target.
    EXPECT_FLOAT_EQ(overlay.m_info[OVERLAYINFO_COLOUR].value[3], 0.72f) << "values stay";
}

TEST_F(Overlay, FrozenOverlaysDoNotRunAndShowingOneMarksItChanged)
{
    COverlay overlay;
    overlay.AlterTo(OVERLAYINFO_POSITION, 60, 0, 0, 0, 60, 0, 0, 0);
    overlay.m_flags = OVERLAYFLAG_HIDDEN | OVERLAYFLAG_FROZEN;
    overlay.Update();
    EXPECT_FLOAT_EQ(Position(overlay, 0), 0.0f);
    // A hidden overlay reports 0, which tells the caller not to draw it.
    EXPECT_EQ(overlay.SetObjectMatrix(), 0);
    // Cleared by hand, so that the 2 below can only come from the next update.
    overlay.m_dirty = 0;
    overlay.m_flags = OVERLAYFLAG_FROZEN;
    // Update notices that the hidden flag has gone even while the overlay is frozen; the tasks
    // still do not run.
    overlay.Update();
    EXPECT_EQ(overlay.m_dirty, 2) << "shown again";
    EXPECT_FLOAT_EQ(Position(overlay, 0), 0.0f);
}

// The corners' colours: gradients, the root's colour and the bits that leave it out.
TEST_F(Overlay, CornerColours)
{
    COverlaySet set(0.0f, "colours", OVERLAYSET_SHOWN);
    set.m_pRoot->SetInfo(OVERLAYINFO_COLOUR, 0.5f, 0.5f, 0.5f, 0.5f);
    set.m_pRoot->SetInfo(OVERLAYINFO_COLOUR2, 0.25f, 0.25f, 0.25f, 0.25f);
    auto* overlay = new ("File", 0, BALLOC_GAME) COverlay;
    // The first four colour values are the near colour, the next four the far one that the
    // gradients bring in.
    overlay->Init(0, 0, 10, 10, 1.0f, 0.8f, 0.6f, 1.0f, 0.4f, 0.4f, 0.4f, 0.4f, 0);
    set.AddOverlay(overlay, 1);
    // Near corners take the first colour times the root's first, as in 0.8 x 0.5 = 0.4; far
    // corners take the second times the root's second, 0.4 x 0.25 = 0.1. The horizontal gradient
    // makes the right side far and the vertical one the bottom. OVERLAYFLAG_ROOTALPHA brings back
    // the root's alpha alone.
    const struct {
        uint32_t flags;
        EOverlayCorner corner;
        float rgba[4];
    } cases[] = {
        {0, OVERLAYCORNER_BOTTOMRIGHT, {0.5f, 0.4f, 0.3f, 0.5f}},
        {OVERLAYFLAG_HGRADIENT, OVERLAYCORNER_TOPRIGHT, {0.1f, 0.1f, 0.1f, 0.1f}},
        {OVERLAYFLAG_HGRADIENT, OVERLAYCORNER_BOTTOMLEFT, {0.5f, 0.4f, 0.3f, 0.5f}},
        {OVERLAYFLAG_VGRADIENT, OVERLAYCORNER_BOTTOMLEFT, {0.1f, 0.1f, 0.1f, 0.1f}},
        {OVERLAYFLAG_VGRADIENT, OVERLAYCORNER_TOPRIGHT, {0.5f, 0.4f, 0.3f, 0.5f}},
        {OVERLAYFLAG_IGNOREROOTCOLOUR, OVERLAYCORNER_TOPLEFT, {1.0f, 0.8f, 0.6f, 1.0f}},
        {OVERLAYFLAG_IGNOREROOTCOLOUR | OVERLAYFLAG_ROOTALPHA, OVERLAYCORNER_TOPLEFT, {1.0f, 0.8f, 0.6f, 0.5f}},
    };
    for (const auto& c : cases) {
        overlay->m_flags = c.flags;
        float rgba[4];
        overlay->GetColour(&rgba[0], &rgba[1], &rgba[2], &rgba[3], c.corner);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(rgba[k], c.rgba[k]) << std::hex << c.flags << " corner " << c.corner << " channel " << k;
            EXPECT_FLOAT_EQ(overlay->GetColour(unsigned(k), c.corner), c.rgba[k]);
        }
    }
    // Both gradients: the one-channel form lets the horizontal one decide.
    overlay->m_flags = OVERLAYFLAG_HGRADIENT | OVERLAYFLAG_VGRADIENT;
    // Bottom left is near for the horizontal gradient and far for the vertical one, so it shows
    // which of them decides. The four-channel form below gives the far colour here.
    EXPECT_FLOAT_EQ(overlay->GetColour(0u, OVERLAYCORNER_BOTTOMLEFT), 0.5f);
    float red;
    // Channels that are not wanted can be passed as null.
    overlay->GetColour(&red, nullptr, nullptr, nullptr, OVERLAYCORNER_BOTTOMLEFT);
    EXPECT_FLOAT_EQ(red, 0.1f);
}

// Scale, rotate, translate, then the root's matrix or the screen scale.
TEST_F(Overlay, TheMatrixComposesWithTheRootOrTheScreen)
{
    // Static, so these apply to every overlay in the test. They differ so that a mix-up of x and y
    // would show.
    COverlay::ms_screenScaleX = 0.8f;
    COverlay::ms_screenScaleY = 0.5f;
    COverlay loose;
    loose.Init(10, 20, 8, 8, 1, 1, 1, 1, 0);
    loose.SetInfo(OVERLAYINFO_SCALE, 2, 3, 0, 0);
    ASSERT_EQ(loose.SetObjectMatrix(), 1);
    EXPECT_FLOAT_EQ(loose.m_matrix[0][0], 1.6f);
    EXPECT_FLOAT_EQ(loose.m_matrix[1][1], 1.5f);
    // The overlay's own scale comes before the move and leaves the position alone: 10 x 0.8 = 8,
    // not 16.
    EXPECT_FLOAT_EQ(loose.m_matrix[3][0], 8.0f);
    EXPECT_FLOAT_EQ(loose.m_matrix[3][1], 10.0f);
    // Anchored by its left and top edges: half the size, scaled, inwards.
    loose.m_flags = OVERLAYFLAG_ALIGNLEFT | OVERLAYFLAG_ALIGNTOP;
    // The flags were written directly, so the change is marked by hand; at 0 the stored matrix
    // would be used again.
    loose.m_dirty = 2;
    loose.SetObjectMatrix();
    EXPECT_FLOAT_EQ(loose.m_matrix[3][0], (10.0f + 4.0f * 2.0f) * 0.8f);
    // y points up, so hanging from the top edge moves the centre down: (20 - 12) x 0.5 = 4. To the
    // right it is (10 + 8) x 0.8 = 14.4.
    EXPECT_FLOAT_EQ(loose.m_matrix[3][1], (20.0f - 4.0f * 3.0f) * 0.5f);

    COverlaySet set(0.0f, "matrix", OVERLAYSET_SHOWN);
    set.m_pRoot->SetInfo(OVERLAYINFO_POSITION, 100, 0, 0, 0);
    set.m_pRoot->SetInfo(OVERLAYINFO_ROTATION, 0, 0, BM_PI / 2.0f, 0);
    auto* child = new ("File", 0, BALLOC_GAME) COverlay;
    child->Init(10, 0, 4, 4, 1, 1, 1, 1, 0);
    set.AddOverlay(child, 1);
    // The root goes first, because the child's matrix is built from the root's.
    set.m_pRoot->SetObjectMatrix();
    ASSERT_EQ(child->SetObjectMatrix(), 1);
    // (10, 0) turned a quarter about z, then moved, then screen-scaled.
    EXPECT_NEAR(child->m_matrix[3][0], 100.0f * 0.8f, 1e-3f);
    // The quarter turn puts the child's 10 units on the y axis, 5 after the screen scale. The sign
    // is left out, so the direction of the turn is not checked.
    EXPECT_NEAR(std::fabs(child->m_matrix[3][1]), 10.0f * 0.5f, 1e-3f);
    // Moving the root moves the child on the next matrix.
    set.m_pRoot->SetInfo(OVERLAYINFO_POSITION, 0, 0, 0, 0);
    set.m_pRoot->SetObjectMatrix();
    // The child itself was not changed; recomputing the root is enough to bring it along.
    child->SetObjectMatrix();
    EXPECT_NEAR(child->m_matrix[3][0], 0.0f, 1e-3f);
}

TEST_F(Overlay, CullingAndTheDirtyCount)
{
    COverlaySet set(0.0f, "cull", OVERLAYSET_SHOWN);
    auto* child = new ("File", 0, BALLOC_GAME) COverlay;
    child->Init(0, 0, 20, 20, 1, 1, 1, 1, 0);
    set.AddOverlay(child, 1);
    set.m_pRoot->SetObjectMatrix();
    ASSERT_EQ(child->SetObjectMatrix(), 1);
    // The count starts at 2 after a change and falls by one with each computed matrix. At 0 the
    // stored one is used, and the call still returns 1.
    EXPECT_EQ(child->m_dirty, 1) << "a change recomputes in its frame and the next";
    EXPECT_EQ(child->SetObjectMatrix(), 1);
    EXPECT_EQ(child->m_dirty, 0);
    EXPECT_EQ(child->SetObjectMatrix(), 1) << "the stored matrix";
    // The picture reaches 256 to each side of the middle and 224 up and down. At x = 265 the left
    // edge is at 255, still inside; at 267 it is at 257. At y = -235 the top edge is at -225, just
    // below the picture.
    const struct {
        float x, y, sx, sy, alpha;
        int drawn;
    } cases[] = {
        {0, 0, 1, 1, 1.0f, 1},
        {0, 0, 1, 1, 1.0f / 128.0f, 0},   // transparent
        {0, 0, 0, 1, 1.0f, 0},            // scaled to nothing
        {265, 0, 1, 1, 1.0f, 1},          // half width 10 past 256 still touches
        {267, 0, 1, 1, 1.0f, 0},          // off the right
        {0, -235, 1, 1, 1.0f, 0},         // off the bottom
    };
    for (const auto& c : cases) {
        // Position, scale and colour are all set for every row, so none inherits from the row
        // before, and each call marks the child as changed.
        child->SetInfo(OVERLAYINFO_POSITION, c.x, c.y, 0, 0);
        child->SetInfo(OVERLAYINFO_SCALE, c.sx, c.sy, 0, 0);
        child->SetInfo(OVERLAYINFO_COLOUR, 1, 1, 1, c.alpha);
        EXPECT_EQ(child->SetObjectMatrix(), c.drawn) << c.x << " " << c.y << " " << c.sx << " " << c.alpha;
    }
    // A root with alpha 0 is still computed, so its children can be seen.
    set.m_pRoot->SetInfo(OVERLAYINFO_COLOUR, 1, 1, 1, 0);
    EXPECT_EQ(set.m_pRoot->SetObjectMatrix(), 1);
}

TEST_F(Overlay, TheEchoMatrixHoldsThePositionOnly)
{
    COverlay overlay;
    // Right and bottom alignment move the centre inwards by half the size: 30 - 5 = 25 and 40 + 3
    // = 43.
    overlay.Init(30, 40, 10, 6, 1, 1, 1, 1, OVERLAYFLAG_ALIGNRIGHT | OVERLAYFLAG_ALIGNBOTTOM);
    // If the scale counted, the shifts would be 20 and 12; the echo uses the unscaled size.
    overlay.SetInfo(OVERLAYINFO_SCALE, 4, 4, 0, 0);
    overlay.SetObjectMatrixTranslationOnly();
    float m[4][4];
    // Read back from the display, since this is the matrix the next draw would use.
    bdGetObjectMatrix(m);
    EXPECT_FLOAT_EQ(m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m[3][0], 25.0f);
    EXPECT_FLOAT_EQ(m[3][1], 43.0f);
}

}   // namespace
