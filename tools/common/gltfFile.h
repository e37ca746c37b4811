// Reads a glTF 2.0 scene for the builders that take one: text (".gltf") or
// binary (".glb") by the file's extension. Include where tinygltf is linked.
#pragma once
#include <string>

#include <tiny_gltf.h>

// The file's model; false with the reason when it cannot be read.
inline bool gltfReadFile(const std::string& path, tinygltf::Model* model, std::string* error)
{
    tinygltf::TinyGLTF loader;
    std::string warning;
    const bool binary = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    if (binary ? loader.LoadBinaryFromFile(model, error, &warning, path)
               : loader.LoadASCIIFromFile(model, error, &warning, path))
        return true;
    if (error->empty())
        *error = "cannot read " + path;
    return false;
}
