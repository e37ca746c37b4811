// The simulation the harnesses of simulated systems add their system to: a
// world as a level's simulation node makes one, with gravity, a floor below
// the system and a ball dropped onto it, stepped a frame at a time with the
// node's step flags.
#pragma once
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"

struct fzWorld {
    _TBSimulation* simulation = nullptr;
    _TBCollisionPlane floorPlane = {{0.0f, 1.0f, 0.0f}, 0.0f};
    _TBCollisionSphere ballSphere = {{0.0f, 0.0f, 0.0f, 1.0f}, 0.25f};
    _TBCollisionGeometry* floorGeometry = nullptr;
    _TBCollisionGeometry* ballGeometry = nullptr;
    _TBBody* floor = nullptr;
    _TBBody* ball = nullptr;

    // Makes the world in units where a metre is `metre` (gravity 9.8 metres
    // a second squared, the ball 0.5 across), for a system placed at `at`:
    // the floor a metre below it, the ball dropped from half a metre above
    // it. False (with nothing left over) when the heap cannot.
    bool Make(float metre, const float* at)
    {
        ballSphere.radius = 0.25f * metre;
        floorPlane.distance = at[1] - metre;
        simulation = bcSimulationCreate(nullptr, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64);
        if (!simulation)
            return false;
        const float down[4] = {0.0f, -9.8f * metre, 0.0f, 1.0f};
        bcSimulationSetGravity(simulation, down);
        floorGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &floorPlane, 0.0f, nullptr, 0);
        ballGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &ballSphere, 1.0f, nullptr, 0);
        const float above[4] = {at[0] + 0.05f * metre, at[1] + 0.5f * metre, at[2] + 0.02f * metre, 1.0f};
        floor = floorGeometry ? bcBodyCreate(nullptr, floorGeometry, nullptr, nullptr, nullptr, 0, 0, nullptr) : nullptr;
        ball = ballGeometry ? bcBodyCreate(nullptr, ballGeometry, nullptr, above, nullptr, BBODYFLAG_MOVING, 0, nullptr)
                            : nullptr;
        if (!floor || !ball) {
            Delete();
            return false;
        }
        bcSimulationAddBody(simulation, floor, nullptr, nullptr);
        bcSimulationAddBody(simulation, ball, nullptr, nullptr);
        return true;
    }

    // One frame of a sixtieth of a second.
    void Step() { bcSimulationStep(simulation, 1.0f / 60.0f, int(0x80000000), int(simulation->solverFlags), 0); }

    // Frees the bodies, their geometries and the simulation.
    void Delete()
    {
        for (_TBBody* body : {floor, ball})
            if (body)
                bcBodyDelete(body, 0);
        for (_TBCollisionGeometry* geometry : {floorGeometry, ballGeometry})
            if (geometry)
                bcCollisionGeometryDelete(geometry, 0);
        if (simulation)
            bcSimulationDelete(simulation);
        *this = fzWorld{};
    }
};
