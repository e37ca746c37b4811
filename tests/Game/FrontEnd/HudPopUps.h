// What the HUD's pop-ups show, read from their records: the score strings in
// flight and their texts, the combo text. A HUD made without its world (not
// pushed) gets string overlays of its own from HudStringNodes, as the pushed
// one copies them from the HUD world.
#pragma once
#include <string>

#include "FrontEnd/CComponent_Hud.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

// A string overlay's text (empty for none).
inline std::u16string HudTextOf(const CFWorldNodeStringOverlay* node)
{
    return node && node->fText ? std::u16string(node->fText) : std::u16string();
}

// The score strings in flight.
inline int HudStringsInFlight(const CComponent_Hud* hud)
{
    int n = 0;
    for (const SHudMovingString& record : hud->m_movingStrings)
        n += record.remaining > 0.0f;
    return n;
}

// Whether a score string in flight shows the text.
inline bool HudStringInFlight(const CComponent_Hud* hud, const std::u16string& text)
{
    for (const SHudMovingString& record : hud->m_movingStrings)
        if (record.remaining > 0.0f && HudTextOf(record.node) == text)
            return true;
    return false;
}

// The text of the score string that started last: the one with the most time left.
inline std::u16string HudLatestString(const CComponent_Hud* hud)
{
    const SHudMovingString* latest = nullptr;
    for (const SHudMovingString& record : hud->m_movingStrings)
        if (record.remaining > 0.0f && (!latest || record.remaining >= latest->remaining))
            latest = &record;
    return latest ? HudTextOf(latest->node) : std::u16string();
}

// Overlays of its own for a HUD made without its world; deleted with this.
struct HudStringNodes {
    explicit HudStringNodes(CComponent_Hud* owner) : hud(owner)
    {
        for (SHudMovingString& record : hud->m_movingStrings)
            record.node = new ("File", 0, BALLOC_GAME) CFWorldNodeStringOverlay;
        hud->m_pComboNode = new ("File", 0, BALLOC_GAME) CFWorldNodeStringOverlay;
    }
    ~HudStringNodes()
    {
        hud->DestroyMovingStrings();
        delete hud->m_pComboNode;
        hud->m_pComboNode = nullptr;
    }
    HudStringNodes(const HudStringNodes&) = delete;
    HudStringNodes& operator=(const HudStringNodes&) = delete;

    CComponent_Hud* hud;
};
