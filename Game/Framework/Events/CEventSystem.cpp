// The event table, its delivery and the row parser.
#include "Framework/Events/CEventSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Framework/Events/CEventHandlers.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/UtilString.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bEvent.h"
#include "feCore/CFResourceHandler.h"

// The row parser reads the enabled flag from this object, so switching it off silences callback
// rows as well as queued ones.
CEventSystem eventSystem;

// The numbers after each name are the enabled flag and the queue depth; those after the handler
// are the parameter count and the index. The parameter count must cover every word the handler
// reads: EventPlaySample uses two, so its row says 2. Left and right steps share a handler.
TActorEventRow g_eventData[EVENTSYSTEM_ROWS] = {
    {"animevent_stepleftlight", 1, 2, KorbaEventActorInterpret, EventStepLeftLight, 0, 0},
    {"animevent_steprightlight", 1, 2, KorbaEventActorInterpret, EventStepLeftLight, 0, 0},
    {"animevent_stepleftmedium", 1, 2, KorbaEventActorInterpret, EventStepLeftMedium, 0, 0},
    {"animevent_steprightmedium", 1, 2, KorbaEventActorInterpret, EventStepLeftMedium, 0, 0},
    {"animevent_stepleftheavy", 1, 2, KorbaEventActorInterpret, EventStepLeftHeavy, 0, 0},
    {"animevent_steprightheavy", 1, 2, KorbaEventActorInterpret, EventStepLeftHeavy, 0, 0},
    {"animevent_validaction", 1, 0, KorbaEventActorInterpret, EventValidAction, 1, 0},
    {"animevent_playsfx", 1, 2, KorbaEventActorInterpret, EventPlaySample, 2, 0},
    {"animevent_stopsfx", 1, 2, KorbaEventActorInterpret, EventStopSample, 1, 0},
    {"animevent_attach", 1, 0, KorbaEventActorInterpret, EventAttach, 2, 0},
    {"animevent_detach", 1, 0, KorbaEventActorInterpret, EventDetach, 1, 0},
    {"animevent_change_eye", 1, 1, KorbaEventActorInterpret, EventChangeEye, 1, 0},
    {"animevent_attackstart", 1, 0, KorbaEventActorInterpret, EventAttackStart, 1, 0},
    {"animevent_attackend", 1, 0, KorbaEventActorInterpret, EventAttackEnd, 1, 0},
    {"animevent_emitspores", 1, 0, KorbaEventActorInterpret, CPropFungusEmitter::EventEmitSpores, 1, 0},
    {"animevent_projectilefromnode", 1, 0, KorbaEventActorInterpret, EventStartProjectileFromNode, 1, 0},
    {"animevent_chompghost", 1, 0, KorbaEventActorInterpret, CPropGulpo::EventChompGhost, 1, 0},
    {"animevent_playerattackstart", 1, 0, KorbaEventActorInterpret, CPropPlayableCharacter::EventAttackStart, 1, 0},
    {"animevent_playerattackend", 1, 0, KorbaEventActorInterpret, CPropPlayableCharacter::EventAttackEnd, 1, 0},
    {"animevent_firescruttergun", 1, 0, KorbaEventActorInterpret, CMightyVidovi::FireScrutterGun, 1, 0},
};

CEventSystem::CEventSystem() = default;

void CEventSystem::InitEvents()
{
    for (int i = 0; i < EVENTSYSTEM_ROWS; i++) {
        TActorEventRow& row = g_eventData[i];
        row.index = i;
        // Cleared before the event is made, so a row that fails here holds no client from an
        // earlier level and the queue drain skips it.
        m_clients[i] = nullptr;
        if (!bkCreateEvent(row.name))
            continue;
        // The row's address travels with the trap and comes back as the parser's context; it stays
        // valid because the table is global.
        m_clients[i] = row.queueDepth ? bkTrapEventQueue(row.name, row.queueDepth, 0)
                                      : bkTrapEventCallback(row.name, row.callback, &row);
    }
}

void CEventSystem::DeInitEvents()
{
    for (int i = 0; i < EVENTSYSTEM_ROWS; i++) {
        bkDeleteEvent(g_eventData[i].name);
        // Forgetting the client keeps a later queue drain from popping through a deleted event.
        m_clients[i] = nullptr;
    }
}

void CEventSystem::CheckForQueuedEvents()
{
    char text[BEVENT_TEXT_SIZE];
    uint8_t data[BEVENT_DATA_SIZE];
    for (int i = 0; i < EVENTSYSTEM_ROWS; i++) {
        TActorEventRow& row = g_eventData[i];
        // Callback rows hold a client too, so the depth has to be tested as well as the pointer.
        if (!row.queueDepth || !m_clients[i])
            continue;
        // Popping goes on while the system or row is off, so events raised in that time are
        // discarded and do not fire late once it is on again.
        while (bkPopEvent(m_clients[i], text, data))
            if (m_enabled && row.enabled)
                row.callback(const_cast<char*>(row.name), text, data, &row);
    }
}

namespace {

constexpr const char* kSeparators = " \t\n\r";

// A whole token of hexadecimal digits that fits 32 bits, or false.
bool ReadHandle(const char* token, uint32_t* value)
{
    // Eight hexadecimal digits are exactly 32 bits: FFFFFFFF passes, while a ninth digit could be
    // cut off by the cast where unsigned long is wider.
    if (!token || std::strlen(token) > 8)
        return false;
    char* end = nullptr;
    // strtoul sets errno on failure but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    const unsigned long number = std::strtoul(token, &end, 16);
    // Rejects an empty token and trailing characters, as in 1G. The signs need their own test
    // because strtoul accepts them and would wrap -1 to a huge value.
    if (errno || end == token || *end || token[0] == '-' || token[0] == '+')
        return false;
    *value = uint32_t(number);
    return true;
}

}   // namespace

void KorbaEventActorInterpret(char*, char* text, void*, void* rowContext)
{
    auto* row = static_cast<TActorEventRow*>(rowContext);
    if (!row || !eventSystem.m_enabled || !row->enabled || !text)
        return;
    // The text is split in a copy: a callback row's text belongs to the raiser.
    char words[BEVENT_TEXT_SIZE];
    // strncpy leaves no terminator when the text fills the space, hence the explicit zero after
    // it.
    std::strncpy(words, text, sizeof words - 1);
    words[sizeof words - 1] = 0;
    char* cursor = nullptr;
    uint32_t actorHandle = 0, nodeNumber = 0;
    // For the sound event, the text "1A 3 step.wav 200" gives actor handle 26, node number 3 and
    // the parameters step.wav and 200. The tokens must be taken in this order, since each call
    // continues from the cursor.
    if (!ReadHandle(strtok_r(words, kSeparators, &cursor), &actorHandle) ||
        !ReadHandle(strtok_r(nullptr, kSeparators, &cursor), &nodeNumber))
        return;
    TActorEventData event{};
    ResolveMessageHandles(actorHandle, nodeNumber, &event.actorInstance, &event.nodeInstance);
    if (!event.actorInstance || !event.nodeInstance)
        return;
    // Capped at the size of the parameters array, so a larger count in a row cannot write past it.
    const int count = row->parameterCount < ACTOREVENT_MAX_PARAMETERS ? row->parameterCount : ACTOREVENT_MAX_PARAMETERS;
    for (int i = 0; i < count; i++) {
        event.parameters[i] = strtok_r(nullptr, kSeparators, &cursor);
        if (!event.parameters[i])
            return;
    }
    // The parameters point into the local copy of the text, so a handler must not keep them after
    // it returns.
    row->handler(&event);
}

// The instance's owner link is not read: a mesh overlay hangs itself there
// too, so it may not be an actor client. The registered clients are.
CFActorResource* FindActorForEvent(const TActorEventData* event)
{
    _TBActorInstance* const instance = event ? event->actorInstance : nullptr;
    if (!instance || !feResourceHandler)
        return nullptr;
    CFResourceClient* const head = &feResourceHandler->fClients;
    // The registered clients are linked from a head that is no client itself; the walk ends on
    // coming back to it or on null.
    for (CFResourceClient* client = head->fRegNext; client && client != head; client = client->fRegNext) {
        if (client->fType != FRESOURCECLIENT_ACTOR)
            continue;
        auto* actor = dynamic_cast<CFActorResource*>(client);
        if (actor && actor->fInstance == instance)
            return actor;
    }
    return nullptr;
}

int CheckActorForEvent(CFActorResource* resource, TActorEventData* event)
{
    if (!resource)
        return 0;
    // The flag picks which kind of wrapper gets the event, and the cast confirms it; if the cast
    // fails, nobody handles the event.
    if (resource->fActorFlags & FACTOR_ANIMTREE) {
        if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(resource))
            tree->HandleEvent(event);
    } else if (auto* queue = dynamic_cast<CAnimatingActorResource*>(resource)) {
        queue->HandleEvent(event);
    }
    // Reports only whether the instance matches, not whether a wrapper took the event.
    return resource->fInstance == event->actorInstance;
}

// With no matching actor the lookup gives null, which the check turns into 0 before touching the
// event.
void EventValidAction(TActorEventData* event) { CheckActorForEvent(FindActorForEvent(event), event); }

void NullSampleCallback(float*, int, void*) {}
