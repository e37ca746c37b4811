// Riding a dot chain.
#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesMunChain.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CMunDotSpline.h"
#include "Props/PlatformBody.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr uint32_t kFlyLoopFlags = 0xC8000000;
constexpr float kRideAnimBlend = 0.12f;
constexpr float kRideAnimClear = 0.3f;
// Hundreds of units a second gained each second.
constexpr float kRideAcceleration = 10.0f;
// About one roll per this many units; the chain holds a whole number of them.
constexpr float kRideRollLength = 1000.0f;
// The loop fades out over the last tenth of the chain.
constexpr float kRideFadeOutShare = 0.1f;
constexpr int32_t kRideVolumeStep = 4;
constexpr int32_t kRideVolumeTop = 255;

uint32_t MunChainAnimCrc() { return bkStringLwrCRC("munchain", 0); }

const SStatePhysicsProperties* RideRecord(CPropGulpo* hero) { return hero->m_pCurrentProperties; }

}   // namespace

CGulpoStateFollowMunChain::CGulpoStateFollowMunChain(CPropGulpo* hero) : CState("CGulpoStateFollowMunChain")
{
    m_pFlyLoopSound = RevLoopSound(hero, "s_ge_mun_fly_loop.wav", kFlyLoopFlags);
}

void CGulpoStateFollowMunChain::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // 1. and 2.
    UseSlot(hero, GULPOSLOT_FOLLOWMUNCHAIN);
    m_pSpline = static_cast<CMunDotSpline*>(data);
    PlayAnim(hero, MunChainAnimCrc(), 1, 0, kRideAnimBlend, 1.0f, kRideAnimClear);
    if (hero->m_pAttachmentManager)
        hero->m_pAttachmentManager->MorphWithAnimation(hero, GULPOMORPH_DOTCHAIN);
    if (auto* head = dynamic_cast<CFAnimatingActorResource*>(hero->FacePartActor(GULPOPART_HEAD)))
        head->PlayAnim(MunChainAnimCrc(), FANIMLOOP_LOOP, 0, kRideAnimBlend, 1.0f, 0.0f, nullptr);
    // 3. The body's speed is in units a second, the cap in hundreds: any real movement starts at the top.
    const SStatePhysicsProperties* record = RideRecord(hero);
    const float top = record ? record->speed : 0.0f;
    m_distance = 0.0f;
    float velocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (_TBBody* body = hero->GetMainBody())
        bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
    m_speed = std::fmin(std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]),
                        top);
    // 4. A whole number of rolls over the chain, at least one.
    const float length = m_pSpline ? m_pSpline->GetLength(nullptr) : 0.0f;
    const int rolls = int(length / kRideRollLength);
    const float rollLength = rolls >= 1 ? length / float(rolls) : length;
    m_rollRate = rollLength > 0.0f ? float(2.0 * M_PI) / rollLength : 0.0f;
    // 5.
    m_volume = 0;
    m_fadeOutDistance = length - kRideFadeOutShare * length;
    if (m_pFlyLoopSound) {
        m_pFlyLoopSound->SetVolume(0);
        m_pFlyLoopSound->Start();
    }
}

int CGulpoStateFollowMunChain::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    const SStatePhysicsProperties* record = RideRecord(hero);
    if (!m_pSpline || !record || !hero->fTransform) {
        hero->RequestState(hero->m_pFallingState);
        return 0;
    }
    // 1. With the time scale ignored the ride keeps to real time.
    float dt = CFSystem::deltaTSeconds;
    if (hero->m_ignoreTimeScale && feSystem && feSystem->fTimeScale > 0.0f)
        dt /= feSystem->fTimeScale;
    m_speed = std::fmin(m_speed + kRideAcceleration * dt, record->speed);
    m_distance += m_speed * 100.0f * dt;
    // 2. The point along the chain, clamped to its ends, pulled halfway back toward the body.
    float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_pSpline->EvalSpline(p, nullptr, m_distance, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 0, nullptr);
    float o[4];
    bmVectorCopy(o, hero->fTransform->fPosition);
    _TBBody* body = hero->GetMainBody();
    if (body)
        bcBodyGetPosition(body, o, BBODYPOSREF_ROTATION);
    o[3] = 1.0f;
    bmVectorLerp(p, p, o, 0.5f);
    p[3] = 1.0f;
    // 3.
    PlatformPlaceBody(body, p);
    // 4. Facing along the chain, rolled by the distance travelled.
    float look[4][4], q[4], turned[4];
    bmMatLookAt(look, p, o, m_rollRate * m_distance);
    bmMatrixToQuat(q, look);
    bmQuatSlerpAtFixedSpeed(turned, hero->fTransform->fOrientation, q, record->turnSpeed * CFSystem::deltaT60ths);
    if (body)
        bcBodySetOrientation(body, turned, BBODYPOSREF_ROTATION);
    // 5.
    if (m_distance > m_pSpline->length)
        hero->RequestState(hero->m_pFallingState);
    // 6.
    hero->SetLookAtHeight();
    // 7.
    if (m_pFlyLoopSound) {
        m_volume += m_distance > m_fadeOutDistance ? -kRideVolumeStep : kRideVolumeStep;
        m_volume = m_volume < 0 ? 0 : m_volume > kRideVolumeTop ? kRideVolumeTop : m_volume;
        m_pFlyLoopSound->SetVolume(m_volume);
    }
    return 0;
}

void CGulpoStateFollowMunChain::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    hero->MorphWithCode(GULPOMORPH_DOTCHAINEND);
    if (m_pSpline) {
        m_pSpline->m_chainLeft = 1;
        m_pSpline->m_spent = 1;
    }
    if (m_pFlyLoopSound)
        m_pFlyLoopSound->Stop();
    CFTransform* target = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
    if (target)
        hero->m_heading = GetAngleAroundYFromQuat(target->fOrientation);
}
