// The overlay node: its record, copies, showing, and the timed changes of
// its properties.
#include "frRuntime/CFWorldNodeOverlay.h"

#include <cstring>

#include "bMaths/bMathsMatrix.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/frRuntime.h"

// Holds an overlay's changeable state in its property array and keeps that state, the record and
// the copies in step. Parsing fills the node's transform first and seeds the properties from it.
// The Alter functions then pack their arguments into arrays and hand them to the two range
// functions, which start one change for each property and set the matrix or colour counter to 2.
// The recalculation functions read the properties when a counter asks for it. A new overlay is a
// ring of one, linked to itself, with both counters at 2 so that its first recalculation builds
// everything.
CFWorldNodeOverlay::CFWorldNodeOverlay(EFWorldNodeType type, EFWorldNodeSubType subType)
    : CFWorldNode(type, subType), fWidth(0), fHeight(0), fPivotX(0), fPivotY(0), fPrevOverlay(this),
      fNextOverlay(this), fParentOverlay(nullptr), fPriority(FOVERLAY_DEFAULT_PRIORITY), fMatrixCounter(2),
      fColourCounter(2), fSizeChanged(1), fClip(0), fOwningSet(nullptr), fColour{0, 0, 0, 0}, fChangedProperties(0)
{
    std::memcpy(fObjectMatrix, bIdentityMatrix, sizeof fObjectMatrix);
    feInitProperties(fProperties, FOVERLAYPROP_COUNT);
    fPollingFlags = 0;
}

CFWorldNodeOverlay::~CFWorldNodeOverlay()
{
    // The set must drop the overlay while its ring links are still valid, or the neighbours would
    // keep pointers to a destroyed node.
    if (fOwningSet)
        fOwningSet->RemoveOverlay(this);
    feFreeProperties(fProperties, FOVERLAYPROP_COUNT);
}

void CFWorldNodeOverlay::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    // RecalculateObjectMatrix writes through fTransform without a null test, so a node that the
    // base record leaves without a transform is initialised here.
    if (!fTransform)
        InitNode();
    CFWorldFileParser& parser = world->fParser;
    const int priorityGiven = parser.fGetNextInt();
    // The priority is read even when the record gives none, so that the reads after it stay in
    // step; the default then stands.
    const int priority = parser.fGetNextInt();
    if (priorityGiven)
        fPriority = int8_t(priority);
    if (fRenderStateClass)
        fRenderStateClass->Release();
    fRenderStateClass = parser.fGetNextEntityClass(1);
    // This has to follow the base parse, since the starting position and scale come from the
    // transform it filled.
    fInitProperties(true);
    fWidth = parser.fGetNextFloat();
    fHeight = parser.fGetNextFloat();
    fPivotX = parser.fGetNextFloat();
    fPivotY = parser.fGetNextFloat();
    fClip = uint8_t(parser.fGetNextInt());
}

void CFWorldNodeOverlay::fInitProperties(bool compose)
{
    const CFTransform* t = fTransform;
    fePropertyInit(&fProperties[FOVERLAYPROP_X], t ? t->fPosition[0] : 0.0f, 0);
    fePropertyInit(&fProperties[FOVERLAYPROP_Y], t ? t->fPosition[1] : 0.0f, 0);
    for (int r = FOVERLAYPROP_ROTX; r <= FOVERLAYPROP_ROTZ; ++r)
        fePropertyInit(&fProperties[r], 0.0f, 1);
    fePropertyInit(&fProperties[FOVERLAYPROP_SCALEX], t ? t->fScale[0] : 1.0f, 0);
    fePropertyInit(&fProperties[FOVERLAYPROP_SCALEY], t ? t->fScale[1] : 1.0f, 0);
    // 1.0 is neutral when multiplied with the parent's colour, as 0 is for the time, which adds.
    // Without `compose` an overlay's colour ignores its parent's.
    for (int c = FOVERLAYPROP_RED; c <= FOVERLAYPROP_ALPHA; ++c)
        fePropertyInit(&fProperties[c], 1.0f, compose ? FPROPERTY_COMPOSE : 0);
    fePropertyInit(&fProperties[FOVERLAYPROP_TIME], 0.0f, compose ? FPROPERTY_COMPOSE | FPROPERTY_COMPOSE_ADD : 0);
}

void CFWorldNodeOverlay::fParseColour(CFMode_World* world)
{
    for (int c = 0; c < 4; ++c) {
        const int value = world->fParser.fGetNextInt();
        fColour[c] = uint8_t(value);
        // 128 gives 1.0 and 64 gives 0.5. The raw byte stored above lasts only until
        // RecalculateColour works it out from the property: for a root, 128 ends as 127 and 64 as
        // 63.
        fePropertyInit(&fProperties[FOVERLAYPROP_RED + c], float(value) / 128.0f, FPROPERTY_COMPOSE);
    }
}

void CFWorldNodeOverlay::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeOverlay*>(copy);
    // The copy's properties stand where the source's do, without the running
    // changes, whose tasks stay the source's own.
    for (int p = 0; p < FOVERLAYPROP_COUNT; ++p) {
        // Whatever the copy's property already holds is freed before the property is set up again.
        feFreeProperties(&to->fProperties[p], 1);
        fePropertyInit(&to->fProperties[p], fProperties[p].value, char(fProperties[p].composeFlags));
    }
    to->fMatrixCounter = to->fColourCounter = 2;
    to->fSizeChanged = 2;
    to->fPriority = fPriority;
    to->fWidth = fWidth;
    to->fHeight = fHeight;
    to->fPivotX = fPivotX;
    to->fPivotY = fPivotY;
    std::memcpy(to->fColour, fColour, sizeof fColour);
    // The search starts at the copy's parent, so the copy must already be attached to the tree.
    // The nearest set wins, and with none above it the copy is added to no set.
    for (CFWorldNode* up = copy->fParent; up; up = up->fParent)
        if (up->fType == FWORLDNODETYPE_OVERLAYSET) {
            static_cast<CFWorldNodeOverlaySet*>(up)->AddOverlay(to);
            break;
        }
}

void CFWorldNodeOverlay::ShowNode(int show)
{
    // The flag is read before the base call, while it still tells whether the overlay was hidden
    // until now.
    if ((show & 1) && !(fFlags & FWORLDNODE_SHOWN))
        DirtyMatrix();
    CFWorldNode::ShowNode(show);
}

void CFWorldNodeOverlay::Render() {}

void CFWorldNodeOverlay::SetSize(float width, float height)
{
    fWidth = width;
    fHeight = height;
    // The matrix needs no mark: it holds no size, and the corners are worked out from the width
    // and height at each use.
    fSizeChanged = 1;
}

bool CFWorldNodeOverlay::fIn3DSet() const { return fOwningSet && fOwningSet->fMode != FOVERLAYSET_SCREEN; }

// ---------------------------------------------------------------- changes

void CFWorldNodeOverlay::AlterProperties(int first, int count, const float* values, EFPropertyChange change,
                                         float duration, char curve, int relative)
{
    // values[0] belongs to property `first`: from FOVERLAYPROP_SCALEX with a count of 2, the
    // values go to properties 5 and 6. The range is not checked, so first + count must not pass
    // FOVERLAYPROP_COUNT.
    for (int i = 0; i < count; ++i) {
        _TFProperty* property = &fProperties[first + i];
        if (change == FPROPERTYCHANGE_FROM)
            fePropertyAlterFrom(property, values[i], duration, curve, relative);
        else
            fePropertyAlterTo(property, values[i], duration, curve, relative);
    }
    fDirtyProperties(first);
}

void CFWorldNodeOverlay::AlterPropertiesLooping(int first, int count, const float* start, const float* end,
                                                float duration, float startTime, char curve, char loop,
                                                int relative)
{
    for (int i = 0; i < count; ++i)
        fePropertyAlterLooping(&fProperties[first + i], start[i], end[i], duration, startTime, curve, loop,
                               relative);
    fDirtyProperties(first);
}

void CFWorldNodeOverlay::fDirtyProperties(int first)
{
    // Only the first index decides, so one call should not mix colours with other properties: a
    // range of scale y and red would mark the matrix and leave the colour unmarked. The time
    // counts with the matrix.
    if (first >= FOVERLAYPROP_RED && first <= FOVERLAYPROP_ALPHA)
        DirtyColour();
    else
        DirtyMatrix();
}

void CFWorldNodeOverlay::AlterColour(unsigned char startRed, unsigned char startGreen, unsigned char startBlue,
                                     unsigned char startAlpha, unsigned char endRed, unsigned char endGreen,
                                     unsigned char endBlue, unsigned char endAlpha, float duration, float startTime,
                                     char type, char loop)
{
    // Inputs above 128 brighten: 255 gives about 1.99, which over a parent byte of 100 makes 199.
    const float from[4] = {startRed / 128.0f, startGreen / 128.0f, startBlue / 128.0f, startAlpha / 128.0f};
    const float to[4] = {endRed / 128.0f, endGreen / 128.0f, endBlue / 128.0f, endAlpha / 128.0f};
    AlterPropertiesLooping(FOVERLAYPROP_RED, 4, from, to, duration, startTime, type, loop, 0);
}

void CFWorldNodeOverlay::AlterToColour(unsigned char red, unsigned char green, unsigned char blue,
                                       unsigned char alpha, float duration, char type)
{
    const float to[4] = {red / 128.0f, green / 128.0f, blue / 128.0f, alpha / 128.0f};
    AlterProperties(FOVERLAYPROP_RED, 4, to, FPROPERTYCHANGE_TO, duration, type, 0);
}

void CFWorldNodeOverlay::AlterPosition(float startX, float startY, float endX, float endY, float duration,
                                       float startTime, char type, char loop, int relative)
{
    // Positions are in units of the virtual screen, not pixels; the root's matrix brings in the
    // display scale.
    const float from[2] = {startX, startY};
    const float to[2] = {endX, endY};
    AlterPropertiesLooping(FOVERLAYPROP_X, 2, from, to, duration, startTime, type, loop, relative);
}

void CFWorldNodeOverlay::AlterToPosition(float x, float y, float duration, char type, int relative)
{
    const float to[2] = {x, y};
    AlterProperties(FOVERLAYPROP_X, 2, to, FPROPERTYCHANGE_TO, duration, type, relative);
}

void CFWorldNodeOverlay::AlterScale(float startX, float startY, float endX, float endY, float duration,
                                    float startTime, char type, char loop, int relative)
{
    const float from[2] = {startX, startY};
    const float to[2] = {endX, endY};
    AlterPropertiesLooping(FOVERLAYPROP_SCALEX, 2, from, to, duration, startTime, type, loop, relative);
}

void CFWorldNodeOverlay::AlterToScale(float x, float y, float duration, char type, int relative)
{
    const float to[2] = {x, y};
    AlterProperties(FOVERLAYPROP_SCALEX, 2, to, FPROPERTYCHANGE_TO, duration, type, relative);
}

void CFWorldNodeOverlay::AlterToOrientation(float angle, float duration, char type, int relative)
{
    // The angle stays in degrees here and is turned to radians when the matrix is rebuilt. Its
    // address serves as an array of one value.
    AlterProperties(FOVERLAYPROP_ROTZ, 1, &angle, FPROPERTYCHANGE_TO, duration, type, relative);
}

void CFWorldNodeOverlay::AlterTime(float start, float end, float duration, float startTime, char type, char loop,
                                   int relative)
{
    AlterPropertiesLooping(FOVERLAYPROP_TIME, 1, &start, &end, duration, startTime, type, loop, relative);
}
