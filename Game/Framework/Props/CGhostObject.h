// The ghostly look of a simulated prop. A puzzle object exists first only as
// a ghost: a half-transparent outline with two scrolling, turning pattern
// layers, untouchable until its ghost-energy puzzle turns it real through
// Transmute. A real-from-the-start object is drawn as usual and only shows
// the look while the orange ghost's view is on (ms_dorranActive, with
// ms_allowDorranObjectEffectRender set by the root game mode each frame).
//
// The prop owns its ghost object: the prop's fix-up, update and draw passes
// call PostLoadFixup, Update and Render, and its checkpoint record keeps the
// state, the opacity and the transmute value. The information node (class
// GhostObjectInfo) gives the pattern texture and the kind; a missing or
// foreign node makes a puzzle object without a pattern.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"

class CECGhostObjectInfo;
class CFMode_World;
class CFWorldNode;
class CPropObjectBase;
struct TFRoomViewInfo;

enum EGhostState : int32_t {
    GHOSTSTATE_GHOSTLY = 0,
    GHOSTSTATE_REAL = 1,
    GHOSTSTATE_TURNINGREAL = 2,
    GHOSTSTATE_TURNINGGHOSTLY = 3,
};

// The shared settings of the look.
struct SGhostObjectSettings {
    float pulseSpeed;
    float minOpacity, maxOpacity;
    int32_t minAlphaRef, maxAlphaRef;
    uint8_t layerColours[2][4];
    float patternScale;
};

// One pattern layer: its scroll offset and turn.
struct SGhostPatternLayer {
    float u, v, angle;
};

class CGhostObject {
public:
    // Keeps the prop and its information; a puzzle object starts hidden in the ghost pass, the other real.
    explicit CGhostObject(CPropObjectBase* prop);

    // Builds the pattern quads' template and render-state block; once, at game start.
    static void GlobalInit();
    // Releases what GlobalInit made.
    static void GlobalShutdown();

    // Draws the layers' turns and the noise and pulse times; keeps where the prop stands now.
    void PostLoadFixup(CFMode_World* world);
    // Runs the noise, the pattern scroll, the pulse and the state (see the source).
    void Update();
    // Draws the prop with the look: outline, alpha-tested copy and the pattern quads.
    void Render(TFRoomViewInfo* view);
    // Turns a ghostly object real (non-zero) or a real one ghostly (0); 1 when accepted.
    int Transmute(int real);

    // Whether the object is real from the start (the information's flag).
    bool IsRealFromTheStart() const;
    // The texture of the pattern, or null.
    _TBTexture* PatternTexture() const;

    float m_transmuteValue = 1.0f;
    CFWorldNode* m_pInfoNode = nullptr;
    CPropObjectBase* m_pProp = nullptr;
    float m_noiseTime[3] = {};
    SGhostPatternLayer m_layers[2] = {};
    float m_pulseTime = 0.0f;
    float m_pulse = 0.0f;
    TBMatrix m_facingMatrix = {};
    int32_t m_state = GHOSTSTATE_GHOSTLY;
    CECGhostObjectInfo* m_pInfo = nullptr;
    float m_opacity = 0.0f;

    static SGhostObjectSettings ms_globalSettings;
    static _TBPrimVertex* ms_templateVerts;   // two quads of four corners at +-1
    static TBRenderStateBlock ms_renderStateBlock_pattern;
    static int32_t ms_dorranActive;
    static int32_t ms_allowDorranObjectEffectRender;

private:
    // The prop's actor opacity, its render passes refreshed.
    void SetActorOpacity(float opacity);
};
