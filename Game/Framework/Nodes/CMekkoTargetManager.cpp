/*
 * Runs a timed target game: targets come up at the node's child points in waves, destroyed ones
 * score, time left over becomes score, and the best score is paid out as collectibles.
 * PostLoadFixup gathers the points, walks the wave chain and builds one pool of targets sized for
 * the largest cycle. From Start on, Update drives m_state through get ready, cycles with pauses
 * between them, wave ends, results, choice and payout. Targets report through TargetDeactivated,
 * which ends a cycle when m_targetsUp runs out. CountNumPoints must have run for the current wave
 * and sub-wave before a cycle starts.
 */
#include "Framework/Nodes/CMekkoTargetManager.h"

#include <cstdio>

#include "Cameras/CCameraManager.h"
#include "Characters/CPropMekko.h"
#include "Dialogue/CConversationManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CHudItem.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CPropMekkoTarget.h"
#include "Framework/Nodes/ChildRing.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CCollectiblesManager.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

float g_MEKKO_TARGET_RADIUS = 300.0f;
float g_MEKKO_TARGET_FADE_OFF_SPEED = 0.04f;
// UpdatePayout divides by this, so it must not be zero.
int32_t g_MEKKO_TARGET_MANAGER_MUNDOT_SAMPLE_INTERVAL = 10;
// Seconds between two paid dots. At 0 the whole payout would go through in a single update.
float g_MEKKO_TARGET_MANAGER_MUNDOT_DELAY = 0.02f;

namespace {

constexpr float kGetReadyTime = 4.0f;
constexpr float kEndOfWaveTime = 5.0f;
constexpr float kResultsTime = 5.0f;
constexpr float kNewHighScoreTime = 2.0f;
constexpr float kFade = 0.5f;
constexpr float kPanelSlide = 0.5f;
constexpr int kSubtitleItem = 5;
// Paired by index with kPanelX: HUD item 7 slides to x -80 and item 8 to x 80.
constexpr int kPanelItems[2] = {7, 8};
constexpr float kPanelX[2] = {-80.0f, 80.0f};
constexpr unsigned char kHighScoreCard = 52;
constexpr float kForever = HUD_STAY_FOREVER;
// Lies below -1, the lowest part UpdateGetReady works out, so it can't be mistaken for a step of
// the countdown.
constexpr int kGetReadyNotShown = -2;

// Counts bits from the top: 0 gives 0x80000000 and 31 gives 1. An index outside 0 to 31 gives an
// empty mask, so a point is never valid for a wave or sub-wave numbered 32 or more.
uint32_t Bit(int n) { return n >= 0 && n < 32 ? 1u << (31 - n) : 0u; }

const CECMekkoTargetPoint* PointClass(const CFWorldNode* node)
{
    CFEntityClass* ec = node ? node->fEntityClass : nullptr;
    return ec && ec->HasClass(FENTITYCLASSID_MEKKOTARGETPOINT) ? static_cast<const CECMekkoTargetPoint*>(ec) : nullptr;
}

// A wave passes this test's result type too: a wave is itself a sub-wave and serves as the first
// one of its own chain.
const CECMekkoTargetSubWave* SubWaveOf(const CFWorldNode* node)
{
    CFEntityClass* ec = node ? node->fEntityClass : nullptr;
    return ec && ec->HasClass(FENTITYCLASSID_MEKKOTARGETSUBWAVE) ? static_cast<const CECMekkoTargetSubWave*>(ec)
                                                                 : nullptr;
}

const CECMekkoTargetWave* WaveOf(const CFWorldNode* node)
{
    CFEntityClass* ec = node ? node->fEntityClass : nullptr;
    return ec && ec->HasClass(FENTITYCLASSID_MEKKOTARGETWAVE) ? static_cast<const CECMekkoTargetWave*>(ec) : nullptr;
}

// The wave must not be null. The chain may lead back to an earlier wave, so a caller that walks it
// needs its own stop, as PostLoadFixup and HasNextWave have.
const CECMekkoTargetWave* NextWave(const CECMekkoTargetWave* wave) { return WaveOf(wave->fWaveNode.node); }

// The sub-wave after this one in the wave's chain; null at the end or back at the wave.
const CECMekkoTargetSubWave* NextSubWave(const CECMekkoTargetWave* wave, const CECMekkoTargetSubWave* subWave)
{
    const CECMekkoTargetSubWave* next = SubWaveOf(subWave->fSubWaveNode.node);
    return next == wave ? nullptr : next;
}

// Collision is switched off apart from the enable and show flags, and just for props that have a
// main body. The node must not be null.
void Hide(CFWorldNode* node)
{
    node->EnableNode(0);
    node->ShowNode(0);
    if (auto* prop = dynamic_cast<CPropObjectBase*>(node))
        if (_TBBody* body = prop->GetMainBody())
            bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
}

CComponent_Hud* Hud()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pHud : nullptr;
}

const _TBIInputChannel* Button(int channel)
{
    CMode_Game* game = CMode_Game::Get();
    const CFController* pad = game ? &game->m_controllers.m_controller : nullptr;
    return pad && pad->fChannels && channel < pad->fChannelCount ? pad->fChannels[channel] : nullptr;
}

bool Pressed(int channel)
{
    const _TBIInputChannel* button = Button(channel);
    return button && button->pressed;
}

// Null when there is no game mode, no HUD or no controller on the item, so callers test it before
// sliding or reading a panel.
CFWorldNodeOverlay* Panel(int i)
{
    CComponent_Hud* hud = Hud();
    CHudBase* item = hud ? hud->m_items[kPanelItems[i]].controller : nullptr;
    return item ? item->m_pItem : nullptr;
}

}   // namespace

CMekkoTargetManager::CMekkoTargetManager() { fPollingFlags |= FNODEPOLL_UPDATE; }

CMekkoTargetManager::~CMekkoTargetManager()
{
    // The rival may by now point to another manager, so the link is cleared just when it is this
    // one.
    if (CPropMekko* rival = Rival(); rival && rival->m_pTargetManager == this)
        rival->m_pTargetManager = nullptr;
    // Frees the array of pointers; the targets themselves are nodes and are not deleted here.
    bkHeapFree(m_pPool);
}

const CECMekkoTargetManager* CMekkoTargetManager::Class() const
{
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MEKKOTARGETMANAGER)
               ? static_cast<const CECMekkoTargetManager*>(fEntityClass)
               : nullptr;
}

CPropMekko* CMekkoTargetManager::Rival() const
{
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    return characters ? characters->m_pMekko : nullptr;
}

// ------------------------------------------------------------------ points

int CMekkoTargetManager::PointIndex(const CFWorldNode* point) const
{
    for (int i = 0; i < m_pointCount; i++)
        if (m_points[i] == point)
            return i;
    return -1;
}

// Three masks must agree: the point's class allows the wave, allows the sub-wave, and m_available
// still has the sub-wave's bit, which TargetDeactivated can clear after a hit. The point index
// must be below m_pointCount.
bool CMekkoTargetManager::IsPointValid(int point, int wave, int subWave) const
{
    const CECMekkoTargetPoint* pc = PointClass(m_points[point]);
    return pc && (m_available[point] & Bit(subWave)) && (pc->fWaves & Bit(wave)) && (pc->fSubWaves & Bit(subWave));
}

// Leaves out the sub-wave and the availability mask, so a point stays on show for the whole wave
// even after its target has been destroyed.
bool CMekkoTargetManager::IsPointValid(int point, int wave) const
{
    const CECMekkoTargetPoint* pc = PointClass(m_points[point]);
    return pc && (pc->fWaves & Bit(wave));
}

// Gives every point back to all sub-waves, undoing the bits TargetDeactivated has cleared.
void CMekkoTargetManager::InitPoints()
{
    for (int i = 0; i < m_pointCount; i++)
        m_available[i] = 0xFFFFFFFFu;
}

// Also sets m_highestGroup, which StartCurrentCycle uses as the end of its group walk. It is 0
// when no valid point has a higher number. Callers that play a cycle keep the returned count in
// m_validPoints.
int CMekkoTargetManager::CountNumPoints(int wave, int subWave)
{
    int count = 0;
    m_highestGroup = 0;
    for (int i = 0; i < m_pointCount; i++) {
        if (!IsPointValid(i, wave, subWave))
            continue;
        count++;
        const int group = PointClass(m_points[i])->fPointNumber;
        if (group > m_highestGroup)
            m_highestGroup = group;
    }
    return count;
}

// Looks at the first m_cycleTargets entries of the pool. StartCurrentCycle sets that count before
// it places anything, so targets placed earlier in the same cycle are covered.
bool CMekkoTargetManager::TargetPointOccupied(const CFWorldNode* point) const
{
    for (int i = 0; i < m_cycleTargets && i < m_poolSize; i++)
        if (m_pPool[i] && m_pPool[i]->m_active && m_pPool[i]->m_pPoint == point)
            return true;
    return false;
}

// With a group of 0 or more, gives the first free valid point of that group in child order. With a
// negative group, picks a random valid point and moves on from it if it is taken. Null means that
// no free point is left.
CFWorldNode* CMekkoTargetManager::FindUnoccupiedTargetPoint(int group)
{
    if (group >= 0) {
        for (int i = 0; i < m_pointCount; i++)
            if (IsPointValid(i, m_waveIndex, m_subWaveIndex) && PointClass(m_points[i])->fPointNumber == group &&
                !TargetPointOccupied(m_points[i]))
                return m_points[i];
        return nullptr;
    }
    // Guards the remainder below against a divisor of zero.
    if (m_validPoints <= 0)
        return nullptr;
    int r = bmRand() % m_validPoints;
    int at = -1;
    for (int i = 0; i < m_pointCount; i++) {
        // The count goes down on valid points alone, because the test before it stops the
        // evaluation. With r at 1 the first valid point lowers it to 0 and the second is taken,
        // however many invalid points lie between them.
        if (IsPointValid(i, m_waveIndex, m_subWaveIndex) && r-- == 0) {
            at = i;
            break;
        }
    }
    // Round the ring to the next free valid point; once round, none is free.
    for (int step = 0; at >= 0 && step < m_pointCount; step++) {
        const int i = (at + step) % m_pointCount;
        if (IsPointValid(i, m_waveIndex, m_subWaveIndex) && !TargetPointOccupied(m_points[i]))
            return m_points[i];
    }
    return nullptr;
}

// Works from m_waveIndex, so the index must already be that of the wave to show. Points of other
// waves are disabled and hidden, and children that are not props are left as they are.
void CMekkoTargetManager::ActivatePointsForWave()
{
    for (int i = 0; i < m_pointCount; i++) {
        auto* point = dynamic_cast<CPropObjectBase*>(m_points[i]);
        if (!point)
            continue;
        if (IsPointValid(i, m_waveIndex)) {
            point->EnableNode(1);
            point->ShowNode(1);
            point->PlayAnim(bkStringCRC("extend", 0), EFAnimLoopStyle(0), 0, 0.12f, 1.0f, 0.0f);
        } else {
            point->EnableNode(0);
            point->ShowNode(0);
        }
    }
}

// Goes by the enabled flag rather than the wave index, so it retracts whatever
// ActivatePointsForWave last put up. The points stay enabled and shown until the next activation.
void CMekkoTargetManager::DeactivatePointsForWave()
{
    for (int i = 0; i < m_pointCount; i++)
        if (auto* point = dynamic_cast<CPropObjectBase*>(m_points[i]); point && (point->fFlags & FWORLDNODE_ENABLED))
            point->PlayAnim(bkStringCRC("retract", 0), EFAnimLoopStyle(0), 0, 0.12f, 1.0f, 0.0f);
}

// The upper end of a sub-wave's target count, never below its lower end: bytes 5 and 3 give 5, not
// 3. That keeps the random range in StartCurrentCycle at one value or more. Sub-waves that found
// no room in the table are worked out again on each call.
int CMekkoTargetManager::CountB(const CECMekkoTargetSubWave* subWave) const
{
    for (int i = 0; i < m_raisedCount; i++)
        if (m_raised[i] == subWave)
            return m_raisedB[i];
    return subWave->fSubWaveByte2 < subWave->fSubWaveByte1 ? subWave->fSubWaveByte1 : subWave->fSubWaveByte2;
}

// ------------------------------------------------------------------ fix-up

void CMekkoTargetManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    const CECMekkoTargetManager* ec = Class();
    // The work is done once, on the last pass, and needs the node's own class data.
    if (pass != fLastFixupPassNumber || !ec)
        return;
    m_pointCount = 0;
    for (CFWorldNode* child = fFirstChild; child && m_pointCount < MEKKO_MAX_POINTS; child = NextChild(this, child))
        if (PointClass(child))
            m_points[m_pointCount++] = child;
    InitPoints();
    m_poolSize = 0;
    m_raisedCount = 0;
    m_waveCount = 0;
    int number = 0;
    // The chain is walked once: a wave met again ends it.
    const CECMekkoTargetWave* seen[MEKKO_MAX_WAVES] = {};
    for (const CECMekkoTargetWave* wave = WaveOf(ec->fManagerNode1.node); wave && number < MEKKO_MAX_WAVES;
         wave = NextWave(wave), number++) {
        bool again = false;
        for (int i = 0; i < number; i++)
            again |= seen[i] == wave;
        if (again)
            break;
        seen[number] = wave;
        m_waveCount = number + 1;
        const bool killing = wave->fWaveByte != 0;
        int sub = 0;
        // The walk begins with the wave itself as sub-wave 0 and ends at the chain's end or where
        // it comes back to the wave.
        for (const CECMekkoTargetSubWave* s = wave; s && sub < MEKKO_MAX_WAVES; s = NextSubWave(wave, s), sub++) {
            if (m_raisedCount < MEKKO_MAX_WAVES) {
                m_raised[m_raisedCount] = s;
                // The right side is evaluated before the increment on the left, so CountB does not
                // yet look at the entry being filled.
                m_raisedB[m_raisedCount++] = CountB(s);
            }
            if (CountNumPoints(number, sub) == 0) {
                if (sub == 0)
                    bkPrintf("ERROR! MekkoTargetWave \"%s\" (number %d) has no target points\n", fName, number);
                else
                    bkPrintf("ERROR! MekkoTargetWave \"%s\" (number %d - %d) has no target points\n", fName, number,
                             sub);
            }
            // Mirrors the counts StartCurrentCycle can ask for. A killing wave draws up to CountB
            // for each sub-wave; any other wave asks for at most its own fSubWaveByte1, so its
            // later sub-waves add nothing. Upper ends of 4 and 6 in one wave and a plain wave of 5
            // give a pool of 6.
            const int wants = sub == 0 ? (killing ? CountB(s) : s->fSubWaveByte1) : (killing ? CountB(s) : 0);
            if (wants > m_poolSize)
                m_poolSize = wants;
        }
    }
    auto* source = dynamic_cast<CPropMekkoTarget*>(ec->fManagerNode2.node);
    if (source && m_poolSize > 0) {
        m_pPool = static_cast<CPropMekkoTarget**>(
            bkHeapAlloc(sizeof(CPropMekkoTarget*) * unsigned(m_poolSize), "File", 0, BALLOC_GAME));
        // The placed target is the first entry of the pool and the model for the rest. An entry
        // stays null when a copy fails or is of another type, which is why the pool's users test
        // each one.
        m_pPool[0] = source;
        Hide(source);
        for (int i = 1; i < m_poolSize; i++)
            m_pPool[i] = dynamic_cast<CPropMekkoTarget*>(
                source->ReplicateNode(source, source->fSector, FATTACH_SIBLING, "CopyOf%s", 0));
        for (int i = 0; i < m_poolSize; i++)
            if (m_pPool[i])
                m_pPool[i]->m_pManager = this;
    } else {
        // A pool size of 0 keeps the loops over the pool empty, and Start refuses to run while
        // m_pPool is null.
        m_poolSize = 0;
    }
    if (CFWorldNode* special = ec->fManagerNode3.node) {
        Hide(special);
        if (auto* prop = dynamic_cast<CFWorldNodeProp*>(special))
            m_specialMesh = prop->fActorResource ? prop->fActorResource->fNameCRC : 0;
    }
    if (source)
        m_normalMesh = source->fActorResource ? source->fActorResource->fNameCRC : 0;
    // The indices must be back at 0 first, since the next call shows the points of the wave at
    // m_waveIndex.
    m_waveIndex = m_subWaveIndex = 0;
    ActivatePointsForWave();
}

// ------------------------------------------------------------ the game's steps

void CMekkoTargetManager::StartCurrentWave()
{
    InitPoints();
    m_destroyedInWave = 0;
    m_validPoints = CountNumPoints(m_waveIndex, m_subWaveIndex);
    if (m_validPoints == 0)
        AdvanceToNextWave();
}

void CMekkoTargetManager::StartCurrentCycle()
{
    m_state = MEKKOGAME_PLAYING;
    if (!m_pWave || !m_pSubWave || !m_pPool)
        return;
    const CECMekkoTargetSubWave* s = m_pSubWave;
    int count;
    // A killing wave puts up a random number each cycle, both ends included: 2 and 4 give 2 + rand
    // % 3, so 2, 3 or 4. Any other wave puts up what is still to be destroyed: 5 wanted and 3
    // destroyed leave 2.
    if (m_pWave->fWaveByte != 0) {
        const int a = s->fSubWaveByte1, b = CountB(s);
        count = a + bmRand() % (b - a + 1);
    } else {
        count = m_pWave->fSubWaveByte1 - m_destroyedInWave;
        if (count < 0)
            count = 0;
    }
    // Each target needs a point of its own and an entry in the pool, so the count is cut to both.
    if (count > m_validPoints)
        count = m_validPoints;
    if (count > m_poolSize)
        count = m_poolSize;
    m_cycleTargets = m_targetsUp = count;
    const bool fixed = s->fSubWaveByte4 != 0;
    const bool grouped = s->fSubWaveByte3 != 0;
    const float stagger = s->fSubWaveValue3;
    float delay = 0.0f;
    // Unless lifetimes are fixed, the first target gets the longest one and each later one a
    // stagger less. Ungrouped, with a base of 3, a stagger of 0.5 and 4 targets, lifetimes run
    // 4.5, 4, 3.5, 3 against delays of 0, 0.5, 1, 1.5, so delay and lifetime add up to 4.5 for
    // each target.
    float lifetime =
        fixed ? s->fSubWaveValue1 : s->fSubWaveValue1 + stagger * float((grouped ? m_highestGroup : count) - 1);
    int placed = 0;
    if (grouped) {
        // The walk ends past the highest group even when the groups hold fewer points than asked.
        for (int group = 0; placed < count && group <= m_highestGroup; group++) {
            // All targets of one group share the same delay and lifetime.
            int inGroup = 0;
            while (placed < count && m_pPool[placed]) {
                CFWorldNode* point = FindUnoccupiedTargetPoint(group);
                if (!point)
                    break;
                const bool special = PointClass(point)->fBonusPoint != 0;
                m_pPool[placed++]->Activate(point, lifetime, delay, special ? m_specialMesh : m_normalMesh);
                inGroup++;
            }
            // A group number that placed no target adds no delay, so a gap in the numbering makes
            // no extra wait.
            if (inGroup > 0)
                delay += stagger;
            if (!fixed)
                lifetime -= stagger;
        }
        // Corrected to what was really placed. A target that was never activated sends no report,
        // and m_targetsUp would then not reach 0.
        m_cycleTargets = m_targetsUp = placed;
        return;
    }
    for (; placed < count && m_pPool[placed]; placed++) {
        CFWorldNode* point = FindUnoccupiedTargetPoint(-1);
        if (!point)
            break;
        const bool special = PointClass(point)->fBonusPoint != 0;
        m_pPool[placed]->Activate(point, lifetime, delay, special ? m_specialMesh : m_normalMesh);
        delay += stagger;
        if (!fixed)
            lifetime -= stagger;
    }
    m_cycleTargets = m_targetsUp = placed;
}

// Called for each target that goes, destroyed or not. The last one ends the cycle; a destroyed one
// also scores, may use up its point and may end the wave early.
void CMekkoTargetManager::TargetDeactivated(int destroyed, CFWorldNode* point)
{
    if (--m_targetsUp <= 0) {
        m_targetsUp = 0;
        m_state = MEKKOGAME_CYCLEOVER;
    }
    if (!destroyed)
        return;
    m_destroyedInWave++;
    const CECMekkoTargetManager* ec = Class();
    const CECMekkoTargetPoint* pc = PointClass(point);
    if (ec)
        m_score += float(pc && pc->fBonusPoint ? ec->fManagerByte2 : ec->fManagerByte1);
    if (CComponent_Hud* hud = Hud())
        hud->SetDisplayScore(int(m_score));
    const int index = PointIndex(point);
    // In a plain wave or a grouped sub-wave, a hit point is not used again for this sub-wave until
    // StartCurrentWave restores it. An index of -1, for a point not in the list, must not reach
    // the array.
    if (index >= 0 && m_pWave && m_pSubWave && (m_pWave->fWaveByte == 0 || m_pSubWave->fSubWaveByte3))
        m_available[index] &= ~Bit(m_subWaveIndex);
    if (EnoughTargetsDestroyedToEndWave()) {
        AllTimeUp();
        m_state = MEKKOGAME_CYCLEOVER;
        // After the last wave the clock stops at once, so no time is lost while the remaining
        // targets go; UpdateResults turns what is left into score. Before another wave the clock
        // is stopped later, by AdvanceToNextWave.
        if (!HasNextWave())
            m_clockPaused = 1;
    }
}

void CMekkoTargetManager::AllTimeUp()
{
    for (int i = 0; i < m_cycleTargets && i < m_poolSize; i++)
        if (m_pPool[i])
            m_pPool[i]->TimeUp();
}

// A positive fWaveByte is the number to destroy in the wave. At 0 the wave's fSubWaveByte1 is the
// number instead.
bool CMekkoTargetManager::EnoughTargetsDestroyedToEndWave() const
{
    if (!m_pWave)
        return false;
    const int kill = m_pWave->fWaveByte;
    if (kill == 0)
        return m_destroyedInWave >= m_pWave->fSubWaveByte1;
    return kill > 0 && m_destroyedInWave >= kill;
}

// Goes round the wave's chain, back to the wave itself after the last sub-wave, and skips those
// without a valid point. With sub-waves 0, 1 and 2, starting from 1, it tries 2, 0 and then 1
// again. After a full round without success it stops with m_validPoints at 0.
void CMekkoTargetManager::AdvanceToNextSubWave()
{
    if (!m_pWave || !m_pSubWave)
        return;
    m_pSearchStart = m_pSubWave;
    for (;;) {
        const CECMekkoTargetSubWave* next = NextSubWave(m_pWave, m_pSubWave);
        m_pSubWave = next ? next : m_pWave;
        m_subWaveIndex = next ? m_subWaveIndex + 1 : 0;
        m_validPoints = CountNumPoints(m_waveIndex, m_subWaveIndex);
        if (m_validPoints > 0)
            return;
        if (m_pSubWave == m_pSearchStart) {
            bkPrintf("ERROR!!! Can't find any targets to activate. Please check there are enough targets in all "
                     "waves\n");
            return;
        }
    }
}

// Entering stores the rival's state in m_rivalSave and leaving takes it from there, so each entry
// needs its exit before the next one.
void CMekkoTargetManager::RivalPose(bool enter)
{
    CPropMekko* rival = Rival();
    if (!rival)
        return;
    if (!enter) {
        rival->ExitCutScene(&m_rivalSave);
        return;
    }
    rival->EnterCutScene(&m_rivalSave, nullptr, 1);
    // Both transforms are turned, so neither keeps the old facing.
    for (CFTransform* transform : {rival->fTransform, rival->fNextTransform})
        if (transform)
            transform->SetOrientation(bIdentityQuaternion);
}

void CMekkoTargetManager::ShowText(const char* key, float seconds)
{
    CMode_Game* game = CMode_Game::Get();
    CComponent_Hud* hud = Hud();
    CFStringTableResource* table =
        game && game->m_pConversationManager ? game->m_pConversationManager->m_pStringTable : nullptr;
    if (hud)
        hud->DisplaySubtitleText(table, bkStringCRC(key, 0), g_white, seconds, 1, 0.0f, 0.0f, 0.0f);
}

bool CMekkoTargetManager::HasNextWave() const
{
    // The chain as walked at fix-up: a chain that comes back round ends there.
    return m_pWave && NextWave(m_pWave) && m_waveIndex + 1 < m_waveCount;
}

// Without a next wave the game goes to the results. Otherwise the index and both pointers move
// together, and the wave is its own first sub-wave. The new points are not shown here: Update does
// that once the end-of-wave time has run out.
void CMekkoTargetManager::AdvanceToNextWave()
{
    DeactivatePointsForWave();
    const CECMekkoTargetWave* next = HasNextWave() ? NextWave(m_pWave) : nullptr;
    if (!next) {
        FinishPlaying(1);
        return;
    }
    m_waveIndex++;
    m_subWaveIndex = 0;
    m_pWave = next;
    m_pSubWave = next;
    StartCurrentWave();
    m_state = MEKKOGAME_ENDOFWAVE;
    m_stateTimer = kEndOfWaveTime;
    m_clockPaused = 1;
    RivalPose(true);
    ShowText("END_OF_WAVE", kEndOfWaveTime);
}

// Sets the clock panels sliding and clears m_resultShown, so that UpdateResults begins with the
// time bonus and then judges the score afresh.
void CMekkoTargetManager::FinishPlaying(int allWavesDone)
{
    ShowText(allWavesDone ? "END_OF_GAME" : "OUT_OF_TIME", kForever);
    if (!allWavesDone)
        m_stateTimer = 2.0f;
    m_state = MEKKOGAME_RESULTS;
    DeactivatePointsForWave();
    m_resultShown = 0;
    for (int i = 0; i < 2; i++)
        if (CFWorldNodeOverlay* panel = Panel(i))
            panel->AlterToPosition(kPanelX[i], panel->fProperties[FOVERLAYPROP_Y].value, kPanelSlide, 0, 0);
    RivalPose(true);
}

// A running task on the X property means the slide is still going. A missing panel counts as
// standing still, so the results don't wait for it.
bool CMekkoTargetManager::PanelsMoving() const
{
    for (int i = 0; i < 2; i++)
        if (CFWorldNodeOverlay* panel = Panel(i); panel && panel->fProperties[FOVERLAYPROP_X].task != FPROPERTY_NOTASK)
            return true;
    return false;
}

// -------------------------------------------------------------- start and end

void CMekkoTargetManager::Start()
{
    const CECMekkoTargetManager* ec = Class();
    const CECMekkoTargetWave* first = ec ? WaveOf(ec->fManagerNode1.node) : nullptr;
    CPropMekko* rival = Rival();
    // No template, first wave or rival: no game.
    if ((m_state != MEKKOGAME_IDLE && m_state != MEKKOGAME_CHOICE) || !first || !rival || !m_pPool)
        return;
    // Read before End, which sets the state to idle.
    const bool firstStart = m_state == MEKKOGAME_IDLE;
    // Clears up the last game but keeps m_pCharacter and its saved state for the final End. It
    // must come before the fields below, because it zeroes m_timeLeft and cuts the rival's link.
    End(1);
    CComponent_Hud* hud = Hud();
    if (hud)
        hud->SetMiniGameMode(0);
    m_score = 0.0f;
    m_waveJustEnded = 0;
    if (hud)
        hud->SetDisplayScore(0);
    rival->m_pTargetManager = this;
    m_timeLeft = ec->fManagerValue1;
    if (hud)
        hud->SetDisplayTime(m_timeLeft, 0, 0);
    m_waveIndex = m_subWaveIndex = 0;
    m_pWave = first;
    m_pSubWave = first;
    StartCurrentWave();
    if (firstStart) {
        if (CMode_Game* game = CMode_Game::Get())
            game->FadeDown(kFade, 0, 0, 0);
        m_pCharacter = CCharacterManager::CurrentCharacter();
        // When the player already is the rival, RivalPose alone saves and poses him, and no second
        // save is made.
        if (m_pCharacter && m_pCharacter != rival) {
            m_pCharacter->EnterCutScene(&m_characterSave, nullptr, 1);
            for (CFTransform* transform : {m_pCharacter->fTransform, m_pCharacter->fNextTransform})
                if (transform)
                    transform->SetOrientation(bIdentityQuaternion);
        }
    }
    RivalPose(true);
    m_clockPaused = 1;
    m_state = MEKKOGAME_GETREADY;
    m_stateTimer = kGetReadyTime;
    m_lastGetReady = kGetReadyNotShown;
}

// Pass non-zero to keep the replaced character held for a replay; zero releases it and forgets it.
void CMekkoTargetManager::End(int keepCharacter)
{
    // Relies on the results, choice and payout states lying together in the enum. In these the
    // rival is still posed and has to be let go.
    if (m_state >= MEKKOGAME_RESULTS && m_state <= MEKKOGAME_PAYOUT)
        RivalPose(false);
    if (!keepCharacter && m_pCharacter) {
        if (m_pCharacter != Rival())
            m_pCharacter->ExitCutScene(&m_characterSave);
        m_pCharacter = nullptr;
    }
    if (CPropMekko* rival = Rival(); rival && rival->m_pTargetManager == this)
        rival->m_pTargetManager = nullptr;
    m_state = MEKKOGAME_IDLE;
    m_timeLeft = 0.0f;
    if (CComponent_Hud* hud = Hud())
        hud->SetMainMode();
}

// Stops a running game without verdict or payout. Targets are hidden and marked inactive directly
// rather than through TimeUp.
void CMekkoTargetManager::Reset()
{
    if (m_state == MEKKOGAME_IDLE)
        return;
    for (int i = 0; i < m_cycleTargets && i < m_poolSize; i++) {
        if (CPropMekkoTarget* target = m_pPool[i]) {
            Hide(target);
            target->m_active = 0;
        }
    }
    End(0);
}

// Treats each target as a sphere of radius HitHeight whose centre lies HitHeight above its
// position. With a HitHeight of 50 and a radius of 10, a point within 60 of that centre hits.
// Squares are compared, which needs no square root, and touching counts.
void CMekkoTargetManager::CheckCollisions(const float* point, float radius)
{
    for (int i = 0; i < m_cycleTargets && i < m_poolSize; i++) {
        CPropMekkoTarget* target = m_pPool[i];
        if (!target || !target->IsDestructable() || !target->fTransform)
            continue;
        const float* at = target->fTransform->fPosition;
        const float dx = point[0] - at[0], dy = point[1] - (at[1] + target->HitHeight()), dz = point[2] - at[2];
        const float reach = radius + target->HitHeight();
        if (dx * dx + dy * dy + dz * dz <= reach * reach)
            target->Damage(nullptr);
    }
}

// ------------------------------------------------------------------- update

void CMekkoTargetManager::Update()
{
    CRefPoint::Update();
    CComponent_Hud* hud = Hud();
    if (hud && !hud->m_items[kSubtitleItem].state)
        hud->SetItemVisible(kSubtitleItem, 0);
    // Runs before the state switch, so a clock that reaches 0 has its cycle-over state handled in
    // the same update. The time is held at 0 rather than shown negative.
    if (m_timeLeft > 0.0f && !m_clockPaused) {
        m_timeLeft -= CFSystem::deltaTSeconds;
        if (m_timeLeft <= 0.0f) {
            m_timeLeft = 0.0f;
            AllTimeUp();
            m_state = MEKKOGAME_CYCLEOVER;
        }
        if (hud)
            hud->SetDisplayTime(m_timeLeft, 0, 0);
    }
    const float dt = CFSystem::deltaTSeconds;
    switch (m_state) {
    case MEKKOGAME_CYCLEOVER: {
        // Waits until every target of the cycle is hidden, so the next cycle doesn't take one that
        // is still leaving.
        for (int i = 0; i < m_cycleTargets && i < m_poolSize; i++)
            if (m_pPool[i] && (m_pPool[i]->fFlags & FWORLDNODE_SHOWN))
                return;
        // The pause is the default; the two calls below replace it with their own states.
        m_state = MEKKOGAME_PAUSE;
        m_stateTimer = m_pSubWave ? m_pSubWave->fSubWaveValue2 : 0.0f;
        // Tested before the clock, so a wave finished just as time runs out counts as finished.
        if (EnoughTargetsDestroyedToEndWave()) {
            m_waveJustEnded = 1;
            AdvanceToNextWave();
        } else if (m_timeLeft <= 0.0f) {
            FinishPlaying(0);
        }
        break;
    }
    case MEKKOGAME_PAUSE:
        m_stateTimer -= dt;
        if (m_stateTimer > 0.0f)
            break;
        m_state = MEKKOGAME_PLAYING;
        // After a wave change the first sub-wave is already selected, and advancing here would
        // skip it.
        if (m_waveJustEnded)
            m_waveJustEnded = 0;
        else
            AdvanceToNextSubWave();
        StartCurrentCycle();
        break;
    case MEKKOGAME_ENDOFWAVE:
        m_stateTimer -= dt;
        if (m_stateTimer > 0.0f)
            break;
        RivalPose(false);
        m_state = MEKKOGAME_PAUSE;
        // The wave's own pause follows the end-of-wave text, now with the clock running and the
        // new points coming up.
        m_stateTimer = m_pWave ? m_pWave->fSubWaveValue2 : 0.0f;
        m_clockPaused = 0;
        ActivatePointsForWave();
        break;
    case MEKKOGAME_GETREADY:
        UpdateGetReady();
        break;
    case MEKKOGAME_RESULTS:
        UpdateResults();
        break;
    case MEKKOGAME_CHOICE:
        UpdateChoice();
        break;
    case MEKKOGAME_PAYOUT:
        UpdatePayout();
        break;
    default:
        break;
    }
}

void CMekkoTargetManager::UpdateGetReady()
{
    CMode_Game* game = CMode_Game::Get();
    if (game && !game->FadeFinished())
        return;
    if (m_lastGetReady == kGetReadyNotShown) {
        // The first frame after the fade: the rival takes over from the character it replaced.
        CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
        CPropMekko* rival = Rival();
        if (characters && rival && characters->m_pCurrentCharacter == m_pCharacter) {
            // In his own level the rival was current all along: switching to him again would deactivate him,
            // which puts the HUD back in its main mode and leaves the game's clock and score panel unselected,
            // so that the results would wait for its slide for good.
            if (m_pCharacter != rival)
                characters->SetCurrentCharacter(rival);
            if (game) {
                game->FadeUp(kFade, 0);
                if (game->m_pCameraManager)
                    game->m_pCameraManager->Reset();
            }
        }
    }
    // Each change of the timer's whole part shows its line; at 0, "GO" for a second.
    static const char* const kCount[] = {"GET_READY_1", "GET_READY_2", "GET_READY_3"};
    // The whole part of the timer: 4.0 gives 4, 3.98 gives 3 and 0.5 gives 0, which leaves the
    // last line standing. At 0 or below the part is -1, which shows the final line and starts
    // play.
    const int part = m_stateTimer > 0.0f ? int(m_stateTimer) : -1;
    if (part != m_lastGetReady) {
        m_lastGetReady = part;
        if (part > 3)
            ShowText("GET_READY_GET_READY", kForever);
        else if (part >= 1)
            ShowText(kCount[part - 1], kForever);
        else if (part < 0)
            ShowText("GET_READY_GO", 1.0f);
    }
    if (part < 0) {
        RivalPose(false);
        // Sets the state to playing, so the countdown isn't entered again.
        StartCurrentCycle();
        m_clockPaused = 0;
        return;
    }
    m_stateTimer -= CFSystem::deltaTSeconds;
}

void CMekkoTargetManager::UpdateResults()
{
    CComponent_Hud* hud = Hud();
    // Time left is turned into score a little each update, once the panels have come to rest. The
    // last step is cut to what remains, so the total bonus is the time left times the rate,
    // whatever the frame length.
    if (m_timeLeft > 0.0f) {
        if (!PanelsMoving()) {
            float dec = CFSystem::deltaTSeconds * MEKKO_TARGET_MANAGER_TIME_DEC;
            if (dec > m_timeLeft)
                dec = m_timeLeft;
            m_timeLeft -= dec;
            m_score += dec * MEKKO_TARGET_MANAGER_TIME_TO_SCORE;
            if (hud) {
                hud->SetDisplayScore(int(m_score));
                hud->SetDisplayTime(m_timeLeft, 0, 0);
            }
        }
        return;
    }
    // Result shown: 0 not yet, 1 the new high score showing, 2 the verdict showing.
    if (m_resultShown == 0) {
        m_resultShown = 2;
        m_stateTimer = kResultsTime;
        const int score = int(m_score);
        // Any better score is stored and unlocks the card, but the high-score line is shown just
        // when an earlier non-zero best was beaten. A first score goes straight to the verdict.
        if (score > m_bestScore) {
            const int old = m_bestScore;
            m_bestScore = score;
            if (CMode_Game* game = CMode_Game::Get())
                game->UnlockCard(kHighScoreCard);
            if (old != 0) {
                ShowText("NEW_HIGH_SCORE", kForever);
                m_stateTimer = kNewHighScoreTime;
                m_resultShown = 1;
                return;
            }
        }
        Verdict();
        return;
    }
    m_stateTimer -= CFSystem::deltaTSeconds;
    if (m_stateTimer > 0.0f)
        return;
    if (m_resultShown == 1) {
        m_resultShown = 2;
        m_stateTimer = kResultsTime;
        Verdict();
        return;
    }
    ShowText(m_passed ? "PRESS_X_TO_REPLAY_O_TO_CONTINUE" : "PRESS_X_TO_REPLAY", kForever);
    m_state = MEKKOGAME_CHOICE;
    for (int i = 0; i < 2; i++)
        if (hud && hud->m_items[kPanelItems[i]].controller)
            hud->m_items[kPanelItems[i]].state = 0;
    if (hud)
        hud->SetMiniGameMode(0);
    // No target belongs to a cycle any more, so the loops over the pool find nothing until the
    // next cycle starts.
    m_cycleTargets = 0;
    ActivatePointsForWave();
}

// Judges the best score, not the last one, so a poor replay after a good game still passes.
// Failures add up over replays and are saved: with fManagerByte3 at 3, the third failure passes
// anyway. m_passed is decided anew each time, while m_won stays set once earned.
void CMekkoTargetManager::Verdict()
{
    const CECMekkoTargetManager* ec = Class();
    const int needed = ec ? ec->fManagerShort : 0;
    m_passed = 0;
    if (m_bestScore >= needed) {
        m_passed = 1;
        ShowText("SCORED_ENOUGH", kForever);
    } else if (++m_failedAttempts >= (ec ? ec->fManagerByte3 : 0)) {
        m_passed = 1;
        ShowText("CONTINUE_ANYWAY", kForever);
    } else {
        ShowText("NOT_SCORED_ENOUGH", kForever);
    }
    if (m_passed)
        m_won = 1;
}

void CMekkoTargetManager::UpdateChoice()
{
    if (Pressed(CONTROLLERCHANNEL_BUTTONBOTTOM)) {
        Start();
        return;
    }
    if (!m_passed || !Pressed(CONTROLLERCHANNEL_BUTTONRIGHT))
        return;
    const CECMekkoTargetManager* ec = Class();
    const float dots = float(m_bestScore) * (ec ? ec->fManagerValue2 : 0.0f);
    // Converted saturating: a huge payout is the most an int holds.
    const int whole = dots >= 2147483520.0f ? 2147483647 : dots <= 1.0f ? 1 : int(dots);
    // At least one dot is owed, because UpdatePayout completes the level as it pays the last dot;
    // with nothing to pay it would never get there. A best score of 2500 at 0.01 each gives 25.
    m_dotsToPay = whole;
    m_state = MEKKOGAME_PAYOUT;
    m_payTimer = 0.0f;
    if (CComponent_Hud* hud = Hud()) {
        hud->SetMainMode();
        hud->SetItemVisible(kSubtitleItem, 0);
    }
}

// Pays by elapsed time, so a long frame pays several dots: 0.05 seconds at a delay of 0.02 pays
// two and carries 0.01 over.
void CMekkoTargetManager::UpdatePayout()
{
    m_payTimer += CFSystem::deltaTSeconds;
    CMode_Game* game = CMode_Game::Get();
    while (m_dotsToPay > 0 && m_payTimer >= g_MEKKO_TARGET_MANAGER_MUNDOT_DELAY) {
        m_payTimer -= g_MEKKO_TARGET_MANAGER_MUNDOT_DELAY;
        // Taken from the count before it is lowered: at an interval of 10, a payout of 25 asks for
        // the sound with 20 and 10 dots left.
        const int sound = m_dotsToPay % g_MEKKO_TARGET_MANAGER_MUNDOT_SAMPLE_INTERVAL == 0;
        m_dotsToPay--;
        if (game && game->m_pCollectiblesManager)
            game->m_pCollectiblesManager->MunDotCollected(nullptr, sound);
        if (m_dotsToPay == 0) {
            CFLevelComplete block;
            LevelComplete(&block);
            return;
        }
    }
}

// ------------------------------------------------------------------- record

int CMekkoTargetManager::SaveNode(char** cursor)
{
    UtilWriteChar(cursor, char(m_won));
    UtilWriteChar(cursor, char(m_failedAttempts));
    UtilWriteInt(cursor, m_bestScore);
    return 1;
}

void CMekkoTargetManager::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    in.Char(m_won);
    in.Char(m_failedAttempts);
    in.Int(m_bestScore);
    // Stops a game that was running when the record came in. Reset doesn't touch the three loaded
    // fields, so it can follow the reading.
    Reset();
}

CFWorldNode* NodeFactory_CMekkoTargetManager() { return new ("File", 0, BALLOC_GAME) CMekkoTargetManager; }
