// The root game mode's screen fade: the backdrop of the "ScreenFade" set.
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlaySet.h"
#include "feCore/CFSystem.h"

namespace {

// Darkens and clears the screen by homing the alpha of the overlay backdrop towards 1 or 0 and
// tracking its progress in m_fadeState. FadeDown, FadeUp and QuickFade set the target and the
// state through HomeFade; UpdateFade then reads the alpha on each call and moves the state on. A
// fade down ends in FADE_FINISHED with the screen still covered, while a fade up or a quick fade
// ends in FADE_IDLE.
enum : int32_t {
    FADE_IDLE = 0,
    FADE_QUICKCOVER = 1,
    FADE_QUICKCLEAR = 2,
    FADE_DOWN = 3,
    FADE_UP = 4,
    FADE_COVERED = 5,
    FADE_FINISHED = 7,
};

constexpr float FADE_ATONCE = 1000.0f;   // the rate of a fade of 0 seconds

}   // namespace

void CMode_Game::HomeFade(float target, float seconds)
{
    CHomerLinear& fill = m_pScreenFade->m_backdropAlpha;
    fill.m_target = target;
    // Half a second gives 1 / 30, so thirty steps of that size cross the full range; 0 or less
    // takes the at-once rate, which also avoids dividing by zero.
    fill.m_rate = seconds > 0.0f ? 1.0f / (60.0f * seconds) : FADE_ATONCE;
    m_pScreenFade->m_flags = OVERLAYSET_SHOWN;
}

void CMode_Game::FadeDown(float seconds, int r, int g, int b)
{
    m_fadeState = FADE_DOWN;
    HomeFade(1.0f, seconds);
    SetFadeColour(r, g, b);
}

void CMode_Game::FadeUp(float seconds, int force)
{
    if (!force && m_pCutsceneManager && m_pCutsceneManager->IsRunning())
        return;
    m_fadeState = FADE_UP;
    HomeFade(0.0f, seconds);
}

void CMode_Game::QuickFade(float seconds, float hold)
{
    m_quickFadeDuration = seconds;
    m_quickFadeHold = hold;
    // Starts from clear even when another fade had partly covered the screen; FadeDown goes on
    // from the present alpha.
    m_pScreenFade->m_backdropAlpha.m_value = 0.0f;
    HomeFade(1.0f, seconds);
    m_fadeState = FADE_QUICKCOVER;
}

void CMode_Game::SetFadeColour(int r, int g, int b)
{
    m_pScreenFade->m_backdropColour[0] = r;
    m_pScreenFade->m_backdropColour[1] = g;
    m_pScreenFade->m_backdropColour[2] = b;
}

void CMode_Game::UpdateFade()
{
    const float fill = m_pScreenFade->m_backdropAlpha.m_value;
    switch (m_fadeState) {
    case FADE_IDLE:
        return;
    case FADE_QUICKCOVER:
        if (fill >= 1.0f) {
            m_quickFadeHold -= CFSystem::deltaTSeconds;
            if (m_quickFadeHold < 0.0f) {
                HomeFade(0.0f, m_quickFadeDuration);
                m_quickFadeHold = 0.0f;
                m_fadeState = FADE_QUICKCLEAR;
            }
        }
        break;
    case FADE_QUICKCLEAR:
    case FADE_UP:
        if (fill <= 0.0f) {
            m_pScreenFade->m_flags = OVERLAYSET_SHOWN;
            m_fadeState = FADE_IDLE;
        }
        break;
    case FADE_DOWN:
        if (fill >= 1.0f)
            m_fadeState = FADE_COVERED;
        break;
    case FADE_FINISHED:
        break;
    default:
        // FADE_COVERED counts 5, 6, 7 here, so FADE_FINISHED comes two updates after the alpha was
        // seen full.
        ++m_fadeState;
        break;
    }
    if (m_fadeState != FADE_IDLE && CMode_Overlays::m_pOverlayManager)
        CMode_Overlays::m_pOverlayManager->ForceSetToFront(m_pScreenFade);
}

bool CMode_Game::FadeFinished() const { return m_fadeState == FADE_IDLE || m_fadeState == FADE_FINISHED; }
