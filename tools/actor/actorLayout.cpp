// Actors that share a node layout: animation sets made from an actor, and
// the check that a level of detail has its model's nodes.
#include "actor/actor.h"

ActrSource actrAnimationSet(const ActrSource& source)
{
    ActrSource set = source;
    for (ActrNode& node : set.nodes) {
        node.type = 0;
        node.mesh = ActrMesh{};
    }
    set.flags = 0;
    return set;
}

bool actrSameLayout(const ActrSource& model, const ActrSource& other, std::string* error)
{
    if (model.nodes.size() != other.nodes.size()) {
        *error = std::to_string(other.nodes.size()) + " nodes where the model has " +
                 std::to_string(model.nodes.size());
        return false;
    }
    for (size_t i = 0; i < model.nodes.size(); i++) {
        const ActrNode& a = model.nodes[i];
        const ActrNode& b = other.nodes[i];
        if (a.name != b.name || a.parent != b.parent) {
            *error = "node " + std::to_string(i) + " is '" + b.name + "' under " + std::to_string(b.parent) +
                     " where the model has '" + a.name + "' under " + std::to_string(a.parent);
            return false;
        }
    }
    return true;
}
