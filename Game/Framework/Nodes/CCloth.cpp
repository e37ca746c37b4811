/*
 * Builds a sheet of simulated cloth on the node's first fix-up pass, draws it in the foreground
 * pass and takes it apart at shutdown. The fix-up needs a simulation node above and a cloth class,
 * and gives up quietly without them, so drawing and release both cope with a null cloth. The node
 * owns the cloth, the pin joints and one array of owner records that the bodies' user pointers
 * lead into. The collision filter reads those records to decide which pairs may touch. Release
 * undoes it all and can run twice, since both PreShutdown and the destructor call it.
 */
#include "Framework/Nodes/CCloth.h"

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frCollisionNodes.h"
#include "frRuntime/frEffectDraw.h"

namespace {

constexpr uint32_t CLOTH_NODE_FIXEDUP = 0x8000000;
constexpr float CLOTH_NODE_MASS = 1.0f;
constexpr int CLOTH_NODE_MATERIAL = 0;
// The cloth draws in whichever pass its translucency names.
constexpr int CLOTH_NODE_PASSES = 7;
// Render states around the draw, pushed as key = value.
constexpr unsigned CLOTH_NODE_STATES[3][2] = {{6, 1}, {5, 0}, {10, 1}};
// Only a system standing in by its root body: TORSOINSIM without BODIESINSIM.
constexpr uint32_t CLOTH_ROOTONLY_MASK = 0x300, CLOTH_ROOTONLY = 0x100;
constexpr uint32_t CLOTH_ROOTBODYFLAG = 0x4000000;

// The search starts at the parent, so the node itself never matches, and the nearest match wins.
// With orCollision false a result is surely a simulation node, which the static cast in
// PostLoadFixup relies on.
CFWorldNode* Above(CFWorldNode* node, bool orCollision)
{
    for (CFWorldNode* up = node->fParent; up; up = up->fParent)
        if (up->fType == FWORLDNODETYPE_SIMULATION || (orCollision && up->fType == FWORLDNODETYPE_COLLISIONNODE))
            return up;
    return nullptr;
}

}   // namespace

const SBodyOwner* BodyOwnerRecord(const _TBBody* body)
{
    const auto* owner = body ? static_cast<const SBodyOwner*>(body->userData) : nullptr;
    return owner && owner->kind <= BODYOWNER_PROJECTILE ? owner : nullptr;
}

int ClothSimulationAddSystem(_TBSimulation* simulation, _TBSimulationSystem* system, _TBBody* parent)
{
    // The list links live in the system itself, so it can be in one simulation's list at a time
    // and has to leave the old one first.
    if (system->simulation)
        bcSimulationRemoveSystem(system->simulation, system);
    _TBSimulationSystem* sentinel = simulation->systemSentinel;
    // The list is circular around the sentinel, so linking in just before the sentinel puts the
    // system last.
    system->prev = sentinel->prev;
    system->next = sentinel;
    sentinel->prev->next = system;
    sentinel->prev = system;
    ++simulation->systemCount;
    _TBBody* root = system->torsoBody;
    // Both bits are masked but just the lower may be set: flags of 0x100 take this branch, 0x300
    // and 0 go to the other.
    if (root && (system->flags & CLOTH_ROOTONLY_MASK) == CLOTH_ROOTONLY) {
        bcBodySetFlags(root, CLOTH_ROOTBODYFLAG, CLOTH_ROOTBODYFLAG);
        if (root->collisionNode)
            root->collisionNode->flags &= ~0x100u;
        bcBodySetActorFlags(root, BACTORFLAG_ROOT, BACTORFLAG_ROOT);
        // The root actor flag passes from the first body to the torso body, which alone is added
        // here.
        if (system->bodyCount > 0 && system->bodies[0])
            bcBodySetActorFlags(system->bodies[0], BACTORFLAG_ROOT, 0);
        bcSimulationAddBody(simulation, root, parent, nullptr);
    } else {
        ClothSimulationAddSystemBodies(simulation, system, parent);
    }
    system->simulation = simulation;
    return 1;
}

int ClothSimulationAddSystemBodies(_TBSimulation* simulation, _TBSimulationSystem* system, _TBBody* parent)
{
    return bSimulationAddSystem(simulation, system, parent, nullptr);
}

// One body tagged with a kind other than cloth is enough to let the pair through. Cloth against
// cloth, cloth against untagged and untagged against untagged all give 0; cloth against a body of
// another kind gives 1, in either order.
int CollisionCheckCallback(_TBBody* a, _TBBody* b)
{
    const SBodyOwner* first = BodyOwnerRecord(a);
    if (first && first->kind != BODYOWNER_CLOTH)
        return 1;
    const SBodyOwner* second = BodyOwnerRecord(b);
    return second && second->kind != BODYOWNER_CLOTH ? 1 : 0;
}

CCloth::CCloth() { SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_FOREGROUND); }

CCloth::~CCloth() { Release(); }

void CCloth::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    m_pClass = dynamic_cast<CECCloth*>(fEntityClass);
    // The class pointer is refreshed on every pass, but the cloth is made once; an existing cloth
    // also stops a second build.
    if (pass != fFirstFixupPassNumber || m_pCloth)
        return;
    fFlags |= CLOTH_NODE_FIXEDUP;
    auto* simulationNode = static_cast<CFWorldNodeSimulation*>(Above(this, false));
    if (!simulationNode || !simulationNode->fHasSimulation() || !m_pClass)
        return;
    _TBSimulation* simulation = &simulationNode->fSimulation;
    // The filter is set on the whole simulation, so it judges pairs that have nothing to do with
    // this cloth too.
    simulation->collisionCheckCallback = CollisionCheckCallback;
    const int rows = int(m_pClass->fRows), columns = int(m_pClass->fColumns);
    if (rows < 1 || columns < 1)
        return;
    const float a = m_pClass->fWidth, b = m_pClass->fHeight;
    // For a 2 by 2 sheet with 4 rows and 4 columns this is 4 * 0.7 / 10 = 0.28. Rows and columns
    // are at least 1 here, so the divisor is at least 4.
    const float spacing = (a + b) * 0.7f / float(rows + columns + 2);
    const int flags = m_pClass->fCreationOption ? CLOTH_NODE_FLAGS : CLOTH_NODE_FLAGS | CLOTH_NODE_ONESIDED;
    const float* position = fTransform ? fTransform->fPosition : nullptr;
    const float* orientation = fTransform ? fTransform->fOrientation : nullptr;
    m_pCloth = bcClothCreate(nullptr, a, b, rows, columns, spacing, CLOTH_NODE_MASS, CLOTH_NODE_MATERIAL, position,
                             orientation, flags, this);
    if (!m_pCloth)
        return;
    // For positive sizes a + b is no less than the sheet's diagonal, which leaves room for the
    // cloth to swing to any side.
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = -(a + b);
        fBounds.max[axis] = a + b;
    }
    ClothSimulationAddSystem(simulation, m_pCloth, nullptr);
    m_pSimulation = simulation;
    // Pins to the world where the last column's bodies were made.
    m_pinCount = rows + 1;
    m_pPins = static_cast<_TBJoint**>(bkHeapAlloc(unsigned(m_pinCount * sizeof(_TBJoint*)), "File", 0, BALLOC_GAME));
    const TBVector zero = {0.0f, 0.0f, 0.0f, 1.0f};
    const float params[3] = {0.0f, 0.0f, 0.0f};
    // If the pin array could not be allocated the loop is skipped and the cloth hangs unpinned; a
    // joint that could not be made leaves a null entry, which Release passes over.
    for (int r = 0; m_pPins && r < m_pinCount; r++) {
        _TBBody* body = bcClothGetBody(m_pCloth, r, columns);
        m_pPins[r] = bcJointCreate(nullptr, body, nullptr, zero, body->position, BJOINTFLAG_ACTIVE, BJOINTTYPE_SPRING,
                                   params, this);
        if (m_pPins[r])
            bcSimulationAddJoint(simulation, m_pPins[r], 0);
    }
    // The cloth's collision node moves under the holder only when a collision node is nearer than
    // the simulation node.
    CFWorldNode* holder = Above(this, true);
    if (holder && holder->fType == FWORLDNODETYPE_COLLISIONNODE && m_pCloth->systemNode)
        if (_TBCollisionNode* parent = frCollisionNodeRoot(holder))
            bcCollisionNodeMove(m_pCloth->systemNode, parent);
    m_ownerCount = (rows + 1) * (columns + 1);
    // The bodies keep pointers into this array, so it must stay in place until Release has
    // redirected them.
    m_pOwners = new ("File", 0, BALLOC_GAME) SBodyOwner[size_t(m_ownerCount)];
    for (int i = 0; i < m_ownerCount; i++) {
        m_pOwners[i] = SBodyOwner{BODYOWNER_CLOTH, this};
        m_pCloth->bodies[i]->userData = &m_pOwners[i];
    }
}

void CCloth::PreShutdown(int pass)
{
    CRefPoint::PreShutdown(pass);
    Release();
}

void CCloth::Release()
{
    // The user pointers go back to the node before the records are deleted, so no body is left
    // pointing at freed memory. The pins go next, while the bodies they hold still exist, and the
    // cloth last.
    if (m_pCloth)
        for (int i = 0; i < m_ownerCount; i++)
            m_pCloth->bodies[i]->userData = this;
    delete[] m_pOwners;
    m_pOwners = nullptr;
    m_ownerCount = 0;
    if (m_pPins) {
        for (int i = 0; i < m_pinCount; i++) {
            if (!m_pPins[i])
                continue;
            if (m_pPins[i]->simulation)
                bcSimulationRemoveJoint(m_pPins[i]->simulation, m_pPins[i]);
            bcJointDelete(m_pPins[i]);
        }
        bkHeapFree(m_pPins);
        m_pPins = nullptr;
        m_pinCount = 0;
    }
    if (m_pCloth) {
        // The system is unlinked before it is deleted, or the simulation's list would keep a
        // dangling entry.
        if (m_pCloth->simulation)
            bcSimulationRemoveSystem(m_pCloth->simulation, m_pCloth);
        bcSystemDelete(m_pCloth);
        m_pCloth = nullptr;
    }
    m_pSimulation = nullptr;
}

// Calls CFWorldNode directly, so CRefPoint's own update is passed over on purpose of this
// override.
void CCloth::Update() { CFWorldNode::Update(); }

void CCloth::Render_Background(TFRoomViewInfo*) {}

void CCloth::Render_Midground(TFRoomViewInfo*) {}

void CCloth::Render_Foreground(TFRoomViewInfo*)
{
    if (!m_pCloth)
        return;
    // Each push here is matched by a pop of the same key after the draw; the null test comes
    // earlier, so no return can leave the states unbalanced.
    for (const auto& state : CLOTH_NODE_STATES)
        bdPushRenderState(state[0], state[1], 0);
    bcClothSetTexture(m_pCloth, m_pClass ? frEffectTexture(m_pClass->fTexture1) : nullptr,
                      m_pClass ? frEffectTexture(m_pClass->fTexture2) : nullptr);
    bcClothPreRender(m_pCloth);
    bcClothDraw(m_pCloth, nullptr, CLOTH_NODE_PASSES, 0, 0);
    for (const auto& state : CLOTH_NODE_STATES)
        bdPopRenderState(state[0]);
}

CFWorldNode* NodeFactory_CCloth() { return new ("File", 0, BALLOC_GAME) CCloth; }
