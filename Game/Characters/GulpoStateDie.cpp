// The hero's death and his ghost call.
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Props/CPropGhostCallerPoint.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"

namespace {

// Counted in sixtieths of a second, and only once the death animation has ended, so 60 is one
// second of stillness before anything happens.
constexpr float kDieWait = 60.0f;
constexpr int kHudPillItem = 6;

uint32_t DieCrc(const char* name) { return bkStringLwrCRC(name, 0); }

CComponent_Hud* DieHud()
{
    // Null outside the game mode and also when the game has no HUD, so callers test the result.
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pHud : nullptr;
}

// The checkpoint reload, asked once: the pending request keeps it from acting twice.
void RestartAtCheckpoint(CMode_Game* game)
{
    // This comes before the pending test, so it runs on every call: Update keeps calling here each
    // frame until the state is left.
    if (CComponent_Hud* hud = game->m_pHud)
        hud->StopLockPuzzle();
    if (game->m_checkpointRequest != CHECKPOINT_NONE)
        return;
    if (game->m_pLoadingScreen)
        game->m_pLoadingScreen->Start(0);
    game->m_checkpointRequest = CHECKPOINT_LOADNOHEADER;
}

// The game-over screen, opened once: the active Confirm screen keeps it from opening twice.
void GameOver(CPropGulpo* hero, CMode_Game* game)
{
    CFrontEnd_Manager* frontEnd = game->m_pFrontEndManager;
    if (frontEnd && frontEnd->IsActive(FRONTEND_CONFIRM))
        return;
    // A fall out of the level asks for its restart before the hurt that took
    // the last life: the game is over instead, and the level stays in view
    // under the panel.
    if (hero->m_deathDropStarted)
        game->CancelCheckpointLoad();
    if (game->m_pHud)
        game->m_pHud->Deactivate(false, true);
    // The cast gives null both for a missing component and for one of another type; then no screen
    // opens and Update tries again next frame.
    auto* confirm = frontEnd ? dynamic_cast<CComponent_Confirm*>(frontEnd->GetComponent(FRONTEND_CONFIRM)) : nullptr;
    if (confirm)
        confirm->StartGameOverScreen();
}

}   // namespace

void CGulpoStateDie::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_DIE);
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(GULPOEYES_DEAD);
        face->SetMouthShape(GULPOMOUTH_SAD);
    }
    ClearDefaultAnim(hero, 0, 0.3f);
    PlayAnim(hero, DieCrc("death"), 0, 0, 0.12f, 1.0f, 0.3f);
    m_timer = 0.0f;
    // The life is taken on entry, so Update judges the count after this death: entering with 2
    // leaves 1 and reloads the checkpoint, entering with 1 leaves 0 and ends the game.
    if (hero->m_pPlayer)
        hero->m_pPlayer->DecLives(1);
    CComponent_Hud* hud = DieHud();
    if (hud)
        hud->HideItem(kHudPillItem);
    hero->ResetEnemyScore();
    if (hud)
        hud->Reset();
}

// Waits out the animation, then the timer, then acts on every frame until something else moves the
// hero to another state. It requests no state itself, so RestartAtCheckpoint and GameOver must
// both bear repeated calls.
int CGulpoStateDie::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // A fall out of the level skips both waits, as there is no death animation worth watching.
    const bool dropped = hero->m_deathDropStarted != 0;
    if (IsAnimPlaying(hero) && !dropped)
        return 0;
    // Reached only after the animation, so the two waits add up. At one sixtieth a frame the 60th
    // count still returns below and the 61st goes on.
    m_timer += CFSystem::deltaT60ths;
    if (m_timer <= kDieWait && !dropped)
        return 0;
    CMode_Game* game = CMode_Game::Get();
    if (!game || !hero->m_pPlayer)
        return 0;
    if (hero->m_pPlayer->Lives() > 0)
        RestartAtCheckpoint(game);
    else
        GameOver(hero, game);
    return 0;
}

void CGulpoStateDie::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(GULPOEYES_OPEN);
        face->SetMouthShape(GULPOMOUTH_HEADOPEN);
    }
    // After the last life the health stays as it is; only a hero who has a life left comes back
    // with full health.
    if (!hero->m_pPlayer || hero->m_pPlayer->Lives() <= 0)
        return;
    // The player is refilled before the HUD calls, so whatever they read from him is already the
    // new health.
    hero->m_pPlayer->SetMaxHealth();
    if (CComponent_Hud* hud = DieHud()) {
        hud->ResetHealthAndLives();
        hud->UpdateHealthAndLives(false);
    }
}

void CGulpoStateCallGhost::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_CALLGHOST);
    PlayCharacterSound(hero, DieCrc("s_ge_ghost_call.wav"));
    SetDefaultAnim(hero, DieCrc("ghostcall"), 1, 0.1f);
    hero->MorphWithCode(GULPOMORPH_GHOSTCALL);
}

void CGulpoStateCallGhost::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // The caller point is optional; when there is one its ghost is sent off however the call
    // ended, since this runs on each exit from the state.
    if (hero->m_pGhostCallerPoint)
        hero->m_pGhostCallerPoint->DismissGhost();
    SetDefaultAnim(hero, DieCrc("breathe"), 0, 0.2f);
}
