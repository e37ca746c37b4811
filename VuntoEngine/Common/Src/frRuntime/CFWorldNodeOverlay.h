// Screen overlays: flat elements of a menu, a HUD or a front-end page.
//
// Every overlay is a plain world node of type 21 that lives under an overlay
// set (CFWorldNodeOverlaySet.h). The set gathers the overlays below it into
// one ring sorted by draw priority; each frame its update advances every
// overlay's twelve animatable properties (position, rotations, scales,
// colour, time) and marks what they change, and its foreground pass walks the
// ring: matrix, colour, on-screen test, clip rectangle, then the overlay's
// own Render.
//
// Space: a virtual 640 x 480 screen with its origin at the centre, x right,
// y up. An overlay's rectangle is built around its pivot (fractions of its
// width and height from the top-left corner), so rotations and scales act
// about the pivot; the object matrix maps the rectangle to the screen (or, in
// a 3D set, to the world), through the parent overlay's matrix, and a root
// carries the screen scale to pixels.
//
// Counters: the matrix and colour counters are 2 (rebuild now), 1 (rebuilt
// this frame, children still rebuild) or 0 (clean). Colours are bytes with
// 127 full, worked out from the colour properties (1.0 full) along the
// parent chain.
#pragma once
#include <cstdint>

#include "feCore/CFProperty.h"
#include "frRuntime/CFWorldNode.h"

class CFWorldNodeOverlaySet;

// The twelve properties, by index.
enum EFOverlayProperty : int {
    FOVERLAYPROP_X = 0,
    FOVERLAYPROP_Y,
    FOVERLAYPROP_ROTX,
    FOVERLAYPROP_ROTY,
    FOVERLAYPROP_ROTZ,
    FOVERLAYPROP_SCALEX,
    FOVERLAYPROP_SCALEY,
    FOVERLAYPROP_RED,
    FOVERLAYPROP_GREEN,
    FOVERLAYPROP_BLUE,
    FOVERLAYPROP_ALPHA,
    FOVERLAYPROP_TIME,
    FOVERLAYPROP_COUNT,
};

// Bits of the node's polling word an overlay uses.
enum : uint32_t {
    FOVERLAY_DRAWN = 0x00800000,      // drawn in this pass, worked out by the set
    FOVERLAY_TESTSCREEN = 0x01000000, // tested against the screen
};

// The two one-way changes of a property.
enum EFPropertyChange : int {
    FPROPERTYCHANGE_TO = 0,     // from the present value to the given one
    FPROPERTYCHANGE_FROM = 1,   // from the given value back to the present one
};

constexpr float FOVERLAY_SCREEN_WIDTH = 640.0f;
constexpr float FOVERLAY_SCREEN_HEIGHT = 480.0f;
constexpr int8_t FOVERLAY_DEFAULT_PRIORITY = 'P';

class CFWorldNodeOverlay : public CFWorldNode {
public:
    CFWorldNodeOverlay(EFWorldNodeType type = FWORLDNODETYPE_OVERLAY,
                       EFWorldNodeSubType subType = FWORLDNODESUBTYPE_CONTAINEROVERLAY);
    // Leaves its set and frees its property tasks.
    ~CFWorldNodeOverlay() override;
    // The node record, then the overlay's: priority, render-state class, size, pivot, clip flag.
    void ParseNode(CFMode_World* world) override;
    // Copies the properties as they stand (without their running changes), size, pivot, colour;
    // the copy joins the first overlay set above it.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Showing a hidden overlay marks its matrix.
    void ShowNode(int show) override;
    // Draws the overlay, the set's projection chosen; nothing for a container.
    virtual void Render();

    // The object matrix along the parent chain, by the counters.
    void RecalculateObjectMatrix();
    // The colour bytes along the parent chain, by the counters.
    void RecalculateColour();
    // 1 when the rectangle is on the screen (in a 3D set, in the view).
    int TestVisibility();
    // Restricts drawing to the overlay's screen rectangle, when it has one on screen.
    void SetClipArea();
    void DirtyMatrix() { fMatrixCounter = 2; }
    void DirtyColour() { fColourCounter = 2; }
    void SetSize(float width, float height);
    // Whether the owning set draws in 3D (modes 1 and 2).
    bool fIn3DSet() const;

    // Starts a timed change on `count` properties from `first`, each to its
    // value (to) or from its value back to where it stands (from); marks the
    // colour or the matrix.
    void AlterProperties(int first, int count, const float* values, EFPropertyChange change, float duration,
                         char curve, int relative);
    // Starts a looping change on `count` properties from `first`, each from its
    // start to its end value; marks the colour or the matrix.
    void AlterPropertiesLooping(int first, int count, const float* start, const float* end, float duration,
                                float startTime, char curve, char loop, int relative);
    // Timed changes of the properties; colours on the 0 to 128 scale, angles in degrees.
    void AlterColour(unsigned char startRed, unsigned char startGreen, unsigned char startBlue,
                     unsigned char startAlpha, unsigned char endRed, unsigned char endGreen, unsigned char endBlue,
                     unsigned char endAlpha, float duration, float startTime, char type, char loop);
    void AlterToColour(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                       float duration, char type);
    void AlterPosition(float startX, float startY, float endX, float endY, float duration, float startTime, char type,
                       char loop, int relative);
    void AlterToPosition(float x, float y, float duration, char type, int relative);
    void AlterScale(float startX, float startY, float endX, float endY, float duration, float startTime, char type,
                    char loop, int relative);
    void AlterToScale(float x, float y, float duration, char type, int relative);
    void AlterToOrientation(float angle, float duration, char type, int relative);
    void AlterTime(float start, float end, float duration, float startTime, char type, char loop, int relative);

    // The twelve properties from the node's transform: position, scale, no
    // rotation, full colour and time 0; with `compose` the colours multiply
    // the parent's and the time adds to it.
    void fInitProperties(bool compose);
    // Reads four colour ints on the 0 to 128 scale from a record: the colour
    // bytes, and the colour properties value / 128 composing with the parent's.
    void fParseColour(CFMode_World* world);

    float fObjectMatrix[4][4];
    float fWidth, fHeight;
    float fPivotX, fPivotY;
    _TFProperty fProperties[FOVERLAYPROP_COUNT];
    CFWorldNodeOverlay* fPrevOverlay;
    CFWorldNodeOverlay* fNextOverlay;
    CFWorldNodeOverlay* fParentOverlay;
    int8_t fPriority;
    int8_t fMatrixCounter;
    int8_t fColourCounter;
    uint8_t fSizeChanged;
    uint8_t fClip;
    CFWorldNodeOverlaySet* fOwningSet;
    uint8_t fColour[4];   // red, green, blue, alpha; 127 full
    uint32_t fChangedProperties;

private:
    // Marks the colour when the first changed property is a colour, else the matrix.
    void fDirtyProperties(int first);
};

// The packed colour word (red in the top byte) of four bytes.
inline uint32_t frPackColour(const uint8_t c[4])
{
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}
