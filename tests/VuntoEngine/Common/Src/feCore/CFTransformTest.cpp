// Transforms: matrices and inverses from the flag bits, taking matrices
// apart, the scale bit, look-at, the reference counts, movement and tracking.
#include <cmath>
#include <cstring>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "feCoreTestEnv.h"

namespace {

using Transforms = feCoreTestEnv;

// Compares element by element, row first, with a small tolerance for rounding; the label tells
// several matrices of one test apart when a check fails.
void ExpectMatrix(const float (*m)[4], const float (&expected)[4][4], const char* what)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(m[i][j], expected[i][j], 1e-5f) << what << " [" << i << "][" << j << "]";
}

// Position (1, 2, 3); a quarter turn about y, whose rows are right (0, 0, 1),
// up (0, 1, 0) and forward (-1, 0, 0); scale (2, 3, 4).
void Place(CFTransform& t)
{
    t.SetPosition(1.0f, 2.0f, 3.0f);
    // Stored as x, y, z, w: the sine and cosine of half the angle, and for 90 degrees both are
    // 0.7071.
    const TBQuaternion quarter = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    t.SetOrientation(quarter);
    // SetScale changes the scale bit by itself, so the flags are put back. The caller's choice of
    // bits then decides whether the stored scale is used.
    const uint32_t flags = t.fFlags;
    t.SetScale(2.0f, 3.0f, 4.0f);
    t.fFlags = flags;
}

TEST_F(Transforms, MatricesAndInversesFollowTheFlagBits)
{
    // The point (1, 1, 1) maps as p.S.R + t, each part only with its bit.
    const struct {
        // With both bits the scale multiplies the rows of the rotation: right x 2, up x 3 and
        // forward x 4. For (1, 1, 1) the rows add up to (-4, 3, 2), and the position (1, 2, 3)
        // brings that to (-3, 5, 5).
        uint32_t flags;
        float matrix[4][4];
        float mapped[3];
    } cases[] = {
        {0, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}, {2, 3, 4}},
        {FTRANSFORM_ORIENTED, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 2, 3, 1}}, {0, 3, 4}},
        {FTRANSFORM_SCALED, {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}}, {3, 5, 7}},
        {FTRANSFORM_ORIENTED | FTRANSFORM_SCALED, {{0, 0, 2, 0}, {0, 3, 0, 0}, {-4, 0, 0, 0}, {1, 2, 3, 1}}, {-3, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        CFTransform t(c.flags);
        Place(t);
        TBMatrix m, inverse, both, bothInverse, product;
        t.GetMatrix(m);
        ExpectMatrix(m, c.matrix, "matrix");
        // The fourth component is 1 so that the translation row takes part. The multiplication
        // overwrites p, which is why the inverse below starts from the mapped point.
        TBVector p = {1, 1, 1, 1};
        bmMatMultiplyVector(m, p);
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(p[j], c.mapped[j], 1e-5f);
        t.GetInverseMatrix(inverse);
        bmMatMultiplyVector(inverse, p);
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(p[j], 1.0f, 1e-5f) << "the inverse brings the point back";
        bmMatMultiply(product, m, inverse);
        ExpectMatrix(product, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, "m . inverse");
        // The combined call must agree with the two separate ones, so its inverse is compared with
        // the one already checked above.
        t.GetBothMatrices(both, bothInverse);
        ExpectMatrix(both, c.matrix, "both: matrix");
        float expectedInverse[4][4];
        std::memcpy(expectedInverse, inverse, sizeof inverse);
        ExpectMatrix(bothInverse, expectedInverse, "both: inverse");
    }
}

TEST_F(Transforms, NoScaleFormsAndOrientationRowsIgnoreTheirBits)
{
    // Only the scale bit is set, while Place stores a rotation and a scale as well. The forms
    // without scale must drop the scale despite the bit, and still leave out the rotation because
    // its bit is missing.
    CFTransform t(FTRANSFORM_SCALED);
    Place(t);
    TBMatrix m, inverse, orientation;
    t.GetMatrixNoScale(m);
    ExpectMatrix(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}, "unscaled, unoriented");
    t.GetInverseMatrixNoScale(inverse);
    ExpectMatrix(inverse, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}, "its inverse");
    // The orientation is there whatever bit 30 says.
    t.GetOrientationMatrix(orientation);
    ExpectMatrix(orientation, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}, "orientation");
    // The inverse of a pure rotation is its transpose, so the 1 and the -1 off the diagonal change
    // places.
    t.GetInverseOrientationMatrix(orientation);
    ExpectMatrix(orientation, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}, "inverse orientation");
    TBVector forward, up, right;
    t.GetForwardVector(forward);
    t.GetUpVector(up);
    t.GetRightVector(right);
    EXPECT_NEAR(forward[0], -1.0f, 1e-6f);
    EXPECT_NEAR(up[1], 1.0f, 1e-6f);
    EXPECT_NEAR(right[2], 1.0f, 1e-6f);
    // Direction vectors come back with a fourth component of 1, not 0, so multiplying one by a
    // full matrix would add the translation too.
    EXPECT_EQ(forward[3], 1.0f);
}

TEST_F(Transforms, AFlagsZeroTransformIsAPureTranslationWhateverItsQuaternion)
{
    CFTransform t(0);
    // The angles are stored but must not show in the matrix, because the orientation bit is not
    // set.
    t.SetOrientation_YXZ(0.3f, 1.1f, -0.4f);
    t.SetPosition(5.0f, 6.0f, 7.0f);
    TBMatrix m;
    t.GetMatrix(m);
    ExpectMatrix(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}, "translation");
}

TEST_F(Transforms, TheScaleBitFollowsTheScale)
{
    CFTransform t(FTRANSFORM_ORIENTED);
    // Construction set only the orientation bit, so the scale bit seen next was put there by
    // SetScale, even for a scale that changes nothing.
    t.SetScale(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(t.fFlags & FTRANSFORM_SCALED) << "(1, 1, 1) keeps the bit";
    t.SetScale(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(t.fFlags & FTRANSFORM_SCALED) << "drawn unscaled rather than collapsed";
    // One component other than zero is enough to set the bit again, and the orientation bit is
    // left as it was.
    const TBVector flat = {0.0f, 0.0f, 2.0f, 1.0f};
    t.SetScale(flat);
    EXPECT_TRUE(t.fFlags & FTRANSFORM_SCALED);
    EXPECT_TRUE(t.fFlags & FTRANSFORM_ORIENTED);
}

// A quarter turn about y scaled along x so that its first row has the squared length.
void ScaledQuarter(float (*m)[4], float squared)
{
    // The tests name the squared length of the row, so its one entry is the square root: 1.002
    // gives about 1.001.
    const float s = std::sqrt(squared);
    const float rows[4][4] = {{0, 0, s, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {4, 5, 6, 1}};
    std::memcpy(m, rows, sizeof rows);
}

TEST_F(Transforms, SetMatrixSwitchesScalingOnOnlyBeyondTheTolerance)
{
    TBMatrix m;
    // The limit lies between the two squared lengths tried here, 1.0005 and 1.002. Below it the
    // matrix is taken as a plain rotation, which keeps rounding errors from switching scaling on.
    CFTransform near(FTRANSFORM_ORIENTED);
    ScaledQuarter(m, 1.0005f);
    near.SetMatrix(m);
    EXPECT_FALSE(near.fFlags & FTRANSFORM_SCALED) << "1.0005 is taken as unit length";
    EXPECT_NEAR(near.fOrientation[1], 0.70710677f, 1e-3f);
    EXPECT_EQ(near.fPosition[0], 4.0f);
    EXPECT_EQ(near.fPosition[3], 1.0f);

    CFTransform far(FTRANSFORM_ORIENTED);
    ScaledQuarter(m, 1.002f);
    far.SetMatrix(m);
    EXPECT_TRUE(far.fFlags & FTRANSFORM_SCALED) << "1.002 is not";
    // The scale taken out is the length of the row, not its square.
    EXPECT_NEAR(far.fScale[0], std::sqrt(1.002f), 1e-5f);
    EXPECT_NEAR(far.fScale[1], 1.0f, 1e-5f);
    TBMatrix back;
    // Now that both bits are set, scale, rotation and position must multiply back to the same
    // matrix.
    far.GetMatrix(back);
    float expected[4][4];
    std::memcpy(expected, m, sizeof expected);
    ExpectMatrix(back, expected, "decomposed and rebuilt");

    // SetMatrix turns scaling on only for a transform that takes more than the position. This one
    // has no bits, so the same scaled matrix leaves its flags at 0 and its quaternion at identity.
    CFTransform plain(0);
    plain.SetMatrix(m);
    EXPECT_EQ(plain.fFlags, 0u) << "without either bit only the position is taken";
    EXPECT_EQ(plain.fOrientation[3], 1.0f);
    EXPECT_EQ(plain.fPosition[2], 6.0f);
}

TEST_F(Transforms, LookAtTurnsTheForwardAxisTowardThePointAndRollsTheRightAxisUp)
{
    CFTransform t(FTRANSFORM_ORIENTED);
    // The target lies 10 units along +x at the same height, so forward is exactly +x and up can be
    // exactly +y.
    const TBVector from = {1.0f, 2.0f, 3.0f, 1.0f}, to = {11.0f, 2.0f, 3.0f, 1.0f};
    t.SetLookAt(from, to, 0.0f);
    EXPECT_EQ(t.fPosition[0], 1.0f);
    TBVector forward, up, right;
    t.GetForwardVector(forward);
    t.GetUpVector(up);
    t.GetRightVector(right);
    EXPECT_NEAR(forward[0], 1.0f, 1e-5f);
    EXPECT_NEAR(up[1], 1.0f, 1e-5f) << "up as near world +Y as the direction allows";
    TBVector rolledRight;
    // This form takes only the point to look at and the roll. The direction is still +x, so a
    // quarter turn of roll puts the right axis where the up axis was.
    t.SetLookAt(to, BM_HALFPI);
    t.GetRightVector(rolledRight);
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(rolledRight[j], up[j], 1e-5f) << "a positive roll turns the right axis toward the up axis";
    EXPECT_EQ(t.fFlags, uint32_t(FTRANSFORM_ORIENTED));
}

// Counts its deletions.
struct CountedTransform : CFTransform {
    explicit CountedTransform(int* deleted) : CFTransform(0), deleted(deleted) {}
    // The counter belongs to the test and must outlive the transform, since the destructor writes
    // through the pointer.
    ~CountedTransform() override { ++*deleted; }
    int* deleted;
};

TEST_F(Transforms, TheLastReleaseDeletes)
{
    int deleted = 0;
    // Made with new because the last Release deletes it. Both counts start at 1 for the creator,
    // so the first AddRef returns 2.
    auto* t = new ("File", 0, BALLOC_ENGINE) CountedTransform(&deleted);
    EXPECT_EQ(t->AddRef(FREF_OWNER), 2);
    EXPECT_EQ(t->AddRef(EFRefType(1)), 3);
    EXPECT_EQ(t->fOwnerRefs, 2) << "only kind 0 counts as an owner";
    EXPECT_EQ(t->Release(EFRefType(1)), 2);
    EXPECT_EQ(t->fOwnerRefs, 2);
    EXPECT_EQ(t->Release(FREF_OWNER), 1);
    EXPECT_EQ(deleted, 0);
    // Returns 0 and deletes the transform, so t must not be used after this line.
    EXPECT_EQ(t->Release(FREF_OWNER), 0);
    EXPECT_EQ(deleted, 1);
}

TEST_F(Transforms, ReplicationCopiesTheValuesAndTheKind)
{
    CFMovingTransform moving(FTRANSFORM_ORIENTED | FTRANSFORM_ROOTMOTION);
    Place(moving);
    moving.fVelocity[0] = 9.0f;
    moving.fSpin[2] = 0.5f;
    // The cast holds because a moving transform replicates itself as its own kind; the velocity
    // and spin checked below exist only there.
    auto* copy = static_cast<CFMovingTransform*>(moving.ReplicateTransform(nullptr));
    EXPECT_EQ(copy->fFlags, moving.fFlags);
    // This bit was not among the flags passed to the constructor; a moving transform carries it on
    // its own.
    EXPECT_TRUE(copy->fFlags & FTRANSFORM_MOVING);
    EXPECT_EQ(copy->fPosition[2], 3.0f);
    EXPECT_EQ(copy->fScale[2], 4.0f);
    EXPECT_EQ(copy->fVelocity[0], 9.0f);
    EXPECT_EQ(copy->fSpin[2], 0.5f);
    // The copy starts with its own single reference, whatever the count of its source, and the one
    // Release below deletes it.
    EXPECT_EQ(copy->fRefs, 1);
    copy->Release();

    CFTransform plain(FTRANSFORM_SCALED);
    CFTransform* fresh = plain.ReplicateTransform(nullptr);
    EXPECT_EQ(fresh->fFlags, uint32_t(FTRANSFORM_SCALED)) << "the flags are copied over the new one's";
    fresh->Release();
}

TEST_F(Transforms, MovementIntegratesVelocityAndAccelerationPerSixtieth)
{
    CFMovingTransform t(FTRANSFORM_ORIENTED);
    bmVectorSet(t.fVelocity, 1.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(t.fAcceleration, 0.0f, 2.0f, 0.0f, 1.0f);
    bmVectorSet(t.fDisplacement, 0.0f, 0.0f, 5.0f, 1.0f);
    // With a time of 2 sixtieths, x moves 1 x 2 = 2, y moves 2 x 2 x 2 / 2 = 4, and the velocity
    // along y grows by 2 x 2 = 4.
    t.fDoMovement(2.0f, nullptr);
    EXPECT_EQ(t.fPosition[0], 2.0f);
    EXPECT_EQ(t.fPosition[1], 4.0f) << "a x dt^2 / 2";
    EXPECT_EQ(t.fPosition[2], 0.0f) << "no root motion without bit 29";
    EXPECT_EQ(t.fVelocity[1], 4.0f);

    // With this bit the whole step is skipped: the velocity stays at 4 although the acceleration
    // is still set.
    t.fFlags |= FTRANSFORM_EXTERNAL;
    t.fDoMovement(2.0f, nullptr);
    EXPECT_EQ(t.fPosition[0], 2.0f) << "a simulation owns the position";
    EXPECT_EQ(t.fVelocity[1], 4.0f);
}

TEST_F(Transforms, RootMotionMovesTheTargetAndTurnsTheMovingTransform)
{
    CFMovingTransform t(FTRANSFORM_ORIENTED | FTRANSFORM_ROOTMOTION);
    CFTransform target(FTRANSFORM_ORIENTED);
    bmVectorSet(t.fDisplacement, 0.0f, 0.0f, 5.0f, 1.0f);
    bmQuatYRotation(t.fSpin, 0.5f);
    // The two parts of root motion go to different places: the displacement moves the target,
    // while the spin turns the moving transform and leaves the target's orientation alone.
    t.fDoMovement(1.0f, &target);
    EXPECT_EQ(target.fPosition[2], 5.0f);
    EXPECT_EQ(t.fPosition[2], 0.0f);
    EXPECT_NEAR(t.fOrientation[1], t.fSpin[1], 1e-6f) << "the spin turns this transform";
    EXPECT_EQ(target.fOrientation[3], 1.0f);
}

TEST_F(Transforms, TrackingLooksFromTheSourceAtTheTarget)
{
    auto* source = new ("File", 0, BALLOC_ENGINE) CFTransform(FTRANSFORM_ORIENTED);
    auto* target = new ("File", 0, BALLOC_ENGINE) CFTransform(FTRANSFORM_ORIENTED);
    source->SetPosition(0.0f, 0.0f, 0.0f);
    target->SetPosition(0.0f, 0.0f, -8.0f);
    auto* tracking = new ("File", 0, BALLOC_ENGINE) CFTrackingTransform(source, target, FTRANSFORM_ORIENTED);
    // One reference belongs to the test and one to the tracking transform.
    EXPECT_EQ(source->fRefs, 2);
    tracking->UpdateTracking();
    TBVector forward;
    tracking->GetForwardVector(forward);
    EXPECT_NEAR(forward[2], -1.0f, 1e-5f);

    tracking->SetSource(target);   // the same transform: copied, not looking at itself
    // A turn unlike the one tracking had, so that a copied orientation can be told from one worked
    // out by looking.
    target->SetOrientation_YXZ(0.0f, 1.0f, 0.0f);
    tracking->UpdateTracking();
    EXPECT_EQ(tracking->fPosition[2], -8.0f);
    EXPECT_EQ(tracking->fOrientation[1], target->fOrientation[1]);
    EXPECT_EQ(source->fRefs, 1);

    // Source and target are released as they are replaced, so at this point only the target is
    // held by the tracking transform.
    tracking->SetSource(nullptr);   // from its own position
    tracking->SetPosition(0.0f, 0.0f, 0.0f);
    tracking->UpdateTracking();
    tracking->GetForwardVector(forward);
    EXPECT_NEAR(forward[2], -1.0f, 1e-5f);

    tracking->SetTarget(nullptr);   // nothing to look at: nothing happens
    const float before = tracking->fOrientation[1];
    tracking->UpdateTracking();
    EXPECT_EQ(tracking->fOrientation[1], before);

    tracking->SetTarget(target);
    auto* copy = static_cast<CFTrackingTransform*>(tracking->ReplicateTransform(nullptr));
    EXPECT_EQ(copy->fTarget, target);
    // Held by the test, by the tracking transform and by its copy, since replication takes a
    // reference of its own.
    EXPECT_EQ(target->fRefs, 3);
    copy->Release();
    tracking->Release();
    EXPECT_EQ(target->fRefs, 1) << "both references dropped";
    source->Release();
    target->Release();
}

TEST_F(Transforms, CameraDistanceIsZeroWithoutACurrentCamera)
{
    CFTransform t(0);
    // The camera made below stands at the origin, so the squared distance is 3 x 3 + 4 x 4 = 25;
    // no square root is taken.
    t.SetPosition(3.0f, 4.0f, 0.0f);
    fCurrentCamera = nullptr;
    EXPECT_EQ(t.GetCameraSquaredDist(), 0.0f);
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    fCurrentCamera = &camera;
    EXPECT_EQ(t.GetCameraSquaredDist(), 25.0f);
    EXPECT_EQ(t.fCameraDistance, 25.0f);
    // The camera is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    fCurrentCamera = nullptr;
}

}   // namespace
