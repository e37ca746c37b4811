// The glTF scene of a maze's walls and floor: the walls as boxes over the
// grid's '#' cells, the floor one quad under the whole grid.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mazeworld/mazeworld.h"

namespace {

// Turns a maze's character grid into one glTF text with its geometry embedded as a base64 data
// URI. mazeWallBoxes merges wall cells into rectangles, and mazeWallsScene scales each by kCell
// and has AddBox add it to the wall mesh. The arrays of the wall mesh, then of the floor mesh, go
// into one byte buffer in the order positions, normals, indices. The view and accessor numbers in
// the JSON rest on that order, so the buffer loop, the Accessors calls and the mesh entries must
// change together.
constexpr float kCell = 50.0f;
constexpr float kWallTop = 28.0f;
// Both the bottom of the walls and the floor quad lie at this height, so the walls meet the floor
// without a gap; a wall is 28 - (-1) = 29 high.
constexpr float kFloor = -1.0f;

// Three floats a vertex in both float arrays, which must stay equally long, as one vertex count
// serves both accessors.
struct MeshData {
    std::vector<float> positions, normals;
    std::vector<uint16_t> indices;
};

// A box from (x0, y0, z0) to (x1, y1, z1): four corners a face with its normal, two triangles a face.
void AddBox(MeshData* mesh, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Each face lists its corners counter-clockwise as seen from outside the box, which glTF takes
    // as the front side. Swapping two corners would turn the face inwards.
    const float faces[6][4][3] = {
        {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},   // top
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},   // bottom
        {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},   // -z
        {{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}},   // +z
        {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}},   // -x
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},   // +x
    };
    const float normals[6][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; f++) {
        // Taken anew for each face, before its corners are added, so the face's indices start at
        // its own first vertex. Corners are not shared between faces because each face needs its
        // own normal: a box adds 24 vertices and 36 indices.
        const uint16_t base = uint16_t(mesh->positions.size() / 3);
        for (int v = 0; v < 4; v++)
            for (int a = 0; a < 3; a++) {
                mesh->positions.push_back(faces[f][v][a]);
                mesh->normals.push_back(normals[f][a]);
            }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            mesh->indices.push_back(uint16_t(base + i));
    }
}

// Every three bytes become four digits of six bits. At the end, absent bytes count as zero bits
// and their digits are written as '=': the bytes 1, 2 give n = 0x010200 and the text "AQI=".
std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Copies the values' bytes as they lie in memory, so T must be a plain number type and the host
// little-endian, as glTF buffers are.
template <class T>
void Append(std::vector<uint8_t>* buffer, const std::vector<T>& values)
{
    const size_t at = buffer->size();
    buffer->resize(at + values.size() * sizeof(T));
    std::memcpy(buffer->data() + at, values.data(), values.size() * sizeof(T));
    // Keeps the next array's offset a multiple of 4, which float accessors need. Index counts here
    // are multiples of six, 12 bytes or more, so this adds bytes only if that changes.
    while (buffer->size() % 4)
        buffer->push_back(0);
}

// "%g" keeps six significant digits and drops trailing zeros, so 50.0f is written as 50; its
// longest results fit well within the 32 characters.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Scales each byte from 0..255 to 0..1, so 51 becomes 0.2; alpha is fixed at 1.
std::string ColourFactor(const uint8_t* rgb)
{
    return "[" + Number(rgb[0] / 255.0f) + ", " + Number(rgb[1] / 255.0f) + ", " + Number(rgb[2] / 255.0f) + ", 1]";
}

// The accessors of one mesh's positions, normals and indices at the buffer views first, first+1, first+2.
std::string Accessors(const MeshData& mesh, int first)
{
    // glTF requires min and max on position accessors. The start values lie far outside any maze,
    // so the first vertex replaces them, and i % 3 picks the axis.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < mesh.positions.size(); i++) {
        lo[i % 3] = std::min(lo[i % 3], mesh.positions[i]);
        hi[i % 3] = std::max(hi[i % 3], mesh.positions[i]);
    }
    const std::string count = std::to_string(mesh.positions.size() / 3);
    return "{\"bufferView\": " + std::to_string(first) + ", \"componentType\": 5126, \"count\": " + count +
           ", \"type\": \"VEC3\", \"min\": [" + Number(lo[0]) + ", " + Number(lo[1]) + ", " + Number(lo[2]) +
           "], \"max\": [" + Number(hi[0]) + ", " + Number(hi[1]) + ", " + Number(hi[2]) + "]},\n" +
           "{\"bufferView\": " + std::to_string(first + 1) + ", \"componentType\": 5126, \"count\": " + count +
           ", \"type\": \"VEC3\"},\n" + "{\"bufferView\": " + std::to_string(first + 2) +
           ", \"componentType\": 5123, \"count\": " + std::to_string(mesh.indices.size()) + ", \"type\": \"SCALAR\"}";
}

}   // namespace

// Scans row by row for a wall cell not yet in a box, stretches it right, then down, and marks the
// rectangle as used, so each '#' lands in exactly one box. A 3 x 3 ring of walls gives four boxes:
// the top row, the two side cells and the bottom row. All rows must be as long as the first.
std::vector<MazeWallBox> mazeWallBoxes(const MazeLayout& maze)
{
    const std::vector<std::string> grid = mazeWholeGrid(maze);
    const int rows = int(grid.size());
    const int columns = rows ? int(grid[0].size()) : 0;
    std::vector<MazeWallBox> boxes;
    std::vector<std::vector<bool>> used(size_t(rows), std::vector<bool>(size_t(columns), false));
    // Columns out of range count as no wall, which lets callers probe c - 1 and end + 1 at the
    // edges; the row must be valid.
    const auto freeWall = [&](int row, int column) {
        return column >= 0 && column < columns && grid[size_t(row)][size_t(column)] == '#' &&
               !used[size_t(row)][size_t(column)];
    };
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            if (!freeWall(r, c))
                continue;
            int end = c;
            while (freeWall(r, end + 1))
                end++;
            // The run grows down while the next row has exactly the same free run of walls.
            const auto sameRun = [&](int row) {
                for (int x = c; x <= end; x++)
                    if (!freeWall(row, x))
                        return false;
                // A wider run in the next row ends the growth, so that row later becomes a box of
                // its own instead of being cut into leftovers.
                return !freeWall(row, c - 1) && !freeWall(row, end + 1);
            };
            int last = r;
            while (last + 1 < rows && sameRun(last + 1))
                last++;
            for (int y = r; y <= last; y++)
                for (int x = c; x <= end; x++)
                    used[size_t(y)][size_t(x)] = true;
            boxes.push_back({c, r, end - c + 1, last - r + 1});
        }
    return boxes;
}

// Columns run along x and rows along z: a box at column 2, three columns wide, spans x = 100 to
// 250.
std::string mazeWallsScene(const MazeLayout& maze)
{
    const std::vector<std::string> grid = mazeWholeGrid(maze);
    const int rows = int(grid.size());
    const int columns = rows ? int(grid[0].size()) : 0;
    MeshData walls, floor;
    for (const MazeWallBox& box : mazeWallBoxes(maze))
        AddBox(&walls, float(box.column) * kCell, kFloor, float(box.row) * kCell,
               float(box.column + box.columns) * kCell, kWallTop, float(box.row + box.rows) * kCell);
    // The floor: the top face of a flat box under the grid.
    floor.positions = {0, kFloor, 0, 0, kFloor, float(rows) * kCell, float(columns) * kCell, kFloor, float(rows) * kCell,
                       float(columns) * kCell, kFloor, 0};
    floor.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    floor.indices = {0, 1, 2, 0, 2, 3};
    std::vector<uint8_t> buffer;
    std::vector<size_t> offsets, lengths;
    // Makes views 0 to 2 for the walls and 3 to 5 for the floor.
    for (const MeshData* mesh : {&walls, &floor}) {
        for (int part = 0; part < 3; part++) {
            offsets.push_back(buffer.size());
            if (part == 0)
                Append(&buffer, mesh->positions);
            else if (part == 1)
                Append(&buffer, mesh->normals);
            else
                Append(&buffer, mesh->indices);
            // The length without Append's padding: 2 bytes an index, 4 a float.
            lengths.push_back(part == 2 ? mesh->indices.size() * 2 : mesh->positions.size() * 4);
        }
    }
    std::string views;
    for (size_t i = 0; i < offsets.size(); i++)
        views += std::string(i ? ",\n" : "") + "{\"buffer\": 0, \"byteOffset\": " + std::to_string(offsets[i]) +
                 ", \"byteLength\": " + std::to_string(lengths[i]) + ", \"target\": " + (i % 3 == 2 ? "34963" : "34962") +
                 "}";
    // Node 0 is the parent that holds the walls and floor nodes, so the whole maze can be moved as
    // one.
    return "{\n\"asset\": {\"version\": \"2.0\", \"generator\": \"mazeworld\"},\n\"scene\": 0,\n"
           "\"scenes\": [{\"nodes\": [0]}],\n"
           "\"nodes\": [{\"name\": \"maze\", \"children\": [1, 2]}, {\"name\": \"walls\", \"mesh\": 0}, "
           "{\"name\": \"floor\", \"mesh\": 1}],\n"
           "\"meshes\": [{\"name\": \"walls\", \"primitives\": [{\"attributes\": {\"POSITION\": 0, \"NORMAL\": 1}, "
           "\"indices\": 2, \"material\": 0}]},\n"
           "{\"name\": \"floor\", \"primitives\": [{\"attributes\": {\"POSITION\": 3, \"NORMAL\": 4}, \"indices\": 5, "
           "\"material\": 1}]}],\n"
           "\"materials\": [{\"pbrMetallicRoughness\": {\"baseColorFactor\": " + ColourFactor(maze.walls) + "}},\n"
           "{\"pbrMetallicRoughness\": {\"baseColorFactor\": " + ColourFactor(maze.floor) + "}}],\n"
           "\"accessors\": [\n" + Accessors(walls, 0) + ",\n" + Accessors(floor, 3) + "\n],\n"
           "\"bufferViews\": [\n" + views + "\n],\n"
           "\"buffers\": [{\"byteLength\": " + std::to_string(buffer.size()) +
           ", \"uri\": \"data:application/octet-stream;base64," + Base64(buffer) + "\"}]\n}\n";
}
