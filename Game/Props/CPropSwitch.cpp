/*
 * Runs a floor or wall button as a small state machine: up, sinking, pressed, rising and up again.
 * CollidedWith and Damage decide by the class's kind whether a touch or a hit counts, and both go
 * through SwitchActivated, which starts the move. Update then slides the body between the rest and
 * pressed positions and, for a class with a release time, lets the button rise by itself. One
 * timer, m_moveTimer, serves both the move and the wait before release, so the state tells which
 * of them it is counting.
 */
#include "Props/CPropSwitch.h"

#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CPropHenchMan.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "feCore/CFAnimationResource.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// The body's speed during a move, in units a second per sixtieth of frame time.
constexpr float kSwitchMoveSpeed = 233.33333f;
constexpr float kSwitchAnimBlend = 0.12f;
// The contact flag that makes what rests on a moving body follow it.
constexpr uint32_t kSwitchCarryContact = 0x1000;
// The playable henchman reaches a henchman switch from closer than this, facing the way it faces.
constexpr float kSwitchHenchmanReach = 100.0f;

// Every used contact slot of the body marked so that what rests on it follows.
void MarkContactsCarried(_TBBody* body)
{
    _TBSimulation* simulation = body->simulation;
    if (!simulation || !simulation->contacts)
        return;
    // Slots with a negative index or one above highestContact hold no contact to mark.
    // highestContact is itself a valid index, hence the inclusive test.
    for (const _TBBodyContactSlot& slot : body->contacts)
        if (slot.contact >= 0 && slot.contact <= simulation->highestContact)
            simulation->contacts[slot.contact].flags |= kSwitchCarryContact;
}

}   // namespace

// CollidedWith needs these reports, which is how a switch of kind 0 is pressed.
CPropSwitch::CPropSwitch() { m_reportFlags |= PROPREPORT_COLLISIONS; }

const CECSwitch* CPropSwitch::Class() const
{
    return IsClass(FENTITYCLASSID_SWITCH) ? static_cast<const CECSwitch*>(fEntityClass) : nullptr;
}

void CPropSwitch::Place(const float* point)
{
    if (_TBBody* body = fGetBody())
        PlatformPlaceBody(body, point);
}

void CPropSwitch::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropScenic::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    _TBBody* body = fGetBody();
    const CECSwitch* ec = Class();
    if (!body || !ec)
        return;
    // The body's own position is the rest position, so it has to be read before a class that
    // starts pressed moves the body.
    bcBodyGetPosition(body, m_restPosition, BBODYPOSREF_ROTATION);
    if (fTransform) {
        bmQuatToUpVector(m_upAxis, fTransform->fOrientation);
        m_upAxis[3] = 0.0f;
    }
    // The button sinks against its own up axis, so a tilted switch moves along its tilt and not
    // straight down.
    bmVectorCMulAdd(m_pressedPosition, m_upAxis, -SWITCH_TRAVEL, m_restPosition);
    m_pressedPosition[3] = 1.0f;
    if (ec->fStartsPressed) {
        m_state = SWITCH_PRESSED;
        Place(m_pressedPosition);
    } else {
        m_state = SWITCH_UP;
    }
    bcBodySetFlags(body, PLATFORM_BODY_FLAG, PLATFORM_BODY_FLAG);
}

void CPropSwitch::SwitchActivated()
{
    const CECSwitch* ec = Class();
    // Ignored while cooling down, in the middle of a move, or held down by a latching class.
    if (!ec || m_coolDown > 0.0f || m_state == SWITCH_RISING || m_state == SWITCH_SINKING ||
        (m_state == SWITCH_PRESSED && ec->fLatching))
        return;
    if (fTransform)
        m_soundUser.PlayPropSound(bkStringCRC("s_ge_button_press.wav", 0), fTransform->fPosition);
    // Without a release time the switch is a toggle: a second activation raises it. With one,
    // raising is left to the countdown in Update.
    if (ec->fReleaseTime == 0.0f && m_state != SWITCH_UP)
        UnPressSwitch();
    else
        DepressSwitch();
    // DepressSwitch does not set the timer itself, so the sinking move relies on this line.
    // UnPressSwitch sets its own, because Update calls it directly.
    m_moveTimer = SWITCH_MOVE_TIME;
}

void CPropSwitch::DepressSwitch()
{
    const CECSwitch* ec = Class();
    // A switch of kind 3, or one that is not up, goes through here without moving; only the
    // cool-down starts.
    if (ec && ec->fKind != 3 && m_state == SWITCH_UP) {
        m_state = SWITCH_SINKING;
        if (ec->fAnimates)
            PlayAnim(bkStringCRC("press", 0), FANIMLOOP_ONCE, 0, kSwitchAnimBlend, 1.0f);
        if (fTransform)
            m_soundUser.PlayPropSound(ec->fPressSound, fTransform->fPosition);
        // Both ends are worked out afresh from where the body is now, so the move starts without a
        // jump.
        if (_TBBody* body = fGetBody())
            bcBodyGetPosition(body, m_restPosition, BBODYPOSREF_ROTATION);
        bmVectorCMulAdd(m_pressedPosition, m_upAxis, -SWITCH_TRAVEL, m_restPosition);
        m_pressedPosition[3] = 1.0f;
    }
    m_coolDown = SWITCH_COOL_DOWN;
}

void CPropSwitch::UnPressSwitch()
{
    const CECSwitch* ec = Class();
    if (ec && m_state == SWITCH_PRESSED) {
        m_state = SWITCH_RISING;
        m_moveTimer = SWITCH_MOVE_TIME;
        if (ec->fAnimates)
            PlayAnim(bkStringCRC("unpress", 0), FANIMLOOP_ONCE, 0, kSwitchAnimBlend, 1.0f);
        if (fTransform)
            m_soundUser.PlayPropSound(ec->fReleaseSound, fTransform->fPosition);
        // The reverse of DepressSwitch: here the pressed position is read from the body and the
        // rest position derived from it.
        if (_TBBody* body = fGetBody())
            bcBodyGetPosition(body, m_pressedPosition, BBODYPOSREF_ROTATION);
        bmVectorCMulAdd(m_restPosition, m_upAxis, SWITCH_TRAVEL, m_pressedPosition);
        m_restPosition[3] = 1.0f;
    }
    m_coolDown = SWITCH_COOL_DOWN;
}

bool CPropSwitch::Move(const float* from, const float* to, float direction)
{
    _TBBody* body = fGetBody();
    m_moveTimer -= CFSystem::deltaTSeconds;
    const bool ended = m_moveTimer < 0.0f;
    if (!ended) {
        TBVector at, velocity;
        // The fraction grows as the timer runs down: with a quarter of the move time left it is
        // 0.75.
        bmVectorLerp(at, from, to, 1.0f - m_moveTimer / SWITCH_MOVE_TIME);
        at[3] = 1.0f;
        Place(at);
        // The direction is -1 for sinking and 1 for rising. At a frame of one sixtieth the speed
        // is 233.33, at two sixtieths 466.67.
        bmVectorCMul(velocity, m_upAxis, direction * CFSystem::deltaT60ths * kSwitchMoveSpeed);
        velocity[3] = 0.0f;
        if (body)
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    } else {
        const TBVector still = {0.0f, 0.0f, 0.0f, 0.0f};
        // The last step places the body exactly at its goal and clears the velocity, which would
        // otherwise stay on the body after the move.
        Place(to);
        if (body)
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    // Repeated on each frame of the move, as something may come to rest on the button while it
    // travels.
    if (body)
        MarkContactsCarried(body);
    return ended;
}

void CPropSwitch::Update()
{
    CPropScenic::Update();
    const CECSwitch* ec = Class();
    if (!ec)
        return;
    switch (m_state) {
    case SWITCH_SINKING:
        if (Move(m_restPosition, m_pressedPosition, -1.0f)) {
            m_state = SWITCH_PRESSED;
            // The move is over, so the timer is free to count the wait before release. A release
            // time of 0 means the button stays down until it is activated again.
            if (ec->fReleaseTime != 0.0f)
                m_moveTimer = ec->fReleaseTime;
        }
        break;
    case SWITCH_RISING:
        if (Move(m_pressedPosition, m_restPosition, 1.0f))
            m_state = SWITCH_UP;
        break;
    case SWITCH_PRESSED:
        if (ec->fReleaseTime != 0.0f) {
            m_moveTimer -= CFSystem::deltaTSeconds;
            if (m_moveTimer < 0.0f)
                UnPressSwitch();
        }
        break;
    default:
        break;
    }
    // Counted in each state, so a move uses up part of the cool-down that began with it.
    if (m_coolDown > 0.0f)
        m_coolDown -= CFSystem::deltaTSeconds;
    if (ec->fKind == 3)
        OfferToHenchman();
}

void CPropSwitch::OfferToHenchman()
{
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    CPropHenchMan* henchman = characters ? characters->m_pPlayableHenchman : nullptr;
    if (!henchman || !henchman->IsClass(FENTITYCLASSID_HENCHMANPLAYABLE))
        return;
    // Cleared before the tests, so that a henchman who has walked out of reach does not keep the
    // switch.
    henchman->m_pSwitchInReach = nullptr;
    if (!henchman->fTransform || !fTransform)
        return;
    float towards[4];
    bmVectorSub(towards, henchman->fTransform->fPosition, fTransform->fPosition);
    float mine[4], theirs[4];
    bmQuatToDirection(mine, fTransform->fOrientation, nullptr);
    bmQuatToDirection(theirs, henchman->fTransform->fOrientation, nullptr);
    // The second test compares the two facings, not the way to the switch: 60 degrees apart
    // passes, 90 or more does not.
    if (bmVectorLen(towards) < kSwitchHenchmanReach && bmVectorDot(mine, theirs) > 0.0f)
        henchman->m_pSwitchInReach = this;
}

int CPropSwitch::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                              int count)
{
    CPropScenic::CollidedWith(otherClass, other, collisions, count);
    const CECSwitch* ec = Class();
    if (otherClass != FENTITYCLASSID_GULPO || !ec || ec->fKind != 0)
        return 1;
    const auto* hero = dynamic_cast<const CPropPlayableCharacter*>(other);
    // A hero with another attack kind does not press the switch by touch.
    if (hero && hero->m_attackDamageKind == 0)
        SwitchActivated();
    return 1;
}

int CPropSwitch::Damage(SDamage* damage)
{
    const CECSwitch* ec = Class();
    if (!ec || !damage)
        return 0;
    const int cause = damage->m_cause;
    // The range takes in each cause numbered between the two named ones, so it depends on the
    // order of that enumeration.
    if ((cause >= DAMAGEDBY_LIGHTHIT && cause <= DAMAGEDBY_CRUSH && ec->fKind == 1) ||
        (cause == DAMAGEDBY_NOTHING && ec->fKind == 3)) {
        SwitchActivated();
        // The hit counts as taken even when SwitchActivated ignores it, for example during the
        // cool-down.
        return 1;
    }
    if (cause < DAMAGEDBY_BITE || cause > DAMAGEDBY_SHOCK || ec->fKind != 2 || !damage->m_pSource)
        return 0;
    const CPropObjectBase* source = damage->m_pSource;
    if (!source->fTransform || !fTransform)
        return 0;
    TBVector d, f;
    bmVectorSub(d, fTransform->fPosition, source->fTransform->fPosition);
    d[3] = 0.0f;
    // A source standing on the switch has no direction to it, and counts as in front.
    const float length = bmVectorLen(d);
    if (length > 0.0f)
        bmVectorCMul(d, 1.0f / length);
    // The source has to face the switch. If it looks along +z and the switch lies at -z from it,
    // the product is -1 and the hit is refused; a switch exactly to its side gives 0 and is
    // accepted.
    bmQuatToForwardVector(f, source->fTransform->fOrientation);
    if (d[0] * f[0] + d[1] * f[1] + d[2] * f[2] < 0.0f)
        return 0;
    SwitchActivated();
    return 1;
}

int CPropSwitch::SaveNode(char** cursor)
{
    CPropScenic::SaveNode(cursor);
    TBVector at = {0.0f, 0.0f, 0.0f, 1.0f};
    if (_TBBody* body = fGetBody())
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
    // LoadNode reads these four values in the same order, so the two have to change together. Only
    // the body's height is kept, or 0 without a body.
    UtilWriteFloat(cursor, m_moveTimer);
    UtilWriteChar(cursor, char(m_state));
    UtilWriteFloat(cursor, m_coolDown);
    UtilWriteFloat(cursor, at[1]);
    return 1;
}

void CPropSwitch::LoadNode(char** cursor)
{
    CPropScenic::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Float(m_moveTimer);
    in.State(m_state, SWITCH_SINKING);
    in.Float(m_coolDown);
    _TBBody* body = fGetBody();
    TBVector at = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
    // Starts from the present height. x and z also come from the body as it stands, since the
    // record holds neither.
    float y = at[1];
    in.Float(y);
    // The body is moved only when the record was read without failure.
    if (in.ok && body) {
        at[1] = y;
        Place(at);
    }
}

CFWorldNode* NodeFactory_CPropSwitch() { return new ("File", 0, BALLOC_GAME) CPropSwitch; }
