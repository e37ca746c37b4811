/*
 * Shows an on/off flag as a box that fades between four looks, with a copied text label. m_checked
 * holds the choice and m_state the look, so a highlight can cover the box and SetChecked can bring
 * the right colour back from the flag. PostLoadFixup sets both from the class data; Init, a
 * separate call, makes the label, which SetVisible then shows and hides with the box.
 */
#include "FrontEnd/CCheckbox.h"

#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr char CHECKBOX_LABEL_TEMPLATE[] = "StockOverlay 1";
constexpr float CHECKBOX_LABEL_X = 30.0f;
constexpr float CHECKBOX_LABEL_Y = -8.0f;
constexpr float CHECKBOX_FADE_SECONDS = 1.0f;

struct SLook {
    uint8_t red, green, blue, alpha;
};
constexpr SLook LOOK_CHECKED = {0, 255, 0, 255};
constexpr SLook LOOK_UNCHECKED = {127, 127, 127, 255};
constexpr SLook LOOK_HIGHLIGHTED = {255, 255, 0, 255};
constexpr SLook LOOK_INACTIVE = {127, 127, 127, 127};
constexpr SLook LOOK_LABEL = {255, 255, 255, 255};

void Fade(CFWorldNodeOverlay* overlay, const SLook& look)
{
    overlay->AlterToColour(look.red, look.green, look.blue, look.alpha, CHECKBOX_FADE_SECONDS, 0);
}

const CECFrontEnd_Checkbox* CheckboxClassOf(const CFWorldNode* node)
{
    return FrontEndClassData<CECFrontEnd_Checkbox>(node, FRONTENDCLASS_CHECKBOX);
}

}   // namespace

void CCheckbox::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_Checkbox* data = CheckboxClassOf(this);
    if (!data || pass == 0)
        return;
    m_textures[0] = data->fTexture3.client;
    m_textures[1] = data->fTexture2.client;
    m_textures[2] = data->fTexture1.client;
    m_textures[3] = fTexture;
    // SetChecked refuses an inactive box, so the state is reset before the class's flag is
    // applied.
    m_state = CHECKBOX_UNCHECKED;
    SetChecked(data->fByte2 >= 1);
    EnableNode(data->fByte1 != 0);
    // Comes after SetChecked, so that a box that starts inactive still has its flag in m_checked
    // under the dim look.
    SetActive(data->fByte1 != 0);
    FrontEndSetPolled(this, false);
}

uint8_t CCheckbox::GetOrderKey() const
{
    const CECFrontEnd_Checkbox* data = CheckboxClassOf(this);
    return data ? data->fByte3 : 0;
}

// Without the template, or with a key its table lacks, the box has no label.
void CCheckbox::Init()
{
    const CECFrontEnd_Checkbox* data = CheckboxClassOf(this);
    auto* stock = static_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName(CHECKBOX_LABEL_TEMPLATE));
    // The node is found by name and cast unchecked, so its type and subtype are tested before
    // fStringTable, a string overlay's member, is read.
    if (!data || !stock || stock->fType != FWORLDNODETYPE_OVERLAY || stock->fSubType != FWORLDNODESUBTYPE_STRINGOVERLAY ||
        !stock->fStringTable || !fSector)
        return;
    const _TBStringTableString* entry = stock->fStringTable->FindStringTableEntry(data->fString1, 0);
    if (!entry)
        return;
    m_pLabel = static_cast<CFWorldNodeStringOverlay*>(
        stock->ReplicateNode(this, fSector, FATTACH_SIBLING, "CopyOf%s", 0));
    if (!m_pLabel)
        return;
    m_pLabel->SetString(entry->keyCrc, 0);
    // The label is offset from the box by 30 and -8: a box at (100, 200) has its label at (130,
    // 192).
    const float x = fProperties[FOVERLAYPROP_X].value + CHECKBOX_LABEL_X;
    const float y = fProperties[FOVERLAYPROP_Y].value + CHECKBOX_LABEL_Y;
    if (CPanel* panel = FrontEndPanelAbove(this))
        panel->AddExternalWidget(m_pLabel);
    FrontEndSetPolled(m_pLabel, true);
    FrontEndSetShownAndEnabled(m_pLabel, true);
    m_pLabel->AlterToPosition(x, y, 0.0f, 0, 0);
    Fade(m_pLabel, LOOK_LABEL);
}

void CCheckbox::SetChecked(bool on)
{
    // The flag is left alone too, so an inactive box keeps the choice it had.
    if (m_state == CHECKBOX_INACTIVE)
        return;
    Fade(this, on ? LOOK_CHECKED : LOOK_UNCHECKED);
    m_checked = on;
    m_state = on ? CHECKBOX_CHECKED : CHECKBOX_UNCHECKED;
}

void CCheckbox::SetHighlighted(bool on)
{
    if (!on) {
        SetChecked(m_checked);
        return;
    }
    // m_checked is not touched, so taking the highlight off restores the checked or unchecked
    // look.
    Fade(this, LOOK_HIGHLIGHTED);
    m_state = CHECKBOX_HIGHLIGHTED;
}

void CCheckbox::SetActive(bool active)
{
    if (active) {
        SetChecked(m_checked);
        return;
    }
    Fade(this, LOOK_INACTIVE);
    m_state = CHECKBOX_INACTIVE;
}

void CCheckbox::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetShownAndEnabled(this, visible);
    FrontEndSetPolled(this, visible);
    if (m_pLabel)
        FrontEndSetShownAndEnabled(m_pLabel, visible);
}

int CCheckbox::SaveSettings(unsigned char* block) const
{
    FrontEndPutWord(block, m_state);
    FrontEndPutWord(block + 4, m_checked);
    FrontEndPutWord(block + 8, m_visible);
    return GetSaveSize();
}

int CCheckbox::LoadSettings(const unsigned char* block)
{
    m_state = FrontEndGetWord(block);
    m_checked = FrontEndGetWord(block + 4);
    m_visible = FrontEndGetWord(block + 8);
    SetVisible(m_visible);
    // Settles state and colour from the flag, so a saved highlight comes back as plain checked or
    // unchecked.
    SetChecked(m_checked);
    return GetSaveSize();
}
