/*
 * Carries out animation events in the game: sounds at a node, the hero's eye shapes, and enemy
 * attacks and projectiles. The handlers receive an instance and node that are already resolved,
 * plus parameter words still in text form. Sounds take their position from the node when the event
 * is handled, while the enemy handlers first find the enemy through the current world's manager. A
 * failed lookup ends the handler without effect.
 */
#include "Framework/Events/CEventHandlers.h"

#include <cstdlib>
#include <cstring>

#include "Dialogue/CGulpoAttachmentManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Events/CEventSystem.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "bActor/bActorInstance.h"
#include "bSound/bSample.h"

float g_genericSampleMinDistance = 50.0f;
float g_genericSampleMaxDistance = 2000.0f;

namespace {

constexpr const char* kFootStepSample = "gulpo_foot00.wav";
constexpr int kEyeBlink = 5;
constexpr int kEyeRight = 1;
constexpr unsigned int kTrackedFlags = 128;

// The cast holds only because the sample resource type is what the loader is asked for; callers
// must expect null.
_TBSample* LoadedSample(const char* name)
{
    return reinterpret_cast<_TBSample*>(bLoadResource(nullptr, name, BRESOURCETYPE_SAMPLE, 0));
}

void NodePosition(const TActorEventData* event, float* position)
{
    baGetNodesWorldPosition(event->actorInstance, event->nodeInstance, position, nullptr);
    // Set after the call, which is followed by uses of all four components as a point.
    position[3] = 1.0f;
}

void PlayFootStep(TActorEventData* event, int volume)
{
    _TBSample* sample = LoadedSample(kFootStepSample);
    float position[4];
    NodePosition(event, position);
    if (sample)
        bsPlayPositionalSample(sample, position, volume, 0, 0, g_genericSampleMinDistance,
                               g_genericSampleMaxDistance);
}

// The enemy whose actor raised the event, in the current level world; null when none.
CAIBase* EventEnemy(TActorEventData* event)
{
    CGameMode_World* world = CGameMode_World::Current();
    return world && world->m_pEnemyManager ? world->m_pEnemyManager->FindEnemyFromEvent(event) : nullptr;
}

}   // namespace

void EventStepLeftLight(TActorEventData* event) { PlayFootStep(event, 100); }
void EventStepLeftMedium(TActorEventData* event) { PlayFootStep(event, 160); }
void EventStepLeftHeavy(TActorEventData* event) { PlayFootStep(event, 255); }

void EventPlaySample(TActorEventData* event)
{
    // Both words are read without a null test because this event's table row asks for two and the
    // parser drops an event with fewer. A word that is not a number gives volume 0.
    const int volume = std::atoi(event->parameters[1]);
    float position[4];
    NodePosition(event, position);
    _TBSample* sample = LoadedSample(event->parameters[0]);
    if (!sample)
        return;
    // A looping sample plays on after this call, so it goes through the tracking player; the
    // callback changes nothing, which keeps the sound where it began.
    if (sample->flags & BSAMPLEFLAG_LOOP)
        bsPlayTrackingSample(sample, position, volume, 0, kTrackedFlags, NullSampleCallback, nullptr,
                             g_genericSampleMinDistance, g_genericSampleMaxDistance);
    else
        bsPlayPositionalSample(sample, position, volume, 0, 0, g_genericSampleMinDistance,
                               g_genericSampleMaxDistance);
}

void EventStopSample(TActorEventData* event)
{
    // Stopping goes by sample and not by actor, so two actors looping the same sample both fall
    // silent.
    if (_TBSample* sample = LoadedSample(event->parameters[0]))
        bsStopSample(sample);
}

void EventAttach(TActorEventData*) {}

void EventDetach(TActorEventData*) {}

void EventChangeEye(TActorEventData* event)
{
    // Only checks that a registered actor holds the instance; the eye change itself goes to the
    // main character's face, whichever actor raised the event.
    if (!FindActorForEvent(event))
        return;
    CGameMode_World* world = CGameMode_World::Current();
    CCharacterManager* characters = world ? world->GetCharacterManager() : nullptr;
    CGulpoAttachmentManager* face = characters ? HeroFaceManager(characters->m_pMainCharacter) : nullptr;
    if (!face)
        return;
    const char* shape = event->parameters[0];
    if (std::strcmp(shape, "r_blink_m") == 0)
        face->SetEyeShapes(kEyeBlink);
    else if (std::strcmp(shape, "gulpo_eye_right_m") == 0)
        face->SetEyeShapes(kEyeRight);
}

void EventAttackStart(TActorEventData* event)
{
    // The node passed on is the event's own, so the attack-end event must name the same node to
    // undo this.
    if (CAIBase* enemy = EventEnemy(event))
        enemy->SetNodeHarmful(event->nodeInstance, true);
}

void EventAttackEnd(TActorEventData* event)
{
    if (CAIBase* enemy = EventEnemy(event))
        enemy->SetNodeHarmful(event->nodeInstance, false);
}

void EventStartProjectileFromNode(TActorEventData* event)
{
    if (CAIBase* enemy = EventEnemy(event))
        enemy->StartProjectileFromNode(event->nodeInstance);
}
