/*
 * Gives a front-end screen its shared behaviour. Once pushed, the screen collects the panel
 * children of its marker node, asks the manager for a settings block sized from them, and hashes
 * its sound names. After that it shows, locks, saves and restores by walking that panel array, and
 * hands the panels its selection set when it changes their active state. CleanUp drops the array,
 * the hint pointers and the set, so that what runs after it finds no node left to touch.
 */
#include "FrontEnd/CFrontEnd_Component.h"

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSoundContext.h"

namespace {

constexpr uint32_t SCREEN_POLL_WORLD = 0x01000000;
constexpr uint32_t SCREEN_POLL_CLEARED = 0xFE000000;
constexpr uint32_t SCREEN_OPAQUE_INPUT = 0x80000000;
constexpr uint32_t SCREEN_POLL_KEPT = 0xFFFFFFFC;   // Pushed clears every poll flag but the two lowest

CFrontEnd_Manager* Manager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

}   // namespace

CFrontEnd_Component::CFrontEnd_Component(const char* modeName, CFWorldNode* rootNode, unsigned int vertexBufferSize)
    : CFMode_World(0, modeName), m_pRootNode(rootNode)
{
    f2DVertexCount = FRONTEND_SCREEN_2DVERTICES;
    f3DVertexCount = int32_t(vertexBufferSize);
    m_pSelectionSet = new ("File", 0, BALLOC_GAME) CSelectionSet;
    SetPollFlags(0, SCREEN_POLL_WORLD);
    CFModeStack::ForceUpdateFlags();
    SetPollFlags(0, SCREEN_POLL_CLEARED);
    SetOpaqueFlags(SCREEN_OPAQUE_INPUT, SCREEN_OPAQUE_INPUT);
}

// The manager forgets a screen that goes without being unloaded (the stack
// flushed at shutdown), so that it never reaches a screen that is gone.
CFrontEnd_Component::~CFrontEnd_Component()
{
    // The set goes first and its pointer is nulled, so the EnablePanel call below passes null to
    // SetActive and not a deleted set. After CleanUp the hint panel is null too, and no node is
    // reached.
    delete m_pSelectionSet;
    m_pSelectionSet = nullptr;
    if (m_pHintPanel)
        EnablePanel(m_pHintPanel->GetID(), false);
    if (CFrontEnd_Manager* manager = Manager())
        manager->ForgetComponent(this);
}

void CFrontEnd_Component::Pushed(void*)
{
    // The panels come first: the settings block is sized by GetSaveSize, which adds up the panels
    // found here.
    AddPanels();
    if (CFrontEnd_Manager* manager = Manager())
        manager->AllocSettingsMemory(m_componentId);
    m_soundSelect = bkStringCRC("s_ui_select.wav", 0);
    m_soundBack = bkStringCRC("s_ui_back.wav", 0);
    m_soundMove = bkStringCRC("s_ui_move.wav", 0);
    m_soundStart = bkStringCRC("s_ui_start.wav", 0);
    m_soundToggle = bkStringCRC("s_ui_toggle.wav", 0);
    m_soundSliderLoop = bkStringCRC("s_ui_slider_loop.wav", 0);
    SetPollFlags(0, SCREEN_POLL_KEPT);
}

void CFrontEnd_Component::Update()
{
    CFMode::Update();
    f2DVertexBuffer.Flip();
    f3DVertexBuffer.Flip();
    // UpdateHintPanel copies the flags when it has run, so this fires once per change. Without a
    // hint panel it returns before the copy and is tried again at the next update.
    if (m_hintFlags != m_shownHintFlags)
        UpdateHintPanel();
}

void CFrontEnd_Component::GainedVisibility(TFModeStackFocusFlags flags)
{
    if (fWorldName[0])
        CFMode_World::GainedVisibility(flags);
    else
        CFMode::GainedVisibility(flags);
}

// A marker with more than 12 panel children keeps the first 12; the others
// stay as they are in the world, shown or not.
void CFrontEnd_Component::AddPanels()
{
    CFWorldNode* first = m_pRootNode ? m_pRootNode->fFirstChild : nullptr;
    for (CFWorldNode* child = first; child && m_panelCount < FRONTEND_MAX_PANELS;) {
        if (FrontEndClassOf(child) == FRONTENDCLASS_PANEL) {
            auto* panel = static_cast<CPanel*>(child);
            m_panels[m_panelCount++] = panel;
            panel->Init();
            panel->SetActive(false, m_pSelectionSet);
        }
        // The walk ends on coming back to the first child, as the siblings may form a ring; a null
        // link ends it too.
        child = child->fNextSibling;
        if (child == first)
            break;
    }
}

void CFrontEnd_Component::EnablePanel(int id, bool on)
{
    for (int i = 0; i < m_panelCount; ++i)
        if (m_panels[i]->GetID() == id) {
            // There is no break: panels that share a number switch together, whereas GetPanel
            // returns the first of them.
            m_panels[i]->SetVisible(on);
            m_panels[i]->SetActive(on, m_pSelectionSet);
        }
}

CPanel* CFrontEnd_Component::GetPanel(int id) const
{
    for (int i = 0; i < m_panelCount; ++i)
        if (m_panels[i]->GetID() == id)
            return m_panels[i];
    return nullptr;
}

void CFrontEnd_Component::SetPanelEventGeneration(int id, bool on)
{
    for (int i = 0; i < m_panelCount; ++i)
        if (m_panels[i]->GetID() == id)
            m_panels[i]->m_eventsOn = on;
}

void CFrontEnd_Component::LockComponent(bool lock)
{
    // Unlocking turns events on for all panels, those switched off by SetPanelEventGeneration
    // included; a screen that wants one silent must switch it off again afterwards.
    for (int i = 0; i < m_panelCount; ++i)
        m_panels[i]->m_eventsOn = !lock;
    m_locked = lock;
    // With the bits gone, a button held at the lock and let go under the child screen gives no
    // release after the unlock.
    for (uint8_t& state : m_channelState)
        state &= ~(FRONTENDCHANNEL_DOWN | FRONTENDCHANNEL_RELEASED | FRONTENDCHANNEL_NEGATIVE);
}

void CFrontEnd_Component::BlockInputChannel(int channel)
{
    if (channel >= 0 && channel < FRONTEND_CHANNELS)
        m_blockedChannels |= 1u << channel;
}

void CFrontEnd_Component::BlockInputChannelUntilZero(int channel)
{
    if (channel < 0 || channel >= FRONTEND_CHANNELS)
        return;
    m_blockedChannels |= 1u << channel;
    m_releaseBlockedChannels |= 1u << channel;
}

void CFrontEnd_Component::FreeInputChannel(int channel)
{
    if (channel < 0 || channel >= FRONTEND_CHANNELS)
        return;
    m_channelState[channel] = 0;
    // The exclusive or would block a channel that was free. The bit in m_releaseBlockedChannels
    // stays, and ReadChannels clears it itself.
    m_blockedChannels ^= 1u << channel;
}

int CFrontEnd_Component::FrontEndPlaySound(unsigned int crc, int volume, unsigned int flags)
{
    const CMode_Game* game = CMode_Game::Get();
    CFSoundContext* context = game && game->m_pFrontEndWorld ? game->m_pFrontEndWorld->fSoundContext : nullptr;
    return context ? context->PlaySound(crc, volume, flags) : -1;
}

void CFrontEnd_Component::CleanUp()
{
    // The panels' nodes are their world's and may go with it after this:
    // the screen keeps no pointer into them.
    for (int i = 0; i < m_panelCount; ++i) {
        m_panels[i]->RemoveWidgets();
        m_panels[i] = nullptr;
    }
    m_panelCount = 0;
    m_pHintPanel = nullptr;
    for (CFWorldNodeOverlay*& widget : m_hintWidgets)
        widget = nullptr;
    delete m_pSelectionSet;
    m_pSelectionSet = nullptr;
}

int CFrontEnd_Component::GetSaveSize() const
{
    int size = 1;
    // Must agree with what SaveSettings writes: panels of 4, 0 and 2 bytes give 1 + 6 = 7.
    for (int i = 0; i < m_panelCount; ++i)
        size += m_panels[i]->GetSaveSize();
    return size;
}

int CFrontEnd_Component::SaveSettings(unsigned char* block)
{
    int at = 0;
    for (int i = 0; i < m_panelCount; ++i)
        at += m_panels[i]->SaveSettings(block + at);
    // Written first so that the last byte is defined even without a selection set.
    block[at] = 0;
    if (m_pSelectionSet)
        m_pSelectionSet->SaveSettings(block + at);
    return at + 1;
}

// Each panel's flags come back as they were saved, without showing,
// hiding or activating anything: the SetActive after each panel finds the
// flag already at the value it is given.
int CFrontEnd_Component::LoadSettings(const unsigned char* block)
{
    int at = 0;
    for (int i = 0; i < m_panelCount; ++i) {
        // The offset advances by what the panel says it read, so the panels must be the same, in
        // the same order, as at the save.
        at += m_panels[i]->LoadSettings(block + at);
        m_panels[i]->SetActive(m_panels[i]->m_active, m_pSelectionSet);
    }
    if (m_pSelectionSet)
        m_pSelectionSet->LoadSettings(block + at);
    return at + 1;
}
