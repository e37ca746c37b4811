/*
 * Trails a ribbon behind a moving node, confuses enemies near it and, when the ribbon crosses
 * itself, rounds the loop into a circle, draws it in and sets off an explosion at its centre. The
 * ribbon is a ring of points made in PostLoadFixup and restarted by EffectCallback; the youngest
 * point, the head, follows the node. Update stretches the head's segment, adds a new head once it
 * is long enough and looks for a crossing at that moment. FindCrossing hands a loop to
 * InitClosing, and UpdateClosing moves it in the updates after. UpdateAlphas sets the distances
 * and alphas that the enemy check, the next crossing test and the drawing read.
 */
#include "Effects/CRibbonTrailEffect.h"

#include <cmath>
#include <cstring>

#include "Audio/CSoundUser.h"
#include "Effects/CExplosionManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/CLoopArray.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CRibbonTrailEffect() { return new ("File", 0, BALLOC_GAME) CRibbonTrailEffect; }

const SRibbonGlobalSettings CRibbonTrailEffect::ms_globalSettings = {100.0f, 100.0f, 2.2f, 250.0f, 0.74f,
                                                                     {1, 1, 0, 0, 0}};

namespace {

using SPoint = CRibbonTrailEffect::SPoint;
// PostLoadFixup casts this size to uint8_t, which would wrap without a word: 260 bytes would
// become 4.
static_assert(sizeof(SPoint) < 256, "a ring element's size is a byte");

constexpr float kCommitLength = 25.0f;
constexpr float kCrossingReach = 500.0f;   // crossings nearer the head than this do not close
// Twice kHalfWidth: the ribbon's full width.
constexpr float kCrossingGap = 112.5f;
constexpr float kShrinkSpeed = 400.0f;
constexpr float kTailFade = 100.0f;
constexpr float kCirclePhase = 0.2f;
constexpr float kHalfWidth = 56.25f;
// 200 units, squared.
constexpr float kNearEnemySq = 40000.0f;
constexpr int kMaxDrawn = 256;

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Sub3(float* out, const float* a, const float* b)
{
    for (int axis = 0; axis < 3; axis++)
        out[axis] = a[axis] - b[axis];
    // The fourth component is written too, so out must have room for four floats.
    out[3] = 1.0f;
}

bool InLoopOrFading(const SPoint* point) { return point->flags & (RIBBONPOINT_LOOP | RIBBONPOINT_FADING); }

void StartFading(SPoint* point, float timer)
{
    // The present alphas are saved because UpdateAlphas scales them afresh in each update. Callers
    // skip points already fading, whose saved values would otherwise be replaced by dimmed ones.
    // Dropping LIVE takes the point out of FindCrossing's reach.
    point->fadeTimer = timer;
    point->savedAlpha = point->alpha;
    point->savedGlowAlpha = point->glowAlpha;
    point->flags = (point->flags | RIBBONPOINT_FADING) & ~RIBBONPOINT_LIVE;
}

void Kill(SPoint* point)
{
    // Assigned, not added: the loop, fading and live marks go at once. The point keeps its place
    // in the ring.
    point->flags = RIBBONPOINT_DEAD;
    point->alpha = point->glowAlpha = 0;
}

// The alpha ramp past the tail: 1 at the start, 0 at span beyond it, squared.
int TailAlpha(float beyond, float span)
{
    // Halfway along the span gives 0.5 squared times 256 = 64. The callers keep beyond within the
    // span; past it the square would make the alpha rise again.
    const float k = 1.0f - beyond / span;
    return int(k * k * 256.0f);
}

CGameMode_World* LevelWorld()
{
    CMode_Game* const game = CMode_Game::Get();
    return game ? game->m_pLevelWorld : nullptr;
}

// Calls the action for every active enemy of the level world's pools.
template <typename Action>
void ForEachActiveEnemy(Action action)
{
    CGameMode_World* const world = LevelWorld();
    if (!world || !world->m_pEnemyManager)
        return;
    for (const CEnemyManager::SPool& pool : world->m_pEnemyManager->m_pools)
        for (int i = 0; pool.enemies && i < pool.size; i++)
            if (CAIBase* enemy = pool.enemies[i]; enemy && enemy->m_poolState == ENEMYPOOL_ACTIVE)
                action(enemy);
}

void ReturnToNormal(CAIBase* enemy)
{
    // Enemies in other states are left as they are, and one without a patrol state stays confused.
    if (enemy->InState(enemy->m_pConfusedState) && enemy->m_pPatrolState)
        enemy->RequestState(enemy->m_pPatrolState);
}

}   // namespace

CRibbonTrailEffect::CRibbonTrailEffect()
{
    fPollingFlags |= 0x08000000u;
    // Idle until started; Update sets the idle flag again when a stopped ribbon has no points left
    // to wait for.
    fEffectFlags = FEFFECT_LINGER | FEFFECT_IDLE;
    fCallback = EffectCallback;
    fCallbackData = nullptr;
}

// The ring belongs to the effect. It is null if PostLoadFixup never made it, and deleting null
// does nothing.
CRibbonTrailEffect::~CRibbonTrailEffect() { delete m_pPoints; }

CECRibbonTrailEffect* CRibbonTrailEffect::Settings() const
{
    // Null when the node's class is of another type; Render_Foreground then draws neither pass.
    return dynamic_cast<CECRibbonTrailEffect*>(fCurrentClass);
}

void CRibbonTrailEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    // The base class sees each fix-up pass, but the ring is made on the first one alone, and an
    // existing ring is kept.
    if (pass != fFirstFixupPassNumber)
        return;
    if (!m_pPoints)
        m_pPoints = new ("File", 0, BALLOC_GAME)
            CLoopArray(uint8_t(sizeof(SPoint)), RIBBON_POINTS, "CRibbonTrailEffect::m_pPoints");
    m_pLoopOldest = m_pLoopNewest = nullptr;
    m_noiseTime = 0.0f;
}

SPoint* CRibbonTrailEffect::NewPoint(const float* position, SPoint* previous)
{
    auto* point = static_cast<SPoint*>(m_pPoints->GetNew(1));
    if (!point)
        return nullptr;
    // A reused oldest point: the point that followed it no longer has one before it.
    if (auto* oldest = static_cast<SPoint*>(m_pPoints->GetOldest(0)); oldest && oldest->previous == point)
        oldest->previous = nullptr;
    // A reused slot still holds its old flags, alphas and texture offsets, so it is wiped before
    // the new values go in.
    std::memset(point, 0, sizeof *point);
    std::memcpy(point->position, position, 3 * sizeof(float));
    point->position[3] = 1.0f;
    point->previous = previous;
    // A placeholder direction until Update has a real segment: with a zero one the drawing would
    // find no sideways axis.
    point->segment[1] = point->segment[3] = 1.0f;
    point->alphaScale = 256;
    point->flags = RIBBONPOINT_LIVE;
    return point;
}

void CRibbonTrailEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    auto* ribbon = static_cast<CRibbonTrailEffect*>(node);
    if (!ribbon->m_pPoints || !ribbon->fTransform)
        return;
    if (reason == FEFFECTCALLBACK_STARTED) {
        // Empties the ring, so that points from an earlier run do not join the new ribbon.
        ribbon->m_pPoints->DiscardOldest(ribbon->m_pPoints->m_count);
        const float* at = ribbon->fTransform->fPosition;
        // A second point one unit away gives the head something to follow from the start, and
        // makes up the two points TestVisibility asks for.
        const float below[3] = {at[0], at[1], at[2] + 1.0f};
        SPoint* first = ribbon->NewPoint(below, nullptr);
        first->distance = 1.0f;
        SPoint* head = ribbon->NewPoint(at, first);
        head->length = 1.0f;
        ribbon->m_pPrevious = first;
        ribbon->m_pHead = head;
        ribbon->m_lastHeadLength = ribbon->m_glowScroll = ribbon->m_length = 0.0f;
        ribbon->m_shrinking = ribbon->m_closing = 0;
        ribbon->m_stopEnemyChecks = 0;
    } else if (reason == FEFFECTCALLBACK_STOPPING) {
        ribbon->m_fadeOutTimer = RIBBON_FADE_TIME;
        for (int i = 0; i < ribbon->m_pPoints->m_count; i++) {
            auto* point = static_cast<SPoint*>(ribbon->m_pPoints->GetYoungest(i));
            // Points of a closing loop are spared, so the loop still finishes and bursts after the
            // effect is stopped.
            if (!(point->flags & RIBBONPOINT_DEAD) && !InLoopOrFading(point))
                StartFading(point, RIBBON_FADE_TIME);
        }
        ribbon->RemoveConfused();
    }
}

// The frustum is ignored, so a ribbon stays visible while its node is off screen.
int CRibbonTrailEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*) { return m_pPoints && m_pPoints->m_count >= 2; }

void CRibbonTrailEffect::CheckEnemiesCloseToRibbon()
{
    if (m_stopEnemyChecks || !m_pPoints)
        return;
    ForEachActiveEnemy([this](CAIBase* enemy) {
        if (!enemy->fTransform)
            return;
        bool near = false;
        // One point in three is enough. Points are a little over 25 units apart at ordinary
        // speeds, so samples fall about 75 apart against a reach of 200. Points faded to nothing
        // do not count.
        for (int i = 0; i < m_pPoints->m_count && !near; i += 3) {
            const auto* point = static_cast<const SPoint*>(m_pPoints->GetYoungest(i));
            float gap[4];
            Sub3(gap, point->position, enemy->fTransform->fPosition);
            near = point->alpha > 0 && gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] < kNearEnemySq;
        }
        // The state is requested on coming near and not again while it lasts; moving away sends
        // the enemy back to patrol.
        if (near && !enemy->InState(enemy->m_pConfusedState) && enemy->m_pConfusedState)
            enemy->RequestState(enemy->m_pConfusedState);
        else if (!near)
            ReturnToNormal(enemy);
    });
}

void CRibbonTrailEffect::RemoveConfused()
{
    // Set before the enemies are released, or the next update's check would confuse them again.
    m_stopEnemyChecks = 1;
    ForEachActiveEnemy(ReturnToNormal);
}

void CRibbonTrailEffect::Update()
{
    if (!m_pPoints || m_pPoints->m_count == 0 || !m_pHead || !fTransform) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    // 1.
    float toHead[4];
    Sub3(toHead, fTransform->fPosition, m_pHead->position);
    // The distance is measured before the head moves. The drawing subtracts each point's distance
    // from the head on the same scale, so the two cancel as the head advances and the wobble stays
    // with the ribbon; the time term alone makes it drift.
    m_noiseTime += dt * ms_globalSettings.noiseTimePerSecond + Length3(toHead) / ms_globalSettings.noiseDistanceScale;
    if (m_closing)
        UpdateClosing();
    if (Stopping())
        m_fadeOutTimer -= dt;

    // 2.
    SPoint* const head = m_pHead;
    std::memcpy(head->position, fTransform->fPosition, 3 * sizeof(float));
    if (head->previous) {
        Sub3(head->segment, head->position, head->previous->position);
        head->length = Length3(head->segment);
    }
    // Adds just the growth since the last update, since the head's segment is measured whole: from
    // 10 to 18 the ribbon gains 8.
    m_length += head->length - m_lastHeadLength;
    if (m_shrinking)
        m_length -= dt * kShrinkSpeed;
    // Reaching the maximum starts a shrink at 400 units a second that lasts until the length is
    // zero or a loop closes. Movement still adds length meanwhile.
    if (m_length < 0.0f) {
        m_length = 0.0f;
        m_shrinking = 0;
    } else if (m_length > RIBBON_MAX_LENGTH) {
        m_length = RIBBON_MAX_LENGTH;
        m_shrinking = 1;
    }
    if (head->previous) {
        // One texture repeat covers the maximum length. Counting on from the previous point keeps
        // the texture fixed to the ribbon as it grows.
        head->u = head->previous->u + head->length / RIBBON_MAX_LENGTH;
        head->glowU = head->previous->glowU + head->length / RIBBON_MAX_LENGTH;
    }

    // 3.
    if (m_pPrevious) {
        // The joint's direction is the sum of the segments on either side, which smooths the bend.
        // The sum's length does not matter, as the drawing normalises the sideways axis. With two
        // points there is no earlier segment to add.
        for (int axis = 0; axis < 4; axis++)
            m_pPrevious->segment[axis] =
                m_pPoints->m_count == 2 ? head->segment[axis] : head->segment[axis] + m_savedSegment[axis];
    }

    // 4.
    if (head->length <= kCommitLength) {
        m_lastHeadLength = head->length;
    } else {
        // Must run before the head is replaced, because it tests the segment that has just been
        // finished.
        if (!Stopping())
            FindCrossing();
        std::memcpy(m_savedSegment, head->segment, sizeof m_savedSegment);
        m_pPrevious = head;
        m_pHead = NewPoint(fTransform->fPosition, head);
        // The new head starts the next stretch from nothing.
        m_lastHeadLength = 0.0f;
        // A point made while stopping has alpha 0, which is also what gets saved, so it does not
        // show; the mark lets the idle test below pass it.
        if (m_pHead && Stopping())
            StartFading(m_pHead, m_fadeOutTimer);
    }

    // 5.
    m_glowScroll += dt * 0.25f;
    // 6.
    UpdateAlphas();
    // 7.
    CheckEnemiesCloseToRibbon();
    if (Stopping()) {
        bool faded = true;
        for (int i = 0; i < m_pPoints->m_count && faded; i++) {
            const auto* point = static_cast<const SPoint*>(m_pPoints->GetYoungest(i));
            // Fading points count as done, so it is a loop still closing that holds the idle flag
            // back.
            faded = point->flags & (RIBBONPOINT_FADING | RIBBONPOINT_DEAD);
        }
        if (faded)
            fEffectFlags |= FEFFECT_IDLE;
    }
    // 8.
    m_textureJitter = bmRandf();
    CFWorldNodeEffect::Update();
}

void CRibbonTrailEffect::FindCrossing()
{
    SPoint* const head = m_pHead;
    SPoint* const previous = head->previous;
    if (!previous)
        return;
    for (int i = 0; i < m_pPoints->m_count; i++) {
        auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
        // Distances fall from the oldest point towards the head, so once one is too near the rest
        // are as well. They are the values UpdateAlphas left in the previous update.
        if (point->distance < kCrossingReach)
            return;
        if (!(point->flags & RIBBONPOINT_LIVE) || point->alpha == 0 || !point->previous)
            continue;
        float gap = 0.0f, s = 0.0f, t = 0.0f;
        bmVectorIntersectInfiniteLines(previous->position, head->position, point->position,
                                       point->previous->position, &gap, &s, &t);
        // The lines are taken as infinite, so s and t between 0 and 1 put the crossing inside both
        // segments. The gap lets strands at different heights cross, up to 112.5 apart.
        if (!(s > 0.0f && s < 1.0f && t > 0.0f && t < 1.0f && gap < kCrossingGap))
            continue;
        // Fewer than three points make no circle.
        int count = 0;
        // Counts the points from the crossing up to the one before the head, which are those the
        // loop will hold.
        for (int k = i; k < m_pPoints->m_count && m_pPoints->GetOldest(k) != head; k++)
            count++;
        if (count >= 3)
            InitClosing(point, previous);
        // The first crossing found from the old end settles the matter, even when its loop is too
        // small.
        return;
    }
}

void CRibbonTrailEffect::UpdateAlphas()
{
    const float dt = CFSystem::deltaTSeconds;
    float d = 0.0f;
    for (int i = 0; i < m_pPoints->m_count; i++) {
        auto* point = static_cast<SPoint*>(m_pPoints->GetYoungest(i));
        // The running sum starts at the head with 0, so a point's distance takes in the segments
        // younger than itself. Dead points still add their length.
        point->distance = d;
        d += point->length;
        const float pointD = point->distance;
        if (point->flags & RIBBONPOINT_DEAD) {
            point->alpha = point->glowAlpha = 0;
            continue;
        }
        // These start from their saved alphas, so the ribbon's changing length has no hold on
        // them.
        if (InLoopOrFading(point)) {
            point->alpha = point->savedAlpha;
            point->glowAlpha = point->savedGlowAlpha;
        } else {
            const float full = m_length - kTailFade;
            // With a length of 1000, alpha is 256 up to 900, 64 at 950 and 0 at 1000. The glow
            // falls over twice the span: 64 at 1000 and 0 at 1100.
            point->alpha = pointD <= full ? 256 : pointD <= m_length ? TailAlpha(pointD - full, kTailFade) : 0;
            if (pointD <= full) {
                point->glowAlpha = 256;
            } else if (pointD <= m_length + kTailFade) {
                point->glowAlpha = TailAlpha(pointD - full, 2.0f * kTailFade);
            } else {
                point->glowAlpha = 0;
                // Past the end of the glow the point dies and the walk ends, so older points keep
                // their last distance and alphas. A ribbon of two points is left alone.
                if (m_pPoints->m_count > 2) {
                    Kill(point);
                    return;
                }
            }
        }
        // A scale of 256 changes nothing; 0, set by InitClosing at the cuts, hides the point.
        point->alpha = point->alpha * point->alphaScale / 256;
        point->glowAlpha = point->glowAlpha * point->alphaScale / 256;
        // The ribbon grows out of nothing behind the node: a point 25 units from the head has a
        // quarter of its alpha.
        if (pointD < kTailFade) {
            point->alpha = int(float(point->alpha) * pointD / kTailFade);
            point->glowAlpha = int(float(point->glowAlpha) * pointD / kTailFade);
        }
        if (point->flags & RIBBONPOINT_FADING) {
            point->fadeTimer -= dt;
            if (point->fadeTimer <= 0.0f) {
                Kill(point);
            } else {
                // The alpha was reloaded from its saved value above, so this is a straight ramp
                // and does not compound: half the time left gives half the alpha.
                point->alpha = int(float(point->alpha) * point->fadeTimer / RIBBON_FADE_TIME);
                point->glowAlpha = int(float(point->glowAlpha) * point->fadeTimer / RIBBON_FADE_TIME);
            }
        }
    }
}

void CRibbonTrailEffect::InitClosing(SPoint* oldest, SPoint* newest)
{
    m_closingTimer = CFSystem::deltaTSeconds;
    m_closing = 1;
    m_shrinking = 0;
    m_pLoopOldest = oldest;
    m_pLoopNewest = newest;
    // The whole ring is drawn as one strip, so hidden points at both ends of the loop are what
    // separates it from the rest of the ribbon.
    for (SPoint* cut : {oldest, oldest->previous, newest, m_pHead})
        if (cut)
            cut->alphaScale = 0;
    m_closingPhase = 0;
    for (float& axis : m_loopCentre)
        axis = 0.0f;

    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f, lowestY = 0.0f, turn = 0.0f, lastAngle = 0.0f;
    int n = 0;
    enum { BEFORE, INSIDE, AFTER } stretch = BEFORE;
    for (int i = 0; i < m_pPoints->m_count; i++) {
        auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
        if (point == oldest)
            stretch = INSIDE;
        // What lies before and after the loop fades away. Points already fading keep their timers.
        if (stretch != INSIDE) {
            if (!(point->flags & (RIBBONPOINT_FADING | RIBBONPOINT_DEAD)))
                StartFading(point, RIBBON_FADE_TIME);
            continue;
        }
        // Saved at full strength, so the loop stays bright however short the ribbon becomes.
        point->alpha = point->glowAlpha = point->savedAlpha = point->savedGlowAlpha = 256;
        point->flags |= RIBBONPOINT_LOOP;
        const float* p = point->position;
        for (int axis = 0; axis < 3; axis++)
            m_loopCentre[axis] += p[axis];
        if (n == 0 || p[0] < minX) minX = p[0];
        if (n == 0 || p[0] > maxX) maxX = p[0];
        if (n == 0 || p[2] < minZ) minZ = p[2];
        if (n == 0 || p[2] > maxZ) maxZ = p[2];
        if (n == 0 || p[1] < lowestY) lowestY = p[1];
        // The heading in the xz plane. The signed changes from point to point add up to the loop's
        // turn, whose sign decides which way round the circle is laid.
        const float angle = std::atan2(point->segment[0], point->segment[2]);
        if (n > 0)
            turn += bmFindShortestAngleSigned(lastAngle, angle);
        lastAngle = angle;
        n++;
        if (point == newest) {
            // Cuts the ribbon back to the stretch between head and loop, from which a new ribbon
            // grows.
            m_length = point->distance;
            stretch = AFTER;
        }
    }
    if (n == 0)
        return;
    for (float& axis : m_loopCentre)
        axis /= float(n);
    const float dx = maxX - minX, dz = maxZ - minZ;
    // Half the diagonal of the loop's bounds in xz: 300 by 400 gives a radius of 250.
    m_loopRadius = std::sqrt(dx * dx + dz * dz) * 0.5f;
    // The circle starts at the oldest point's own angle, so the points have less far to travel.
    float a = std::atan2(oldest->position[0] - m_loopCentre[0], oldest->position[2] - m_loopCentre[2]);
    // Ten points give steps of 45 degrees, so the last two land on the targets of the first two.
    // The circle thus overlaps where its end points are hidden.
    const float step = (turn < 0.0f ? -BM_TWOPI : BM_TWOPI) / float(n > 2 ? n - 2 : 1);
    for (int i = 0; i < m_pPoints->m_count; i++) {
        auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
        if (!(point->flags & RIBBONPOINT_LOOP))
            continue;
        point->circleTarget[0] = m_loopCentre[0] + m_loopRadius * std::sin(a);
        // The circle lies flat, at the height of the loop's lowest point.
        point->circleTarget[1] = lowestY;
        point->circleTarget[2] = m_loopCentre[2] + m_loopRadius * std::cos(a);
        point->circleTarget[3] = 1.0f;
        std::memcpy(point->circleStart, point->position, sizeof point->circleStart);
        a += step;
    }
}

void CRibbonTrailEffect::UpdateClosing()
{
    const float centre[4] = {m_loopCentre[0], m_loopCentre[1], m_loopCentre[2], 1.0f};
    bool burst = false;
    if (m_closingPhase == 0) {
        // Eases in and out over 0.2 s: 0 at the start, 0.5 at 0.1 s and 1 at 0.2 s.
        const float w = std::sin(m_closingTimer / kCirclePhase * BM_PI - BM_PI / 2.0f) * 0.5f + 0.5f;
        for (int i = 0; i < m_pPoints->m_count; i++) {
            auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
            if (point->flags & RIBBONPOINT_LOOP)
                bmVectorLerp(point->position, point->circleStart, point->circleTarget, w);
        }
        if (m_closingTimer > kCirclePhase) {
            // The finished circle becomes the starting shape of the second phase.
            for (int i = 0; i < m_pPoints->m_count; i++) {
                auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
                if (point->flags & RIBBONPOINT_LOOP)
                    std::memcpy(point->circleStart, point->circleTarget, sizeof point->circleStart);
            }
            m_closingPhase = 1;
            // The time left over carries into the next phase, so the pace does not hang on the
            // frame rate.
            m_closingTimer -= kCirclePhase;
        }
    } else {
        // Slow at first, then faster: 0.29 of the way to the centre at 0.1 s and all of it at 0.2
        // s.
        const float w = std::sin(m_closingTimer / kCirclePhase * (BM_PI / 2.0f) - BM_PI / 2.0f) + 1.0f;
        for (int i = 0; i < m_pPoints->m_count; i++) {
            auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
            if (point->flags & RIBBONPOINT_LOOP)
                bmVectorLerp(point->position, point->circleStart, centre, w);
        }
        burst = m_closingTimer > kCirclePhase;
    }
    m_closingTimer += CFSystem::deltaTSeconds;

    // The loop's segments follow its points; its oldest copies its neighbour's.
    SPoint* younger = nullptr;
    for (int i = 0; i < m_pPoints->m_count; i++) {
        auto* point = static_cast<SPoint*>(m_pPoints->GetYoungest(i));
        if (!(point->flags & RIBBONPOINT_LOOP))
            continue;
        // The point before the loop's oldest lies outside the loop and does not move with it, so a
        // segment to it would point away from the circle.
        if (point == m_pLoopOldest && younger) {
            std::memcpy(point->segment, younger->segment, sizeof point->segment);
        } else if (point->previous) {
            Sub3(point->segment, point->position, point->previous->position);
        }
        point->length = Length3(point->segment);
        younger = point;
    }
    if (!burst)
        return;

    // The explosion takes the circle's own radius, so a wider loop reaches further. Without a
    // level world there is no explosion, but the sound still plays; without a hero there is no
    // room to pass.
    CGameMode_World* const world = LevelWorld();
    CPropCharacter* const hero = CCharacterManager::CurrentCharacter();
    float at[4] = {m_loopCentre[0], m_loopCentre[1], m_loopCentre[2], 1.0f};
    if (world && world->m_pExplosionManager)
        world->m_pExplosionManager->StartExplosion(hero, at, hero ? hero->fRoom : nullptr, m_loopRadius,
                                                   EXPLOSIONTYPE_FALLOFF, 100.0f, 0.0f, 0, 0);
    CSoundUser sound;
    sound.PlaySoundPositional(bkStringCRC("s_ge_ribbon_attack.wav", 0), at, 50.0f, 5000.0f, 255, 0xC0000000u);
    // The closing ends here and its points die, which hides them and lets a stopped effect go
    // idle.
    m_closing = 0;
    for (int i = 0; i < m_pPoints->m_count; i++) {
        auto* point = static_cast<SPoint*>(m_pPoints->GetOldest(i));
        if (point->flags & RIBBONPOINT_LOOP)
            Kill(point);
    }
}

void CRibbonTrailEffect::Render_Foreground(TFRoomViewInfo*)
{
    if (!m_pPoints)
        return;
    // Static, so the ribbons share one buffer: it is filled and drawn within a single call, and
    // two ribbons must not be drawn at the same time.
    static _TBPrimVertex vertices[2 * RIBBON_POINTS];
    const int count = m_pPoints->m_count < kMaxDrawn ? m_pPoints->m_count : kMaxDrawn;
    int n = 0;
    for (int i = 0; i < count; i++) {
        const auto* point = static_cast<const SPoint*>(m_pPoints->GetYoungest(i));
        float eye[4];
        Sub3(eye, bViewInfo.position, point->position);
        // Square to both the line of sight and the ribbon's direction, so the strip turns its flat
        // side to the camera.
        float side[3] = {eye[1] * point->segment[2] - eye[2] * point->segment[1],
                         eye[2] * point->segment[0] - eye[0] * point->segment[2],
                         eye[0] * point->segment[1] - eye[1] * point->segment[0]};
        const float length = Length3(side);
        // A ribbon seen end-on has no sideways axis; it stays zero and the two edges meet.
        for (float& axis : side)
            axis = length > 0.0f ? axis * kHalfWidth / length : axis;
        const float w = CMode_Game::Get()
                            ? CMode_Game::Get()->m_noise.Noise(m_noiseTime - point->distance /
                                                                               ms_globalSettings.noiseDistanceScale) *
                                  ms_globalSettings.wobble
                            : 0.0f;
        for (int edge = 0; edge < 2; edge++) {
            _TBPrimVertex& vertex = vertices[n++];
            vertex = _TBPrimVertex{};
            // The wobble moves both edges the same way and leaves the width alone: 0.2 gives
            // reaches of 1.2 and -0.8, still 112.5 units apart.
            const float reach = edge == 0 ? 1.0f + w : w - 1.0f;
            for (int axis = 0; axis < 3; axis++)
                vertex.position[axis] = point->position[axis] + side[axis] * reach;
            vertex.u = point->u - m_textureJitter;
            // Running from -0.25 to 1.25 puts the texture's 0 to 1 on the middle two thirds of the
            // width, 75 of the 112.5 units.
            vertex.v = edge == 0 ? 1.25f : -0.25f;
            vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = 127;
            // Full alpha, 256, comes out as 100.
            vertex.colour[3] = uint8_t((point->alpha * 100) >> 8);
        }
    }
    if (n < 3)
        return;
    CECRibbonTrailEffect* const settings = Settings();
    bdSetIdentityObjectMatrix();
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 9, 0);
    if (_TBTexture* texture = settings ? frEffectTexture(settings->fTexture1) : nullptr) {
        bdSetTexture(0, texture);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, vertices, n);
    }

    // The glow over the same vertices.
    for (int k = 0; k < n; k++) {
        // Two vertices were written per point, youngest first, so k / 2 finds the point again. The
        // positions stay as they are.
        const auto* point = static_cast<const SPoint*>(m_pPoints->GetYoungest(k / 2));
        _TBPrimVertex& vertex = vertices[k];
        // The glow is added to the picture, so it is dimmed through its colour: 256 comes out as
        // 85.
        const uint8_t grey = uint8_t((point->glowAlpha * 85) >> 8);
        vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = grey;
        // The last pair is cleared as well, so the glow tapers off at the old end instead of
        // stopping at a hard edge.
        vertex.colour[3] = point->glowAlpha == 0 || k >= n - 2 ? 0 : 127;
        vertex.u = point->glowU + m_glowScroll;
        vertex.v = float(k & 1);
    }
    if (_TBTexture* glow = settings ? frEffectTexture(settings->fTexture2) : nullptr) {
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
        bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);
        bdSetTexture(0, glow);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, vertices, n);
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    }
}
