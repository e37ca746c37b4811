// Spline nodes: their record, their knots' and segments' designer data,
// fix-up, copies and teardown.
#include <cstdlib>
#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/frElementClass.h"
#include "frRuntime/frRuntime.h"

namespace {

// Loads spline nodes from the world file and looks after the memory and entity classes they own.
// ParseNode reads the length and both class headers, then the knots, then the segments, which
// point into the knot array and so need it complete and fixed in place. A refused record marks the
// parser as failed and stops the reading, leaving counts that the destructor can still walk.
// PostLoadFixup later finishes the elements' classes, and fReplicateNodeData builds a second,
// independent set of arrays.
void fReadVector(CFWorldFileParser& parser, TBVector vector)
{
    for (int axis = 0; axis < 3; axis++)
        vector[axis] = parser.fGetNextFloat();
    vector[3] = 1.0f;
}

// The zeroed memory matters: an element not yet read has a null entityClass, which the destructor
// skips. The result is null when the allocation fails, and callers test for it.
template <class T>
T* fAllocateZeroed(int count)
{
    return static_cast<T*>(bkHeapCalloc(unsigned(size_t(count) * sizeof(T)), 0, "File", 0, FALLOC_RUNTIME_HEAP));
}

}   // namespace

CFWorldNodeSpline::CFWorldNodeSpline() : CFWorldNodeAdvanced(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT)
{
    // The table is shared by all splines, so the first node built fills it and later calls return
    // at once.
    FillBlendLUT();
}

CFWorldNodeSpline::~CFWorldNodeSpline()
{
    // The counts guard the arrays: a node that never got its knots or segments has a count of 0,
    // and the loops do not touch the null pointer.
    for (int i = 0; i < knotCount; i++)
        if (knots[i].entityClass)
            knots[i].entityClass->Release();
    for (int i = 0; i < segmentCount; i++)
        if (segments[i].entityClass)
            segments[i].entityClass->Release();
    bkHeapFree(knots);
    bkHeapFree(segments);
}

void CFWorldNodeSpline::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    length = parser.fGetNextFloat();
    // Both headers stand before the first knot in the record, so the segments' header has to be
    // read here even though it is used only after the knots.
    const TFElementClassHeader knotHeader = fReadElementClassHeader(parser);
    const TFElementClassHeader segmentHeader = fReadElementClassHeader(parser);
    if (!parser.fFailed && fParseKnots(parser, knotHeader.templateClass, knotHeader.unknownWithData))
        fParseSegments(parser, segmentHeader.templateClass, segmentHeader.unknownWithData);
    // The templates are needed only while the elements are read. This runs after a refused record
    // too, so the references are dropped on every path.
    for (CFEntityClass* templateClass : {knotHeader.templateClass, segmentHeader.templateClass})
        if (templateClass)
            templateClass->Release();
}

bool CFWorldNodeSpline::fParseKnots(CFWorldFileParser& parser, CFEntityClass* knotClass, bool unknownWithData)
{
    const int count = parser.fGetNextCount();
    // No knots is a valid record, unless the count itself could not be read. Any segment that
    // follows is then refused, since no knot index is in range.
    if (!count)
        return !parser.fFailed;
    if (!(knots = fAllocateZeroed<TFSplineKnot>(count))) {
        parser.fFail();
        return false;
    }
    // Set before the records are read, so that the destructor also releases the classes of a list
    // that breaks off half-way; the unread knots are still zero.
    knotCount = count;
    for (int i = 0; i < count && !parser.fFailed; i++) {
        for (float& coordinate : knots[i].position)
            coordinate = parser.fGetNextFloat();
        knots[i].entityClass = fReadElementClass(parser, knotClass, unknownWithData);
    }
    return !parser.fFailed;
}

bool CFWorldNodeSpline::fParseSegments(CFWorldFileParser& parser, CFEntityClass* segmentClass, bool unknownWithData)
{
    const int count = parser.fGetNextCount();
    if (!count)
        return !parser.fFailed;
    if (!(segments = fAllocateZeroed<TFSplineSegment>(count))) {
        parser.fFail();
        return false;
    }
    for (int i = 0; i < count && !parser.fFailed; i++) {
        TFSplineSegment& segment = segments[i];
        segment.kind = uint8_t(parser.fGetNextInt());
        const int start = parser.fGetNextInt();
        const int end = parser.fGetNextInt();
        // Checked before the indices become pointers. With 4 knots, 0 to 3 pass and 4 is refused;
        // segmentCount then still excludes this segment.
        if (start < 0 || start >= knotCount || end < 0 || end >= knotCount) {
            bkPrintf("CFWorldNodeSpline::ParseNode: '%s': segment %d joins knots %d and %d of %d\n", fName, i, start,
                     end, knotCount);
            parser.fFail();
            return false;
        }
        segment.start = &knots[start];
        segment.end = &knots[end];
        fReadVector(parser, segment.controlA);
        // A linear segment has no second control point in the record. Reading one regardless would
        // shift every field after it.
        if (segment.kind != FSPLINESEGMENT_LINEAR)
            fReadVector(parser, segment.controlB);
        segment.segmentLength = parser.fGetNextFloat();
        segment.roll = parser.fGetNextFloat();
        segment.speed = parser.fGetNextFloat();
        // Counted once it is whole, so that teardown sees only segments with knots.
        segmentCount = i + 1;
        // The negated form also refuses a NaN length, for which both comparisons are false.
        if (!(segment.segmentLength >= 0.0f && segment.segmentLength <= FSPLINE_MAX_SEGMENT_LENGTH)) {
            bkPrintf("CFWorldNodeSpline::ParseNode: '%s': segment %d has a length of %g, not 0 to %g\n", fName, i,
                     double(segment.segmentLength), double(FSPLINE_MAX_SEGMENT_LENGTH));
            parser.fFail();
            return false;
        }
        // Refuses zero and NaN, as neither comparison holds for them. The speed is a divisor here
        // and again in fSegmentAt.
        if (!(segment.speed > 0.0f || segment.speed < 0.0f)) {
            bkPrintf("CFWorldNodeSpline::ParseNode: '%s': segment %d has no speed\n", fName, i);
            parser.fFail();
            return false;
        }
        // Builds the walk that the distance modes of EvalSpline run along. A length of 100 at
        // speed 2 adds 50, the same length at speed 0.5 adds 200, so the two make a walk of 250.
        totalLength += segment.segmentLength / segment.speed;
        segment.entityClass = fReadElementClass(parser, segmentClass, unknownWithData);
    }
    return !parser.fFailed;
}

void CFWorldNodeSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    // The base class sees every pass, the elements' classes just this one.
    if (pass != fFirstFixupPassNumber)
        return;
    // Shared classes are fixed up where they are owned.
    if (knotCount && knots[0].entityClass && !(knots[0].entityClass->fFlags & FENTITYCLASS_SHARED))
        for (int i = 0; i < knotCount; i++)
            if (knots[i].entityClass)
                knots[i].entityClass->PostLoadFixup(world, pass);
    if (segmentCount && segments[0].entityClass && !(segments[0].entityClass->fFlags & FENTITYCLASS_SHARED))
        for (int i = 0; i < segmentCount; i++)
            if (segments[i].entityClass)
                segments[i].entityClass->PostLoadFixup(world, pass);
}

void CFWorldNodeSpline::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    auto* twin = dynamic_cast<CFWorldNodeSpline*>(copy);
    // A copy that already has arrays is left alone, as new ones would overwrite the pointers and
    // lose the old memory.
    if (!twin || twin->knots || twin->segments)
        return;
    twin->length = length;
    twin->totalLength = totalLength;
    // If the allocation fails, the copy's knotCount stays 0 and it remains a spline without a
    // path.
    if (knotCount && (twin->knots = fAllocateZeroed<TFSplineKnot>(knotCount))) {
        twin->knotCount = knotCount;
        for (int i = 0; i < knotCount; i++) {
            std::memcpy(twin->knots[i].position, knots[i].position, sizeof knots[i].position);
            twin->knots[i].entityClass = frReplicateEntityClass(knots[i].entityClass);
        }
    }
    // Without its knots the copy can have no segments.
    if (!segmentCount || !twin->knots || !(twin->segments = fAllocateZeroed<TFSplineSegment>(segmentCount)))
        return;
    twin->segmentCount = segmentCount;
    for (int i = 0; i < segmentCount; i++) {
        TFSplineSegment& to = twin->segments[i];
        // Copies the plain values but also three pointers that belong to the original. The lines
        // below must replace them all, or the copy would run along the original's knots and both
        // destructors would release the same class.
        to = segments[i];
        // Carries the knot's index over to the new array: a segment starting at the original's
        // knots + 3 starts at the copy's knots + 3.
        to.start = twin->knots + (segments[i].start - knots);
        to.end = twin->knots + (segments[i].end - knots);
        to.entityClass = frReplicateEntityClass(segments[i].entityClass);
    }
}
