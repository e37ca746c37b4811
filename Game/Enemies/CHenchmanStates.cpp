/*
 * Runs the henchman's attack and possession as small machines that start an animation, poll until
 * it has ended and then choose the next step. In the attack, PlayCorrectAnim picks and starts a
 * move, while Update advances the punch index and raises the finished flag that CHenchman's
 * FinishAttackCondition reads. In the possession, Update hides the enemy and makes the playable
 * henchman current, then waits until CHenchman::UnPossess changes the sub-state, after which the
 * recovery animations lead back to patrol.
 */
#include "Characters/CPropHenchMan.h"
#include "Characters/CPropMoxa.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CHenchman.h"
#include "Framework/Managers/CCharacterManager.h"
#include "bCollision/bSimulation/bBody.h"

// Punches sit at even indexes, so adding 2 goes from one punch to the next: 0, 2, 4.
const char* const g_henchmanAttackAnims[5] = {"punch1", "punch1end", "punch2", "punch2end", "punch3"};

namespace {

constexpr float kHenchmanRunBeyond = 250.0f;   // farther than this every attack move is a run
constexpr float kHenchmanBlend = 0.12f;

// Plays the animation once; its name CRC.
uint32_t HenchmanPlay(CAIBase* henchman, const char* name)
{
    const uint32_t crc = AICrc(name);
    henchman->PlayAnim(crc, FANIMLOOP_ONCE, 0, kHenchmanBlend, 1.0f);
    return crc;
}

void HenchmanFacePlayer(CAIBase* henchman)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (player && player->fTransform && henchman->fTransform)
        AIFacePoint(henchman, player->fTransform->fPosition);
}

// With no distance to be had this is false, so a missing player counts as near and no run is
// started. The limit is 62500 squared; a player who was within 200 when the attack began must pass
// 250 before the henchman runs.
bool HenchmanPlayerBeyondRun(const CAIBase* henchman)
{
    float d2 = 0.0f;
    return AIPlayerFlatDistanceSquared(henchman, &d2) && d2 > kHenchmanRunBeyond * kHenchmanRunBeyond;
}

}   // namespace

// The attack.

void CAIHenchmanAttackState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIHenchmanAttackState::EnterState(void*)
{
    m_punchIndex = 0;
    m_moveKind = HENCHMANMOVE_NONE;
    m_currentAnim = 0;
    m_ending = false;
    m_finished = false;
    // The mask 3 gives 0 to 3 side-steps. This must be set before PlayCorrectAnim, which spends
    // the first one at once.
    m_sideStepsLeft = int32_t(AIRandomBits(16, 3));
    PlayCorrectAnim();
}

void CAIHenchmanAttackState::PlayCorrectAnim()
{
    // Distance is tested first, so a run does not use up a side-step.
    if (HenchmanPlayerBeyondRun(m_pOwner)) {
        m_moveKind = HENCHMANMOVE_RUN;
    } else if (m_sideStepsLeft > 0) {
        // Masked to 0 to 255, the random value splits evenly: 0 to 127 steps right, 128 to 255
        // left.
        m_moveKind = AIRandomBits(23, 0xFF) < 128 ? HENCHMANMOVE_SIDESTEPRIGHT : HENCHMANMOVE_SIDESTEPLEFT;
        m_sideStepsLeft--;
    } else {
        m_moveKind = HENCHMANMOVE_PUNCH;
    }
    const char* name = nullptr;
    switch (m_moveKind) {
    case HENCHMANMOVE_SIDESTEPLEFT:
        name = "sidestepleft";
        break;
    case HENCHMANMOVE_SIDESTEPRIGHT:
        name = "sidestepright";
        break;
    case HENCHMANMOVE_RUN:
        name = "run";
        break;
    default: {
        CPropPlayableCharacter* player = EnemyPlayer();
        // The move kind stays a punch during "runattack", so Update does not keep turning the
        // henchman towards the player while it plays.
        if (player && player->IsRunning()) {
            name = "runattack";
            m_ending = true;
        } else {
            name = g_henchmanAttackAnims[m_punchIndex];
        }
        break;
    }
    }
    m_currentAnim = HenchmanPlay(m_pOwner, name);
}

int CAIHenchmanAttackState::Update(void* owner)
{
    CAIBase* henchman = m_pOwner;
    if (!henchman->IsAnimPlaying(m_currentAnim)) {
        if (m_ending) {
            m_finished = true;
        } else if (m_moveKind == HENCHMANMOVE_PUNCH) {
            // A punch's ending is skipped unless the player has got away, which ends the combination.
            if (HenchmanPlayerBeyondRun(henchman)) {
                m_ending = true;
                m_punchIndex += 1;
            } else {
                m_punchIndex += 2;
            }
            // After "punch3" at index 4 the index becomes 5 or 6. Both lie past the table's end,
            // so the attack must finish here before PlayCorrectAnim could use the index.
            if (m_punchIndex > 4) {
                m_finished = true;
            } else {
                PlayCorrectAnim();
                HenchmanFacePlayer(henchman);
            }
        } else {
            PlayCorrectAnim();
        }
    }
    // Runs and side-steps track the player at each update, whereas a punch keeps the direction it
    // was given when it started.
    if (m_moveKind != HENCHMANMOVE_PUNCH)
        HenchmanFacePlayer(henchman);
    henchman->KeepInBounds();
    return CAIAttackState::Update(owner);
}

// The possession.

void CAIHenchmanPossessState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIHenchmanPossessState::EnterState(void*)
{
    m_subState = HENCHMANPOSSESS_POSSESSED;
    HenchmanPlay(m_pOwner, "possessed");
}

int CAIHenchmanPossessState::Update(void* owner)
{
    auto* henchman = static_cast<CHenchman*>(m_pOwner);
    switch (m_subState) {
    // The sub-state stays the same after the swap. The cleared enabled flag is what stops the swap
    // from being made again on later updates.
    case HENCHMANPOSSESS_POSSESSED: {
        // Hidden, it waits for UnPossess.
        if (!(henchman->fFlags & FWORLDNODE_ENABLED) || henchman->IsAnimPlaying(AICrc("possessed")))
            break;
        // The playable henchman the possessing ghost holds, when the current character is one.
        auto* ghost = dynamic_cast<CPropMoxa*>(CCharacterManager::CurrentCharacter());
        CPropHenchMan* playable = ghost ? ghost->m_pPossessedHenchman : nullptr;
        CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
        if (!playable || !characters) {
            // Nobody to take its place: it shakes the possession off.
            HenchmanPlay(henchman, "groggy");
            m_subState = HENCHMANPOSSESS_GROGGY;
            break;
        }
        // UnPossess reverses these three steps, so whatever is switched off here has to be
        // switched on again there.
        henchman->EnableNode(0);
        henchman->ShowNode(0);
        if (_TBBody* body = henchman->fGetBody())
            bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
        // CHenchman's destructor clears this link if the enemy goes first.
        playable->m_pPossessedEnemy = henchman;
        characters->SetCurrentCharacter(playable);
        break;
    }
    case HENCHMANPOSSESS_RELEASED:
        HenchmanPlay(henchman, "dispossessed");
        m_subState = HENCHMANPOSSESS_DISPOSSESSED;
        break;
    case HENCHMANPOSSESS_DISPOSSESSED:
        if (!henchman->IsAnimPlaying(AICrc("dispossessed"))) {
            HenchmanPlay(henchman, "groggy");
            m_subState = HENCHMANPOSSESS_GROGGY;
        }
        break;
    default:
        // The default case serves the groggy sub-state, whichever way it was reached.
        if (!henchman->IsAnimPlaying(AICrc("groggy")))
            henchman->RequestState(henchman->m_pPatrolState);
        break;
    }
    return CAIState::Update(owner);
}
