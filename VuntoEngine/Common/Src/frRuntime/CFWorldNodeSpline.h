// Spline nodes: paths through a world made of knots joined by linear or
// cubic Bezier segments, each knot and segment optionally with designer
// data of its own (an entity class).
//
// EvalSpline answers one question: the point (and the roll) at a position
// along the path, read as a distance, as a segment number and fraction, or
// as a fraction of the whole, with ping-pong, clamped or wrapping ends. In
// the walking modes each segment spans its length divided by its speed, so
// a slow segment takes up more of the walk. Bezier segments are evaluated
// with exact weights or from a table of 201 samples of the four weights
// shared by every spline.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFEntityClass;
class CFWorldFileParser;

struct TFSplineKnot {
    float position[3];
    CFEntityClass* entityClass;   // null for none
};

enum EFSplineSegmentKind : uint8_t {
    FSPLINESEGMENT_LINEAR = 0,   // any other value: cubic Bezier
};

struct TFSplineSegment {
    uint8_t kind;
    TFSplineKnot* start;
    TFSplineKnot* end;
    TBVector controlA;   // Bezier: the first control point; linear: end minus start
    TBVector controlB;   // Bezier: the second control point
    float segmentLength;
    float roll;          // degrees
    float speed;         // the segment spans segmentLength / speed of the walk
    CFEntityClass* entityClass;
};

// How EvalSpline reads its value.
enum EPSEEvalSplinePosition : int32_t {
    EPSE_SPLINE_DISTANCE = 0,   // a distance along the walk
    EPSE_SPLINE_SEGMENT = 1,    // value / 1000: segment number and fraction
    EPSE_SPLINE_FRACTION = 2,   // value / 1000: a fraction of the whole walk
};

// What EvalSpline does past the ends.
enum EPSEEvalSplineLoopMode : int32_t {
    EPSE_SPLINE_PINGPONG = 0,
    EPSE_SPLINE_CLAMP = 1,
    EPSE_SPLINE_WRAP = 2,
    EPSE_SPLINE_UNCHANGED = 3,   // the ends hold; a distance past them extrapolates
};

constexpr int FSPLINE_BLEND_STEPS = 200;
// The longest segment a spline takes: up to 2^24 a walk in float steps of one
// unit still moves; longer ones are refused when the node is read.
constexpr float FSPLINE_MAX_SEGMENT_LENGTH = 16777216.0f;

class CFWorldNodeSpline : public CFWorldNodeAdvanced {
public:
    CFWorldNodeSpline();
    // Releases the knots' and segments' classes and frees the arrays.
    ~CFWorldNodeSpline() override;
    // The advanced record, then the length, the class headers, the knots and the segments.
    void ParseNode(CFMode_World* world) override;
    // On the first pass, the knots' and segments' own classes.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The copy gets its own knots and segments with replicas of their classes.
    void fReplicateNodeData(CFWorldNode* copy) override;

    // The point (w 1) and roll (radians) at the value read as the mode
    // says, the parameter within the segment through fraction; the index
    // of the segment, or -1 (nothing written) without segments or for a
    // mode of no meaning.
    int EvalSpline(float* position, float* roll, float value, EPSEEvalSplinePosition mode,
                   EPSEEvalSplineLoopMode loop, int exact, float* fraction);
    // One segment at the parameter (w 1).
    static void EvalBezierSegment(TFSplineSegment* segment, float t, float* out);
    static void EvalBezierSegmentApprox(TFSplineSegment* segment, float t, float* out);
    static void EvalLinearSegment(TFSplineSegment* segment, float t, float* out);
    // The four cubic Bernstein weights at t.
    static void CalculateBezierWeights(float* weights, float t);

    float length = 0.0f;        // as the world file gives it
    float totalLength = 0.0f;   // the walk: the sum of segment length / speed
    int32_t knotCount = 0;
    TFSplineKnot* knots = nullptr;
    int32_t segmentCount = 0;
    TFSplineSegment* segments = nullptr;

private:
    // Reads the knots (count and records) with the knots' class template; false when refused.
    bool fParseKnots(CFWorldFileParser& parser, CFEntityClass* knotClass, bool unknownWithData);
    bool fParseSegments(CFWorldFileParser& parser, CFEntityClass* segmentClass, bool unknownWithData);
    // The segment and parameter of a segment-number value.
    int fSegmentOf(float value, EPSEEvalSplineLoopMode loop, float* f) const;
    // The segment and parameter of a distance along the walk.
    int fSegmentAt(float distance, EPSEEvalSplineLoopMode loop, float* f) const;
};

// The Bernstein weight i (0 to 3) of the cubic at t; below 1e-15 in size, 0.
float Blend(int i, float t);
// Fills the shared table of weights, once.
void FillBlendLUT();
