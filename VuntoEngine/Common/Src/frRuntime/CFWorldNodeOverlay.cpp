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
    if (fOwningSet)
        fOwningSet->RemoveOverlay(this);
    feFreeProperties(fProperties, FOVERLAYPROP_COUNT);
}

void CFWorldNodeOverlay::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    if (!fTransform)
        InitNode();
    CFWorldFileParser& parser = world->fParser;
    const int priorityGiven = parser.fGetNextInt();
    const int priority = parser.fGetNextInt();
    if (priorityGiven)
        fPriority = int8_t(priority);
    if (fRenderStateClass)
        fRenderStateClass->Release();
    fRenderStateClass = parser.fGetNextEntityClass(1);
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
    for (int c = FOVERLAYPROP_RED; c <= FOVERLAYPROP_ALPHA; ++c)
        fePropertyInit(&fProperties[c], 1.0f, compose ? FPROPERTY_COMPOSE : 0);
    fePropertyInit(&fProperties[FOVERLAYPROP_TIME], 0.0f, compose ? FPROPERTY_COMPOSE | FPROPERTY_COMPOSE_ADD : 0);
}

void CFWorldNodeOverlay::fParseColour(CFMode_World* world)
{
    for (int c = 0; c < 4; ++c) {
        const int value = world->fParser.fGetNextInt();
        fColour[c] = uint8_t(value);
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
    for (CFWorldNode* up = copy->fParent; up; up = up->fParent)
        if (up->fType == FWORLDNODETYPE_OVERLAYSET) {
            static_cast<CFWorldNodeOverlaySet*>(up)->AddOverlay(to);
            break;
        }
}

void CFWorldNodeOverlay::ShowNode(int show)
{
    if ((show & 1) && !(fFlags & FWORLDNODE_SHOWN))
        DirtyMatrix();
    CFWorldNode::ShowNode(show);
}

void CFWorldNodeOverlay::Render() {}

void CFWorldNodeOverlay::SetSize(float width, float height)
{
    fWidth = width;
    fHeight = height;
    fSizeChanged = 1;
}

bool CFWorldNodeOverlay::fIn3DSet() const { return fOwningSet && fOwningSet->fMode != FOVERLAYSET_SCREEN; }

// ---------------------------------------------------------------- changes

void CFWorldNodeOverlay::AlterColour(unsigned char startRed, unsigned char startGreen, unsigned char startBlue,
                                     unsigned char startAlpha, unsigned char endRed, unsigned char endGreen,
                                     unsigned char endBlue, unsigned char endAlpha, float duration, float startTime,
                                     char type, char loop)
{
    const unsigned char from[4] = {startRed, startGreen, startBlue, startAlpha};
    const unsigned char to[4] = {endRed, endGreen, endBlue, endAlpha};
    for (int c = 0; c < 4; ++c)
        fePropertyAlterLooping(&fProperties[FOVERLAYPROP_RED + c], float(from[c]) / 128.0f, float(to[c]) / 128.0f,
                               duration, startTime, type, loop, 0);
    DirtyColour();
}

void CFWorldNodeOverlay::AlterToColour(unsigned char red, unsigned char green, unsigned char blue,
                                       unsigned char alpha, float duration, char type)
{
    const unsigned char to[4] = {red, green, blue, alpha};
    for (int c = 0; c < 4; ++c)
        fePropertyAlterTo(&fProperties[FOVERLAYPROP_RED + c], float(to[c]) / 128.0f, duration, type, 0);
    DirtyColour();
}

void CFWorldNodeOverlay::AlterPosition(float startX, float startY, float endX, float endY, float duration,
                                       float startTime, char type, char loop, int relative)
{
    fePropertyAlterLooping(&fProperties[FOVERLAYPROP_X], startX, endX, duration, startTime, type, loop, relative);
    fePropertyAlterLooping(&fProperties[FOVERLAYPROP_Y], startY, endY, duration, startTime, type, loop, relative);
    DirtyMatrix();
}

void CFWorldNodeOverlay::AlterToPosition(float x, float y, float duration, char type, int relative)
{
    fePropertyAlterTo(&fProperties[FOVERLAYPROP_X], x, duration, type, relative);
    fePropertyAlterTo(&fProperties[FOVERLAYPROP_Y], y, duration, type, relative);
    DirtyMatrix();
}

void CFWorldNodeOverlay::AlterScale(float startX, float startY, float endX, float endY, float duration,
                                    float startTime, char type, char loop, int relative)
{
    fePropertyAlterLooping(&fProperties[FOVERLAYPROP_SCALEX], startX, endX, duration, startTime, type, loop,
                           relative);
    fePropertyAlterLooping(&fProperties[FOVERLAYPROP_SCALEY], startY, endY, duration, startTime, type, loop,
                           relative);
    DirtyMatrix();
}

void CFWorldNodeOverlay::AlterToScale(float x, float y, float duration, char type, int relative)
{
    fePropertyAlterTo(&fProperties[FOVERLAYPROP_SCALEX], x, duration, type, relative);
    fePropertyAlterTo(&fProperties[FOVERLAYPROP_SCALEY], y, duration, type, relative);
    DirtyMatrix();
}

void CFWorldNodeOverlay::AlterToOrientation(float angle, float duration, char type, int relative)
{
    fePropertyAlterTo(&fProperties[FOVERLAYPROP_ROTZ], angle, duration, type, relative);
    DirtyMatrix();
}

void CFWorldNodeOverlay::AlterTime(float start, float end, float duration, float startTime, char type, char loop,
                                   int relative)
{
    fePropertyAlterLooping(&fProperties[FOVERLAYPROP_TIME], start, end, duration, startTime, type, loop, relative);
    DirtyMatrix();
}
