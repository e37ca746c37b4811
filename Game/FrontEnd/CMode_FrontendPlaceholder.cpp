// Placeholder until the level list is built: the level-select mode without
// its list, choosing only in the soak test.
#include "FrontEnd/CMode_Frontend.h"

#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/LevelTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"

namespace {

constexpr float FRONTEND_SOAK_SECONDS = 5.0f;
constexpr float FRONTEND_FADEOUT_SECONDS = 1.0f;

}   // namespace

CMode_Frontend::CMode_Frontend() : CFMode("CMode_Frontend")
{
    SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_RENDER),
                 fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_RENDER));
}

// The counter moves on before the row is tested, so a refused row is not tried again at once: in a
// range of 5 to 9, if row 7 cannot be selected, this call returns false and the next one tries row
// 8. The caller must already know that the game mode exists.
bool CMode_Frontend::ChooseSoakRow()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game->m_soak || game->m_soakTimer <= FRONTEND_SOAK_SECONDS)
        return false;
    // The last row belongs to the range; the counter goes back to the first only once it has
    // passed the last.
    if (game->m_soakNextRow > game->m_soakLastRow)
        game->m_soakNextRow = game->m_soakFirstRow;
    const int row = game->m_soakNextRow++;
    // The bounds come first so that the table is never read outside its rows.
    if (row < 0 || row >= LEVEL_TABLE_ROWS || !g_levelInfo[row].m_selectable)
        return false;
    m_cursorRow = row;
    return true;
}

// Each update takes at most one step of the choice, so the fade, the loading screen and the
// hand-over of the row fall in separate updates.
void CMode_Frontend::Update()
{
    CFMode::Update();
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    if (!m_ready) {
        if (game->FadeFinished()) {
            game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
            m_ready = 1;
        }
        return;
    }
    switch (m_selectState) {
    case FRONTEND_CHOOSING:
        if (ChooseSoakRow())
            m_selectState = FRONTEND_CHOSEN;
        break;
    case FRONTEND_CHOSEN:
        m_selectState = FRONTEND_FADINGOUT;
        game->FadeDown(FRONTEND_FADEOUT_SECONDS, 0, 0, 0);
        if (feModeStack)
            feModeStack->MoveMode(FMODEMOVE_TOP, this, nullptr);
        break;
    case FRONTEND_FADINGOUT:
        if (game->FadeFinished()) {
            game->m_pLoadingScreen->Start();
            // The row is handed over one update after the loading screen has been started.
            m_selectState = FRONTEND_STARTING;
        }
        break;
    case FRONTEND_STARTING:
        // The boot, which the list may outlast below the splash, clears the mark it made when ready.
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        game->SetPendingLevel(m_cursorRow);
        // This comes last: no member is read after the mode has been taken from the stack.
        if (feModeStack)
            feModeStack->ExtractMode(this, nullptr);
        break;
    default:
        break;
    }
}

CFFactoryClass* ClassFactory_CMode_Frontend() { return new ("File", 0, BALLOC_GAME) CMode_Frontend; }
