// Every creation of geometry, bodies, combined geometries, sphere chains,
// single blocks and simulations with the heap nearly full: each either
// succeeds or returns null having given back all it took.
#include "bSimulationTestEnv.h"

namespace {

// Fills the heap up to a chosen margin, tries every kind of creation there and checks after each
// that the heap use is back where it was. LeaveOnly takes one filler block and Refill gives it
// back, so the two must be called in pairs: a second LeaveOnly would lose the first block. The
// objects the attempts build on are made beforehand, while there is still room.
class HeapFull : public SimTest {
protected:
    // Takes all the heap but about `left` bytes; the filler is freed after.
    void LeaveOnly(int left)
    {
        int largest = 0;
        bkHeapFreeSpace(&largest);
        // Only the largest free block is cut down, so smaller free pieces elsewhere remain usable.
        // The test before the subtraction keeps the size from wrapping when cast to unsigned.
        filler = largest > left ? HeapBlock(unsigned(largest - left)) : nullptr;
    }

    void Refill()
    {
        bkHeapFree(filler);
        filler = nullptr;
    }

    void* filler = nullptr;
};

TEST_F(HeapFull, CreationsTakeAllOrNothing)
{
    _TBCollisionAACapsule capsuleRecord = {{0, 0, 0, 1}, 0.5f, 2};
    _TBCollisionGeometry* capsule = Geometry(BBODYTYPE_AACAPSULE, &capsuleRecord, 1);
    _TBCollisionGeometry* ball = Sphere(0, 0, 0, 1, 1);
    _TBCollisionGeometry* pair = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 2);
    geometries.push_back(pair);
    bcCollisionGeometryAttach(pair, Sphere(1, 0, 0, 1, 1), nullptr, nullptr, 2);
    int successes = 0, failures = 0;
    // Steps of 32 bytes move the point of failure through the separate allocations inside a
    // creation, so those that fail halfway are met too.
    for (int left = 0; left <= 4096; left += 32) {
        SCOPED_TRACE(left);
        LeaveOnly(left);
        // Read with the filler in place. Each attempt frees what it made, so one baseline serves
        // them all.
        const uint32_t used = bHeap.usedBytes;
        _TBCollisionSphere sphere = SphereAt(0, 0, 0, 1);
        const std::function<bool()> attempts[] = {
            [&] {
                // The geometry owns a copy of the record, so a copy left behind by a failure or by
                // the delete would show in the heap use.
                _TBCollisionGeometry* g = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr,
                                                                    BCOLGEOMFLAG_MAKECOPYOFDATA |
                                                                        BCOLGEOMFLAG_DELETEDATAWITHGEOM);
                if (g)
                    bcCollisionGeometryDelete(g, 0);
                return g != nullptr;
            },
            [&] {
                _TBBody* b = bcBodyCreate(nullptr, ball, nullptr, nullptr, nullptr, BBODYFLAG_MOVING, 0, nullptr);
                if (b)
                    bcBodyDelete(b, 0);
                return b != nullptr;
            },
            [&] {
                _TBBody* b = bcBodyCreate(nullptr, pair, nullptr, nullptr, nullptr, 0, 0, nullptr);
                if (b)
                    bcBodyDelete(b, 0);
                return b != nullptr;
            },
            [&] {
                _TBCollisionGeometry* c = bcCollisionGeometryAttach(nullptr, ball, nullptr, nullptr, 3);
                if (c)
                    bcCollisionGeometryDelete(c, 0);
                return c != nullptr;
            },
            [&] {
                _TBCollisionGeometry* c = bCollisionGeometryReplaceCapsuleWithSpheres(capsule, 0, 0);
                if (c)
                    bcCollisionGeometryDelete(c, 0);
                return c != nullptr;
            },
            [&] {
                _TBBody* b;
                _TBCollisionGeometry* g;
                void* p;
                int size;
                const int total = bcBodyGetSingleMallocArea(BBODYTYPE_BOX, &b, &g, &p, &size, 1);
                // Body, geometry and primitive share a single block that starts at the body, so
                // this one call frees all three.
                bkHeapFree(b);
                return total > 0;
            },
            [&] {
                _TBSimulation* s = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 4, nullptr, -1, 64);
                if (s)
                    bcSimulationDelete(s);
                return s != nullptr;
            },
        };
        // The conditional picks the counter itself, and the increment then applies to it.
        for (const auto& attempt : attempts) {
            (attempt() ? successes : failures)++;
            ASSERT_EQ(bHeap.usedBytes, used);
        }
        Refill();
    }
    // The range left room for both outcomes.
    EXPECT_GT(successes, 0);
    // Without both outcomes the loop would prove nothing about one of the two paths.
    EXPECT_GT(failures, 0);
}

}   // namespace
