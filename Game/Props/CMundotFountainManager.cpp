/*
 * Flies a fixed pool of small sphere bodies through the level's physics simulations and turns each
 * into a room dot at the end of its flight. A body's simulation pointer marks it as in flight:
 * AddFountain puts the body into a simulation, Update takes it out again, and RenderMunDots draws
 * those that have one. Simulations must be registered first, counted in pass 0 and stored in pass
 * 1, and then given a collision node by Init, which the first Update runs. Until that node exists,
 * AddFountain launches nothing into the simulation.
 */
#include "Props/CMundotFountainManager.h"

#include <cmath>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CMunDotManager.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

// Tilt of the launch direction away from straight up, in radians. At a quarter of pi the speed
// splits evenly: 1000 gives about 707 upwards and 707 outwards.
float g_MUNDOT_ANGLE_FROM_VERTICAL = BM_PI / 4.0f;
float g_gravityMultiplier = 1.0f;
// Compared with a squared speed, so 2500 stands for a speed of 50.
float g_MUN_DOT_MIN_VELOCITY_UNITS_SQR = 2500.0f;

TBRenderStateBlock CMundotFountainManager::ms_RenderStateBlock_Gulpo;

namespace {

constexpr float kSphereRadius = 24.0f;
constexpr int kVertices = 4 * MUNDOT_FOUNTAIN_BODIES;
// Also a squared distance: the character reaches a body from less than 100 units away.
constexpr float kReachedSquared = 10000.0f;
constexpr uint32_t kBodyInContact = 0x80;
constexpr int kExclusionGroup = 0xf40000;
constexpr int kCollisionNodeFlags = 68;

// The room whose dot manager takes settled dots: the level world's current room.
CMunDotManager* CurrentRoomDots()
{
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    auto* room = level ? dynamic_cast<CRoom*>(level->fCurrentRoom) : nullptr;
    return room ? room->m_pDotManager : nullptr;
}

}   // namespace

// All the bodies share one sphere geometry and start outside any simulation, which makes them idle
// until AddFountain picks them.
CMundotFountainManager::CMundotFountainManager()
{
    _TBCollisionSphere sphere = {{0.0f, 0.0f, 0.0f, 1.0f}, kSphereRadius};
    m_pGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 10.0f, nullptr, 5);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (_TBBody& body : m_bodies) {
        bcBodyCreate(&body, m_pGeometry, nullptr, origin, identity, 1, 13, nullptr);
        if (body.collisionNode)
            bcCollisionNodeSetCollisionGroups(body.collisionNode, 0, 0, kExclusionGroup, kExclusionGroup, 1, 1);
    }
    // A failed buffer leaves the pointer null. RenderMunDots then draws nothing, while the bodies
    // still fly and still become dots.
    if (!bdVertexBufferCreate(&m_pVertexBuffer, kVertices, BVERTTYPE_SINGLE2D, 4, 3))
        m_pVertexBuffer = nullptr;
    bdInitRenderStateBlock(&ms_RenderStateBlock_Gulpo);
}

CMundotFountainManager::~CMundotFountainManager()
{
    // The bodies go before the sphere geometry they all share.
    for (_TBBody& body : m_bodies)
        bcBodyDelete(&body, 0);
    if (m_pGeometry)
        bcCollisionGeometryDelete(m_pGeometry, 1);
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
    ReleaseGameClient(m_pDotTexture);
    ReleaseGameClient(m_pGhostDotTexture);
    for (int i = 0; i < m_simulationsFilled; i++)
        if (m_pSimulations[i].collisionNode)
            bcCollisionNodeDelete(m_pSimulations[i].collisionNode);
    delete[] m_pSimulations;
}

// Every node has to pass through pass 0 before the first one arrives in pass 1, because that first
// arrival fixes the size of the list: three nodes counted give three entries.
void CMundotFountainManager::AddSimulation(CFWorldNodeSimulation* node, int pass)
{
    if (pass == 0) {
        m_simulationCount++;
        return;
    }
    if (pass != 1)
        return;
    if (!m_simulationsAllocated) {
        // At least one entry is allocated, even when nothing was counted.
        m_simulationCapacity = m_simulationCount > 0 ? m_simulationCount : 1;
        m_pSimulations = new ("File", 0, BALLOC_GAME) SSimulationEntry[m_simulationCapacity]();
        m_simulationsAllocated = 1;
    }
    // A world loaded again registers its simulations again: they take the
    // entries their predecessors left, and the list never grows past its size.
    for (int i = 0; i < m_simulationsFilled; i++)
        if (!m_pSimulations[i].node) {
            m_pSimulations[i] = {node, nullptr};
            return;
        }
    // A node that finds the list full is left out without a message, and fountains in its
    // simulation then launch nothing.
    if (m_simulationsFilled < m_simulationCapacity)
        m_pSimulations[m_simulationsFilled++] = {node, nullptr};
}

// Bodies in flight leave without becoming room dots. A null node must match nothing, since emptied
// entries hold null too.
void CMundotFountainManager::RemoveSimulation(CFWorldNodeSimulation* node)
{
    for (int i = 0; node && i < m_simulationsFilled; i++) {
        SSimulationEntry& entry = m_pSimulations[i];
        if (entry.node != node)
            continue;
        for (_TBBody& body : m_bodies)
            if (body.simulation == &node->fSimulation)
                bcSimulationRemoveBody(body.simulation, &body);
        if (entry.collisionNode)
            bcCollisionNodeDelete(entry.collisionNode);
        // The emptied entry stays within the filled count, so the others keep their places and
        // AddSimulation can hand it out again.
        entry = {nullptr, nullptr};
    }
}

// Simulations are matched by address, as each is embedded in its node. An entry that has no
// collision node yet counts as not found.
CMundotFountainManager::SSimulationEntry* CMundotFountainManager::EntryOf(const _TBSimulation* simulation)
{
    for (int i = 0; simulation && i < m_simulationsFilled; i++)
        if (m_pSimulations[i].node && &m_pSimulations[i].node->fSimulation == simulation &&
            m_pSimulations[i].collisionNode)
            return &m_pSimulations[i];
    return nullptr;
}

// Running this again is harmless: it loads only missing textures and gives collision nodes only to
// entries that have a simulation but no node.
void CMundotFountainManager::Init()
{
    if (!m_pDotTexture)
        m_pDotTexture = MunDotTexture("t_mundot");
    if (!m_pGhostDotTexture)
        m_pGhostDotTexture = MunDotTexture("t_ghostmundot");
    for (int i = 0; i < m_simulationsFilled; i++) {
        SSimulationEntry& entry = m_pSimulations[i];
        if (!entry.node || entry.collisionNode || !entry.node->fHasSimulation())
            continue;
        entry.collisionNode = bcCollisionNodeInit(nullptr, kCollisionNodeFlags, nullptr);
        if (entry.collisionNode)
            bcCollisionNodeAdd(entry.node->fSimulation.collisionSpace, entry.collisionNode, nullptr);
    }
    m_initialised = 1;
}

// Bodies are taken from the pool in turn, whether idle or not. When more than 40 dots are in
// flight the oldest launches are restarted from the new point, and their earlier dots are lost.
void CMundotFountainManager::AddFountain(_TBSimulation* simulation, int count, float* position, float* offset,
                                         float speed)
{
    SSimulationEntry* entry = EntryOf(simulation);
    if (count <= 0 || !simulation || !entry)
        return;
    float start[4];
    bmVectorAdd(start, position, offset);
    start[3] = 1.0f;
    float direction[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    bmVectorRotateZ(direction, direction, g_MUNDOT_ANGLE_FROM_VERTICAL);
    // The directions are spread evenly round the vertical axis: 8 dots lie 45 degrees apart. The
    // turn builds up in direction from one pass of the loop to the next.
    const float turn = BM_TWOPI / float(count);
    for (int i = 0; i < count; i++) {
        bmVectorRotateY(direction, direction, turn);
        _TBBody* body = &m_bodies[m_nextBody];
        // The index moves on before the deleted check, so a deleted body costs the fountain one
        // dot and leaves a gap in the ring.
        m_nextBody = (m_nextBody + 1) % MUNDOT_FOUNTAIN_BODIES;
        if (body->state & BBODYSTATE_DELETED)
            continue;
        // A body still flying in another simulation must leave it first. One already in this
        // simulation stays there and is only restarted.
        if (body->simulation && body->simulation != simulation)
            bcSimulationRemoveBody(body->simulation, body);
        if (!body->simulation)
            bcSimulationAddBody(simulation, body, nullptr, nullptr);
        body->gravityScale = g_gravityMultiplier;
        bcCollisionNodeMove(body->collisionNode, entry->collisionNode);
        bcBodyEnable(body, 0);
        // A reused body may still carry motion from its last flight, so it is stopped and moved
        // before its contacts are refreshed and the new velocity is set.
        bBodyStop(body);
        bBodySetPosition(body, start, BBODYPOSREF_ROTATION, 1);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
        float velocity[4];
        bmVectorCMul(velocity, direction, speed);
        velocity[3] = 0.0f;
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
        // The last velocity is matched to the launch velocity, so that no value from an earlier
        // flight remains.
        bmVectorCopy(body->lastVelocity, velocity);
    }
}

void CMundotFountainManager::Update()
{
    if (!m_initialised)
        Init();
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    CFTransform* transform = character ? character->GetSafeTransform() : nullptr;
    for (_TBBody& body : m_bodies) {
        if (!body.simulation)
            continue;
        // Without a current character or its transform, a body can only end its flight by
        // settling.
        const bool reached = transform && bmVectorSquaredDistance(body.position, transform->fPosition) < kReachedSquared;
        // Low speed alone is not enough, because a body can be slow at the top of its arc:
        // launched at 60 and 45 degrees it still moves at about 42 there, under the limit of 50.
        // It must also be touching something.
        const bool settled = bmVectorSquaredLen(body.velocity) < g_MUN_DOT_MIN_VELOCITY_UNITS_SQR &&
                             (body.state & kBodyInContact);
        if (!reached && !settled)
            continue;
        // Leaving the simulation frees the body for the next fountain. If the current room has no
        // dot manager, the dot simply disappears.
        bcSimulationRemoveBody(body.simulation, &body);
        float at[4];
        bmVectorCopy(at, body.position);
        at[3] = 1.0f;
        if (CMunDotManager* dots = CurrentRoomDots())
            dots->AddMundotFountainDot(at);
    }
}

void CMundotFountainManager::RenderMunDots()
{
    if (!m_pVertexBuffer)
        return;
    // The current character's class chooses the whole look: colour, sprite size, render states and
    // the texture bound for drawing.
    const bool hero = NodeClassIs(CCharacterManager::CurrentCharacter(), FENTITYCLASSID_GULPO);
    const int colour[4] = {hero ? 127 : 60, hero ? 127 : 120, hero ? 127 : 120, hero ? 127 : 32};
    const float size = hero ? 12.0f : 24.0f;
    auto* vertices = static_cast<_TBPrimVertex2D*>(bdVertexBufferLock(m_pVertexBuffer, 0));
    int written = 0;
    if (vertices) {
        // Sprites are built from world positions under the perspective projection, and the
        // finished vertices are drawn under the sprite projection further down. The two settings
        // cannot change places.
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        bdSetIdentityObjectMatrix();
        _TBTexture* texture = m_pDotTexture ? m_pDotTexture->fTexture : nullptr;
        // Only sprites that report success advance the count, so the next body overwrites the
        // vertices of a rejected one and the buffer holds no gaps.
        for (_TBBody& body : m_bodies)
            if (body.simulation && written + 4 <= kVertices &&
                bdDrawFlatSprite(body.position, size, size, 0.0f, texture, 0, 0, colour[0], colour[1], colour[2],
                                 colour[3], vertices + written, 0.0f))
                written += 4;
        bdVertexBufferUnlock(m_pVertexBuffer);
    }
    if (written > 0) {
        bdSetRenderStateBlock(hero ? &ms_RenderStateBlock_Gulpo : &CMunDotManager::ms_RenderStateBlock_Ghost);
        CFTextureResource* texture = hero ? m_pDotTexture : m_pGhostDotTexture;
        bdSetTexture(0, texture ? texture->fTexture : nullptr);
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, m_pVertexBuffer, 0, written);
        // Fog is left on, as the world's drawing expects; nothing drawn leaves the state alone.
        bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    }
}
