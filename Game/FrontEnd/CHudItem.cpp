/*
 * Places HUD items and gives their controllers a shared set of node operations. PostLoadFixup
 * turns an item's entity class data into its anchor mode, type and slide start, which GetStartPos
 * hands out later. The free functions take plain CFWorldNode pointers and cast them to the overlay
 * kind they need, so a controller can pass a child that was not found or is of another kind and
 * the call does nothing. Position changes go through the overlay's property array, whose task and
 * changed fields tell whether a slide is running and whether the node must be placed again.
 */
#include "FrontEnd/CHudItem.h"

#include <cstdio>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

float g_HUD_X_TRANSLATE_FAC = 1.0f;
float g_HUD_Y_TRANSLATE_FAC = 1.0f;

namespace {

// Room for a HUD text: times, counts and "%dx" are short.
constexpr int HUD_TEXT_SIZE = 32;

}   // namespace

CHudItem::~CHudItem() { m_needsUpdate = 0; }

void CHudItem::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const auto* data = FrontEndClassData<CECFrontEnd_HudItem>(this, FRONTENDCLASS_HUDITEM);
    // Without class data of the HUD item kind the members keep their defaults, so the type stays
    // -1.
    if (!data || pass == 0)
        return;
    m_anchorMode = data->fWidgetId;
    m_itemType = data->fValue2;
    const float x = fProperties[FOVERLAYPROP_X].value;
    const float y = fProperties[FOVERLAYPROP_Y].value;
    // The offset is added after scaling and is itself not scaled: with x 100, a factor of 1.5 and
    // an offset of -20, a plain anchor starts at 80 and another one at 130.
    const bool plain = m_anchorMode == HUDITEM_ANCHOR_PLAIN;
    m_startX = (plain ? x : x * g_HUD_X_TRANSLATE_FAC) + data->fVector1[0];
    m_startY = (plain ? y : y * g_HUD_Y_TRANSLATE_FAC) + data->fVector1[1];
}

void CHudItem::GetStartPos(float (*out)[2]) const
{
    (*out)[0] = m_startX;
    (*out)[1] = m_startY;
}

float HudUnscaledFrameTime()
{
    // The test for a scale above zero also guards the division. At a scale of 0.5, a scaled frame
    // of 0.008 s gives back 0.016 s.
    const bool scaled = feSystem && feSystem->fTimeScaleOn && feSystem->fTimeScale > 0.0f;
    return scaled ? CFSystem::deltaTSeconds / feSystem->fTimeScale : CFSystem::deltaTSeconds;
}

void HudShow(CFWorldNode* node, bool on)
{
    if (!node)
        return;
    node->EnableNode(on);
    node->ShowNode(on);
}

void HudPoll(CFWorldNode* node, bool on)
{
    if (node)
        node->SetPollingFlags(on ? HUD_POLLED : 0, HUD_POLLED);
}

CFWorldNode* HudFindChild(const CFWorldNode* parent, const char* name, bool byName)
{
    const uint32_t crc = bkStringLwrCRC(name, 0);
    CFWorldNode* found = nullptr;
    HudFindChildWhere(parent, [&](CFWorldNode* child) {
        if (byName ? std::strcmp(child->fName, name) == 0 : child->fNameCRC == crc)
            found = child;
        // Returning false keeps the walk going to the end of the ring, which is why the last match
        // wins over earlier ones.
        return false;
    });
    return found;
}

void HudMarkMoved(CFWorldNode* node)
{
    auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(node);
    if (!overlay)
        return;
    overlay->fProperties[FOVERLAYPROP_X].changed = 1;
    overlay->fProperties[FOVERLAYPROP_Y].changed = 1;
    overlay->DirtyMatrix();
}

bool HudIsMoving(const CFWorldNode* node)
{
    auto* overlay = dynamic_cast<const CFWorldNodeOverlay*>(node);
    // A slide along one axis is enough to count as moving.
    return overlay && (overlay->fProperties[FOVERLAYPROP_X].task != FPROPERTY_NOTASK ||
                       overlay->fProperties[FOVERLAYPROP_Y].task != FPROPERTY_NOTASK);
}

void HudStandAlone(CFWorldNode* node, EHudProperties which)
{
    auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(node);
    if (!overlay)
        return;
    int first = FOVERLAYPROP_RED, last = FOVERLAYPROP_ALPHA;
    if (which == HUDPROPS_POSITION)
        first = FOVERLAYPROP_X, last = FOVERLAYPROP_Y;
    else if (which == HUDPROPS_SCALE)
        first = FOVERLAYPROP_SCALEX, last = FOVERLAYPROP_SCALEY;
    // The loop includes `last` and steps through neighbouring indices, so it relies on the
    // property enum keeping each group together and in this order.
    for (int p = first; p <= last; p++)
        overlay->fProperties[p].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
    overlay->DirtyMatrix();
    overlay->DirtyColour();
}

void HudSetText(CFWorldNode* text, const char* format, ...)
{
    auto* overlay = dynamic_cast<CFWorldNodeStringOverlay*>(text);
    if (!overlay)
        return;
    char narrow[HUD_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 31 characters plus the terminator, so the 16-bit buffer of the same
    // length has room for the result.
    std::vsnprintf(narrow, sizeof narrow, format, args);
    va_end(args);
    char16_t wide[HUD_TEXT_SIZE];
    bkString8to16(wide, narrow);
    overlay->SetString(wide);
}

void HudSetNumber(CFWorldNode* text, int value)
{
    if (auto* overlay = dynamic_cast<CFWorldNodeStringOverlay*>(text))
        overlay->SetIntAsString(value);
}

void HudSetColour(CFWorldNode* node, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(node))
        overlay->AlterToColour(red, green, blue, alpha, 0.0f, 0);
}

void HudPlace(CFWorldNode* node, float x, float y)
{
    if (auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(node))
        overlay->AlterToPosition(x, y, 0.0f, 0, 0);
}

CFTextureResource* HudFrontEndTexture(unsigned int nameCrc)
{
    CFMode* const world = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pFrontEndWorld : nullptr;
    if (!world)
        return nullptr;
    return dynamic_cast<CFTextureResource*>(world->FindResourceClient(nameCrc, 0, FRESOURCECLIENT_ALL));
}

void HudShowText(CFWorldNodeStringOverlay* text, const char16_t* value)
{
    if (!text || !value)
        return;
    int length = 0;
    // Counts 16-bit units up to the terminator, the measure that is compared with fCapacity.
    while (value[length])
        length++;
    // The old glyph data goes before the capacity changes, and both come before SetString.
    // Capacity only grows here: 8 units on a text with room for 5 raise it to 8, and a later text
    // of 3 leaves it at 8.
    if (length > text->fCapacity) {
        text->fFreeGlyphData();
        text->fCapacity = length;
    }
    text->SetString(value);
}
