// The patch source beside a model: curved patches for its mesh nodes and its
// skin, read from a small text file of the model's name with ".patch".
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actor/actorGltfInternal.h"
#include "bActor/bActorTypes.h"

namespace {

// The node name is kept as text while the source is read; gltfAddPatchSource matches it to a node
// once the whole file has parsed.
struct NamedPatch {
    std::string node;
    ActrPatch patch;
};

// Returns false so that a caller can report and give up in one return statement.
bool Fail(std::string* error, int line, const std::string& what)
{
    *error = "patch source line " + std::to_string(line) + ": " + what;
    return false;
}

// "patch NODE bezier|bspline COUNTU COUNTV [DEGREE [KNOTFLAGS]] [texture NAME]"
bool ReadHeader(std::istringstream& words, int line, NamedPatch* out, std::string* error)
{
    std::string kind;
    ActrPatch& p = out->patch;
    if (!(words >> out->node >> kind >> p.countU >> p.countV) || (kind != "bezier" && kind != "bspline"))
        return Fail(error, line, "patch NODE bezier|bspline COUNTU COUNTV [DEGREE [KNOTFLAGS]] [texture NAME]");
    p.type = kind == "bezier" ? 0 : 1;
    std::vector<uint32_t> numbers;   // the degree, then the knot flags
    for (std::string word; words >> word;) {
        // The texture clause may stand before, between or after the numbers, because the loop goes
        // on with the next word once the name is read.
        if (word == "texture") {
            if (!(words >> p.texture))
                return Fail(error, line, "texture needs a name");
            continue;
        }
        char* end = nullptr;
        // Base 0 lets a number be decimal, hex or octal: "0x10" reads as 16 and "010" as 8. A word
        // with anything left after its digits is refused below, as is a third number.
        numbers.push_back(uint32_t(std::strtoul(word.c_str(), &end, 0)));
        if (*end || numbers.size() > 2)
            return Fail(error, line, "'" + word + "' is not a degree or knot flags");
    }
    // A number left out keeps the default of ActrPatch. Knot flags can be given only after a
    // degree, since the place in the list tells the two apart.
    if (numbers.size() > 0)
        p.degree = numbers[0];
    if (numbers.size() > 1)
        p.knotFlags = numbers[1];
    // Each side needs two control vertices and the limit of 4096 is on their product, so 64 by 64
    // passes and 65 by 64, which is 4160, does not.
    if (p.countU < 2 || p.countV < 2 || p.countU * p.countV > 4096)
        return Fail(error, line, "2 to 4096 control vertices a side");
    return true;
}

bool ReadSource(std::istream& in, std::vector<NamedPatch>* patches, std::string* error)
{
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        // Without a '#' find gives npos and substr keeps the whole line; a line that is only a
        // comment becomes empty and is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "patch") {
            // The entry is added before its header is read, so the vertex lines that follow go to
            // the last patch in the list.
            patches->push_back({});
            if (!ReadHeader(words, number, &patches->back(), error))
                return false;
            continue;
        }
        if (patches->empty())
            return Fail(error, number, "a control vertex before any patch");
        ActrVertex v;
        // The first word was already taken from the other stream to look for "patch", so the
        // coordinates are read from a fresh stream over the same line.
        std::istringstream all(line);
        if (!(all >> v.position[0] >> v.position[1] >> v.position[2]))
            return Fail(error, number, "x y z [u v [r g b a [nx ny nz]]]");
        all >> v.uv[0] >> v.uv[1];
        for (uint8_t& c : v.colour) {
            int value;
            if (all >> value)
                c = uint8_t(value);
        }
        // Read aside first, so a line with only one or two normal components leaves the vertex's
        // default normal whole.
        float normal[3];
        if (all >> normal[0] >> normal[1] >> normal[2])
            std::copy(normal, normal + 3, v.normal);
        patches->back().patch.controls.push_back(v);
    }
    // A patch may be followed by another at any line, so the counts are checked only at the end;
    // the line number reported is then the last one of the file.
    for (const NamedPatch& p : *patches)
        if (p.patch.controls.size() != size_t(p.patch.countU) * p.patch.countV)
            return Fail(error, number, "patch on " + p.node + " has not COUNTU x COUNTV control vertices");
    return true;
}

}   // namespace

bool gltfAddPatchSource(const std::string& modelPath, size_t skinNode, ActrSource* source, std::string* error)
{
    std::ifstream in(std::filesystem::path(modelPath).replace_extension(".patch"));
    // The patch source is optional: a model without one succeeds and is left as it was.
    if (!in)
        return true;
    std::vector<NamedPatch> patches;
    if (!ReadSource(in, &patches, error))
        return false;
    for (NamedPatch& p : patches) {
        size_t node = 0;
        // The first node of that name takes the patch when several share it.
        while (node < source->nodes.size() && source->nodes[node].name != p.node)
            node++;
        if (node == source->nodes.size())
            return Fail(error, 0, "no node " + p.node);
        // The skin's geometry lives in the source's skin and not in its node, so patches for that
        // node go there too and the node's type stays as it is.
        if (node == skinNode) {
            source->skin.patches.push_back(std::move(p.patch));
            continue;
        }
        ActrNode& target = source->nodes[node];
        target.patches.push_back(std::move(p.patch));
        // Patches alone, or a mesh and its patches.
        target.type = target.type == BACTORNODE_MESH ? BACTORNODE_MESH6 : BACTORNODE_MESH5;
    }
    return true;
}
