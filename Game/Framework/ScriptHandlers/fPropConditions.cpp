// The conditions on switches, spikes, blinkers, doors, locks, spawners and
// bosses. A node that did not resolve, or one of another kind, is false;
// the spawner conditions answer as the spawners' own queries do (a missing
// spawner is dead, a missing outline is not).
#include "Enemies/CPropBoss.h"
#include "Enemies/SpawnerQueries.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropDoors.h"
#include "Props/CPropLock.h"
#include "Props/CPropSwitch.h"

namespace {

// The doors' state through `state`, unsigned; false when the node is no doors.
bool DoorState(const TFNodeReference& reference, uint32_t* state)
{
    const CPropDoors* doors = ScriptNode<CPropDoors>(reference);
    if (doors)
        *state = uint32_t(doors->m_doorState);
    return doors;
}

}   // namespace

unsigned int IsSwitchOn(CFIsSwitchOn* parms)
{
    const auto* button = ScriptNode<CPropSwitch>(parms->fSwitch);
    return button && button->IsOn() ? 1 : 0;
}

unsigned int AreSpikesExtended(CFAreSpikesExtended* parms)
{
    const auto* spikes = ScriptNode<CPropAnimatingSpikes>(parms->fSpikes);
    return spikes && spikes->AreSpikesExtended() ? 1 : 0;
}

unsigned int IsBlinkerOpaque(CFIsBlinkerOpaque* parms)
{
    const auto* blinker = ScriptNode<CPropBlinker>(parms->fBlinker);
    return blinker && blinker->IsBlinkerOpaque() ? 1 : 0;
}

unsigned int IsDoorOpen(CFIsDoorOpen* parms)
{
    uint32_t state;
    return DoorState(parms->fDoors, &state) && state == DOOR_OPEN ? 1 : 0;
}

unsigned int IsDoorClosed(CFIsDoorClosed* parms)
{
    // Closed takes in the locked states and those between.
    uint32_t state;
    return DoorState(parms->fDoors, &state) && state <= DOOR_CLOSED ? 1 : 0;
}

unsigned int IsDoorLocked(CFIsDoorLocked* parms)
{
    uint32_t state;
    return DoorState(parms->fDoors, &state) && state == DOOR_LOCKED ? 1 : 0;
}

unsigned int IsDoorUnlocked(CFIsDoorUnlocked* parms)
{
    uint32_t state;
    return DoorState(parms->fDoors, &state) && state == DOOR_CLOSED ? 1 : 0;
}

unsigned int IsDoorInState(CFIsDoorInState* parms)
{
    uint32_t state;
    return DoorState(parms->fDoors, &state) && state == parms->fDoorState ? 1 : 0;
}

unsigned int IsLockComplete(CFIsLockComplete* parms)
{
    const auto* lock = ScriptNode<CPropLock>(parms->fLock);
    return lock && lock->m_unlocked ? 1 : 0;
}

unsigned int IsSpawnerDead(CFIsSpawnerDead* parms) { return IsSpawnerDead(parms->fSpawner.node) ? 1 : 0; }

unsigned int AreAllSpawnersDeadInSpline(CFAreAllSpawnersDeadInSpline* parms)
{
    return AreAllSpawnersDeadInSpline(parms->fSpline.node) ? 1 : 0;
}

unsigned int IsBossDead(CFIsBossDead* parms)
{
    const auto* boss = ScriptNode<CPropBoss>(parms->fBoss);
    return boss && boss->IsDead() ? 1 : 0;
}
