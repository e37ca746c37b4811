// What the collision-mesh writer's files share: a mesh ready to write and
// the header fields of a record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cmes/cmes.h"
#include "common/bigEndianWriter.h"

constexpr uint32_t CMES_HEADER = 484;
constexpr size_t CMES_INDICES = 65536;   // a 16-bit index names at most this many

// A mesh ready to write: its kept triangles, their normals and its bounds.
struct CmesPrepared {
    CmesKind kind = CmesKind::Grid;
    const CmesMesh* source = nullptr;
    std::vector<CmesTriangle> triangles;
    std::vector<CmesVertex> normals;
    std::vector<uint16_t> normalOf;   // per kept triangle
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    CmesMassProperties mass;
};

// Everything the header holds besides the resource record.
struct CmesHeader {
    int32_t cells[3] = {0, 0, 0};
    uint32_t flags = 0;
    float cellSize[3] = {0, 0, 0};
    uint32_t kind = 0;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    uint32_t vertices = 0, normals = 0, triangles = 0, structure = 0, next = 0, child = 0;
    uint32_t vertexCount = 0, triangleCount = 0;
    CmesMassProperties mass;
};

// False, with the reason.
bool cmesFail(std::string* error, const std::string& what);
// The box of one kept triangle.
void cmesTriangleBox(const CmesPrepared& m, size_t t, float* lo, float* hi);
// Writes the grid cells and their lists at the end of the file; the record
// starts at `at`. Sets the header's cells, cell sizes and structure offset.
void cmesWriteGrid(BigEndianWriter* w, uint32_t at, const CmesPrepared& m, CmesHeader* h);
// Writes the tree's nodes at the end of the file; false when the reader
// could not hold the tree.
bool cmesWriteTree(BigEndianWriter* w, const CmesPrepared& m, CmesHeader* h, std::string* error);
