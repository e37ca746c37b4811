/*
 * Polls the node's children once a frame while the state is running. Every pass walks the child
 * ring and picks switches and coins out by entity class, so nothing is cached and the children may
 * be mixed in any order. Update then either hands over to ChallengeCompleted or releases the
 * switches through ResetSwitches; both outcomes leave the running state, so each is acted on once.
 */
#include "Framework/Nodes/CChallengeManager.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/ChildRing.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CPropSwitch.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr float kCoinFadeIn = 0.5f;

template <class Node> Node* ChildOfClass(CFWorldNode* child, EFEntityClassId id)
{
    // Comparing the class id first lets children without an entity class, or of another class,
    // drop out before the cast.
    return child->fEntityClass && child->fEntityClass->fId == id ? dynamic_cast<Node*>(child) : nullptr;
}

}   // namespace

CChallengeManager::CChallengeManager() { fPollingFlags |= FNODEPOLL_UPDATE; }

CChallengeManager::~CChallengeManager() = default;

void CChallengeManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeRefPoint::PostLoadFixup(world, pass);
}

void CChallengeManager::Update()
{
    CRefPoint::Update();
    if (m_state != CHALLENGE_RUNNING)
        return;
    // The walk ends at the first switch that is not on. With no switch child the flag stays true
    // and the challenge counts as completed.
    bool allPressed = true;
    for (CFWorldNode* child = fFirstChild; child && allPressed; child = NextChild(this, child))
        if (auto* button = ChildOfClass<CPropSwitch>(child, FENTITYCLASSID_SWITCH))
            allPressed = button->IsOn();
    if (allPressed) {
        ChallengeCompleted();
        return;
    }
    CMode_Game* game = CMode_Game::Get();
    // Without a game or a collectibles manager the time reads as -1, which counts as run out.
    const float timeLeft =
        game && game->m_pCollectiblesManager ? game->m_pCollectiblesManager->m_challengeValue : -1.0f;
    if (timeLeft <= 0.0f) {
        m_state = CHALLENGE_WAITING;
        ResetSwitches();
    }
}

void CChallengeManager::ChallengeCompleted()
{
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child)) {
        if (auto* coin = ChildOfClass<CCollectible>(child, FENTITYCLASSID_COINCOLLECTIBLE))
            coin->EnableAndReset(kCoinFadeIn);
        // Clearing the main body's collision callback is what stops the switch from reacting; its
        // pressed state is left as it is.
        if (auto* button = ChildOfClass<CPropSwitch>(child, FENTITYCLASSID_SWITCH))
            if (_TBBody* body = button->GetMainBody())
                body->collisionCallback = nullptr;
    }
    m_soundUser.PlaySound(bkStringCRC("complete_puzzle.wav", 0), -1, 0);
    m_state = CHALLENGE_COMPLETED;
}

void CChallengeManager::ResetSwitches()
{
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child))
        if (auto* button = ChildOfClass<CPropSwitch>(child, FENTITYCLASSID_SWITCH))
            button->UnPressSwitch();
}

CFWorldNode* NodeFactory_CChallengeManager() { return new ("File", 0, BALLOC_GAME) CChallengeManager; }
