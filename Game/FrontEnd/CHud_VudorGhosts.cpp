// The HUD's chat line and the ghosts' health and energy.
#include <algorithm>
#include <cstdio>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "frRuntime/frLightingRig.h"

float g_HUD_VUDOR_FACE_OFFSET = 8.0f;

namespace {

constexpr const char* VUDOR_FACE = "Hud_VudorFace";
constexpr const char* VUDOR_BOX = "Hud_VudorBackground";
constexpr const char* VUDOR_TEXT = "Hud_VudorString";
constexpr const char* VUDOR_DEFAULT_FACE = "t_icon_chatface";
// The box's height beyond the text's, and its least.
constexpr float VUDOR_BOX_MARGIN = 16.0f;
// A text 10 high would need 26 with the margin and gets 30; one 40 high gets 56.
constexpr float VUDOR_BOX_LEAST = 30.0f;
// The share of the whole energy that one Dorran bar holds.
constexpr float ENERGY_THIRD = 1.0f / 3.0f;

// Null when the child is missing or is no overlay, so callers test the result before using it.
CFWorldNodeOverlay* ChildByCrc(const CHudItem* item, const char* name)
{
    return dynamic_cast<CFWorldNodeOverlay*>(HudFindChild(item, name, false));
}

// The child of the name made with the number.
CFWorldNodeOverlay* NumberedChild(const CHudItem* item, const char* format, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return ChildByCrc(item, name);
}

// A missing bar is skipped, so the callers can pass a lookup's result straight in.
void InitBar(CProgressBar* bar)
{
    if (!bar)
        return;
    bar->Init();
    bar->ShowNode(1);
    bar->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
}

}   // namespace

// ---- the chat line ---------------------------------------------------------

void CHud_Vudor::Init()
{
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
    const uint32_t faceCrc = bkStringLwrCRC(VUDOR_FACE, 0);
    const uint32_t boxCrc = bkStringLwrCRC(VUDOR_BOX, 0);
    const uint32_t textCrc = bkStringLwrCRC(VUDOR_TEXT, 0);
    // The lambda returns false even on a match, so one walk over the children finds all three
    // parts. Any string overlay is taken as the text, whatever its name, and the last one met
    // wins.
    HudFindChildWhere(m_pItem, [&](CFWorldNode* child) {
        if (child->fNameCRC == faceCrc)
            m_pFace = dynamic_cast<CFWorldNodeTextureOverlay*>(child);
        else if (child->fNameCRC == boxCrc)
            m_pBox = dynamic_cast<CFrontEnd_TextureBox*>(child);
        else if (child->fNameCRC == textCrc || child->fSubType == FWORLDNODESUBTYPE_STRINGOVERLAY)
            if (auto* text = dynamic_cast<CFWorldNodeStringOverlay*>(child))
                m_pText = text;
        return false;
    });
    if (m_pBox)
        m_pBox->Init();
    m_pItem->m_needsUpdate = 1;
    // Needs m_pFace from the walk above; with no face found it returns without doing anything.
    SetFaceIcon(bkStringCRC(VUDOR_DEFAULT_FACE, 0));
    if (m_pFace)
        m_pFace->fProperties[FOVERLAYPROP_TIME].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
}

// The order matters: the id is looked up in the table set just before, and the text's height is
// read only after the string is set, as the box is sized from it.
void CHud_Vudor::SetString(CFStringTableResource* table, unsigned int id)
{
    if (!m_pText)
        return;
    m_pText->SetStringTable(table);
    m_pText->SetString(id, 0);
    if (!m_pBox)
        return;
    const float height = std::max(m_pText->fTextHeight + VUDOR_BOX_MARGIN, VUDOR_BOX_LEAST);
    // The vertices are made again only when the size changes, so a new line of the same height
    // costs nothing here.
    if (m_pBox->fWidth != HUD_VUDOR_BOX_WIDTH || m_pBox->fHeight != height) {
        m_pBox->SetSize(HUD_VUDOR_BOX_WIDTH, height);
        m_pBox->GenerateVertices();
    }
}

void CHud_Vudor::SetStringTable(CFStringTableResource* table)
{
    if (m_pText)
        m_pText->SetStringTable(table);
}

void CHud_Vudor::SetColour(TFColour colour) { HudSetColour(m_pText, colour.red, colour.green, colour.blue, colour.alpha); }

// The face holds the texture itself; a texture not loaded is let go at once.
void CHud_Vudor::SetFaceIcon(unsigned int crc)
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    CFMode* const world = game ? game->m_pFrontEndWorld : nullptr;
    // Tested before the texture is made, so an early return leaves nothing to release.
    if (!m_pFace || crc == 0 || !world || !feResourceHandler)
        return;
    auto* made = new ("File", 0, BALLOC_GAME) CFTextureResource(FPACKAGECRC_ANY, crc);
    // Unlike the key pictures, this one is registered with the front-end world as its mode.
    auto* texture = static_cast<CFTextureResource*>(feResourceHandler->RegisterClient(made, world, 1));
    // A picture that did not load leaves the face with the one it had.
    if (texture && texture->fIsRegistered() && texture->fTexture) {
        m_pFace->SetTexture(texture);
        HudShow(m_pFace, true);
        m_pFace->DirtyMatrix();
        m_pFace->DirtyColour();
        m_childrenMoving = 0;
    }
    if (texture)
        texture->Release();
}

// Gives 0 when there is no face or no texture. SetFaceIcon ignores 0, so handing such a result
// back to it changes nothing.
unsigned int CHud_Vudor::GetFaceIconCRC() const { return m_pFace && m_pFace->fTexture ? m_pFace->fTexture->fNameCRC : 0; }

void CHud_Vudor::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    HudShow(m_pText, on);
    if (m_pBox)
        m_pBox->SetVisible(on);
    HudShow(m_pFace, on);
    HudPoll(m_pFace, on);
}

// The parts stand alone from the item, so they have to be told when it moves.
void CHud_Vudor::MarkChildrenMoved()
{
    HudMarkMoved(m_pText);
    HudMarkMoved(m_pBox);
    HudMarkMoved(m_pFace);
}

void CHud_Vudor::UpdateHud()
{
    if (!m_childrenMoving)
        return;
    MarkChildrenMoved();
    // Tested after the marking, so the parts are marked once more on the frame the item comes to
    // rest and take its final place. Only then do the updates stop.
    if (!HudIsMoving(m_pItem)) {
        m_childrenMoving = 0;
        m_pItem->m_needsUpdate = 0;
    }
}

void CHud_Vudor::UpdateChildren()
{
    // Starts the following that UpdateHud carries on each frame until the item stops.
    m_childrenMoving = 1;
    m_pItem->m_needsUpdate = 1;
    MarkChildrenMoved();
}

// ---- ghost health ----------------------------------------------------------

CHud_GhostHealth::CHud_GhostHealth(CHudItem* item, const char* backName, const char* barName)
    : CHudBase(item), m_backName(backName), m_barName(barName)
{
}

void CHud_GhostHealth::Init()
{
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
    m_pBack = ChildByCrc(m_pItem, m_backName);
    m_pBar = dynamic_cast<CProgressBar*>(ChildByCrc(m_pItem, m_barName));
    InitBar(m_pBar);
    m_pItem->SetPollingFlags(HUD_POLLED, HUD_POLLED);
}

// A fraction of the whole, 1 being a full bar; it is passed on as it comes, without a clamp.
void CHud_GhostHealth::SetHealth(float fraction)
{
    if (m_pBar)
        m_pBar->SetPercentage(fraction);
}

// The item only carries the parts: it is enabled and polled with them, but its own picture is
// hidden at the end whether the display goes on or off.
void CHud_GhostHealth::SetVisible(bool on)
{
    m_pItem->EnableNode(on);
    if (m_pBar)
        m_pBar->SetVisible(on);
    if (m_pBack)
        m_pBack->ShowNode(on);
    // The casts give the list one element type, which the loop needs because the three pointers
    // differ in class.
    for (CFWorldNode* node : {static_cast<CFWorldNode*>(m_pBar), static_cast<CFWorldNode*>(m_pBack),
                              static_cast<CFWorldNode*>(m_pItem)})
        HudPoll(node, on);
    m_pItem->ShowNode(0);
}

CHud_Moxa::CHud_Moxa(CHudItem* item) : CHud_GhostHealth(item, "Hud_MoxaBack", "Hud_MoxaBar") {}

void CHud_Moxa::Init()
{
    CHud_GhostHealth::Init();
    for (CFWorldNodeOverlay* node : {static_cast<CFWorldNodeOverlay*>(m_pBack), static_cast<CFWorldNodeOverlay*>(m_pBar)})
        if (node) {
            // Forces the colour and matrix to be worked out again, as the parts have just been set
            // up.
            node->DirtyColour();
            node->DirtyMatrix();
        }
}

CHud_Dorran::CHud_Dorran(CHudItem* item) : CHud_GhostHealth(item, "Hud_DorranBack", "Hud_DorranBar") {}

// ---- ghost energy ----------------------------------------------------------

void CHud_MoxaEnergy::Init()
{
    for (int i = 0; i < HUD_ENERGY_SLOTS; i++) {
        SHudMoxaSlot& slot = m_slots[i];
        slot.back = NumberedChild(m_pItem, "Moxa_EnergyBack%d", i + 1);
        slot.swirl = NumberedChild(m_pItem, "Moxa_EnergySwirl%d", i + 1);
        slot.pulse = NumberedChild(m_pItem, "Moxa_EnergyPulse%d", i + 1);
        slot.state = MOXAENERGY_EMPTY;
        // SetEnergy also shows the display, so it is visible when Init ends, with the slots empty.
        SetEnergy(uint8_t(i), MOXAENERGY_EMPTY);
    }
    HudPoll(m_pItem, true);
}

// Setting a slot turns the whole display on, even if it was hidden before. A slot number out of
// range changes nothing.
void CHud_MoxaEnergy::SetEnergy(unsigned char slot, int state)
{
    if (slot >= HUD_ENERGY_SLOTS)
        return;
    m_slots[slot].state = state;
    SetVisible(true);
}

// A pulsing slot plays its pulse's animation from 0 to 0.533 over a second, again and again.
void CHud_MoxaEnergy::SetVisible(bool on)
{
    m_pItem->EnableNode(on);
    HudPoll(m_pItem, on);
    for (const SHudMoxaSlot& slot : m_slots) {
        HudShow(slot.back, on);
        // The back shows in any state, while the swirl and the pulse each need their own, so at
        // most one of them lies over the back.
        HudShow(slot.swirl, on && slot.state == MOXAENERGY_SWIRLING);
        HudShow(slot.pulse, on && slot.state == MOXAENERGY_PULSING);
        // The pulse starts again from 0 on each call with `on`, so setting the energy of one slot
        // also restarts the pulses of the others.
        if (on && slot.state == MOXAENERGY_PULSING && slot.pulse)
            slot.pulse->AlterTime(0.0f, HUD_MOXA_PULSE_END, 1.0f, 0.0f, 0, 1, 0);
    }
    m_pItem->ShowNode(0);
}

void CHud_DorranEnergy::Init()
{
    for (int i = 0; i < HUD_ENERGY_SLOTS; i++) {
        m_slots[i].back = NumberedChild(m_pItem, "Dorran_EnergyBack%d", i + 1);
        m_slots[i].swirl = dynamic_cast<CProgressBar*>(NumberedChild(m_pItem, "Dorran_EnergySwirl%d", i + 1));
        InitBar(m_slots[i].swirl);
    }
    HudPoll(m_pItem, true);
}

// Fills the bars from the first on, a third of the energy in each. With 0.5 the first bar is full,
// about 0.167 is left, and the second gets 0.167 / 0.333, about half.
void CHud_DorranEnergy::SetEnergy(float energy)
{
    // Emptied first, because the code below sets only the bars the energy reaches; after a drop
    // the later ones would otherwise keep their old fill.
    for (const SHudDorranSlot& slot : m_slots)
        if (slot.swirl)
            slot.swirl->SetPercentage(0.0f);
    int bar = 0;
    while (energy >= ENERGY_THIRD && bar < HUD_ENERGY_SLOTS) {
        if (m_slots[bar].swirl)
            m_slots[bar].swirl->SetPercentage(1.0f);
        energy -= ENERGY_THIRD;
        bar++;
    }
    // When every bar is already full there is none left to take the rest, and it is dropped.
    if (bar < HUD_ENERGY_SLOTS && m_slots[bar].swirl)
        m_slots[bar].swirl->SetPercentage(energy / ENERGY_THIRD);
}

void CHud_DorranEnergy::SetVisible(bool on)
{
    for (const SHudDorranSlot& slot : m_slots) {
        m_pItem->EnableNode(on);
        HudShow(slot.back, on);
        if (slot.swirl)
            slot.swirl->SetVisible(on);
    }
    // As with the ghosts' health, the item is a carrier and its own picture stays hidden.
    m_pItem->ShowNode(0);
    HudPoll(m_pItem, on);
}
