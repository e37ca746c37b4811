// The collision-mesh builder's glTF side: the triangles of the default
// scene's meshes, welded by position, either in world space as one mesh or
// one sub-mesh per node in the actor builder's order (depth first, children
// in order) in the node's own space.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "cmes/cmes.h"
#include "common/gltfFile.h"

namespace {

// Column-vector 4x4 matrices, glTF's convention, column-major.
using GltfMatrix = std::array<double, 16>;

constexpr GltfMatrix gltfIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool gltfFail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// The product applies b first and then a, so a parent's matrix goes on the left. Entry (row,
// column) sits at column * 4 + row.
GltfMatrix gltfMultiply(const GltfMatrix& a, const GltfMatrix& b)
{
    GltfMatrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                m[size_t(column * 4 + row)] += a[size_t(k * 4 + row)] * b[size_t(column * 4 + k)];
    return m;
}

// A node's local matrix: its matrix, or translation x rotation x scale.
GltfMatrix gltfLocal(const tinygltf::Node& node)
{
    // An explicit matrix wins, and the separate parts are then not looked at.
    if (node.matrix.size() == 16) {
        GltfMatrix m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    // A part that is absent or has the wrong length falls back to no translation, unit scale or no
    // rotation.
    const double t[3] = {node.translation.size() == 3 ? node.translation[0] : 0.0,
                         node.translation.size() == 3 ? node.translation[1] : 0.0,
                         node.translation.size() == 3 ? node.translation[2] : 0.0};
    const double s[3] = {node.scale.size() == 3 ? node.scale[0] : 1.0, node.scale.size() == 3 ? node.scale[1] : 1.0,
                         node.scale.size() == 3 ? node.scale[2] : 1.0};
    double x = 0, y = 0, z = 0, w = 1;
    if (node.rotation.size() == 4) {
        x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    }
    // The rotation of a unit quaternion, stored column by column. A quarter turn about z has z = w
    // = 0.7071, which makes the first column (0, 1, 0): x turns onto y.
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    GltfMatrix m = gltfIdentity;
    // Scaling whole columns gives rotation times scale, so a point is scaled along the node's own
    // axes before it is turned.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[size_t(column * 4 + row)] = r[column * 3 + row] * s[column];
    for (int row = 0; row < 3; ++row)
        m[size_t(12 + row)] = t[row];
    return m;
}

// Element i of an accessor as `components` doubles; false when it lies
// outside its buffer or has a type this reader does not take.
bool gltfElement(const tinygltf::Model& model, const tinygltf::Accessor& accessor, size_t i, int components,
                 double* out)
{
    // An accessor may lack a buffer view in glTF; this reader refuses it instead of supplying
    // zeros.
    if (accessor.bufferView < 0 || size_t(accessor.bufferView) >= model.bufferViews.size())
        return false;
    const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return false;
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType));
    if (size <= 0)
        return false;
    // The size comes from the caller's `components`, not from the accessor's declared type, so the
    // caller must ask for a count that suits the accessor.
    const size_t element = size_t(size) * size_t(components);
    // A stride of 0 means tightly packed: for three floats an element is 12 bytes, and element 2
    // starts 24 bytes past the accessor's offset.
    const size_t stride = view.byteStride ? view.byteStride : element;
    const size_t at = accessor.byteOffset + i * stride;
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    // The element must end inside its view and also inside the bytes actually loaded, since a view
    // may claim more than its buffer holds.
    if (at + element > view.byteLength || view.byteOffset + at + element > data.size())
        return false;
    const unsigned char* p = data.data() + view.byteOffset + at;
    for (int c = 0; c < components; ++c, p += size) {
        switch (accessor.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            // Copied out byte by byte because the buffer gives no promise of alignment for the
            // wider types.
            float f;
            std::memcpy(&f, p, 4);
            out[c] = f;
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out[c] = *p;
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            out[c] = v;
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            out[c] = v;
            break;
        }
        // Signed integers and other component types end here as a failure, even though their size
        // is known.
        default:
            return false;
        }
    }
    return true;
}

// The surface word a node gives its triangles (the ray tests' hit flags): its
// extras' "surface", else 0.
uint32_t gltfSurface(const tinygltf::Node& node)
{
    if (!node.extras.IsObject() || !node.extras.Has("surface"))
        return 0;
    const tinygltf::Value& surface = node.extras.Get("surface");
    // A value that is not a number counts as no surface; a negative one wraps, so -1 sets all 32
    // bits.
    return surface.IsNumber() ? uint32_t(surface.GetNumberAsInt()) : 0;
}

// Adds the triangles of a mesh's primitives, positions through `m`, vertices
// welded by position, each with the surface word.
bool gltfAddMesh(const tinygltf::Model& model, int meshIndex, const GltfMatrix& m, uint32_t surface, CmesMesh* out,
                 std::map<CmesVertex, uint32_t>* welded, std::string* error)
{
    // A node without a mesh is normal, such as a pure transform, and adds nothing.
    if (meshIndex < 0)
        return true;
    if (size_t(meshIndex) >= model.meshes.size())
        return gltfFail(error, "a node names a mesh that is not there");
    for (const tinygltf::Primitive& primitive : model.meshes[size_t(meshIndex)].primitives) {
        // Strips, fans, lines and points are passed over without an error.
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES)
            continue;
        const auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end() || position->second < 0 ||
            size_t(position->second) >= model.accessors.size())
            return gltfFail(error, "a mesh primitive has no positions");
        const tinygltf::Accessor& positions = model.accessors[size_t(position->second)];
        if (positions.type != TINYGLTF_TYPE_VEC3 || positions.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
            return gltfFail(error, "positions must be three floats");
        // Stays null for a primitive without indices, whose positions are then taken in order,
        // three to a triangle.
        const tinygltf::Accessor* indices = nullptr;
        if (primitive.indices >= 0) {
            if (size_t(primitive.indices) >= model.accessors.size())
                return gltfFail(error, "a mesh primitive names indices that are not there");
            indices = &model.accessors[size_t(primitive.indices)];
        }
        const size_t corners = indices ? indices->count : positions.count;
        std::array<uint32_t, 3> triangle{};
        // Leftover corners that do not fill a triangle are ignored: 8 corners give 6, or two
        // triangles.
        for (size_t c = 0; c < corners - corners % 3; ++c) {
            // A double because gltfElement returns doubles; it holds every 32-bit index exactly.
            double index = double(c);
            double p[3];
            // The order matters: the index is read first, then held against the position count,
            // and only then used to fetch the position.
            if ((indices && !gltfElement(model, *indices, c, 1, &index)) || index >= double(positions.count) ||
                !gltfElement(model, positions, size_t(index), 3, p))
                return gltfFail(error, "a mesh primitive reads past its buffers");
            CmesVertex v;
            // The sum is done in doubles and rounded to float once, at the end. Welding compares
            // these rounded values, after the transform.
            for (int row = 0; row < 3; ++row)
                v[size_t(row)] = float(m[size_t(row)] * p[0] + m[size_t(4 + row)] * p[1] + m[size_t(8 + row)] * p[2] +
                                       m[size_t(12 + row)]);
            // Positions must match exactly to be joined. This brings together corners a glTF file
            // splits for their normals or texture coordinates, so neighbouring triangles share
            // vertex indices along an edge. The list's size before the push is the new vertex's
            // index.
            const auto found = welded->emplace(v, uint32_t(out->vertices.size()));
            if (found.second)
                out->vertices.push_back(v);
            triangle[c % 3] = found.first->second;
            // The third corner completes the triangle: corners 3, 4 and 5 fill places 0, 1 and 2,
            // and corner 5 adds it. The material stays 0.
            if (c % 3 == 2)
                out->triangles.push_back({triangle, surface, 0});
        }
    }
    return true;
}

// The state of one walk over a scene. It borrows the model, the output and the error string, and
// `visited` carries over from one root to the next.
struct GltfWalk {
    const tinygltf::Model& model;
    CmesGltfMode mode;
    CmesSource* source;
    std::map<CmesVertex, uint32_t> welded;   // of the one mesh
    std::vector<int> visited;
    std::string* error;

    // Adds a node and everything below it, depth first. `parent` is an index into the sub-meshes,
    // not a glTF node number, and is -1 for a root.
    bool node(int index, const GltfMatrix& parentWorld, int parent)
    {
        // Refusing a node seen before stops endless recursion on a cycle, and also rejects a node
        // reached from two parents or listed twice as a root.
        if (index < 0 || size_t(index) >= model.nodes.size() ||
            std::find(visited.begin(), visited.end(), index) != visited.end())
            return gltfFail(error, "the scene's nodes do not form a tree");
        if (mode == CmesGltfMode::Hierarchy && source->subMeshes.size() == 255)
            return gltfFail(error, "more than 255 nodes");
        visited.push_back(index);
        const tinygltf::Node& from = model.nodes[size_t(index)];
        const GltfMatrix world = gltfMultiply(parentWorld, gltfLocal(from));
        // Outside a hierarchy no sub-mesh is made, so the parent index is handed down unchanged.
        int self = parent;
        if (mode == CmesGltfMode::Hierarchy) {
            CmesSubMesh sub;
            sub.parent = parent;
            // cmesPrepare turns this into a grid when the node has fewer than two triangles, as
            // one without a mesh does.
            sub.mesh.kind = CmesKind::Tree;
            // A fresh map for each node, because vertex indices count within one sub-mesh; sharing
            // `welded` would point into another node's vertices.
            std::map<CmesVertex, uint32_t> own;
            // The identity keeps positions in the node's own space; `world` is used for the single
            // mesh only.
            if (!gltfAddMesh(model, from.mesh, gltfIdentity, gltfSurface(from), &sub.mesh, &own, error))
                return false;
            // Added even when it holds no triangles, and before the children are visited. A parent
            // thus precedes its children, which cmesWriteHierarchy insists on.
            source->subMeshes.push_back(std::move(sub));
            self = int(source->subMeshes.size()) - 1;
        } else if (!gltfAddMesh(model, from.mesh, world, gltfSurface(from), &source->mesh, &welded, error)) {
            return false;
        }
        for (int child : from.children)
            if (!node(child, world, self))
                return false;
        return true;
    }
};

}   // namespace

// `source` is left alone if the file cannot be read. A later failure can leave it partly filled,
// so it is of use only after true.
bool cmesFromGltf(const std::string& path, CmesGltfMode mode, float cellSize, CmesSource* source, std::string* error)
{
    tinygltf::Model model;
    if (!gltfReadFile(path, &model, error))
        return false;
    *source = CmesSource{};
    source->hierarchy = mode == CmesGltfMode::Hierarchy;
    source->mesh.kind = mode == CmesGltfMode::Tree ? CmesKind::Tree : CmesKind::Grid;
    // Goes to the single mesh; sub-meshes keep 0, and one that ends up as a grid has its size
    // chosen automatically.
    source->mesh.cellSize = cellSize;
    GltfWalk walk{model, mode, source, {}, {}, error};
    // Without a default scene the first one is taken.
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (size_t(scene) < model.scenes.size())
        for (int root : model.scenes[size_t(scene)].nodes)
            if (!walk.node(root, gltfIdentity, -1))
                return false;
    // Catches a file without scenes as well as an empty scene. Nodes that carry no triangles still
    // pass and give an empty mesh.
    if (walk.visited.empty())
        return gltfFail(error, "the scene has no nodes");
    return true;
}
