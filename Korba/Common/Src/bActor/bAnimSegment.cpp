// Animation segments: finding them by name and by type, and converting
// between fractions, frames and seconds.
#include "bActor/bActorInternal.h"
#include "bMaths/bMathsScalar.h"

namespace {

// Finds segments by name or type CRC and converts between fractions, frames and seconds. The
// conversions share this length, last minus first frame, taken in 64 bits so that far-apart frames
// cannot overflow.
int64_t bSegmentLength(const _TBActorAnimSegment* segment)
{
    return int64_t(segment->lastFrame) - segment->firstFrame;
}

}   // namespace

_TBActorAnimSegment* baFindAnimSegmentByCRC(_TBActor* actor, unsigned int crc)
{
    if (!actor)
        return nullptr;
    for (uint32_t i = 0; i < actor->segmentCount; i++)
        if (actor->segments[i].crc == crc)
            return &actor->segments[i];
    return nullptr;
}

_TBActorAnimSegment* baFindAnimSegmentOfTypeByCRC(_TBActor* actor, unsigned int typeCrc, int variant)
{
    if (!actor)
        return nullptr;
    // The loader made every group whole, so the walk lands on first members.
    for (uint32_t i = 0; i < actor->segmentCount; i += actor->segments[i].variantCount) {
        _TBActorAnimSegment* first = &actor->segments[i];
        if (first->typeCrc != typeCrc)
            continue;
        // A negative variant picks a random member of the group; one past the group's end gives
        // null.
        if (variant < 0)
            return first + bmRand() % first->variantCount;
        return variant < first->variantCount ? first + variant : nullptr;
    }
    return nullptr;
}

float baAnimSegmentDeltaToTime(_TBActorAnimSegment* segment, float fraction)
{
    // The rate is a step per sixtieth of a second: length 61440 at rate 1024 lasts one second.
    return fraction * float(bSegmentLength(segment)) / float(bSegmentRate(segment) * 60);
}

int baAnimSegmentDeltaToFrame(_TBActorAnimSegment* segment, float fraction)
{
    return int(int64_t(float(segment->firstFrame) + float(bSegmentLength(segment)) * fraction));
}

float baAnimSegmentFrameToDelta(_TBActorAnimSegment* segment, int frame)
{
    const int64_t length = bSegmentLength(segment);
    // A segment of a single frame has length 0 and gives 0 instead of a division by zero.
    return length ? float(int64_t(frame) - segment->firstFrame) / float(length) : 0.0f;
}
