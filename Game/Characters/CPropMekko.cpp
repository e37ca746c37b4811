// The robot rival: construction, fix-up, its records, activation, the pad,
// hits taken, health pick-ups and the checkpoint record. Its hits on
// enemies are in CPropMekkoHits.cpp, its states in MekkoStates.cpp.
#include "Characters/CPropMekko.h"

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CharacterEffects.h"
#include "Characters/MekkoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Copied into the records by InitPhysicsPropertiesForStates, so a later change has no effect until
// they are filled again.
float g_MEKKO_TURN_SPEED = 0.1f;
float g_MEKKO_PUNCH_RADIUS = 150.0f;
float g_MEKKO_STOMP_RADIUS = 200.0f;
// Counted down in sixtieths of a second, so 5 is about 0.08 seconds.
float MEKKO_HURT_TIME = 5.0f;
// Lost per second while not spinning: a temperature of 1 needs five seconds to cool.
float g_MEKKO_SPIN_TEMP_DECREASE_SPEED = 0.2f;

// The row count is also passed by hand to FillStateRecords, so a new row needs both numbers
// changed.
SCharacterStateTunables g_MEKKOSTATE_[3] = {
    {MEKKOSLOT_PUNCH, "PUNCH", {0x20000000, 0.0f, 0.1f, 0.5f, 3}},
    {MEKKOSLOT_SPIN, "SPIN", {0x20000000, 0.0f, 0.1f, 0.5f, 3}},
    {MEKKOSLOT_BOO, "BOO", {0x20000000, 0.0f, 0.1f, 0.5f, 3}},
};

// One effect shared by the class, looked up in GlobalInitAtLevelStart and handed to WearEffect in
// PostLoadFixup.
CFWorldNodeEffect* CPropMekko::ms_pBooEffect;

namespace {

// The controls the rival reads (entries of g_playerControls).
enum : int {
    CONTROL_PUNCHRIGHT = 22,
    CONTROL_PUNCHLEFT = 23,
    CONTROL_SPIN = 24,
    CONTROL_BOO = 25,
};

constexpr float kWalkMinAnimSpeed = 0.25f, kWalkMaxAnimSpeed = 1.0f;
constexpr int kRivalEnemyTargets = 23;
constexpr uint32_t kNodeFlagRender = 0x20000000;
constexpr uint32_t kActorAlwaysDirty = 0x3C000000;
constexpr float kContactMaterial = 0.46f;
constexpr float kFocusGain = 0.6f;
constexpr float kRumbleStrength = 0.05f, kRumbleSeconds = 0.05f;
constexpr float kPi = 3.14159265f;
constexpr float kDefaultBlend = 0.05f;

// Entry data: the punch's side for each request.
const int kSides[2] = {0, 1};

bool PressedControl(const CPropPlayableCharacter* c, int control)
{
    // Without a pad channel the control counts as not pressed.
    const _TBIInputChannel* pad = PadChannel(c->m_pController, g_playerControls[control]);
    return pad && pad->pressed != 0;
}

uint32_t NodeCrc(const char* name) { return bkStringCRC(name, 0); }

}   // namespace

CPropMekko::CPropMekko()
{
    m_analogueWalkMinAnimSpeed = kWalkMinAnimSpeed;
    m_analogueWalkMaxAnimSpeed = kWalkMaxAnimSpeed;
    // Zeroed on allocation, so slots that nothing fills read as zeros.
    m_pStateProperties = new ("File", 0, BALLOC_GAME) SStatePhysicsProperties[MEKKOSLOT_COUNT]();
    // Marks enemy types 0 to 22; the array must hold at least that many entries.
    for (int i = 0; i < kRivalEnemyTargets; i++)
        m_enemyTypeTargets[i] = 1;
}

CPropMekko::~CPropMekko()
{
    // States go first, while the object is still whole.
    DeleteStates();
    delete[] m_pStateProperties;
    // The base destructors run after this one, and the null keeps them from seeing a freed array.
    m_pStateProperties = nullptr;
}

void CPropMekko::CreateStates()
{
    // The punch state stands for all five, which are made and deleted together.
    if (m_pStatePunch)
        return;
    m_pStatePunch = new ("File", 0, BALLOC_GAME) CMekkoStatePunch;
    m_pStateSpin = new ("File", 0, BALLOC_GAME) CMekkoStateSpin;
    m_pStateBoo = new ("File", 0, BALLOC_GAME) CMekkoStateBoo;
    m_pStateDead = new ("File", 0, BALLOC_GAME) CMekkoStateDead;
    m_pStateHurt = new ("File", 0, BALLOC_GAME) CMekkoStateHurt;
}

void CPropMekko::DeleteStates()
{
    // Requests still queued may point at states about to be deleted, so the queue is emptied
    // first.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    // Works on the addresses of the members so that each is set to null. That makes a second call
    // from the destructor harmless and lets CreateStates build them again.
    for (CState** state : {&m_pStatePunch, &m_pStateSpin, &m_pStateBoo, &m_pStateDead, &m_pStateHurt}) {
        delete *state;
        *state = nullptr;
    }
}

void CPropMekko::InitPhysicsPropertiesForStates()
{
    CPropPlayableCharacter::InitPhysicsPropertiesForStates();
    if (!m_pStateProperties)
        return;
    // Just the turn speed of these three generic records changes; their other values stay as the
    // base set them.
    for (int slot : {PLAYERSLOT_BREATHE, PLAYERSLOT_WALK, PLAYERSLOT_RUN})
        m_pStateProperties[slot].turnSpeed = g_MEKKO_TURN_SPEED;
    FillStateRecords(this, g_MEKKOSTATE_, 3);
}

// Compares name checksums and not pointers. A null state gives false, so callers may ask about a
// state that has not been made yet.
bool CPropMekko::InState(const CState* state) const { return state && CurrentStateCRC() == state->m_nameCRC; }

bool CPropMekko::HasGun() const
{
    // Whether he is armed comes from the entity class. Another class, or none, means no gun.
    const auto* rivalClass = dynamic_cast<const CECMekkoPlayable*>(fEntityClass);
    return rivalClass && rivalClass->fArmed;
}

float CPropMekko::Temperature() const
{
    // The spin state object holds the temperature, so it persists between spins and can cool in
    // Update while that state is not running.
    return m_pStateSpin ? static_cast<const CMekkoStateSpin*>(m_pStateSpin)->m_temperature : 0.0f;
}

void CPropMekko::GlobalInitAtLevelStart(CFMode_World* world)
{
    // Stays null when there is no world, no such node or a node of another type. The search has to
    // come before PostLoadFixup for the effect to be worn.
    ms_pBooEffect = world ? dynamic_cast<CFWorldNodeEffect*>(world->FindNode("FX_MekkoBoo", nullptr, 1)) : nullptr;
    SetEffectFollowsAttachment(ms_pBooEffect);
}

void CPropMekko::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropPlayableCharacter::PostLoadFixup(world, pass);
    const auto* rivalClass = dynamic_cast<const CECMekkoPlayable*>(fEntityClass);
    // Pass 0 builds the rival and later passes give him health and a first state. The order
    // matters because the states requested here are created in pass 0.
    if (pass != 0) {
        // Without the class data the maximum is 0, and the health ratio then comes out as 0.
        m_health = m_maxHealth = rivalClass ? int32_t(rivalClass->fMaxHealth) : 0;
        UpdateHealthRatio();
        RequestState(m_pBreatheState);
        if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
            actor->SetDefaultAnim(m_basicAnimCRCs[PLAYERANIM_BREATHE], 0, kDefaultBlend);
        return;
    }
    m_ledgeFlags = 0;
    m_bGunChecked = 0;
    // The spine pointer doubles as the mark that the five nodes have been fetched. In both pairs
    // index 0 is left and index 1 is right.
    if (fActorResource && !m_pSpineNode) {
        m_pSpineNode = fActorResource->GetNewNodeInstancePtr(NodeCrc("spine1"));
        m_pWristNodes[0] = fActorResource->GetNewNodeInstancePtr(NodeCrc("lwrist"));
        m_pWristNodes[1] = fActorResource->GetNewNodeInstancePtr(NodeCrc("rwrist"));
        m_pAnkleNodes[0] = fActorResource->GetNewNodeInstancePtr(NodeCrc("lankle"));
        m_pAnkleNodes[1] = fActorResource->GetNewNodeInstancePtr(NodeCrc("rankle"));
    }
    CreateStates();
    fFlags |= kNodeFlagRender;
    if (fActorResource)
        fActorResource->fActorFlags |= kActorAlwaysDirty;
    if (CCharacterManager* characters = CCharacterManager::m_pCharacterManager) {
        // He registers in two roles, as the main character and as the rival, so code asking for
        // the main character gets him.
        characters->m_pMainCharacter = this;
        characters->m_pMekko = this;
    }
    // The game's own level is preferred; the world being fixed up is the fallback when there is no
    // game or it has no level yet.
    CGameMode_World* level = CMode_Game::Get() ? CMode_Game::Get()->m_pLevelWorld : nullptr;
    if (!level)
        level = dynamic_cast<CGameMode_World*>(world);
    if (level && m_pLookAtInfo) {
        level->CreateHintCamera(m_pLookAtInfo);
        if (level->m_pHintCamera)
            level->m_pHintCamera->PushCameraSettings(HINTCAM_MEKKO);
    }
    if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        actor->m_specularLighting = 1;
    // Gives him a valid record before a state picks its own.
    if (m_pStateProperties)
        m_pCurrentProperties = &m_pStateProperties[PLAYERSLOT_BREATHE];
    // The actor may load later than this pass, so the animation tree is hooked from the callback
    // once its instance exists.
    if (fActorResource)
        fActorResource->SetCallback(&CPropMekko::ActorResourceCallback, this);
    // A half turn about the vertical axis, so the effect points the opposite way to the gunpivot
    // node it is worn on.
    float turned[4];
    bmQuatYRotation(turned, kPi);
    WearEffect(ms_pBooEffect, this, NodeCrc("gunpivot"), turned, 0.0f, 0.0f, 0.0f);
    if (_TBBody* body = GetMainBody())
        body->collisionTolerance2 = kContactMaterial;
}

void CPropMekko::PreShutdown(int pass)
{
    CPropPlayableCharacter::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        DeleteStates();
}

void CPropMekko::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* rival)
{
    // The untyped pointer is the one given to SetCallback in PostLoadFixup, so it must be a
    // CPropMekko.
    auto* mekko = static_cast<CPropMekko*>(rival);
    _TBActorInstance* instance = mekko && mekko->fActorResource ? mekko->fActorResource->fInstance : nullptr;
    if (reason == FRESOURCEREASON_REQUIREMENTLOADED && instance && instance->treeRoot)
        baAnimTreeSetNodeCallback(instance->treeRoot, &CPropMekko::AnimTreeCallback, rival,
                                  uint8_t(1u << BANIMTREECALLBACK_UPDATED));
}

int CPropMekko::AnimTreeCallback(EBAnimTreeCallbackReason reason, _TBActorInstance* instance, _TBAnimTreeNode*,
                                 void*)
{
    if (reason == BANIMTREECALLBACK_UPDATED && instance)
        baFindNodeByCRC(instance->nodes, NodeCrc("gunbase"));
    return 0;
}

void CPropMekko::UpdateHealthRatio()
{
    // The casts avoid whole-number division: 3 of 4 gives 0.75, not 0. A maximum of 0 gives 0
    // instead of dividing by it. The ratio is stored, so it must be refreshed after a change to
    // either value.
    m_healthRatio = m_maxHealth > 0 ? float(m_health) / float(m_maxHealth) : 0.0f;
}

int CPropMekko::CollectHealth()
{
    // At full health nothing is taken and 0 tells the caller so.
    if (m_health == m_maxHealth)
        return 0;
    const auto* rivalClass = dynamic_cast<const CECMekkoPlayable*>(fEntityClass);
    m_health += rivalClass ? int32_t(rivalClass->fHealthPickup) : 0;
    // With 4 of 5 and a pick-up of 3, the sum of 7 is cut back to 5.
    if (m_health > m_maxHealth)
        m_health = m_maxHealth;
    UpdateHealthRatio();
    return 1;
}

int CPropMekko::Damage(SDamage* damage)
{
    // 1. Also for a refused hit.
    AddRumble(0, kRumbleStrength, kRumbleSeconds, BRUMBLESTYLE_STEADY);
    // 2.
    if (m_hurtTimer != 0.0f)
        return 0;
    // 3.
    if (damage) {
        // The amount may take health below 0, which is why death is tested with <= 0. The timer
        // then refuses further hits with 0 until Update has run it down, so one blow touching over
        // several frames counts once.
        m_health -= damage->m_amount;
        m_hurtTimer = MEKKO_HURT_TIME;
    }
    // 4.
    if (m_health <= 0)
        RequestState(m_pStateDead);
    else if (damage && damage->m_cause == DAMAGEDBY_EXPLOSION)
        RequestState(m_pStateHurt);
    // 5.
    UpdateHealthRatio();
    return 1;
}

void CPropMekko::ActivateCharacter()
{
    m_inactive = 0;
    CMode_Game* game = CMode_Game::Get();
    // The focus pushed here and the camera mode pushed below are popped in DeactivateCharacter, so
    // the two methods must be called in pairs.
    if (game && game->m_pCameraManager)
        game->m_pCameraManager->PushFocus(this, CAMERATRANSITION_CUT, 0.0f, 0, kFocusGain);
    if (!m_pTargetManager && game && game->m_pHud)
        game->m_pHud->SetMekkoMode();
    // A running cut scene keeps its state; breathing would break it off.
    if (!InState(m_pCutSceneState))
        RequestState(m_pBreatheState);
    if (FP_CHintCamera* camera = LevelHintCamera())
        camera->PushMekkoMode();
    CPropCharacter::ActivateCharacter();
}

void CPropMekko::DeactivateCharacter()
{
    m_inactive = 1;
    CMode_Game* game = CMode_Game::Get();
    // Takes off what ActivateCharacter pushed, with the same cut and focus gain, and returns the
    // display to its main mode.
    if (game && game->m_pCameraManager)
        game->m_pCameraManager->PopFocus(CAMERATRANSITION_CUT, 0.0f, kFocusGain);
    if (game && game->m_pHud)
        game->m_pHud->SetMainMode();
    if (FP_CHintCamera* camera = LevelHintCamera())
        camera->PopMekkoMode();
}

void CPropMekko::CheckActions()
{
    // Moves start from standing, walking or running, so a punch or spin under way cannot be
    // restarted by another press.
    if (m_inactive || !(IsInBreathe() || IsWalking() || IsRunning()))
        return;
    auto* punch = static_cast<CMekkoStatePunch*>(m_pStatePunch);
    if (punch && PressedControl(this, CONTROL_PUNCHRIGHT)) {
        // The side is written into the state object before the request, so it is in place when the
        // state starts.
        punch->m_side = kSides[0];
        RequestState(punch);
    } else if (punch && PressedControl(this, CONTROL_PUNCHLEFT)) {
        punch->m_side = kSides[1];
        RequestState(punch);
    } else if (PressedControl(this, CONTROL_SPIN)) {
        RequestState(m_pStateSpin);
    } else if (HasGun() && PressedControl(this, CONTROL_BOO)) {
        // The order of the tests is the priority when several buttons are pressed: right punch,
        // left punch, spin, then this one, which needs the gun.
        RequestState(m_pStateBoo);
    } else {
        CheckBreatheWalkRun();
    }
}

void CPropMekko::Update()
{
    // 1.
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    // The instance may not exist on the first updates, so the check waits for it and then runs
    // once. PostLoadFixup clears the mark in pass 0.
    if (instance && !m_bGunChecked) {
        if (!HasGun())
            UtilShowNode(false, false, instance, baFindNodeByCRC(instance->nodes, NodeCrc("gunbase")));
        m_bGunChecked = 1;
    }
    // 2.
    if (m_hurtTimer != 0.0f && !InState(m_pStateDead) && !InState(m_pStateHurt)) {
        // The timer stands still in the dead and hurt states, so hits are refused throughout them
        // and for the remaining time afterwards.
        m_hurtTimer -= CFSystem::deltaT60ths;
        // Must end at exactly 0: Damage compares with != 0, so a timer left below zero would go on
        // refusing hits.
        if (m_hurtTimer < 0.0f)
            m_hurtTimer = 0.0f;
    }
    // 3.
    if (!m_bSpinning && m_pStateSpin) {
        // A reference into the spin state, so the subtraction and the floor at 0 change the stored
        // value. At 60 frames a second a frame takes off about 0.0033.
        float& temperature = static_cast<CMekkoStateSpin*>(m_pStateSpin)->m_temperature;
        temperature -= g_MEKKO_SPIN_TEMP_DECREASE_SPEED * CFSystem::deltaTSeconds;
        if (temperature < 0.0f)
            temperature = 0.0f;
    }
    // 4.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud) {
        // Sent after the cooling above, so the display shows this frame's temperature.
        game->m_pHud->SetDisplayTemp(Temperature());
        game->m_pHud->SetDisplayMekkoHealth(m_healthRatio);
    }
    // 5.
    CPropPlayableCharacter::Update();
    // 6.
    if (!IsInBreathe() && !InState(m_pCutSceneState))
        CheckStomping();
}

int CPropMekko::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Position, then health: LoadNode reads them in this order, so a change here needs the same
    // change there and in its size check. Without a transform the origin is written, which keeps
    // the record's length the same.
    UtilWriteShortVector(cursor, fTransform ? fTransform->fPosition : origin);
    UtilWriteInt(cursor, m_health);
    return 1;
}

void CPropMekko::LoadNode(char** cursor)
{
    CPropPlayableCharacter::LoadNode(cursor);
    // Checks that the stream still holds four shorts and a word before reading. On a short record
    // he keeps what the base load gave him and nothing further is read.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Short(), e.Short(), e.Short(), e.Short(), e.Word(); }))
        return;
    float saved[4];
    int health = 0;
    UtilReadShortVector(cursor, saved);
    UtilReadInt(cursor, &health);
    m_health = health;
    // The ratio is not part of the record and is worked out again from the loaded health.
    UpdateHealthRatio();
    // The saved position goes into the next transform before Teleport is called.
    if (fNextTransform)
        fNextTransform->SetPosition(saved);
    Teleport();
    // Whatever he was doing before the load is replaced by standing.
    RequestState(m_pBreatheState);
}

CFWorldNode* NodeFactory_CPropMekko() { return new ("File", 0, BALLOC_GAME) CPropMekko; }
