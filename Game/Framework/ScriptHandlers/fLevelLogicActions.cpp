// The script actions on the level-logic counters, timers and countdowns.
// Counters count in 32-bit wrapping arithmetic.
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudItem.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"

namespace {

// How long the HUD shows the countdown's clock when a countdown starts, in seconds.
constexpr float COUNTDOWN_ITEM_TIME = 5.0f;

// The counter's value moved by the step, wrapping round at the 32-bit ends.
void Step(const TFNodeReference& reference, uint32_t step)
{
    if (auto* counter = ScriptNode<CCounter>(reference))
        counter->m_value = int32_t(uint32_t(counter->m_value) + step);
}

}   // namespace

void IncrementCounter(CFIncrementCounter* parms) { Step(parms->fCounter, 1u); }

void DecrementCounter(CFDecrementCounter* parms) { Step(parms->fCounter, uint32_t(-1)); }

void ResetCounter(CFResetCounter* parms)
{
    if (auto* counter = ScriptNode<CCounter>(parms->fCounter))
        counter->m_value = counter->m_resetValue;
}

void AddCounters(CFAddCounters* parms)
{
    auto* sum = ScriptNode<CCounter>(parms->fSum);
    const auto* first = ScriptNode<CCounter>(parms->fFirst);
    if (!sum || !first)
        return;
    uint32_t total = uint32_t(first->m_value);
    for (const TFNodeReference* other : {&parms->fSecond, &parms->fThird, &parms->fFourth})
        if (const auto* counter = ScriptNode<CCounter>(*other))
            total += uint32_t(counter->m_value);
    sum->m_value = int32_t(total);
}

void StartTimer(CFStartTimer* parms)
{
    if (auto* timer = ScriptNode<CTimer>(parms->fTimer))
        timer->m_stopped = 0;
}

void StopTimer(CFStopTimer* parms)
{
    if (auto* timer = ScriptNode<CTimer>(parms->fTimer))
        timer->m_stopped = 1;
}

void ResetTimer(CFResetTimer* parms)
{
    // The time only: a running timer keeps running.
    if (auto* timer = ScriptNode<CTimer>(parms->fTimer))
        timer->m_time = timer->m_resetValue;
}

void StartCountdown(CFStartCountdown* parms)
{
    auto* countdown = ScriptNode<CCountdown>(parms->fCountdownNode);
    if (!countdown)
        return;
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pHud)
        game->m_pHud->ShowItem(HUDITEM_COUNTDOWN, COUNTDOWN_ITEM_TIME);
    countdown->StartCountdown();
}

void StopCountdown(CFStopCountdown* parms)
{
    if (auto* countdown = ScriptNode<CCountdown>(parms->fCountdownNode))
        countdown->StopCountdown();
}
