// The screen's panel check and its hint icons.
#include "Framework/Player/CControllers.h"
#include "FrontEnd/CButton.h"
#include "FrontEnd/CCheckbox.h"
#include "FrontEnd/CFrontEnd_Component.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndInput.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bInput/bInput.h"

namespace {

// Entry i is the flag bit of hint widget i. The order is the widgets', not the bits': widget 1
// follows bit 29 and widget 2 bit 30.
constexpr uint32_t HINT_WIDGET_BITS[FRONTEND_HINTWIDGETS] = {1u << 31, 1u << 29, 1u << 30, 1u << 27,
                                                             1u << 28, 1u << 26, 1u << 25};
constexpr int HINT_FADED = 5;   // the first five fade; the last two show or hide
// The bits of widgets 3 and 4. CheckPanels drops them, so a screen that wants those icons sets
// them again after the check.
constexpr uint32_t HINT_CLEARED_BY_CHECK = 1u << 27 | 1u << 28;
constexpr float HINT_FADE_SECONDS = 0.5f;
constexpr uint8_t HINT_GREY = 127;
constexpr uint8_t SOUND_VOLUME = 255;
constexpr uint8_t SINGLE_STATE_NEGATIVE = 255;

// The panel a widget belongs to: its parent, or for an option widget in a
// menu the menu's parent; null when that is no panel.
CPanel* PanelOf(const CFWorldNode* widget)
{
    CFWorldNode* parent = widget->fParent;
    if (FrontEndClassOf(widget) == FRONTENDCLASS_MULTISTRING && FrontEndClassOf(parent) == FRONTENDCLASS_MENU)
        parent = parent->fParent;
    return FrontEndClassOf(parent) == FRONTENDCLASS_PANEL ? static_cast<CPanel*>(parent) : nullptr;
}

}   // namespace

int32_t FrontEndChannelValue(const CControllers* controllers, int channel, bool* pressed)
{
    if (!controllers) {
        if (pressed)
            *pressed = false;
        return 0;
    }
    const CFController& controller = controllers->m_controller;
    // A channel past the controller's count or with a null entry reads as 0 and not pressed. The
    // index has no lower check, so it must not be negative.
    const _TBIInputChannel* ch = channel < controller.fChannelCount ? controller.fChannels[channel] : nullptr;
    if (pressed)
        *pressed = ch && ch->pressed;
    return ch ? ch->value : 0;
}

// Turns the raw values into state bits kept from frame to frame. Cross reading 0, 200, 200, 0, 0
// gives 0x00, 0x80, 0x80, 0x40, 0x00; the left stick reading -90, 0, 0 on one axis gives 0xA0,
// 0x60, 0x00.
bool CFrontEnd_Component::ReadChannels()
{
    bool changed = false;
    for (int i = 0; i < FRONTEND_CHANNELS; ++i) {
        const int32_t v = FrontEndChannelValue(m_pControllers, i, nullptr);
        const uint32_t bit = 1u << i;
        uint8_t& state = m_channelState[i];
        if (m_blockedChannels & bit) {
            state &= ~(FRONTENDCHANNEL_DOWN | FRONTENDCHANNEL_RELEASED);
            // The zero frame itself is still skipped, and the channel is read again from the next
            // frame. FreeInputChannel's toggle is right here because the bit was just found set.
            if ((m_releaseBlockedChannels & bit) && v == 0) {
                FreeInputChannel(i);
                m_releaseBlockedChannels &= ~bit;
            }
            continue;
        }
        // A release lasts one frame. The negative bit outlives the down bit by that frame, so a
        // reader can tell which side the stick was let go from.
        if (state & FRONTENDCHANNEL_RELEASED)
            state &= ~(FRONTENDCHANNEL_RELEASED | FRONTENDCHANNEL_NEGATIVE);
        // A button held or left alone is no change. As the two stick channels count on every frame
        // they are read, the result can be false only while both are blocked.
        if (bool(state & FRONTENDCHANNEL_DOWN) != (v > 0))
            changed = true;
        const bool stick = i == CONTROL_X1 || i == CONTROL_Y1;
        if (v > 0) {
            state |= FRONTENDCHANNEL_DOWN;
            if (stick)
                state &= ~FRONTENDCHANNEL_NEGATIVE;
        } else if (v < 0 && stick) {
            state |= FRONTENDCHANNEL_DOWN | FRONTENDCHANNEL_NEGATIVE;
        } else {
            // Channels other than 0 and 1 come here for negative values as well, and count as up.
            if (state & FRONTENDCHANNEL_DOWN)
                state |= FRONTENDCHANNEL_RELEASED;
            state &= ~FRONTENDCHANNEL_DOWN;
        }
        // The sticks count as changed every frame.
        changed = changed || stick;
    }
    return changed;
}

// Once a frame: the event is reset; unless locked, the channel states are
// read; then, when anything changed, the current widget gives a value event,
// and a debounced press of the left stick moves the focus sideways (or
// changes a menu item's option) or of its vertical axis up and down,
// replacing it with a focus event.
void CFrontEnd_Component::CheckPanels()
{
    m_eventValue = 0;
    m_eventComponent = m_componentId;
    m_eventPanel = -1;
    m_eventWidget = FRONTEND_NOWIDGET;
    m_eventKind = FRONTENDEVENT_NONE;
    m_pControllers = CControllers::ms_pControllers;
    if (m_locked || !m_pControllers)
        return;
    if (!ReadChannels() || !m_pSelectionSet)
        return;
    CFWorldNodeOverlay* widget = m_pSelectionSet->GetCurrentWidget();
    m_hintFlags &= ~HINT_CLEARED_BY_CHECK;
    if (!widget)
        return;
    const CPanel* panel = PanelOf(widget);
    if (!panel || !panel->m_eventsOn)
        return;
    // Set before there is an event: a button that is not pressed leaves a panel number with
    // FRONTENDEVENT_NONE, so readers must test the kind.
    m_eventPanel = panel->GetID();
    // Runs before the focus moves, so a check box toggled in this frame is the one that had the
    // focus until now.
    ValueEvent(widget);

    bool pressed = false;
    const int32_t x = FrontEndChannelValue(m_pControllers, CONTROL_X1, &pressed);
    if (pressed) {
        // A press at x = -90 decrements and one at 90 increments. Result 1 plays the move sound, 2
        // the toggle sound, and anything else is silent.
        const int result = x < 1 ? m_pSelectionSet->Decrement(false) : m_pSelectionSet->Increment(false);
        if (result == 1)
            FrontEndPlaySound(m_soundMove, SOUND_VOLUME, 0);
        else if (result == 2)
            FrontEndPlaySound(m_soundToggle, SOUND_VOLUME, 0);
    } else {
        // Reached only without a sideways press, so a push that presses both axes at once moves
        // sideways and not up or down.
        const int32_t y = FrontEndChannelValue(m_pControllers, CONTROL_Y1, &pressed);
        if (!pressed)
            return;
        if ((y > 0 ? m_pSelectionSet->FocusDown() : m_pSelectionSet->FocusUp()) != 0)
            FrontEndPlaySound(m_soundMove, SOUND_VOLUME, 0);
    }
    // Asked for again because the focus may now be on another widget. A class that FocusEvent has
    // no case for leaves the value event standing.
    if (CFWorldNodeOverlay* current = m_pSelectionSet->GetCurrentWidget())
        FocusEvent(current);
}

void CFrontEnd_Component::ValueEvent(CFWorldNodeOverlay* widget)
{
    const uint8_t cross = m_channelState[CONTROL_CROSS];
    switch (FrontEndClassOf(widget)) {
    case FRONTENDCLASS_CHECKBOX:
        // Once a press, as Cross is let go: toggled on every frame it is down
        // and again on its release, a box would stay as it was after a tap.
        if (cross & FRONTENDCHANNEL_RELEASED) {
            auto* box = static_cast<CCheckbox*>(widget);
            // Taken before the toggle, so the event carries the state the box had until now.
            m_eventValue = uint8_t(box->GetState());
            box->SetChecked(!box->IsChecked());
            m_eventWidget = box->GetID();
            m_eventKind = FRONTENDEVENT_CHECKBOX;
        }
        break;
    // Reported whenever this runs, whatever Cross does, so the event says which option is current
    // and not that it was confirmed. The value keeps the low byte: 300 would read as 44.
    case FRONTENDCLASS_MULTISTRING: {
        auto* option = static_cast<CMultiStringOverlay*>(widget);
        m_eventValue = uint8_t(option->GetCurrentState());
        m_eventWidget = option->GetID();
        m_eventKind = FRONTENDEVENT_MULTISTRING;
        break;
    }
    case FRONTENDCLASS_MENU: {
        auto* menu = static_cast<CMenu*>(widget);
        m_eventValue = uint8_t(menu->GetCurrentIndex());
        m_eventWidget = menu->GetID();
        m_eventKind = FRONTENDEVENT_MENU;
        break;
    }
    case FRONTENDCLASS_BUTTON:
        // The event comes on down frames and on the release: held for three frames and let go on
        // the fourth, a button reports four times. A screen that wants one action per press must
        // look at the released bit.
        if (cross & (FRONTENDCHANNEL_DOWN | FRONTENDCHANNEL_RELEASED)) {
            auto* button = static_cast<CButton*>(widget);
            button->SetState(BUTTON_PRESSED);
            m_eventWidget = button->GetID();
            m_eventKind = FRONTENDEVENT_BUTTONPRESSED;
        }
        break;
    case FRONTENDCLASS_ICONSCROLLBOX: {
        auto* box = static_cast<CIconScrollBox*>(widget);
        m_eventValue = uint8_t(box->GetSelectedItemIndex());
        m_eventWidget = box->GetID();
        m_eventKind = FRONTENDEVENT_ICONSCROLLBOX;
        break;
    }
    case FRONTENDCLASS_ITEMRING: {
        auto* ring = static_cast<CItemRing*>(widget);
        m_eventValue = uint8_t(ring->GetSelectedID());
        m_eventWidget = ring->GetID();
        m_eventKind = FRONTENDEVENT_ITEMRING;
        break;
    }
    default:
        break;
    }
}

void CFrontEnd_Component::FocusEvent(CFWorldNodeOverlay* widget)
{
    if (const CPanel* panel = PanelOf(widget))
        m_eventPanel = panel->GetID();
    switch (FrontEndClassOf(widget)) {
    case FRONTENDCLASS_MENU: {
        auto* menu = static_cast<CMenu*>(widget);
        m_eventWidget = menu->GetID();
        m_eventKind = FRONTENDEVENT_FOCUSMOVED;
        m_eventValue = uint8_t(menu->GetCurrentIndex());
        break;
    }
    case FRONTENDCLASS_BUTTON:
        m_eventWidget = static_cast<CButton*>(widget)->GetID();
        m_eventKind = FRONTENDEVENT_FOCUSMOVED;
        break;
    case FRONTENDCLASS_CHECKBOX:
        m_eventWidget = static_cast<CCheckbox*>(widget)->GetID();
        m_eventKind = FRONTENDEVENT_FOCUSMOVED;
        break;
    case FRONTENDCLASS_MULTISTRING: {
        auto* option = static_cast<CMultiStringOverlay*>(widget);
        m_eventWidget = option->GetID();
        m_eventKind = FRONTENDEVENT_FOCUSMOVED;
        // An option with one state has nothing to cycle through, so its value tells the direction
        // instead: x = 90 gives 1, 0 gives 0 and -90 gives 255.
        if (option->GetNumberOfStates() == 1) {
            const int32_t x = FrontEndChannelValue(m_pControllers, CONTROL_X1, nullptr);
            m_eventValue = x > 0 ? 1 : x == 0 ? 0 : SINGLE_STATE_NEGATIVE;
        } else {
            m_eventValue = uint8_t(option->GetCurrentState());
        }
        break;
    }
    case FRONTENDCLASS_ITEMRING:
        m_eventWidget = static_cast<CItemRing*>(widget)->GetID();
        m_eventKind = FRONTENDEVENT_ITEMRING;
        break;
    case FRONTENDCLASS_MESHSCROLLBOX:
    case FRONTENDCLASS_SHOPSCROLLBOX: {
        // The shared cast needs the shop box's class to derive from CMeshScrollBox.
        auto* box = static_cast<CMeshScrollBox*>(widget);
        m_eventWidget = box->GetID();
        m_eventKind = FRONTENDEVENT_FOCUSMOVED;
        m_eventValue = uint8_t(box->GetSelectedItemIndex());
        break;
    }
    default:
        break;
    }
}

void CFrontEnd_Component::SetupHintPanel(CPanel* panel, int a, int b, int c, int d, int e, int f, int g)
{
    m_pHintPanel = panel;
    if (!panel)
        return;
    const int ids[FRONTEND_HINTWIDGETS] = {a, b, c, d, e, f, g};
    for (int i = 0; i < FRONTEND_HINTWIDGETS; ++i) {
        m_hintWidgets[i] = panel->GetWidget(unsigned(ids[i]));
        if (i < HINT_FADED && m_hintWidgets[i]) {
            // Shown but faded out at once, so that later fades need to change the colour alone. A
            // null widget is passed over here and in UpdateHintPanel.
            m_hintWidgets[i]->ShowNode(1);
            m_hintWidgets[i]->AlterToColour(HINT_GREY, HINT_GREY, HINT_GREY, 0, 0.0f, 0);
        }
    }
}

// With flags, the hint panel is shown and activated, the first five icons
// fade in where their bit is set and out where not, and the last two show or
// hide; without, every icon goes and the panel stays as it is.
void CFrontEnd_Component::UpdateHintPanel()
{
    if (!m_pHintPanel)
        return;
    if (m_hintFlags)
        EnablePanel(m_pHintPanel->GetID(), true);
    for (int i = 0; i < FRONTEND_HINTWIDGETS; ++i) {
        CFWorldNodeOverlay* widget = m_hintWidgets[i];
        if (!widget)
            continue;
        // With bits 29 and 26 set, widget 1 fades in over half a second and widget 5 is shown; 0,
        // 2, 3 and 4 fade out and 6 is hidden.
        const bool on = (m_hintFlags & HINT_WIDGET_BITS[i]) != 0;
        if (i < HINT_FADED)
            widget->AlterToColour(HINT_GREY, HINT_GREY, HINT_GREY, on ? HINT_GREY : 0, HINT_FADE_SECONDS, 0);
        else
            FrontEndSetShownAndEnabled(widget, on);
    }
    m_shownHintFlags = m_hintFlags;
}
