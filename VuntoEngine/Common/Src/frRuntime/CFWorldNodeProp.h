// Props, simulation objects and simulations: the engine's nodes with an
// actor, those whose body a rigid-body simulation moves, and the nodes that
// hold and step a simulation.
//
// Only what the node framework and the sectors use is here so far: a prop's
// actor resource; a simulation object's simulation node, its notifications,
// its pause state and its read-back after a step; a simulation node's step
// and its simulation (none yet).
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeAdvanced.h"

class CFActorResource;
struct _TBSimulation;

// Why a simulation object is paused while its node is held back.
enum EFSimObjectPauseType : int32_t {
    FSIMOBJECTPAUSE_NONE = 0,   // it is not paused
};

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

    // Pauses (1) or resumes (0) the object's body.
    virtual void Pause(int pause, EFSimObjectPauseType type);
    // Copies the simulated body's placement and velocity into the node.
    virtual void PostSimulation();

    CFWorldNode* fSimulation = nullptr;   // the simulation node it is in; null before it is in one
    int32_t fPaused = 0;
    EFSimObjectPauseType fPauseType = FSIMOBJECTPAUSE_NONE;
};

class CFWorldNodeSimulation : public CFWorldNode {
public:
    CFWorldNodeSimulation();

    // Steps the simulation by the frame time.
    virtual void SimulationStep();

    _TBSimulation* fSimulation = nullptr;   // null until the simulation is made
};
