// Persistent contacts: groups made from a sub-step's collisions, kept while
// confirmed, re-tested for bodies with persistent contacts, freed with the
// slots and states that name them, and the lookups game code asks.
#include <algorithm>
#include <iterator>
#include <utility>

#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

// Keeps collisions alive as contacts from one sub-step to the next: each contact lives at a fixed
// index of sim->contacts, with its pair at the same index of sim->contactPairs. The contacts of
// one pair form a ring through prev and next, and both bodies name one member of it in their few
// slots. New groups come from resolved collision records; the update pass ages them or collides
// the pair again, and freeing a group also mends the slots, main contacts and state bits of its
// bodies. Slots can run out, so the lookups fall back on scanning the pairs.
float minEnablingPenetration = 0.1f;
// The gap bResolveNewContacts leaves on top of the penetration depth, before worldScale is
// applied.
float bContactEpsilon = 0.001f;

namespace {

// Request flags of a re-test: point, normal, depth and the triangle's user
// word of a solid.
constexpr int BSIMRETEST_REQUEST = BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_DEPTH | BCOLLREQ_USERWORD | BCOLLREQ_SOLID;

bool bDynamic(const _TBBody* body) { return body->flags & BBODYFLAG_MOVING; }
bool bAsleep(const _TBBody* body) { return body->state & BBODYSTATE_DISABLED; }

// A body a contact could wake: dynamic and asleep (static bodies never wake).
bool bSleeper(const _TBBody* body) { return body && (body->flags & BBODYFLAG_MOVING) && bAsleep(body); }
bool bInUse(const _TBSimulationContact& contact) { return contact.flags & BSIMCONTACT_INUSE; }

// The contact a slot names, when it is one in use.
_TBSimulationContact* bSlotContact(_TBSimulation* sim, const _TBBodyContactSlot& slot)
{
    // A cleared slot is {nullptr, -1}; the range test keeps such an index from reaching the array.
    if (!slot.other || slot.contact < 0 || slot.contact >= sim->collisionCapacity)
        return nullptr;
    _TBSimulationContact* contact = &sim->contacts[slot.contact];
    return bInUse(*contact) ? contact : nullptr;
}

// Names the other body in the first free slot, unless a slot names it.
void bSlotAdd(_TBBody* body, _TBBody* other, int index)
{
    _TBBodyContactSlot* free = nullptr;
    for (_TBBodyContactSlot& slot : body->contacts) {
        // The whole array is walked before a free slot is used, since a free slot may come before
        // the one that already names the other body. A slot found this way keeps its old index.
        if (slot.other == other)
            return;
        if (!slot.other && !free)
            free = &slot;
    }
    // With no free slot the pair simply goes unnamed, which is why a full set of slots proves
    // nothing to the lookups.
    if (free)
        *free = {other, index};
}

void bSlotsForget(_TBBody* body, const _TBBody* other)
{
    for (_TBBodyContactSlot& slot : body->contacts)
        if (slot.other == other)
            slot = {nullptr, -1};
}

// While a slot is free, a body missing from the slots is not in contact; once all are taken, a
// pair may have been dropped by bSlotAdd and the pairs must be scanned.
bool bSlotsFull(const _TBBody* body)
{
    for (const _TBBodyContactSlot& slot : body->contacts)
        if (!slot.other)
            return false;
    return true;
}

// The contact becomes the body's main one when its normal is the most
// upward.
void bOfferMainContact(_TBBody* body, _TBSimulationContact* contact)
{
    // Index 1 of the normal is the upward component. The comparison is strict, so on a tie the
    // earlier contact stays.
    if (!body->mainContact || contact->collision.normal[1] > body->mainContact->collision.normal[1])
        body->mainContact = contact;
}

// A body losing its main contact takes the most upward one its slots name.
void bReplaceMainContact(_TBSimulation* sim, _TBBody* body, const _TBSimulationContact* freed)
{
    if (!body || body->mainContact != freed)
        return;
    // Cleared first, so that bOfferMainContact takes the first candidate unconditionally; it stays
    // null when the slots name no other contact in use.
    body->mainContact = nullptr;
    for (const _TBBodyContactSlot& slot : body->contacts) {
        _TBSimulationContact* contact = bSlotContact(sim, slot);
        if (contact && contact != freed)
            bOfferMainContact(body, contact);
    }
}

// Gives the contact back: its flags, its pair entry, its springs.
void bRelease(_TBSimulation* sim, _TBSimulationContact* contact)
{
    // Zero flags end bInUse for this contact, while the cleared pair entry is what lets
    // bTakeContact hand the index out again; both must go together.
    contact->flags = 0;
    sim->contactPairs[contact->index] = {nullptr, nullptr};
    --sim->contactsInUse;
    bSimulationReleaseStickySet(sim, contact);
    // The ring link is lost here, so a caller walking the group has to read next beforehand.
    contact->prev = contact->next = contact;
}

// The first free contact, counted in use; null when none is free.
_TBSimulationContact* bTakeContact(_TBSimulation* sim, _TBBody* body1, _TBBody* body2)
{
    // A null body1 in the pair entry marks a free index. Taking the lowest one keeps the used
    // range short, which bounds the loops that run up to highestContact.
    for (int i = 0; i < sim->collisionCapacity; ++i) {
        if (sim->contactPairs[i].body1)
            continue;
        sim->contactPairs[i] = {body1, body2};
        ++sim->contactsInUse;
        if (i > sim->highestContact)
            sim->highestContact = i;
        return &sim->contacts[i];
    }
    return nullptr;
}

// The point in the body's frame, relative to its centre.
void bBodyOffset(float* out, const _TBBody* body, const float* point)
{
    TBVector d = {0.0f, 0.0f, 0.0f, 1.0f};
    // World-space difference first, then the inverse rotation, so the offset stays fixed to the
    // body as it turns.
    bmVectorSub(d, point, body->position);
    bmMatMultiply33Vector2(out, body->inverseOrientationMatrix, d);
    out[3] = 1.0f;
}

// Writes a collision into a contact of the pair.
void bWriteContact(_TBSimulation* sim, _TBSimulationContact* contact, _TBBody* a, _TBBody* b,
                   const _TBCollision& collision, uint32_t flags)
{
    contact->collision = collision;
    contact->body1 = a;
    contact->body2 = b;
    // The flags are replaced, not merged: a mark such as BSIMCONTACT_SHALLOW from an earlier test
    // is gone unless the caller passes it in.
    contact->flags = flags;
    bBodyOffset(contact->offset1, a, collision.point);
    bBodyOffset(contact->offset2, b, collision.point);
    bGetRelativeVelocity(contact->relativeVelocity, sim, a, b, collision.point, collision.side[0].mesh,
                         collision.side[1].mesh);
}

// Makes a new group of the pair from count collisions (cut to the free
// contacts) and names it in both bodies' slots; the last contact made, or
// null when none was free.
template <typename Collision>
_TBSimulationContact* bMakeGroup(_TBSimulation* sim, _TBBody* a, _TBBody* b, int count, uint32_t flags,
                                 Collision collision)
{
    // Builds a circular list in the order of the collisions. With three of them, the third gets
    // prev = second and next = first, and first->prev is moved on to the third, so a walk from any
    // member reaches the whole group.
    _TBSimulationContact *first = nullptr, *last = nullptr;
    int made = 0;
    for (; made < count; ++made) {
        _TBSimulationContact* contact = bTakeContact(sim, a, b);
        // Running out midway is no failure: the contacts already made stay as a smaller group.
        if (!contact)
            break;
        bWriteContact(sim, contact, a, b, collision(made), flags);
        contact->stickySet = nullptr;
        if (!first) {
            first = contact;
            contact->prev = contact->next = contact;
        } else {
            contact->prev = last;
            contact->next = first;
            last->next = first->prev = contact;
        }
        last = contact;
        bOfferMainContact(a, contact);
        // A body b that isn't dynamic gets no main contact.
        if (bDynamic(b))
            bOfferMainContact(b, contact);
    }
    if (!last)
        return nullptr;
    _TBSimulationContact* contact = first;
    // Each member carries the size of the group, so it can be walked or freed from whichever
    // member is at hand. The number made is written, not the number asked for.
    for (int i = 0; i < made; ++i, contact = contact->next)
        contact->count = made;
    a->state |= BBODYSTATE_CONTACT | (bDynamic(b) ? BBODYSTATE_DYNAMICCONTACT : 0u);
    // The second body is marked as touching a dynamic one without a test; updateContactStatus
    // applies the same rule to body2 of a pair.
    b->state |= BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT;
    bSlotAdd(a, b, last->index);
    bSlotAdd(b, a, last->index);
    return last;
}

// A re-tested contact wakes a sleeping pair when it is deep (or of no
// depth); a shallow one is marked and wakes nothing.
void bWakeByDepth(_TBSimulationContact* contact, bool* woken)
{
    _TBBody *a = contact->body1, *b = contact->body2;
    if (!bSleeper(a) && !bSleeper(b))
        return;
    const float depth = contact->collision.depth;
    // With the default limit of 0.1, a depth of 0.3 or exactly 0 wakes the pair, while 0.05 only
    // marks the contact as shallow.
    if (depth == 0.0f || depth > minEnablingPenetration) {
        // The flag is shared by the whole group, so the two bodies are enabled once however many
        // deep points it has.
        if (!*woken) {
            bcBodyEnable(a, 0);
            bcBodyEnable(b, 0);
            *woken = true;
        }
    } else {
        contact->flags |= BSIMCONTACT_SHALLOW;
    }
}

// Tells the pair's contact callbacks of a surviving group; false when one
// rejected it (the group is then freed).
bool bKeepByCallbacks(_TBSimulation* sim, _TBSimulationContact* contact)
{
    _TBBody *a = contact->body1, *b = contact->body2;
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
        // When both bodies share one callback it is called once, with a as self.
        if (!self->contactCallback || (self == b && b->contactCallback == a->contactCallback))
            continue;
        if (!self->contactCallback(sim, self, other, contact, contact->count)) {
            // The group is released here, so the loop must not go on to the second callback with
            // the same contact.
            bSimRemoveSimultaneousContacts(sim, contact, true);
            return false;
        }
    }
    return true;
}

}   // namespace

void bUpdateOldContacts(_TBSimulation* sim)
{
    if (!sim->contacts)
        return;
    // First pass: clears the mark of the previous update and shrinks highestContact to the last
    // index still in use, as freeing a contact never lowers it.
    int highest = 0;
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i) {
        _TBSimulationContact& contact = sim->contacts[i];
        if (!bInUse(contact))
            continue;
        contact.flags &= ~BSIMCONTACT_UPDATED;
        highest = i;
    }
    sim->highestContact = highest;
    // The limit is read afresh each round because a re-test may take higher indices. Those new
    // contacts already carry BSIMCONTACT_UPDATED and are passed over, so a group is tested once
    // per update.
    for (int i = 0; i <= sim->highestContact; ++i) {
        _TBSimulationContact* contact = &sim->contacts[i];
        if (!bInUse(*contact) || (contact->flags & BSIMCONTACT_UPDATED))
            continue;
        // Without a persistent body a group only ages: one update trades CONFIRMED for UPDATED,
        // and the next, finding neither, frees the group unless CONFIRMED was set again in
        // between.
        if (!((contact->body1->flags | contact->body2->flags) & BBODYFLAG_PERSISTENT)) {
            if (contact->flags & BSIMCONTACT_CONFIRMED)
                contact->flags = (contact->flags & ~BSIMCONTACT_CONFIRMED) | BSIMCONTACT_UPDATED;
            else
                bSimRemoveSimultaneousContacts(sim, contact, true);
        } else if (_TBSimulationContact* kept = bUpdateContact(sim, contact)) {
            bKeepByCallbacks(sim, kept);
        }
    }
}

// Collides the pair again and returns a member of the surviving group, or null when the group was
// freed. The contact passed in may be released even on success, so callers must go on with the
// returned one.
_TBSimulationContact* bUpdateContact(_TBSimulation* sim, _TBSimulationContact* contact)
{
    _TBBody *a = contact->body1, *b = contact->body2;
    if ((bAsleep(a) && bAsleep(b)) || ((a->flags | b->flags) & BBODYFLAG_NOCOLLISION)) {
        bSimRemoveSimultaneousContacts(sim, contact, true);
        return nullptr;
    }
    const bool plane = b->geometry && b->geometry->type == BBODYTYPE_PLANE;
    _TBCollision* results = sim->collisionScratch;
    const int count = bSimulationCollide(a, b, nullptr, nullptr, nullptr, BSIMRETEST_REQUEST, results,
                                         sim->pointsPerContact,
                                         BSIMCOLLIDE_CONTACTDUPLICATES | (plane ? BSIMCOLLIDE_INBOUNDS : 0));
    if (count == 0) {
        bSimRemoveSimultaneousContacts(sim, contact, true);
        return nullptr;
    }
    // Taken before the old group can be released, since releasing zeroes its flags. CONFIRMED is
    // carried over, SHALLOW is dropped and decided anew by bWakeByDepth.
    const uint32_t flags = BSIMCONTACT_INUSE | BSIMCONTACT_UPDATED | (contact->flags & BSIMCONTACT_CONFIRMED);
    _TBSimulationContact* result = contact;
    // With the same number of points the contacts are rewritten in place and keep their indices
    // and sticky sets. Going from 2 points to 3 frees both contacts and builds a group of three
    // without sticky sets.
    if (count == contact->count) {
        _TBSimulationContact* c = contact;
        for (int i = 0; i < count; ++i, c = c->next)
            bWriteContact(sim, c, a, b, results[i], flags);
        bSlotAdd(a, b, contact->index);
        bSlotAdd(b, a, contact->index);
    } else {
        // The status update is left out because the new group sets slots and state bits itself; if
        // none can be made, it is caught up below.
        bSimRemoveSimultaneousContacts(sim, contact, false);
        result = bMakeGroup(sim, a, b, count, flags, [results](int i) -> const _TBCollision& { return results[i]; });
        if (!result) {
            updateContactStatus(sim, a, b);
            return nullptr;
        }
    }
    bool woken = false;
    _TBSimulationContact* c = result;
    for (int i = 0; i < result->count; ++i, c = c->next)
        bWakeByDepth(c, &woken);
    return result;
}

// Frees the whole group the contact belongs to, whichever member is given. With updateStatus
// false, the caller has to bring the bodies' state bits up to date.
void bSimRemoveSimultaneousContacts(_TBSimulation* sim, _TBSimulationContact* contact, bool updateStatus)
{
    _TBBody *a = contact->body1, *b = contact->body2;
    // Done before the releases, so that a replacement main contact is picked from other pairs and
    // not from members of this group about to go.
    bSlotsForget(a, b);
    bSlotsForget(b, a);
    const int count = contact->count;
    _TBSimulationContact* c = contact;
    for (int i = 0; i < count && bInUse(*c); ++i) {
        // bRelease points next back at the contact itself, so the link is saved first.
        _TBSimulationContact* next = c->next;
        bRelease(sim, c);
        bReplaceMainContact(sim, a, c);
        bReplaceMainContact(sim, b, c);
        c = next;
    }
    if (updateStatus)
        updateContactStatus(sim, a, b);
}

// Frees each contact of one body by scanning the contacts, as its slots may not name them all. The
// body is left awake, without slots, main contact or contact state.
void bcSimulationRemoveBodyContacts(_TBSimulation* sim, _TBBody* body)
{
    bcBodyEnable(body, 0);
    for (_TBBodyContactSlot& slot : body->contacts)
        slot = {nullptr, -1};
    if (sim->contacts) {
        for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i) {
            _TBSimulationContact* contact = &sim->contacts[i];
            if (!bInUse(*contact) || (contact->body1 != body && contact->body2 != body))
                continue;
            _TBBody* other = contact->body1 == body ? contact->body2 : contact->body1;
            // Contacts are freed one by one here, so each is taken out of its ring before bRelease
            // resets its links.
            contact->prev->next = contact->next;
            contact->next->prev = contact->prev;
            bRelease(sim, contact);
            bSlotsForget(other, body);
            bReplaceMainContact(sim, other, contact);
            // The other body's slots may name this body again while the pair has contacts left;
            // the next round forgets it again, and the last one leaves it out. The null second
            // body keeps constraintGroup untouched.
            updateContactStatus(sim, other, nullptr);
        }
    }
    body->mainContact = nullptr;
    body->state &= ~(BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT);
}

void bSimulationSetContactsOff(_TBSimulation* sim, bool off)
{
    if (!off) {
        // A simulation that has no contact storage stays marked as contact-free, whatever is
        // asked.
        if (sim->contacts)
            sim->creationFlags &= ~BSIMCREATE_NOCONTACTS;
        return;
    }
    sim->creationFlags |= BSIMCREATE_NOCONTACTS;
    if (!sim->contacts)
        return;
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i)
        if (bInUse(sim->contacts[i]))
            bSimRemoveSimultaneousContacts(sim, &sim->contacts[i], true);
    // At -1 the loops over the contacts run zero times until bTakeContact raises it.
    sim->highestContact = -1;
}

// Rebuilds the slots and both contact bits of one or two bodies from the pair entries alone.
// Either body may be null. A slot ends up with the lowest index of its pair, whereas bMakeGroup
// names the last one made.
void updateContactStatus(_TBSimulation* sim, _TBBody* body1, _TBBody* body2)
{
    _TBBody* const bodies[2] = {body1, body2};
    uint32_t found[2] = {0, 0};
    for (_TBBody* body : bodies)
        if (body)
            for (_TBBodyContactSlot& slot : body->contacts)
                slot = {nullptr, -1};
    for (int i = 0; sim->contactPairs && i <= sim->highestContact && i < sim->collisionCapacity; ++i) {
        const _TBContactPair& pair = sim->contactPairs[i];
        if (!pair.body1)
            continue;
        for (int k = 0; k < 2; ++k) {
            _TBBody* body = bodies[k];
            if (!body || (pair.body1 != body && pair.body2 != body))
                continue;
            _TBBody* other = pair.body1 == body ? pair.body2 : pair.body1;
            found[k] |= BBODYSTATE_CONTACT;
            if (bDynamic(other) || pair.body2 == body)
                found[k] |= BBODYSTATE_DYNAMICCONTACT;
            bSlotAdd(body, other, i);
        }
    }
    for (int k = 0; k < 2; ++k) {
        _TBBody* body = bodies[k];
        if (!body)
            continue;
        body->state = (body->state & ~(BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT)) | found[k];
        // Only a call with a second body resets the group, and only for a body left without
        // contacts and without an exclusion id.
        if (body2 && !found[k] && !body->collisionExclusionId)
            body->constraintGroup = 0;
    }
}

_TBSimulationContact* bSimIsBodyInContactWithBody(_TBSimulation* sim, _TBBody* body1, _TBBody* body2)
{
    if (!sim->contacts)
        return nullptr;
    // Either body's slots can settle the question: a slot naming the other gives the answer, and a
    // free slot without such a name means no contact. Only when both bodies are full does the
    // search go on.
    for (auto [self, other] : {std::pair{body1, body2}, std::pair{body2, body1}}) {
        for (const _TBBodyContactSlot& slot : self->contacts)
            if (slot.other == other)
                return bSlotContact(sim, slot);
        if (!bSlotsFull(self))
            return nullptr;
    }
    _TBBody *first = body1, *second = body2;
    // The scan compares one order only, so it relies on pairs being stored dynamic body first and,
    // between two dynamic bodies, lower address first. A static body1 with a dynamic body2 is
    // swapped.
    if (bDynamic(second) && (!bDynamic(first) || second < first))
        std::swap(first, second);
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i)
        if (sim->contactPairs[i].body1 == first && sim->contactPairs[i].body2 == second)
            return &sim->contacts[i];
    return nullptr;
}

_TBSimulationContact* bSimIsBodyInContactWithSystem(_TBSimulation* sim, _TBBody* body, _TBSimulationSystem* system)
{
    if (!sim->contacts)
        return nullptr;
    for (const _TBBodyContactSlot& slot : body->contacts)
        if (slot.other && slot.other->system == system)
            return bSlotContact(sim, slot);
    if (!bSlotsFull(body))
        return nullptr;
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i) {
        const _TBContactPair& pair = sim->contactPairs[i];
        // Both orders are tested since the body may be on either side. A free entry has null
        // bodies and fails the first comparison, before its system would be read.
        if ((pair.body1 == body && pair.body2->system == system) ||
            (pair.body2 == body && pair.body1->system == system))
            return &sim->contacts[i];
    }
    return nullptr;
}

void bSimUpdateBodyContacts(_TBSimulation* sim, _TBBody* body)
{
    if (!sim->contacts)
        return;
    // Re-testing rewrites the slots: walk a copy, and re-test only what
    // still names the pair.
    _TBBodyContactSlot slots[4];
    // The copy has room for four, so it has to grow along with the body's slot array.
    std::copy(std::begin(body->contacts), std::end(body->contacts), slots);
    for (const _TBBodyContactSlot& slot : slots) {
        _TBSimulationContact* contact = bSlotContact(sim, slot);
        // An earlier re-test in this loop may have freed the contact and given its index to
        // another pair, hence the comparison of both bodies.
        if (contact && (contact->flags & BSIMCONTACT_CONFIRMED) &&
            ((contact->body1 == body && contact->body2 == slot.other) ||
             (contact->body2 == body && contact->body1 == slot.other)))
            bUpdateContact(sim, contact);
    }
}

void bAddNewContacts(_TBSimulation* sim)
{
    _TBSimulationCollision* records = sim->collisions;
    for (int i = 0; i < sim->collisionCount;) {
        if (!(records[i].flags & BSIMCOLLFLAG_RESOLVED)) {
            ++i;
            continue;
        }
        _TBBody *a = records[i].body1, *b = records[i].body2;
        // Neighbouring records of the same pair become one group: pairs (a,b), (a,b), (a,c) give a
        // group of two and a group of one. Records of a pair that are not adjacent are not joined.
        int end = i + 1;
        while (end < sim->collisionCount && (records[end].flags & BSIMCOLLFLAG_RESOLVED) && records[end].body1 == a &&
               records[end].body2 == b)
            ++end;
        // The first record's depth decides the waking and the shallow mark for the whole group.
        const float depth = records[i].collision.depth;
        uint32_t flags = BSIMCONTACT_INUSE | BSIMCONTACT_CONFIRMED;
        if (depth == 0.0f || depth > minEnablingPenetration) {
            bcBodyEnable(a, 0);
            bcBodyEnable(b, 0);
        } else if (bSleeper(a) || bSleeper(b)) {
            // Shallow only when it leaves a sleeper asleep, as a re-test
            // marks it: between awake bodies it is solved like any other.
            flags |= BSIMCONTACT_SHALLOW;
        }
        // Null means no contact was free even for the first point, so the remaining records are
        // given up too.
        if (!bMakeGroup(sim, a, b, end - i, flags,
                        [records, i](int k) -> const _TBCollision& { return records[i + k].collision; }))
            return;
        i = end;
    }
}

// Moves the bodies of each resolved record apart along the normal and wakes them, without making
// contacts.
void bResolveNewContacts(_TBSimulation* sim)
{
    for (int i = 0; i < sim->collisionCount; ++i) {
        const _TBSimulationCollision& record = sim->collisions[i];
        // Duplicates are passed over, otherwise a pair with several points would be pushed once
        // for each.
        if (!(record.flags & BSIMCOLLFLAG_RESOLVED) || (record.collision.startedInside & BSIMCOLL_DUPLICATE))
            continue;
        _TBBody *a = record.body1, *b = record.body2;
        bcBodyEnable(a, 0);
        bcBodyEnable(b, 0);
        // Halved when both bodies move, as each then adds its own share of the gap.
        const float epsilon = bDynamic(b) ? bContactEpsilon * 0.5f : bContactEpsilon;
        // Against a static body at worldScale 1, a depth of 0.05 moves a by 0.051.
        const float push = epsilon * sim->worldScale + record.collision.depth;
        TBVector position = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodyGetPosition(a, position, BBODYPOSREF_ROTATION);
        bmVectorCMulAdd(position, record.collision.normal, push);
        bBodySetPosition(a, position, BBODYPOSREF_ROTATION, 0);
        if (bDynamic(b)) {
            bcBodyGetPosition(b, position, BBODYPOSREF_ROTATION);
            // The normal leads away from b, so b takes the same push with the opposite sign.
            bmVectorCMulAdd(position, record.collision.normal, -push);
            bBodySetPosition(b, position, BBODYPOSREF_ROTATION, 0);
        }
    }
}
