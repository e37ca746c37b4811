// Placeholder until the HUD's pop-ups are built: the letterbox bars only
// keep their state word, the score strings, combo and chain are counted,
// the subtitle and speech lines record what they were asked to show, and
// the meshes and fruit icons do nothing.
#include "FrontEnd/CComponent_Hud.h"

void CComponent_Hud::PushedPopups() {}

void CComponent_Hud::UpdatePopupsBeforeSlides() {}

void CComponent_Hud::UpdatePopupsAfterSlides()
{
    if (m_barState == 1 || m_barState == 3)
        m_barState--;
}

void CComponent_Hud::PostPop(void*) {}

void CComponent_Hud::AddPowerPillToHUD(int, float*, float) {}

void CComponent_Hud::AddFruitToHUD(int, float*, float) {}

void CComponent_Hud::DisplaySubtitleText(CFStringTableResource* table, unsigned int id, TFColour colour, float time,
                                         int, float, float, float)
{
    m_subtitlesShown++;
    m_pLastTextTable = table;
    m_lastTextKey = id;
    m_lastTextColour = colour;
    m_lastTextTime = time;
}

void CComponent_Hud::DisplayVudorText(CFStringTableResource* table, unsigned int id, TFColour colour, float time, int,
                                      unsigned int faceCrc, float, float)
{
    m_pLastTextTable = table;
    m_lastTextKey = id;
    m_lastTextColour = colour;
    m_lastTextTime = time;
    m_lastTextFace = faceCrc;
}

void CComponent_Hud::CreateMovingString(const char16_t* text, const float*, const float*, const uint8_t*,
                                        const uint8_t*, float)
{
    m_movingStrings++;
    int i = 0;
    for (; text && text[i] && i < 15; i++)
        m_lastMovingString[i] = text[i];
    m_lastMovingString[i] = 0;
}

void CComponent_Hud::CreateMovingMesh(int, float*, float*, float, float, int) {}

void CComponent_Hud::ExpireMovingMeshes() {}

void CComponent_Hud::SetMovingQueueSpeed(float) {}

void CComponent_Hud::ChangeComboValue(int count) { m_comboValue = count; }

void CComponent_Hud::StartChain() { m_chainsStarted++; }

void CComponent_Hud::ResetCombo() {}

void CComponent_Hud::EnableWidescreenBars(bool on)
{
    if (on)
        Deactivate(false, false);
    m_barState = on ? 1 : 3;
}
