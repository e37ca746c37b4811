// Geometry and body tests on a started heap: primitive records kept for the
// test's length, geometries, bodies and simulations made through helpers and
// deleted in order (bodies first) when it ends, with nothing left on the
// heap.
#pragma once
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "../bCollisionTestEnv.h"
#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSystem.h"

// A quaternion of an angle about a unit axis.
inline void Turn(float* q, float x, float y, float z, float angle)
{
    const TBVector rotation = {x, y, z, angle};
    bmRotationToQuat(q, rotation);
}

// Takes each system out of its simulation and deletes it.
inline void DeleteSystems(const std::vector<_TBSimulationSystem*>& systems)
{
    for (_TBSimulationSystem* system : systems) {
        if (system->simulation)
            bcSimulationRemoveSystem(system->simulation, system);
        bcSystemDelete(system);
    }
}

inline void ExpectDiagonal(const float (*m)[4], float xx, float yy, float zz, float tolerance = 1e-5f)
{
    const float expected[3][3] = {{xx, 0, 0}, {0, yy, 0}, {0, 0, zz}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], tolerance * std::max(1.0f, std::fabs(expected[i][j])))
                << "element " << i << j;
}

// Collects what the log prints while it lives.
class LogCapture {
public:
    LogCapture() : flags_(bCurrentDebugStream->flags)
    {
        bCurrentDebugStream->flags = BDEBUGSTREAM_DEBUGOUTPUT;
        plSetDebugSink([](const char* line, void* to) { static_cast<std::string*>(to)->append(line); }, &text);
    }
    ~LogCapture()
    {
        plSetDebugSink(nullptr, nullptr);
        bCurrentDebugStream->flags = flags_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How often the text holds the piece.
    int Count(const std::string& piece) const
    {
        int count = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
            ++count;
        return count;
    }

    std::string text;

private:
    uint32_t flags_;
};

// What a user-kind test writes: one record per normal, each at its depth.
struct UserRecords {
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 3>> points;
    float depth = 0.1f;
    int calls = 0;
    _TBBody* first = nullptr;
    _TBBody* second = nullptr;
};
inline UserRecords gUser;

inline int UserTest(_TBBody* a, _TBBody* b, const float*, const float*, const float*, int, _TBCollision* out, int max)
{
    ++gUser.calls;
    gUser.first = a;
    gUser.second = b;
    const int count = std::min(int(gUser.normals.size()), max);
    for (int i = 0; i < count; ++i) {
        out[i] = _TBCollision{};
        const auto& n = gUser.normals[size_t(i)];
        bmVectorSet(out[i].normal, n[0], n[1], n[2], 1);
        const auto& p = i < int(gUser.points.size()) ? gUser.points[size_t(i)] : std::array<float, 3>{0, 0, 0};
        bmVectorSet(out[i].point, p[0], p[1], p[2], 1);
        out[i].depth = gUser.depth;
        out[i].time = 1;
        out[i].startedInside = BSIMCOLL_DUPLICATE;   // what the pair test must clear
    }
    return count;
}

class SimTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        gUser = UserRecords{};
        // A method's world scale sizes the joints for the whole program:
        // each test starts, and leaves the next, at the default.
        bJointSize = 0.25f;
    }

    void TearDown() override
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        for (_TBSimulation* sim : sims)
            bcSimulationDelete(sim);
        // Combined geometries first: their children are used until then.
        std::stable_partition(geometries.begin(), geometries.end(),
                              [](const _TBCollisionGeometry* g) { return g->type == BBODYTYPE_COMBINED; });
        for (_TBCollisionGeometry* geom : geometries)
            bcCollisionGeometryDelete(geom, 0);
        for (void* block : blocks)
            bkHeapFree(block);
        for (_TBCollisionMesh* mesh : built)
            bDeleteCollisionMesh(&mesh->info);
        built.clear();
        EXPECT_EQ(HeapGrowth(), 0u) << "heap blocks left behind";
        bJointSize = 0.25f;
        CollisionTest::TearDown();
    }

    // A copy of the record that lives as long as the test.
    template <typename T> T* Keep(const T& record)
    {
        auto kept = std::make_shared<T>(record);
        records.push_back(kept);
        return kept.get();
    }

    // A geometry deleted when the test ends (after every body).
    _TBCollisionGeometry* Geometry(EBBodyType type, void* primitive, float mass, int flags = 0)
    {
        _TBCollisionGeometry* geom = bcCollisionGeometryCreate(nullptr, type, primitive, mass, nullptr, flags);
        EXPECT_NE(geom, nullptr);
        if (geom)
            geometries.push_back(geom);
        return geom;
    }

    // A body deleted when the test ends.
    _TBBody* Body(_TBCollisionGeometry* geom, std::initializer_list<float> at = {0, 0, 0},
                  const float* orientation = nullptr, int flags = 0)
    {
        const TBVector position = {at.begin()[0], at.begin()[1], at.begin()[2], 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geom, nullptr, position, orientation, flags, 0, nullptr);
        EXPECT_NE(body, nullptr);
        if (body)
            bodies.push_back(body);
        return body;
    }

    // A simulation deleted when the test ends.
    _TBSimulation* Simulation(int registerSize = 16) { return World(0, 100, registerSize); }

    // A simulation of the creation flags, collision capacity and register
    // size, deleted when the test ends.
    _TBSimulation* World(int flags, int capacity = 100, int registerSize = 64)
    {
        _TBSimulation* sim = bcSimulationCreate(nullptr, capacity, flags, nullptr, 0, 8, 20, nullptr, -1, registerSize);
        EXPECT_NE(sim, nullptr);
        if (sim)
            sims.push_back(sim);
        return sim;
    }

    // A sphere body of the radius and mass (moving unless flags say
    // otherwise) added to the simulation.
    _TBBody* Ball(_TBSimulation* sim, std::initializer_list<float> at, float radius = 0.5f, float mass = 1.0f,
                  int flags = BBODYFLAG_MOVING)
    {
        _TBBody* body = Body(Sphere(0, 0, 0, radius, mass), at, nullptr, flags);
        if (body)
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // A static plane body (normal . p = distance) added to the simulation.
    _TBBody* Floor(_TBSimulation* sim, std::initializer_list<float> normal = {0, 1, 0}, float distance = 0,
                   int material = 0)
    {
        _TBCollisionPlane plane = {{normal.begin()[0], normal.begin()[1], normal.begin()[2]}, distance};
        _TBBody* body = Body(Geometry(BBODYTYPE_PLANE, Keep(plane), 0), {0, 0, 0}, nullptr, 0);
        if (body) {
            body->material = material;
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        }
        return body;
    }

    // A box of the edge and mass 1 at the position, turned by the quaternion
    // (null: not turned), added to the simulation.
    _TBBody* Cube(_TBSimulation* sim, float edge, std::initializer_list<float> at, const float* orientation = nullptr)
    {
        const float half = 0.5f * edge;
        const _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {half, half, half, 1}};
        _TBBody* body = Body(Geometry(BBODYTYPE_BOX, Keep(box), 1), at, orientation, BBODYFLAG_MOVING);
        if (body)
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // A box of side 1 and mass 1, as Cube.
    _TBBody* Crate(_TBSimulation* sim, std::initializer_list<float> at, const float* orientation = nullptr)
    {
        return Cube(sim, 1, at, orientation);
    }

    // A static body of the mesh written by the collision-mesh writer, added
    // to the simulation.
    _TBBody* MeshBody(_TBSimulation* sim, const CmesMesh& source)
    {
        _TBCollisionMesh* mesh = FromBytes(Build(source));
        EXPECT_NE(mesh, nullptr);
        if (!mesh)
            return nullptr;
        _TBBody* body = Body(Geometry(BBODYTYPE_MESH, mesh, 0), {0, 0, 0}, nullptr, 0);
        if (body)
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // A dynamic body of the user kind (at the origin) whose pair test writes
    // gUser's records.
    _TBBody* UserBody(_TBSimulation* sim, bool withTest = true)
    {
        _TBCollisionUser* user = Keep(_TBCollisionUser{nullptr, nullptr, nullptr, withTest ? UserTest : nullptr, nullptr});
        _TBBody* body = Body(Geometry(BBODYTYPE_USERCOLLTYPE, user, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // Deletes a body the test made now, not at its end.
    void Delete(_TBBody* body)
    {
        bodies.erase(std::find(bodies.begin(), bodies.end(), body));
        bcBodyDelete(body, 0);
    }

    // Stops tracking a geometry the test deletes itself.
    void Forget(_TBCollisionGeometry* geom)
    {
        geometries.erase(std::find(geometries.begin(), geometries.end(), geom));
    }

    // A heap block as the library's own allocations are made.
    static void* HeapBlock(unsigned size) { return bkHeapAlloc(size, "File", 0, BHEAP_KIND_MALLOC | BMODULE_COLLISION); }

    static _TBCollisionSphere SphereAt(float x, float y, float z, float radius)
    {
        return {{x, y, z, 1}, radius};
    }

    _TBCollisionGeometry* Sphere(float x, float y, float z, float radius, float mass)
    {
        return Geometry(BBODYTYPE_SPHERE, Keep(SphereAt(x, y, z, radius)), mass);
    }

    std::vector<std::shared_ptr<void>> records;
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;
    std::vector<_TBSimulation*> sims;
    std::vector<void*> blocks;
};
