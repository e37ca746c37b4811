// The explosion manager: its ring of slots, starts and the one update a frame.
#include "Effects/CExplosionManager.h"

#include "bKernel/heap/bHeap.h"

// Indexed by EExplosionType, so the order must follow that enum.
int32_t g_ExplosionMultiplier[EXPLOSION_TYPES] = {20, 1, 0};

CExplosionManager::CExplosionManager() : CManagerBase(MANAGERTYPE_EXPLOSION)
{
    m_pExplosions = new ("File", 0, BALLOC_GAME) CExplosion[EXPLOSION_SLOTS];
    for (int i = 0; i < EXPLOSION_SLOTS; i++)
        m_pExplosions[i].Init();
}

CExplosionManager::~CExplosionManager() { delete[] m_pExplosions; }

void CExplosionManager::StartExplosion(CPropObjectBase* owner, float* position, CFWorldNodeRoom* room, float radius,
                                       EExplosionType type, float growth, float heightBand, int shockwave, int big)
{
    if (!m_pExplosions)
        return;
    // The cursor wraps without looking for a free slot, so a seventeenth start in a row takes over
    // the first slot even if its front is still growing.
    CExplosion& slot = m_pExplosions[m_startCursor];
    slot.m_pManager = this;
    slot.Start(owner, position, room, radius, type, growth, heightBand, shockwave, big);
    m_startCursor = (m_startCursor + 1) % EXPLOSION_SLOTS;
}

void CExplosionManager::Update()
{
    if (!m_pExplosions || m_activeCount == 0)
        return;
    // Stepping on before the search gives the active slots turns: with 2 and 9 active, the updates
    // go 2, 9, 2. A full circle without an active slot ends the search where it began.
    m_updateCursor = (m_updateCursor + 1) % EXPLOSION_SLOTS;
    const int from = m_updateCursor;
    while (!m_pExplosions[m_updateCursor].m_active) {
        m_updateCursor = (m_updateCursor + 1) % EXPLOSION_SLOTS;
        if (m_updateCursor == from)
            break;
    }
    m_pExplosions[m_updateCursor].Update();
}

int CExplosionManager::GetMultiplier(EExplosionType type)
{
    // Types outside the table give 0 instead of reading past it.
    return type >= 0 && type < EXPLOSION_TYPES ? g_ExplosionMultiplier[type] : 0;
}

void CExplosionManager::Render_Debug()
{
    if (!m_pExplosions)
        return;
    for (int i = 0; i < EXPLOSION_SLOTS; i++)
        if (m_pExplosions[i].m_active)
            m_pExplosions[i].Render_Debug();
}
