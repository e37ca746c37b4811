// Overlay sets and the overlay manager.
//
// A set is a ring of overlays behind its root overlay, the group transform
// and colour of the set, with a flags word (bit 31 drawn, bit 30 updated), a
// projection (0 orthographic, 1 perspective) and a backdrop: a full-screen
// quad in the set's colour whose opacity is a linear homer, drawn behind the
// set's overlays when above 1/127. The manager is a set that only heads the
// ring of sets: sets draw in ring order, the last in front.
//
// Whoever creates a set or an overlay owns it. Deleting a set deletes the
// overlays still in it; deleting the manager deletes the sets still in its
// ring, so an owner whose set is to outlive the manager takes it out of the
// ring first (the root game mode's fade set, when the overlay mode goes first).
#pragma once
#include <cstdint>

#include "Framework/Overlays/COverlay.h"
#include "Framework/Util/Homers.h"
#include "bDisplay/bRenderState.h"

// Set flags.
enum : uint32_t {
    OVERLAYSET_VISIBLE = 0x80000000,
    OVERLAYSET_ACTIVE = 0x40000000,
    OVERLAYSET_SHOWN = OVERLAYSET_VISIBLE | OVERLAYSET_ACTIVE,
};

enum : uint32_t {
    OVERLAYPROJECTION_ORTHOGRAPHIC = 0,
    OVERLAYPROJECTION_PERSPECTIVE = 1,
};

constexpr int OVERLAYSET_NAME_SIZE = 32;

class COverlaySet {
public:
    // Named (at most 31 characters; "OverlaySet" for null), linked to itself,
    // with a root of 50 x 50 and a backdrop holding the alpha.
    COverlaySet(float backdropAlpha, const char* name, unsigned int flags);
    // Deletes the overlays still in the set and the root; leaves the manager's ring.
    ~COverlaySet();

    // Links the overlay first (atEnd 0, drawn first) or last; null is ignored.
    void AddOverlay(COverlay* overlay, int atEnd);
    // Unlinks an overlay of this set; nothing for another set's.
    void RemoveOverlay(COverlay* overlay);
    // The backdrop, the root and every overlay, by the layer's frame time.
    void Update();
    // The root's AlterTo: moves, scales, turns or recolours the whole set.
    void AlterTo(EOverlayInfoType type, float a, float b, float c, float d, float duration, float delay,
                 unsigned int mode, unsigned int flags);
    // Joins the set's neighbours in the manager's ring and links it to itself.
    void UnlinkSet();

    char m_name[OVERLAYSET_NAME_SIZE];
    COverlaySet* m_pNextSet;
    COverlaySet* m_pPrevSet;
    COverlay* m_pRoot;
    uint32_t m_flags;
    uint32_t m_projection;
    int32_t m_backdropColour[3];   // red, green, blue, 0 to 127
    CHomerLinear m_backdropAlpha;
};

class COverlayManager : public COverlaySet {
public:
    // The head of an empty ring; sets up the overlay render-state block.
    COverlayManager();
    // Deletes every set still in the ring.
    ~COverlayManager();

    // Links the set first (atEnd 0, drawn behind the rest) or last; null is ignored.
    void AddOverlaySet(COverlaySet* set, int atEnd);
    // Unlinks the set; it is then linked to itself.
    void RemoveOverlaySet(COverlaySet* set);
    // Moves the set to the end of the ring, in front of all others.
    void ForceSetToFront(COverlaySet* set);
    // Updates every active set in ring order.
    void Update();
    // Draws every visible set in ring order: backdrop, then the overlays.
    void Draw();

    static TBRenderStateBlock ms_RenderStateBlock_Overlay;
};
