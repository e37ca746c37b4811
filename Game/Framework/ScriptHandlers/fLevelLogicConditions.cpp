// The conditions on distances, sectors, the level-logic counters, timers,
// countdowns and pulse generators, and chance.
#include <cmath>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/ScriptHandlers/fScriptConditions.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"

namespace {

// A draw of the shared generator (0 to 32767) times this is a fraction from 0 to 1.
constexpr float SCRIPT_RANDOM_FRACTION = 3.0518509e-05f;

// The counter's count, signed, through `count`; false when the node is no counter.
bool Count(const TFNodeReference& reference, int32_t* count)
{
    const CCounter* counter = ScriptNode<CCounter>(reference);
    // The output is written only on success. Callers declare it without a value, so they must test
    // the result before reading it, which their && does.
    if (counter)
        *count = counter->m_value;
    return counter;
}

// The timer's or countdown's time through `time`; false when the node is neither.
bool Time(const TFNodeReference& reference, float* time)
{
    // A timer is tried first and a countdown only after it, so the time conditions accept either
    // kind of node through one reference.
    if (const CTimer* timer = ScriptNode<CTimer>(reference)) {
        *time = timer->m_time;
        return true;
    }
    const CCountdown* countdown = ScriptNode<CCountdown>(reference);
    if (countdown)
        *time = countdown->m_remaining;
    return countdown;
}

}   // namespace

unsigned int IsNodeInRangeOfNode(CFIsNodeInRangeOfNode* parms)
{
    const float* a = ScriptNodePosition(parms->fFirstNode.node);
    const float* b = ScriptNodePosition(parms->fSecondNode.node);
    // The range is scaled before it is squared, so that both sides of the comparison are squares
    // and no root is needed. Offsets of 3 and 4 give 25, which a scaled range of 5 just meets, as
    // the limit is included.
    const float range = parms->fRange * SCRIPT_DISTANCE_SCALE;
    return a && b && bmVectorSquaredDistance(a, b) <= range * range ? 1 : 0;
}

unsigned int IsNodeInRangeOfNodeAlongAxis(CFIsNodeInRangeOfNodeAlongAxis* parms)
{
    const float* a = ScriptNodePosition(parms->fFirstNode.node);
    const float* b = ScriptNodePosition(parms->fSecondNode.node);
    // Held unsigned, so the single test against 2 below rules out every bad index before a or b is
    // read with it.
    const uint32_t axis = parms->fAxis;
    // An axis past z names no coordinate.
    return a && b && axis <= 2 && std::fabs(a[axis] - b[axis]) <= parms->fRange * SCRIPT_DISTANCE_SCALE ? 1 : 0;
}

unsigned int IsInRoomSector(CFIsInRoomSector*) { return 0; }

unsigned int IsInSector(CFIsInSector*) { return 0; }

unsigned int IsCounterEqualTo(CFIsCounterEqualTo* parms)
{
    int32_t count;
    return Count(parms->fCounter, &count) && count == int32_t(parms->fValue) ? 1 : 0;
}

unsigned int IsCounterLessThan(CFIsCounterLessThan* parms)
{
    int32_t count;
    // The cast keeps the comparison signed: a count of -1 is less than 0, where an unsigned one
    // would take it for 4294967295.
    return Count(parms->fCounter, &count) && count < int32_t(parms->fValue) ? 1 : 0;
}

// Strict, like the less-than form: with an equal count, or with no counter, both answer 0. One of
// them answering 0 therefore does not prove the other.
unsigned int IsCounterGreaterThan(CFIsCounterGreaterThan* parms)
{
    int32_t count;
    return Count(parms->fCounter, &count) && count > int32_t(parms->fValue) ? 1 : 0;
}

unsigned int IsTimeLessThan(CFIsTimeLessThan* parms)
{
    float time;
    return Time(parms->fTimer, &time) && time < parms->fTime ? 1 : 0;
}

unsigned int IsTimeGreaterThan(CFIsTimeGreaterThan* parms)
{
    float time;
    return Time(parms->fTimer, &time) && time > parms->fTime ? 1 : 0;
}

unsigned int IsCountdownActive(CFIsCountdownActive* parms)
{
    const CCountdown* countdown = ScriptNode<CCountdown>(parms->fCountdownNode);
    // This looks at the stopped flag only; the time left plays no part, just as IsCountdownZero
    // ignores the flag.
    return countdown && countdown->m_stopped == 0 ? 1 : 0;
}

unsigned int IsCountdownZero(CFIsCountdownZero* parms)
{
    const CCountdown* countdown = ScriptNode<CCountdown>(parms->fCountdownNode);
    // An exact comparison: 0.01 seconds left still answers 0.
    return countdown && countdown->m_remaining == 0.0f ? 1 : 0;
}

unsigned int IsRandomOdds(CFIsRandomOdds* parms)
{
    // Each call takes a new draw, so asking twice can give two answers. A draw of 8192 comes to
    // about 25.0 percent, which passes for odds of 30 and fails for odds of 20. Odds of 0 cannot
    // pass, since the comparison is strict.
    const float percent = float(bmRand()) * SCRIPT_RANDOM_FRACTION * 100.0f;
    return percent < parms->fOdds ? 1 : 0;
}

unsigned int IsRandomPulse(CFIsRandomPulse* parms)
{
    CRandomPulseGen* pulse = ScriptNode<CRandomPulseGen>(parms->fPulseGenerator);
    return pulse && pulse->IsOn() ? 1 : 0;
}
