// HUD items and their controllers.
//
// Every element of the HUD is a CHudItem: a texture overlay node placed in
// a HUD panel of the front-end world with entity class FrontEnd_HudItem,
// whose values give its anchor mode, its item type (EPSEFrontEndHudEnumeration)
// and the offset of the position it slides in from. Its children (texts,
// pictures, bars, boxes) make up what it shows.
//
// The HUD screen (CComponent_Hud) binds each item node to a controller by
// its type: a CHudBase subclass that finds the item's children by name or
// kind when it is made, fills them from the game's data in UpdateHud and
// shows or hides them in SetVisible. While a controller has something to
// animate it sets the item's `needsUpdate`, and the HUD then calls its
// UpdateHud every frame. While the item slides, the HUD calls UpdateChildren,
// which marks the children's positions changed so that they follow.
//
// The helpers below are the node mechanics every controller shares.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "frRuntime/CFWorldNodeTextureOverlay.h"

class CFTextureResource;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;

// The HUD's item types.
enum EPSEFrontEndHudEnumeration : int32_t {
    HUDITEM_MUNDOTS = 0,
    HUDITEM_HEALTHLIVES = 1,
    HUDITEM_SMOOTHIES = 2,
    HUDITEM_VEXLOCOINS = 3,
    HUDITEM_KEYDOOR = 4,
    HUDITEM_SUBTITLE = 5,
    HUDITEM_POWERPILL = 6,
    HUDITEM_TIME = 7,
    HUDITEM_SCORE = 8,
    HUDITEM_MEKKOHEALTH = 10,
    HUDITEM_MEKKOTEMP = 11,
    HUDITEM_TIME2 = 12,
    HUDITEM_SCORE2 = 13,
    HUDITEM_MAZELIVES = 15,
    HUDITEM_MAZEPOWER = 16,
    HUDITEM_GHOSTHEALTH = 17,
    HUDITEM_GHOSTENERGY = 18,
    HUDITEM_TRADESHOWTIMER = 19,
    HUDITEM_MAZECOUNTER = 20,
    HUDITEM_BOSSHEALTH = 21,
    HUDITEM_CHAT = 22,
    HUDITEM_FRUIT = 23,
    HUDITEM_COUNTDOWN = 24,
    HUDITEM_MOXA = 25,
    HUDITEM_DORRAN = 26,
    HUDITEM_MOXAENERGY = 27,
    HUDITEM_DORRANENERGY = 28,
    HUDITEM_MAZESCORE = 29,
    HUDITEM_MAZECOUNTER2 = 30,
    HUDITEM_MAZECOUNTER3 = 31,
    HUDITEM_MAZEGULPOICON = 32,
    HUDITEM_COUNT = 33,
};

// The anchor mode whose start position is the node's position plus the offset, unscaled.
constexpr int32_t HUDITEM_ANCHOR_PLAIN = 264;
// The scale of other anchors' positions.
extern float g_HUD_X_TRANSLATE_FAC;
extern float g_HUD_Y_TRANSLATE_FAC;

// Poll bits a controller switches a node's polling with: update, foreground and visible.
constexpr uint32_t HUD_POLLED = 0x88800000;

class CHudItem : public CFWorldNodeTextureOverlay {
public:
    // Clears `needsUpdate`.
    ~CHudItem() override;
    // The overlay's fix-up; after pass 0 the anchor, type and start position from the entity class.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    virtual void Init() {}
    virtual void SetVisible(bool) {}
    // The node's update.
    virtual void UpdateHud() { Update(); }

    // The item type (may lie outside 0 to 32 in a bad world).
    int32_t GetType() const { return m_itemType; }
    // Copies the slide start position.
    void GetStartPos(float (*out)[2]) const;

    int32_t m_anchorMode = 0;
    int32_t m_itemType = -1;
    float m_startX = 0.0f;
    float m_startY = 0.0f;
    uint8_t m_needsUpdate = 0;
};

// Walks the node's ring of children once, in ring order, until `stop` returns true; that child, or null.
template <class Stop> CFWorldNode* HudFindChildWhere(const CFWorldNode* parent, Stop stop)
{
    CFWorldNode* const first = parent ? parent->fFirstChild : nullptr;
    for (CFWorldNode* child = first; child;) {
        CFWorldNode* const next = child->fNextSibling;
        if (stop(child))
            return child;
        child = next == first ? nullptr : next;
    }
    return nullptr;
}

// The frame time with the system's time scale taken out: HUD slides and stays run on it.
float HudUnscaledFrameTime();
// Shows and enables the node, or hides and disables it (null does nothing).
void HudShow(CFWorldNode* node, bool on);
// Switches the node's polling (bits 31, 27 and 23) on or off (null does nothing).
void HudPoll(CFWorldNode* node, bool on);
// The last child of the node whose name is `name` (byName) or whose lower-case name CRC is the name's.
CFWorldNode* HudFindChild(const CFWorldNode* parent, const char* name, bool byName);
// Marks the overlay's position changed so that it is placed again with its parent (null does nothing).
void HudMarkMoved(CFWorldNode* node);
// Whether an overlay's position change is running.
bool HudIsMoving(const CFWorldNode* node);
// Clears the follow-the-parent bit of the overlay's colour, position or scale properties.
enum EHudProperties { HUDPROPS_COLOUR, HUDPROPS_POSITION, HUDPROPS_SCALE };
void HudStandAlone(CFWorldNode* node, EHudProperties which);
// Formats into a bounded 16-bit buffer and shows it on the text (null does nothing).
void HudSetText(CFWorldNode* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shows the number on the text (null does nothing). A number's text keeps room for any number, where a
// text sized by its first string would cut "120" after a first "0" to "1".
void HudSetNumber(CFWorldNode* text, int value);
// Sets the overlay's colour at once (null does nothing).
void HudSetColour(CFWorldNode* node, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// Places the overlay at once (null does nothing).
void HudPlace(CFWorldNode* node, float x, float y);
// Shows the text whole (null does nothing): an overlay keeps room for its
// first text, so a longer one gets room of its own.
void HudShowText(CFWorldNodeStringOverlay* text, const char16_t* value);
// A texture among the front-end world's clients of every type, by its name CRC; null when none.
CFTextureResource* HudFrontEndTexture(unsigned int nameCrc);
