// The power-pill quick menu.
#include "FrontEnd/CComponent_QuickMenu.h"

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CButton.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndInput.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bDisplay/bDisplay.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// The pill kinds the hero eats.
enum : int32_t { PILLKIND_CLASSIC = 0, PILLKIND_CHROME = 1, PILLKIND_RIBBON = 3, PILLKIND_STOMP = 4, PILLKIND_ELECTRIC = 5 };

// One pill under its three numberings: the collectible type of the ring's mesh, the kind the hero
// eats and the HUD's slot.
struct SPillChoice {
    int type;
    int32_t kind;
    EPowerPills slot;
};

// A collectible type without a row here, such as the slow pill, is chosen as the classic kind and
// leaves the HUD's item as it was.
constexpr SPillChoice PILL_CHOICES[] = {
    {COLLECTIBLETYPE_CHROMEPILL, PILLKIND_CHROME, POWERPILL_CHROME},
    {COLLECTIBLETYPE_STOMPPILL, PILLKIND_STOMP, POWERPILL_STOMP},
    {COLLECTIBLETYPE_RIBBONPILL, PILLKIND_RIBBON, POWERPILL_RIBBON},
    {COLLECTIBLETYPE_ELECTRICPILL, PILLKIND_ELECTRIC, POWERPILL_ELECTRICITY},
};

CMode_Game* Game() { return CMode_Game::Get(); }

CFrontEnd_Manager* Manager()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

// Null without a level, without a character manager, or when the main character is of another
// class; callers then skip the hero's part.
CPropGulpo* Hero()
{
    CMode_Game* game = Game();
    CCharacterManager* characters = game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCharacterManager() : nullptr;
    return characters ? dynamic_cast<CPropGulpo*>(characters->m_pMainCharacter) : nullptr;
}

}   // namespace

CComponent_QuickMenu::CComponent_QuickMenu(CFWorldNode* rootNode) : CFrontEnd_Component("QuickMenu", rootNode, 1000) {}

CComponent_QuickMenu::~CComponent_QuickMenu()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_QUICKMENU);
}

void CComponent_QuickMenu::Pushed(void* parameter)
{
    m_componentId = FRONTEND_QUICKMENU;
    CFrontEnd_Component::Pushed(parameter);
    CPanel* panel = GetPanel(QUICKMENUPANEL);
    // Without the panel the widget pointers stay null, and the other methods test each one before
    // use.
    if (!panel)
        return;
    m_pRing = FrontEndWidgetAs<CItemRing>(panel->GetWidget(QUICKMENUWIDGET_RING), FRONTENDCLASS_ITEMRING);
    m_pDescription = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetWidget(QUICKMENUWIDGET_DESCRIPTION));
    m_pButtons[0] = FrontEndWidgetAs<CButton>(panel->GetWidget(QUICKMENUWIDGET_LEFT), FRONTENDCLASS_BUTTON);
    m_pButtons[1] = FrontEndWidgetAs<CButton>(panel->GetWidget(QUICKMENUWIDGET_RIGHT), FRONTENDCLASS_BUTTON);
    m_pPillDescription = panel->GetNodeByName("PillDescriptionString 3");
    EnablePanel(QUICKMENUPANEL, false);
}

// After Init nothing is selected: without a selected mesh nothing is chosen.
void CComponent_QuickMenu::SetNewPowerPill(bool apply)
{
    // The item count is tested first, so an empty ring is never asked for its selection.
    const CCollectibleMesh* mesh = m_pRing && m_pRing->GetTotalNumberOfItems() ? m_pRing->GetSelectedOverlay() : nullptr;
    if (!mesh)
        return;
    CMode_Game* game = Game();
    // The default, kept when no row of the table matches the mesh.
    m_chosenKind = PILLKIND_CLASSIC;
    for (const SPillChoice& choice : PILL_CHOICES) {
        if (choice.type != mesh->GetCollectibleType())
            continue;
        m_chosenKind = choice.kind;
        const int count = game && game->m_pCollectiblesManager ? game->m_pCollectiblesManager->m_collected[choice.type] : 0;
        if (game && game->m_pHud)
            game->m_pHud->SetActivePowerPill(choice.slot, uint8_t(count), false);
    }
    // Without `apply` the work ends at the HUD: nothing is eaten and the applied kind stays as it
    // was.
    if (!apply)
        return;
    CPropGulpo* hero = Hero();
    // The kind applied last with its pill still running only refreshes the HUD.
    if (hero && hero->m_pillType != -1 && m_chosenKind == m_appliedKind)
        return;
    // Reached for a new kind, or for the same one once its pill has run out. With chrome applied
    // (kind 1) and m_pillType not -1, choosing chrome again has already returned; with m_pillType
    // at -1 it is eaten anew.
    FrontEndPlaySound(m_soundSelect, 255, 0);
    if (hero)
        hero->EatPill(m_chosenKind);
    // Kept for the next choice, which compares against it to tell a repeat from a change.
    m_appliedKind = m_chosenKind;
}

// Called on opening and after each turn, the points where the text could fall behind the ring's
// selection.
void CComponent_QuickMenu::UpdateDescription()
{
    const CCollectibleMesh* mesh = m_pRing ? m_pRing->GetSelectedOverlay() : nullptr;
    if (mesh && m_pDescription && m_pDescription->fStringTable)
        m_pDescription->SetString(m_pDescription->fStringTable->FindStringByCRC(mesh->GetDescriptionCRC(), 0));
}

void CComponent_QuickMenu::Start()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->LoadSettings(FRONTEND_QUICKMENU);
    if (GetPanel(QUICKMENUPANEL))
        EnablePanel(QUICKMENUPANEL, true);
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 0x10000000);
    SetPollFlags(0xd0000000, 0xd0000000);
    // Comes after the three flag calls, so that the mode stack works from the new values at once.
    CFModeStack::ForceUpdateFlags();
    if (m_pSelectionSet)
        m_pSelectionSet->SetActive(false);
    m_state = QUICKMENU_FADINGIN;
    m_fadeTimer = QUICKMENU_FADE_SECONDS;
    UpdateDescription();
    // Update closes on a release of "Triangle", so one still held while the menu opens must not
    // shut it again.
    BlockInputChannelUntilZero(CONTROL_TRIANGLE);
    if (m_pPillDescription)
        m_pPillDescription->ShowNode(0);
    // Holds until the first Update of the fade works out the alpha from the timer.
    if (m_pRing)
        m_pRing->SetRingAlpha(QUICKMENU_START_ALPHA);
}

// The steps run in order within one frame: a choice goes before turns and "Triangle", and a close
// asked for in step 1 or 2 is carried out by step 4 of the same call.
void CComponent_QuickMenu::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    const auto released = [this](int channel) { return (m_channelState[channel] & FRONTENDCHANNEL_RELEASED) != 0; };
    // 1. A choice.
    if (released(CONTROL_CIRCLE) || released(CONTROL_CROSS)) {
        // Not tied to the idle state, so a choice also works during the fade; the closing state
        // then cuts the fade short.
        SetNewPowerPill(true);
        m_state = QUICKMENU_CLOSING;
    } else {
        // 2. Turns, and "Triangle" closes unchanged.
        bool pulse = false;
        const int32_t x = m_pControllers ? FrontEndChannelValue(m_pControllers, CONTROL_X1, &pulse) : 0;
        // One step per pulse, and only once the fade has ended. A ring of one item has nowhere to
        // turn, so its buttons do not light either.
        if (pulse && x != 0 && m_pRing && m_pRing->GetTotalNumberOfItems() > 1 && m_state == QUICKMENU_IDLE) {
            if (x < 0) {
                m_pRing->RotateLeft(1);
                if (m_pButtons[0])
                    m_pButtons[0]->SetState(BUTTON_PRESSED);
            } else {
                m_pRing->RotateRight(1);
                if (m_pButtons[1])
                    m_pButtons[1]->SetState(BUTTON_PRESSED);
            }
            UpdateDescription();
        }
        if (released(CONTROL_TRIANGLE)) {
            FrontEndPlaySound(m_soundBack, 255, 0);
            m_state = QUICKMENU_CLOSING;
            BlockInputChannelUntilZero(CONTROL_TRIANGLE);
        }
    }
    // 3. The fade in.
    if (m_state == QUICKMENU_FADINGIN) {
        // A time scale of zero or less is replaced by 1; otherwise the timer would stand still, or
        // grow, and the menu would never reach idle.
        const float scale = feSystem && feSystem->fTimeScale > 0.0f ? feSystem->fTimeScale : 1.0f;
        m_fadeTimer -= CFSystem::deltaTSeconds * scale;
        // The factor 4 is one over the fade's 0.25 seconds: a timer of 0.25 gives 0, 0.125 gives
        // 0.5 and 0 gives 1. Changing QUICKMENU_FADE_SECONDS means changing the factor too.
        if (m_pRing)
            m_pRing->SetRingAlpha(1.0f - 4.0f * m_fadeTimer);
        if (m_fadeTimer <= 0.0f)
            m_state = QUICKMENU_IDLE;
    }
    // 4. Closing.
    if (m_state == QUICKMENU_CLOSING) {
        // Left before the panel is closed, so the closing runs once.
        m_state = QUICKMENU_IDLE;
        if (CFrontEnd_Manager* manager = Manager()) {
            manager->SaveSettings(FRONTEND_QUICKMENU);
            manager->ClosePanel(FRONTEND_QUICKMENU);
        }
        // These are the buttons the menu acts on. Held back until let go, the press that closed it
        // does not act again.
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        BlockInputChannelUntilZero(CONTROL_TRIANGLE);
        BlockInputChannelUntilZero(CONTROL_CROSS);
    }
}

void CComponent_QuickMenu::Stop()
{
    if (GetPanel(QUICKMENUPANEL))
        EnablePanel(QUICKMENUPANEL, false);
}

void CComponent_QuickMenu::Render()
{
    // Has to come before the mode draws; the ring would otherwise be tested against the depth the
    // scene left behind.
    bdClear(0, 0, 0, 0, 1.0f, 0, 16);
    CFMode::Render();
}
