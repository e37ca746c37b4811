// The actor builder's glTF side: the default scene's nodes in depth-first
// order, each with its rest pose, and the first animation sampled at every
// whole frame of the segment list's rate, morph weights too.
//
// glTF turns column vectors; the system turns row vectors, and its
// quaternions turn the other way from its matrices, so a glTF rotation is
// stored as its conjugate.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/actor.h"
#include "actor/actorGltfInternal.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bPrimitive.h"
#include "common/gltfFile.h"

namespace {

struct GltfChannel {
    std::vector<float> times;
    std::vector<float> values;   // components per time, the middle value of cubic splines
    int components = 0;
    bool step = false;
};

struct GltfNodeAnimation {
    GltfChannel channel[3];   // translation, rotation, scale
    GltfChannel weights;      // morph weights, a component per target
};

// The morph record a node's weights animate: the skin's for the skinned node.
ActrMorph* gltfMorphOf(ActrSource* source, size_t node, size_t skinNode)
{
    if (node == skinNode)
        return source->skin.hasMorph ? &source->skin.morph : nullptr;
    return source->nodes[node].hasMorph ? &source->nodes[node].morph : nullptr;
}

bool gltfFail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// Every element of a float accessor of `components` components.
bool gltfReadFloats(const tinygltf::Model& model, int accessorIndex, int components, std::vector<float>* out)
{
    if (accessorIndex < 0 || size_t(accessorIndex) >= model.accessors.size() ||
        model.accessors[size_t(accessorIndex)].componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
        return false;
    int count = 0;
    return gltfReadAccessor(model, accessorIndex, out, &count) && count == components;
}

bool gltfReadChannel(const tinygltf::Model& model, const tinygltf::AnimationSampler& sampler, int components,
                     GltfChannel* channel)
{
    std::vector<float> values;
    // Morph weights are scalars, a key's weights one after another; other
    // outputs have a vector a key.
    if (!gltfReadFloats(model, sampler.input, 1, &channel->times) ||
        !(gltfReadFloats(model, sampler.output, components, &values) ||
          gltfReadFloats(model, sampler.output, 1, &values)))
        return false;
    const bool cubic = sampler.interpolation == "CUBICSPLINE";
    if (values.size() != channel->times.size() * size_t(components) * (cubic ? 3 : 1))
        return false;
    channel->components = components;
    channel->step = sampler.interpolation == "STEP";
    channel->values.clear();
    for (size_t k = 0; k < channel->times.size(); k++) {
        const size_t at = (cubic ? 3 * k + 1 : k) * size_t(components);
        channel->values.insert(channel->values.end(), values.begin() + long(at), values.begin() + long(at) + components);
    }
    return true;
}

// The channel's value at a time, held at its ends.
void gltfSample(const GltfChannel& channel, float time, float* out)
{
    const std::vector<float>& t = channel.times;
    const int n = channel.components;
    size_t k = size_t(std::upper_bound(t.begin(), t.end(), time) - t.begin());
    if (k == 0 || k == t.size() || channel.step) {
        const size_t at = k == 0 ? 0 : k - 1;
        std::copy_n(&channel.values[at * size_t(n)], n, out);
        return;
    }
    const float f = (time - t[k - 1]) / (t[k] - t[k - 1]);
    const float* a = &channel.values[(k - 1) * size_t(n)];
    const float* b = &channel.values[k * size_t(n)];
    float dot = 0;
    for (int c = 0; c < n; c++)
        dot += a[c] * b[c];
    const float sign = n == 4 && dot < 0 ? -1.0f : 1.0f;   // quaternions the short way
    float length = 0;
    for (int c = 0; c < n; c++) {
        out[c] = a[c] + (sign * b[c] - a[c]) * f;
        length += out[c] * out[c];
    }
    if (n == 4 && length > 0)
        for (int c = 0; c < n; c++)
            out[c] /= std::sqrt(length);
}

// A node's rest translation, rotation (x, y, z, w) and scale.
void gltfRestPose(const tinygltf::Node& node, float trs[3][4])
{
    float rest[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    if (node.matrix.size() == 16) {
        const auto m = [&](int column, int row) { return float(node.matrix[size_t(column * 4 + row)]); };
        float axes[3][3];
        for (int c = 0; c < 3; c++) {
            const float length = std::sqrt(m(c, 0) * m(c, 0) + m(c, 1) * m(c, 1) + m(c, 2) * m(c, 2));
            rest[2][c] = length;
            for (int r = 0; r < 3; r++)
                axes[c][r] = length > 0 ? m(c, r) / length : 0;
            rest[0][c] = m(3, c);
        }
        // Column c of the rotation is axes[c]; element (row r, column c) = axes[c][r].
        const float trace = axes[0][0] + axes[1][1] + axes[2][2];
        const float w = std::sqrt(std::max(0.0f, 1.0f + trace)) / 2;
        const float s = w > 1e-4f ? 1.0f / (4 * w) : 0.0f;
        rest[1][0] = (axes[1][2] - axes[2][1]) * s;
        rest[1][1] = (axes[2][0] - axes[0][2]) * s;
        rest[1][2] = (axes[0][1] - axes[1][0]) * s;
        rest[1][3] = w;
    }
    for (size_t c = 0; c < node.translation.size() && c < 3; c++)
        rest[0][c] = float(node.translation[c]);
    for (size_t c = 0; c < node.rotation.size() && c < 4; c++)
        rest[1][c] = float(node.rotation[c]);
    for (size_t c = 0; c < node.scale.size() && c < 3; c++)
        rest[2][c] = float(node.scale[c]);
    std::memcpy(trs, rest, sizeof rest);
}

// The node in system order: glTF rotations conjugated.
void gltfKey(ActrNode* node, int path, uint16_t frame, const float* value)
{
    if (path == 0)
        node->position.push_back({frame, {value[0], value[1], value[2]}});
    else if (path == 1)
        node->rotation.push_back({frame, {-value[0], -value[1], -value[2], value[3]}});
    else
        node->scale.push_back({frame, {value[0], value[1], value[2]}});
}

bool gltfAddNodes(const tinygltf::Model& model, int index, int parent, std::vector<int>* order,
                  ActrSource* source, std::string* error)
{
    if (index < 0 || size_t(index) >= model.nodes.size() || std::count(order->begin(), order->end(), index))
        return gltfFail(error, "the scene's nodes do not form a tree");
    if (source->nodes.size() == 255)
        return gltfFail(error, "more than 255 nodes");
    const tinygltf::Node& from = model.nodes[size_t(index)];
    ActrNode node;
    node.name = from.name.empty() ? "node" + std::to_string(index) : from.name;
    node.parent = parent;
    source->nodes.push_back(node);
    order->push_back(index);
    const int self = int(source->nodes.size()) - 1;
    for (int child : from.children)
        if (!gltfAddNodes(model, child, self, order, source, error))
            return false;
    return true;
}

}   // namespace

bool actrFromGltf(const std::string& path, const ActrSegmentList& list, ActrSource* source, std::string* error,
                  std::vector<ActrTexture>* textures)
{
    tinygltf::Model model;
    if (!gltfReadFile(path, &model, error))
        return false;

    *source = ActrSource{};
    std::vector<int> order;   // glTF node of each actor node
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (size_t(sceneIndex) < model.scenes.size()) {
        for (int root : model.scenes[size_t(sceneIndex)].nodes)
            if (!gltfAddNodes(model, root, -1, &order, source, error))
                return false;
    }
    if (source->nodes.empty())
        return gltfFail(error, "the scene has no nodes");
    std::vector<ActrTexture> found;
    size_t skinNode = order.size();
    bool morphed = false;
    for (size_t i = 0; i < order.size(); i++) {
        const tinygltf::Node& from = model.nodes[size_t(order[i])];
        ActrNode& node = source->nodes[i];
        if (from.mesh < 0)
            continue;
        if (from.skin >= 0) {
            if (!gltfAddSkin(model, order[i], order, source, &found, error))
                return false;
            skinNode = i;
        } else if (!gltfAddMesh(model, from.mesh, &node, &found, error) ||
                   !gltfAddMorph(model, from.mesh, node.mesh, &node.morph, &node.hasMorph, error)) {
            return false;
        }
        morphed |= node.hasMorph;
    }
    // Morph records name the vertices of a mesh's arrays, which display-list
    // meshes keep as they are.
    if (morphed) {
        source->vertexType = BVERTTYPE_DISPLAYLIST_INDEXED;
        for (ActrNode& node : source->nodes)
            node.mesh.kind = ACTR_MESH_DISPLAYLIST;
    }
    if (!gltfAddPatchSource(path, skinNode, source, error))
        return false;
    if (textures)
        *textures = std::move(found);

    // The first animation's channels, by actor node.
    std::vector<GltfNodeAnimation> animation(order.size());
    float endTime = 0;
    if (!model.animations.empty()) {
        const tinygltf::Animation& first = model.animations[0];
        for (const tinygltf::AnimationChannel& channel : first.channels) {
            const auto found = std::find(order.begin(), order.end(), channel.target_node);
            const int pathIndex = channel.target_path == "translation" ? 0
                                  : channel.target_path == "rotation"  ? 1
                                  : channel.target_path == "scale"     ? 2
                                  : channel.target_path == "weights"   ? 3
                                                                       : -1;
            if (found == order.end() || pathIndex < 0)
                continue;   // nodes outside the scene
            const size_t node = size_t(found - order.begin());
            const ActrMorph* morph = gltfMorphOf(source, node, skinNode);
            if (pathIndex == 3 && !morph)
                continue;   // weights of a mesh without targets
            if (channel.sampler < 0 || size_t(channel.sampler) >= first.samplers.size())
                return gltfFail(error, "an animation channel has no sampler");
            GltfChannel& read = pathIndex == 3 ? animation[node].weights : animation[node].channel[pathIndex];
            const int components = pathIndex == 3 ? int(morph->targets.size()) : pathIndex == 1 ? 4 : 3;
            if (!gltfReadChannel(model, first.samplers[size_t(channel.sampler)], components, &read))
                return gltfFail(error, "an animation sampler is not float keys of the right size");
            if (!read.times.empty())
                endTime = std::max(endTime, read.times.back());
        }
    }
    const int lastFrame = std::min(65535, int(std::ceil(endTime * float(list.fps))));

    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (size_t i = 0; i < order.size(); i++) {
        ActrNode& node = source->nodes[i];
        float rest[3][4];
        gltfRestPose(model.nodes[size_t(order[i])], rest);
        for (int path = 0; path < 3; path++) {
            const GltfChannel& channel = animation[i].channel[path];
            if (channel.times.empty()) {
                gltfKey(&node, path, 0, rest[path]);
                continue;
            }
            for (int frame = 0; frame <= lastFrame; frame++) {
                float value[4];
                gltfSample(channel, float(frame) / float(list.fps), value);
                gltfKey(&node, path, uint16_t(frame), value);
            }
        }
        if (!animation[i].weights.times.empty()) {
            ActrMorph* morph = gltfMorphOf(source, i, skinNode);
            std::vector<float> weights(morph->targets.size());
            for (int frame = 0; frame <= lastFrame; frame++) {
                gltfSample(animation[i].weights, float(frame) / float(list.fps), weights.data());
                morph->weights.push_back(gltfMorphKey(uint16_t(frame), weights.data(), weights.size()));
            }
            source->flags |= BACTORFLAG_MORPHLISTS;
        }
        for (const ActrKey3& key : node.position)
            for (int c = 0; c < 3; c++) {
                low[c] = std::min(low[c], key.value[c]);
                high[c] = std::max(high[c], key.value[c]);
            }
    }
    // Patches are drawn from their control points alone: the box takes them in.
    const auto holdPatches = [&](const std::vector<ActrPatch>& patches, const std::vector<ActrKey3>& at) {
        for (const ActrPatch& patch : patches)
            for (const ActrVertex& control : patch.controls)
                for (int c = 0; c < 3; c++) {
                    const float value = control.position[c] + (at.empty() ? 0.0f : at.front().value[c]);
                    low[c] = std::min(low[c], value);
                    high[c] = std::max(high[c], value);
                }
    };
    for (const ActrNode& node : source->nodes)
        holdPatches(node.patches, node.position);
    holdPatches(source->skin.patches, {});
    // The nodes' travel and the patches, a unit wider on every side: a box
    // that holds the model without reading its meshes.
    for (int c = 0; c < 3; c++) {
        source->bounds[2 * c] = low[c] - 1;
        source->bounds[2 * c + 1] = high[c] + 1;
    }

    source->segments = list.segments;
    for (const ActrSegmentList::NodeEvent& event : list.events) {
        auto node = std::find_if(source->nodes.begin(), source->nodes.end(),
                                 [&](const ActrNode& n) { return n.name == event.node; });
        if (node == source->nodes.end())
            return gltfFail(error, "event " + event.event.name + ": no node named " + event.node);
        node->events.push_back(event.event);
    }
    return true;
}
