/*
 * Makes the spawner's slots, gives out spline knots and clears its scrutters away. The slot array
 * comes from pass 0, and Kill walks it later. A knot request for a scrutter reads the knot count
 * of that scrutter's spline and goes on to the overload that does the search, so one bit mask
 * serves every scrutter of this spawner.
 */
#include "Enemies/CScrutterSpawner.h"

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CScrutter.h"
#include "Enemies/SpawnerPlacement.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bMaths/bMathsQuat.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

namespace {

// The mask has 32 bits and shifting by 32 or more is undefined, so the search stops at knot 31.
constexpr int kKnotMaskBits = 32;

}   // namespace

void CScrutterSpawner::PostLoadFixup(CFMode_World* world, int pass)
{
    const CECGenericSpawner* ec = Class();
    const bool carried = fEntityClass && fEntityClass->fId == FENTITYCLASSID_MECHVIDOVISCRUTTERSPAWNER;
    CPropDestructableObject::PostLoadFixup(world, pass);
    if (!carried)
        SetUpSpawner(pass);
    // On pass 0 only: SetupSpawner empties the slots, so a later call would lose track of enemies
    // already in them.
    if (pass == 0 && ec)
        SetupSpawner(int(ec->fCapacity));
}

void CScrutterSpawner::DestroyObject()
{
    if (fTransform) {
        PlaySpawnerSound(m_soundUser, "s_scrut_spawner_destroy.wav", fTransform->fPosition);
        CMode_Game* game = CMode_Game::Get();
        if (game && game->m_pEffectManager)
            game->m_pEffectManager->StartEffect("FX_ExplosionTest", fTransform->fPosition, bIdentityQuaternion,
                                                fParent, fSector);
    }
    CGenericSpawner::DestroyObject();
}

void CScrutterSpawner::Kill()
{
    for (int i = 0; i < m_numSlots && m_enemies; i++) {
        CAIBase* enemy = m_enemies[i];
        if (!enemy)
            continue;
        if (auto* scrutter = dynamic_cast<CScrutter*>(enemy))
            scrutter->StopDetonation();
        TakeEnemyOutOfPlay(enemy);
    }
}

int CScrutterSpawner::FindAvailableKnotIndex(CScrutter* scrutter)
{
    CWorldNodeSpline* spline = scrutter ? scrutter->m_knotSpline : nullptr;
    return FindAvailableKnotIndex(spline ? spline->knotCount : 0);
}

int CScrutterSpawner::FindAvailableKnotIndex(int knotCount)
{
    // The mask is never cleared: each knot is handed out once.
    for (int i = 0; i < knotCount && i < kKnotMaskBits; i++)
        if (!(m_usedKnotMask & (1u << i))) {
            // With 3 knots and mask binary 011, knot 2 is returned and the mask becomes 111; the
            // next call gets -1.
            m_usedKnotMask |= 1u << i;
            return i;
        }
    return -1;
}

CFWorldNode* NodeFactory_CScrutterSpawner() { return new ("File", 0, BALLOC_GAME) CScrutterSpawner; }
