// The record a simulated node hangs on its rigid body (or system) as the
// body's user pointer, so that collision and query callbacks find the node
// from a body.
#pragma once
#include <cstdint>

class CFWorldNode;

enum EBodyOwnerKind : uint32_t {
    BODYOWNER_BODY = 0,     // one rigid body
    BODYOWNER_SYSTEM = 1,   // a system of bodies
    BODYOWNER_PROJECTILE = 4,   // a projectile's sphere body: no node, the projectile in `user`
};

struct SBodyOwner {
    uint32_t kind;   // EBodyOwnerKind; the ground search skips bodies whose kind is not 0
    CFWorldNode* node;
    void* user = nullptr;   // what an owner that is not a node hangs here
};
