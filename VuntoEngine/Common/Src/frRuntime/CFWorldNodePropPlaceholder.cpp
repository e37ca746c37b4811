// Placeholder until props and simulation objects are built: a prop without
// drawing, an object that no simulation moves.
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
