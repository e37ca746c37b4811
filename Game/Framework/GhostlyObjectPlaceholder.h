// Placeholder until the ghostly object is built: its shared data, the
// permission to draw its effect next frame, the ghost-energy puzzles whose
// ghostly objects a playable ghost shows, and the ghost object a simulated
// prop of a puzzle keeps: its state, opacity, transmute value and kind, with
// a fix-up, update and draw that do nothing.
#pragma once
#include <cstdint>

class CFMode_World;
class CFWorldNode;
class CPropObjectBase;
struct TFRoomViewInfo;

inline void GlobalInitGhostlyObject() {}
inline void GlobalShutdownGhostlyObject() {}
inline void AllowGhostlyEffectsNextFrame() {}
// Makes the puzzle's ghostly objects real (1) or ghostly (0).
inline void MoxaPuzzleActivateGhostlyObjects(CFWorldNode*, int) {}
// The puzzle takes the ghostly node into its list on each fix-up pass.
inline void InformMoxaPuzzleOfNode(CFWorldNode*, CFWorldNode*, int) {}

enum EGhostState : int32_t {
    GHOSTSTATE_GHOSTLY = 0,
    GHOSTSTATE_REAL = 1,
    GHOSTSTATE_TURNINGREAL = 2,
    GHOSTSTATE_TURNINGGHOSTLY = 3,
};

enum EGhostKind : int32_t {
    GHOSTKIND_GHOSTLY = 0,             // made real by a ghost-energy puzzle
    GHOSTKIND_REALFROMTHESTART = 1,    // shown ghostly while the orange ghost's view is on
};

class CGhostObject {
public:
    explicit CGhostObject(CPropObjectBase* owner) : m_pOwner(owner) {}
    void PostLoadFixup(CFMode_World*) {}
    void Update() {}
    void Render(TFRoomViewInfo*) {}
    bool IsRealFromTheStart() const { return m_kind == GHOSTKIND_REALFROMTHESTART; }

    CPropObjectBase* m_pOwner;
    int32_t m_state = GHOSTSTATE_GHOSTLY;
    float m_opacity = 0.0f;
    float m_transmuteValue = 0.0f;
    int32_t m_kind = GHOSTKIND_GHOSTLY;

    static inline int32_t ms_dorranActive = 0;
    static inline int32_t ms_allowDorranObjectEffectRender = 0;
};
