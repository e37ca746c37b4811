/*
 * Works one child of an electrified hazard: it decides when bolts and warning effects are placed,
 * shown and hidden, and keeps them with the child as it moves. Trigger planes are recorded
 * relative to the child at construction, but the effects wait for the first update that finds the
 * child ready. From then on each update runs the countdowns for the phase, and the post-update
 * carries the planes or actor-node ends along. The effects sit on trigger planes if the child has
 * them, otherwise on numbered nodes of its actor. A trigger-box child also damages the current
 * character while the phase is dangerous.
 */
#include "Props/CElectrifiedProp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Radius of the character's sphere when its body is none.
constexpr float kElectrifiedDefaultRadius = 50.0f;

// A random wait in seconds: a bmRand of 0 gives 0.2 and one of 32767 gives 1.2. The spread keeps
// the effects from all jumping at the same moment.
float FreshCountdown() { return float(bmRand()) / 32767.0f + 0.2f; }

bool IsElectrifiedPlane(const CFWorldNode* node)
{
    return node->fType == FWORLDNODETYPE_TRIGGER && node->fSubType == FWORLDNODESUBTYPE_TRIGGERPLANE;
}

bool DerivesFromPropBody(CFWorldNode* node)
{
    return node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_PROPBODYBASE);
}


// A count from designer data as used: negatives 0, past the tenth reported and left out.
int32_t UsableCount(int64_t count, const char* kind, const char* where)
{
    // The count arrives as 64 bits, so a signed or unsigned value is compared before it is
    // narrowed: 12 becomes 10 with a printed line, and -1 becomes 0.
    if (count > ELECTRIFIED_MAX_EFFECTS) {
        bkPrintf("%s has %lld %s effects, only the first %d are used\n", where, static_cast<long long>(count), kind,
                 ELECTRIFIED_MAX_EFFECTS);
        return ELECTRIFIED_MAX_EFFECTS;
    }
    return count < 0 ? 0 : int32_t(count);
}


}   // namespace

CElectrifiedProp::CElectrifiedProp(CElectrifiedObject* owner, CFWorldNode* child, EElectrifiedPropType type,
                                   int dangerous, int warning)
    : m_type(type), m_pChild(child), m_pOwner(owner)
{
    // The two counts serve a child that carries its effects on actor nodes; trigger planes bring
    // counts of their own from their class.
    m_numDangerous = UsableCount(dangerous, "dangerous", child->fName);
    m_numWarning = UsableCount(warning, "warning", child->fName);
    FindTriggerPlanes();
}

CElectrifiedProp::~CElectrifiedProp() = default;

void CElectrifiedProp::ChildFrame(float* position, float* orientation) const
{
    // A simulated prop is read from its physics body, the others from their transform. A child
    // with neither gets the origin and the identity turn, so the outputs are filled in on each
    // path.
    auto* body = DerivesFromPropBody(m_pChild) ? dynamic_cast<CFWorldNodeSimulationObject*>(m_pChild) : nullptr;
    if (body && body->GetMainBody()) {
        bcBodyGetPosition(body->GetMainBody(), position, BBODYPOSREF_ROTATION);
        bcBodyGetOrientation(body->GetMainBody(), orientation, BBODYPOSREF_ROTATION);
    } else if (m_pChild->fTransform) {
        bmVectorCopy(position, m_pChild->fTransform->fPosition);
        bmQuatCopy(orientation, m_pChild->fTransform->fOrientation);
    } else {
        bmVectorSet(position, 0.0f, 0.0f, 0.0f, 1.0f);
        orientation[0] = orientation[1] = orientation[2] = 0.0f;
        orientation[3] = 1.0f;
    }
    position[3] = 1.0f;
}

// Stores each plane's place and turn in the child's own frame, by undoing the child's position and
// turn; PostUpdate applies them again. With an unturned child at (10, 0, 0), a plane at (10, 5, 0)
// gets the offset (0, 5, 0), and once the child is at (20, 0, 0) the plane is put at (20, 5, 0).
void CElectrifiedProp::FindTriggerPlanes()
{
    TBVector childAt;
    TBQuaternion childTurn, undo;
    ChildFrame(childAt, childTurn);
    bmQuatInverse(undo, childTurn);
    int found = 0;
    CFWorldNode* first = m_pChild->fFirstChild;
    for (CFWorldNode* node = first; node; node = node->fNextSibling == first ? nullptr : node->fNextSibling) {
        if (!IsElectrifiedPlane(node))
            continue;
        auto* planeNode = dynamic_cast<CFWorldNodeTriggerPlane*>(node);
        if (!planeNode)
            continue;
        // Goes on counting past the limit so that the line printed at the end can give the real
        // number.
        found++;
        if (m_numPlanes == ELECTRIFIED_MAX_PLANES)
            continue;
        SElectrifiedPlane& plane = m_planes[m_numPlanes++];
        plane.node = planeNode;
        // A plane without the class is still counted; it carries no effects.
        if (auto* ec = dynamic_cast<const CECElectrifiedTriggerPlane*>(node->fEntityClass)) {
            plane.pattern = ec->fNodePattern;
            // Capped one past the limit and not at it, so an oversize grid can still be told from
            // a full one, while a huge unsigned value cannot turn negative as an int32.
            plane.columns = int32_t(std::min<uint32_t>(ec->fColumns, ELECTRIFIED_MAX_GRIDNODES + 1));
            plane.rows = int32_t(std::min<uint32_t>(ec->fRows, ELECTRIFIED_MAX_GRIDNODES + 1));
            plane.bolts = UsableCount(ec->fDangerousBolts, "dangerous", node->fName);
            plane.warnings = UsableCount(ec->fWarningEffects, "warning", node->fName);
        } else {
            bkPrintf("WARNING: trigger plane %s descended from %s does not have the electrified trigger plane "
                     "entityclass set\n",
                     node->fName, m_pChild->fName);
            plane.columns = plane.rows = 2;
        }
        // A plane without a transform keeps its entry but gets no offset; PostUpdate and
        // TakePlaneMatrices pass it over too.
        if (!node->fTransform)
            continue;
        TBVector relative;
        bmVectorSub(relative, node->fTransform->fPosition, childAt);
        bmQuatRotateVector2(plane.offset, undo, relative);
        bmQuatMultiply(plane.orientation, undo, node->fTransform->fOrientation);
        node->fTransform->SetFlags(FTRANSFORM_ORIENTED, FTRANSFORM_ORIENTED);
    }
    if (found > ELECTRIFIED_MAX_PLANES)
        bkPrintf("%s has %d trigger planes, only the first %d are used\n", m_pChild->fName, found,
                 ELECTRIFIED_MAX_PLANES);
}

CFActorResource* CElectrifiedProp::ChildActor() const
{
    auto* prop = dynamic_cast<CFWorldNodeProp*>(m_pChild);
    return prop ? prop->fActorResource : nullptr;
}

// The enabled flag cleared is the owner's, so the whole hazard is switched off and not just this
// record. It is written directly, without going through the owner's EnableNode.
void CElectrifiedProp::Disable()
{
    m_disabled = 1;
    m_pOwner->fFlags &= ~FWORLDNODE_ENABLED;
}

// Looks for actor nodes called lecky1, lecky2 and so on, and stops at the first number missing:
// with lecky1, lecky2 and lecky4 only two are used. The CRCs are kept packed from entry 0.
void CElectrifiedProp::FindElectricityActorNodes()
{
    CFActorResource* actor = DerivesFromPropBody(m_pChild) ? ChildActor() : nullptr;
    if (!actor)
        return;
    for (int i = 1; i <= ELECTRIFIED_MAX_ACTORNODES; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", "lecky", i);
        const uint32_t crc = bkStringCRC(name, 0);
        if (!actor->FindNode(crc))
            break;
        m_actorNodeCRCs[m_numActorNodes++] = crc;
    }
}

// Called from Update until it gets past the first test: a prop whose actor has no instance yet
// returns with m_initialised still 0 and is tried again next time. The phase passed in decides
// which effects start out shown.
void CElectrifiedProp::Init(EElectrifiedObjectStates phase)
{
    // 1.
    if (m_type == ELECTRIFIED_PROP) {
        CFActorResource* actor = ChildActor();
        if (!actor || !actor->fInstance)
            return;
    }
    // Set before the checks below, so a record that fails one of them is not set up again, with
    // its lines printed anew, on each update.
    m_initialised = 1;
    // 2 and 3.
    if (m_numPlanes > 0) {
        m_triggerPlaneMode = 1;
        if (!ValidatePlanes())
            return;
        FindQuadrants(0);
        FindQuadrants(1);
        FindElectricitySpawnPoints();
    } else {
        FindElectricityActorNodes();
        if (m_numActorNodes == 0) {
            // A prop without planes is at home with its actor's electricity nodes: only without them too is the
            // lack of planes worth a line.
            bkPrintf("No trigger planes added as descendents of %s\n", m_pChild->fName);
            bkPrintf("The electrified node %s, child of electrified object refpoint %s has no trigger nodes and no "
                     "actornodes, disabling\n",
                     m_pChild->fName, m_pOwner->fName);
            Disable();
            return;
        }
        // Without trigger planes, entry 0 carries the actor's pattern and counts, so the same
        // loops serve both cases. It has no plane node, which is why m_triggerPlaneMode is tested
        // before a node is used.
        SElectrifiedPlane& actor = m_planes[0];
        actor.pattern = ELECTRICITYPATTERN_ADJACENTPAIRS;
        actor.bolts = m_numDangerous;
        actor.warnings = m_numWarning;
    }
    // The counts are checked before anything is made or chosen.
    if (CheckNoOfEffects())
        return;
    // 4.
    const struct {
        CFWorldNode* effectTemplate;
        int32_t* templateFree;
        EElectrifiedObjectsEffectTypes type;
        const char* missing;
    } kinds[] = {
        {m_pOwner->m_pDangerousTemplate, &m_pOwner->m_dangerousTemplateFree, ELECTRIFIED_DANGEROUSEFFECTS,
         "Dangerous Effects required for electrified object %s and not found\n"},
        {m_pOwner->m_pWarningTemplate, &m_pOwner->m_warningTemplateFree, ELECTRIFIED_WARNINGEFFECTS,
         "Warning Effects required for electrified object %s and not found\n"},
    };
    for (const auto& kind : kinds) {
        const bool dangerous = kind.type == ELECTRIFIED_DANGEROUSEFFECTS;
        if (auto* effectTemplate = dynamic_cast<CFWorldNodeEffect*>(kind.effectTemplate)) {
            CreateEffects(effectTemplate, kind.type, dangerous ? m_numDangerous : m_numWarning, kind.templateFree,
                          m_pOwner->fSector);
            continue;
        }
        // A missing template matters only if some plane asks for that kind of effect, and the
        // first such plane is enough for one printed line.
        for (int p = 0; p < PlanesInUse(); p++) {
            if (dangerous ? m_planes[p].bolts : m_planes[p].warnings) {
                bkPrintf(kind.missing, m_triggerPlaneMode ? m_planes[p].node->fName : m_pChild->fName);
                break;
            }
        }
    }
    // 5. The countdowns start expired; every end at the origin.
    for (int p = 0; p < PlanesInUse(); p++) {
        SElectrifiedPlane& plane = m_planes[p];
        for (TBVector& end : plane.ends)
            bmVectorSet(end, 0.0f, 0.0f, 0.0f, 1.0f);
        // The value -1 means that no node is chosen. All the slots are set, not just the ones the
        // plane's counts use.
        for (int s = 0; s < ELECTRIFIED_MAX_EFFECTS; s++) {
            plane.boltNodes[s][0] = plane.boltNodes[s][1] = -1;
            plane.warningNodes[s] = -1;
        }
    }
    // 6.
    if (m_pOwner->m_pDangerousTemplate)
        FixupEffects(ELECTRIFIED_DANGEROUSEFFECTS);
    if (m_pOwner->m_pWarningTemplate)
        FixupEffects(ELECTRIFIED_WARNINGEFFECTS);
    // 7.
    SetEffectsVisibleAndEnabled(ELECTRIFIED_WARNINGEFFECTS, phase == ELECTRIFIED_WARNING);
    SetEffectsVisibleAndEnabled(ELECTRIFIED_DANGEROUSEFFECTS, phase == ELECTRIFIED_DANGEROUS);
    // 8.
    if (m_type == ELECTRIFIED_TRIGGERBOX && m_pChild->fTransform)
        m_pChild->fTransform->GetInverseMatrix(m_boxInverse);
    if (m_triggerPlaneMode)
        TakePlaneMatrices();
}


// The matrices are copies, so they have to be taken again after the planes move; Update does so
// when m_moved is set.
void CElectrifiedProp::TakePlaneMatrices()
{
    for (int p = 0; p < m_numPlanes; p++)
        if (m_planes[p].node->fTransform)
            m_planes[p].node->fTransform->GetMatrix(m_planes[p].world);
}

// The switch runs on the phase being left. While that phase holds, newPhase is
// ELECTRIFIED_UNCHANGED and only the countdowns work; on a change the old phase's case also
// prepares the effects of the next one.
void CElectrifiedProp::Update(EElectrifiedObjectStates phase, EElectrifiedObjectStates newPhase)
{
    if (m_disabled)
        return;
    if (!m_initialised) {
        Init(phase);
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const bool hasDangerous = m_pOwner->m_pDangerousTemplate != nullptr;
    const bool hasWarning = m_pOwner->m_pWarningTemplate != nullptr;
    // 1. Planes carried in the last post-update count as moved once more, so the bolts follow them.
    TBVector at;
    TBQuaternion turn;
    ChildFrame(at, turn);
    const bool childMoved = at[0] != m_lastPosition[0] || at[1] != m_lastPosition[1] || at[2] != m_lastPosition[2];
    // If the child moves in one update, that update's post-update carries the planes along. In the
    // next update the child may stand still, but m_planesStale still sets m_moved, so the matrices
    // are taken from the planes' new places. The update after that finds both clear.
    m_moved = childMoved || m_planesStale;
    m_planesStale = childMoved && m_triggerPlaneMode;
    if (m_moved && m_triggerPlaneMode)
        TakePlaneMatrices();

    switch (phase) {
    case ELECTRIFIED_DANGEROUS:   // 2.
        if (hasDangerous) {
            for (int p = 0; p < PlanesInUse(); p++) {
                SElectrifiedPlane& plane = m_planes[p];
                for (int s = 0; s < plane.bolts; s++) {
                    plane.countdowns[s] -= dt;
                    if (plane.countdowns[s] < 0.0f) {
                        // The last argument is false just when the loop below writes the ends of
                        // all the plane's bolts anyway.
                        PlaceBolt(p, s, !m_triggerPlaneMode || !m_moved);
                        plane.countdowns[s] = FreshCountdown();
                    }
                }
                if (m_moved && m_triggerPlaneMode)
                    for (int s = 0; s < plane.bolts; s++)
                        WriteBoltEnds(p, s);
                if (newPhase != ELECTRIFIED_UNCHANGED)
                    ShowEffects(plane.dangerous, plane.bolts, 0);
            }
        }
        // Outside the template test, so a box hurts the character even when the hazard has no
        // dangerous effect to show.
        if (m_type == ELECTRIFIED_TRIGGERBOX)
            HurtCharacterInBox();
        break;
    case ELECTRIFIED_WARNING:   // 3.
        for (int p = 0; p < PlanesInUse(); p++) {
            SElectrifiedPlane& plane = m_planes[p];
            for (int s = 0; hasWarning && s < plane.warnings; s++) {
                plane.countdowns[s] -= dt;
                if (plane.countdowns[s] < 0.0f) {
                    PlaceWarning(p, s);
                    plane.countdowns[s] = FreshCountdown();
                }
            }
            if (newPhase == ELECTRIFIED_UNCHANGED)
                continue;
            for (int s = 0; s < ELECTRIFIED_MAX_EFFECTS; s++)
                plane.boltNodes[s][0] = plane.boltNodes[s][1] = -1;
            // Bolts and warnings share the countdowns, so each bolt gets a fresh one here and does
            // not inherit what a warning left over. The earlier node choices are cleared first, so
            // danger starts without any.
            for (int s = 0; hasDangerous && s < plane.bolts; s++) {
                ShowEffects(&plane.dangerous[s], 1, 1);
                PlaceBolt(p, s, true);
                plane.countdowns[s] = FreshCountdown();
            }
            if (hasWarning)
                ShowEffects(plane.warning, plane.warnings, 0);
        }
        break;
    case ELECTRIFIED_OFF:   // 4. The nodes chosen here are not kept for the re-choices of the phase.
        if (newPhase == ELECTRIFIED_UNCHANGED || !hasWarning)
            break;
        for (int p = 0; p < PlanesInUse(); p++) {
            SElectrifiedPlane& plane = m_planes[p];
            for (int s = 0; s < plane.warnings; s++) {
                PlaceWarning(p, s);
                plane.countdowns[s] = FreshCountdown();
                plane.warningNodes[s] = -1;
                ShowEffects(&plane.warning[s], 1, 1);
            }
        }
        break;
    default:
        break;
    }
    // 5.
    bmVectorCopy(m_lastPosition, at);
}

void CElectrifiedProp::PostUpdate(EElectrifiedObjectStates phase)
{
    // m_moved comes from the Update before this call; when the child has not moved, the planes and
    // ends are already in place.
    if (!m_initialised || m_disabled || !m_moved)
        return;
    if (m_triggerPlaneMode) {
        TBVector childAt;
        TBQuaternion childTurn;
        ChildFrame(childAt, childTurn);
        for (int p = 0; p < m_numPlanes; p++) {
            CFTransform* transform = m_planes[p].node->fTransform;
            if (!transform)
                continue;
            TBVector turned, at;
            // The reverse of FindTriggerPlanes: the stored offset is turned with the child and
            // added to its present position.
            bmQuatRotateVector2(turned, childTurn, m_planes[p].offset);
            bmVectorAdd(at, childAt, turned);
            at[3] = 1.0f;
            transform->SetPosition(at);
            TBQuaternion orientation;
            bmQuatMultiply(orientation, childTurn, m_planes[p].orientation);
            transform->SetOrientation(orientation);
        }
        return;
    }
    SElectrifiedPlane& actor = m_planes[0];
    if (phase == ELECTRIFIED_DANGEROUS) {
        for (int s = 0; s < actor.bolts; s++) {
            auto* bolt = dynamic_cast<CFWorldNodeElectricityEffect*>(actor.dangerous[s]);
            // The ends that follow actor nodes are evaluated again, since the child moved. A
            // missing end, or one with another kind of transform, fails the cast and is skipped.
            for (CFTransform* end : {bolt ? bolt->fStartTransform : nullptr, bolt ? bolt->fEndTransform : nullptr})
                if (auto* follower = dynamic_cast<CFActorNodeTransform*>(end))
                    follower->Evaluate();
        }
    } else if (phase == ELECTRIFIED_WARNING) {
        for (int s = 0; s < actor.warnings; s++)
            if (auto* follower = dynamic_cast<CFActorNodeTransform*>(actor.warning[s] ? actor.warning[s]->fTransform
                                                                                       : nullptr))
                follower->Evaluate();
    }
}

// Brings the point into the box's own space and tests it against the box grown by the radius on
// each axis. With sides at -100 and 100 and a radius of 50, a local coordinate of 149 is inside
// and 150 is not. Near a corner this reaches a little farther than a true sphere test. The inverse
// matrix is taken again only when m_moved is set; Init took the first.
int CElectrifiedProp::TriggerBoxSphereCheck(CFWorldNodeTriggerBox* box, const float* point, float radius)
{
    if (m_moved && box->fTransform)
        box->fTransform->GetInverseMatrix(m_boxInverse);
    TBVector local;
    bmMatMultiplyVector2(local, m_boxInverse, point);
    for (int axis = 0; axis < 3; axis++)
        if (!(box->boxMin[axis] - radius < local[axis] && local[axis] < box->boxMax[axis] + radius))
            return 0;
    return 1;
}

// Runs on each update of the dangerous phase, so a character that stays in the box is passed
// damage each time. It needs both transforms and does nothing without them.
void CElectrifiedProp::HurtCharacterInBox()
{
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    auto* box = dynamic_cast<CFWorldNodeTriggerBox*>(m_pChild);
    if (!character || !box || !character->fTransform || !box->fTransform)
        return;
    float radius = kElectrifiedDefaultRadius;
    _TBBody* body = character->GetMainBody();
    // The radius is taken from the body only when its shape is a sphere; otherwise the default of
    // 50 is used.
    if (body && body->geometry && body->geometry->type == BBODYTYPE_SPHERE && body->geometry->data.sphere)
        radius = body->geometry->data.sphere->radius;
    const float* at = character->fTransform->fPosition;
    if (!TriggerBoxSphereCheck(box, at, radius))
        return;
    TBVector away, from;
    bmVectorSub(away, at, box->fTransform->fPosition);
    const float length = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
    // Puts the source of the damage one unit from the character towards the middle of the box.
    // With the box at the origin and the character at (30, 40, 0), the length is 50 and the source
    // is (29.4, 39.2, 0). When the two places coincide the length is 0, and the test avoids a
    // division by zero by using the character's own position.
    for (int i = 0; i < 3; i++)
        from[i] = at[i] - (length > 0.0f ? away[i] / length : 0.0f);
    from[3] = 1.0f;
    SDamage damage = SDamage::Of(DAMAGEDBY_ELECTRICITY, from, away);
    character->Damage(&damage);
}
