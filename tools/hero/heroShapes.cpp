// The primitives the hero is made of, as triangle lists.
#include <cmath>

#include "bDisplay/bPrimitive.h"
#include "hero/hero.h"

namespace {

// Appends without looking for an equal vertex, so shapes can share a mesh but not vertices. The
// index returned is 16 bits: past 65536 vertices it would wrap round and name an earlier one.
uint16_t heroVertex(ActrMesh* mesh, const float p[3], const float n[3], float u, float v, const uint8_t colour[4])
{
    ActrVertex vertex;
    for (int i = 0; i < 3; i++) {
        vertex.position[i] = p[i];
        vertex.normal[i] = n[i];
    }
    for (int i = 0; i < 4; i++)
        vertex.colour[i] = colour[i];
    vertex.uv[0] = u;
    vertex.uv[1] = v;
    mesh->vertices.push_back(vertex);
    return uint16_t(mesh->vertices.size() - 1);
}

ActrPrim heroList(uint8_t wrap)
{
    ActrPrim prim;
    prim.code = BDPRIMTYPE_TRIANGLELIST;
    prim.wrap = wrap;
    return prim;
}

// Two triangles over four vertices in order round the face.
void heroFace(ActrPrim* prim, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    // The two triangles share the diagonal from a to c and both keep the order of the corners, so
    // the caller's order alone decides which way the face winds.
    for (uint16_t index : {a, b, c, a, c, d})
        prim->vertices.push_back(index);
}

}   // namespace

// Makes 24 vertices rather than 8: three faces meet at each corner, and each needs its own normal
// and texture coordinates there.
void heroBox(ActrMesh* mesh, const float low[3], const float high[3], const uint8_t colour[4], float repeat,
             ActrBatch* batch)
{
    // Texture coordinates pass 1 only when `repeat` does, so other boxes keep wrap 0.
    ActrPrim prim = heroList(repeat > 1.0f ? 3 : 0);
    // Each face: its axis, its side, and the two axes across it.
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            // Taken in cyclic order (for axis 1, a is 2 and b is 0), so that a turned towards b is
            // anticlockwise seen from the axis's high side. The low side is seen from behind,
            // hence the reversed walk below.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            uint16_t corner[4];
            const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; k++) {
                // Turned so that the face runs the same way round seen from outside.
                const int s = side ? k : 3 - k;
                float p[3];
                p[axis] = side ? high[axis] : low[axis];
                p[a] = square[s][0] ? high[a] : low[a];
                p[b] = square[s][1] ? high[b] : low[b];
                corner[k] = heroVertex(mesh, p, n, square[s][0] * repeat, square[s][1] * repeat, colour);
            }
            heroFace(&prim, corner[0], corner[1], corner[2], corner[3]);
        }
    }
    batch->prims.push_back(prim);
}

// Lays a grid of (rings + 1) by (segments + 1) vertices, 247 for 12 by 18, then joins neighbours.
// Both counts are divisors, so neither may be 0.
void heroSphere(ActrMesh* mesh, const float centre[3], float radius, int rings, int segments,
                const uint8_t colour[4], ActrBatch* batch)
{
    // Read before any vertex is added, so that the indices hold when the mesh already has other
    // pieces.
    const uint16_t first = uint16_t(mesh->vertices.size());
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; r++) {
        const float theta = pi * float(r) / float(rings);
        // The last column lies on the first but has u 1 instead of 0; without it the final segment
        // would run the texture backwards.
        for (int s = 0; s <= segments; s++) {
            const float phi = 2.0f * pi * float(s) / float(segments);
            const float n[3] = {std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
            const float p[3] = {centre[0] + radius * n[0], centre[1] + radius * n[1], centre[2] + radius * n[2]};
            heroVertex(mesh, p, n, float(s) / float(segments), float(r) / float(rings), colour);
        }
    }
    ActrPrim prim = heroList(0);
    const int row = segments + 1;
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            const uint16_t a = uint16_t(first + r * row + s);
            // With 4 segments a row is 5, so if first is 20, ring 1, segment 2 gives a = 27 and
            // the face 27, 32, 33, 28. At the poles one triangle of each pair shrinks to nothing.
            heroFace(&prim, a, uint16_t(a + row), uint16_t(a + row + 1), uint16_t(a + 1));
        }
    batch->prims.push_back(prim);
}

void heroQuad(ActrMesh* mesh, const float centre[3], float size, const uint8_t colour[4], ActrBatch* batch)
{
    const float n[3] = {0, 0, 1}, h = size / 2.0f;
    const float corners[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
    uint16_t corner[4];
    for (int k = 0; k < 4; k++) {
        const float p[3] = {centre[0] + corners[k][0], centre[1] + corners[k][1], centre[2]};
        // The corner's sign picks its texture coordinates: v is 0 along the top edge, as on the
        // sphere.
        corner[k] = heroVertex(mesh, p, n, corners[k][0] > 0 ? 1.0f : 0.0f, corners[k][1] > 0 ? 0.0f : 1.0f, colour);
    }
    ActrPrim prim = heroList(0);
    heroFace(&prim, corner[0], corner[1], corner[2], corner[3]);
    batch->prims.push_back(prim);
}
