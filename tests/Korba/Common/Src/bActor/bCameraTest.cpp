// Actor cameras setting the view, and extra systems handing their items back.
#include <cmath>
#include <string>
#include <vector>

#include "bActor/bCamera.h"
#include "bActorTestEnv.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"

namespace {

// Shared ground for the camera tests: one helper builds a camera whose lens already matches the
// view, the other reads back where the view looks. Linked records sit on the test's stack, so a
// delete before the test returns keeps the library's lists from pointing at dead memory.
class ActorCameras : public ActorTest {
protected:
    // Every test deletes the records it linked (they live on its stack).

    static _TBCameraInstance Camera()
    {
        // Value-initialised, so flags, kinds, links and coordinates start at zero and a test sets
        // only what it is about. Copying the lens from the view means an update with this camera
        // finds no difference in field of view or clip planes.
        _TBCameraInstance camera{};
        camera.fovX = bViewInfo.fovX;
        camera.fovY = bViewInfo.fovY;
        camera.nearZ = bViewInfo.nearZ;
        camera.farZ = bViewInfo.farZ;
        return camera;
    }
    // Where the view's rotation sends the view's +z (its heading).
    static std::vector<float> Heading()
    {
        // Multiplying the matrix by (0, 0, 1) picks out its third column, hence one element from
        // each of the three rows. An unturned view gives {0, 0, 1}.
        const TBMatrix& r = bViewInfo.rotation;
        return {r[0][2], r[1][2], r[2][2]};
    }
};

float g_point[3] = {5, 6, 7};
// Serves both as a position and as a target callback: the context is three floats that are copied
// out, so the caller chooses the point by the context it registers. The roll is written too,
// giving an upright view.
void PointCallback(float* point, float* roll, void* context)
{
    const float* from = static_cast<const float*>(context);
    point[0] = from[0], point[1] = from[1], point[2] = from[2];
    *roll = 0.0f;
}

// Runs a table of position and orientation kinds through link, set, update and delete, starting
// each time from the same wrong view so that a kind which does nothing is noticed.
TEST_F(ActorCameras, PositionAndOrientationKindsSetTheView)
{
    EXPECT_EQ(bUpdateViewFromCamera(), 0) << "no camera";
    TBMatrix moved;
    bmMatTranslate(moved, 100, 0, 0);
    // The targets share x and y with the position they are paired with and differ only in z: {5,
    // 6, 57} lies 50 ahead of g_point, and {1, 2, 40} lies 37 ahead of the literal {1, 2, 3}.
    static float pointedTarget[3] = {5, 6, 57};
    static float calledTarget[3] = {1, 2, 40};
    static const float quaternion[4] = {0, 0, 0, 1};
    static const float angles[3] = {0, 0, 0};
    struct Case {
        const char* what;
        int positionKind, orientationKind;
        std::vector<float> position;   // expected, or empty: untouched
    };
    // The attached row expects 110 because the matrix moves by 100 in x and the offset adds 10.
    // The two unknown kinds are each paired with a valid partner, and the view must still stay
    // wholly untouched.
    const Case cases[] = {
        {"literal point, literal target", BCAMERA_POINT, BCAMERA_POINT, {1, 2, 3}},
        {"pointed point, pointed target", BCAMERA_POINTER, BCAMERA_POINTER, {5, 6, 7}},
        {"attached offset, quaternion", BCAMERA_ATTACHED, BCAMERA_QUATERNION, {110, 0, 0}},
        {"callback point, quaternion pointer", BCAMERA_CALLBACK, BCAMERA_QUATERNIONPTR, {5, 6, 7}},
        {"literal point, Euler angles", BCAMERA_POINT, BCAMERA_EULER, {1, 2, 3}},
        {"literal point, Euler pointer", BCAMERA_POINT, BCAMERA_EULERPTR, {1, 2, 3}},
        {"literal point, callback target", BCAMERA_POINT, BCAMERA_CALLBACK, {1, 2, 3}},
        {"unknown position kind", 5, BCAMERA_POINT, {}},
        {"unknown orientation kind", BCAMERA_POINT, 9, {}},
    };
    for (const Case& c : cases) {
        _TBCameraInstance camera = Camera();
        camera.positionKind = c.positionKind;
        camera.orientationKind = c.orientationKind;
        // Fills only the member that goes with the kind. For the unknown kinds nothing is filled,
        // and the zeros from Camera() remain.
        switch (c.positionKind) {
        case BCAMERA_POINT: camera.position.point = {1, 2, 3, 0}; break;
        case BCAMERA_POINTER: camera.position.pointer = {g_point, 0}; break;
        case BCAMERA_ATTACHED: camera.position.attached = {moved, nullptr, {10, 0, 0}, 0}; break;
        case BCAMERA_CALLBACK: camera.position.callback = {PointCallback, g_point}; break;
        default: break;
        }
        switch (c.orientationKind) {
        case BCAMERA_POINT: camera.orientation.point = {1, 2, 53, 0}; break;
        case BCAMERA_POINTER: camera.orientation.pointer = {pointedTarget, 0}; break;
        case BCAMERA_QUATERNION:
            for (int k = 0; k < 4; k++)
                camera.orientation.quaternion[k] = quaternion[k];
            break;
        case BCAMERA_QUATERNIONPTR: camera.orientation.quaternionPointer = quaternion; break;
        case BCAMERA_EULER: camera.orientation.euler = {{0, 0, 0}, BVIEWPORT_ZXY}; break;
        case BCAMERA_EULERPTR: camera.orientation.eulerPointer = {angles, BVIEWPORT_ZXY}; break;
        case BCAMERA_CALLBACK: camera.orientation.callback = {PointCallback, calledTarget}; break;
        default: break;
        }
        // Start from a view turned away and placed elsewhere.
        bdSetViewPosition(-9, -9, -9);
        bdSetViewOrientation(0, 1.0f, 0, BVIEWPORT_ZXY);
        // Taken after the turn, as the reference for the unknown kinds. It is compared exactly,
        // since an untouched matrix has no rounding to allow for.
        const std::vector<float> headingBefore = Heading();
        baLinkCameraInstance(&camera);
        // Setting a camera returns the one it replaces. Null is expected on every pass because the
        // delete at the end of the previous pass cleared the current camera.
        EXPECT_EQ(baSetCameraInstance(&camera), nullptr) << c.what;
        // The result says that a camera is current, not that the view changed: the unknown kinds
        // return 1 as well.
        EXPECT_EQ(bUpdateViewFromCamera(), 1) << c.what;
        const float* p = bViewInfo.position;
        if (c.position.empty()) {
            // In the unknown orientation row the position {1, 2, 3} is valid, yet -9 must remain,
            // so the position may not be applied before the orientation kind is known to be good.
            EXPECT_EQ(std::vector<float>({p[0], p[1], p[2]}), std::vector<float>({-9, -9, -9})) << c.what;
            EXPECT_EQ(Heading(), headingBefore) << c.what;
        } else {
            EXPECT_NEAR(p[0], c.position[0], 1e-4f) << c.what;
            EXPECT_NEAR(p[1], c.position[1], 1e-4f) << c.what;
            EXPECT_NEAR(p[2], c.position[2], 1e-4f) << c.what;
            // Every orientation here looks along +z: the targets lie straight
            // ahead, the quaternion and the angles turn nothing.
            EXPECT_NEAR(Heading()[2], 1.0f, 1e-3f) << c.what;
        }
        // The record dies with this pass of the loop, so it has to be unlinked here. Deleting the
        // current camera must also clear currentCamera.
        baDeleteCameraInstance(&camera);
        EXPECT_EQ(currentCamera, nullptr) << c.what;
        EXPECT_EQ(cameraList, nullptr) << c.what;
    }
}

TEST_F(ActorCameras, AnAttachedPointFollowsItsNode)
{
    _TBActorNodeInstance node{};
    bmMatTranslate(node.nodeMatrix, 0, 20, 0);
    TBMatrix matrix;
    bmMatTranslate(matrix, 100, 0, 0);
    _TBCameraInstance camera = Camera();
    camera.positionKind = BCAMERA_ATTACHED;
    // Matrix, node and offset add up: x is 100 + 0 + 1 = 101, y is 0 + 20 + 2 = 22, z is 3. Both
    // matrices are pure translations, so the order in which they are combined does not show here.
    camera.position.attached = {matrix, &node, {1, 2, 3}, 0};
    camera.orientationKind = BCAMERA_QUATERNION;
    // The other three components are zero from Camera(), which makes this the quaternion of no
    // rotation.
    camera.orientation.quaternion[3] = 1.0f;
    baLinkCameraInstance(&camera);
    baSetCameraInstance(&camera);
    bUpdateViewFromCamera();
    EXPECT_NEAR(bViewInfo.position[0], 101, 1e-4f);
    EXPECT_NEAR(bViewInfo.position[1], 22, 1e-4f);
    EXPECT_NEAR(bViewInfo.position[2], 3, 1e-4f);
    baDeleteCameraInstance(nullptr);
}

// Plants a false value in fields derived from the field of view, then updates twice: first with an
// unchanged lens, then with a changed one.
TEST_F(ActorCameras, FieldOfViewAndClipPlanesAreSetOnlyWhenTheyDiffer)
{
    _TBCameraInstance camera = Camera();
    // The position stays at the origin, so the target has to lie elsewhere to give a direction to
    // look in.
    camera.orientation.point = {0, 0, 1, 0};
    baLinkCameraInstance(&camera);
    baSetCameraInstance(&camera);
    // Values the setters would recompute, spoiled: left alone, no setter ran.
    bViewInfo.sinHalfFovX = 42.0f;
    const float saved = bViewInfo.invTanHalfFovY;
    bViewInfo.invTanHalfFovY = 42.0f;
    bUpdateViewFromCamera();
    EXPECT_EQ(bViewInfo.sinHalfFovX, 42.0f);
    EXPECT_EQ(bViewInfo.invTanHalfFovY, 42.0f);
    // Put back by hand because only fovY itself is checked after the second update. The spoiled
    // sine needs no restoring: the new fovX must recompute it, as sin(1.0 / 2).
    bViewInfo.invTanHalfFovY = saved;
    camera.fovX = 1.0f;
    camera.fovY = 0.8f;
    camera.nearZ = 2.0f;
    camera.farZ = 900.0f;
    bUpdateViewFromCamera();
    EXPECT_NEAR(bViewInfo.sinHalfFovX, std::sin(0.5f), 1e-6f);
    EXPECT_EQ(bViewInfo.fovY, 0.8f);
    EXPECT_EQ(bViewInfo.nearZ, 2.0f);
    EXPECT_EQ(bViewInfo.farZ, 900.0f);
    baDeleteCameraInstance(nullptr);
}

TEST_F(ActorCameras, DeletingAllLeavesNoCurrentCameraAndFreesHeapRecords)
{
    _TBCameraInstance onStack = Camera();
    auto* onHeap = static_cast<_TBCameraInstance*>(bkHeapAlloc(sizeof(_TBCameraInstance), "File", __LINE__, 0));
    *onHeap = Camera();
    // Set after the whole-record assignment above, which would otherwise wipe it. The flag tells
    // the two records apart: this one is to be freed on deletion, while onStack, with flags of
    // zero, must only be unlinked.
    onHeap->flags = BCAMERAFLAG_HEAP;
    baLinkCameraInstance(&onStack);
    baLinkCameraInstance(onHeap);
    // The first camera linked stays at the head and the second follows it.
    EXPECT_EQ(cameraList->next, onHeap);
    baSetCameraInstance(onHeap);
    EXPECT_EQ(baSetCameraInstance(&onStack), onHeap);
    // Null stands for all cameras, the current one included.
    baDeleteCameraInstance(nullptr);
    EXPECT_EQ(currentCamera, nullptr);
    EXPECT_EQ(cameraList, nullptr);
    EXPECT_EQ(bUpdateViewFromCamera(), 0);
    // The heap check of the fixture finds the heap record freed.
}

// One log for both callbacks, so that it shows the order of released items relative to the
// deletion notice as well as among themselves.
std::vector<std::string> g_handed;
void Release(_TBExtraSystem*, void* item) { g_handed.push_back(static_cast<const char*>(item)); }
void Deleted(_TBExtraSystem*, int reason) { g_handed.push_back("deleted " + std::to_string(reason)); }

// Takes one system through an idle reset, a reset with items in use and a deletion, reading the
// callbacks' log after each.
TEST_F(ActorCameras, ExtraSystemsHandTheirItemsBackLastFirst)
{
    g_handed.clear();
    // Non-zero values, so that a cleared slot can be told from one left alone.
    uint32_t slots[4] = {1, 2, 3, 4};
    const char* names[3] = {"first", "second", "third"};
    void* items[3] = {const_cast<char*>(names[0]), const_cast<char*>(names[1]), const_cast<char*>(names[2])};
    _TBExtraSystem system{};
    system.slotCount = 4;
    system.slots = slots;
    system.items = items;
    system.release = Release;
    system.deleted = Deleted;
    baLinkExtraSystem(&system);

    // Nothing in use: nothing changes, not even the slots.
    baResetExtraSystem(&system);
    EXPECT_EQ(slots[2], 3u);
    EXPECT_TRUE(g_handed.empty());

    // Three items in use are released from index 2 down to 0. The count of 7 is there only to be
    // seen returning to zero.
    system.itemsInUse = 3;
    system.secondCount = 7;
    baResetExtraSystem(nullptr);
    EXPECT_EQ(g_handed, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(system.itemsInUse, 0);
    EXPECT_EQ(system.secondCount, 0);
    for (uint32_t slot : slots)
        EXPECT_EQ(slot, 0u);

    g_handed.clear();
    // The reset brought the count to zero, so one item is put back in use. Deletion must release
    // it before it reports the deletion, and must unlink the system, which lives on this stack.
    system.itemsInUse = 1;
    baDeleteExtraSystem(nullptr);
    EXPECT_EQ(g_handed, (std::vector<std::string>{"first", "deleted 1"}));
    EXPECT_EQ(bExtraSystemList, nullptr);
}

}   // namespace
