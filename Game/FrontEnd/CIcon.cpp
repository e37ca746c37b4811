/*
 * Gives a button its pictures and up to two text labels, which are copies of a stock string
 * overlay. PostLoadFixup takes the id, label offsets and looks from the icon's class data, then
 * Init fetches the textures and makes the labels. The labels are separate nodes, so showing,
 * updating and moving the icon has to be passed on to each one. Whoever moves the icon calls one
 * of the UpdateTextPositions methods, which add the stored offsets to the icon's place.
 */
#include "FrontEnd/CIcon.h"

#include <cstring>

#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CHudItem.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// The node must exist in the front-end world and have a string table, or Init makes no labels.
constexpr char ICON_LABEL_TEMPLATE[] = "StockOverlay 2";

}   // namespace

// Shop items and collector's cards are read through the icon's class too. Any other node gives
// null, which the callers take as having no data.
const CECFrontEnd_Icon* IconClassOf(const CFWorldNode* node)
{
    switch (FrontEndClassOf(node)) {
    case FRONTENDCLASS_ICON:
    case FRONTENDCLASS_SHOPITEM:
    case FRONTENDCLASS_COLLECTORSCARD: return static_cast<const CECFrontEnd_Icon*>(node->fEntityClass);
    default: return nullptr;
    }
}

void CIcon::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_Icon* data = IconClassOf(this);
    if (!data)
        return;
    m_buttonId = data->fWidgetId;
    // Pass 0 takes the id alone; the focus links, offsets and looks wait for a later pass.
    if (pass == 0)
        return;
    // Until something links it to a neighbour, the icon is its own target for moving the focus up
    // and down.
    m_pFocusUp = m_pFocusDown = this;
    for (int k = 0; k < 4; k++) {
        m_labelOffsets[0][k] = data->fVector1[k];
        m_labelOffsets[1][k] = data->fVector2[k];
    }
    TakeLooks(data->fColour3, data->fColour2, data->fColour1, data->fByte1 != 0);
}

// Label 1 first, then label 0, each only for a key the template's table has.
void CIcon::Init()
{
    const CECFrontEnd_Icon* data = IconClassOf(this);
    if (data) {
        m_textures[0] = data->fTexture3.client;
        m_textures[1] = data->fTexture2.client;
        m_textures[2] = data->fTexture1.client;
    }
    // Keeps the texture the node has at this moment, and does so even without class data.
    m_textures[3] = fTexture;
    auto* stock = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName(ICON_LABEL_TEMPLATE));
    if (data && stock && stock->fStringTable && fSector) {
        const char* const keys[ICON_LABELS] = {data->fTextKey, data->fString2};
        const float scales[ICON_LABELS] = {data->fValue2, data->fValue3};
        for (int i = ICON_LABELS - 1; i >= 0; i--) {
            // A label that exists is left alone, so calling Init again does not make a second
            // copy.
            if (!keys[i][0] || m_labels[i])
                continue;
            m_labelEntries[i] = stock->fStringTable->FindStringTableEntry(keys[i], 0);
            if (!m_labelEntries[i])
                continue;
            // The copy joins the icon's own sector as its sibling, not as its child, which is why
            // it does not move with the icon by itself.
            auto* label = static_cast<CFWorldNodeStringOverlay*>(
                stock->ReplicateNode(this, fSector, FATTACH_SIBLING, "CopyOf%s", 0));
            if (!label)
                continue;
            m_labels[i] = label;
            label->SetString(m_labelEntries[i]->keyCrc, 0);
            label->AlterToColour(255, 255, 255, 127, 0.0f, 0);
            HudStandAlone(label, HUDPROPS_COLOUR);
            // The set keeps its ring in draw order: the label joins it again at the icon's.
            label->fPriority = fPriority;
            if (CFWorldNodeOverlaySet* set = label->fOwningSet)
                set->AddOverlay(label);
            label->AlterToScale(scales[i], scales[i], 0.0f, 0, 0);
            label->DirtyColour();
        }
    }
    HudStandAlone(this, HUDPROPS_COLOUR);
}

// Either label may be missing, as an empty or unknown key makes none.
void CIcon::SetVisible(bool visible)
{
    CButton::SetVisible(visible);
    for (CFWorldNodeStringOverlay* label : m_labels) {
        if (!label)
            continue;
        FrontEndSetPolled(label, visible);
        FrontEndSetShownAndEnabled(label, visible);
    }
}

void CIcon::UpdateTextPositions(float x, float y, float time)
{
    for (int i = 0; i < ICON_LABELS; i++) {
        if (!m_labels[i])
            continue;
        // An icon at 100, 50 with a label offset of 10, -5 puts the label at 110, 45.
        const float target[4] = {x + m_labelOffsets[i][0], y + m_labelOffsets[i][1], 0.0f, 1.0f};
        m_labels[i]->AlterToPosition(target[0], target[1], time, 0, 0);
        std::memcpy(m_labelTargets[i], target, sizeof target);
    }
}

// Both ends of the move get the same offset, so the label keeps its distance from the icon all the
// way. The point kept in m_labelTargets is the start of the move.
void CIcon::UpdateTextPositionsFrom(float x0, float y0, float x1, float y1, float time)
{
    for (int i = 0; i < ICON_LABELS; i++) {
        if (!m_labels[i])
            continue;
        const float dx = m_labelOffsets[i][0], dy = m_labelOffsets[i][1];
        m_labels[i]->AlterPosition(x0 + dx, y0 + dy, x1 + dx, y1 + dy, time, 0.0f, 0, 0, 0);
        const float start[4] = {x0 + dx, y0 + dy, 0.0f, 1.0f};
        std::memcpy(m_labelTargets[i], start, sizeof start);
    }
}

void CIcon::Update()
{
    CButton::Update();
    for (CFWorldNodeStringOverlay* label : m_labels)
        if (label)
            label->Update();
}

// Null for an index out of range and also for a label that was not made, so callers must test it.
CFWorldNodeStringOverlay* CIcon::GetLabel(int index) const
{
    return index >= 0 && index < ICON_LABELS ? m_labels[index] : nullptr;
}
