// The game's 2D layer.
//
// The layer draws over every mode from the overlay mode (CMode_Overlays) in
// three levels: the one COverlayManager holds a ring of COverlaySets, each
// set holds a ring of COverlays. A set's root overlay is the group transform
// and the group colour of what is in it; the root itself is never drawn.
//
// Space is 640 x 480 units with the origin in the middle of the screen, x to
// the right and y up; the screen scale (display size / 640 x 480) maps it
// onto the display. Colours are fractions 0 to 1 here; the drawing code turns
// them into the display's 0 to 127 scale (red by 117).
//
// An overlay has five animatable properties (rotation, scale, position and
// two colours), each a value of four floats and a queue of at most five
// tasks. A task eases its property from a start to a target over a duration
// in sixtieths of a second, after an optional delay; queued tasks chain, each
// starting where the one before it ends; a looping or ping-pong task never
// leaves its queue. Every frame:
//
//     Update         runs the head task of each property (time in sixtieths
//                    divided by the engine's time scale, so that slow motion
//                    does not slow the layer)
//     SetObjectMatrix  recomputes the matrix (scale, rotate, translate, then
//                    the root's matrix or the screen scale) when something
//                    changed in this frame or the one before, culls what is
//                    hidden, transparent or off the screen, and loads it
//     Draw           the kind's own drawing (nothing for the base)
#pragma once
#include <cstdint>

enum EOverlayInfoType : int32_t {
    OVERLAYINFO_ROTATION = 0,
    OVERLAYINFO_SCALE = 1,
    OVERLAYINFO_POSITION = 2,
    OVERLAYINFO_COLOUR = 3,
    OVERLAYINFO_COLOUR2 = 4,
    OVERLAYINFO_ALL = -1,   // every type, for CancelAllTasks
};
constexpr int OVERLAYINFO_COUNT = 5;

enum EOverlayCorner : int32_t {
    OVERLAYCORNER_TOPLEFT = 0,
    OVERLAYCORNER_TOPRIGHT = 1,
    OVERLAYCORNER_BOTTOMLEFT = 2,
    OVERLAYCORNER_BOTTOMRIGHT = 3,
};

// Overlay flags.
enum : uint32_t {
    OVERLAYFLAG_HIDDEN = 0x80000000,
    OVERLAYFLAG_FROZEN = 0x40000000,
    OVERLAYFLAG_ALIGNLEFT = 0x20000000,     // the position's x is the left edge
    OVERLAYFLAG_ALIGNRIGHT = 0x10000000,
    OVERLAYFLAG_ALIGNTOP = 0x08000000,      // the position's y is the top edge
    OVERLAYFLAG_ALIGNBOTTOM = 0x04000000,
    OVERLAYFLAG_DIMMED = 0x02000000,        // text in the fixed dark colour
    OVERLAYFLAG_ALPHABLEND = 0x01000000,
    OVERLAYFLAG_ADDITIVE = 0x00800000,
    OVERLAYFLAG_SUBTRACTIVE = 0x00400000,
    OVERLAYFLAG_ECHO = 0x00100000,          // drawn again at half alpha with its position only
    OVERLAYFLAG_HGRADIENT = 0x00080000,     // the right corners take the second colour
    OVERLAYFLAG_VGRADIENT = 0x00040000,     // the bottom corners take the second colour
    OVERLAYFLAG_IGNOREROOTCOLOUR = 0x00020000,
    OVERLAYFLAG_ROOTALPHA = 0x00010000,     // with the bit above: the root's alpha still applies
};

// Task flags.
enum : uint32_t {
    OVERLAYTASK_LOOP = 0x80000000,
    OVERLAYTASK_PINGPONG = 0x40000000,
    OVERLAYTASK_BACKWARDS = 0x20000000,
    OVERLAYTASK_APPROACH = 0x10000000,        // t covers a fraction of the remaining way per update
    OVERLAYTASK_SIN2_3HALFPI = 0x08000000,    // sin^2(3 pi t / 2)
    OVERLAYTASK_ONEMINUSCOS = 0x04000000,     // 1 - cos(pi t / 2)
    OVERLAYTASK_SIN2_HALFPI = 0x02000000,     // sin^2(pi t / 2)
    OVERLAYTASK_SIN_HALFPI = 0x01000000,      // sin(pi t / 2)
    OVERLAYTASK_HALFSTRENGTH = 0x00800000,    // the curve mixed half and half with a straight line
    OVERLAYTASK_SIN2_3PI = 0x00100000,        // sin^2(3 pi t)
};

constexpr int OVERLAY_TASKS = 5;

class COverlay {
public:
    struct TOVERLAYTASK {
        float from[4];
        float to[4];
        float delay;      // sixtieths of a second still to wait
        float t;          // progress, 0 to 1
        float duration;   // sixtieths of a second; in approach mode the fraction covered per update
        uint32_t flags;
    };

    struct TOVERLAYINFO {
        TOVERLAYTASK tasks[OVERLAY_TASKS];   // the head is slot 0
        float value[4];
        uint32_t taskCount;
    };

    // Init(0, 0, 0, 0, 1, 1, 1, 1, 0).
    COverlay();
    // Leaves the ring it is in.
    virtual ~COverlay();
    // Half width and height from the size; marks the overlay changed.
    virtual void SetSize(float width, float height);
    // Runs the head task of every property.
    virtual void Update();
    // Loads the overlay's matrix as the object matrix; 1 when it is to be drawn, 0 when culled.
    virtual int SetObjectMatrix();
    // Nothing; the layer does not call it.
    virtual void PreDraw();
    // Draws the overlay in its own space; nothing for the base.
    virtual void Draw();

    // Resets the overlay: position, size, colour (also the second colour) and
    // flags; an overlay in a set leaves it first.
    void Init(float x, float y, float width, float height, float r, float g, float b, float a, unsigned int flags);
    // The same with a second colour of its own.
    void Init(float x, float y, float width, float height, float r, float g, float b, float a, float r2, float g2,
              float b2, float a2, unsigned int flags);
    // The value at once; the type's queue is emptied.
    void SetInfo(EOverlayInfoType type, float a, float b, float c, float d);
    // Queues a change of one property: absolute for mode 0 or more, relative
    // for a negative mode; duration 0 (or a full queue) sets it at once.
    void AlterTo(EOverlayInfoType type, float a, float b, float c, float d, float duration, float delay,
                 unsigned int mode, unsigned int flags);
    // AlterTo of one component of the property.
    void AlterToIdx(EOverlayInfoType type, unsigned int index, float value, float duration, float delay,
                    unsigned int mode, unsigned int flags);
    // Empties the type's queue, or every queue for OVERLAYINFO_ALL; values stay.
    void CancelAllTasks(EOverlayInfoType type);
    // The colour of a corner, with the root's colour applied; null outputs are skipped.
    void GetColour(float* r, float* g, float* b, float* a, EOverlayCorner corner) const;
    // One channel (0 red, 1 green, 2 blue, 3 alpha) of a corner's colour.
    float GetColour(unsigned int channel, EOverlayCorner corner) const;
    // Loads a matrix of the position only (no root, no screen scale).
    void SetObjectMatrixTranslationOnly();
    // The screen scale from the display size.
    static void SetOverlayScaleFromDisplayProperties();
    // Joins the overlay's neighbours and leaves it linked to itself.
    void Unlink();

    float m_matrix[4][4];
    COverlay* m_pNext = this;
    COverlay* m_pPrev = this;
    float m_drawAlpha;
    int32_t m_dirty;
    uint32_t m_prevFlags;
    int32_t m_visible;
    TOVERLAYINFO m_info[OVERLAYINFO_COUNT];
    COverlay* m_pRoot;
    float m_halfWidth;
    float m_halfHeight;
    uint32_t m_flags;

    static float ms_screenScaleX;
    static float ms_screenScaleY;

private:
    // Runs the head task of a property by dt; true when it has finished.
    bool RunTask(TOVERLAYTASK& task, float dt, float* value);
    // Whether a corner takes the second colour by the gradient bits.
    bool UsesSecondColour(EOverlayCorner corner) const;
    // One channel of the colour or second colour, times the root's unless ignored.
    float ColourChannel(EOverlayInfoType type, unsigned int channel) const;
};

// The time the layer advances by this frame: the frame time in sixtieths
// divided by the engine's time scale.
float OverlayFrameTime();
