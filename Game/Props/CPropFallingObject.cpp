/*
 * Carries an object through hanging, warning, falling and landed. StartDrop opens the warning,
 * Update watches it and starts the fall, and CollidedWith ends the fall at the first collision. If
 * the class allows a respawn, Update brings the landed object back once its node is no longer
 * enabled. m_fallState links these steps, and the position stored at fix-up is where a respawn
 * puts the body.
 */
#include "Props/CPropFallingObject.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

constexpr float kFallTwoPi = 6.2831853f;
constexpr float kFloorRay = 1000.0f;

// A draw of 32767 gives 1.0 and a draw of 0 gives 0.0.
float FallFraction() { return float(bmRand()) / 32767.0f; }

CEffectManager* FallEffects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

}   // namespace

CPropFallingObject::CPropFallingObject() { m_reportFlags |= PROPREPORT_COLLISIONS; }

CPropFallingObject::~CPropFallingObject() = default;

// The effect may be gone by the next call, so the handle is resolved anew each time and the raw
// pointer refreshed from it; without an effect manager the result is null.
CFWorldNodeEffect* CPropFallingObject::WarningEffect()
{
    CEffectManager* effects = FallEffects();
    m_pWarningEffect = effects ? effects->Resolve(m_warningHandle) : nullptr;
    return m_pWarningEffect;
}

void CPropFallingObject::RandomOrientation()
{
    _TBBody* body = GetMainBody();
    if (!body)
        return;
    TBVector rotation;
    // Stretches a fraction of 0 to 1 over -1 to 1 for each part of the axis: 0.75 gives 0.5.
    for (int k = 0; k < 3; k++)
        rotation[k] = 2.0f * FallFraction() - 1.0f;
    const float length = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2]);
    // An axis of zero length is left alone rather than divided by zero; the quaternion below has
    // the same guard.
    for (int k = 0; k < 3 && length > 0.0f; k++)
        rotation[k] /= length;
    rotation[3] = FallFraction() * kFallTwoPi;
    TBQuaternion q;
    bmRotationToQuat(q, rotation);
    const float norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int k = 0; k < 4 && norm > 0.0f; k++)
        q[k] /= norm;
    bcBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
}

void CPropFallingObject::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropDestructableObject::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    m_fallState = FALLING_HANGING;
    // The static cast rests on the IsClass test. With null here the object gets no random turn, no
    // new warning effect and no respawn.
    m_pFallingClass = IsClass(FENTITYCLASSID_FALLINGOBJECT) ? static_cast<const CECFallingObject*>(fEntityClass)
                                                            : nullptr;
    m_pWarningEffect = nullptr;
    m_warningHandle = {};
    _TBBody* body = GetMainBody();
    if (!body)
        return;
    if (m_pFallingClass && m_pFallingClass->fRandomOrientation) {
        // Enabled and marked moving for the turn; both are undone just below.
        bcBodyEnable(body, 1);
        bcBodySetFlags(body, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
        RandomOrientation();
    }
    bcBodyDisable(body, 0, 0, 1);
    bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
    // Read after the random turn, so the stored pose is the one the object hangs in.
    bcBodyGetPosition(body, m_startPosition, BBODYPOSREF_ROTATION);
    bcBodyGetOrientation(body, m_startOrientation, BBODYPOSREF_ROTATION);
}

void CPropFallingObject::PreShutdown(int pass) { CPropDestructableObject::PreShutdown(pass); }

void CPropFallingObject::SetWarningFloor()
{
    // Used without a null check: the caller must have set m_pWarningEffect, as StartDrop does.
    CFWorldNodeEffect* effect = m_pWarningEffect;
    if (!effect->fEntityClass || !effect->fEntityClass->HasClass(FENTITYCLASSID_DEFAULTPARTICLESYSTEM) || !fRoom)
        return;
    auto* settings = static_cast<CECDefaultParticleSystem*>(effect->fEntityClass);
    if (!settings->fFloorOn)
        return;
    SRay ray = {{m_startPosition[0], m_startPosition[1], m_startPosition[2], 1.0f}, {0.0f, -kFloorRay, 0.0f, 1.0f}};
    SIntersectInfo hit = {};
    // The height goes into the settings the effect points to; if the ray hits nothing, the old
    // height stays.
    if (IntersectRayRoom(&ray, fRoom, 0x102, 0x400000A, &hit, 1, 0))
        settings->fFloorHeight = hit.hit.point[1];
}

void CPropFallingObject::StartDrop()
{
    m_fallState = FALLING_WARNING;
    EnableNode(1);
    CEffectManager* effects = FallEffects();
    // Having no warning effect doesn't stop the drop: Update takes a missing warning as finished
    // and starts the fall.
    if (!effects || !fTransform)
        return;
    if (CFWorldNodeEffect* warning = WarningEffect()) {
        effects->TeleportEffect(warning, fTransform->fPosition, nullptr);
        effects->ResetEffect(warning, 0, 0);
        return;
    }
    if (!m_pFallingClass || !m_pFallingClass->fWarningEffect)
        return;
    m_pWarningEffect = effects->StartEffect(m_pFallingClass->fWarningEffect, fTransform->fPosition, nullptr, this,
                                            fSector);
    if (!m_pWarningEffect)
        return;
    m_warningHandle = effects->HandleOf(m_pWarningEffect);
    // Keeps the effect after it finishes, so that Update can see its idle flag and a later drop
    // can move and reset it instead of starting another.
    m_pWarningEffect->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
    SetWarningFloor();
}

void CPropFallingObject::StartFalling()
{
    m_fallState = FALLING_FALLING;
    if (_TBBody* body = GetMainBody()) {
        bcBodySetFlags(body, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
        bcBodyEnable(body, 1);
    }
}

void CPropFallingObject::Update()
{
    CPropDestructableObject::Update();
    if (m_fallState == FALLING_WARNING) {
        CFWorldNodeEffect* warning = WarningEffect();
        if (!warning || (warning->fEffectFlags & FEFFECT_IDLE))
            StartFalling();
    } else if (m_fallState == FALLING_LANDED && !(fFlags & FWORLDNODE_ENABLED) && m_pFallingClass &&
               m_pFallingClass->fRespawn) {
        RespawnFallingObject();
    }
}

int CPropFallingObject::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                     _TBSimulationCollision* collisions, int count)
{
    const int answer = CPropDestructableObject::CollidedWith(otherClass, other, collisions, count);
    if (m_fallState != FALLING_FALLING)
        return answer;
    // Set before DestroyObject and Damage, so a further collision, even one reported while they
    // run, returns early and a fall does its damage once.
    m_fallState = FALLING_LANDED;
    DestroyObject();
    if (other && other->IsClass(FENTITYCLASSID_CHARACTER) && collisions && count > 0) {
        SDamage damage =
            SDamage::Of(DAMAGEDBY_FALLINGOBJECT, collisions[0].collision.point, collisions[0].collision.normal);
        damage.m_pSource = this;
        other->Damage(&damage);
    }
    return answer;
}

void CPropFallingObject::RespawnFallingObject()
{
    m_fallState = FALLING_HANGING;
    _TBBody* body = GetMainBody();
    if (body) {
        bcBodySetFlags(body, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
        bcBodyEnable(body, 1);
        bcBodySetPosition(body, m_startPosition, BBODYPOSREF_ROTATION, 1, 1);
        // The node's next transform gets the same position as the body, so the two agree.
        if (fNextTransform)
            fNextTransform->SetPosition(m_startPosition);
        // A random orientation is drawn afresh at each respawn; the stored one serves the other
        // objects.
        if (m_pFallingClass && m_pFallingClass->fRandomOrientation)
            RandomOrientation();
        else
            bcBodySetOrientation(body, m_startOrientation, BBODYPOSREF_ROTATION);
    }
    Init();
    if (body) {
        bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
        bcBodyDisable(body, 0, 0, 1);
    }
    ShowNode(1);
}

CFWorldNode* NodeFactory_CPropFallingObject() { return new ("File", 0, BALLOC_GAME) CPropFallingObject; }
