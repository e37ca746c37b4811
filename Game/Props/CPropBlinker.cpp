/*
 * Runs a prop that fades in, stands solid, blinks out and vanishes, as a state machine stepped by
 * Update with one shared timer, m_blinkTimer. ActivateBlinker and DeactivateBlinker start the two
 * changes, the latter also from a collision. The sign of the class's gone time decides the cycle:
 * negative means the prop stays gone until activated, zero or more means it comes back by itself
 * after that time. Before the timed returns, CheckSpaceForCollisions makes sure that no player
 * character would be caught inside.
 */
#include "Props/CPropBlinker.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

float g_blinkPause = 0.0f;
float g_firstBlinkLength = 0.3f;
float g_percentBlinkDec = 0.7f;
float g_minBlinkLength = 0.01f;
int32_t g_noOfBlinkerBlinks = 20;

namespace {

constexpr unsigned int kSoundFlags = 0xC0000000;
constexpr int kMaxContacts = 10;
constexpr int kCollideFields = 4;

// Tests the point against the box grown by the margin on each side: with a box from 0 to 100 and a
// margin of 30, -25 is inside and -35 is not.
bool BoxHolds(const _TBCollisionAABox& box, const float* at, float margin)
{
    for (int i = 0; i < 3; i++)
        if (at[i] < box.min[i] - margin || at[i] > box.max[i] + margin)
            return false;
    return true;
}

// The boxes are apart as soon as one axis separates them. Boxes that just touch count as meeting.
bool BoxesMeet(const _TBCollisionAABox& a, const _TBCollisionAABox& b)
{
    for (int i = 0; i < 3; i++)
        if (a.max[i] < b.min[i] || b.max[i] < a.min[i])
            return false;
    return true;
}

}   // namespace

CPropBlinker::CPropBlinker() { m_reportFlags |= PROPREPORT_COLLISIONS; }

CPropBlinker::~CPropBlinker() = default;

const CECBlinker* CPropBlinker::Class() const
{
    return IsClass(FENTITYCLASSID_BLINKER) ? static_cast<const CECBlinker*>(fEntityClass) : nullptr;
}

void CPropBlinker::SetOpacity(float opacity)
{
    if (!fActorResource)
        return;
    fActorResource->fAlpha = opacity;
    fActorResource->RefreshRenderPassFlags();
}

// Without an actor the prop counts as fully opaque, so ActivateBlinker then finds no fade time
// left.
float CPropBlinker::Opacity() const { return fActorResource ? fActorResource->fAlpha : 1.0f; }

void CPropBlinker::PlaySound(uint32_t nameCrc)
{
    if (nameCrc && fTransform)
        m_soundUser.PlaySoundPositional(nameCrc, fTransform->fPosition, 50.0f, 5000.0f, 255, kSoundFlags);
}

// Takes away both the drawing and the collision. StartFadeIn restores only the collision; showing
// the node again is left to its callers.
void CPropBlinker::Vanish()
{
    ShowNode(0);
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
}

void CPropBlinker::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECBlinker* ec = Class();
    if (pass != 0 || !ec)
        return;
    fPropFlags |= 1u << 29;
    if (ec->fStartVisible) {
        m_blinkState = BLINKER_SOLID;
        return;
    }
    m_blinkState = BLINKER_GONE;
    Vanish();
    SetOpacity(0.0f);
}

// The body collides from the first moment of the fade, not when it ends, which is why the timed
// paths test the space first. The opacity is left as it is.
void CPropBlinker::StartFadeIn()
{
    const CECBlinker* ec = Class();
    m_blinkState = BLINKER_FADINGIN;
    m_blinkTimer = ec ? ec->fFadeInTime : 0.0f;
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, 0);
    if (ec)
        PlaySound(ec->fFadeInSound);
}

void CPropBlinker::ActivateBlinker()
{
    const CECBlinker* ec = Class();
    if (!ec)
        return;
    if (ec->fGoneTime < 0.0f) {
        StartFadeIn();
        // Replaces the full fade time with the part still to go, so a prop caught half visible
        // goes on without a jump. At opacity 0.25 with a fade of 2 s the timer is 1.5, and Update
        // gets 1 - 1.5 / 2 = 0.25 again.
        m_blinkTimer = (1.0f - Opacity()) * ec->fFadeInTime;
        ShowNode(1);
    } else if (m_blinkState == BLINKER_GONE) {
        // A prop with a timed return is activated only from gone. It is shown here but stays at
        // its current opacity, and without collision, until the delay is over.
        m_blinkState = BLINKER_WAITING;
        ShowNode(1);
        m_blinkTimer = ec->fActivationDelay;
    }
}

void CPropBlinker::DeactivateBlinker(CPropObjectBase* by)
{
    const CECBlinker* ec = Class();
    if (!ec)
        return;
    // With a timed return, only a fading-in or solid prop can be sent away, so repeated contacts
    // do not restart a blink-out already running.
    if (ec->fGoneTime >= 0.0f && m_blinkState != BLINKER_FADINGIN && m_blinkState != BLINKER_SOLID)
        return;
    // A null caller skips the filter. Otherwise it must be a player character, and of the wanted
    // type unless the filter is 0.
    if (by) {
        if (!by->IsClass(FENTITYCLASSID_PLAYABLECHARACTER))
            return;
        const auto* kind = dynamic_cast<const CECPlayableCharacter*>(by->fEntityClass);
        if (ec->fDeactivationFilter != 0 && (!kind || kind->fPlayableCharacterType != ec->fDeactivationFilter))
            return;
    }
    m_blinkState = BLINKER_BLINKINGOUT;
    m_blinkTimer = g_blinkPause;
    m_blinkPhase = BLINKPHASE_PAUSE;
    PlaySound(ec->fDeactivationSound);
}

// Answers 1 when a player character is in the way. It answers 0 when the space is free, but also
// when the prop has no body, no bounding box or no simulation to search.
int CPropBlinker::CheckSpaceForCollisions()
{
    _TBBody* own = GetMainBody();
    if (!own || !(own->flags & BBODYFLAG_AABOUNDINGBOX) || !own->simulation || !own->simulation->bodySentinel)
        return 0;
    _TBBody* const sentinel = own->simulation->bodySentinel;
    // The bodies form a ring closed by the sentinel, so the walk ends on reaching it again.
    for (_TBBody* body = sentinel->nextBody; body && body != sentinel; body = body->nextBody) {
        if (body == own)
            continue;
        const auto* owner = static_cast<const SBodyOwner*>(body->userData);
        auto* prop = owner && owner->kind == BODYOWNER_BODY ? dynamic_cast<CPropObjectBase*>(owner->node) : nullptr;
        if (!prop || !prop->IsClass(FENTITYCLASSID_PLAYABLECHARACTER))
            continue;
        // A cheap test first, so that the full collision runs only for characters close by. A body
        // without a bounding box is taken as its position with a radius, the character's own if it
        // has one above zero.
        bool near;
        if (body->flags & BBODYFLAG_AABOUNDINGBOX) {
            near = BoxesMeet(own->bounds, body->bounds);
        } else {
            TBVector at;
            bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
            const auto* character = dynamic_cast<const CPropCharacter*>(prop);
            const float radius =
                character && character->m_radius > 0.0f ? character->m_radius : bcBodyPrimitiveSize(body);
            near = BoxHolds(own->bounds, at, radius);
        }
        if (!near)
            continue;
        _TBCollision contacts[kMaxContacts];
        if (bSimulationCollide(own, body, nullptr, nullptr, nullptr, kCollideFields, contacts, kMaxContacts, 0) > 0)
            return 1;
    }
    return 0;
}

void CPropBlinker::Update()
{
    CPropObjectBase::Update();
    const CECBlinker* ec = Class();
    if (!ec)
        return;
    const float dt = CFSystem::deltaTSeconds;
    switch (m_blinkState) {
    case BLINKER_WAITING:
        m_blinkTimer -= dt;
        if (m_blinkTimer < 0.0f) {
            // Back at zero, the timer falls below it again on the next frame that takes time, so a
            // blocked space is tested again each such frame.
            m_blinkTimer = 0.0f;
            if (!CheckSpaceForCollisions())
                StartFadeIn();
        }
        break;
    case BLINKER_FADINGIN:
        m_blinkTimer -= dt;
        // A fade-in of no length is solid at once.
        if (m_blinkTimer < 0.0f || ec->fFadeInTime <= 0.0f) {
            m_blinkState = BLINKER_SOLID;
            SetOpacity(1.0f);
        } else {
            SetOpacity(1.0f - m_blinkTimer / ec->fFadeInTime);
        }
        break;
    case BLINKER_BLINKINGOUT:
        m_blinkTimer -= dt;
        if (m_blinkPhase == BLINKPHASE_PAUSE) {
            if (m_blinkTimer < 0.0f) {
                m_blinkCount = 1;
                // The timer restarts at a full blink length, so the sine below gives 0 and the
                // first blink rises from invisible.
                m_blinkTimer = m_blinkLength = g_firstBlinkLength;
                m_blinkPhase = BLINKPHASE_BLINKING;
            }
        } else {
            // The last blink is cut just past its middle, where the opacity peaks, and the prop
            // vanishes from there. Leaving the switch at once keeps the sine below from
            // overwriting the opacity of 0.
            if (m_blinkCount == g_noOfBlinkerBlinks && m_blinkTimer < m_blinkLength * 0.5f) {
                m_blinkTimer = ec->fGoneTime;
                m_blinkState = ec->fGoneTime < 0.0f ? BLINKER_GONE : BLINKER_GONEFORNOW;
                Vanish();
                SetOpacity(0.0f);
                break;
            }
            if (m_blinkTimer < 0.0f) {
                m_blinkCount++;
                // Each blink lasts 70 percent of the one before, down to a floor: 0.3, 0.21, 0.147
                // s and so on, with 0.01 s from the eleventh. The floor also keeps the division
                // below away from zero.
                m_blinkLength = std::fmax(m_blinkLength * g_percentBlinkDec, g_minBlinkLength);
                m_blinkTimer = m_blinkLength;
            }
        }
        if (m_blinkPhase == BLINKPHASE_BLINKING)
            SetOpacity(std::sin((1.0f - m_blinkTimer / m_blinkLength) * BM_PI));
        break;
    case BLINKER_GONEFORNOW:
        m_blinkTimer -= dt;
        if (m_blinkTimer < 0.0f) {
            // Set before the test, so a blocked return waits this long before trying again. If the
            // space is free, StartFadeIn overwrites it with the fade time.
            m_blinkTimer = BLINKER_RETRY;
            if (!CheckSpaceForCollisions()) {
                StartFadeIn();
                ShowNode(1);
                SetOpacity(0.0f);
            }
        }
        break;
    default:
        break;
    }
}

int CPropBlinker::CollidedWith(EFEntityClassId, CPropObjectBase* other, _TBSimulationCollision*, int)
{
    DeactivateBlinker(other);
    return 1;
}

void CPropBlinker::Render_Foreground(TFRoomViewInfo* view)
{
    // The cull state is changed for this prop's drawing only, and is then set to 0 whatever it
    // held before.
    bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);
    CPropObjectBase::Render_Foreground(view);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
}

int CPropBlinker::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteChar(cursor, char(m_blinkState));
    UtilWriteFloat(cursor, m_blinkTimer);
    UtilWriteFloat(cursor, Opacity());
    // The phase is stored only while blinking out, and the count and length only once the blinks
    // have begun. LoadNode branches on the same values, so the two must keep the same order.
    if (m_blinkState == BLINKER_BLINKINGOUT) {
        UtilWriteChar(cursor, char(m_blinkPhase));
        if (m_blinkPhase == BLINKPHASE_BLINKING) {
            UtilWriteInt(cursor, m_blinkCount);
            UtilWriteFloat(cursor, m_blinkLength);
        }
    }
    return 1;
}

void CPropBlinker::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    int32_t state = m_blinkState;
    in.Char(state);
    if (!in.ok)
        return;
    // A state of no meaning is taken as gone.
    m_blinkState = state >= BLINKER_GONE && state <= BLINKER_GONEFORNOW ? state : BLINKER_GONE;
    in.Float(m_blinkTimer);
    float opacity = Opacity();
    in.Float(opacity);
    // The opacity is applied only if it was read; otherwise the actor keeps the one it has.
    if (in.ok)
        SetOpacity(opacity);
    if (m_blinkState != BLINKER_BLINKINGOUT)
        return;
    int32_t phase = m_blinkPhase;
    in.Char(phase);
    // Any other phase is taken as the pause. The count and length are not needed then, since
    // Update sets both when the pause ends.
    m_blinkPhase = phase == BLINKPHASE_BLINKING ? BLINKPHASE_BLINKING : BLINKPHASE_PAUSE;
    if (m_blinkPhase == BLINKPHASE_BLINKING) {
        in.Int(m_blinkCount);
        in.Float(m_blinkLength);
    }
}

CFWorldNode* NodeFactory_CPropBlinker() { return new ("File", 0, BALLOC_GAME) CPropBlinker; }
