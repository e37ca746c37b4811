// Props and simulation objects: the engine's nodes with an actor, and those
// whose body a rigid-body simulation moves.
//
// Only what the node framework uses is here so far: a prop's actor resource,
// and a simulation object's simulation node and its two notifications.
#pragma once
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFActorResource;

class CFWorldNodeProp : public CFWorldNodeAdvanced {
public:
    CFWorldNodeProp();

    CFActorResource* fActorResource = nullptr;   // null when it has none

protected:
    CFWorldNodeProp(EFWorldNodeType type, EFWorldNodeSubType subType);
};

class CFWorldNodeSimulationObject : public CFWorldNodeProp {
public:
    CFWorldNodeSimulationObject();

    // Tells the simulation that the node was moved or turned from outside.
    virtual void UpdatePositionInSimulation(int moved, int turned);
    // Moves the object into the simulation of the nearest simulation node
    // above its new parent, or the world's default one.
    virtual void fSwitchSimulation(CFWorldNode* newParent);

    CFWorldNode* fSimulation = nullptr;   // the simulation node it is in; null before it is in one
};
