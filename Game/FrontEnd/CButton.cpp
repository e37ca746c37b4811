/*
 * Moves a button between four looks and times its press. PostLoadFixup reads the class data
 * through Init and TakeLooks; from then on SetState is the one place here that recolours the
 * overlay, and a press also starts the timer that Update counts down to the highlighted look.
 * SetActive parks the current look in m_savedState and puts it back later, while SetVisible keeps
 * polling, showing and enabling in step.
 */
#include "FrontEnd/CButton.h"

#include <cstring>

#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

const CECFrontEnd_Button* ButtonClassOf(const CFWorldNode* node)
{
    return FrontEndClassData<CECFrontEnd_Button>(node, FRONTENDCLASS_BUTTON);
}

}   // namespace

void CButton::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_Button* data = ButtonClassOf(this);
    if (!data)
        return;
    m_buttonId = data->fWidgetId;
    if (pass == 0)
        return;
    Init();
    m_pFocusUp = data->fFocusUp.node;
    m_pFocusDown = data->fFocusDown.node;
    TakeLooks(data->fColour3, data->fColour2, data->fColour1, data->fActive != 0);
}

void CButton::TakeLooks(const uint8_t highlight[4], const uint8_t pressed[4], const uint8_t disabled[4], bool enabled)
{
    std::memcpy(m_highlightColour, highlight, 4);
    std::memcpy(m_pressedColour, pressed, 4);
    std::memcpy(m_disabledColour, disabled, 4);
    // The normal look is the overlay's own colour, so it has to be copied before SetState
    // recolours the overlay.
    std::memcpy(m_normalColour, fColour, 4);
    if (!enabled) {
        m_state = BUTTON_DISABLED;
        EnableNode(0);
    } else {
        EnableNode(1);
    }
    m_pressTimerRunning = 0;
    FrontEndSetPolled(this, false);
}

void CButton::Init()
{
    if (const CECFrontEnd_Button* data = ButtonClassOf(this)) {
        m_textures[0] = data->fTexture3.client;
        m_textures[1] = data->fTexture2.client;
        m_textures[2] = data->fTexture1.client;
    }
    m_textures[3] = fTexture;
}

uint8_t CButton::GetOrderKey() const
{
    const CECFrontEnd_Button* data = ButtonClassOf(this);
    return data ? data->fByte1 : 0;
}

void CButton::Colour(const uint8_t colour[4]) { AlterToColour(colour[0], colour[1], colour[2], colour[3], 0.0f, 0); }

void CButton::SetState(EButtonWidgetModes state)
{
    // Asking for the look already shown does nothing, so a second press during the half second
    // does not restart the timer.
    if (state == m_state)
        return;
    switch (state) {
    case BUTTON_NORMAL: Colour(m_normalColour); break;
    case BUTTON_HIGHLIGHTED: Colour(m_highlightColour); break;
    case BUTTON_DISABLED: Colour(m_disabledColour); break;
    case BUTTON_PRESSED:
        Colour(m_pressedColour);
        m_pressTimer = BUTTON_PRESS_SECONDS;
        m_pressTimerRunning = 1;
        break;
    }
    m_state = state;
}

void CButton::Update()
{
    CFWorldNodeTextureOverlay::Update();
    if (!m_pressTimerRunning)
        return;
    // Scaled time: at a time scale of 0.5 the half-second press lasts one second. Without the
    // engine system the scale is 1.
    m_pressTimer -= CFSystem::deltaTSeconds * (feSystem ? feSystem->fTimeScale : 1.0f);
    if (m_pressTimer <= 0.0f) {
        m_pressTimerRunning = 0;
        SetState(BUTTON_HIGHLIGHTED);
    }
}

void CButton::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetPolled(this, visible);
    ShowNode(visible);
    // Showing a disabled button does not enable it.
    EnableNode(visible && m_state != BUTTON_DISABLED);
}

void CButton::SetActive(bool active)
{
    // Repeated calls must stop here: a second activation would save the normal look over the kept
    // one.
    if (active == bool(m_active))
        return;
    if (active) {
        m_savedState = m_state;
        SetState(BUTTON_NORMAL);
    } else {
        SetState(m_savedState);
    }
    m_active = active;
}

int CButton::SaveSettings(unsigned char* block) const
{
    FrontEndPutWord(block, m_state);
    FrontEndPutWord(block + 4, m_visible);
    return GetSaveSize();
}

// The look is stored before SetState is asked for it, which then changes
// nothing: the saved look's colour is not applied.
int CButton::LoadSettings(const unsigned char* block)
{
    m_state = EButtonWidgetModes(FrontEndGetWord(block));
    m_visible = FrontEndGetWord(block + 4);
    SetVisible(m_visible);
    SetState(m_state);
    return GetSaveSize();
}
