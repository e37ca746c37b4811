/*
 * Drives the simpler HUD items. Each controller looks up its child nodes once in Init, and its
 * other methods then show, poll, place or write to the nodes it found, so Init has to run first.
 * The score, coin and maze counters read their numbers from the root game mode at each UpdateHud
 * and take 0 when the mode or its manager is absent. Text lines and bars instead pass the item's
 * movement on to their nodes, and do so only while the item's m_needsUpdate is set. The score and
 * the maze counters share one timed pulse, whose state lives in the controller.
 */
#include "FrontEnd/CHudBase.h"

#include <algorithm>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frLightingRig.h"

namespace {

constexpr float HUD_ZOOM_SCALE = 1.5f;
// Seconds for one phase of a pulse; the scale animations use the same length, so each ends with
// its phase.
constexpr float HUD_ZOOM_STEP = 0.125f;
constexpr float HUD_ZOOM_FADE = 0.5f;
constexpr float HUD_MAZE_PULSE = 1.2f;
constexpr uint8_t HUD_FULL = 127;

CFWorldNodeOverlay* HudChildOverlay(const CHudItem* item, const char* name, bool byName = true)
{
    // A child of the right name that is not an overlay gives null, just like a missing one.
    return dynamic_cast<CFWorldNodeOverlay*>(HudFindChild(item, name, byName));
}

// The first child of the item of the overlay subtype.
CFWorldNode* HudFirstChildOfKind(const CHudItem* item, int subType)
{
    return HudFindChildWhere(item, [&](CFWorldNode* child) {
        return child->fType == FWORLDNODETYPE_OVERLAY && child->fSubType == subType;
    });
}

// Scale 1.5 at once, standing alone.
void HudEnlarge(CFWorldNodeOverlay* node)
{
    if (!node)
        return;
    // The node must stop following its parent's scale first, so that the 1.5 is its own.
    HudStandAlone(node, HUDPROPS_SCALE);
    node->AlterToScale(HUD_ZOOM_SCALE, HUD_ZOOM_SCALE, 0.0f, 0, 0);
}

bool HudMuseumLoaded()
{
    // Without a game mode this is false, so callers go on and must test the mode again themselves.
    return CMode_Game::m_pModeGame && (CMode_Game::m_pModeGame->m_gameFlags & GAMEFLAG_MUSEUM);
}

// One step of a two-step pulse of the item's scale: up (or, for the score,
// the zoom copy's fade), then back to 1.0 after `HUD_ZOOM_STEP`, then rest.
// Returns the new state.
int HudPulseStep(CHudItem* item, int state, float* timer)
{
    // The caller starts a pulse by setting state 1 and a timer of 0.125; states 1 and 2 each run
    // that down. At 60 steps a second a phase ends on its 8th step, as 7 steps take only about
    // 0.117 s. State 0 falls to the default and stays 0, so only the caller can start another
    // pulse.
    switch (state) {
    case 1:
        *timer -= CFSystem::deltaTSeconds;
        if (*timer > 0.0f)
            return 1;
        item->AlterToScale(1.0f, 1.0f, HUD_ZOOM_STEP, 3, 0);
        *timer = HUD_ZOOM_STEP;
        return 2;
    case 2:
        *timer -= CFSystem::deltaTSeconds;
        if (*timer > 0.0f)
            return 2;
        *timer = HUD_ZOOM_STEP;
        // The pulse is over, so the flag its start had raised on the item is dropped.
        item->m_needsUpdate = 0;
        return 0;
    default:
        return state;
    }
}

}   // namespace

void CHudBase::SetVisible(bool on)
{
    m_pItem->EnableNode(on);
    m_pItem->ShowNode(on);
}

// ---- the score -------------------------------------------------------------

void CHud_Mundots::Init()
{
    m_pAmount = HudChildOverlay(m_pItem, "Hud_MundotAmount");
    m_pZoom = HudChildOverlay(m_pItem, "Hud_MundotZoomFade");
    HudEnlarge(m_pAmount);
    HudEnlarge(m_pZoom);
    if (m_pZoom) {
        // The copy gets a colour of its own, so that its fade in UpdateHud is independent of the
        // item's colour.
        HudStandAlone(m_pZoom, HUDPROPS_COLOUR);
        HudShow(m_pZoom, true);
        HudPoll(m_pZoom, true);
    }
}

void CHud_Mundots::SetVisible(bool on)
{
    HudShow(m_pAmount, on);
    HudShow(m_pZoom, on);
    // The item is polled along with its texts but stays hidden whatever `on` is; only the two
    // texts are seen.
    HudPoll(m_pItem, on);
    m_pItem->ShowNode(0);
}

void CHud_Mundots::UpdateHud()
{
    // In the museum neither the numbers nor the pulse move on: state and timer keep their values.
    if (HudMuseumLoaded())
        return;
    const int score = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_player.GameScore() : 0;
    HudSetNumber(m_pAmount, score);
    HudSetNumber(m_pZoom, score);
    if (m_zoomState == 0) {
        if (m_pZoom) {
            // The copy grows from 1.0 to 3.5 while its alpha falls from 127 to 0 over the same
            // half second; red, green and blue stay at 0, 102 and 127.
            m_pZoom->AlterScale(1.0f, 1.0f, 3.5f, 3.5f, HUD_ZOOM_FADE, 0.0f, 0, 0, 0);
            m_pZoom->AlterColour(0, 102, HUD_FULL, HUD_FULL, 0, 102, HUD_FULL, 0, HUD_ZOOM_FADE, 0.0f, 0, 0);
        }
        // The state moves on even without a zoom copy, so the timing is the same either way.
        m_zoomState = 1;
        m_pItem->m_needsUpdate = 1;
        m_zoomTimer = HUD_ZOOM_STEP;
        return;
    }
    m_zoomState = HudPulseStep(m_pItem, m_zoomState, &m_zoomTimer);
}

// ---- the coins -------------------------------------------------------------

void CHud_VexloCoins::Init() { m_pAmount = HudChildOverlay(m_pItem, "Hud_VexloCoinAmount"); }

void CHud_VexloCoins::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    HudShow(m_pAmount, on);
}

void CHud_VexloCoins::UpdateHud()
{
    CCollectiblesManager* const manager =
        CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pCollectiblesManager : nullptr;
    HudSetText(m_pAmount, "%d\n", manager ? manager->m_collected[COLLECTIBLETYPE_COIN] : 0);
}

// ---- the power pill --------------------------------------------------------

void CHud_PowerPill::Init()
{
    // The order must match EPowerPills, since SetNewPill uses the pill's value as the index into
    // m_pills.
    static const char* const names[4] = {"Hud_PillChrome", "Hud_PillStomp", "Hud_PillRibbon", "Hud_PillElectricity"};
    m_pAmount = HudChildOverlay(m_pItem, "Hud_PowerPillAmount");
    for (int pill = 0; pill < 4; pill++) {
        m_pills[pill] = HudChildOverlay(m_pItem, names[pill]);
        HudShow(m_pills[pill], false);
    }
    SetNumberOfPills(0);
}

void CHud_PowerPill::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    HudShow(m_pAmount, false);
    // At most one icon is shown, the current pill's; before any SetNewPill that is index 0, the
    // chrome one.
    for (int pill = 0; pill < 4; pill++)
        HudShow(m_pills[pill], on && pill == m_currentPill);
}

void CHud_PowerPill::SetNewPill(EPowerPills pill)
{
    CFWorldNodeOverlay* const current = m_pills[m_currentPill];
    // Negative values count as none too, which keeps m_currentPill a valid index. It is not
    // changed here, so a later SetVisible(true) shows that icon again.
    if (pill < POWERPILL_CHROME || pill >= POWERPILL_NONE) {
        if (current)
            current->ShowNode(0);
        return;
    }
    // The old icon goes before the new one comes, so choosing the current pill again still ends
    // with its icon shown and polled.
    if (current) {
        HudShow(current, false);
        current->SetPollingFlags(0, FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND);
    }
    m_currentPill = pill;
    if (CFWorldNodeOverlay* next = m_pills[pill]) {
        HudShow(next, true);
        next->SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND, FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND);
    }
    HudSetColour(m_pAmount, HUD_FULL, HUD_FULL, HUD_FULL, HUD_FULL);
    m_pItem->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
}

void CHud_PowerPill::SetNumberOfPills(int n)
{
    HudSetNumber(m_pAmount, n);
    HudShow(m_pAmount, false);
}

void CHud_PowerPill::SetInitState() { HudShow(m_pAmount, false); }

// ---- text lines ------------------------------------------------------------

void CHud_Subtitle::Init()
{
    // The static cast is sound because the search accepts only children of the string overlay
    // subtype.
    m_pText = static_cast<CFWorldNodeStringOverlay*>(HudFirstChildOfKind(m_pItem, FWORLDNODESUBTYPE_STRINGOVERLAY));
    const char* background = nullptr;
    // The background's name depends on the item's type. Other types sharing this class have no
    // box, so m_pBackground stays null and its methods are called only after a test.
    switch (m_pItem->GetType()) {
    case HUDITEM_SUBTITLE: background = "Hud_SubtitleBackground"; break;
    case HUDITEM_TIME: background = "Hud_TimerBackground"; break;
    case HUDITEM_SCORE: background = "Hud_ScoreBackground"; break;
    default: break;
    }
    m_pBackground = background ? dynamic_cast<CFrontEnd_TextureBox*>(HudFindChild(m_pItem, background, true))
                               : nullptr;
    if (m_pBackground)
        m_pBackground->Init();
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
    HudStandAlone(m_pText, HUDPROPS_POSITION);
    HudStandAlone(m_pBackground, HUDPROPS_POSITION);
}

void CHud_Subtitle::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    HudShow(m_pText, on);
    if (m_pBackground)
        m_pBackground->SetVisible(on);
}

void CHud_Subtitle::UpdateHud()
{
    if (!m_pItem->m_needsUpdate)
        return;
    HudMarkMoved(m_pText);
    HudMarkMoved(m_pBackground);
    // Tested after the marking, so the update that finds the item at rest has still marked the
    // text and box one last time.
    if (!HudIsMoving(m_pItem))
        m_pItem->m_needsUpdate = 0;
}

void CHud_Subtitle::UpdateChildren()
{
    // Besides marking the nodes now, this makes the following UpdateHud calls mark them until the
    // item stops.
    m_pItem->m_needsUpdate = 1;
    HudMarkMoved(m_pText);
    HudMarkMoved(m_pBackground);
}

void CHud_Subtitle::SetString(CFStringTableResource* table, unsigned int id)
{
    if (!m_pText)
        return;
    // The table goes first, as the id is an entry in it.
    m_pText->SetStringTable(table);
    m_pText->SetString(id, 0);
}

void CHud_Subtitle::SetString(const char16_t* text)
{
    // A null text leaves the line as it was.
    if (m_pText && text)
        m_pText->SetString(text);
}

void CHud_Subtitle::SetColour(TFColour colour) { HudSetColour(m_pText, colour.red, colour.green, colour.blue, colour.alpha); }

void CHud_Subtitle::SetTimeString(float seconds, int longForm, int hundredths)
{
    // Negative times count as 0. For 75.25 seconds, whole is 75, minutes 1, secs 15 and hundred
    // 25.
    const int whole = std::max(bmFloatToInt(seconds), 0);
    const int minutes = whole / 60;
    const int secs = whole % 60;
    // The 0.0005 lifts a product that float error left just under a whole hundredth; the clamp
    // keeps the result to two digits and turns the negative fraction of a negative time into 0.
    const int hundred = std::clamp(bmFloatToInt((seconds - float(whole)) * 100.0f + 0.0005f), 0, 99);
    // Minutes are left out only below one minute and without longForm: 7.25 gives "07 . 25" or
    // "07", but with longForm "0 : 07 . 25" or "0 : 07". From a minute on they appear regardless,
    // so 75.25 gives "1 : 15 . 25" or "1 : 15".
    if (!longForm && minutes == 0) {
        if (hundredths)
            HudSetText(m_pText, "%02d . %02d", secs, hundred);
        else
            HudSetText(m_pText, "%02d", secs);
    } else if (hundredths) {
        HudSetText(m_pText, "%d : %02d . %02d", minutes, secs, hundred);
    } else {
        HudSetText(m_pText, "%d : %02d", minutes, secs);
    }
}

// ---- bars ------------------------------------------------------------------

void CHud_Bar::Init()
{
    // Taken by class, not by name, so bar items with differently named children can share this
    // code; the lambda's test is what permits the static cast.
    m_pBar = static_cast<CProgressBar*>(
        HudFindChildWhere(m_pItem, [](CFWorldNode* child) { return dynamic_cast<CProgressBar*>(child) != nullptr; }));
    if (m_pBar) {
        m_pBar->Init();
        HudShow(m_pBar, true);
        HudPoll(m_pBar, true);
        m_pBar->SetPercentage(0.0f);
        HudStandAlone(m_pBar, HUDPROPS_COLOUR);
    }
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
    // Climbs until the parent is missing or not an overlay. The item itself is the starting point,
    // so the result is never null.
    m_pTopOverlay = m_pItem;
    while (m_pTopOverlay->fParent && m_pTopOverlay->fParent->fType == FWORLDNODETYPE_OVERLAY)
        m_pTopOverlay = static_cast<CFWorldNodeOverlay*>(m_pTopOverlay->fParent);
}

void CHud_Bar::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    if (m_pBar)
        m_pBar->SetVisible(on);
    // The lambda returns false for each child, so the search never stops early and serves as a
    // loop over the children.
    HudFindChildWhere(m_pItem, [on](CFWorldNode* child) {
        HudShow(child, on);
        return false;
    });
}

void CHud_Bar::UpdateHud()
{
    if (!m_pItem->m_needsUpdate)
        return;
    // The mark goes on the topmost overlay, not on the bar, and is repeated until the item is at
    // rest.
    HudMarkMoved(m_pTopOverlay);
    if (!HudIsMoving(m_pItem))
        m_pItem->m_needsUpdate = 0;
}

void CHud_Bar::UpdateChildren()
{
    m_pItem->m_needsUpdate = 1;
    HudMarkMoved(m_pTopOverlay);
}

// ---- maze lives and power-ups ----------------------------------------------

void CHud_MazeLives::Init()
{
    static const char* const names[3] = {"Hud_MazeHealthLife1", "Hud_MazeHealthLife2", "Hud_MazeHealthLife3"};
    for (int i = 0; i < 3; i++) {
        m_lives[i] = HudChildOverlay(m_pItem, names[i]);
        HudShow(m_lives[i], true);
        HudPoll(m_lives[i], true);
    }
}

void CHud_MazeLives::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    for (CFWorldNodeOverlay* life : m_lives)
        HudShow(life, on);
}

void CHud_MazeLives::UpdateHud()
{
    CMazeManager* const maze = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pMazeManager : nullptr;
    // The clamp keeps the count within the three nodes. With 2 lives, node 0 is hidden and nodes 1
    // and 2 stand at y -20 and 0; with 3 they stand at -20, 0 and 20. The first shown node is thus
    // at -20 whatever the count.
    const int lives = std::clamp(maze ? maze->m_lives : 0, 0, 3);
    float y = -20.0f;
    for (int i = 0; i < 3; i++) {
        const bool shown = i >= 3 - lives;
        HudShow(m_lives[i], shown);
        if (!shown)
            continue;
        HudPlace(m_lives[i], 0.0f, y);
        y += 20.0f;
    }
}

void CHud_MazePower::Init()
{
    static const char* const names[5] = {"Hud_MazePowerFast", "Hud_MazePowerMirror", "Hud_MazePowerReturn",
                                         "Hud_MazePowerFreeze", "Hud_MazePowerNone"};
    for (int i = 0; i < 5; i++) {
        m_icons[i] = HudChildOverlay(m_pItem, names[i]);
        HudShow(m_icons[i], false);
    }
    // Index 4, the icon for no power, is the one shown at first and matches m_currentPower's
    // starting value.
    HudShow(m_icons[4], true);
}

void CHud_MazePower::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    for (CFWorldNodeOverlay* icon : m_icons)
        HudShow(icon, on);
}

// ---- the trade-show timer --------------------------------------------------

void CHud_TradeShowTimer::Init()
{
    m_pText = HudChildOverlay(m_pItem, HUD_TRADESHOWTIMER_TEXT, false);
    HudShow(m_pItem, false);
    HudPlace(m_pText, 180.0f, 200.0f);
}

void CHud_TradeShowTimer::SetVisible(bool on)
{
    HudShow(m_pText, on);
    // The item is polled but not shown, so it stays as Init hid it and only the text appears.
    HudPoll(m_pItem, on);
    HudPoll(m_pText, on);
}

// ---- maze counters ---------------------------------------------------------

void CHud_MazeMundots::Init()
{
    // The first child is taken whatever its name, which lets several counter items use this class.
    m_pText = dynamic_cast<CFWorldNodeOverlay*>(m_pItem->fFirstChild);
    HudEnlarge(m_pText);
    HudSetText(m_pText, "0");
}

void CHud_MazeMundots::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    HudShow(m_pText, on);
}

void CHud_MazeMundots::UpdateHud()
{
    CMazeManager* const maze = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pMazeManager : nullptr;
    HudSetNumber(m_pText, maze ? maze->m_score : 0);
    // From rest, the item grows to 1.2 in 0.125 s, and HudPulseStep then brings it back to 1.0 in
    // another 0.125 s. Once the state is 0 again, the next call starts a new pulse, whether or not
    // the score has changed.
    if (m_pulseState == 0) {
        m_pItem->AlterToScale(HUD_MAZE_PULSE, HUD_MAZE_PULSE, HUD_ZOOM_STEP, 3, 0);
        m_pulseState = 1;
        m_pItem->m_needsUpdate = 1;
        m_pulseTimer = HUD_ZOOM_STEP;
        return;
    }
    m_pulseState = HudPulseStep(m_pItem, m_pulseState, &m_pulseTimer);
}

// ---- the countdown ---------------------------------------------------------

void CHud_Countdown::Init()
{
    m_pText = HudChildOverlay(m_pItem, "Hud_CountdownString", false);
    m_pBackground = HudChildOverlay(m_pItem, "Hud_CountdownBackground", false);
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
}

void CHud_Countdown::SetVisible(bool on)
{
    HudShow(m_pText, on);
    HudShow(m_pBackground, on);
    HudPoll(m_pItem, on);
    // The item only carries its children and is kept hidden, even when they are shown.
    m_pItem->ShowNode(0);
}

void CHud_Countdown::SetTimeString(const char16_t* text)
{
    // m_pText is held as a general overlay, so its kind is tested here; a child that is missing or
    // takes no string, or a null text, changes nothing.
    if (auto* overlay = dynamic_cast<CFWorldNodeStringOverlay*>(m_pText); overlay && text)
        overlay->SetString(text);
}

// ---- the maze hero icon ----------------------------------------------------

void CHud_MazeGulpoIcon::Init() { HudShow(m_pItem, false); }

// Only polling follows `on`. The base's version would show the item, undoing the hiding done in
// Init.
void CHud_MazeGulpoIcon::SetVisible(bool on) { HudPoll(m_pItem, on); }
