/*
 * Slides the game's HUD items on and off the screen. Pushed walks the panels and binds one
 * controller per item type to a record; the show, hide and mode calls mostly just set a record's
 * state, and UpdateHudPositions turns these requests into node moves and timers each frame. A mode
 * marks its panels with m_hudSelected, and a panel it drops stays enabled until the items of the
 * dropped panels have slid out. Items must be bound by Pushed before ShowItem or Refresh can act
 * on them.
 */
#include "FrontEnd/CComponent_Hud.h"

#include <algorithm>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CHud_HealthLives.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// The bits of both poll masks below together: 0x80000000 | 0x50000000.
constexpr uint32_t HUD_OPAQUE_CLEARED = 0xd0000000;
constexpr uint32_t HUD_POLL_UPDATE = 0x80000000;
constexpr uint32_t HUD_POLL_ACTIVE = 0x50000000;
// Activate wants both this class number and a successful cast to CPropGulpo before it reads the
// current character's pill.
constexpr int32_t HUD_HERO_CLASS = 204;
constexpr int8_t HUD_SLIDEIN_CURVE = 1;
constexpr int8_t HUD_SLIDEOUT_CURVE = 2;
// The panels Pushed binds outside the museum, after 12 and 31.
constexpr int32_t HUD_GAME_PANELS[] = {HUDPANEL_MINIGAME, HUDPANEL_BOSS,      HUDPANEL_ROBOTRIVAL,
                                       HUDPANEL_MAZE,     HUDPANEL_PINKGHOST, HUDPANEL_ORANGEGHOST};

CFrontEnd_Manager* HudManager()
{
    return CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pFrontEndManager : nullptr;
}

// True when at least one of the given bits is set, so Activate can test the museum and the maze in
// one call; false without a root mode.
bool HudGameFlag(uint32_t flag) { return CMode_Game::m_pModeGame && (CMode_Game::m_pModeGame->m_gameFlags & flag); }

// The level world's character manager, or null.
CCharacterManager* HudCharacters()
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    return game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCharacterManager() : nullptr;
}

// The level's hero, or null.
CPropGulpo* HudHero()
{
    CCharacterManager* const characters = HudCharacters();
    // The cast gives null for a main character of another class, and HudPillHeld then reports the
    // pill as held.
    return characters ? dynamic_cast<CPropGulpo*>(characters->m_pMainCharacter) : nullptr;
}

// A pill runs, or there is no hero to ask: the pill item's stay is frozen and it is not slid out.
bool HudPillHeld()
{
    CPropGulpo* const hero = HudHero();
    return !hero || hero->m_pillType != -1;
}

// The controller made for an item type, or null for a type without one.
CHudBase* HudMakeController(int type, CHudItem* item)
{
    // The caller owns the result: InitPanel puts it in the record of the type, and the destructor
    // deletes it. For a type that gives null, InitPanel leaves the records alone but still enables
    // the node and puts it at its start position.
    switch (type) {
    case HUDITEM_MUNDOTS: return new ("File", 0, BALLOC_GAME) CHud_Mundots(item);
    case HUDITEM_HEALTHLIVES: return new ("File", 0, BALLOC_GAME) CHud_HealthLives(item);
    case HUDITEM_SMOOTHIES: return new ("File", 0, BALLOC_GAME) CHud_Smoothies(item);
    case HUDITEM_VEXLOCOINS: return new ("File", 0, BALLOC_GAME) CHud_VexloCoins(item);
    case HUDITEM_KEYDOOR: return new ("File", 0, BALLOC_GAME) CHud_KeyDoor(item);
    case HUDITEM_POWERPILL: return new ("File", 0, BALLOC_GAME) CHud_PowerPill(item);
    case HUDITEM_SUBTITLE:
    case HUDITEM_TIME:
    case HUDITEM_SCORE:
    case HUDITEM_TIME2:
    case HUDITEM_SCORE2: return new ("File", 0, BALLOC_GAME) CHud_Subtitle(item);
    case HUDITEM_MEKKOHEALTH:
    case HUDITEM_MEKKOTEMP:
    case HUDITEM_GHOSTHEALTH:
    case HUDITEM_GHOSTENERGY:
    case HUDITEM_BOSSHEALTH: return new ("File", 0, BALLOC_GAME) CHud_Bar(item);
    case HUDITEM_MAZELIVES: return new ("File", 0, BALLOC_GAME) CHud_MazeLives(item);
    case HUDITEM_MAZEPOWER: return new ("File", 0, BALLOC_GAME) CHud_MazePower(item);
    case HUDITEM_TRADESHOWTIMER: return new ("File", 0, BALLOC_GAME) CHud_TradeShowTimer(item);
    case HUDITEM_MAZECOUNTER:
    case HUDITEM_MAZESCORE:
    case HUDITEM_MAZECOUNTER2:
    case HUDITEM_MAZECOUNTER3: return new ("File", 0, BALLOC_GAME) CHud_MazeMundots(item);
    case HUDITEM_CHAT: return new ("File", 0, BALLOC_GAME) CHud_Vudor(item);
    case HUDITEM_FRUIT: return new ("File", 0, BALLOC_GAME) CHud_Fruit(item);
    case HUDITEM_COUNTDOWN: return new ("File", 0, BALLOC_GAME) CHud_Countdown(item);
    case HUDITEM_MOXA: return new ("File", 0, BALLOC_GAME) CHud_Moxa(item);
    case HUDITEM_DORRAN: return new ("File", 0, BALLOC_GAME) CHud_Dorran(item);
    case HUDITEM_MOXAENERGY: return new ("File", 0, BALLOC_GAME) CHud_MoxaEnergy(item);
    case HUDITEM_DORRANENERGY: return new ("File", 0, BALLOC_GAME) CHud_DorranEnergy(item);
    case HUDITEM_MAZEGULPOICON: return new ("File", 0, BALLOC_GAME) CHud_MazeGulpoIcon(item);
    default: return nullptr;
    }
}

}   // namespace

CComponent_Hud::CComponent_Hud(CFWorldNode* rootNode) : CFrontEnd_Component("HUD", rootNode, 2000)
{
    m_componentId = FRONTEND_HUD;
    // Each record starts off, without a controller and with autoVisible set, so StartSlideIn shows
    // the controller and the end of the slide out hides it.
    for (int i = 0; i < HUDITEM_COUNT; i++)
        m_items[i] = {nullptr, 0.0f, 0.0f, HUD_STAY_TIME, HUDSLIDE_OFF, 0.0f, 0.0f, 1};
    // With autoVisible cleared, sliding these two in or out leaves their visibility alone; it has
    // to be set through SetItemVisible.
    m_items[HUDITEM_KEYDOOR].autoVisible = 0;
    m_items[HUDITEM_TRADESHOWTIMER].autoVisible = 0;
}

CComponent_Hud::~CComponent_Hud()
{
    // The root mode may already be gone at this point, and there is then no manager to leave.
    if (CFrontEnd_Manager* manager = HudManager())
        manager->RemoveComponent(FRONTEND_HUD);
    for (SHudItemRecord& record : m_items) {
        delete record.controller;
        record.controller = nullptr;
    }
    // The flying copies stay in the world when the HUD goes first (the game's
    // shutdown ends the HUD before the menus' world): they must no longer
    // clear its records as they go.
    auto forget = [](auto*& node) {
        // The watcher is cleared only while it still points at this very slot, so a node that has
        // since been given another watcher keeps it. The cast is needed because the slots hold
        // pointers to different node classes.
        if (node && node->fWatcher == reinterpret_cast<CFWorldNode**>(&node))
            node->fWatcher = nullptr;
    };
    for (SHudMovingTexture& record : m_movingTextures)
        forget(record.node);
    for (SHudMovingString& record : m_movingStrings)
        forget(record.node);
    for (SHudMovingMesh* slots : {m_queueSlots, m_flightSlots})
        for (int i = 0; i < HUD_MESH_SLOTS; i++)
            forget(slots[i].node);
}

void CComponent_Hud::Pushed(void* parameter)
{
    m_componentId = FRONTEND_HUD;
    CFrontEnd_Component::Pushed(parameter);
    m_pMainPanel = GetPanel(HUDPANEL_MAIN);
    // In the museum neither the widescreen bars nor the game panels further down are looked up;
    // only the main and the always panel are bound.
    if (m_pMainPanel && !HudGameFlag(GAMEFLAG_MUSEUM)) {
        m_pBarTop = dynamic_cast<CFWorldNodeOverlay*>(m_pMainPanel->GetNodeByName("Widescreen_Top"));
        m_pBarBottom = dynamic_cast<CFWorldNodeOverlay*>(m_pMainPanel->GetNodeByName("Widescreen_Bottom"));
        for (CFWorldNodeOverlay* bar : {m_pBarTop, m_pBarBottom}) {
            HudShow(bar, true);
            HudPoll(bar, true);
            HudSetColour(bar, 0, 0, 0, 2);
        }
    }
    if (CPanel* main = GetPanel(HUDPANEL_MAIN)) {
        InitPanel(main);
        // Selected from the start, so ShowItem and Activate accept this panel's items before a
        // mode has been set. The game panels below are bound but not marked; SetActivePanels does
        // that.
        main->m_hudSelected = 1;
    }
    if (CPanel* always = GetPanel(HUDPANEL_ALWAYS)) {
        InitPanel(always);
        always->m_hudSelected = 1;
    }
    if (!HudGameFlag(GAMEFLAG_MUSEUM))
        for (int32_t id : HUD_GAME_PANELS)
            if (CPanel* panel = GetPanel(id))
                InitPanel(panel);
    m_pCurrentCountdown = nullptr;
    PushedPopups();
}

void CComponent_Hud::Update()
{
    CFrontEnd_Component::Update();
    UpdatePopupsBeforeSlides();
    // A slide requested in the popup step before this starts in the same frame; one requested in
    // the step after it waits for the next frame.
    UpdateHudPositions();
    UpdatePopupsAfterSlides();
}

void CComponent_Hud::Render()
{
    // Only drawing depends on this flag. Update does not test it, so the slides that Deactivate
    // requests run to their end while nothing is drawn here.
    if (m_renderEnabled)
        CFMode::Render();
}

void CComponent_Hud::Start()
{
    SetOpaqueFlags(0, HUD_OPAQUE_CLEARED);
    SetPollFlags(HUD_POLL_UPDATE, HUD_POLL_UPDATE);
    CFModeStack::ForceUpdateFlags();
    EnablePanel(HUDPANEL_MAIN, true);
    EnablePanel(HUDPANEL_ALWAYS, true);
    m_renderEnabled = 1;
}

// The always panel stays enabled and the records keep their states.
void CComponent_Hud::Stop() { EnablePanel(HUDPANEL_MAIN, false); }

SHudItemRecord* CComponent_Hud::Bound(int item)
{
    // Null covers both a number out of range and a type no item was bound for, so callers need a
    // single check.
    if (item < 0 || item >= HUDITEM_COUNT || !m_items[item].controller)
        return nullptr;
    return &m_items[item];
}

CPanel* CComponent_Hud::PanelOf(int item) const
{
    if (item < 0 || item >= HUDITEM_COUNT || !m_items[item].controller)
        return nullptr;
    // Only the direct parent counts. An item placed under another kind of node gives null, so
    // ShowItem, Activate and the calls for a whole panel pass it over.
    CFWorldNode* const parent = m_items[item].controller->m_pItem->fParent;
    return FrontEndClassOf(parent) == FRONTENDCLASS_PANEL ? static_cast<CPanel*>(parent) : nullptr;
}

// ---- binding ---------------------------------------------------------------

void CComponent_Hud::InitPanel(CFWorldNode* panel)
{
    // The callback returns false for each child, so the search does not end at the first item and
    // the whole panel gets bound.
    HudFindChildWhere(panel, [this](CFWorldNode* child) {
        auto* item = FrontEndWidgetAs<CHudItem>(child, FRONTENDCLASS_HUDITEM);
        if (item) {
            float start[2];
            item->GetStartPos(&start);
            item->m_needsUpdate = 0;
            const int type = item->GetType();
            CHudBase* const controller = HudMakeController(type, item);
            if (controller) {
                SHudItemRecord& record = m_items[type];
                // A second item of a type already bound takes the record; the
                // first one's controller goes, and its node stays as it was bound.
                delete record.controller;
                record.controller = controller;
                if (auto* fruit = dynamic_cast<CHud_Fruit*>(controller)) {
                    const float position[2] = {item->fProperties[FOVERLAYPROP_X].value,
                                               item->fProperties[FOVERLAYPROP_Y].value};
                    // The fruit controller is given the position and the slide time because
                    // Activate and Deactivate drive it through ActivateAll and DeactivateAll
                    // instead of the record's states.
                    fruit->Init(position, HUD_SLIDE_TIME);
                    record.autoVisible = 0;
                } else {
                    controller->Init();
                }
                // Must be read before AlterToPosition below moves the node to its start position.
                // Read afterwards, the on-screen and start positions would be the same and the
                // item would slide nowhere.
                record.onScreenX = item->fProperties[FOVERLAYPROP_X].value;
                record.onScreenY = item->fProperties[FOVERLAYPROP_Y].value;
                controller->SetVisible(false);
                // ShowItem keeps the longer of the stored and the requested time, so 0 lets a
                // request count exactly: asked for 2, the chat stays 2. The end of a slide out
                // then sets HUD_STAY_TIME for these as for the others.
                record.stayTime = type == HUDITEM_SUBTITLE || type == HUDITEM_CHAT ? 0.0f : HUD_STAY_TIME;
            }
            item->EnableNode(1);
            item->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
            item->AlterToPosition(start[0], start[1], 0.0f, 0, 0);
        }
        return false;
    });
}

// ---- item control ----------------------------------------------------------

void CComponent_Hud::StartSlideIn(int item)
{
    if (item < 0 || item >= HUDITEM_COUNT)
        return;
    SHudItemRecord& record = m_items[item];
    // Set even without a controller. UpdateHudPositions skips such a record, so the request waits
    // and would be taken up once an item of this type is bound.
    record.state = HUDSLIDE_INREQUESTED;
    if (!record.controller)
        return;
    CHudItem* const node = record.controller->m_pItem;
    // UpdateHudPositions hides and disables the selected panels when nothing on them is showing,
    // so the panel has to be brought back before its item can be seen.
    if (CFWorldNode* panel = node->fParent) {
        panel->ShowNode(1);
        panel->EnableNode(1);
    }
    if (record.autoVisible)
        record.controller->SetVisible(true);
    HudPoll(node, true);
}

void CComponent_Hud::Refresh(int item, bool silent)
{
    SHudItemRecord* const record = Bound(item);
    if (!record)
        return;
    // Unlike ShowItem, this does not ask whether the panel is selected and leaves the stay time as
    // it is. A silent refresh only restarts the stay of an item and never brings one in.
    if (!silent && record->state != HUDSLIDE_INREQUESTED && record->state != HUDSLIDE_SLIDINGIN &&
        record->state != HUDSLIDE_ON)
        StartSlideIn(item);
    record->shownTime = 0.0f;
}

void CComponent_Hud::ShowItem(int item, float time)
{
    SHudItemRecord* const record = Bound(item);
    CPanel* const panel = PanelOf(item);
    if (!record || !panel || !panel->m_hudSelected)
        return;
    // An item already coming in or on is not requested again, which would restart its slide; it
    // only has its stay restarted below.
    if (record->state == HUDSLIDE_OFF || record->state == HUDSLIDE_OUTREQUESTED || record->state == HUDSLIDE_SLIDINGOUT)
        StartSlideIn(item);
    record->shownTime = 0.0f;
    // A request can lengthen the stay but not cut it: with 3 stored, a time of 5 gives 5, and a
    // later call with 1 leaves 5.
    record->stayTime = std::max(record->stayTime, time);
}

void CComponent_Hud::HideItem(int item)
{
    if (item < 0 || item >= HUDITEM_COUNT)
        return;
    SHudItemRecord& record = m_items[item];
    // Relies on the enumerators for requested, sliding in and on being consecutive. An item that
    // is off or already leaving is left alone, so its slide out does not start over.
    if (record.state >= HUDSLIDE_INREQUESTED && record.state <= HUDSLIDE_ON)
        record.state = HUDSLIDE_OUTREQUESTED;
}

void CComponent_Hud::SetItemVisible(int item, int on)
{
    if (SHudItemRecord* record = Bound(item))
        record->controller->SetVisible(on != 0);
}

// Takes an item number, not a panel's.
void CComponent_Hud::SetHudPanelVisible(int item, bool on) { SetItemVisible(item, on); }

void CComponent_Hud::SetTimeToStayActive(int item, float time)
{
    if (item >= 0 && item < HUDITEM_COUNT)
        m_items[item].stayTime = time;
}

float CComponent_Hud::GetRemainingActiveTime(int item) const
{
    // The whole stay time as set; the time already shown is not taken off.
    return item >= 0 && item < HUDITEM_COUNT ? m_items[item].stayTime : 0.0f;
}

void CComponent_Hud::ShowPanelItems(int panel, float time)
{
    // ShowItem still refuses items of an unselected panel, so SetActivePanels sets m_hudSelected
    // before it calls this.
    for (int i = 0; i < HUDITEM_COUNT; i++)
        if (CPanel* p = PanelOf(i); p && p->GetID() == panel)
            ShowItem(i, time);
}

void CComponent_Hud::HidePanelItems(int panel)
{
    for (int i = 0; i < HUDITEM_COUNT; i++)
        if (CPanel* p = PanelOf(i); p && p->GetID() == panel)
            HideItem(i);
}

void CComponent_Hud::Activate(bool snap)
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    // While a cutscene runs, a request to show the HUD takes it away instead, chat included.
    if (game && game->m_pCutsceneManager && game->m_pCutsceneManager->IsRunning()) {
        Deactivate(false, true);
        return;
    }
    if (HudGameFlag(GAMEFLAG_MUSEUM | GAMEFLAG_MAZE3D))
        return;
    CCharacterManager* const characters = HudCharacters();
    CPropCharacter* const current = characters ? characters->m_pCurrentCharacter : nullptr;
    CPropGulpo* const hero = HudHero();
    const bool pillRunning = hero && hero->m_pillType != -1 && !hero->IsDead();
    const bool chatOn = m_items[HUDITEM_CHAT].state == HUDSLIDE_ON;
    for (int i = 0; i < HUDITEM_COUNT; i++) {
        SHudItemRecord& record = m_items[i];
        if (!record.controller)
            continue;
        CHudItem* const node = record.controller->m_pItem;
        if (i == HUDITEM_POWERPILL && current) {
            auto* gulpo = dynamic_cast<CPropGulpo*>(current);
            const bool heroClass = FrontEndClassOf(current) == HUD_HERO_CLASS && gulpo;
            // The pill item is put back at its start position at once, without a slide, when the
            // current character is not the hero or his pill type is -1 or 0. Testing heroClass
            // first keeps a null gulpo from being read.
            if (heroClass ? gulpo->m_pillType == -1 || gulpo->m_pillType == 0 : true) {
                float start[2];
                node->GetStartPos(&start);
                node->AlterToPosition(start[0], start[1], 0.0f, 0, 0);
                record.state = HUDSLIDE_OFF;
                continue;
            }
        }
        if (i == HUDITEM_COUNTDOWN && !m_countdownActive)
            continue;
        // These two are left to their own requests and are not brought in with the rest.
        if (i == HUDITEM_SUBTITLE || i == HUDITEM_CHAT)
            continue;
        CPanel* const panel = PanelOf(i);
        if (!panel || !panel->m_hudSelected)
            continue;
        if (snap) {
            if ((i == HUDITEM_HEALTHLIVES && chatOn) || i == HUDITEM_FRUIT)
                continue;
            if (i == HUDITEM_POWERPILL && !pillRunning)
                continue;
            node->AlterToPosition(record.onScreenX, record.onScreenY, 0.0f, 0, 0);
            record.controller->UpdateChildren();
            // Called for what it does besides the state: showing the panel and the controller and
            // turning on polling. The state must be overwritten after it, or the next update would
            // start a slide for an item already in place.
            StartSlideIn(i);
            record.state = HUDSLIDE_ON;
            record.shownTime = 0.0f;
            continue;
        }
        // The chat keeps the health and lives item and the fruit away while it is fully on.
        if ((i == HUDITEM_HEALTHLIVES || i == HUDITEM_FRUIT) && chatOn)
            continue;
        if (i == HUDITEM_FRUIT) {
            // The cast holds because HudMakeController makes a CHud_Fruit for this type and
            // nothing else.
            static_cast<CHud_Fruit*>(record.controller)->ActivateAll();
            continue;
        }
        if (record.state == HUDSLIDE_SLIDINGIN || record.state == HUDSLIDE_ON)
            continue;
        if (i == HUDITEM_POWERPILL && !pillRunning)
            continue;
        StartSlideIn(i);
        record.shownTime = 0.0f;
    }
    m_renderEnabled = 1;
    SetPollFlags(HUD_POLL_ACTIVE, HUD_POLL_ACTIVE);
}

void CComponent_Hud::Deactivate(bool pillAndFruitOnly, bool includeChat)
{
    for (int i = 0; i < HUDITEM_COUNT; i++) {
        SHudItemRecord& record = m_items[i];
        if (!record.controller || (i == HUDITEM_CHAT && !includeChat))
            continue;
        if (i == HUDITEM_FRUIT) {
            static_cast<CHud_Fruit*>(record.controller)->DeactivateAll();
            continue;
        }
        // The pill item leaves unless a pill is held, whatever the first argument says; the others
        // leave only when that argument is false. So Deactivate(true, false) with no pill running
        // sends out the pill item and the fruit and leaves the rest.
        if (i == HUDITEM_POWERPILL ? HudPillHeld() : pillAndFruitOnly)
            continue;
        // An item that is off must stay off, or it would run a slide out from its start position
        // and count as showing meanwhile.
        if (record.state != HUDSLIDE_OFF && record.state != HUDSLIDE_SLIDINGOUT)
            record.state = HUDSLIDE_OUTREQUESTED;
    }
    m_renderEnabled = 0;
}

void CComponent_Hud::Reset()
{
    ResetCombo();
    // Stopped while the pointer is still at hand, before SetCountdownActive is given null.
    if (m_pCurrentCountdown)
        m_pCurrentCountdown->StopCountdown();
    SetCountdownActive(nullptr, 0);
    if (m_barState == 0 || m_barState == 1)
        EnableWidescreenBars(false);
}

// ---- the slide machine -----------------------------------------------------

void CComponent_Hud::UpdateHudPositions()
{
    const float dt = HudUnscaledFrameTime();
    // Whether items of selected panels, and items of other panels or of none, are still showing.
    // The panel work after the loop depends on both.
    bool onSelected = false, onUnselected = false;
    for (int i = 0; i < HUDITEM_COUNT; i++) {
        SHudItemRecord& record = m_items[i];
        CHudBase* const controller = record.controller;
        if (!controller)
            continue;
        CHudItem* const node = controller->m_pItem;
        if (node->m_needsUpdate)
            controller->UpdateHud();
        // Tested before the switch, so an item that ends its slide out in this frame still counts,
        // and its panel is switched off a frame later at the earliest.
        if (record.state != HUDSLIDE_OFF) {
            CPanel* const panel = PanelOf(i);
            (panel && panel->m_hudSelected ? onSelected : onUnselected) = true;
        }
        switch (record.state) {
        case HUDSLIDE_INREQUESTED:
            node->AlterToPosition(record.onScreenX, record.onScreenY, HUD_SLIDE_TIME, HUD_SLIDEIN_CURVE, 0);
            controller->UpdateChildren();
            // Each slide counts its full time from here. An item hidden halfway in still gets the
            // whole HUD_SLIDE_TIME for its way out.
            record.slideElapsed = 0.0f;
            record.state = HUDSLIDE_SLIDINGIN;
            break;
        case HUDSLIDE_SLIDINGIN:
            record.slideElapsed += dt;
            controller->UpdateChildren();
            if (record.slideElapsed >= HUD_SLIDE_TIME) {
                record.state = HUDSLIDE_ON;
                // The stay counts from arrival, so time spent sliding is not taken from it.
                record.slideElapsed = record.shownTime = 0.0f;
            }
            break;
        case HUDSLIDE_ON:
            // The pill item's clock stands still while a pill is held, so it cannot run out before
            // the pill does.
            if (!(i == HUDITEM_POWERPILL && HudPillHeld()))
                record.shownTime += dt;
            // With a stay of 2 and frames of 0.25, the item is sent out on the eighth frame after
            // its arrival. The slide itself starts one update later, when the request is read.
            if (record.shownTime >= record.stayTime) {
                record.state = HUDSLIDE_OUTREQUESTED;
                record.slideElapsed = record.shownTime = 0.0f;
            }
            break;
        case HUDSLIDE_OUTREQUESTED: {
            float start[2];
            node->GetStartPos(&start);
            node->AlterToPosition(start[0], start[1], HUD_SLIDE_TIME, HUD_SLIDEOUT_CURVE, 0);
            record.slideElapsed = 0.0f;
            controller->UpdateChildren();
            record.state = HUDSLIDE_SLIDINGOUT;
            break;
        }
        case HUDSLIDE_SLIDINGOUT:
            record.slideElapsed += dt;
            controller->UpdateChildren();
            if (record.slideElapsed >= HUD_SLIDE_TIME) {
                record.state = HUDSLIDE_OFF;
                record.slideElapsed = 0.0f;
                // A longer stay, HUD_STAY_FOREVER included, holds for one showing only.
                record.stayTime = HUD_STAY_TIME;
                if (record.autoVisible)
                    controller->SetVisible(false);
            }
            break;
        default:
            // Reached when the record is off. The fruit runs its own slides, so its record says
            // nothing about what is on screen; counting it as showing keeps the selected panels
            // from being hidden.
            if (i == HUDITEM_FRUIT)
                onSelected = true;
            break;
        }
        const bool sliding = record.state == HUDSLIDE_SLIDINGIN || record.state == HUDSLIDE_SLIDINGOUT;
        if (i == HUDITEM_SMOOTHIES && sliding)
            controller->UpdateHud();
    }
    // Updated every frame, whatever its state or m_needsUpdate.
    if (m_items[HUDITEM_KEYDOOR].controller)
        m_items[HUDITEM_KEYDOOR].controller->UpdateHud();
    // Panels dropped by SetActivePanels are disabled only when no item outside the selected panels
    // is showing, so their slides out are seen to the end. Clearing the flag makes this happen
    // once per change.
    if (!onUnselected && m_panelsChanged) {
        m_panelsChanged = 0;
        for (int p = 0; p < m_panelCount; p++)
            if (m_panels[p]->GetID() != HUDPANEL_ALWAYS && !m_panels[p]->m_hudSelected)
                EnablePanel(m_panels[p]->GetID(), false);
    }
    if (!onSelected)
        for (int p = 0; p < m_panelCount; p++)
            if (m_panels[p]->GetID() != HUDPANEL_ALWAYS && m_panels[p]->m_hudSelected) {
                // The panel is hidden but stays selected, so a later ShowItem is accepted and
                // StartSlideIn shows the panel again.
                m_panels[p]->ShowNode(0);
                m_panels[p]->EnableNode(0);
            }
}

// ---- modes -----------------------------------------------------------------

void CComponent_Hud::SetActivePanels(int a, int b, int showA, int showB)
{
    EnablePanel(a, true);
    EnablePanel(b, true);
    EnablePanel(HUDPANEL_ALWAYS, true);
    for (int p = 0; p < m_panelCount; p++) {
        CPanel* const panel = m_panels[p];
        const int id = panel->GetID();
        if (id == a || id == b) {
            panel->m_hudSelected = 1;
            // Without the show argument the panel is only selected: its items may come in when
            // asked for but are not requested here.
            if (id == a ? showA : showB)
                ShowPanelItems(id, HUD_STAY_FOREVER);
        } else if (id != HUDPANEL_ALWAYS) {
            // The items start leaving while the panel is still enabled. With the mark cleared
            // below, ShowItem refuses to bring them back during the slide.
            HidePanelItems(id);
            panel->m_hudSelected = 0;
        }
    }
    m_panelsChanged = 1;
}

void CComponent_Hud::SetMainMode() { SetActivePanels(HUDPANEL_MAIN, HUDPANEL_SECOND, 0, 0); }

void CComponent_Hud::SetBossMode()
{
    SetHudPanelVisible(HUDITEM_BOSSHEALTH, true);
    SetActivePanels(HUDPANEL_MAIN, HUDPANEL_BOSS, 0, 1);
}

void CComponent_Hud::SetMekkoMode()
{
    SetHudPanelVisible(HUDITEM_MEKKOHEALTH, true);
    SetHudPanelVisible(HUDITEM_MEKKOTEMP, true);
    SetActivePanels(HUDPANEL_ROBOTRIVAL, HUDPANEL_SECOND, 0, 0);
}

void CComponent_Hud::SetGhostMode(EGhostHudModes mode)
{
    // Stored for every mode, but a value other than 0, 1 or 2 changes no panel.
    m_ghostMode = mode;
    if (mode == 0) {
        SetHudPanelVisible(HUDITEM_GHOSTENERGY, true);
        SetHudPanelVisible(HUDITEM_GHOSTHEALTH, true);
        SetActivePanels(HUDPANEL_GHOST, HUDPANEL_SECOND, 0, 0);
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    const int health = mode == 1 ? HUDITEM_MOXA : HUDITEM_DORRAN;
    const int energy = mode == 1 ? HUDITEM_MOXAENERGY : HUDITEM_DORRANENERGY;
    SetHudPanelVisible(health, true);
    SetHudPanelVisible(energy, true);
    SetActivePanels(mode == 1 ? HUDPANEL_PINKGHOST : HUDPANEL_ORANGEGHOST, HUDPANEL_SECOND, 0, 0);
    // SetActivePanels was told not to show the panel's items, so these two are requested directly.
    // Their stay time is not touched, so they leave again after it, unlike items shown with
    // HUD_STAY_FOREVER.
    StartSlideIn(health);
    StartSlideIn(energy);
}

void CComponent_Hud::SetMiniGameMode(EPSEMiniGames game)
{
    if (game == 0) {
        for (int item : {HUDITEM_MEKKOHEALTH, HUDITEM_MEKKOTEMP, HUDITEM_SCORE, HUDITEM_TIME})
            SetHudPanelVisible(item, true);
        // The first panel's items come in and stay; the second panel is only selected.
        SetActivePanels(HUDPANEL_MINIGAME, HUDPANEL_ROBOTRIVAL, 1, 0);
        return;
    }
    if (game != 1)
        return;
    // Requested by hand because ShowItem refuses items of a panel not yet selected, and the
    // selection is made only by the SetActivePanels call below.
    for (int item : {HUDITEM_MAZESCORE, HUDITEM_MAZELIVES}) {
        StartSlideIn(item);
        m_items[item].shownTime = 0.0f;
        m_items[item].stayTime = HUD_STAY_FOREVER;
    }
    SetActivePanels(HUDPANEL_MAZE, HUDPANEL_MAIN, 0, 0);
}
