// What the platform benchmarks share: a straight spline made in code, and a
// platform given a box body, its owner record and a transform.
#pragma once
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Props/CWorldNodeSpline.h"
#include "tests/Game/Props/SplineFixtures.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

// A new straight spline of the length along x from (x, 0, z); the caller deletes it.
inline CWorldNodeSpline* BenchLine(float x, float z, float length)
{
    return LinearSplineThrough({{x, 0.0f, z}, {x + length, 0.0f, z}});
}

// Gives the platform a moving body of the geometry, its owner record and a transform, at (x, 0, z); the
// platform deletes its body with it.
inline void BenchPlatformBody(CPropObjectBase* platform, _TBCollisionGeometry* geometry, float x, float z)
{
    const float at[4] = {x, 0.0f, z, 1.0f};
    _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, int(BBODYFLAG_MOVING), 0, nullptr);
    platform->fKind = FSIMOBJKIND_BODY;
    platform->fBody = body;
    platform->fMainBody = reinterpret_cast<_TBBody**>(&platform->fBody);
    platform->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, platform};
    body->userData = platform->m_pOwner;
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
    platform->SetTransform(transform);
    transform->Release();
}
