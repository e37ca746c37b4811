// Placeholder until props and simulation objects are built: a prop without
// drawing, an object that no simulation moves, a simulation that never steps.
#include "frRuntime/CFWorldNodeProp.h"

CFWorldNodeProp::CFWorldNodeProp() : CFWorldNodeProp(FWORLDNODETYPE_PROP, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeProp::CFWorldNodeProp(EFWorldNodeType type, EFWorldNodeSubType subType) : CFWorldNodeAdvanced(type, subType)
{
}

CFWorldNodeSimulationObject::CFWorldNodeSimulationObject()
    : CFWorldNodeProp(FWORLDNODETYPE_SIMULATIONOBJECT, FWORLDNODESUBTYPE_DEFAULT)
{
}

void CFWorldNodeSimulationObject::UpdatePositionInSimulation(int, int) {}

void CFWorldNodeSimulationObject::fSwitchSimulation(CFWorldNode*) {}

void CFWorldNodeSimulationObject::Pause(int pause, EFSimObjectPauseType type)
{
    fPaused = pause;
    fPauseType = type;
}

void CFWorldNodeSimulationObject::PostSimulation() {}

CFWorldNodeSimulation::CFWorldNodeSimulation() : CFWorldNode(FWORLDNODETYPE_SIMULATION, FWORLDNODESUBTYPE_DEFAULT) {}

void CFWorldNodeSimulation::SimulationStep() {}
