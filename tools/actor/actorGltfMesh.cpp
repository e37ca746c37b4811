// The actor builder's meshes: each glTF node's mesh becomes a vertex-buffer
// mesh on its actor node, one batch per primitive, in the pass its material's
// alpha mode names; the base-colour textures become textures of the package.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <tiny_gltf.h>

#include "actor/actorGltfInternal.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bPrimitive.h"

namespace {

// Turns a glTF mesh into an actor mesh by widening accessor data to floats and then packing it
// into one vertex array with 16-bit index lists. gltfAddMesh runs gltfPrimitive on each primitive
// in turn; these append to the same vertex array, so each primitive's indices are shifted by the
// vertices already there. gltfPrimitive pulls its attributes through gltfReadAccessor and has
// gltfTexture add base-colour pictures to a list shared by the caller's meshes. Errors travel up
// as a false return with the reason in `error`, and vertices or textures added before the failure
// stay where they are.
bool gltfMeshFail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

}   // namespace

bool gltfReadAccessor(const tinygltf::Model& model, int accessorIndex, std::vector<float>* out, int* components)
{
    // Each link from accessor to buffer view to buffer is an index taken from the file, so each is
    // range-checked before it is followed.
    if (accessorIndex < 0 || size_t(accessorIndex) >= model.accessors.size())
        return false;
    const tinygltf::Accessor& accessor = model.accessors[size_t(accessorIndex)];
    const int count = tinygltf::GetNumComponentsInType(uint32_t(accessor.type));
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType));
    if (count <= 0 || size <= 0 || accessor.bufferView < 0 || size_t(accessor.bufferView) >= model.bufferViews.size())
        return false;
    const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return false;
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    const size_t element = size_t(count) * size_t(size);
    // A stride of 0 means tightly packed elements, so the element's own size is the step: 12 bytes
    // for three floats.
    const size_t stride = view.byteStride ? view.byteStride : element;
    const size_t start = view.byteOffset + accessor.byteOffset;
    // The last element needs only its own bytes, not a whole stride: ten 12-byte positions 32
    // bytes apart take 9 * 32 + 12 = 300 bytes. The range must fit both the buffer and the view.
    // With a count of 0 the test is skipped, because count - 1 would wrap, and the result is an
    // empty array.
    if (accessor.count && (start + (accessor.count - 1) * stride + element > data.size() ||
                           accessor.byteOffset + (accessor.count - 1) * stride + element > view.byteLength))
        return false;
    *components = count;
    out->resize(accessor.count * size_t(count));
    for (size_t i = 0; i < accessor.count; i++) {
        const unsigned char* p = &data[start + i * stride];
        for (int c = 0; c < count; c++, p += size) {
            float v = 0;
            switch (accessor.componentType) {
            // Values are copied out bytewise because a position in the byte buffer need not be
            // aligned for its type.
            case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p, 4); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = float(*p); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t u;
                std::memcpy(&u, p, 2);
                v = float(u);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t u;
                std::memcpy(&u, p, 4);
                v = float(u);
                break;
            }
            default: return false;
            }
            // Only normalised accessors are scaled, so a colour byte of 51 becomes 0.2 while an
            // index of 51 stays 51.
            if (accessor.normalized && accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
                v /= 255.0f;
            else if (accessor.normalized && accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
                v /= 65535.0f;
            (*out)[i * size_t(count) + size_t(c)] = v;
        }
    }
    return true;
}

namespace {

bool gltfAttribute(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const char* name,
                   std::vector<float>* out, int* components)
{
    // A missing attribute and an unreadable one both give false; the caller decides whether that
    // is an error or means a default.
    const auto found = primitive.attributes.find(name);
    return found != primitive.attributes.end() && gltfReadAccessor(model, found->second, out, components);
}

// The package entry of a glTF texture: the image's name (or file name) in
// lower case with ".tex"; its picture as RGBA bytes.
bool gltfTexture(const tinygltf::Model& model, int textureIndex, std::vector<ActrTexture>* textures,
                 std::string* entry, uint8_t* wrap, std::string* error)
{
    if (textureIndex < 0 || size_t(textureIndex) >= model.textures.size())
        return gltfMeshFail(error, "a material names a texture the file lacks");
    const tinygltf::Texture& texture = model.textures[size_t(textureIndex)];
    if (texture.source < 0 || size_t(texture.source) >= model.images.size())
        return gltfMeshFail(error, "a texture has no image");
    const tinygltf::Image& image = model.images[size_t(texture.source)];
    // Only the file name loses its extension. With no image name, "maps/Wood.png" becomes
    // "maps/Wood", then "Wood", and ends as the entry "wood.tex".
    std::string name = !image.name.empty() ? image.name : image.uri.substr(0, image.uri.rfind('.'));
    name = name.substr(name.find_last_of("/\\") + 1);
    if (name.empty())
        name = "texture" + std::to_string(texture.source);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
    *entry = name + ".tex";
    *wrap = 3;
    // Without a sampler the 3 set above stands, as glTF repeats in both directions by default.
    if (texture.sampler >= 0 && size_t(texture.sampler) < model.samplers.size()) {
        const tinygltf::Sampler& sampler = model.samplers[size_t(texture.sampler)];
        *wrap = uint8_t((sampler.wrapS == TINYGLTF_TEXTURE_WRAP_REPEAT ? 1 : 0) |
                        (sampler.wrapT == TINYGLTF_TEXTURE_WRAP_REPEAT ? 2 : 0));
    }
    // Entries are unique by name, and the first picture stored under a name is the one kept. The
    // entry and wrap are already set here, so a material sharing a picture still gets its own
    // sampler's wrap.
    for (const ActrTexture& t : *textures)
        if (t.entry == *entry)
            return true;
    if (image.width <= 0 || image.height <= 0 || (image.component != 3 && image.component != 4) ||
        image.bits != 8 || image.image.size() != size_t(image.width) * size_t(image.height) * size_t(image.component))
        return gltfMeshFail(error, "image " + name + " is not 8-bit RGB or RGBA");
    ActrTexture made;
    made.entry = *entry;
    made.picture.width = image.width;
    made.picture.height = image.height;
    // The picture is always four bytes a pixel; RGB images get an opaque alpha of 255.
    for (size_t i = 0; i < image.image.size(); i += size_t(image.component)) {
        made.picture.rgba.insert(made.picture.rgba.end(), &image.image[i], &image.image[i] + 3);
        made.picture.rgba.push_back(image.component == 4 ? image.image[i + 3] : 255);
    }
    textures->push_back(std::move(made));
    return true;
}

uint8_t gltfColourByte(float value) { return uint8_t(std::clamp(std::lround(value * 128.0f), 0L, 255L)); }

// One glTF primitive as a batch of triangle lists, cut where a list would
// pass the 16-bit vertex count.
bool gltfPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, ActrMesh* mesh,
                   std::vector<ActrTexture>* textures, std::string* error)
{
    // A mode of -1 is tinygltf's unset value, which counts as triangles, glTF's default.
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1)
        return gltfMeshFail(error, "a mesh primitive is not a triangle list");
    std::vector<float> positions, normals, uvs, colours, indices;
    int pc = 0, nc = 0, uc = 0, cc = 0, ic = 0;
    if (!gltfAttribute(model, primitive, "POSITION", &positions, &pc) || pc != 3)
        return gltfMeshFail(error, "a mesh primitive has no positions of three floats");
    const size_t count = positions.size() / 3;
    // Normals, texture coordinates and colours are optional: when absent or of another width, the
    // defaults below are used instead of failing.
    const bool hasNormals = gltfAttribute(model, primitive, "NORMAL", &normals, &nc) && nc == 3;
    const bool hasUVs = gltfAttribute(model, primitive, "TEXCOORD_0", &uvs, &uc) && uc == 2;
    const bool hasColours = gltfAttribute(model, primitive, "COLOR_0", &colours, &cc) && (cc == 3 || cc == 4);
    if (primitive.indices >= 0) {
        if (!gltfReadAccessor(model, primitive.indices, &indices, &ic) || ic != 1)
            return gltfMeshFail(error, "a mesh primitive's indices cannot be read");
    } else {
        // Unindexed primitives get the indices 0, 1, 2 and so on, so both forms share the list
        // building below.
        for (size_t i = 0; i < count; i++)
            indices.push_back(float(i));
    }
    ActrBatch batch;
    int pass = 0;
    float factor[4] = {1, 1, 1, 1};
    uint8_t wrap = 0;
    if (primitive.material >= 0 && size_t(primitive.material) < model.materials.size()) {
        const tinygltf::Material& material = model.materials[size_t(primitive.material)];
        const auto& pbr = material.pbrMetallicRoughness;
        for (int c = 0; c < 4 && size_t(c) < pbr.baseColorFactor.size(); c++)
            factor[c] = float(pbr.baseColorFactor[size_t(c)]);
        if (pbr.baseColorTexture.index >= 0 &&
            !gltfTexture(model, pbr.baseColorTexture.index, textures, &batch.texture[0], &wrap, error))
            return false;
        pass = material.alphaMode == "BLEND" ? 2 : material.alphaMode == "MASK" ? 1 : 0;
    }
    // Vertices of their own for each glTF vertex used, 128 full colour.
    const size_t base = mesh->vertices.size();
    // Lists store 16-bit indices into the whole mesh, so the limit covers all its primitives
    // together: 40000 vertices followed by 30000 are refused. The narrowing cast below depends on
    // this check.
    if (base + count > 65536)
        return gltfMeshFail(error, "a mesh has more than 65536 vertices");
    // Every vertex is copied in file order, whether or not an index names it, so vertex v of this
    // primitive sits at base + v.
    for (size_t v = 0; v < count; v++) {
        ActrVertex vertex;
        for (int c = 0; c < 3; c++) {
            vertex.position[c] = positions[3 * v + size_t(c)];
            vertex.normal[c] = hasNormals ? normals[3 * v + size_t(c)] : (c == 2 ? 1.0f : 0.0f);
        }
        for (int c = 0; c < 4; c++) {
            // Three-component colours get an alpha of 1. The material factor applies even without
            // vertex colours: 0.5 times a factor of 0.5 is stored as 32.
            const float colour = hasColours ? (c < cc ? colours[v * size_t(cc) + size_t(c)] : 1.0f) : 1.0f;
            vertex.colour[c] = gltfColourByte(colour * factor[c]);
        }
        if (hasUVs) {
            vertex.uv[0] = uvs[2 * v];
            vertex.uv[1] = uvs[2 * v + 1];
        }
        mesh->vertices.push_back(vertex);
    }
    // Indices left over after the last whole triangle are dropped: 10 indices give 9.
    const size_t whole = indices.size() - indices.size() % 3;
    // The cut falls on a triangle boundary so that no triangle is split between lists. 65535 is
    // itself a multiple of 3, so a list holds up to 21845 triangles, and 300000 indices make five
    // lists.
    const size_t most = 65535 - 65535 % 3;
    for (size_t from = 0; from < whole; from += most) {
        ActrPrim prim;
        prim.code = BDPRIMTYPE_TRIANGLELIST;
        prim.wrap = batch.texture[0].empty() ? 0 : wrap;
        for (size_t i = from; i < std::min(whole, from + most); i++) {
            const float index = indices[i];
            // Tested against this primitive's own count, before base is added, so an index cannot
            // reach another primitive's vertices.
            if (index < 0 || index >= float(count))
                return gltfMeshFail(error, "a mesh primitive's index names a vertex it lacks");
            prim.vertices.push_back(uint16_t(base + size_t(index)));
        }
        batch.prims.push_back(std::move(prim));
    }
    mesh->passes[pass].push_back(std::move(batch));
    return true;
}

}   // namespace

bool gltfAddMesh(const tinygltf::Model& model, int meshIndex, ActrNode* node, std::vector<ActrTexture>* textures,
                 std::string* error)
{
    if (meshIndex < 0 || size_t(meshIndex) >= model.meshes.size())
        return gltfMeshFail(error, "a node names a mesh the file lacks");
    node->type = BACTORNODE_MESH;
    // actrFromGltf switches this to display lists afterwards when any mesh node is morphed.
    node->mesh.kind = ACTR_MESH_VERTEXBUFFER;
    // The node's name is put before the reason, as in "node lamp: a mesh primitive is not a
    // triangle list".
    for (const tinygltf::Primitive& primitive : model.meshes[size_t(meshIndex)].primitives)
        if (!gltfPrimitive(model, primitive, &node->mesh, textures, error))
            return gltfMeshFail(error, "node " + node->name + ": " + *error);
    return true;
}
