// The item ring: carried items as 3D meshes standing on a tilted ring in
// front of the camera, each turning about its own axis and optionally
// bobbing, with a count text under each.
//
// Items are entries of a list, each with its place angle on the ring (0 at
// the front, the selected index's place). A turn moves every place angle by
// whole places over several frames, easing in, and moves the selection one
// entry along. Each item's mesh draws itself through its own camera, which
// the ring places at the inverse of the item's ring point, so the mesh shows
// at that point; its count text goes to the point's projection. The ring's
// own overlay is never shown. The pause screen's item page and the quick
// menu drive it; the screen's panel check reads its selected id.
#pragma once
#include <cstdint>

#include "Framework/Util/CNewList.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

class CCollectibleMesh;
class CFWorldNodeStringOverlay;

// The depth in front of the mesh cameras at which the ring stands.
constexpr float ITEMRING_DEPTH = 400.0f;
// Where under its mesh a count text stands, in the mesh's own space.
constexpr float ITEMRING_TEXT_DROP = 80.0f;
// Degrees a mesh turns about itself each frame (over the time scale).
constexpr float ITEMRING_SPIN_PER_FRAME = 0.8f;

// One item on the ring: what the ring reads of it.
class CItemRingEntry : public CListEntry {
public:
    CCollectibleMesh* m_pMesh = nullptr;
    CFWorldNodeStringOverlay* m_pCountText = nullptr;   // or null
    float m_placeAngle = 0.0f;   // radians, 0 at the front
    float m_spinAngle = 0.0f;    // degrees
    float m_bobPhase = 0.0f;     // radians
    int32_t m_id = 0;
    uint8_t m_count = 0;
};

enum EItemRingTurn : int32_t {
    ITEMRING_STILL = 0,
    ITEMRING_TURNINGLEFT = 1,
    ITEMRING_TURNINGRIGHT = 2,
};

class CItemRing : public CFWorldNodeTextureOverlay {
public:
    // An empty list.
    CItemRing();
    ~CItemRing() override;

    // After pass 0: no turn or selection, the node hidden, the record's values and the tilt.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Spins, bobs and turns the items (see the .cpp).
    void Update() override;

    // Lays the items out; still, nothing selected, no bob.
    void Init();
    // Each item's place angle, mesh camera and count text from the selected index.
    void UpdateItems();
    // Turns the ring by the steps: with 2 or more items and no turn running; the selection moves one entry.
    void RotateLeft(uint8_t steps);
    void RotateRight(uint8_t steps);
    // The selected entry's id, mesh and count; 0 or null when nothing is selected.
    int GetSelectedID() const;
    CCollectibleMesh* GetSelectedOverlay() const;
    int GetNumberOfSelectedItem() const;
    // The number of items.
    uint8_t GetTotalNumberOfItems() const;
    // Takes `amount` of the first item of the type; an item left with less than 1 leaves the ring.
    void RemoveItemFromRing(int type, uint8_t amount);
    // Every mesh and count text at the alpha (0 to 1, as 0 to 127).
    void SetRingAlpha(float alpha);
    // The ring enabled, and each item's mesh and count text shown, by `visible`.
    void SetVisible(bool visible);
    int GetID() const { return m_widgetId; }
    // The order key in the selection set: the record's turn speed as a whole number.
    uint8_t GetOrderKey() const;
    // Empties and deletes the list.
    void Shutdown();

    // Appends an item at the end of the list and lays the items out again;
    // the entry belongs to the ring.
    CItemRingEntry* AddItem(CCollectibleMesh* mesh, CFWorldNodeStringOverlay* countText, int id, uint8_t count);
    // The item at the index in list order, or null.
    CItemRingEntry* GetItem(int index) const;

    CNewList* m_pItems = nullptr;
    int32_t m_widgetId = 0;
    int32_t m_word = 10;
    int32_t m_turn = ITEMRING_STILL;
    float m_tilt[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    uint8_t m_selectedIndex = 0;
    CItemRingEntry* m_pSelected = nullptr;
    float m_turnSpeed = 0.0f;   // radians a second
    float m_radius = 1.0f;
    float m_placeAngle = 0.0f;
    float m_turnAmount = 0.0f;
    float m_turned = 0.0f;
    float m_unread[2] = {64.0f, 64.0f};
    uint8_t m_bobbing = 0;
    float m_bobHeight = 1.0f;
    float m_bobSpeed = 0.5f;   // radians a second
    float m_bobOffset = 0.0f;
    float m_resetByInit = 0.0f;

private:
    // The ring point of an item at the place angle, with the bob offset.
    void RingPoint(float angle, float bob, float point[3]) const;
    // The item's mesh camera placed to draw it at the ring point.
    void PlaceMesh(CItemRingEntry* item, const float point[3]) const;
    // The item's count text at its mesh's projected text point, at once.
    void PlaceText(CItemRingEntry* item) const;
    // The count text's size by its place on the ring.
    void ScaleText(CItemRingEntry* item) const;
    // The item's place in list order, or -1 when it is not on the ring (or null).
    int IndexOf(const CItemRingEntry* item) const;
    // Starts a turn; the selection steps forward (right) or back (left).
    void Rotate(uint8_t steps, bool right);
};
