// The node factories of the game's trigger nodes.
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "bKernel/heap/bHeap.h"

// These factories take no arguments, so a node starts with its constructor's defaults on the game
// heap, and anything specific to its placement has to be set afterwards.
CFWorldNode* NodeFactory_CHintCameraBox() { return new ("File", 0, BALLOC_GAME) CHintCameraBox; }

CFWorldNode* NodeFactory_CElectrifiedTriggerPlane() { return new ("File", 0, BALLOC_GAME) CElectrifiedTriggerPlane; }

CFWorldNode* NodeFactory_CPromptAndTriggerBox() { return new ("File", 0, BALLOC_GAME) CPromptAndTriggerBox; }

CFWorldNode* NodeFactory_CDeathDropTriggerPlane() { return new ("File", 0, BALLOC_GAME) CDeathDropTriggerPlane; }
