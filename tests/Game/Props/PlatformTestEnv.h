// Platforms made in code: straight splines through given knots, platforms
// of either kind on them with a box body and a transform, taken through
// both fix-up passes, frames of a chosen length, and the states a
// checkpoint is taken in.
#pragma once
#include <vector>

#include <gtest/gtest.h>

#include "Framework/Util/UtilStream.h"
#include "Game/Props/PickUpTestEnv.h"
#include "Game/Props/SplineFixtures.h"
#include "Props/CPropSplinePlatform.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

struct PlatformTest : PickUpTest {
    using Knot = SplineFixtureKnot;

    void TearDown() override
    {
        // The named nodes go with the fixture, in any order: out of the level's tree first.
        level->fNodeTreeRoot = nullptr;
        for (CFWorldNode* node : nodes)
            node->fTreeParent = node->fTreeLower = node->fTreeHigher = nullptr;
        for (CFWorldNodeSimulationObject* platform : platforms)
            platform->fMainBody = nullptr;
        for (CFWorldNode* node : nodes)
            delete node;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        PickUpTest::TearDown();
    }
    // Files the node in the level under a name of its own, as a world file's nodes are, so that a class
    // naming it finds it at fix-up; its name CRC.
    uint32_t Name(CFWorldNode* node)
    {
        node->fNameCRC = ++lastName;
        level->fAddNodeToTree(node);
        return node->fNameCRC;
    }
    // A node of the kind on a transform at the point, freed with the fixture.
    template <class Node>
    Node* At(float x, float y, float z)
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        const float at[3] = {x, y, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        node->SetTransform(transform);
        transform->Release();
        nodes.push_back(node);
        return node;
    }
    // A spline of straight segments through the knots.
    CWorldNodeSpline* Spline(const std::vector<Knot>& knots)
    {
        CWorldNodeSpline* spline = LinearSplineThrough(knots);
        nodes.push_back(spline);
        return spline;
    }
    // A platform of the class on a transform at the origin (or on none), both fix-up passes run; the
    // class's spline is the one given (its own fix-up looks it up by name on the first pass).
    template <class Platform, class Class>
    Platform* Place(Class* entityClass, CWorldNodeSpline* spline, bool withTransform = true)
    {
        return PlaceWith<Platform>(entityClass, withTransform, [](Platform*) {},
                                   [&](Class* c) { c->fSpline.node = spline; });
    }
    // A platform of the class on a transform at the origin, made ready by `before` (its transform,
    // bounds, flags) ahead of both fix-up passes.
    template <class Platform, class Class, class Before = void (*)(Platform*)>
    Platform* PlaceProp(Class* entityClass, Before before = [](Platform*) {})
    {
        return PlaceWith<Platform>(entityClass, true, before, [](Class*) {});
    }
    template <class Platform, class Class, class Before, class Between>
    Platform* PlaceWith(Class* entityClass, bool withTransform, Before before, Between between)
    {
        auto* platform = MakeProp<Platform>(entityClass, true);
        platform->fMainBody = reinterpret_cast<_TBBody**>(&platform->fBody);
        platforms.push_back(platform);
        if (withTransform) {
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
            platform->SetTransform(transform);
            transform->Release();
        }
        before(platform);
        platform->PostLoadFixup(level, 0);
        between(entityClass);
        platform->PostLoadFixup(level, fLastFixupPassNumber);
        nodes.push_back(platform);
        return platform;
    }
    // Frames of dt seconds (the frame's time in both of the system's units, as its frame sets them).
    template <class Platform>
    void Run(Platform* platform, int frames, float dt)
    {
        CFSystem::deltaTSeconds = dt;
        CFSystem::deltaT60ths = dt * 60.0f;
        for (int i = 0; i < frames; i++)
            platform->Update();
    }

    // The states a checkpoint round trip is taken in: whether the platform orients to its spline and
    // what brings it there after a few frames.
    struct CheckpointState {
        const char* name;
        int orient;
        void (*prepare)(CPropSplinePlatform*);
    };
    static constexpr CheckpointState kCheckpointStates[] = {
        {"moving", 0, [](CPropSplinePlatform*) {}},
        {"paused at a knot", 0, [](CPropSplinePlatform* p) { p->PausePlatform(1, 1500.0f), p->SetPlatformStatePaused(); }},
        {"settings pending", 0,
         [](CPropSplinePlatform* p) { p->SetMovingPlatform(0, 1, 1, 3.0f, 20.0f, 30.0f, 60.0f, 1, PLATFORMINFO_LEGEND); }},
        {"orienting", 1, [](CPropSplinePlatform*) {}},
    };
    // Saves the platform's record into the buffer and reads it into the other, expecting as many bytes
    // read as written; the bytes written.
    template <class Platform>
    static ptrdiff_t SaveAndLoad(Platform* saved, Platform* loaded, char* buffer)
    {
        char* cursor = buffer;
        EXPECT_EQ(saved->SaveNode(&cursor), 1);
        const ptrdiff_t written = cursor - buffer;
        cursor = buffer;
        loaded->LoadNode(&cursor);
        EXPECT_EQ(cursor - buffer, written);
        return written;
    }

    // The same after another record in the stream: the record before is read back unchanged and the record
    // read takes as many bytes as it wrote; the bytes written.
    template <class Saved, class Loaded>
    static ptrdiff_t SaveAndLoadAfterARecord(Saved* saved, Loaded* loaded)
    {
        char buffer[512] = {};
        char* cursor = buffer;
        UtilWriteInt(&cursor, 0x5EC0);
        char* start = cursor;
        EXPECT_EQ(saved->SaveNode(&cursor), 1);
        const ptrdiff_t written = cursor - start;
        cursor = buffer;
        int before = 0;
        UtilReadInt(&cursor, &before);
        EXPECT_EQ(before, 0x5EC0);
        loaded->LoadNode(&cursor);
        EXPECT_EQ(cursor - start, written);
        return written;
    }

    std::vector<CFWorldNode*> nodes;
    std::vector<CFWorldNodeSimulationObject*> platforms;
    uint32_t lastName = 0x1000;
};
