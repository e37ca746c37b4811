// Placeholder until the HUD is built: its calls are only counted, and the
// panels shown kept.
#include "FrontEnd/CComponent_Hud.h"

#include "FrontEnd/CFrontEnd_Manager.h"

CComponent_Hud::CComponent_Hud(CFWorldNode* rootNode) : CComponent_PlainScreen(FRONTEND_HUD, "HUD", rootNode, 2000) {}

void CComponent_Hud::UpdateHealthAndLives(bool) { m_healthAndLivesUpdates++; }

void CComponent_Hud::UpdateMundots(bool) {}

void CComponent_Hud::UpdateVexloCoins(bool) {}

void CComponent_Hud::SetHudPanelVisible(int panel, bool visible)
{
    // Only panels 0 to 31 have a bit in the mask. The test also keeps the shift below the width of
    // the word, since shifting a 32-bit value by 32 or more is undefined.
    if (panel < 0 || panel >= 32)
        return;
    const uint32_t bit = 1u << panel;
    // Panel 3 has the bit 8: showing it turns a mask of 1 into 9, hiding it turns 9 back into 1,
    // and the other panels keep their bits.
    m_visiblePanels = visible ? m_visiblePanels | bit : m_visiblePanels & ~bit;
}

void CComponent_Hud::InitPowerPills() {}

void CComponent_Hud::SetMekkoMode() {}

void CComponent_Hud::SetMainMode() { m_mainModes++; }

void CComponent_Hud::SetE3TimerVisible(bool) {}

void CComponent_Hud::Activate(bool) { m_activations++; }

void CComponent_Hud::DisplaySubtitleText(const char*, float, const uint8_t*) { m_subtitlesShown++; }

void CComponent_Hud::HideSubtitle() { m_subtitlesHidden++; }

void CComponent_Hud::StopLockPuzzle() { m_lockPuzzleStops++; }

void CComponent_Hud::InitFruitDisplay() { m_fruitDisplayInits++; }

void CComponent_Hud::HideItem(int) { m_itemsHidden++; }

void CComponent_Hud::Reset() { m_resets++; }

void CComponent_Hud::StartChain() { m_chainsStarted++; }

void CComponent_Hud::ChangeComboValue(int count) { m_comboValue = count; }

void CComponent_Hud::CreateMovingString(const char16_t* text, const float*, const float*, const uint8_t*,
                                        const uint8_t*, float)
{
    m_movingStrings++;
    int i = 0;
    // A null text is stored as an empty one. At most 15 characters are copied, so the terminator
    // lands on index 15 at the latest and a longer text is cut.
    for (; text && text[i] && i < 15; i++)
        m_lastMovingString[i] = text[i];
    m_lastMovingString[i] = 0;
}
