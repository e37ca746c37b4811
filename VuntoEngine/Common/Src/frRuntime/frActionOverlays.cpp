// The script actions that change a screen overlay's animatable properties
// over time: position, scale, in-plane rotation, colour and time. Each names
// an overlay, or an overlay set whose container overlay then changes (and
// with it every overlay drawn relative to it); the property engine runs the
// change every frame from then on. Curve and loop codes are the low byte of
// their words, handed on unchanged; colours are bytes with 128 full.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/CFWorldNodeOverlay.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// The overlay a change acts on: the named overlay, or the named set's container; else null.
CFWorldNodeOverlay* fTarget(TFNodeReference& reference)
{
    CFWorldNode* node = frScriptNodeLookUp(reference);
    if (auto* set = dynamic_cast<CFWorldNodeOverlaySet*>(node))
        return &set->fRoot;
    return dynamic_cast<CFWorldNodeOverlay*>(node);
}

char fLowByte(int32_t code) { return static_cast<char>(code & 0xFF); }

void fAlter(TFNodeReference& reference, int first, int count, const float* values, EFPropertyChange change,
            float duration, int32_t curve, int relative)
{
    if (CFWorldNodeOverlay* overlay = fTarget(reference))
        overlay->AlterProperties(first, count, values, change, duration, fLowByte(curve), relative);
}

void fAlterLooping(TFNodeReference& reference, int first, int count, const float* start, const float* end,
                   float period, float phase, int32_t curve, int32_t loop, int relative)
{
    if (CFWorldNodeOverlay* overlay = fTarget(reference))
        overlay->AlterPropertiesLooping(first, count, start, end, period, phase, fLowByte(curve), fLowByte(loop),
                                        relative);
}

// Red, green, blue and alpha bytes as property values (128 is 1.0).
struct TFColourValues {
    explicit TFColourValues(const uint8_t bytes[4])
    {
        for (int c = 0; c < 4; ++c)
            v[c] = bytes[c] / 128.0f;
    }
    float v[4];
};

}   // namespace

void FaAlterToPosition(CFFaAlterToPosition* parms)
{
    const float to[2] = {parms->fTargetX, parms->fTargetY};
    fAlter(parms->fOverlay, FOVERLAYPROP_X, 2, to, FPROPERTYCHANGE_TO, parms->fTime, parms->fCurve, parms->fRelative);
}

void FaAlterFromPosition(CFFaAlterFromPosition* parms)
{
    const float from[2] = {parms->fStartX, parms->fStartY};
    fAlter(parms->fOverlay, FOVERLAYPROP_X, 2, from, FPROPERTYCHANGE_FROM, parms->fTime, parms->fCurve,
           parms->fRelative);
}

void FaAlterPosition(CFFaAlterPosition* parms)
{
    const float start[2] = {parms->fStartX, parms->fStartY};
    const float end[2] = {parms->fEndX, parms->fEndY};
    fAlterLooping(parms->fOverlay, FOVERLAYPROP_X, 2, start, end, parms->fPeriod, parms->fPhase, parms->fCurve,
                  parms->fLoopMode, parms->fRelative);
}

void FaAlterToScale(CFFaAlterToScale* parms)
{
    const float to[2] = {parms->fTargetX, parms->fTargetY};
    fAlter(parms->fOverlay, FOVERLAYPROP_SCALEX, 2, to, FPROPERTYCHANGE_TO, parms->fTime, parms->fCurve,
           parms->fRelative);
}

void FaAlterFromScale(CFFaAlterFromScale* parms)
{
    const float from[2] = {parms->fStartX, parms->fStartY};
    fAlter(parms->fOverlay, FOVERLAYPROP_SCALEX, 2, from, FPROPERTYCHANGE_FROM, parms->fTime, parms->fCurve,
           parms->fRelative);
}

void FaAlterScale(CFFaAlterScale* parms)
{
    const float start[2] = {parms->fStartX, parms->fStartY};
    const float end[2] = {parms->fEndX, parms->fEndY};
    fAlterLooping(parms->fOverlay, FOVERLAYPROP_SCALEX, 2, start, end, parms->fPeriod, parms->fPhase, parms->fCurve,
                  parms->fLoopMode, parms->fRelative);
}

// Colour changes are never relative.
void FaAlterToColour(CFFaAlterToColour* parms)
{
    const TFColourValues to(parms->fTarget);
    fAlter(parms->fOverlay, FOVERLAYPROP_RED, 4, to.v, FPROPERTYCHANGE_TO, parms->fTime, parms->fCurve, 0);
}

void FaAlterFromColour(CFFaAlterFromColour* parms)
{
    const TFColourValues from(parms->fStart);
    fAlter(parms->fOverlay, FOVERLAYPROP_RED, 4, from.v, FPROPERTYCHANGE_FROM, parms->fTime, parms->fCurve, 0);
}

void FaAlterColour(CFFaAlterColour* parms)
{
    const TFColourValues start(parms->fStart), end(parms->fEnd);
    fAlterLooping(parms->fOverlay, FOVERLAYPROP_RED, 4, start.v, end.v, parms->fPeriod, parms->fPhase, parms->fCurve,
                  parms->fLoopMode, 0);
}

void FaAlterToOrientation(CFFaAlterToOrientation* parms)
{
    fAlter(parms->fOverlay, FOVERLAYPROP_ROTZ, 1, &parms->fTargetAngle, FPROPERTYCHANGE_TO, parms->fTime,
           parms->fCurve, parms->fRelative);
}

void FaAlterFromOrientation(CFFaAlterFromOrientation* parms)
{
    fAlter(parms->fOverlay, FOVERLAYPROP_ROTZ, 1, &parms->fStartAngle, FPROPERTYCHANGE_FROM, parms->fTime,
           parms->fCurve, parms->fRelative);
}

void FaAlterOrientation(CFFaAlterOrientation* parms)
{
    fAlterLooping(parms->fOverlay, FOVERLAYPROP_ROTZ, 1, &parms->fStartAngle, &parms->fEndAngle, parms->fPeriod,
                  parms->fPhase, parms->fCurve, parms->fLoopMode, parms->fRelative);
}

void FaAlterToTime(CFFaAlterToTime* parms)
{
    fAlter(parms->fOverlay, FOVERLAYPROP_TIME, 1, &parms->fTargetTime, FPROPERTYCHANGE_TO, parms->fTime,
           parms->fCurve, parms->fRelative);
}

void FaAlterFromTime(CFFaAlterFromTime* parms)
{
    fAlter(parms->fOverlay, FOVERLAYPROP_TIME, 1, &parms->fStartTime, FPROPERTYCHANGE_FROM, parms->fTime,
           parms->fCurve, parms->fRelative);
}

void FaAlterTime(CFFaAlterTime* parms)
{
    fAlterLooping(parms->fOverlay, FOVERLAYPROP_TIME, 1, &parms->fStartTime, &parms->fEndTime, parms->fPeriod,
                  parms->fPhase, parms->fCurve, parms->fLoopMode, parms->fRelative);
}
