// Constraint groups: contacts and joints that share moving bodies, on
// circular lists, solved group by group for the kinds the phase mask asks.
//
// Contacts are grouped in one pass in their order. Each group keeps its first
// contact and its contacts, so that joining a contact or merging two groups
// costs the contacts of the group merged away, not a scan of every earlier
// contact. A body that comes to the pass with a group of an earlier one (a
// sleeping body a joint gave one) could carry a number this pass gives
// again: then the plain scans, which follow the numbers as they stand, do it.
#include <algorithm>
#include <vector>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

constexpr int BGROUP_SLEEP = 3;

struct TBGrouping {
    _TBSimulation* sim;
    int mode;
    uint32_t excluded;   // contact flags kept out
    uint32_t g = 1;      // the next group number
    bool contactsGrouped = false;

    bool Dynamic(const _TBBody* body) const { return body && (body->flags & BBODYFLAG_MOVING); }
    bool Usable(const _TBBody* body) const
    {
        return Dynamic(body) && (mode == BGROUP_SLEEP || !(body->flags & BBODYFLAG_NOIMPULSES));
    }
    // A body's number; immovable bodies never join groups.
    uint32_t Group(const _TBBody* body) const { return Dynamic(body) ? body->constraintGroup : 0; }

    bool Eligible(const _TBSimulationContact& contact) const
    {
        return (contact.flags & BSIMCONTACT_INUSE) && !(contact.flags & excluded);
    }
    bool Carries(const _TBSimulationContact& contact, uint32_t group) const
    {
        return contact.body1->constraintGroup == group || Group(contact.body2) == group;
    }
    // The first eligible contact before index `before` with a body of the
    // group, or null.
    _TBSimulationContact* FirstContact(int before, uint32_t group) const
    {
        for (int j = 0; j < before; ++j)
            if (Eligible(sim->contacts[j]) && Carries(sim->contacts[j], group))
                return &sim->contacts[j];
        return nullptr;
    }
    bool JointCarries(const _TBJoint* joint, uint32_t group) const
    {
        return uint32_t(joint->constraintGroup) == group ||
               (joint->body1 && joint->body1->constraintGroup == group) ||
               (joint->body2 && joint->body2->constraintGroup == group);
    }
    bool Grouped(const _TBJoint* joint) const { return !(joint->flags & BJOINTFLAG_CONSTRAINTHANDLED); }
    _TBJoint* FirstJoint(_TBJoint* before, uint32_t group) const
    {
        for (_TBJoint* joint = sim->jointSentinel->next; joint != before; joint = joint->next)
            if (Grouped(joint) && JointCarries(joint, group))
                return joint;
        return nullptr;
    }

    // With `listed`, each group's first contact and its contacts (indices,
    // in no order) stand for the scans of the earlier contacts.
    bool listed = false;
    std::vector<int> head{};
    std::vector<std::vector<int>> members{};
    _TBSimulationContact* First(int before, uint32_t group) const
    {
        return listed ? &sim->contacts[head[group]] : FirstContact(before, group);
    }

    void Reset();
    bool StaleGroups() const;
    void Contacts();
    void Joints(bool takeContacts);
    void MergeContacts(uint32_t into, uint32_t from, int before);
    void MergeListed(uint32_t into, uint32_t from);
};

// Links the item after `at` on its circular list, or alone.
template <typename T> void bLinkAfter(T* item, T* at)
{
    if (at) {
        item->nextInGroup = at->nextInGroup;
        at->nextInGroup = item;
    } else {
        item->nextInGroup = item;
    }
}

// Joins two circular lists by exchanging the links of one member of each.
template <typename T> void bJoinLists(T* a, T* b)
{
    if (!a || !b || a == b)
        return;
    T* next = a->nextInGroup;
    a->nextInGroup = b->nextInGroup;
    b->nextInGroup = next;
}

void TBGrouping::Reset()
{
    _TBBody* sentinel = sim->activeSentinel;
    for (_TBBody* body = sentinel->nextActive; body != sentinel; body = body->nextActive)
        body->constraintGroup = 0;
    for (int i = 0; i <= sim->highestContact && sim->contacts; ++i) {
        sim->contacts[i].nextInGroup = nullptr;
        sim->contacts[i].flags |= BSIMCONTACT_HANDLED;
    }
    _TBJoint* joints = sim->jointSentinel;
    for (_TBJoint* joint = joints->next; joint != joints; joint = joint->next) {
        joint->nextInGroup = nullptr;
        joint->constraintGroup = 0;
        joint->flags |= BJOINTFLAG_CONSTRAINTHANDLED;
    }
}

// Relabels the eligible contacts before `before` from one group to another
// and joins their lists.
void TBGrouping::MergeContacts(uint32_t into, uint32_t from, int before)
{
    _TBSimulationContact* kept = FirstContact(before, into);
    _TBSimulationContact* moved = nullptr;
    for (int j = 0; j < before; ++j) {
        _TBSimulationContact& other = sim->contacts[j];
        if (!Eligible(other) || !Carries(other, from))
            continue;
        for (_TBBody* body : {other.body1, other.body2})
            if (body && body->constraintGroup == from)
                body->constraintGroup = into;
        moved = &other;
    }
    bJoinLists(kept, moved);
}

// Whether a contact's body holds a group number before the pass gives any.
bool TBGrouping::StaleGroups() const
{
    for (int i = 0; i <= sim->highestContact; ++i) {
        const _TBSimulationContact& contact = sim->contacts[i];
        if (Eligible(contact) && (contact.body1->constraintGroup || (contact.body2 && contact.body2->constraintGroup)))
            return true;
    }
    return false;
}

// Merges the group `from` into `into` as MergeContacts does, from the
// lists: with no group number at the start, a body has one only from a
// contact of its group and both moving bodies of a contact have the same, so
// the contacts carrying `from` are its members, and the first carrying
// `into` its head.
void TBGrouping::MergeListed(uint32_t into, uint32_t from)
{
    std::vector<int>& moving = members[from];
    std::sort(moving.begin(), moving.end());
    _TBSimulationContact* moved = nullptr;
    for (int j : moving) {
        _TBSimulationContact& other = sim->contacts[j];
        if (!Carries(other, from))
            continue;
        for (_TBBody* body : {other.body1, other.body2})
            if (body && body->constraintGroup == from)
                body->constraintGroup = into;
        moved = &other;
    }
    bJoinLists(&sim->contacts[head[into]], moved);
    members[into].insert(members[into].end(), moving.begin(), moving.end());
    head[into] = std::min(head[into], head[from]);
    moving = {};
}

void TBGrouping::Contacts()
{
    contactsGrouped = true;
    listed = !bGroupContactsByScan && !StaleGroups();
    if (listed) {
        head.assign(1, -1);
        members.assign(1, {});
    }
    for (int i = 0; i <= sim->highestContact; ++i) {
        _TBSimulationContact& contact = sim->contacts[i];
        if (!Eligible(contact))
            continue;
        contact.flags &= ~BSIMCONTACT_HANDLED;
        _TBBody* b1 = contact.body1;
        _TBBody* b2 = contact.body2;
        const uint32_t g1 = b1->constraintGroup, g2 = Group(b2);
        uint32_t group = g;
        if (g1 == 0 && g2 == 0) {
            b1->constraintGroup = g;
            if (Dynamic(b2))
                b2->constraintGroup = g;
            contact.nextInGroup = &contact;
            if (listed) {
                head.push_back(i);
                members.emplace_back();
            }
            ++g;
        } else if (g1 == 0 || g2 == 0 || g1 == g2) {
            group = g1 ? g1 : g2;
            b1->constraintGroup = group;
            if (Dynamic(b2))
                b2->constraintGroup = group;
            bLinkAfter(&contact, First(i, group));
        } else {
            group = g1;
            _TBSimulationContact* at = First(i, g1);
            if (listed)
                MergeListed(g1, g2);
            else
                MergeContacts(g1, g2, i);
            b2->constraintGroup = g1;
            bLinkAfter(&contact, at);
        }
        if (listed)
            members[group].push_back(i);
    }
}

void TBGrouping::Joints(bool takeContacts)
{
    const uint32_t skipped = mode == BGROUP_SLEEP ? 0u
                                                  : uint32_t(BJOINTFLAG_SYSTEMJOINT | BJOINTFLAG_NOCONSTRAINTSOLVER |
                                                             BJOINTFLAG_NOCONSTRAINTSOLVERTEMP);
    const auto awake = [](const _TBBody* body) { return body && !(body->state & BBODYSTATE_DISABLED); };
    _TBJoint* sentinel = sim->jointSentinel;
    for (_TBJoint* joint = sentinel->next; joint != sentinel; joint = joint->next) {
        if (!(joint->flags & BJOINTFLAG_ACTIVE) || (joint->flags & skipped) ||
            !(awake(joint->body1) || awake(joint->body2)))
            continue;
        _TBBody* b1 = joint->body1;
        _TBBody* b2 = joint->body2;
        const bool use1 = Usable(b1), use2 = Usable(b2);
        // A body carrying the joint alone.
        _TBBody* alone = !use2 && b1 ? b1 : !use1 && use2 ? b2 : nullptr;
        if (!use1 || !use2) {
            if (!alone)
                continue;   // nothing carries it
            joint->flags &= ~BJOINTFLAG_CONSTRAINTHANDLED;
            if (alone->constraintGroup != 0) {
                joint->constraintGroup = int32_t(alone->constraintGroup);
                bLinkAfter(joint, FirstJoint(joint, alone->constraintGroup));
            } else {
                alone->constraintGroup = g;
                joint->constraintGroup = int32_t(g++);
                joint->nextInGroup = joint;
            }
            continue;
        }
        joint->flags &= ~BJOINTFLAG_CONSTRAINTHANDLED;
        const uint32_t g1 = b1->constraintGroup, g2 = b2->constraintGroup;
        if (g1 == 0 && g2 == 0) {
            b1->constraintGroup = b2->constraintGroup = g;
            joint->constraintGroup = int32_t(g++);
            joint->nextInGroup = joint;
        } else if (g1 == 0 || g2 == 0 || g1 == g2) {
            const uint32_t group = g1 ? g1 : g2;
            b1->constraintGroup = b2->constraintGroup = group;
            joint->constraintGroup = int32_t(group);
            bLinkAfter(joint, FirstJoint(joint, group));
        } else {
            joint->constraintGroup = int32_t(g1);
            _TBJoint* at = FirstJoint(joint, g1);
            _TBJoint* moved = nullptr;
            for (_TBJoint* other = sentinel->next; other != joint; other = other->next) {
                if (!Grouped(other) || !JointCarries(other, g2))
                    continue;
                other->constraintGroup = int32_t(g1);
                for (_TBBody* body : {other->body1, other->body2})
                    if (body && !(body->flags & BBODYFLAG_NOIMPULSES) && body->constraintGroup == g2)
                        body->constraintGroup = g1;
                moved = other;
            }
            b2->constraintGroup = g1;
            bLinkAfter(joint, at ? at : moved);
            if (at)
                bJoinLists(joint, moved);
            if (takeContacts)
                MergeContacts(g1, g2, sim->highestContact + 1);
        }
    }
}

// The constraint set of a kind: 2 for contacts plus 1 for joints.
int bConstraintSet(uint32_t phaseMask, int kind)
{
    return ((phaseMask >> kind) & 1) * 2 + ((phaseMask >> (kind + 3)) & 1);
}

struct TBSolveKind {
    TBConstraintPass apply, setup;
};
const TBSolveKind bSolveKinds[3] = {
    {bApplyContactForces, bSetupInitialAccelerationVector},
    {bApplyContactImpulses, bSetupInitialVelocityVector},
    {bApplyContactDisplacements, bSetupInitialDisplacementVector},
};

// One run of a kind on the group of the count (0: the next one).
int bRun(_TBSimulation* sim, int kind, int count)
{
    TBSimPhaseTimer timer(sim, BSIMWATCH_CSFORCES + kind);
    doContacts = (sim->phaseMask >> kind) & 1;
    doJoints = (sim->phaseMask >> (kind + 3)) & 1;
    constraintEpsilon = sim->solverTolerances[kind];
    return commonSolve(sim, count, bSolveKinds[kind].apply, bSolveKinds[kind].setup);
}

}   // namespace

bool bGroupContactsByScan = false;

int bSetupConstraintGroups(_TBSimulation* sim, int mode)
{
    TBGrouping grouping{sim, mode, mode == BGROUP_SLEEP ? uint32_t(BSIMCONTACT_SHALLOW)
                                                        : uint32_t(BSIMCONTACT_NOSOLVER | BSIMCONTACT_SHALLOW)};
    const bool sleep = mode < 0 || mode > 2;
    const bool contacts = sim->contacts && (sleep || ((sim->phaseMask >> mode) & 1));
    const bool joints = sleep || ((sim->phaseMask >> (mode + 3)) & 1);
    grouping.Reset();
    if (contacts)
        grouping.Contacts();
    if (joints)
        grouping.Joints(sleep || (contacts && !(sim->solverFlags & BSIMSOLVER_APART)));
    return int(grouping.g);
}

void doConstraintSolving(_TBSimulation* sim)
{
    const int f = bConstraintSet(sim->phaseMask, 0), i = bConstraintSet(sim->phaseMask, 1),
              d = bConstraintSet(sim->phaseMask, 2);
    if (!f && !i && !d)
        return;
    const auto compatible = [](int a, int b) { return !a || !b || a == b; };
    const bool fd = compatible(f, d), fi = compatible(f, i), id = compatible(i, d);
    const int sets[3] = {f, i, d};
    // The kinds that are on among these share one grouping (the first's)
    // and one matrix per group, solved for each kind in turn.
    const auto together = [&](std::initializer_list<int> kinds) {
        int list[3], count = 0;
        for (int kind : kinds)
            if (sets[kind])
                list[count++] = kind;
        if (count == 0)
            return;
        bSetupConstraintGroups(sim, list[0]);
        int rows = 0;
        do {
            rows = 0;
            for (int k = 0; k < count; ++k) {
                rows = bRun(sim, list[k], rows);
                if (rows == 0)
                    break;
            }
        } while (rows != 0);
    };
    if (fd && fi && id) {
        together({0, 1, 2});
    } else if (fd && !fi && !id) {
        together({1});
        together({0, 2});
    } else if (fi && !fd && !id) {
        together({0, 1});
        together({2});
    } else if (id && !fd && !fi) {
        together({0});
        together({1, 2});
    } else {
        together({0});
        together({1});
        together({2});
    }
}
