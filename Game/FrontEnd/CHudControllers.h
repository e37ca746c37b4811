// The HUD controllers of the items with small animations or resources of
// their own: the fruit rows (item 23), the smoothie bars (2), the key and
// lock slots (4), the NPC chat line with its face (22), the ghosts' health
// bars (25, 26) and their energy displays (27, 28).
//
// Each finds its children when it is made (by lower-case name CRC unless said
// otherwise) and follows CHudBase's conventions (CHudItem.h): showing a node
// sets its shown and enabled bits, and a property whose follow-the-parent bit
// is cleared stands alone.
//
// Fruit rows slide in one by one when a fruit of their kind is taken, stay
// five seconds and slide out again, each with its own state (the HUD's slide
// states 0 to 5). Smoothie bars fill with an opening, filling and closing
// animation once a caller sets a record's target and state 1. Key slots show
// an open or a locked picture of the level's key type. The chat line's box is
// sized to its text; its face shows a texture chosen by name.
#pragma once
#include <cstdint>

#include "FrontEnd/CHudBase.h"

class CCollectiblesManager;
class CFTextureResource;
class CFWorldNodeTextureOverlay;
class CFrontEnd_TextureBox;
class CProgressBar;

using EPSEFruitCollectiblesType = int32_t;

constexpr int HUD_FRUIT_ROWS = 7;
// Rows 0 to 4 are the fruit kinds on the right; 5 (the Starwisps) and 6 (the silver statues) on the left.
constexpr int HUD_FRUIT_RIGHT_ROWS = 5;

struct SHudFruitRow {
    uint32_t state;   // EHudSlideState
    float timer;
    CFWorldNodeOverlay* text;
    CFWorldNodeOverlay* back;
    CFWorldNodeOverlay* icon;
    float offX, offY;   // off screen
    float onX, onY;     // on screen
};

// Item 23: one row a fruit kind.
class CHud_Fruit : public CHudBase {
public:
    using CHudBase::CHudBase;
    using CHudBase::Init;
    // The rows bound and placed off screen; the left rows slide out at once.
    void Init(const float* position, float slideTime);
    // Each row's "collected/total".
    void InitFruitCount();
    // The row slides in (again) with its count refreshed; nothing for a kind outside 0 to 6.
    void AddFruit(EPSEFruitCollectiblesType fruit);
    // The children follow the item while it moves; then the rows' steps.
    void UpdateHud() override;
    // One step of every row's slide.
    void UpdateFruit();
    // Every row in, or five seconds more on screen.
    void ActivateAll();
    // Every row in or on screen slides out.
    void DeactivateAll();
    void SetVisible(bool on) override;
    // The rows follow the item; the item itself is an invisible anchor.
    void UpdateChildren() override;

    SHudFruitRow m_rows[HUD_FRUIT_ROWS] = {};
    uint8_t m_needsUpdate = 0;
    CCollectiblesManager* m_pCollectibles = nullptr;
    float m_slideTime = 1.0f;

private:
    // The row's text from the manager's counts.
    void RefreshCount(int row);
    // The row's three nodes to its on- or off-screen place over the slide time.
    void SlideRow(int row, bool in);
};

constexpr int HUD_SMOOTHIES = 5;
// The smoothie animation's step.
constexpr float HUD_SMOOTHIE_STEP = 1.0f / 15.0f;

enum EHudSmoothieState : int32_t {
    SMOOTHIE_IDLE = 0,
    SMOOTHIE_OPENING = 1,
    SMOOTHIE_FILLING = 2,
    SMOOTHIE_CLOSING = 3,
};

struct SHudSmoothie {
    CProgressBar* bar;
    CFWorldNodeOverlay* back;
    CFWorldNodeTextureOverlay* anim;
    int32_t state;
    float timer;
    int8_t direction;
    int8_t frame;
    float target;   // the fill to reach
};

// Item 2: five smoothie bars.
class CHud_Smoothies : public CHudBase {
public:
    using CHudBase::CHudBase;
    // The bars drawn with their backs' matrices, empty and shown; the animations hidden.
    void Init() override;
    // Shows the first n bars and hides the others, for n of 1 to 4; other counts change nothing.
    void SetNumberOfVisibleSmoothies(unsigned char n);
    void SetVisible(bool on) override;
    // Each bar's update and its animation's step.
    void UpdateHud() override;

    SHudSmoothie m_smoothies[HUD_SMOOTHIES] = {};
};

constexpr int HUD_KEY_SLOTS = 5;
constexpr int HUD_KEY_TYPES = 8;

enum EHudKeySlotState : int32_t {
    KEYSLOT_LOCKED = 0,
    KEYSLOT_JUSTOPENED = 1,
    KEYSLOT_OPEN = 2,
};

// Item 4: the item node and "Hud_Lock1" to "Hud_Lock4".
class CHud_KeyDoor : public CHudBase {
public:
    using CHudBase::CHudBase;
    // Releases the key type's pictures it made.
    ~CHud_KeyDoor() override;
    // The slots and the plain lock pictures.
    void Init() override;
    // The first `keys` slots (at most 5) shown locked; a slot just opened keeps its state.
    void StartKeyPuzzle(unsigned char keys);
    // Every slot hidden and locked.
    void StopKeyPuzzle();
    // Opens or locks a slot below the count; nothing for another.
    void SetKeyActive(unsigned char slot, bool on);
    // The slot's picture (slots 0 to 4).
    void SetKeyTexture(unsigned char slot, CFTextureResource* texture);
    // The key type's two pictures (the plain lock's for a type outside 0 to 7), then the slots refreshed.
    void SetKeyTextureByKeyType(int type);
    // Each slot's picture from its state.
    void UpdateKeyTextures();
    // Slots follow the item while it moves; just opened becomes open.
    void UpdateHud() override;
    void UpdateChildren() override;
    void SetVisible(bool on) override;

    CFWorldNodeTextureOverlay* m_slots[HUD_KEY_SLOTS] = {};
    uint8_t m_slotCount = 0;
    uint8_t m_childrenMoving = 0;
    CFTextureResource* m_pOpenTexture = nullptr;
    CFTextureResource* m_pLockedTexture = nullptr;
    int32_t m_slotState[HUD_KEY_SLOTS] = {};
    uint8_t m_ownsTextures = 0;   // the two pictures are clients made for a key type

private:
    void ReleaseOwnTextures();
};

// Item 22: an NPC's chat line: its text over a box, with a face.
class CHud_Vudor : public CHudBase {
public:
    using CHudBase::CHudBase;
    // The children, the box, the face's default picture "t_icon_chatface".
    void Init() override;
    // The table's entry; the box 480 wide and as high as the text.
    void SetString(CFStringTableResource* table, unsigned int id);
    void SetStringTable(CFStringTableResource* table);
    void SetColour(TFColour colour);
    // The face shows the loaded texture of the name CRC; nothing for 0 or one not loaded.
    void SetFaceIcon(unsigned int crc);
    // The name CRC of the face's picture; 0 without a face or a picture.
    unsigned int GetFaceIconCRC() const;
    void SetVisible(bool on) override;
    void UpdateHud() override;
    void UpdateChildren() override;

    CFWorldNodeTextureOverlay* m_pFace = nullptr;
    uint8_t m_childrenMoving = 0;
    CFrontEnd_TextureBox* m_pBox = nullptr;
    CFWorldNodeStringOverlay* m_pText = nullptr;

private:
    void MarkChildrenMoved();
};

// The chat line's face stands this far inside the box's left edge.
extern float g_HUD_VUDOR_FACE_OFFSET;

// The width the chat line's box takes on a new text.
constexpr float HUD_VUDOR_BOX_WIDTH = 480.0f;

// Items 25 and 26: a ghost's health bar over its back.
class CHud_GhostHealth : public CHudBase {
public:
    // The item and the names of its back and bar.
    CHud_GhostHealth(CHudItem* item, const char* backName, const char* barName);
    void Init() override;
    // The bar's fraction.
    void SetHealth(float fraction);
    void SetVisible(bool on) override;
    void UpdateHud() override {}

    CFWorldNodeOverlay* m_pBack = nullptr;
    CProgressBar* m_pBar = nullptr;

private:
    const char* m_backName;
    const char* m_barName;
};

// The pink ghost's health.
class CHud_Moxa : public CHud_GhostHealth {
public:
    explicit CHud_Moxa(CHudItem* item);
    // The base's, and the back and bar recoloured and placed again.
    void Init() override;
};

// The orange ghost's health.
class CHud_Dorran : public CHud_GhostHealth {
public:
    explicit CHud_Dorran(CHudItem* item);
};

constexpr int HUD_ENERGY_SLOTS = 3;
// The pulse's animation runs from 0 to this time over a second, again and again.
constexpr float HUD_MOXA_PULSE_END = 0.533f;

enum EMoxaEnergyState : int32_t {
    MOXAENERGY_EMPTY = 0,
    MOXAENERGY_PULSING = 1,
    MOXAENERGY_SWIRLING = 2,
};

struct SHudMoxaSlot {
    CFWorldNodeOverlay* back;
    CFWorldNodeOverlay* swirl;
    CFWorldNodeOverlay* pulse;
    int32_t state;   // EMoxaEnergyState
};

// Item 27: the pink ghost's three energy slots.
class CHud_MoxaEnergy : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    // The slot's state (slots 0 to 2), then shown.
    void SetEnergy(unsigned char slot, int state);
    // Each slot's parts by its state; hidden without `on`.
    void SetVisible(bool on) override;
    void UpdateHud() override {}

    SHudMoxaSlot m_slots[HUD_ENERGY_SLOTS] = {};
};

struct SHudDorranSlot {
    CFWorldNodeOverlay* back;
    CProgressBar* swirl;
};

// Item 28: the orange ghost's energy in three bars of a third each.
class CHud_DorranEnergy : public CHudBase {
public:
    using CHudBase::CHudBase;
    void Init() override;
    // Whole thirds fill bars; the remainder fills the next (in single precision).
    void SetEnergy(float energy);
    void SetVisible(bool on) override;
    void UpdateHud() override {}

    SHudDorranSlot m_slots[HUD_ENERGY_SLOTS] = {};
};
