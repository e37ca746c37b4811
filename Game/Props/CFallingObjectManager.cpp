/*
 * Drops the falling objects that are direct children of this node, in one of two ways chosen by
 * the entity class. In mode 0 timers run dropping and waiting phases, and random hanging objects
 * are let go at intervals; in the other modes an object falls when the current character comes
 * under it. PostLoadFixup at pass 0 gathers the objects and prepares either the timers or a box
 * around the drop zones, and Update then runs the matching branch while the manager is enabled.
 */
#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropFallingObject.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kRetryDelay = 0.25f;
// Set for a phase length in the entity class, it turns the cycling off.
constexpr float kNoPhase = -1.0f;

// A value drawn at random between the two.
float RandomBetween(float low, float high) { return low + float(bmRand()) / 32767.0f * (high - low); }

const CECFallingObject* FallingClassOf(const CPropFallingObject* object)
{
    // Falls back on the node's entity class, so the drop sizes can be read even while the object
    // has no cached class.
    return object->m_pFallingClass ? object->m_pFallingClass
                                   : dynamic_cast<const CECFallingObject*>(object->fEntityClass);
}

}   // namespace

CFallingObjectManager::CFallingObjectManager() : CManagerBase(MANAGERTYPE_FALLINGOBJECT)
{
    fPollingFlags = (fPollingFlags | FNODEPOLL_UPDATE) & ~FNODEPOLL_TESTVISIBILITY;
}

CFallingObjectManager::~CFallingObjectManager() { bkHeapFree(m_pObjects); }

void CFallingObjectManager::LoadNode(char** cursor) { CRefPoint::LoadNode(cursor); }

int CFallingObjectManager::SaveNode(char** cursor) { return CRefPoint::SaveNode(cursor); }

void CFallingObjectManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    m_pManagerClass = dynamic_cast<const CECFallingObjectManager*>(fEntityClass);
    bkHeapFree(m_pObjects);
    m_pObjects = nullptr;
    m_numObjects = 0;
    auto fallingChild = [](CFWorldNode* node) -> CPropFallingObject* {
        if (node->fType != FWORLDNODETYPE_SIMULATIONOBJECT || !node->fEntityClass ||
            !node->fEntityClass->HasClass(FENTITYCLASSID_FALLINGOBJECT))
            return nullptr;
        return dynamic_cast<CPropFallingObject*>(node);
    };
    // Counts first, then stores with the same test, so the array has exactly the room needed.
    // Without an array the second loop does nothing and the stored count stays 0.
    int count = 0;
    for (CFWorldNode* child = fFirstChild; child; child = child->fNextSibling)
        count += fallingChild(child) ? 1 : 0;
    if (count)
        m_pObjects = static_cast<CPropFallingObject**>(
            bkHeapCalloc(unsigned(count * sizeof(CPropFallingObject*)), 0, "File", 0, BALLOC_GAME));
    for (CFWorldNode* child = fFirstChild; child && m_pObjects; child = child->fNextSibling)
        if (CPropFallingObject* object = fallingChild(child))
            m_pObjects[m_numObjects++] = object;
    const CECFallingObjectManager* ec = m_pManagerClass;
    m_flags = ec && (ec->fStartFlags & 1) ? kEnabled : 0u;
    if (ec && ec->fMode != 0) {
        // The union of the boxes below the objects, starting from an empty box.
        for (int k = 0; k < 3; k++)
            m_boxMin[k] = 1e30f, m_boxMax[k] = -1e30f;
        for (int i = 0; i < m_numObjects; i++) {
            const CECFallingObject* oc = FallingClassOf(m_pObjects[i]);
            if (!oc || !m_pObjects[i]->fTransform)
                continue;
            const float* p = m_pObjects[i]->fTransform->fPosition;
            // Class sizes are scaled by 100 to match positions: a radius of 2 and a height of 5
            // give a box 400 wide that reaches 500 below the object.
            const float r = oc->fDropRadius * 100.0f, h = oc->fDropHeight * 100.0f;
            const float low[3] = {p[0] - r, p[1] - h, p[2] - r}, high[3] = {p[0] + r, p[1], p[2] + r};
            for (int k = 0; k < 3; k++) {
                m_boxMin[k] = std::fmin(m_boxMin[k], low[k]);
                m_boxMax[k] = std::fmax(m_boxMax[k], high[k]);
            }
        }
        // The cycle flag and the phase timers are set up for mode 0 only.
        return;
    }
    // One phase length left at -1 is enough to stop the cycling; the manager then stays in the
    // dropping phase.
    if (ec && ec->fDroppingMin != kNoPhase && ec->fDroppingMax != kNoPhase && ec->fWaitingMin != kNoPhase &&
        ec->fWaitingMax != kNoPhase)
        m_flags |= kCycles;
    RestartCycle();
}

void CFallingObjectManager::PreShutdown(int pass)
{
    CRefPoint::PreShutdown(pass);
    if (pass != fLastShutdownPassNumber)
        return;
    bkHeapFree(m_pObjects);
    // Cleared so that the destructor doesn't free the same array again.
    m_pObjects = nullptr;
    m_numObjects = 0;
}

void CFallingObjectManager::RestartCycle()
{
    m_timedState = FALLINGMANAGER_NONE;
    TimedChangeState(Cycles() ? FALLINGMANAGER_WAITING : FALLINGMANAGER_DROPPING);
}

void CFallingObjectManager::Update()
{
    CRefPoint::Update();
    if (!Enabled() || !m_pManagerClass)
        return;
    if (m_pManagerClass->fMode == 0)
        TimedUpdate();
    else
        ProximityUpdate();
}

void CFallingObjectManager::Enable(unsigned int on)
{
    // A repeated enable returns here, so it can't restart a cycle that is already running.
    if (Enabled() == (on != 0))
        return;
    m_flags = on ? m_flags | kEnabled : m_flags & ~kEnabled;
    if (on && m_pManagerClass && m_pManagerClass->fMode == 0)
        RestartCycle();
}

void CFallingObjectManager::TimedChangeState(EFallingObjectManagerTimedState state)
{
    m_timedState = state;
    if (state == FALLINGMANAGER_DROPPING)
        TimedStartStateDropping();
    else if (state == FALLINGMANAGER_WAITING)
        TimedStartStateWaiting();
}

void CFallingObjectManager::TimedStartStateDropping()
{
    m_phaseTimer = m_pManagerClass ? RandomBetween(m_pManagerClass->fDroppingMin, m_pManagerClass->fDroppingMax)
                                   : 0.0f;
    // Zero makes the first object fall at the first update of the phase.
    m_dropTimer = 0.0f;
}

void CFallingObjectManager::TimedStartStateWaiting()
{
    m_phaseTimer = m_pManagerClass ? RandomBetween(m_pManagerClass->fWaitingMin, m_pManagerClass->fWaitingMax)
                                   : 0.0f;
}

void CFallingObjectManager::TimedUpdate()
{
    m_phaseTimer -= CFSystem::deltaTSeconds;
    if (m_phaseTimer < 0.0f)
        m_phaseTimer = 0.0f;
    if (m_timedState == FALLINGMANAGER_DROPPING)
        TimedUpdateStateDropping();
    else if (m_timedState == FALLINGMANAGER_WAITING)
        TimedUpdateStateWaiting();
}

void CFallingObjectManager::TimedUpdateStateDropping()
{
    m_dropTimer -= CFSystem::deltaTSeconds;
    // The intervals are read without a null check, which relies on Update having returned when
    // there is no class. With nothing hanging, the next try comes after the short retry delay
    // instead of a drawn interval.
    if (m_dropTimer <= 0.0f)
        m_dropTimer = TimedDropObject() ? RandomBetween(m_pManagerClass->fDropIntervalMin,
                                                        m_pManagerClass->fDropIntervalMax)
                                        : kRetryDelay;
    if (Cycles() && m_phaseTimer <= 0.0f)
        TimedChangeState(FALLINGMANAGER_WAITING);
}

void CFallingObjectManager::TimedUpdateStateWaiting()
{
    if (Cycles() && m_phaseTimer <= 0.0f)
        TimedChangeState(FALLINGMANAGER_DROPPING);
}

int CFallingObjectManager::TimedDropObject()
{
    int hanging = 0;
    for (int i = 0; i < m_numObjects; i++)
        hanging += m_pObjects[i]->m_fallState == FALLING_HANGING ? 1 : 0;
    if (hanging == 0)
        return 0;
    // k counts hanging objects only: with objects 1, 3 and 4 hanging and k at 1, object 1 takes k
    // to 0 and object 3 is dropped. The return above keeps the modulo from dividing by zero.
    int k = bmRand() % hanging;
    for (int i = 0; i < m_numObjects; i++)
        if (m_pObjects[i]->m_fallState == FALLING_HANGING && k-- == 0) {
            m_pObjects[i]->StartDrop();
            break;
        }
    return 1;
}

void CFallingObjectManager::ProximityUpdate()
{
    CPropObjectBase* character = CCharacterManager::CurrentCharacter();
    if (!character || !character->fTransform)
        return;
    const float* p = character->fTransform->fPosition;
    // The joint box from load time turns away a distant character before the objects are tested
    // one by one.
    for (int k = 0; k < 3; k++)
        if (p[k] < m_boxMin[k] || p[k] > m_boxMax[k])
            return;
    for (int i = 0; i < m_numObjects; i++) {
        CPropFallingObject* object = m_pObjects[i];
        const CECFallingObject* oc = FallingClassOf(object);
        if (object->m_fallState != FALLING_HANGING || !oc || !object->fTransform)
            continue;
        const float* at = object->fTransform->fPosition;
        const float r = oc->fDropRadius * 100.0f, h = oc->fDropHeight * 100.0f;
        const float dx = at[0] - p[0], dz = at[2] - p[2];
        // The zone is an upright cylinder below the object: at height 900 with a scaled drop
        // height of 500, it takes a character between 400 and 900. Several objects can start
        // falling in the same frame.
        if (at[1] >= p[1] && at[1] - h <= p[1] && std::sqrt(dx * dx + dz * dz) <= r)
            object->StartDrop();
    }
}

CFWorldNode* NodeFactory_CFallingObjectManager() { return new ("File", 0, BALLOC_GAME) CFallingObjectManager; }
