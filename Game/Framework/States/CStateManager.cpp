/*
 * Runs one state at a time out of a ring of slots. Every path takes the current state from the
 * head slot: Update ticks it and moves the head on when it finishes, while an immediate request
 * clears the ring and starts again at slot 0. The old state's LeaveState comes before the new
 * one's optional Init and its EnterState.
 */
#include "Framework/States/CStateManager.h"

#include <cstring>

#include "bKernel/heap/bHeap.h"

CStateManager::CStateManager(void* owner, const char* name, int queueLength)
    : CManagerBase(MANAGERTYPE_STATE), m_name()
{
    Init(owner, name, queueLength);
}

CStateManager::~CStateManager() { FreeStateManager(); }

int CStateManager::Init(void* owner, const char* name, int queueLength)
{
    // m_pQueue starts null, so this also works on the first call; on a later one it frees the old
    // slots.
    FreeStateManager();
    // At least one slot keeps the remainder by m_queueLength defined.
    m_queueLength = queueLength > 0 ? queueLength : 1;
    m_pQueue = new ("File", 0, BALLOC_GAME) SSlot[m_queueLength];
    FlushQueue();
    // A name too long for the buffer is not kept: the manager's id is then the CRC of "".
    std::memset(m_name, 0, sizeof m_name);
    if (name && std::strlen(name) < sizeof m_name)
        std::strcpy(m_name, name);
    m_pOwner = owner;
    return 1;
}

void CStateManager::FreeStateManager()
{
    delete[] m_pQueue;
    m_pQueue = nullptr;
    m_queueLength = 0;
    m_head = 0;
}

void CStateManager::FlushQueue()
{
    for (int i = 0; i < m_queueLength; i++)
        m_pQueue[i] = {nullptr, 0};
    m_head = 0;
}

CState* CStateManager::AddStateToQueue(CState* state, bool initialise)
{
    // Slots are tried in the order they will be entered: with 4 slots and the head at 2 the search
    // goes 2, 3, 0, 1.
    int slot = m_head;
    do {
        if (!m_pQueue[slot].pState) {
            m_pQueue[slot] = {state, initialise ? 1 : 0};
            return state;
        }
        slot = (slot + 1) % m_queueLength;
    } while (slot != m_head);
    return nullptr;
}

CState* CStateManager::RequestStateChange(CState* state, bool queue, bool initialise, void* data, bool force)
{
    if (queue) {
        // A full ring drops the request, which still answers with the state.
        AddStateToQueue(state, initialise);
        return state;
    }
    CState* const current = CurrentState();
    if (current && !force) {
        // Both states are asked before anything changes, so a refusal leaves the current state and
        // the queue as they were.
        if (!current->CurrentStateRespondToStateRequest(state, m_pOwner))
            return nullptr;
        if (!state->NewStateRespondToStateRequest(current, m_pOwner))
            return nullptr;
    }
    if (current)
        current->LeaveState(m_pOwner);
    // With the head back at 0 and every slot empty the add below always finds room, and
    // CurrentState already gives the new state while its Init and EnterState run.
    FlushQueue();
    AddStateToQueue(state, initialise);
    if (initialise)
        state->Init();
    state->EnterState(m_pOwner, data);
    return state;
}

void CStateManager::ReleaseFinished(CState* state)
{
    if (state->m_word >= 0)
        return;
    // A state queued again behind itself is still needed, so it is kept.
    for (int i = 0; i < m_queueLength; i++)
        if (m_pQueue[i].pState == state)
            return;
    delete state;
}

void CStateManager::Update()
{
    CState* const current = CurrentState();
    if (!current)
        return;
    if (current->Update(m_pOwner) != 1)
        return;
    if (CurrentState() != current) {
        // The state changed the machine from inside its Update: the change
        // left it already, and the head stays as the change set it.
        ReleaseFinished(current);
        return;
    }
    current->LeaveState(m_pOwner);
    // Cleared before ReleaseFinished, whose search would otherwise find this slot and keep the
    // state.
    m_pQueue[m_head] = {nullptr, 0};
    ReleaseFinished(current);
    m_head = (m_head + 1) % m_queueLength;
    SSlot& next = m_pQueue[m_head];
    if (!next.pState)
        return;
    // Init waits for the state's turn, so queueing a state again while it runs does not reset it.
    if (next.initialise)
        next.pState->Init();
    next.pState->EnterState(m_pOwner, nullptr);
}

void CStateManager::Draw()
{
    if (CState* state = CurrentState())
        state->DrawSpecial(m_pOwner);
}

void CStateManager::DrawAlpha()
{
    if (CState* state = CurrentState())
        state->DrawSpecialAlpha(m_pOwner);
}

void CStateManager::DebugRender()
{
    if (CState* state = CurrentState())
        state->DebugRender();
}
