/*
 * Runs the disc as a state machine that Update steps once a frame. A collision only marks a ready
 * disc as touched; the next update starts the timer, the loop and the glow and raises the counter.
 * When the time runs out, one stopping update lowers the counter and switches the glow off, and
 * the disc then slows down until it is ready again. The fade runs beside the states and meets them
 * in two places: a full fade-in makes a hidden disc ready, and a full fade-off ends the spin time
 * early.
 */
#include "Props/CPropTimedCollectible.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/DiscGlow.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kDiscGroup = 0x110000;
// Speeds are in radians: the top is two turns a second, reached from rest in 2 s at the spin-up
// rate below.
constexpr float kDiscTopSpin = float(4.0 * M_PI);
constexpr float kDiscSpinUp = float(2.0 * M_PI);
// Opacity change per second. Even a 1/60 s frame moves it by about 167, far past 0 or 1, so the
// clamp in Update ends the fade in that same frame.
constexpr float kDiscInstantFade = 10000.0f;

}   // namespace

float DiscFadeSpeed(float time) { return time != 0.0f ? 1.0f / time : kDiscInstantFade; }

CPropTimedCollectible::CPropTimedCollectible() { m_reportFlags |= PROPREPORT_COLLISIONS; }

const CECTimedCollectible* CPropTimedCollectible::Class() const
{
    return dynamic_cast<const CECTimedCollectible*>(fEntityClass);
}

CCounter* CPropTimedCollectible::Counter() const
{
    // Null when the class is missing, names no node, or names a node that is not a counter, so
    // Update tests it before each change.
    const CECTimedCollectible* ec = Class();
    return ec ? dynamic_cast<CCounter*>(ec->fCounter.node) : nullptr;
}

void CPropTimedCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECTimedCollectible* ec = Class();
    if (pass != fFirstFixupPassNumber || !ec)
        return;
    _TBBody* body = GetMainBody();
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kDiscGroup, kDiscGroup, 0, 0, 1, 1);
    // The spin is applied to this stored orientation, not to the current one, so the turn does not
    // build up from frame to frame.
    if (fTransform)
        bmQuatCopy(m_baseOrientation, fTransform->fOrientation);
    m_pLoopSound = CreateDiscLoop(m_soundUser, this);
    if (!ec->fStartActive) {
        m_state = TIMEDDISC_HIDDEN;
        EnableNode(0);
        ShowNode(0);
    }
}

int CPropTimedCollectible::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                        _TBSimulationCollision* collisions, int count)
{
    // A touch in any state but ready is ignored, so staying in contact neither restarts the timer
    // nor counts the disc twice.
    if (other && other->IsClass(FENTITYCLASSID_GULPO) && m_state == TIMEDDISC_READY)
        m_state = TIMEDDISC_TOUCHED;
    return CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
}

void CPropTimedCollectible::Update()
{
    if (m_firstUpdate) {
        m_firstUpdate = 0;
        m_pGlowEffect = TakeDiscGlow(this);
    }
    CPropObjectBase::Update();
    const CECTimedCollectible* ec = Class();
    if (!ec)
        return;
    const float dt = CFSystem::deltaTSeconds;
    CCounter* counter = Counter();
    switch (m_state) {
    // Lasts one update, so the counter goes up once per touch. TIMEDDISC_STOPPING is its
    // counterpart and takes the one off again.
    case TIMEDDISC_TOUCHED:
        m_timeLeft = ec->fLifetime;
        if (counter)
            counter->m_value++;
        PlayDiscLoop(m_pLoopSound, true);
        SwitchDiscGlow(m_pGlowEffect, true);
        m_state = TIMEDDISC_SPINNING;
        break;
    case TIMEDDISC_READY:
        // The exact comparison works because the fade below clamps opacity to exactly 0. No case
        // here leads out of the faded-off state.
        if (m_opacity == 0.0f)
            m_state = TIMEDDISC_FADEDOFF;
        break;
    case TIMEDDISC_SPINNING:
        // The lifetime already runs during spin-up. After 1 s the speed is 2 pi, half the top, and
        // the glow has about half its size.
        if (m_spinSpeed < kDiscTopSpin) {
            SetDiscGlowSize(m_pGlowEffect, m_spinSpeed / kDiscTopSpin * DISC_GLOW_SIZE);
            m_spinSpeed = std::fmin(m_spinSpeed + kDiscSpinUp * dt, kDiscTopSpin);
        }
        m_timeLeft -= dt;
        m_spinAngle += m_spinSpeed * dt;
        if (m_timeLeft < 0.0f) {
            m_timeLeft = 0.0f;
            m_state = TIMEDDISC_STOPPING;
        }
        break;
    case TIMEDDISC_STOPPING:
        SwitchDiscGlow(m_pGlowEffect, false);
        m_state = TIMEDDISC_SPINNINGDOWN;
        if (counter)
            counter->m_value--;
        break;
    case TIMEDDISC_SPINNINGDOWN:
        if (m_spinSpeed > 0.0f) {
            SetDiscGlowSize(m_pGlowEffect, m_spinSpeed / kDiscTopSpin * DISC_GLOW_SIZE);
            m_spinSpeed -= kDiscSpinUp * dt;
            if (m_spinSpeed < 0.0f) {
                m_spinSpeed = 0.0f;
                PlayDiscLoop(m_pLoopSound, false);
                m_state = TIMEDDISC_READY;
            }
        }
        m_spinAngle += m_spinSpeed * dt;
        break;
    default:
        break;
    }
    if ((m_state == TIMEDDISC_SPINNING || m_state == TIMEDDISC_SPINNINGDOWN) && fNextTransform) {
        // A turn about the y axis, with the angle in the fourth component.
        const TBVector turn = {0.0f, 1.0f, 0.0f, m_spinAngle};
        TBQuaternion spin;
        bmRotationToQuat(spin, turn);
        bmQuatMultiply(fNextTransform->fOrientation, spin, m_baseOrientation);
    }
    // The sign gives the direction: positive fades in, negative fades off, and 0 means no fade is
    // running.
    if (m_fadeSpeed != 0.0f) {
        m_opacity += m_fadeSpeed * dt;
        if (m_opacity > 1.0f) {
            m_fadeSpeed = 0.0f;
            m_opacity = 1.0f;
            if (m_state == TIMEDDISC_HIDDEN)
                m_state = TIMEDDISC_READY;
        } else if (m_opacity < 0.0f) {
            PlayDiscLoop(m_pLoopSound, false);
            m_fadeSpeed = 0.0f;
            m_opacity = 0.0f;
            // A spinning disc is not cut off here. With no time left, its next update moves it to
            // stopping, so the counter is still lowered and the glow switched off.
            if (m_timeLeft > 0.0f)
                m_timeLeft = 0.0f;
        }
    }
    SetDiscOpacity(this, m_opacity);
}

void CPropTimedCollectible::FadeIn(float time)
{
    if (m_state != TIMEDDISC_HIDDEN)
        return;
    m_fadeSpeed = DiscFadeSpeed(time);
    ShowNode(1);
    EnableNode(1);
    // Opacity starts at 1 even on a hidden disc, so it is zeroed and applied at once, before the
    // first fade step. The state stays hidden until the fade completes, so a half-faded disc
    // cannot be touched.
    m_opacity = 0.0f;
    SetDiscOpacity(this, m_opacity);
}

void CPropTimedCollectible::FadeOff(float time) { m_fadeSpeed = -DiscFadeSpeed(time); }

int CPropTimedCollectible::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    // LoadNode reads these four values in the same order after the base's record; change both
    // together.
    UtilWriteInt(cursor, m_state);
    UtilWriteFloat(cursor, m_timeLeft);
    UtilWriteFloat(cursor, m_opacity);
    UtilWriteFloat(cursor, m_fadeSpeed);
    return 1;
}

void CPropTimedCollectible::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Int(m_state);
    in.Float(m_timeLeft);
    in.Float(m_opacity);
    in.Float(m_fadeSpeed);
    // The loop is stopped first, so one playing before the load does not carry on into a state
    // that should be silent.
    PlayDiscLoop(m_pLoopSound, false);
    if (m_state == TIMEDDISC_SPINNING)
        PlayDiscLoop(m_pLoopSound, true);
}

CFWorldNode* NodeFactory_CPropTimedCollectible() { return new ("File", 0, BALLOC_GAME) CPropTimedCollectible; }
