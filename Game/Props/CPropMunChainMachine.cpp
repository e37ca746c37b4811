/*
 * Lets a spline's dots out along their chain and sends the hero down it. PostLoadFixup picks the
 * first state and works out the trigger range that Update tests. EnableMachine resets m_dotsOut
 * and m_progress, which Dispense then advances each frame, activating dots through the room's dot
 * manager until the state becomes MUNCHAIN_COMPLETE. The spline links both sides: it holds a
 * pointer back to the machine and the m_chainLeft flag that readies it again. Class, spline and
 * dot manager are looked up afresh at each use and may be null.
 */
#include "Props/CPropMunChainMachine.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Effects/CCrystalEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Player/DebugMessage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kChainSoundNear = 50.0f, kChainSoundFar = 5000.0f;
constexpr int kChainSoundVolume = 255;
constexpr uint32_t kChainSoundFlags = 0xC0000000u;
// Where the crystal shows, in the machine's own frame, and its size there.
constexpr float kChainCrystalSpot[4] = {0.0f, 40.0f, 38.0f, 1.0f};
constexpr float kChainCrystalScale = 0.6f;
// Dots a second at the ends of the chain, and how many more in the middle.
constexpr float kChainSlowestRate = 5.0f;
// Half of the extra rate: Dispense multiplies it by cosine plus one, which runs from 0 to 2, so
// the middle gains 20 and peaks at 25.
constexpr float kChainRateSwing = 10.0f;
constexpr float kChainHalfPi = float(M_PI / 2.0);

// Gives 0 for a missing game or manager and for a type outside the table, so a nonzero answer
// proves that the pointers and the index are usable. SpendCrystal relies on this.
int32_t CrystalsCollected(int type)
{
    CMode_Game* game = CMode_Game::Get();
    CCollectiblesManager* collectibles = game ? game->m_pCollectiblesManager : nullptr;
    return collectibles && type >= 0 && type < COLLECTIBLETYPE_COUNT ? collectibles->m_collected[type] : 0;
}

void SpendCrystal(int type)
{
    if (CrystalsCollected(type) != 0)
        CMode_Game::Get()->m_pCollectiblesManager->m_collected[type]--;
}

}   // namespace

CPropMunChainMachine::CPropMunChainMachine() = default;

const CECMunChainMachine* CPropMunChainMachine::Class() const
{
    return dynamic_cast<const CECMunChainMachine*>(fEntityClass);
}

CMunDotSpline* CPropMunChainMachine::Spline() const
{
    const CECMunChainMachine* ec = Class();
    return ec ? dynamic_cast<CMunDotSpline*>(ec->fChainSpline.node) : nullptr;
}

CMunDotManager* CPropMunChainMachine::Dots() const
{
    auto* room = dynamic_cast<CRoom*>(fRoom);
    return room ? room->m_pDotManager : nullptr;
}

const char* CPropMunChainMachine::EffectName(int crystalType, bool needsCrystal)
{
    if (!needsCrystal)
        return "FX_YellowCrystal";
    return crystalType == 24 ? "FX_Sapphire" : crystalType == 23 ? "FX_Amber" : "FX_Ruby";
}

void CPropMunChainMachine::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECMunChainMachine* ec = Class();
    // The rest belongs to one pass; running it again would create a second loop sound and put a
    // running machine back to its start state.
    if (pass != fFirstFixupPassNumber || !ec)
        return;
    if (CMunDotSpline* spline = Spline())
        spline->m_pMachine = this;
    const uint32_t type = ec->fCrystalType;
    if (type != 1 && type != 23 && type != 24)
        FatalError("MunMachine '%s' does not specify a valid crystal type\n", fName);
    if (ec->fStartsRunning) {
        m_state = MUNCHAIN_COMPLETE;
        StartEffect();
    } else {
        m_state = MUNCHAIN_WAITING;
    }
    if (!ec->fCrystalLook)
        StartEffect();
    // The radius is given in hundreds of units and kept squared, so HeroInRange needs no square
    // root: 3 becomes 300, then 90000.
    const float range = ec->fTriggerRadius * 100.0f;
    m_rangeSquared = range * range;
    if (fTransform)
        m_pLoopSound = m_soundUser.CreateSoundPositional(bkStringCRC("s_ge_mun_chain_loop.wav", 0), 0, fTransform,
                                                         kChainSoundNear, kChainSoundFar, kChainSoundVolume,
                                                         kChainSoundFlags, uint32_t(-1));
}

bool CPropMunChainMachine::HeroInRange() const
{
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character || !NodeClassIs(character, FENTITYCLASSID_GULPO) || !character->fTransform || !fTransform)
        return false;
    return bmVectorSquaredDistance(character->fTransform->fPosition, fTransform->fPosition) < m_rangeSquared;
}

void CPropMunChainMachine::Update()
{
    CPropObjectBase::Update();
    const CECMunChainMachine* ec = Class();
    if (!ec)
        return;
    CMunDotSpline* spline = Spline();
    switch (m_state) {
    case MUNCHAIN_WAITING:
        if (CrystalsCollected(int(ec->fCrystalType)) != 0 && HeroInRange()) {
            // This leaves the waiting state before the next update, so one visit costs one
            // crystal.
            EnableMachine(true);
            SpendCrystal(int(ec->fCrystalType));
        }
        break;
    case MUNCHAIN_READY:
        if (HeroInRange())
            EnableMachine(true);
        break;
    case MUNCHAIN_DISPENSING:
        if (spline)
            Dispense(spline);
        break;
    case MUNCHAIN_COMPLETE:
        if (spline && spline->m_chainLeft) {
            m_state = MUNCHAIN_READY;
            spline->m_chainLeft = 0;
        }
        break;
    default:
        break;
    }
}

// m_progress counts in dots: whole dots leave it in the loop, and the fraction left says how far
// the chain has slid towards its next slot. An empty spline (n 0) skips the rate, lets nothing out
// and completes at once.
void CPropMunChainMachine::Dispense(CMunDotSpline* spline)
{
    const int n = spline->m_dotCount;
    CMunDotManager* dots = Dots();
    if (n > 0) {
        // The rate swings from 5 dots a second at either end of the chain to 25 in the middle.
        const float phase = float(2.0 * M_PI) * float(m_dotsOut) / float(n) - float(M_PI);
        // With n = 40 and 10 dots out, phase is -pi/2 and its cosine 0, giving 1 * 10 + 5 = 15
        // dots a second. With none out the cosine is -1, leaving 5.
        m_progress += ((std::cos(phase) + 1.0f) * kChainRateSwing + kChainSlowestRate) * CFSystem::deltaTSeconds;
    }
    // A loop, because a long frame can owe several dots. EnableMachine starts m_progress at 1, so
    // the first dot comes out on the first frame that adds any time.
    while (m_progress > 1.0f && m_dotsOut < n) {
        m_dotsOut++;
        // Dots 1 to n - 1 come out in order, the first dot last.
        const int slot = m_dotsOut == n ? 0 : m_dotsOut;
        if (dots)
            dots->MoveToActiveList(spline->m_firstDotId + slot, nullptr, nullptr);
        m_progress -= 1.0f;
    }
    if (m_dotsOut >= n) {
        PlaceMunDotsInFinalPosition();
        m_state = MUNCHAIN_COMPLETE;
        StopLoop();
        return;
    }
    // The newest dot eases out of the machine, the last one eases into place; the chain slides with them.
    float t = m_progress;
    // With one dot out, sin(x + 3pi/2) + 1 equals 1 - cos(x), a slow start: m_progress 0.5 gives t
    // 0.29. With n - 1 out, the plain sine slows at the end: 0.5 gives 0.71. In a chain of two
    // dots the first case wins.
    if (m_dotsOut == 1)
        t = std::sin(m_progress * kChainHalfPi + 3.0f * kChainHalfPi) + 1.0f;
    else if (m_dotsOut == n - 1)
        t = std::sin(m_progress * kChainHalfPi);
    // Each dot that is out slides from the slot before its own to its own. With two out and t at 1
    // they fill slots 1 and 2; when the third appears t falls back to about 0 and the three fill
    // slots 0, 1 and 2, so no dot seems to jump. m_dotsOut is below n here, which keeps the index
    // inside the chain.
    for (int i = 1; i <= m_dotsOut && spline->m_pDots; i++) {
        CMunDotManager::SMunDot* from = spline->m_pDots[i - 1];
        CMunDotManager::SMunDot* dot = spline->m_pDots[i];
        if (!from || !dot)
            continue;
        bmVectorLerp(dot->position, from->basePosition, dot->basePosition, t);
        dot->position[3] = 1.0f;
        dot->currentGroundHeight = from->finalGroundHeight * (1.0f - t) + dot->finalGroundHeight * t;
        dot->flags |= MUNDOT_MOVED;
    }
}

void CPropMunChainMachine::EnableMachine(bool on)
{
    // Switching on again would restart the count in the middle of a chain, so the dispensing and
    // complete states refuse it.
    if (!on || (m_state != MUNCHAIN_WAITING && m_state != MUNCHAIN_READY))
        return;
    m_state = MUNCHAIN_DISPENSING;
    m_dotsOut = 0;
    m_progress = 1.0f;
    if (m_pLoopSound)
        m_pLoopSound->Start();
    StartEffect();
}

void CPropMunChainMachine::StartEffect()
{
    const CECMunChainMachine* ec = Class();
    CMode_Game* game = CMode_Game::Get();
    CEffectManager* effects = game ? game->m_pEffectManager : nullptr;
    if (!ec || !effects || !fTransform || effects->Resolve(m_crystalEffect))
        return;
    float matrix[4][4];
    fTransform->GetMatrix(matrix);
    float spot[4];
    bmMatMultiplyVector2(spot, matrix, kChainCrystalSpot);
    CFWorldNodeEffect* effect = effects->StartEffect(EffectName(int(ec->fCrystalType), ec->fCrystalLook != 0), spot,
                                                     fTransform->fOrientation, nullptr, fSector);
    if (!effect)
        return;
    m_crystalEffect = effects->HandleOf(effect);
    if (auto* crystal = dynamic_cast<CCrystalEffect*>(effect)) {
        crystal->m_scaled = 1;
        for (float& axis : crystal->m_scale)
            axis = kChainCrystalScale;
    }
}

int CPropMunChainMachine::FirstDotCollected(int dotIndex)
{
    CMunDotSpline* spline = Spline();
    if (!spline || dotIndex != spline->m_firstDotId)
        return 0;
    // Only the hero rides: not a ghost he handed over to, nor a main character of another class.
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    CPropCharacter* current = CCharacterManager::CurrentCharacter();
    auto* hero = dynamic_cast<CPropGulpo*>(current);
    // Still 1, since the dot did belong to this chain; just the ride is withheld.
    if (!hero || !characters || current != characters->m_pMainCharacter || !NodeClassIs(hero, FENTITYCLASSID_GULPO))
        return 1;
    hero->FollowMunChain(spline);
    if (hero->fTransform)
        m_soundUser.PlaySoundPositional(bkStringCRC("s_ge_mun_chain_start.wav", 0), hero->fTransform->fPosition,
                                        kChainSoundNear, kChainSoundFar, kChainSoundVolume, kChainSoundFlags);
    return 1;
}

void CPropMunChainMachine::PlaceMunDotsInFinalPosition()
{
    CMunDotSpline* spline = Spline();
    for (int i = 0; spline && spline->m_pDots && i < spline->m_dotCount; i++)
        if (CMunDotManager::SMunDot* dot = spline->m_pDots[i]) {
            bmVectorCopy(dot->position, dot->basePosition);
            dot->currentGroundHeight = dot->finalGroundHeight;
        }
}

void CPropMunChainMachine::StopLoop()
{
    if (m_pLoopSound && m_pLoopSound->IsActive())
        m_pLoopSound->Stop();
}

// m_dotsOut and m_progress are not written, which is why LoadNode finishes a chain saved while
// dispensing.
int CPropMunChainMachine::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteChar(cursor, char(m_state));
    return 1;
}

void CPropMunChainMachine::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    // Preset with the current state, so a record that ends early changes nothing here.
    int32_t saved = m_state;
    CPlatformRecordReader(cursor).Char(saved);
    // A crystal spent since the checkpoint stays spent: a saved wait keeps a machine that has run.
    const bool hasRun = m_state == MUNCHAIN_READY || m_state == MUNCHAIN_DISPENSING || m_state == MUNCHAIN_COMPLETE;
    // Values outside 1 to 4 are ignored. A saved 1 on a machine now at 4 keeps 4, while a saved 2
    // makes it 2 and the dots are hidden below.
    if (saved >= MUNCHAIN_WAITING && saved <= MUNCHAIN_COMPLETE && !(saved == MUNCHAIN_WAITING && hasRun))
        m_state = saved;
    const int32_t state = m_state;
    if (state == MUNCHAIN_DISPENSING) {
        PlaceMunDotsInFinalPosition();
        m_state = MUNCHAIN_COMPLETE;
    }
    CMunDotSpline* spline = Spline();
    CMunDotManager* dots = Dots();
    for (int i = 0; spline && dots && i < spline->m_dotCount; i++) {
        const int id = spline->m_firstDotId + i;
        if ((state == MUNCHAIN_WAITING || state == MUNCHAIN_READY) && !dots->IsDotInDisabledList(id))
            dots->MoveToInactiveList(id, nullptr, nullptr);
        else if ((state == MUNCHAIN_DISPENSING || state == MUNCHAIN_COMPLETE) && !dots->IsDotInActiveList(id))
            dots->MoveToActiveList(id, nullptr, nullptr);
    }
    // The state is not MUNCHAIN_DISPENSING by now, so a loop still playing from before the load
    // has to end.
    StopLoop();
}

CFWorldNode* NodeFactory_CPropMunChainMachine() { return new ("File", 0, BALLOC_GAME) CPropMunChainMachine; }
