// The actor builder's morph targets and skins. A glTF mesh's morph targets
// become a morph record: a base record for every vertex some target moves,
// each target's position and normal offsets for them. A node whose mesh has a
// skin becomes the actor's soft skin: the joints become bones (palette index
// = place in the joint list, bind matrix = inverse bind matrix), each vertex
// keeps its three heaviest weights, and the triangle lists are cut into
// primitives of at most ten bones. One-weight skins are written as
// vertex-buffer skins, heavier ones as display-list skins with the CPU's
// source records.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include <tiny_gltf.h>

#include "actor/actorGltfInternal.h"
#include "bActor/bActorTypes.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bPrimitive.h"

namespace {

bool gltfSkinFail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// The first vertex of each primitive of the mesh in the actor mesh, which
// lays the primitives' vertices out one after another.
std::vector<size_t> gltfPrimitiveBases(const tinygltf::Model& model, const tinygltf::Mesh& mesh)
{
    // Primitives with 24 and 10 positions give the bases 0 and 24. The callers index the actor
    // mesh with these, so the sum has to follow the layout gltfAddMesh produces; a primitive
    // without positions takes no room.
    std::vector<size_t> bases;
    size_t at = 0;
    for (const tinygltf::Primitive& primitive : mesh.primitives) {
        bases.push_back(at);
        const auto found = primitive.attributes.find("POSITION");
        if (found != primitive.attributes.end() && size_t(found->second) < model.accessors.size())
            at += model.accessors[size_t(found->second)].count;
    }
    return bases;
}

bool gltfTargetAttribute(const tinygltf::Model& model, const std::map<std::string, int>& target, const char* name,
                         size_t count, std::vector<float>* out)
{
    // A target may leave out either attribute. The zeros filled in here then stand as its offsets,
    // so the caller can treat positions and normals alike.
    out->assign(count * 3, 0.0f);
    const auto found = target.find(name);
    int components = 0;
    return found == target.end() ||
           (gltfReadAccessor(model, found->second, out, &components) && components == 3 && out->size() == count * 3);
}

}   // namespace

// Sets has to false and leaves the morph record alone when the first primitive has no targets. The
// mesh passed in must be the one built from the same glTF mesh, since its vertex numbers are used
// for the base records.
bool gltfAddMorph(const tinygltf::Model& model, int meshIndex, const ActrMesh& mesh, ActrMorph* morph, bool* has,
                  std::string* error)
{
    const tinygltf::Mesh& from = model.meshes[size_t(meshIndex)];
    const size_t targets = from.primitives.empty() ? 0 : from.primitives[0].targets.size();
    *has = targets > 0;
    if (!targets)
        return true;
    // A morph key stores a target as its number plus one in a byte, with 0 for an empty slot, so
    // 255 is the highest count that fits.
    if (targets > 255)
        return gltfSkinFail(error, "a mesh has more than 255 morph targets");
    *morph = ActrMorph{};
    morph->targets.resize(targets);
    const std::vector<size_t> bases = gltfPrimitiveBases(model, from);
    for (size_t p = 0; p < from.primitives.size(); p++) {
        const tinygltf::Primitive& primitive = from.primitives[p];
        // All primitives share one list of targets in the record, so target t must exist in each
        // of them.
        if (primitive.targets.size() != targets)
            return gltfSkinFail(error, "a mesh's primitives have different numbers of morph targets");
        // A primitive's vertices run up to the next base, or to the end of the mesh for the last
        // one: bases 0 and 24 in a mesh of 34 vertices give counts of 24 and 10.
        const size_t count = (p + 1 < bases.size() ? bases[p + 1] : mesh.vertices.size()) - bases[p];
        std::vector<std::vector<float>> moves(targets), turns(targets);
        for (size_t t = 0; t < targets; t++)
            if (!gltfTargetAttribute(model, primitive.targets[t], "POSITION", count, &moves[t]) ||
                !gltfTargetAttribute(model, primitive.targets[t], "NORMAL", count, &turns[t]))
                return gltfSkinFail(error, "a morph target's offsets are not three floats per vertex");
        for (size_t v = 0; v < count; v++) {
            bool moved = false;
            // One nonzero offset in any target is enough to bring the vertex into the base list.
            for (size_t t = 0; t < targets; t++)
                for (size_t c = 0; c < 3; c++)
                    moved |= moves[t][3 * v + c] != 0.0f || turns[t][3 * v + c] != 0.0f;
            if (!moved)
                continue;
            const ActrVertex& vertex = mesh.vertices[bases[p] + v];
            // The index counts over the whole mesh, not within the primitive.
            ActrMorphVertex base{uint32_t(bases[p] + v), {}, {}};
            std::copy_n(vertex.position, 3, base.position);
            std::copy_n(vertex.normal, 3, base.normal);
            morph->base.push_back(base);
            // Every target gets an entry for this vertex, even one of zeros. Entry i of each
            // target therefore belongs to base record i, and no vertex index has to be stored with
            // the offsets.
            for (size_t t = 0; t < targets; t++) {
                ActrMorphVertex offset;
                std::copy_n(&moves[t][3 * v], 3, offset.position);
                std::copy_n(&turns[t][3 * v], 3, offset.normal);
                morph->targets[t].push_back(offset);
            }
        }
    }
    return true;
}

// Keeps the three largest weights of a frame. Weights 0.2, 0, 0.7 and 0.5 sort to the order 2, 3,
// 0, 1 and give the weights 0.7, 0.5 and 0.2 with the targets 3, 4 and 1. A slot with weight zero
// keeps target 0, and equal weights stay in target order.
ActrMorphKey gltfMorphKey(uint16_t frame, const float* weights, size_t count)
{
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weights[a] > weights[b]; });
    ActrMorphKey key{frame, {0, 0, 0}, {0, 0, 0}};
    for (size_t k = 0; k < 3 && k < count; k++)
        if (weights[order[k]] != 0.0f) {
            key.weight[k] = weights[order[k]];
            key.target[k] = uint8_t(order[k] + 1);
        }
    return key;
}

namespace {

// A vertex's joints and weights: the three heaviest, summing to one.
bool gltfSkinWeights(const std::vector<float>& joints, const std::vector<float>& weights, size_t v, size_t jointCount,
                     ActrSkinVertex* out, int* used)
{
    // The weight comes first in each pair and the joint second, so the sort compares weights and
    // carries the joints along.
    std::array<std::pair<float, float>, 4> pairs;
    for (size_t k = 0; k < 4; k++)
        pairs[k] = {weights[4 * v + k], joints[4 * v + k]};
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The fourth weight is dropped and the rest are scaled up to make one: 0.4, 0.3, 0.2 and 0.1
    // have a sum of 0.9 and become about 0.444, 0.333 and 0.222. The test for a positive sum also
    // guards the division.
    const float sum = pairs[0].first + pairs[1].first + pairs[2].first;
    if (sum <= 0.0f)
        return false;
    *used = 0;
    for (int k = 0; k < 3; k++) {
        const float weight = pairs[size_t(k)].first;
        // The pairs are sorted, so nothing after the first empty weight counts. Stopping before
        // the joint test means that a joint number beside a zero weight may be out of range
        // without harm.
        if (k > 0 && weight <= 0.0f)
            break;
        if (pairs[size_t(k)].second >= float(jointCount))
            return false;
        // The joint number fits a byte because gltfAddSkin refuses more than 255 joints.
        out->bones[k] = uint8_t(pairs[size_t(k)].second);
        out->weights[k] = weight / sum;
        (*used)++;
    }
    return true;
}

// The bones a triangle adds to a primitive's list.
size_t gltfBonesWith(std::vector<uint8_t>* bones, const ActrSkin& skin, const uint16_t* triangle)
{
    // Works on a copy, and the caller's list changes only if the result fits. The returned size
    // may exceed the limit, which tells the caller to start a new primitive with its old list
    // still intact.
    std::vector<uint8_t> with = *bones;
    for (int c = 0; c < 3; c++) {
        const ActrSkinVertex& v = skin.vertices[triangle[c]];
        // Reads the skin's weight count, so that must be set before any cutting. The first bone
        // counts whatever its weight; the later ones only if they have one.
        for (int k = 0; k < skin.weights; k++)
            if ((k == 0 || v.weights[k] != 0.0f) && std::find(with.begin(), with.end(), v.bones[k]) == with.end())
                with.push_back(v.bones[k]);
    }
    const size_t size = with.size();
    if (size <= BSOFTSKIN_MAXBONES)
        *bones = std::move(with);
    return size;
}

// The mesh's triangle lists cut into primitives of at most ten bones.
void gltfCutPrimitives(const ActrMesh& mesh, ActrSkin* skin)
{
    for (int pass = 0; pass < 3; pass++)
        for (const ActrBatch& batch : mesh.passes[pass]) {
            ActrSkinBatch cut;
            cut.texture[0] = batch.texture[0];
            cut.texture[1] = batch.texture[1];
            for (const ActrPrim& prim : batch.prims) {
                // Triangles are taken in their order and added to the current primitive until one
                // would bring in too many bones. Code and flags are set once and carry over to
                // each piece, as only the vertices are cleared at a cut.
                ActrSkinPrim current;
                current.code = BDPRIMTYPE_TRIANGLELIST;
                current.flags = prim.wrap;
                std::vector<uint8_t> bones;
                // A remainder of one or two vertices is dropped: seven vertices make two
                // triangles.
                for (size_t t = 0; t + 2 < prim.vertices.size(); t += 3) {
                    // With eight bones listed, a triangle that adds three would make eleven, so
                    // the primitive is closed and the triangle opens the next one. Three vertices
                    // of three bones name at most nine, so a single triangle always fits an empty
                    // list and the second call cannot overflow.
                    if (gltfBonesWith(&bones, *skin, &prim.vertices[t]) > BSOFTSKIN_MAXBONES) {
                        cut.prims.push_back(current);
                        current.vertices.clear();
                        bones.clear();
                        gltfBonesWith(&bones, *skin, &prim.vertices[t]);
                    }
                    current.vertices.insert(current.vertices.end(), &prim.vertices[t], &prim.vertices[t] + 3);
                }
                // The last piece is still open when the triangles run out; a primitive without a
                // whole triangle adds nothing.
                if (!current.vertices.empty())
                    cut.prims.push_back(current);
            }
            skin->passes[pass].push_back(std::move(cut));
        }
}

}   // namespace

// The order list holds glTF node numbers in the order of the source's nodes, so a place in one is
// a place in the other. A failure can come after joints were marked as bones, so the source should
// not be used after one.
bool gltfAddSkin(const tinygltf::Model& model, int nodeIndex, const std::vector<int>& order, ActrSource* source,
                 std::vector<ActrTexture>* textures, std::string* error)
{
    const tinygltf::Node& from = model.nodes[size_t(nodeIndex)];
    if (from.skin < 0 || size_t(from.skin) >= model.skins.size())
        return gltfSkinFail(error, "a node names a skin the file lacks");
    if (source->hasSkin)
        return gltfSkinFail(error, "an actor has one skin");
    const tinygltf::Skin& skin = model.skins[size_t(from.skin)];
    // The bone count and each vertex's bone numbers are stored as bytes.
    if (skin.joints.empty() || skin.joints.size() > 255)
        return gltfSkinFail(error, "a skin has 1 to 255 joints");
    std::vector<float> binds;
    int components = 0;
    // The matrices are optional in glTF. Without them the list stays empty and the bones keep the
    // bind matrix they had.
    if (skin.inverseBindMatrices >= 0 &&
        (!gltfReadAccessor(model, skin.inverseBindMatrices, &binds, &components) || components != 16 ||
         binds.size() != skin.joints.size() * 16))
        return gltfSkinFail(error, "a skin's inverse bind matrices are not one matrix per joint");
    for (size_t k = 0; k < skin.joints.size(); k++) {
        const auto at = std::find(order.begin(), order.end(), skin.joints[k]);
        if (at == order.end())
            return gltfSkinFail(error, "a skin's joint is not a node of the scene");
        ActrNode& bone = source->nodes[size_t(at - order.begin())];
        // A joint already marked by an earlier turn of this loop shows up here. Letting it through
        // would overwrite its palette index, and vertices that use the earlier number would lose
        // their bone.
        if (bone.type == BACTORNODE_BONE)
            return gltfSkinFail(error, "a node is a joint of the skin twice");
        bone.type = BACTORNODE_BONE;
        bone.paletteIndex = int32_t(k);
        // glTF's column-major matrix read row by row is the row-vector matrix.
        for (int r = 0; r < 4 && !binds.empty(); r++)
            for (int c = 0; c < 4; c++)
                bone.bind[r][c] = binds[16 * k + size_t(4 * r + c)];
    }
    source->boneCount = uint8_t(skin.joints.size());

    // The mesh as the builder reads any mesh, then each vertex's weights.
    ActrNode holder;
    // The mesh goes to a temporary node, since its geometry ends up in the skin and not in the
    // scene node.
    if (!gltfAddMesh(model, from.mesh, &holder, textures, error))
        return false;
    const tinygltf::Mesh& mesh = model.meshes[size_t(from.mesh)];
    const std::vector<size_t> bases = gltfPrimitiveBases(model, mesh);
    ActrSkin& out = source->skin;
    out = ActrSkin{};
    out.vertices.resize(holder.mesh.vertices.size());
    // Starts at one because a skinned vertex has at least one bone; it grows to the largest number
    // any vertex uses.
    int most = 1;
    for (size_t p = 0; p < mesh.primitives.size(); p++) {
        std::vector<float> joints, weights;
        int jc = 0, wc = 0;
        const auto& attributes = mesh.primitives[p].attributes;
        const auto j = attributes.find("JOINTS_0"), w = attributes.find("WEIGHTS_0");
        if (j == attributes.end() || w == attributes.end() || !gltfReadAccessor(model, j->second, &joints, &jc) ||
            !gltfReadAccessor(model, w->second, &weights, &wc) || jc != 4 || wc != 4 || joints.size() != weights.size())
            return gltfSkinFail(error, "a skinned primitive has no four joints and weights per vertex");
        const size_t count = (p + 1 < bases.size() ? bases[p + 1] : out.vertices.size()) - bases[p];
        // Joints come four to a vertex, so a primitive of 24 vertices needs 96 values; the weights
        // were already held to the same number.
        if (joints.size() != count * 4)
            return gltfSkinFail(error, "a skinned primitive's joints do not match its vertices");
        for (size_t v = 0; v < count; v++) {
            ActrSkinVertex& vertex = out.vertices[bases[p] + v];
            vertex.vertex = holder.mesh.vertices[bases[p] + v];
            int used = 0;
            if (!gltfSkinWeights(joints, weights, v, skin.joints.size(), &vertex, &used))
                return gltfSkinFail(error, "a skinned vertex has no weight or names a joint the skin lacks");
            most = std::max(most, used);
        }
    }
    // One vertex with two bones is enough to make the whole skin a display-list skin. Both fields
    // depend on the loop above being complete, and the cutting below reads the weight count.
    out.weights = uint8_t(most);
    out.displayList = most > 1;
    gltfCutPrimitives(holder.mesh, &out);
    bool hasMorph = false;
    // The skin's vertices have the same numbers as the temporary mesh, so the morph's base records
    // fit them unchanged.
    if (!gltfAddMorph(model, from.mesh, holder.mesh, &out.morph, &hasMorph, error))
        return false;
    out.hasMorph = hasMorph;
    // Set last, so a call that fails does not mark the actor as having a skin.
    source->hasSkin = true;
    return true;
}
