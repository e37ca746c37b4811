// The script actions on props: spawners, the dot-chain machine, the syphon
// control point, blinkers, doors, spikes, switches and bosses. A node that
// did not resolve, or one of another kind, is left alone.
#include "Props/PromptProps.h"
#include "Enemies/CPropBoss.h"
#include "Enemies/SpawnerQueries.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropDoors.h"
#include "Props/CPropMunChainMachine.h"
#include "Props/CPropSwitch.h"

namespace {


}   // namespace

// The inner call passes a node and not a parameter block, so overload resolution picks the
// spawners' own function instead of calling this handler again. The node goes on untested, null
// included.
void KillAllSpawnersInSpline(CFKillAllSpawnersInSpline* parms) { KillAllSpawnersInSpline(parms->fSpline.node); }

// Resolves to the overload that takes a node, as above, and leaves a missing spawner for that
// function to deal with.
void ReEnableSpawner(CFReEnableSpawner* parms) { ReEnableSpawner(parms->fSpawner.node); }

void EnableMunChainMachine(CFEnableMunChainMachine* parms)
{
    // Only 1 enables; every other value, 2 among them, disables.
    if (auto* machine = ScriptNode<CPropMunChainMachine>(parms->fMachine))
        machine->EnableMachine(parms->fEnable == 1);
}

// The block's fActive goes to SetActive as it stands; there is no comparison with 1 here as there
// is in EnableMunChainMachine.
void SetSyphonEnabled(CFSetSyphonEnabled* parms)
{
    if (auto* point = ScriptNode<CPropSyphonControlPoint>(parms->fControlPoint))
        point->SetActive(parms->fActive);
}

void ActivateBlinker(CFActivateBlinker* parms)
{
    if (auto* blinker = ScriptNode<CPropBlinker>(parms->fBlinker))
        blinker->ActivateBlinker();
}

void DeactivateBlinker(CFDeactivateBlinker* parms)
{
    if (auto* blinker = ScriptNode<CPropBlinker>(parms->fBlinker))
        blinker->DeactivateBlinker(nullptr);
}

// Makes no test of the doors' state or lock; how the request is met in each state is decided in
// CPropDoors.
void OpenDoors(CFOpenDoors* parms)
{
    if (auto* doors = ScriptNode<CPropDoors>(parms->fDoors))
        doors->OpenDoors();
}

void UnlockDoors(CFUnlockDoors* parms)
{
    if (auto* doors = ScriptNode<CPropDoors>(parms->fDoors))
        doors->UnlockDoors();
}

void CloseDoors(CFCloseDoors* parms)
{
    if (auto* doors = ScriptNode<CPropDoors>(parms->fDoors))
        doors->CloseDoors();
}

void LockDoors(CFLockDoors* parms)
{
    if (auto* doors = ScriptNode<CPropDoors>(parms->fDoors))
        doors->LockDoors();
}

// Writes the mode straight into the doors' field and calls no door method, so this action by
// itself neither opens nor closes them.
void SetOpeningFunctionality(CFSetOpeningFunctionality* parms)
{
    if (auto* doors = ScriptNode<CPropDoors>(parms->fDoors))
        doors->m_openMode = parms->fMode;
}

void SetOpeningProximity(CFSetOpeningProximity* parms)
{
    // Scales the script's distance to world units, then stores its square: a distance of 5 becomes
    // 500 and is kept as 250000. Code that reads m_proximityRadiusSquared must compare it with a
    // squared distance.
    const float distance = parms->fDistance * SCRIPT_DISTANCE_SCALE;
    if (auto* doors = ScriptNode<CPropDoors>(parms->fDoors))
        doors->m_proximityRadiusSquared = distance * distance;
}

void ExtendSpikes(CFExtendSpikes* parms)
{
    if (auto* spikes = ScriptNode<CPropAnimatingSpikes>(parms->fSpikes))
        spikes->ExtendSpikes();
}

void RetractSpikes(CFRetractSpikes* parms)
{
    if (auto* spikes = ScriptNode<CPropAnimatingSpikes>(parms->fSpikes))
        spikes->RetractSpikes();
}

void PressSwitch(CFPressSwitch* parms)
{
    if (auto* button = ScriptNode<CPropSwitch>(parms->fSwitch))
        button->DepressSwitch();
}

void UnpressSwitch(CFUnpressSwitch* parms)
{
    if (auto* button = ScriptNode<CPropSwitch>(parms->fSwitch))
        button->UnPressSwitch();
}

void StartBoss(CFStartBoss* parms)
{
    // The cast also accepts classes derived from CPropBoss, so one action starts each kind of boss
    // through the base class.
    if (auto* boss = ScriptNode<CPropBoss>(parms->fBoss))
        boss->Start();
}
