/*
 * Runs one lip sync through three states: StartLipsync attaches the controllers and begins
 * speaking, NodeController follows the track and turns speaking into closing at its end, and the
 * mouth update for the chosen mode finishes by calling StopLipsync. Time is counted in 60ths of a
 * second, the same unit as the track's frames. The controllers stay attached to actor nodes
 * between calls, so the way back to idle runs through StopLipsync, which has to tell whether those
 * nodes still exist.
 */
#include "Audio/CLipSync.h"

#include "bActor/bActorInstance.h"
#include "bActor/bMorph.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"

float g_LIPSYNC_THRESHOLD_NORMAL = 0.0f;

namespace {

constexpr int kShapeHold = 10;        // updates of a nearly shut mouth before a new shape
constexpr float kClosingEase = 0.75f;
constexpr float kShutBy = 0.02f;
constexpr float kTargetGain = 4.0f;
constexpr float kTargetThreshold = 2.0f;
constexpr unsigned int kMorphFlags = 1;

}   // namespace

CLipSync::~CLipSync() = default;

// An address may be taken over by another instance, so the handle is looked up afresh and the kept
// pointer is compared, not followed.
bool CLipSync::ActorLive() const { return m_pActor && baFindActorInstanceByHandle(m_actorHandle) == m_pActor; }

int CLipSync::StartLipsync(_TBActorInstance* actor, _TBActorNodeInstance* node1, _TBActorNodeInstance* node2,
                           unsigned int lipSyncCrc, int heroMode, float a, float b)
{
    // Comes first because it needs the old actor and nodes to detach the controllers before the
    // fields are overwritten.
    StopLipsync();
    m_pActor = actor;
    m_actorHandle = actor ? actor->handle : 0;
    m_pNode1 = node1;
    m_pNode2 = node2;
    m_pLipSyncData = reinterpret_cast<_TBLipSync*>(bLoadResourceByCRC(nullptr, lipSyncCrc, BRESOURCETYPE_LIPSYNC, 0));
    if (!m_pLipSyncData)
        return 0;
    m_state = LIPSYNC_SPEAKING;
    m_heroMode = heroMode;
    if (heroMode) {
        if (actor && node1)
            baGetNumberOfMorphTargets(actor, node1);
        m_mouthShape = LIPSYNC_TARGET_SHAPEB;
        m_shapeTime = 0;
        m_neutralWeight = 1.0f;
        m_shapeWeight = m_openWeight = 0.0f;
        bsSetupLipSyncTargetController(&m_controller1, 0, 0, kTargetGain, kTargetThreshold, 0, 1.0f, 0.0f);
    } else {
        const float t = g_LIPSYNC_THRESHOLD_NORMAL;
        bsSetupLipSyncController(&m_controller1, 0, 0, a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, t, t, t);
        bsSetupLipSyncController(&m_controller2, 0, 0, b, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, t, t, t);
    }
    // The hero's mouth needs his instance and face node; without them nothing is attached.
    if (!heroMode || (actor && node1)) {
        if (node1)
            bsAttachLipSyncToNode(m_pLipSyncData, node1, &m_controller1);
        if (node2)
            bsAttachLipSyncToNode(m_pLipSyncData, node2, &m_controller2);
    } else {
        // With no nodes kept, SetMorphTargets does nothing and StopLipsync has nothing to detach,
        // while the track still runs its length.
        m_pNode1 = m_pNode2 = nullptr;
    }
    m_time = 0.0f;
    return 1;
}

void CLipSync::NodeController()
{
    if (m_state == LIPSYNC_IDLE)
        return;
    if (m_pActor && !ActorLive()) {
        StopLipsync();
        return;
    }
    if (m_state == LIPSYNC_SPEAKING && m_pLipSyncData) {
        const float length = float(m_pLipSyncData->frameCount);
        if (m_time < length) {
            int level = 0;
            // Positions in the track run at 1024 to the second: m_time 30, half a second, asks for
            // 512.
            bsGetLipSyncData(m_pLipSyncData, m_time * 1024.0f / 60.0f, &level, nullptr, nullptr);
            m_level = level;
            m_time += CFSystem::deltaT60ths;
        }
        // Tested after the step, so the mouth update below already sees the closing state in the
        // update that reaches the end.
        if (m_time >= length)
            m_state = LIPSYNC_CLOSING;
    }
    if (m_heroMode)
        UpdateGulpo();
    else
        UpdateNormal();
}

void CLipSync::SetMorphTargets()
{
    if (m_pActor && m_pNode1)
        baSetMorphTarget(m_pActor, m_pNode1, LIPSYNC_TARGET_NEUTRAL, m_neutralWeight, unsigned(m_mouthShape),
                         m_shapeWeight, LIPSYNC_TARGET_OPEN, m_openWeight, kMorphFlags);
}

void CLipSync::UpdateGulpo()
{
    if (m_state == LIPSYNC_CLOSING) {
        m_neutralWeight *= kClosingEase;
        m_shapeWeight *= kClosingEase;
        m_openWeight = m_openWeight * kClosingEase + (1.0f - kClosingEase);
        SetMorphTargets();
        // A weight that starts at 1 drops below 0.02 on the 14th closing update (0.75 to the 14th
        // is about 0.018).
        if (m_neutralWeight < kShutBy && m_shapeWeight < kShutBy && 1.0f - m_openWeight < kShutBy)
            StopLipsync();
        return;
    }
    if (m_state != LIPSYNC_SPEAKING || !(m_controller1.flags & 1))
        return;
    const float threshold = m_controller1.values[2][0];
    const float gain = m_controller1.values[1][0];
    // With threshold 2 and gain 4, a level of 50 gives 48 * 4 / 255, about 0.75, and anything from
    // 66 up is held at 1.
    float v = float(m_level) > threshold ? (float(m_level) - threshold) * gain / 255.0f : 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    float neutralTarget, shapeTarget;
    if (v > 0.5f) {
        neutralTarget = 0.0f;
        // Shape A gets half the weight of the others: 0.5 against 1 at v = 1.
        shapeTarget = m_mouthShape == LIPSYNC_TARGET_SHAPEA ? v - 0.5f : 2.0f * (v - 0.5f);
    } else {
        neutralTarget = 0.8f - 1.6f * v;
        shapeTarget = 0.0f;
        // Counts quiet updates, which louder ones between them do not reset; the 11th picks a
        // shape other than the present one, while the shape's target is 0.
        if (++m_shapeTime > kShapeHold) {
            const float r = float(bmRand()) / 32767.0f;
            if (m_mouthShape == LIPSYNC_TARGET_SHAPEB)
                m_mouthShape = r < 0.2f ? LIPSYNC_TARGET_SHAPEC : LIPSYNC_TARGET_SHAPEA;
            else if (m_mouthShape == LIPSYNC_TARGET_SHAPEC)
                m_mouthShape = r < 0.2f ? LIPSYNC_TARGET_SHAPEB : LIPSYNC_TARGET_SHAPEA;
            else
                m_mouthShape = r < 0.5f ? LIPSYNC_TARGET_SHAPEB : LIPSYNC_TARGET_SHAPEC;
            m_shapeTime = 0;
        }
    }
    // Peaks in the middle: 0 at v = 0, 1 at 0.5 and 0 again at 1, where the shape takes over.
    const float openTarget = v < 0.5f ? 2.0f * v : 1.0f - 2.0f * (v - 0.5f);
    m_neutralWeight = m_neutralWeight * 0.5f + neutralTarget * 0.5f;
    m_shapeWeight = m_shapeWeight * 0.5f + shapeTarget * 0.5f;
    m_openWeight = m_openWeight * 0.5f + openTarget * 0.5f;
    SetMorphTargets();
}

void CLipSync::UpdateNormal()
{
    if (m_state == LIPSYNC_CLOSING)
        StopLipsync();
}

void CLipSync::StopLipsync()
{
    m_state = LIPSYNC_IDLE;
    // The nodes of an instance that has gone are only forgotten.
    if (!m_pActor || ActorLive()) {
        if (m_pNode1)
            bsRemoveLipSyncFromNode(m_pNode1, &m_controller1);
        if (m_pNode2)
            bsRemoveLipSyncFromNode(m_pNode2, &m_controller2);
    }
    // The track is kept, so GetDurationSeconds still answers, and a second call finds no nodes to
    // detach.
    m_pNode1 = m_pNode2 = nullptr;
}

void CLipSync::Pause()
{
    if (m_state == LIPSYNC_IDLE)
        return;
    bsPauseLipSync(&m_controller1, 1);
    bsPauseLipSync(&m_controller2, 1);
}

void CLipSync::Unpause()
{
    if (m_state == LIPSYNC_IDLE)
        return;
    bsPauseLipSync(&m_controller1, 0);
    bsPauseLipSync(&m_controller2, 0);
}

float CLipSync::GetDurationSeconds() const
{
    return m_pLipSyncData ? float(m_pLipSyncData->frameCount) / 60.0f : 0.0f;
}
