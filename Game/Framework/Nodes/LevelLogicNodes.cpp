// The random pulse generator, the counter and the timer (the countdown is in
// CCountdown.cpp).
#include "Framework/Nodes/LevelLogicNodes.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/LevelLogicRecords.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"

namespace {

// The node's class when it is of the id, else null.
template <class Class>
const Class* ClassOf(const CFWorldNode* node, EFEntityClassId id)
{
    // The id comparison is what makes the static_cast valid, so callers must pair each Class with
    // its own id.
    return node->fEntityClass && node->fEntityClass->fId == id ? static_cast<const Class*>(node->fEntityClass)
                                                               : nullptr;
}

}   // namespace

CRandomPulseGen::CRandomPulseGen() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

// With a minimum of 2 and a maximum of 6, a random 0.25 gives 3 seconds; equal bounds give a fixed
// interval.
float CRandomPulseGen::Interval() const { return m_minimum + bmRandf() * (m_maximum - m_minimum); }

void CRandomPulseGen::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (const auto* pulseClass = ClassOf<CECRandomPulseGen>(this, FENTITYCLASSID_RANDOMPULSEGEN)) {
        m_minimum = pulseClass->fMinInterval;
        m_maximum = pulseClass->fMaxInterval;
    }
    // Drawn again on each pass, so the last pass decides the first pulse. Without a matching class
    // both bounds keep their defaults of 0, and the pulse is then due after every update in which
    // time advances.
    m_remaining = Interval();
}

void CRandomPulseGen::Update()
{
    // The redraw comes before the subtraction so that a negative time survives until the next
    // update, where IsOn can see it. With 0.01 s left, a frame of 0.03 s leaves -0.02 and the
    // pulse is due; the next update draws a new interval and drops the overshoot.
    if (m_remaining < 0.0f)
        m_remaining = Interval();
    m_remaining -= CFSystem::deltaTSeconds;
}

int CRandomPulseGen::IsOn() { return m_remaining < 0.0f; }

void CCounter::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    // Later passes leave the count alone, so a change made after the first pass is not
    // overwritten.
    if (pass != fFirstFixupPassNumber)
        return;
    if (const auto* counterClass = ClassOf<CECCounter>(this, FENTITYCLASSID_COUNTER))
        m_value = m_resetValue = counterClass->fStartValue;
}

int CCounter::SaveNode(char** cursor)
{
    UtilWriteInt(cursor, m_value);
    return 1;
}

void CCounter::LoadNode(char** cursor)
{
    // If the record does not hold the word, nothing is read and the count stays as it was.
    if (RecordHolds(*cursor, [](CStreamExtent& e) { e.Word(); }))
        UtilReadInt(cursor, &m_value);
}

CTimer::CTimer() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

void CTimer::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    if (const auto* timerClass = ClassOf<CECTimer>(this, FENTITYCLASSID_TIMER))
        m_time = m_resetValue = timerClass->fStartTime;
}

void CTimer::Update()
{
    CRefPoint::Update();
    if (!m_stopped)
        m_time += CFSystem::deltaTSeconds;
}

int CTimer::SaveNode(char** cursor)
{
    // LoadNode must read in this same order: base record, stopped byte, time.
    CRefPoint::SaveNode(cursor);
    UtilWriteChar(cursor, char(m_stopped));
    UtilWriteFloat(cursor, m_time);
    return 1;
}

void CTimer::LoadNode(char** cursor)
{
    CRefPoint::LoadNode(cursor);
    // Checked after the base load, because the cursor must already be past the base record. The
    // byte and the time are tested together, so a short record changes neither.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Char(), e.Word(); }))
        return;
    m_stopped = ReadStoppedByte(cursor);
    UtilReadFloat(cursor, &m_time);
}

CFWorldNode* NodeFactory_CRandomPulseGen() { return new ("File", 0, BALLOC_GAME) CRandomPulseGen; }
CFWorldNode* NodeFactory_CCounter() { return new ("File", 0, BALLOC_GAME) CCounter; }
CFWorldNode* NodeFactory_CTimer() { return new ("File", 0, BALLOC_GAME) CTimer; }
