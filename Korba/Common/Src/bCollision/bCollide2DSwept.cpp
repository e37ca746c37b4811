// 2D tests swept over the step: a point's path as a segment, the crossings
// of its circle about the pivot, or fifteen straight sub-steps when it both
// turns and moves; segments and circles as point tests on their ends and
// centres, merged in order of time.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "bCollision/bCollide2D.h"
#include "bCollision/bCollisionInternal.h"

namespace {

// Finds when and where a moving first primitive meets the second, with times as fractions of the
// step. bCollideSwept2D settles the pivot and picks the sweep; the point sweeps do the geometry by
// running the resting tests on the point's path. Segments and circles are reduced to such point
// tests, some of them mirrored: the second primitive moves backwards against a resting first, and
// bCarryBack brings the result into the moved frame. The reduced tests go through the public
// functions, which check at rest and come back to bCollideSwept2D, so each reduction must end at a
// point.
constexpr float BTWOPI = 6.2831855f;
constexpr int BSUBSTEPS = 15;
// What the reduced tests ask for whatever the caller's flags. Without the unnormalised flag their
// normals are brought to unit length, and without the solid flag they look at outlines.
constexpr int BSUBFLAGS = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL;
// The scratch records of the inverted circle sweep.
constexpr int BSCRATCH = 8;

// The move over the whole step, turn and displacement together. The motion is borrowed from the
// caller or a local array and must outlive the sweep; the pivot has its default already filled in.
struct TBMove2D {
    const float* motion;   // null or a displacement
    float angle;
    float pivot[2];
};

// Treats a zero displacement like null. The point sweeps choose their method by the pointer
// itself, so a turn with a motion of (0,0) still goes through the sub-steps.
bool bHasMotion(const float* motion) { return motion && (motion[0] != 0.0f || motion[1] != 0.0f); }

void bRotate2D(float* out, const float* v, float angle)
{
    // Counter-clockwise for a positive angle. Both results are formed before either is stored, so
    // out and v may be the same array, as they are in several calls here.
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v[0] * c - v[1] * s, y = v[0] * s + v[1] * c;
    out[0] = x;
    out[1] = y;
}

// The fields every swept record gets: position at impact = pivot + motion x
// time, depth 0.
void bFinishRecord(_TBCollision* record, const TBMove2D& move)
{
    record->position[0] = move.pivot[0];
    record->position[1] = move.pivot[1];
    if (record->time != 0.0f && bHasMotion(move.motion)) {
        record->position[0] += move.motion[0] * record->time;
        record->position[1] += move.motion[1] * record->time;
    }
    record->depth = 0.0f;
}

// A mirrored sub-test's record carried back into the first primitive's frame.
void bCarryBack(_TBCollision* record, const TBMove2D& move)
{
    // In the mirrored test the first primitive stood still, so the contact is given where it was
    // at the start. Turning about the pivot and then adding the motion places it at time t; the
    // other order would turn the displacement as well.
    const float t = record->time;
    if (move.angle != 0.0f && t != 0.0f) {
        float w[2] = {record->point[0] - move.pivot[0], record->point[1] - move.pivot[1]};
        bRotate2D(w, w, move.angle * t);
        record->point[0] = move.pivot[0] + w[0];
        record->point[1] = move.pivot[1] + w[1];
    }
    if (t != 0.0f && bHasMotion(move.motion)) {
        record->point[0] += move.motion[0] * t;
        record->point[1] += move.motion[1] * t;
    }
    // The mirrored test had the primitives exchanged, so its normal points from first to second
    // and is reversed after turning.
    bRotate2D(record->normal, record->normal, move.angle * t);
    record->normal[0] = -record->normal[0];
    record->normal[1] = -record->normal[1];
}

// Inserts the hit in order of time, behind hits of equal time; the records
// behind it move up as a block and one pushed past the capacity is lost.
// Returns the new count.
int bMerge(_TBCollision* records, int count, int capacity, const _TBCollision& hit)
{
    // Stepping past equal times keeps hits of one moment in the order in which they were added.
    int at = 0;
    while (at < count && records[at].time <= hit.time)
        at++;
    if (at >= capacity)
        return count;
    // With a full array the last record is left out of the move and overwritten: for capacity 4,
    // count 4 and at 1, records 1 and 2 move to 2 and 3. The ranges overlap, hence memmove.
    const int moved = (count < capacity ? count : capacity - 1) - at;
    if (moved > 0)
        std::memmove(&records[at + 1], &records[at], size_t(moved) * sizeof(_TBCollision));
    records[at] = hit;
    return count < capacity ? count + 1 : count;
}

// The counter-clockwise angle from d to w in [0, 2 pi).
float bSweepAngle(const float* d, const float* w, float radiusSquared)
{
    // Both vectors reach from the pivot to the same circle, so their lengths multiply to
    // radiusSquared. A point on its pivot would make that 0; bCollideSwept2D drops the turn for
    // such a point beforehand.
    const float cosine = (d[0] * w[0] + d[1] * w[1]) / radiusSquared;
    float theta = cosine > 1.0f ? 0.0f : cosine < -1.0f ? 3.1415927f : std::acos(cosine);
    // acos stops at half a turn, and the cross product's sign tells the other half: from (1,0) to
    // (0,-1) it is negative, so 1.5708 becomes 4.7124.
    if (d[0] * w[1] - d[1] * w[0] < 0.0f)
        theta = BTWOPI - theta;
    return theta;
}

// The normal of a rotating point's crossing: the surface normal facing
// against the point's velocity there.
using TBCrossingNormal = void (*)(const void* second, const float* x, const float* w, float angle, float* n);

void bLineCrossingNormal(const void* second, const float*, const float* w, float angle, float* n)
{
    const auto* line = static_cast<const _TBCollisionLine2D*>(second);
    n[0] = line->end[1] - line->start[1];
    n[1] = line->start[0] - line->end[0];
    // The velocity is angle x (-w.y, w.x), and the normal is turned to oppose it. When the point
    // just grazes the line that sign means little, so the side facing the pivot is taken instead.
    const float along = angle * (-w[1] * n[0] + w[0] * n[1]);
    if (along > bcEpsilon || (along > -bcEpsilon && n[0] * w[0] + n[1] * w[1] > 0.0f)) {
        n[0] = -n[0];
        n[1] = -n[1];
    }
}

void bCircleCrossingNormal(const void* second, const float* x, const float* w, float angle, float* n)
{
    const auto* circle = static_cast<const _TBCollisionCircle2D*>(second);
    n[0] = x[0] - circle->centre[0];
    n[1] = x[1] - circle->centre[1];
    // The normal starts out pointing away from the circle's centre, so a point on its way out gets
    // it turned inwards.
    if (angle * (-w[1] * n[0] + w[0] * n[1]) > 0.0f) {
        n[0] = -n[0];
        n[1] = -n[1];
    }
}

// A point turning about the pivot without moving: its crossings in order of
// the angle turned, revolution by revolution.
int bRotatingPoint(const float* p, const _TBCollision* crossings, int found, const void* second,
                   TBCrossingNormal normalOf, const TBMove2D& move, int flags, _TBCollision* records, int capacity)
{
    const float* o = move.pivot;
    const float d[2] = {p[0] - o[0], p[1] - o[1]};
    const float radiusSquared = d[0] * d[0] + d[1] * d[1];
    float theta[2] = {0.0f, 0.0f};
    for (int i = 0; i < found; i++) {
        const float w[2] = {crossings[i].point[0] - o[0], crossings[i].point[1] - o[1]};
        theta[i] = bSweepAngle(d, w, radiusSquared);
    }
    // A clockwise turn meets the crossings at theta - 2 pi, so the order is reversed: angles 1 and
    // 4 become about -5.28 and -2.28, and the second is now met first.
    const bool negative = move.angle < 0.0f;
    int nearer = found == 2 && theta[1] < theta[0] ? 1 : 0;
    if (negative) {
        for (int i = 0; i < found; i++)
            theta[i] -= BTWOPI;
        if (found == 2)
            nearer = 1 - nearer;
    }
    int count = 0;
    // Writes crossing number which as met in revolution k. Both loop calls check the capacity
    // first, since the next free record is used without a test here.
    const auto write = [&](int which, int k) {
        _TBCollision& record = records[count];
        const float* x = crossings[which].point;
        const float w[2] = {x[0] - o[0], x[1] - o[1]};
        if (count)
            record.startedInside = 0;
        record.point[0] = x[0];
        record.point[1] = x[1];
        // Adds the full turns already made. For an angle of 3 pi and a crossing at pi / 2, the
        // times are 1/6 in the first revolution and 5/6 in the second. The limit of 1 takes back
        // the slack the loop allows.
        const float turned = negative ? theta[which] - BTWOPI * float(k) : theta[which] + BTWOPI * float(k);
        record.time = std::fmin(turned / move.angle, 1.0f);
        normalOf(second, x, w, move.angle, record.normal);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bNormalise2D(record.normal);
        record.position[0] = o[0];
        record.position[1] = o[1];
        record.depth = 0.0f;
        count++;
    };
    // The angle left at the start of revolution k. Each pass compares the crossings' angles with
    // it and then takes off a full turn, so the last pass covers the partial revolution.
    float remaining = std::fabs(move.angle);
    for (int k = 0;; k++) {
        if (!(std::fabs(theta[nearer]) < remaining + bcEpsilon) || count >= capacity)
            break;
        write(nearer, k);
        const int other = 1 - nearer;
        if (found == 2 && count < capacity && std::fabs(theta[other]) < remaining + bcEpsilon)
            write(other, k);
        if (remaining < BTWOPI)
            break;
        remaining -= BTWOPI;
    }
    return count;
}

using TBPointTest = int (*)(const _TBCollisionPoint2D*, const void*, const float*, float, const float*, int,
                            _TBCollision*, int);

// Gives the typed test the common signature that bSubSteps and bPointSubTest call through. The
// second primitive travels as a bare pointer, so the adapter and the pointer must be chosen
// together.
int bPointLineTest(const _TBCollisionPoint2D* p, const void* line, const float* m, float a, const float* pivot,
                   int flags, _TBCollision* records, int capacity)
{
    return bcCollidePointLine2D(p, static_cast<const _TBCollisionLine2D*>(line), m, a, pivot, flags, records,
                                capacity);
}

int bPointCircleTest(const _TBCollisionPoint2D* p, const void* circle, const float* m, float a, const float* pivot,
                     int flags, _TBCollision* records, int capacity)
{
    return bcCollidePointCircle2D(p, static_cast<const _TBCollisionCircle2D*>(circle), m, a, pivot, flags, records,
                                  capacity);
}

// A point turning and moving: fifteen straight sub-steps, each the chord of
// its turn plus its share of the motion.
int bSubSteps(const float* p, const void* second, TBPointTest test, const TBMove2D& move, _TBCollision* records,
              int capacity)
{
    // The chord of the first sub-step is the turned arm less the arm; turning that chord by phi
    // gives the next one. Together the chords add up to the whole turn, so the path ends where the
    // true one does, apart from rounding.
    const float phi = move.angle / float(BSUBSTEPS);
    const float d[2] = {p[0] - move.pivot[0], p[1] - move.pivot[1]};
    float chord[2];
    bRotate2D(chord, d, phi);
    chord[0] -= d[0];
    chord[1] -= d[1];
    // The motion is read without a null check; callers come here after ruling out both a null
    // motion and a zero angle.
    const float share[2] = {move.motion[0] / float(BSUBSTEPS), move.motion[1] / float(BSUBSTEPS)};
    _TBCollisionPoint2D at = {{p[0], p[1]}};
    int count = 0;
    for (int k = 0; k < BSUBSTEPS && count < capacity; k++) {
        const float step[2] = {chord[0] + share[0], chord[1] + share[1]};
        _TBCollision& record = records[count];
        // Each sub-step is a full call of the point test, at rest and then swept straight, with
        // room for one record.
        if (test(&at, second, step, 0.0f, nullptr, BSUBFLAGS, &record, 1)) {
            // Turns a fraction of the sub-step into one of the whole step: a hit halfway through k
            // = 4 is at 4.5 / 15 = 0.3.
            record.time = std::fmin((float(k) + record.time) / float(BSUBSTEPS), 1.0f);
            bFinishRecord(&record, move);
            // Being inside at the start of a later sub-step says nothing about the start of the
            // step, so the state is kept on the first record alone.
            if (count)
                record.startedInside = 0;
            count++;
        }
        at.position[0] += step[0];
        at.position[1] += step[1];
        bRotate2D(chord, chord, phi);
    }
    return count;
}

// A translated point's hit at X: the normal n facing against the motion
// (normalised unless asked not to), the position at impact moved as the
// point, depth 0.
void bTranslatedHit(_TBCollision& record, const float* p, const float* x, float nx, float ny, const TBMove2D& move,
                    int flags)
{
    const float* m = move.motion;
    // A normal along the motion is turned round, so entering and leaving a shape both give a
    // normal that faces the moving point.
    const float sign = nx * m[0] + ny * m[1] > 0.0f ? -1.0f : 1.0f;
    record.normal[0] = nx * sign;
    record.normal[1] = ny * sign;
    if (!(flags & BCOLLREQ_UNNORMALISED))
        bNormalise2D(record.normal);
    // Without a turn the pivot moves exactly as the point does, so the point's displacement up to
    // the hit is added and no time is needed.
    record.position[0] = move.pivot[0] + (x[0] - p[0]);
    record.position[1] = move.pivot[1] + (x[1] - p[1]);
    record.depth = 0.0f;
}

// The circle a point runs on about the pivot.
_TBCollisionCircle2D bPointPath(const float* p, const TBMove2D& move)
{
    const float dx = p[0] - move.pivot[0], dy = p[1] - move.pivot[1];
    return {{move.pivot[0], move.pivot[1]}, std::sqrt(dx * dx + dy * dy)};
}

int bSweptPointLine(const _TBCollisionPoint2D* point, const _TBCollisionLine2D* line, TBMove2D move, int flags,
                    _TBCollision* records, int capacity)
{
    const float* p = point->position;
    // A zero angle here implies a motion that is not null, since the caller has already returned
    // when there is neither.
    if (move.angle == 0.0f) {
        const float* m = move.motion;
        const _TBCollisionLine2D path = {{p[0], p[1]}, {p[0] + m[0], p[1] + m[1]}};
        // With no fields asked for, the yes or no of the segment test is the whole answer.
        if (flags == 0)
            return bcCollideLineLine2D(&path, line, nullptr, 0.0f, nullptr, 0, records, 1);
        if (!bcCollideLineLine2D(&path, line, nullptr, 0.0f, nullptr, BCOLLREQ_POINT, records, 1))
            return 0;
        _TBCollision& record = records[0];
        const float* x = record.point;
        // The share of the motion covered at the hit, read from x unless the motion is upright:
        // from x = 1 with a motion of 4, a hit at x = 3 is at time 0.5.
        record.time = m[0] != 0.0f ? (x[0] - p[0]) / m[0] : m[1] != 0.0f ? (x[1] - p[1]) / m[1] : 0.0f;
        bTranslatedHit(record, p, x, line->end[1] - line->start[1], line->start[0] - line->end[0], move, flags);
        return 1;
    }
    if (!move.motion) {
        const _TBCollisionCircle2D path = bPointPath(p, move);
        _TBCollision crossings[2];
        // Finds the crossings with the whole circle, whatever the angle; bRotatingPoint then keeps
        // those within the turn. A solid flag here would wrongly report a segment lying inside the
        // path's circle.
        const int found = bcCollideLineCircle2D(line, &path, nullptr, 0.0f, nullptr, BCOLLREQ_POINT, crossings, 2);
        return found ? bRotatingPoint(p, crossings, found, line, bLineCrossingNormal, move, flags, records, capacity)
                     : 0;
    }
    return bSubSteps(p, line, bPointLineTest, move, records, capacity);
}

int bSweptPointCircle(const _TBCollisionPoint2D* point, const _TBCollisionCircle2D* circle, TBMove2D move,
                      int flags, _TBCollision* records, int capacity)
{
    const float* p = point->position;
    const float* o = circle->centre;
    _TBCollision crossings[2];
    if (move.angle == 0.0f) {
        const float* m = move.motion;
        const _TBCollisionLine2D path = {{p[0], p[1]}, {p[0] + m[0], p[1] + m[1]}};
        int found = bcCollideLineCircle2D(&path, circle, nullptr, 0.0f, nullptr, BCOLLREQ_POINT, crossings, 2);
        if (!found)
            return 0;
        // A component that does move, so that distances and the division for the time below have
        // something to work with.
        const int axis = m[0] != 0.0f ? 0 : 1;
        int order[2] = {0, 1};
        // The crossings arrive with the one nearer the path's end first, so they are put in order
        // of travel here.
        if (found == 2 && std::fabs(crossings[1].point[axis] - p[axis]) < std::fabs(crossings[0].point[axis] - p[axis]))
            order[0] = 1, order[1] = 0;
        int first = 0;
        // A point that starts exactly on the outline is not meeting it there, so of two crossings
        // that one is dropped and the far one kept.
        if (found == 2 && crossings[order[0]].point[0] == p[0] && crossings[order[0]].point[1] == p[1])
            first = 1;
        int count = 0;
        for (int i = first; i < found && count < capacity; i++) {
            const float* x = crossings[order[i]].point;
            _TBCollision& record = records[count];
            if (count)
                record.startedInside = 0;
            record.point[0] = x[0];
            record.point[1] = x[1];
            // From (-10,0) with a motion of (20,0) and a circle of radius 5 about the origin, the
            // ordered crossings -5 and 5 give times 0.25 and 0.75.
            record.time = m[axis] != 0.0f ? std::fmin((x[axis] - p[axis]) / m[axis], 1.0f) : 0.0f;
            bTranslatedHit(record, p, x, x[0] - o[0], x[1] - o[1], move, flags);
            count++;
        }
        return count;
    }
    if (!move.motion) {
        const _TBCollisionCircle2D path = bPointPath(p, move);
        // The all-contacts flag is needed to get both crossings of the two outlines; without it
        // the test gives one penetration record.
        const int found = bcCollideCircleCircle2D(&path, circle, nullptr, 0.0f, nullptr,
                                                  BCOLLREQ_ALLCONTACTS | BCOLLREQ_POINT, crossings, 2);
        return found ? bRotatingPoint(p, crossings, found, circle, bCircleCrossingNormal, move, flags, records,
                                      capacity)
                     : 0;
    }
    return bSubSteps(p, circle, bPointCircleTest, move, records, capacity);
}

// One sub-test of a segment or circle sweep: a point test writing one
// record, merged when its time is above 0.
struct TBMerger {
    // The caller's array, kept in order of time with count never above capacity. Add takes its hit
    // by value, so the sweeps can use one buffer for all their sub-tests.
    _TBCollision* records;
    int capacity;
    int count = 0;

    void Add(_TBCollision hit, const TBMove2D& move, bool mirrored, const float* shift)
    {
        // The resting test has already dealt with the start of the step. Written as a negation,
        // the check also drops a time that is not a number.
        if (!(hit.time > 0.0f))
            return;
        // The shift was applied to the segment where it stood at the start, so it has to come off
        // before the point is turned and moved.
        if (shift) {
            hit.point[0] -= shift[0];
            hit.point[1] -= shift[1];
        }
        if (mirrored) {
            hit.time = std::fmin(hit.time, 1.0f);
            bCarryBack(&hit, move);
        }
        bFinishRecord(&hit, move);
        // The inside state describes the start of the step rather than this hit, so it is taken
        // off before the merge and put on whichever record is then first.
        const uint32_t inside = hit.startedInside;
        hit.startedInside = 0;
        count = bMerge(records, count, capacity, hit);
        records[0].startedInside |= inside;
    }
};

// The point's test against the second primitive with the first's move
// (mirrored: the move turned round), one record at flags 7.
bool bPointSubTest(const float* p, const void* second, TBPointTest test, const TBMove2D& move, bool mirrored,
                   _TBCollision* hit)
{
    // Seen from the first primitive, the second makes the opposite move. A null motion stays null
    // instead of becoming (0,0), which keeps a pure turn on the exact rotation path and out of the
    // sub-steps.
    const float back[2] = {move.motion ? -move.motion[0] : 0.0f, move.motion ? -move.motion[1] : 0.0f};
    const float* motion = mirrored && move.motion ? back : move.motion;
    const float angle = mirrored ? -move.angle : move.angle;
    const _TBCollisionPoint2D point = {{p[0], p[1]}};
    hit->startedInside = 0;
    // The shared pivot is passed explicitly, since a null one would make the point turn about
    // itself. With room for one record, the point's earliest hit is what comes back.
    return test(&point, second, motion, angle, move.pivot, BSUBFLAGS, hit, 1) > 0;
}

int bSweptLineLine(const _TBCollisionLine2D* a, const _TBCollisionLine2D* b, const TBMove2D& move,
                   _TBCollision* records, int capacity)
{
    // Segments that start apart first touch at an end of one of them. So a's ends are moved
    // against b, then b's ends are moved backwards against a, giving up to four hits to merge.
    TBMerger merger{records, capacity};
    _TBCollision hit;
    for (const float* end : {a->start, a->end})
        if (bPointSubTest(end, b, bPointLineTest, move, false, &hit))
            merger.Add(hit, move, false, nullptr);
    for (const float* end : {b->start, b->end})
        if (bPointSubTest(end, a, bPointLineTest, move, true, &hit))
            merger.Add(hit, move, true, nullptr);
    return merger.count;
}

int bSweptLineCircle(const _TBCollisionLine2D* line, const _TBCollisionCircle2D* circle, const TBMove2D& move,
                     _TBCollision* records, int capacity)
{
    TBMerger merger{records, capacity};
    _TBCollision hit;
    for (const float* end : {line->start, line->end})
        if (bPointSubTest(end, circle, bPointCircleTest, move, false, &hit))
            merger.Add(hit, move, false, nullptr);
    // Away from its ends, the segment touches the circle when the centre is r from it. That is the
    // centre, moved backwards, meeting a copy of the segment shifted by r to either side.
    const float ex = line->end[0] - line->start[0], ey = line->end[1] - line->start[1];
    float u[2] = {ey, -ex};
    bNormalise2D(u);
    const float r = circle->radius;
    for (float side : {1.0f, -1.0f}) {
        // The shift is taken off again in Add, leaving the contact on the segment itself: for
        // (0,0) to (4,0) and r 1, a centre meeting the lower copy at (2,-1) gives (2,0).
        const float shift[2] = {u[0] * r * side, u[1] * r * side};
        const _TBCollisionLine2D shifted = {{line->start[0] + shift[0], line->start[1] + shift[1]},
                                            {line->end[0] + shift[0], line->end[1] + shift[1]}};
        if (bPointSubTest(circle->centre, &shifted, bPointLineTest, move, true, &hit))
            merger.Add(hit, move, true, shift);
    }
    return merger.count;
}

int bSweptCircleLine(const _TBCollisionCircle2D* circle, const _TBCollisionLine2D* line, const TBMove2D& move,
                     _TBCollision* records, int capacity)
{
    // Sweeps the line backwards against the resting circle and carries the results back. The pivot
    // must be the circle's own, as the line test would otherwise turn the line about its start.
    const float back[2] = {move.motion ? -move.motion[0] : 0.0f, move.motion ? -move.motion[1] : 0.0f};
    const int count = bcCollideLineCircle2D(line, circle, move.motion ? back : nullptr, -move.angle, move.pivot,
                                            BSUBFLAGS, records, capacity);
    for (int i = 0; i < count; i++) {
        bCarryBack(&records[i], move);
        bFinishRecord(&records[i], move);
    }
    return count;
}

int bSweptCircleCircle(const _TBCollisionCircle2D* a, const _TBCollisionCircle2D* b, const TBMove2D& move, int flags,
                       _TBCollision* records, int capacity)
{
    const float r1 = a->radius, r2 = b->radius;
    const float* o2 = b->centre;
    const _TBCollisionPoint2D centre = {{a->centre[0], a->centre[1]}};
    // The contact point is worked out from the normal, so it is requested even when the caller did
    // not ask for it.
    const int subFlags = flags | BCOLLREQ_NORMAL;
    // Moves a record's point by r1 along its normal, towards the second
    // centre (sign -1) or away from it (sign 1).
    const auto shift = [&](_TBCollision& record, float towards) {
        const float* n = record.normal;
        // The record's normal may face either way, depending on the motion; side measures it
        // against the direction from b's centre, so the shift does not depend on that.
        const float side = (record.point[0] - o2[0]) * n[0] + (record.point[1] - o2[1]) * n[1] > 0.0f ? 1.0f : -1.0f;
        record.point[0] += n[0] * r1 * side * towards;
        record.point[1] += n[1] * r1 * side * towards;
    };
    if (!(flags & BCOLLREQ_INVERTED)) {
        // The circles touch when their centres are r1 + r2 apart, so a's centre is swept as a
        // point against a circle of that size. With r1 1 and r2 4, a centre stopping at (5,0) is
        // moved back by 1 to the contact (4,0).
        const _TBCollisionCircle2D grown = {{o2[0], o2[1]}, r1 + r2};
        const int count =
            bcCollidePointCircle2D(&centre, &grown, move.motion, move.angle, move.pivot, subFlags, records, capacity);
        if (flags & BCOLLREQ_POINT)
            for (int i = 0; i < count; i++)
                shift(records[i], -1.0f);
        return count;
    }
    if (r1 == r2)
        return 0;
    // A circle touches an inverted one from within when the centres are |r2 - r1| apart. With r1 1
    // and r2 4 the centre stops at (3,0), and moving outwards by 1 gives the contact (4,0). Equal
    // radii leave no room and have already returned.
    const _TBCollisionCircle2D room = {{o2[0], o2[1]}, std::fabs(r2 - r1)};
    _TBCollision scratch[BSCRATCH];
    // The scratch array bounds the sub-test whatever the caller's capacity.
    const int found = bcCollidePointCircle2D(&centre, &room, move.motion, move.angle, move.pivot, subFlags, scratch,
                                             capacity < BSCRATCH ? capacity : BSCRATCH);
    if (found && r1 < r2 && (scratch[0].startedInside & BCOLLISION_STARTEDINSIDE))
        records[0] = scratch[0];
    int count = 0;
    for (int i = 0; i < found; i++) {
        // Hits at the very start are not counted here; the rest are merged one by one so that the
        // caller's records stay in order of time.
        if (!(scratch[i].time > 0.0f))
            continue;
        _TBCollision hit = scratch[i];
        if (flags & BCOLLREQ_POINT) {
            if (r1 < r2) {
                shift(hit, 1.0f);
            } else {
                hit.point[0] -= hit.normal[0] * r1;
                hit.point[1] -= hit.normal[1] * r1;
            }
        }
        count = bMerge(records, count, capacity, hit);
    }
    return count;
}

}   // namespace

int bCollideSwept2D(EBCollision2DTest test, const void* first, const void* second, const float* motion, float angle,
                    const float* pivot, int flags, _TBCollision* records, int capacity)
{
    if (capacity <= 0 || !records)
        return 0;
    // Each first primitive begins with the two floats of its first point, which the default pivot
    // reads through an untyped pointer. Moving another field to the front of those structs would
    // break it.
    TBMove2D move = {motion, angle, {0.0f, 0.0f}};
    // The pivot by default is the first primitive's first point.
    const float* own = static_cast<const float*>(first);
    move.pivot[0] = pivot ? pivot[0] : own[0];
    move.pivot[1] = pivot ? pivot[1] : own[1];
    switch (test) {
    case BCOLL2D_POINTLINE:
    case BCOLL2D_POINTCIRCLE: {
        const auto* point = static_cast<const _TBCollisionPoint2D*>(first);
        // A point on the pivot does not move with the turn.
        if (point->position[0] == move.pivot[0] && point->position[1] == move.pivot[1])
            move.angle = 0.0f;
        // Dropping the turn can leave a point with no move at all. The straight sweeps rely on
        // this return, since they read the motion without checking it.
        if (move.angle == 0.0f && !move.motion)
            return 0;
        if (test == BCOLL2D_POINTLINE)
            return bSweptPointLine(point, static_cast<const _TBCollisionLine2D*>(second), move, flags, records,
                                   capacity);
        return bSweptPointCircle(point, static_cast<const _TBCollisionCircle2D*>(second), move, flags, records,
                                 capacity);
    }
    case BCOLL2D_LINELINE:
        // The caller's flags stop here for the segment sweeps and for a circle against a segment,
        // which fill time, point, normal, position and depth regardless.
        return bSweptLineLine(static_cast<const _TBCollisionLine2D*>(first),
                              static_cast<const _TBCollisionLine2D*>(second), move, records, capacity);
    case BCOLL2D_LINECIRCLE:
        return bSweptLineCircle(static_cast<const _TBCollisionLine2D*>(first),
                                static_cast<const _TBCollisionCircle2D*>(second), move, records, capacity);
    case BCOLL2D_CIRCLELINE:
        return bSweptCircleLine(static_cast<const _TBCollisionCircle2D*>(first),
                                static_cast<const _TBCollisionLine2D*>(second), move, records, capacity);
    case BCOLL2D_CIRCLECIRCLE:
        return bSweptCircleCircle(static_cast<const _TBCollisionCircle2D*>(first),
                                  static_cast<const _TBCollisionCircle2D*>(second), move, flags, records, capacity);
    }
    return 0;
}
