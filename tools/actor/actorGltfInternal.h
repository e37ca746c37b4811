// What the actor builder's glTF files share.
#pragma once
#include <string>
#include <vector>

#include "actor/actor.h"

namespace tinygltf {
class Model;
}

// Makes the node a mesh node holding the glTF mesh; its base-colour textures
// are added to `textures` once each. False, with the reason, for a mesh that
// cannot be read.
bool gltfAddMesh(const tinygltf::Model& model, int meshIndex, ActrNode* node, std::vector<ActrTexture>* textures,
                 std::string* error);
// Every element of an accessor as floats (normalised integers scaled to 0
// to 1, indices as they are) and its component count; false for an accessor
// that does not fit its buffer.
bool gltfReadAccessor(const tinygltf::Model& model, int accessorIndex, std::vector<float>* out, int* components);
