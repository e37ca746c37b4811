// The sphere and capsule meshes made for bodies without art of their own:
// bands of quads from the top pole down (or rings of points), each point a
// turn of (0, radius, 0) about X by its latitude and about Y by its
// longitude, the quads checkered band by band.
#include <algorithm>
#include <cstring>

#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"

int32_t bColDrawColour[3] = {255, 255, 255};

namespace {

constexpr int32_t BGENERATEDMESH_TAG = 3;

// Writes the vertices of one mesh, counting them against the size allocated.
struct BMeshWriter {
    _TBGeneratedMesh* mesh;
    float radius;
    const float (*transform)[4];   // null: none
    uint8_t main[4];
    uint8_t second[4];
    int band = 0;   // bands written so far, for the checkering

    // Writes one vertex at latitude theta and longitude phi about the centre.
    void Vertex(const float centre[3], float theta, float phi, const uint8_t colour[4], float u, float v)
    {
        TBVector point = {0.0f, radius, 0.0f, 1.0f};
        bmVectorRotateXY(point, theta, phi);
        for (int i = 0; i < 3; i++)
            point[i] += centre[i];
        point[3] = 1.0f;
        if (transform)
            bmMatMultiplyVector(transform, point);
        _TBPrimVertex& out = mesh->vertices[mesh->vertexCount++];
        std::memcpy(out.position, point, sizeof out.position);
        TBVector normal;
        bmVectorNorm(normal, point);
        std::memcpy(out.normal, normal, sizeof out.normal);
        std::memcpy(out.colour, colour, 4);
        out.u = u;
        out.v = v;
    }

    // Writes a band of quads from latitude theta0 about top to theta1 about
    // bottom (the same centre but for a capsule's side).
    void Band(const float top[3], const float bottom[3], float theta0, float theta1, int around, float step)
    {
        for (int j = 0; j < around; j++) {
            const float phi0 = float(j) * step;
            const float phi1 = j == around - 1 ? 0.0f : float(j + 1) * step;
            const uint8_t* colour = (band + j) % 2 == 0 ? second : main;
            Vertex(top, theta0, phi0, colour, 0.0f, 0.0f);
            Vertex(bottom, theta1, phi0, colour, 0.0f, 1.0f);
            Vertex(top, theta0, phi1, colour, 1.0f, 0.0f);
            Vertex(bottom, theta1, phi1, colour, 1.0f, 1.0f);
        }
        band++;
    }

    // Writes a ring of points at latitude theta, the longitude accumulated.
    void Ring(const float centre[3], float theta, int around, float step)
    {
        float phi = 0.0f;
        for (int j = 0; j < around; j++, phi += step)
            Vertex(centre, theta, phi, main, 0.0f, 0.0f);
    }
};

// A mesh block for count vertices, with a writer over it; the writer's mesh
// is null when the block could not be had.
BMeshWriter bStartMesh(int count, bool points, float radius, const float (*transform)[4], int red, int green,
                       int blue, int alpha, int options)
{
    BMeshWriter writer{};
    const size_t header = (sizeof(_TBGeneratedMesh) + alignof(_TBPrimVertex) - 1) / alignof(_TBPrimVertex) *
                          alignof(_TBPrimVertex);
    auto* mesh = static_cast<_TBGeneratedMesh*>(bSimAllocate(header + sizeof(_TBPrimVertex) * size_t(count)));
    if (!mesh)
        return writer;
    mesh->tag = BGENERATEDMESH_TAG;
    mesh->vertexCount = 0;
    mesh->primitiveType = points ? BDPRIMTYPE_POINTLIST : BDPRIMTYPE_QUADLIST;
    mesh->vertices = reinterpret_cast<_TBPrimVertex*>(reinterpret_cast<uint8_t*>(mesh) + header);
    writer.mesh = mesh;
    writer.radius = radius;
    writer.transform = transform;
    const uint8_t main[4] = {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)};
    std::memcpy(writer.main, main, 4);
    if (options & BRENDERSHAPE_CHECKERED) {
        const uint8_t second[4] = {uint8_t(bColDrawColour[0]), uint8_t(bColDrawColour[1]),
                                   uint8_t(bColDrawColour[2]), uint8_t(alpha)};
        std::memcpy(writer.second, second, 4);
    } else {
        std::memcpy(writer.second, main, 4);
    }
    return writer;
}

// Quads or points around (S) and bands from pole to pole (B) of n segments;
// fewer than `least` segments count as that many.
void bMeshDivisions(int segments, int least, int* around, int* bands, float* phiStep, float* thetaStep)
{
    *around = std::max(segments, least) + 1;
    *bands = *around / 2;
    *phiStep = 6.2831855f / float(*around);
    *thetaStep = 3.1415927f / float(*bands);
}

}   // namespace

_TBGeneratedMesh* bcCreateSphere(float x, float y, float z, float radius, int segments, int red, int green, int blue,
                                 int alpha, int options)
{
    int around, bands;
    float phiStep, thetaStep;
    bMeshDivisions(segments, 1, &around, &bands, &phiStep, &thetaStep);
    const float centre[3] = {x, y, z};
    const bool points = options & BRENDERSHAPE_POINTS;
    int first = 0, last = bands - 1;
    if (!points) {
        if (options & BRENDERSHAPE_UPPER)
            last = (bands - 1) / 2;
        if (options & BRENDERSHAPE_LOWER)
            first = (last + 1) / 2;
    }
    const int count = points ? around * bands : 4 * around * (last - first + 1);
    BMeshWriter writer = bStartMesh(count, points, radius, nullptr, red, green, blue, alpha, options);
    if (!writer.mesh)
        return nullptr;
    for (int k = first; k <= last; k++) {
        if (points)
            writer.Ring(centre, float(k) * thetaStep, around, phiStep);
        else
            writer.Band(centre, centre, float(k) * thetaStep, float(k + 1) * thetaStep, around, phiStep);
    }
    return writer.mesh;
}

_TBGeneratedMesh* bcCreateCapsule(float x, float y, float z, float radius, float length, int segments, int red,
                                  int green, int blue, int alpha, int options, const float transform[4][4])
{
    // Below three segments the side band has no place between the caps.
    int around, bands;
    float phiStep, thetaStep;
    bMeshDivisions(segments, 3, &around, &bands, &phiStep, &thetaStep);
    const float upper[3] = {x, y + length, z};
    const float lower[3] = {x, y, z};
    const int equator = (bands + 1) / 2;
    const bool points = options & BRENDERSHAPE_POINTS;
    const int count = (points ? 1 : 4) * around * (bands + 1);
    BMeshWriter writer = bStartMesh(count, points, radius, transform, red, green, blue, alpha, options);
    if (!writer.mesh)
        return nullptr;
    if (points) {
        float theta = 0.0f;
        for (int k = 0; k <= bands; k++, theta += thetaStep)
            writer.Ring(k <= equator ? upper : lower, theta, around, phiStep);
        return writer.mesh;
    }
    for (int k = 0; k < equator; k++)
        writer.Band(upper, upper, float(k) * thetaStep, float(k + 1) * thetaStep, around, phiStep);
    const float side = float(equator) * thetaStep;
    writer.Band(upper, lower, side, side, around, phiStep);
    for (int k = equator; k < bands; k++)
        writer.Band(lower, lower, float(k) * thetaStep, float(k + 1) * thetaStep, around, phiStep);
    return writer.mesh;
}
