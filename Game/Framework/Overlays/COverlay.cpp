// The overlay element: set-up, properties and colours.
#include "Framework/Overlays/COverlay.h"

#include <cstring>

#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"

// Both scales stay 1, one unit to a pixel, until SetOverlayScaleFromDisplayProperties runs.
float COverlay::ms_screenScaleX = 1.0f;
float COverlay::ms_screenScaleY = 1.0f;

float OverlayFrameTime()
{
    // At a time scale of 0.5 a frame lasting one real sixtieth counts as 0.5, and dividing
    // restores 1. A scale of 0 or less cannot be divided out, so the frame time is then used as it
    // is.
    const float scale = feSystem ? feSystem->fTimeScale : 1.0f;
    return scale > 0.0f ? CFSystem::deltaT60ths / scale : CFSystem::deltaT60ths;
}

// Init begins with Unlink, which needs valid links; the member initialisers have already pointed
// both at the overlay itself.
COverlay::COverlay() { Init(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0); }

COverlay::~COverlay()
{
    // Must happen before the memory goes, or the neighbours would keep pointing at a dead overlay.
    Unlink();
    CancelAllTasks(OVERLAYINFO_ALL);
}

void COverlay::Unlink()
{
    // An overlay on its own is its own neighbour, so these writes change nothing and a second
    // Unlink does no harm.
    m_pPrev->m_pNext = m_pNext;
    m_pNext->m_pPrev = m_pPrev;
    m_pNext = m_pPrev = this;
}

void COverlay::Init(float x, float y, float width, float height, float r, float g, float b, float a, unsigned int flags)
{
    Init(x, y, width, height, r, g, b, a, r, g, b, a, flags);
}

void COverlay::Init(float x, float y, float width, float height, float r, float g, float b, float a, float r2,
                    float g2, float b2, float a2, unsigned int flags)
{
    // Its old neighbours would otherwise still lead to it, and round for ever.
    Unlink();
    m_dirty = 2;
    m_visible = 0;
    m_pRoot = nullptr;
    std::memcpy(m_matrix, bIdentityMatrix, sizeof m_matrix);
    for (TOVERLAYINFO& info : m_info) {
        info = TOVERLAYINFO{};
        info.value[3] = 1.0f;
    }
    m_drawAlpha = 0.0f;
    m_halfWidth = width / 2.0f;
    m_halfHeight = height / 2.0f;
    SetInfo(OVERLAYINFO_POSITION, x, y, 0.0f, 0.0f);
    SetInfo(OVERLAYINFO_ROTATION, 0.0f, 0.0f, 0.0f, 0.0f);
    SetInfo(OVERLAYINFO_SCALE, 1.0f, 1.0f, 0.0f, 0.0f);
    SetInfo(OVERLAYINFO_COLOUR, r, g, b, a);
    SetInfo(OVERLAYINFO_COLOUR2, r2, g2, b2, a2);
    m_flags = m_prevFlags = flags;
}

void COverlay::SetSize(float width, float height)
{
    m_halfWidth = width / 2.0f;
    m_halfHeight = height / 2.0f;
    m_dirty = 2;
}

void COverlay::PreDraw() {}

void COverlay::Draw() {}

void COverlay::SetInfo(EOverlayInfoType type, float a, float b, float c, float d)
{
    TOVERLAYINFO& info = m_info[type];
    info.value[0] = a;
    info.value[1] = b;
    info.value[2] = c;
    info.value[3] = d;
    // A task left in the queue would overwrite the new value when it next ran.
    info.taskCount = 0;
    m_dirty = 2;
}

// Only the counts are cleared; old task data stays in the slots and means nothing while the count
// is 0. A type out of range is ignored.
void COverlay::CancelAllTasks(EOverlayInfoType type)
{
    if (type == OVERLAYINFO_ALL) {
        for (TOVERLAYINFO& info : m_info)
            info.taskCount = 0;
    } else if (type >= 0 && type < OVERLAYINFO_COUNT) {
        m_info[type].taskCount = 0;
    }
}

bool COverlay::UsesSecondColour(EOverlayCorner corner) const
{
    const bool right = corner == OVERLAYCORNER_TOPRIGHT || corner == OVERLAYCORNER_BOTTOMRIGHT;
    const bool bottom = corner == OVERLAYCORNER_BOTTOMLEFT || corner == OVERLAYCORNER_BOTTOMRIGHT;
    // With both gradients set, three corners take the second colour and only the top left keeps
    // the first.
    return ((m_flags & OVERLAYFLAG_HGRADIENT) && right) || ((m_flags & OVERLAYFLAG_VGRADIENT) && bottom);
}

float COverlay::ColourChannel(EOverlayInfoType type, unsigned int channel) const
{
    float value = m_info[type].value[channel];
    const bool ignoreRoot = (m_flags & OVERLAYFLAG_IGNOREROOTCOLOUR) != 0;
    // The root's value of the same type is used, so a second colour is multiplied by the root's
    // second colour. An own alpha of 0.8 under a root alpha of 0.5 gives 0.4; when the root's
    // colour is ignored, that happens for alpha alone, and only with the root alpha flag.
    if (m_pRoot && (!ignoreRoot || (channel == 3 && (m_flags & OVERLAYFLAG_ROOTALPHA))))
        value *= m_pRoot->m_info[type].value[channel];
    return value;
}

void COverlay::GetColour(float* r, float* g, float* b, float* a, EOverlayCorner corner) const
{
    float* out[4] = {r, g, b, a};
    const EOverlayInfoType type = UsesSecondColour(corner) ? OVERLAYINFO_COLOUR2 : OVERLAYINFO_COLOUR;
    for (unsigned int channel = 0; channel < 4; ++channel)
        if (out[channel])
            *out[channel] = ColourChannel(type, channel);
}

float COverlay::GetColour(unsigned int channel, EOverlayCorner corner) const
{
    // Keeps the index within the four floats of a value.
    if (channel > 3)
        return 0.0f;
    // With both gradients the horizontal one decides alone here.
    const uint32_t gradients = OVERLAYFLAG_HGRADIENT | OVERLAYFLAG_VGRADIENT;
    const bool right = corner == OVERLAYCORNER_TOPRIGHT || corner == OVERLAYCORNER_BOTTOMRIGHT;
    // This differs from the four-output GetColour for one corner: with both gradients, bottom left
    // takes the first colour here and the second there.
    const bool second = (m_flags & gradients) == gradients ? right : UsesSecondColour(corner);
    return ColourChannel(second ? OVERLAYINFO_COLOUR2 : OVERLAYINFO_COLOUR, channel);
}

void COverlay::SetOverlayScaleFromDisplayProperties()
{
    // Without the engine system there is no display size to read, and the scales keep their last
    // values.
    if (!feSystem)
        return;
    // The axes scale separately: a 1920 x 1080 display gives 3 across and 2.25 down, so the layer
    // fills the screen and is stretched sideways.
    ms_screenScaleX = float(feSystem->fDisplayWidth) / 640.0f;
    ms_screenScaleY = float(feSystem->fDisplayHeight) / 480.0f;
}
