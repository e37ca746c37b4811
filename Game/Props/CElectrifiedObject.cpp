/*
 * Keeps the clock of a warning, dangerous and off cycle and turns it into electrified props and
 * visible effects. The fix-up sets the clock, makes one record per prop or trigger-box child and
 * picks out the effect templates, which the records use when they set themselves up at their first
 * update. Each update moves on by at most one phase and tells the records the phase being left and
 * the one coming. The post-update then lets them catch up with a child that moved. Props are
 * electrified here by a flag, while a trigger box is left to its record.
 */
#include "Props/CElectrifiedObject.h"

#include "Props/CElectrifiedProp.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

// The direct children of the node, in ring order.
template <class Visit>
void ForEachChild(CFWorldNode* parent, Visit visit)
{
    CFWorldNode* first = parent->fFirstChild;
    // Siblings form a ring, so the walk ends when the next sibling would be the first child again.
    for (CFWorldNode* child = first; child;) {
        CFWorldNode* next = child->fNextSibling == first ? nullptr : child->fNextSibling;
        visit(child);
        child = next;
    }
}

// A prop child: its class derives from the prop body base (the base class itself does not).
bool IsPropChild(CFWorldNode* node) { return node->fEntityClass && node->fEntityClass->HasParentClass(FENTITYCLASSID_PROPBODYBASE); }

bool IsTriggerBox(const CFWorldNode* node)
{
    return node->fType == FWORLDNODETYPE_TRIGGER && node->fSubType == FWORLDNODESUBTYPE_TRIGGERBOX;
}

}   // namespace

CElectrifiedObject::CElectrifiedObject() { fPollingFlags |= FNODEPOLL_UPDATE | FNODEPOLL_POSTUPDATE; }

CElectrifiedObject::~CElectrifiedObject()
{
    for (CElectrifiedProp* record : m_pProps)
        delete record;
}

const CECElectrifiedObject* CElectrifiedObject::Class() const
{
    return dynamic_cast<const CECElectrifiedObject*>(fEntityClass);
}

// With 2 seconds of warning and 3 of danger, a time of 1.9 is in the warning phase, 2 in the
// dangerous one and 5 in the off phase. Without the class the answer is the warning phase.
EElectrifiedObjectStates CElectrifiedObject::PhaseAt(float time) const
{
    const CECElectrifiedObject* ec = Class();
    if (!ec || time < ec->fWarningTime)
        return ELECTRIFIED_WARNING;
    if (time < ec->fWarningTime + ec->fDangerousTime)
        return ELECTRIFIED_DANGEROUS;
    return ELECTRIFIED_OFF;
}

void CElectrifiedObject::TakePhaseFromTime()
{
    m_phase = PhaseAt(m_time);
    ElectrifyObjects(m_phase == ELECTRIFIED_DANGEROUS);
}

void CElectrifiedObject::SetPropsEffectsVisibleAndEnabled(EElectrifiedObjectsEffectTypes type, int on)
{
    for (CElectrifiedProp* record : m_pProps)
        record->SetEffectsVisibleAndEnabled(type, on);
}

void CElectrifiedObject::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    const CECElectrifiedObject* ec = Class();
    if (pass != 0 || !ec)
        return;
    // Phases of 2, 3 and 5 seconds make a cycle of 10, and a start of 25 percent sets the clock to
    // 2.5, in the dangerous phase. The props can be electrified before the records exist because
    // ElectrifyObjects walks the children itself.
    m_cycleLength = ec->fWarningTime + ec->fDangerousTime + ec->fOffTime;
    m_time = m_cycleLength * ec->fStartPercent * 0.01f;
    TakePhaseFromTime();
    FindChildProps();
    FindElectricityEffects();
}

void CElectrifiedObject::FindChildProps()
{
    for (CElectrifiedProp* record : m_pProps)
        delete record;
    m_pProps.clear();
    // Used below without a null test: PostLoadFixup, the one caller, has already returned when the
    // class is missing.
    const CECElectrifiedObject* ec = Class();
    ForEachChild(this, [&](CFWorldNode* child) {
        if (!IsPropChild(child) && !IsTriggerBox(child))
            return;
        m_pProps.push_back(new ("File", 0, BALLOC_GAME) CElectrifiedProp(
            this, child, IsTriggerBox(child) ? ELECTRIFIED_TRIGGERBOX : ELECTRIFIED_PROP, ec->fDangerousEffects,
            ec->fWarningEffects));
    });
    m_numChildren = int32_t(m_pProps.size());
}

void CElectrifiedObject::FindElectricityEffects()
{
    ForEachChild(this, [&](CFWorldNode* child) {
        if (child->fType != FWORLDNODETYPE_EFFECT)
            return;
        // An effect that is not of the electricity class counts as the warning template. The first
        // of each kind is taken and hidden; a further one is reported and left as it is.
        const bool dangerous =
            child->fEntityClass && child->fEntityClass->HasClass(FENTITYCLASSID_DEFAULTSINGLEELECTRICITYEFFECT);
        CFWorldNode*& slot = dangerous ? m_pDangerousTemplate : m_pWarningTemplate;
        if (slot) {
            bkPrintf(dangerous ? "More than one dangerous (electricity) effect added as descendent of %s\n"
                               : "More than one warning effect added as descendent of %s\n",
                     fName);
            return;
        }
        slot = child;
        child->fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    });
}

void CElectrifiedObject::ElectrifyObjects(int on)
{
    ForEachChild(this, [&](CFWorldNode* child) {
        auto* prop = IsPropChild(child) ? dynamic_cast<CPropObjectBase*>(child) : nullptr;
        if (prop)
            prop->m_reportFlags = on ? prop->m_reportFlags | PROPREPORT_HARMFUL : prop->m_reportFlags & ~PROPREPORT_HARMFUL;
    });
}

void CElectrifiedObject::Update()
{
    CRefPoint::Update();
    const CECElectrifiedObject* ec = Class();
    if (!ec)
        return;
    m_time += CFSystem::deltaTSeconds;
    EElectrifiedObjectStates next = ELECTRIFIED_UNCHANGED;
    switch (m_phase) {
    case ELECTRIFIED_WARNING:
        if (m_time > ec->fWarningTime) {
            next = ELECTRIFIED_DANGEROUS;
            ElectrifyObjects(1);
        }
        break;
    case ELECTRIFIED_DANGEROUS:
        if (m_time > ec->fWarningTime + ec->fDangerousTime) {
            ElectrifyObjects(0);
            next = ELECTRIFIED_OFF;
        }
        break;
    case ELECTRIFIED_OFF:
        if (m_time > m_cycleLength) {
            // Subtracting keeps the overshoot: in a 10 second cycle a time of 10.02 goes on at
            // 0.02, where a reset to zero would make each cycle slightly longer.
            m_time -= m_cycleLength;
            next = ELECTRIFIED_WARNING;
        }
        break;
    default:
        break;
    }
    // m_phase is changed after this loop, because the records act on the phase being left.
    for (CElectrifiedProp* record : m_pProps)
        record->Update(m_phase, next);
    if (next != ELECTRIFIED_UNCHANGED)
        m_phase = next;
}

void CElectrifiedObject::PostUpdate()
{
    CRefPoint::PostUpdate();
    for (CElectrifiedProp* record : m_pProps)
        record->PostUpdate(m_phase);
}

void CElectrifiedObject::EnableNode(int enable)
{
    CRefPoint::EnableNode(enable);
    // A disabled hazard is not updated: what it showed or electrified would stay as it was.
    const bool on = enable & 1;
    // Both kinds are set on each call, so the effects that do not belong to the phase are put out
    // as well.
    SetPropsEffectsVisibleAndEnabled(ELECTRIFIED_WARNINGEFFECTS, on && m_phase == ELECTRIFIED_WARNING);
    SetPropsEffectsVisibleAndEnabled(ELECTRIFIED_DANGEROUSEFFECTS, on && m_phase == ELECTRIFIED_DANGEROUS);
    ElectrifyObjects(on && m_phase == ELECTRIFIED_DANGEROUS);
}

int CElectrifiedObject::SaveNode(char** cursor)
{
    UtilWriteFloat(cursor, m_time);
    UtilWriteUint32(cursor, (fFlags & FWORLDNODE_ENABLED) ? 1u : 0u);
    UtilWriteUint32(cursor, (fFlags & FWORLDNODE_SHOWN) ? 1u : 0u);
    return 1;
}

void CElectrifiedObject::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    // The values start at the present ones, so a field the reader does not fill changes nothing.
    float time = m_time;
    uint32_t enabled = (fFlags & FWORLDNODE_ENABLED) ? 1u : 0u, shown = (fFlags & FWORLDNODE_SHOWN) ? 1u : 0u;
    in.Float(time);
    in.Uint(enabled);
    in.Uint(shown);
    EnableNode(enabled ? 1 : 0);
    ShowNode(shown ? 1 : 0);
    // A time outside the cycle (a damaged record) is not taken.
    if (time >= 0.0f && time <= m_cycleLength)
        m_time = time;
    // EnableNode above worked from the phase before the load. The loaded time may fall in another
    // one, so the phase, the electrified flags and the effects are set again from it.
    TakePhaseFromTime();
    SetPropsEffectsVisibleAndEnabled(ELECTRIFIED_WARNINGEFFECTS, m_phase == ELECTRIFIED_WARNING);
    SetPropsEffectsVisibleAndEnabled(ELECTRIFIED_DANGEROUSEFFECTS, m_phase == ELECTRIFIED_DANGEROUS);
}

CFWorldNode* NodeFactory_CElectrifiedObject() { return new ("File", 0, BALLOC_GAME) CElectrifiedObject; }
