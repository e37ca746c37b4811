/*
 * Runs one gallery target through its life. Activate places it and starts the delay; Update then
 * counts down the delay, extends the target, moves it along its carrier and counts down its
 * lifetime. Damage, TimeUp, an expired lifetime or a character standing too close clears m_active
 * and reports to the manager through TargetDeactivated. After that, Update waits for the retract
 * animation and then hides the node at once, or fades it first when m_hit is set. Activate resets
 * this state, so the same copy can be used again.
 */
#include "Framework/Nodes/CPropMekkoTarget.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kAnimBlend = 0.12f;

void Play(CPropMekkoTarget* target, const char* name, int loop)
{
    target->PlayAnim(bkStringCRC(name, 0), EFAnimLoopStyle(loop), 0, kAnimBlend, 1.0f, 0.0f);
}

}   // namespace

CPropMekkoTarget::~CPropMekkoTarget() = default;

float CPropMekkoTarget::HitHeight() const
{
    return IsClass(FENTITYCLASSID_MEKKOTARGET) ? static_cast<const CECMekkoTarget*>(fEntityClass)->fSize : 0.0f;
}

void CPropMekkoTarget::Collide(bool on)
{
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, on ? 0u : unsigned(BBODYFLAG_NOCOLLISION));
}

// The looping idle is queued behind the retract, so the target stays down once the one-shot
// animation ends.
void CPropMekkoTarget::Retract()
{
    Collide(false);
    Play(this, "retract", 0);
    Play(this, "idleretracted", 1);
}

void CPropMekkoTarget::Place(const float* position, const float* orientation)
{
    // Both the current and the next transform are written, or one would still hold the old place.
    // A null orientation keeps the present one.
    for (CFTransform* transform : {fTransform, fNextTransform}) {
        if (!transform)
            continue;
        transform->SetPosition(position);
        if (orientation)
            transform->SetOrientation(orientation);
    }
    if (fTransform)
        Teleport();
}

void CPropMekkoTarget::Activate(CFWorldNode* point, float lifetime, float delay, uint32_t mesh)
{
    Collide(false);
    m_mesh = mesh;
    m_hit = 0;
    m_fade = 1.0f;
    if (fActorResource)
        fActorResource->fAlpha = 1.0f;
    EnableNode(1);
    Play(this, "idleretracted", 1);
    m_lifetime = lifetime;
    // The delay must start above zero, because the branch in Update that shows the target and
    // turns its collision on runs only while a delay is left.
    m_delay = delay > MEKKO_TARGET_MIN_DELAY ? delay : MEKKO_TARGET_MIN_DELAY;
    m_pPoint = point;
    // The id is compared exactly before the cast, so a point of another class, even a derived one,
    // gives no carrier and the target stands at the point itself.
    const auto* pointClass = point && point->fEntityClass && point->fEntityClass->fId == FENTITYCLASSID_MEKKOTARGETPOINT
                                 ? static_cast<const CECMekkoTargetPoint*>(point->fEntityClass)
                                 : nullptr;
    m_pCarrier = pointClass ? dynamic_cast<CWorldNodeSpline*>(pointClass->fPath.node) : nullptr;
    m_carrierParam = m_carrierDistance = 0.0f;
    if (m_pCarrier) {
        m_carrierSpeed = pointClass->fPathSpeed;
        // A negative path speed means the ride is to last the whole lifetime: a spline 6 units
        // long with a lifetime of 3 seconds gives 2 units per second. A zero lifetime gives speed
        // 0 instead of a division by zero.
        if (m_carrierSpeed < 0.0f)
            m_carrierSpeed = lifetime != 0.0f ? m_pCarrier->GetLength(nullptr) / lifetime : 0.0f;
        TBVector at = {0.0f, 0.0f, 0.0f, 1.0f};
        m_pCarrier->GetPointOnCurve(0.0f, at, 1);
        Place(at, m_pCarrier->fTransform ? m_pCarrier->fTransform->fOrientation : nullptr);
    } else if (point && point->fTransform) {
        Place(point->fTransform->fPosition, point->fTransform->fOrientation);
    }
    m_active = 1;
}

// The whole part of m_carrierParam is the segment and the fraction is the share of it covered.
// With segments of length 2 and 4, parameter 0.5 and distance 3, the first segment has 1 left, so
// the parameter becomes 1 with 2 to go; 2 / 4 of the next segment then gives 1.5.
void CPropMekkoTarget::AdvanceCarrier(float distance)
{
    if (!m_pCarrier || m_pCarrier->segmentCount <= 0)
        return;
    m_carrierDistance += distance;
    while (distance > 0.0f) {
        const int segment = int(m_carrierParam);
        // Past the last segment the parameter is held at the segment count, so the target stops at
        // the end of the spline.
        if (segment >= m_pCarrier->segmentCount) {
            m_carrierParam = float(m_pCarrier->segmentCount);
            break;
        }
        const float length = m_pCarrier->segments[segment].segmentLength;
        const float fraction = m_carrierParam - float(segment);
        const float left = (1.0f - fraction) * length;
        if (length > 0.0f && distance < left) {
            m_carrierParam += distance / length;
            break;
        }
        // A segment of zero length uses up no distance but still advances the parameter, so the
        // loop moves on and does not divide by zero.
        distance -= left > 0.0f ? left : 0.0f;
        m_carrierParam = float(segment + 1);
    }
    TBVector at = {0.0f, 0.0f, 0.0f, 1.0f};
    m_pCarrier->GetPointOnCurve(m_carrierParam, at, 1);
    Place(at, nullptr);
}

void CPropMekkoTarget::Update()
{
    CPropObjectBase::Update();
    const float dt = CFSystem::deltaTSeconds;
    if (!m_active) {
        // The wait is for the retract alone: the idle queued after it loops, and would hold the target up (and
        // the cycle open) for good.
        if (IsAnimPlaying(bkStringCRC("retract", 0)) || !(fFlags & FWORLDNODE_ENABLED))
            return;
        // A missed target has nothing left to show once retracted, so it is hidden at once and
        // gives up its point.
        if (!m_hit) {
            ShowNode(0);
            EnableNode(0);
            m_pPoint = nullptr;
            return;
        }
        // The fade is scaled by frame time in sixtieths of a second: at a speed of 0.05 it takes
        // about 20 sixtieths to go from 1 to 0. The alpha is clamped at 0 while m_fade itself runs
        // below it, which ends the fade.
        m_fade -= g_MEKKO_TARGET_FADE_OFF_SPEED * CFSystem::deltaT60ths;
        if (fActorResource) {
            fActorResource->fAlpha = m_fade > 0.0f ? m_fade : 0.0f;
            fActorResource->RefreshRenderPassFlags();
        }
        if (m_fade < 0.0f) {
            ShowNode(0);
            EnableNode(0);
        }
        return;
    }
    if (m_delay > 0.0f) {
        m_delay -= dt;
        if (m_delay > 0.0f)
            return;
        m_delay = 0.0f;
        CPropCharacter* character = CCharacterManager::CurrentCharacter();
        // The huge default lets the target appear when there is no character to measure against.
        float d2 = 1e30f;
        if (character && character->fTransform && fTransform) {
            const float dx = character->fTransform->fPosition[0] - fTransform->fPosition[0];
            const float dz = character->fTransform->fPosition[2] - fTransform->fPosition[2];
            d2 = dx * dx + dz * dz;
        }
        // Squared distances are compared, which needs no square root. With a radius of 3, a
        // character 2 away in both x and z gives 8, less than 9, so the target does not appear.
        if (d2 >= g_MEKKO_TARGET_RADIUS * g_MEKKO_TARGET_RADIUS) {
            Collide(true);
            ShowNode(1);
            Play(this, "extend", 0);
            Play(this, "idle", 1);
        } else {
            // Too close to the character: it goes down unseen and counts as missed.
            m_lifetime = 0.0f;
            m_active = 0;
            if (m_pManager)
                m_pManager->TargetDeactivated(0, m_pPoint);
        }
        return;
    }
    // Reached from the frame after the target appears, so the delay takes nothing from the
    // lifetime or the ride.
    if (m_pCarrier)
        AdvanceCarrier(m_carrierSpeed * dt);
    m_lifetime -= dt;
    if (m_lifetime <= 0.0f) {
        Retract();
        m_active = 0;
        if (m_pManager)
            m_pManager->TargetDeactivated(0, m_pPoint);
    }
}

// The damage details are not read: one hit is enough. The manager is told while m_pPoint is still
// set, as the point is cleared below when the target breaks. Setting m_hit makes Update fade the
// target instead of hiding it at once.
int CPropMekkoTarget::Damage(SDamage*)
{
    m_lifetime = 0.0f;
    Play(this, "retract", 0);
    Play(this, "idleretracted", 1);
    m_active = 0;
    if (m_pManager)
        m_pManager->TargetDeactivated(1, m_pPoint);
    m_hit = 1;
    Collide(false);
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (character && character->fTransform) {
        float origin[1][4];
        bmVectorCopy(origin[0], character->fTransform->fPosition);
        if (BreakIntoParts(origin))
            m_pPoint = nullptr;
    }
    return 1;
}

void CPropMekkoTarget::TimeUp()
{
    // A target already down has reported to the manager, and a second report would count it twice.
    if (!m_active)
        return;
    m_active = 0;
    if (m_pManager)
        m_pManager->TargetDeactivated(0, m_pPoint);
    m_pPoint = nullptr;
    // With delay left the target has not extended yet, so there is nothing to retract; Update
    // hides it.
    if (m_delay <= 0.0f)
        Retract();
}

CFWorldNode* NodeFactory_CPropMekkoTarget() { return new ("File", 0, BALLOC_GAME) CPropMekkoTarget; }
