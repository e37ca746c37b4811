// Mass properties of a closed triangle mesh of unit density: each triangle
// and the origin make a tetrahedron whose signed volume and second moments add
// up to the solid's.
#include <map>
#include <utility>

#include "cmes/cmes.h"

CmesMassProperties cmesMassProperties(const std::vector<CmesVertex>& vertices,
                                      const std::vector<CmesTriangle>& triangles)
{
    CmesMassProperties mass;
    // Closed: every directed edge once, and its reverse once.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (const CmesTriangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++edges[{t.vertex[size_t(k)], t.vertex[size_t((k + 1) % 3)]}];
    if (triangles.empty())
        return mass;
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
            return mass;
    }
    // Volume, first moment and covariance about the origin, in double.
    double volume = 0, moment[3] = {0, 0, 0}, covariance[3][3] = {};
    for (const CmesTriangle& t : triangles) {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                p[k][a] = vertices[t.vertex[size_t(k)]][size_t(a)];
        const double det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                           p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                           p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
        volume += det / 6.0;
        for (int a = 0; a < 3; ++a)
            moment[a] += det / 24.0 * (p[0][a] + p[1][a] + p[2][a]);
        // The tetrahedron (0, p0, p1, p2): det / 120 x (sum over vertex pairs,
        // each vertex with itself twice).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        sum += (k == l ? 2.0 : 1.0) * p[k][i] * p[l][j];
                covariance[i][j] += det / 120.0 * sum;
            }
    }
    if (!(volume > 0))
        return mass;
    double centre[3];
    for (int a = 0; a < 3; ++a)
        centre[a] = moment[a] / volume;
    // About the centre of mass, then the inertia tensor trace(C) I - C.
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = covariance[i][j] - volume * centre[i] * centre[j];
    const double trace = c[0][0] + c[1][1] + c[2][2];
    mass.closed = true;
    mass.volume = float(volume);
    for (int i = 0; i < 3; ++i) {
        mass.centre[size_t(i)] = float(centre[i]);
        for (int j = 0; j < 3; ++j)
            mass.inertia[size_t(i)][size_t(j)] = float((i == j ? trace : 0.0) - c[i][j]);
    }
    return mass;
}
