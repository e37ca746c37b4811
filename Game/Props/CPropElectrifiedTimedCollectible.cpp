/*
 * Turns electric damage into a counted switch, timed or charged as the entity class says. Damage
 * changes the state or the charge, and Update carries the state on, moves the counter and runs the
 * time down. The two meet in m_state, so a hit on a timed switch takes effect at the next update.
 * The render methods turn the charge into a texture frame before the base draws.
 */
#include "Props/CPropElectrifiedTimedCollectible.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"

namespace {

constexpr int kElectrifiedGroup = 0x10000;

}   // namespace

const CECElectrifiedTimedCollectible* CPropElectrifiedTimedCollectible::Class() const
{
    return dynamic_cast<const CECElectrifiedTimedCollectible*>(fEntityClass);
}

int CPropElectrifiedTimedCollectible::Mode() const
{
    const CECElectrifiedTimedCollectible* ec = Class();
    return ec ? int(ec->fChargeMode) : -1;
}

CCounter* CPropElectrifiedTimedCollectible::Counter() const
{
    const CECElectrifiedTimedCollectible* ec = Class();
    return ec ? dynamic_cast<CCounter*>(ec->fCounter.node) : nullptr;
}

void CPropElectrifiedTimedCollectible::SetTextureAnimation(bool on)
{
    if (fActorResource)
        fActorResource->fActorFlags =
            on ? fActorResource->fActorFlags | FACTOR_FRAMESBYTIME : fActorResource->fActorFlags & ~FACTOR_FRAMESBYTIME;
}

void CPropElectrifiedTimedCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    // Stands before the early return below, so the manager hears of the switch on every pass.
    if (auto* level = dynamic_cast<CGameMode_World*>(world); level && level->m_pElectrifiedCollectibleManager)
        level->m_pElectrifiedCollectibleManager->AddSwitch(this, pass);
    if (pass != fFirstFixupPassNumber) {
        SetTextureAnimation(false);
        return;
    }
    _TBBody* body = GetMainBody();
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kElectrifiedGroup, kElectrifiedGroup, 0, 0, 1, 1);
}

int CPropElectrifiedTimedCollectible::Damage(SDamage* damage)
{
    if (!damage || (damage->m_cause != DAMAGEDBY_ELECTRICITY && damage->m_cause != DAMAGEDBY_ELECTRICATTACK))
        return 0;
    if (Mode() == 0) {
        // Hits while the switch is on are ignored and don't extend its time; several hits before
        // one update count once.
        if (m_state == ELECSWITCH_OFF)
            m_state = ELECSWITCH_HIT;
    } else if (Mode() == 1 && m_state != ELECSWITCH_CHARGED) {
        // Three hits between two updates add 0.03 and Update takes 0.01, a net 0.02, so filling
        // from 0 takes about 250 such updates.
        m_state = ELECSWITCH_CHARGING;
        m_charge += ELECTRIFIED_CHARGE_STEP;
    }
    // The switch reacted, yet tells the attacker nothing was taken.
    return 0;
}

void CPropElectrifiedTimedCollectible::Update()
{
    CPropObjectBase::Update();
    const CECElectrifiedTimedCollectible* ec = Class();
    if (!ec)
        return;
    CCounter* counter = Counter();
    switch (m_state) {
    case ELECSWITCH_HIT:
        m_state = ELECSWITCH_ON;
        m_timeLeft = ec->fActiveTime;
        // Paired with the decrement when the time runs out, so a full timed cycle leaves the
        // counter as it was.
        if (counter)
            counter->m_value++;
        SetTextureAnimation(true);
        break;
    case ELECSWITCH_ON:
        m_timeLeft -= CFSystem::deltaTSeconds;
        if (m_timeLeft <= 0.0f) {
            m_timeLeft = 0.0f;
            m_state = ELECSWITCH_OFF;
            if (counter)
                counter->m_value--;
            SetTextureAnimation(false);
            // Clearing the flag leaves the frame number where it was, so it is set back to 0 here.
            if (fActorResource)
                fActorResource->fTextureFrame = 0;
        }
        break;
    case ELECSWITCH_CHARGING:
        // The test is strict: a charge of exactly 5.0 still loses a step. CHARGED has no case in
        // this switch and Damage skips it, so the counter rises once.
        if (m_charge > ELECTRIFIED_FULL_CHARGE) {
            m_charge = ELECTRIFIED_FULL_CHARGE;
            if (counter)
                counter->m_value++;
            m_state = ELECSWITCH_CHARGED;
        } else if (m_charge > 0.0f) {
            m_charge -= ELECTRIFIED_CHARGE_STEP;
        } else {
            m_charge = 0.0f;
        }
        break;
    default:
        break;
    }
}

void CPropElectrifiedTimedCollectible::ShowCharge()
{
    // A charge of 3.99 gives frame 3. Timed mode is left out, as its frame doesn't follow the
    // charge.
    if (Mode() == 1 && fActorResource)
        fActorResource->fTextureFrame = int32_t(m_charge);
}

void CPropElectrifiedTimedCollectible::Render_Midground(TFRoomViewInfo* view)
{
    ShowCharge();
    CPropObjectBase::Render_Midground(view);
}

void CPropElectrifiedTimedCollectible::Render_Foreground(TFRoomViewInfo* view)
{
    ShowCharge();
    CPropObjectBase::Render_Foreground(view);
}

int CPropElectrifiedTimedCollectible::SaveNode(char** cursor)
{
    UtilWriteFloat(cursor, m_timeLeft);
    UtilWriteInt(cursor, m_state);
    UtilWriteFloat(cursor, m_charge);
    CPropObjectBase::SaveNode(cursor);
    return 1;
}

void CPropElectrifiedTimedCollectible::LoadNode(char** cursor)
{
    // Must read in the order SaveNode writes; the base record comes last and is skipped if the
    // reader fails.
    CPlatformRecordReader in(cursor);
    in.Float(m_timeLeft);
    in.Int(m_state);
    in.Float(m_charge);
    if (in.ok)
        CPropObjectBase::LoadNode(cursor);
}

CFWorldNode* NodeFactory_CPropElectrifiedTimedCollectible()
{
    return new ("File", 0, BALLOC_GAME) CPropElectrifiedTimedCollectible;
}
