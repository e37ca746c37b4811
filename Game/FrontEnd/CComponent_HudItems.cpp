// The HUD's refreshers and the entry points that work through one item's controller.
#include <algorithm>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CHud_HealthLives.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CProgressBar.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

void CComponent_Hud::UpdateHealthAndLives(bool silent) { UpdateMazeMundotsOfType(silent, HUDITEM_HEALTHLIVES); }

void CComponent_Hud::UpdateVexloCoins(bool silent) { UpdateMazeMundotsOfType(silent, HUDITEM_VEXLOCOINS); }

void CComponent_Hud::UpdateMundots(bool silent) { UpdateMazeMundotsOfType(silent, HUDITEM_MUNDOTS); }

void CComponent_Hud::UpdateMazeLives(bool silent) { UpdateMazeMundotsOfType(silent, HUDITEM_MAZELIVES); }

// The maze mundots are shown by the item of type HUDITEM_MAZESCORE.
void CComponent_Hud::UpdateMazeMundots(bool silent) { UpdateMazeMundotsOfType(silent, HUDITEM_MAZESCORE); }

// Despite its name, this is the shared body of the five refreshers above and takes any item
// number. The controller refreshes even when silent; the flag only reaches Refresh, which decides
// about the slide.
void CComponent_Hud::UpdateMazeMundotsOfType(bool silent, int item)
{
    SHudItemRecord* const record = Bound(item);
    if (!record)
        return;
    record->controller->UpdateHud();
    Refresh(item, silent);
}

void CComponent_Hud::ResetHealthAndLives()
{
    if (auto* health = ControllerOf<CHud_HealthLives>(HUDITEM_HEALTHLIVES)) {
        health->Reset();
        // Restarts the stay without asking for a slide, so an item that is off screen stays off.
        // Indexing the record directly is fine here because ControllerOf has already found it
        // bound.
        m_items[HUDITEM_HEALTHLIVES].shownTime = 0.0f;
    }
}

void CComponent_Hud::StartLockPuzzle(unsigned char keys, bool silent)
{
    if (auto* keyDoor = ControllerOf<CHud_KeyDoor>(HUDITEM_KEYDOOR)) {
        // The controller is set up before Refresh, so the item slides in with the new puzzle on
        // it.
        keyDoor->StartKeyPuzzle(keys);
        Refresh(HUDITEM_KEYDOOR, silent);
    }
}

void CComponent_Hud::StopLockPuzzle()
{
    if (auto* keyDoor = ControllerOf<CHud_KeyDoor>(HUDITEM_KEYDOOR))
        keyDoor->StopKeyPuzzle();
}

void CComponent_Hud::SetKeyState(unsigned char slot, bool on, bool silent)
{
    if (auto* keyDoor = ControllerOf<CHud_KeyDoor>(HUDITEM_KEYDOOR)) {
        keyDoor->SetKeyActive(slot, on);
        Refresh(HUDITEM_KEYDOOR, silent);
    }
}

// Changes the textures only; the item is neither slid in nor kept longer.
void CComponent_Hud::SetKeyTexturesByType(EPSEFrontEnd_KeyTypes type)
{
    if (auto* keyDoor = ControllerOf<CHud_KeyDoor>(HUDITEM_KEYDOOR))
        keyDoor->SetKeyTextureByKeyType(type);
}

void CComponent_Hud::SetTradeShowTimerVisible(bool on)
{
    if (SHudItemRecord* record = Bound(HUDITEM_TRADESHOWTIMER)) {
        // Switches the controller directly and leaves the slide state as it is. The shown time
        // restarts for hiding as well as for showing.
        record->controller->SetVisible(on);
        record->shownTime = 0.0f;
    }
}

void CComponent_Hud::FlashPowerPill(EPowerPills pill, bool on)
{
    auto* pills = ControllerOf<CHud_PowerPill>(HUDITEM_POWERPILL);
    if (!pills)
        return;
    if (!on) {
        pills->SetNewPill(POWERPILL_NONE);
        // The short stay remains on the record until SetActivePowerPill puts the usual one back.
        // An item that has been on for three seconds is already past a stay of one.
        m_items[HUDITEM_POWERPILL].stayTime = 1.0f;
    } else {
        pills->SetNewPill(pill);
    }
    pills->SetVisible(on);
}

// Undoes what FlashPowerPill leaves behind when switched off: the empty pill, the hidden
// controller and the one-second stay. Refresh comes last, so the slide works with the restored
// stay time.
void CComponent_Hud::SetActivePowerPill(EPowerPills pill, unsigned char count, bool silent)
{
    auto* pills = ControllerOf<CHud_PowerPill>(HUDITEM_POWERPILL);
    if (!pills)
        return;
    pills->SetNewPill(pill);
    pills->SetNumberOfPills(count);
    pills->SetVisible(true);
    m_items[HUDITEM_POWERPILL].stayTime = HUD_STAY_TIME;
    Refresh(HUDITEM_POWERPILL, silent);
}

void CComponent_Hud::InitPowerPills()
{
    if (auto* pills = ControllerOf<CHud_PowerPill>(HUDITEM_POWERPILL))
        pills->SetInitState();
}

void CComponent_Hud::InitFruit()
{
    if (auto* fruit = ControllerOf<CHud_Fruit>(HUDITEM_FRUIT))
        fruit->InitFruitCount();
}

void CComponent_Hud::SetDisplayTime(float seconds, int longForm, int hundredths)
{
    for (int item : {HUDITEM_TIME, HUDITEM_TIME2}) {
        CPanel* const panel = PanelOf(item);
        auto* text = ControllerOf<CHud_Subtitle>(item);
        // The test is on the panel's selection, not on the item's slide state, so the text is kept
        // up to date even while the item is off screen. If neither panel is selected, the time is
        // dropped.
        if (text && panel && panel->m_hudSelected) {
            text->SetTimeString(seconds, longForm, hundredths);
            return;
        }
    }
}

void CComponent_Hud::SetDisplayScore(int score)
{
    for (int item : {HUDITEM_SCORE, HUDITEM_SCORE2}) {
        CPanel* const panel = PanelOf(item);
        auto* text = ControllerOf<CHud_Subtitle>(item);
        if (text && panel && panel->m_hudSelected) {
            // Writes the number straight into the controller's text node and requests no slide.
            HudSetNumber(text->m_pText, score);
            return;
        }
    }
}

void CComponent_Hud::SetDisplayBar(int item, float fraction, int force)
{
    auto* bar = ControllerOf<CHud_Bar>(item);
    if (!bar || !bar->m_pBar)
        return;
    // Lets a caller report its value every frame without holding the item on screen. If the bar
    // stands at 0.75, another 0.75 returns here, while 0.5 sets the bar and shows the item for at
    // least five seconds.
    if (!force && bar->m_pBar->GetCurrentPercentage() == fraction)
        return;
    bar->m_pBar->SetPercentage(fraction);
    ShowItem(item, HUD_STAY_TIME);
}

void CComponent_Hud::SetDisplayTemp(float fraction) { SetDisplayBar(HUDITEM_MEKKOTEMP, fraction, 0); }

void CComponent_Hud::SetDisplayMekkoHealth(float fraction) { SetDisplayBar(HUDITEM_MEKKOHEALTH, fraction, 0); }

void CComponent_Hud::SetDisplayBossHealth(float fraction) { SetDisplayBar(HUDITEM_BOSSHEALTH, fraction, 0); }

namespace {

// The other four states, a requested slide-in among them, count as not showing, so the callers
// below start the slide for those.
bool HudSlidingInOrOn(const SHudItemRecord& record)
{
    return record.state == HUDSLIDE_SLIDINGIN || record.state == HUDSLIDE_ON;
}

}   // namespace

// Ghost modes 1 and 2 each have a health item with its own controller; every other mode uses the
// plain bar. Those two take the value without comparing it with the old one, so even an unchanged
// health brings a hidden item in.
void CComponent_Hud::SetDisplayGhostHealth(float fraction)
{
    if (m_ghostMode != 1 && m_ghostMode != 2) {
        SetDisplayBar(HUDITEM_GHOSTHEALTH, fraction, 0);
        return;
    }
    const int item = m_ghostMode == 1 ? HUDITEM_MOXA : HUDITEM_DORRAN;
    if (auto* ghost = ControllerOf<CHud_GhostHealth>(item)) {
        ghost->SetHealth(fraction);
        if (!HudSlidingInOrOn(m_items[item]))
            StartSlideIn(item);
    }
}

void CComponent_Hud::SetDisplayGhostEnergy(float fraction, bool force)
{
    // In mode 1 this value is ignored; energy is shown slot by slot through SetMoxaEnergyState
    // instead.
    if (m_ghostMode == 1)
        return;
    if (m_ghostMode != 2) {
        // The force flag matters only on this path; the mode 2 item below is updated on every call
        // anyway.
        SetDisplayBar(HUDITEM_GHOSTENERGY, fraction, force);
        return;
    }
    if (auto* energy = ControllerOf<CHud_DorranEnergy>(HUDITEM_DORRANENERGY)) {
        energy->SetEnergy(fraction);
        if (!HudSlidingInOrOn(m_items[HUDITEM_DORRANENERGY]))
            StartSlideIn(HUDITEM_DORRANENERGY);
    }
}

// Does not look at the ghost mode: it acts whenever the item is bound.
void CComponent_Hud::SetMoxaEnergyState(char slot, EMoxaEnergyStates state)
{
    if (auto* energy = ControllerOf<CHud_MoxaEnergy>(HUDITEM_MOXAENERGY)) {
        energy->SetEnergy(slot, state);
        if (!HudSlidingInOrOn(m_items[HUDITEM_MOXAENERGY]))
            StartSlideIn(HUDITEM_MOXAENERGY);
    }
}

// Without a bound countdown item nothing is recorded, not even the countdown pointer or the active
// flag.
void CComponent_Hud::SetCountdownTimerString(CCountdown* countdown, const char16_t* text)
{
    auto* timer = ControllerOf<CHud_Countdown>(HUDITEM_COUNTDOWN);
    if (!timer)
        return;
    timer->SetTimeString(text);
    StartSlideIn(HUDITEM_COUNTDOWN);
    m_pCurrentCountdown = countdown;
    m_countdownActive = 1;
    // Needed because SetCountdownActive leaves a stay time of 0 when it switches the countdown
    // off.
    m_items[HUDITEM_COUNTDOWN].stayTime = HUD_STAY_TIME;
}

// Switching on only records the countdown; the item slides in with the next
// SetCountdownTimerString. Switching off clears the current countdown whatever pointer is passed,
// and slides the item out.
void CComponent_Hud::SetCountdownActive(CCountdown* countdown, unsigned char on)
{
    m_countdownActive = on;
    if (on) {
        m_pCurrentCountdown = countdown;
        return;
    }
    m_pCurrentCountdown = nullptr;
    HideItem(HUDITEM_COUNTDOWN);
    m_items[HUDITEM_COUNTDOWN].stayTime = 0.0f;
}
