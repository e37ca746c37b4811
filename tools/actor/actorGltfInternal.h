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
// The morph record of the glTF mesh's targets (`has` false when it has none)
// over its vertices as read into `mesh`; false, with the reason, for targets
// that cannot be read.
bool gltfAddMorph(const tinygltf::Model& model, int meshIndex, const ActrMesh& mesh, ActrMorph* morph, bool* has,
                  std::string* error);
// A morph-weight key from the weights of every target: the three heaviest.
ActrMorphKey gltfMorphKey(uint16_t frame, const float* weights, size_t count);
// Makes the node's skinned mesh the actor's soft skin and the skin's joints
// its bones; false, with the reason, for a skin that cannot be read.
bool gltfAddSkin(const tinygltf::Model& model, int nodeIndex, const std::vector<int>& order, ActrSource* source,
                 std::vector<ActrTexture>* textures, std::string* error);
// Every element of an accessor as floats (normalised integers scaled to 0
// to 1, indices as they are) and its component count; false for an accessor
// that does not fit its buffer.
bool gltfReadAccessor(const tinygltf::Model& model, int accessorIndex, std::vector<float>* out, int* components);
// Adds the patches of the patch source beside the model (its name with
// ".patch"), if there is one, to the nodes it names; patches on the skin's
// node (`skinNode`) go to the skin. A patch source is lines of
//   patch NODE bezier|bspline COUNTU COUNTV [DEGREE [KNOTFLAGS]] [texture NAME]
// each followed by COUNTU x COUNTV control vertices
// "x y z [u v [r g b a [nx ny nz]]]" (colours 128 full, the normal 0 0 1 by default),
// U fastest. False, with the reason, for a source that cannot be read.
bool gltfAddPatchSource(const std::string& modelPath, size_t skinNode, ActrSource* source, std::string* error);
