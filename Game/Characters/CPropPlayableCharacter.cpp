// The playable-character base: construction, fix-up, the generic records,
// breathe/walk/run selection, combo scores, recoil, the death drop and the
// node overrides.
#include "Characters/CPropPlayableCharacter.h"

#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Effects/CEffectManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frLightingRig.h"

// The code here builds a stick-driven character and moves it between its generic states.
// Construction registers it with the level's character manager, and pass 0 of the fix-up creates
// the camera target, movement records, states and body settings that the other methods rely on.
// Stick strength then selects breathe, walk or run through RequestState, the path that recoil,
// cutscenes and Reset also take into the state manager. Combo count, heading and last position are
// shared fields, so methods that move or restart the character must bring them back in step. Row n
// of this table is the record for slot n.
SGenericStateTunables g_GENERICSTATE_[PLAYERSLOT_GENERIC_COUNT] = {
    {"BREATHE", {0x80000000, 0.0f, 0.26f, 0.17f, 1}},
    {"WALK", {0x20000000, 1.25f, 0.26f, 0.16f, 0}},
    {"RUN", {0x20000000, 6.5f, 0.26f, 0.16f, 0}},
    {"JUMP", {0, 7.5f, 0.1f, 0.16f, 1}},
    {"CUTSCENE", {0x78000000, 0.0f, 1.0f, 1.0f, 1}},
    {"FALLING", {0, 7.5f, 0.1f, 0.16f, 1}},
    {"RECOIL", {0, 6.5f, 1.0f, 0.16f, 0}},
    {"LEDGEGRAB", {0xC0000000, 6.5f, 0.5f, 0.26f, 5}},
    {"LEDGEGRABDROP", {0x48000000, 0.0f, 0.2f, 0.26f, 5}},
    {"LEDGEGRABSHUFFLE", {0x70000000, 1.3f, 0.04f, 0.26f, 5}},
    {"LANDING", {0xC0000000, 0.0f, 0.2f, 0.26f, 1}},
    {"LEDGEGRABJUMP", {0, 7.5f, 0.1f, 0.16f, 1}},
};

// The index is the game action and the value its pad channel. Index 1, PLAYERCONTROL_NOLEDGEGRAB,
// gives channel 12. Actions may share a channel, as 0 and 2 both use 6, so changing one entry does
// not move the others.
const int g_playerControls[PLAYERCONTROL_COUNT] = {6, 12, 6, 5, 5, 6, 7, 6, 5, 4,  4,  5, 4,
                                                   6, 5,  7, 7, 5, 7, 5, 4, 7, 13, 11, 7, 5};

// Indexed by enemy type: type 8 is worth 400 and type 19 is worth 1500. A 0 entry makes
// AddEnemyScoreType return early, so such an enemy neither raises nor ends the combo.
const int g_EnemyScores[ENEMYSCORE_COUNT] = {50,  0, 0,   0,   0,   100, 0,    0,    400, 200, 200, 200,
                                             100, 0, 200, 150, 200, 250, 1000, 1500, 500, 500, 750};

// The order must match EPlayerBasicAnim, because the constructor stores each name's CRC at the
// same index and DoAnalogueWalk looks up PLAYERANIM_WALK there.
const char* const g_playableCharacterBasicAnims[PLAYER_BASIC_ANIM_COUNT] = {"breathe",    "walk",     "run",
                                                                            "jumplaunch", "jumpfall", "jumpland"};
const char* const g_playerIdleAnimForMood[3] = {"idle_neutral", "idle_scared", "idle"};

// Both thresholds serve CheckBreatheWalkRun and DoAnalogueWalk. The run value must stay above the
// walk value, since DoAnalogueWalk divides by their difference, 0.65 with these numbers.
float PLAYER_WALK_THRESHOLD = 0.3f;
float PLAYER_RUN_THRESHOLD = 0.95f;
// Each character copies the two jump velocities when it is constructed, so a later change here
// reaches only characters made afterwards.
float g_JUMPVELOCITY = 15.26f;
float g_LEDGEGRABJUMPVELOCITY = 16.25f;

namespace {

// The generic states the base makes, in the order of its seven fields.
constexpr EPlayerStateSlot kBaseSlots[] = {PLAYERSLOT_BREATHE,  PLAYERSLOT_WALK,    PLAYERSLOT_RUN,
                                           PLAYERSLOT_CUTSCENE, PLAYERSLOT_FALLING, PLAYERSLOT_RECOIL,
                                           PLAYERSLOT_LANDING};
constexpr int kAnimSlots = 11;
constexpr uint32_t kBodyFlagCharacter = 0x800;
constexpr uint32_t kBodyFlagPlayable = 0x8000000;
constexpr uint32_t kNodeFlagPlayable = 0x80000;
constexpr uint32_t kCollisionGroupPlayer = 0x40000;
constexpr uint32_t kCollisionExclusionPlayer = 0x400000;
constexpr int kMeshContactPoints = 3;
constexpr float kStartedFallingSpeed = -20.0f;
// m_comboCount is an int8_t, and this is the largest value it can hold.
constexpr int kComboCountMax = 127;
constexpr float kImpactEffectTime = 4.8f;
constexpr uint32_t kImpactEffectFlags = 0x00C00000;
constexpr float kScorePopUpRise = 60.0f;
constexpr float kScorePopUpSeconds = 0.8f;
constexpr float kContactStickThreshold = 0.3f;

// Null when no world mode is current, so the constructor and destructor skip the list in that
// case.
CCharacterManager* LevelCharacterManager()
{
    CGameMode_World* world = CGameMode_World::Current();
    return world ? world->GetCharacterManager() : nullptr;
}

}   // namespace

CPropPlayableCharacter::CPropPlayableCharacter()
    : m_jumpVelocity(g_JUMPVELOCITY), m_ledgeGrabJumpVelocity(g_LEDGEGRABJUMPVELOCITY)
{
    // A range this large in effect removes the distance limit.
    m_shadowRange = 1.0e9f;
    m_reportFlags |= PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS;
    m_pController = CControllers::ms_pControllers;
    if (CCharacterManager* manager = LevelCharacterManager())
        manager->AddToList(this);
    // Hashing the names once lets later animation calls pass a number instead of a string.
    for (int i = 0; i < PLAYER_BASIC_ANIM_COUNT; i++)
        m_basicAnimCRCs[i] = bkStringCRC(g_playableCharacterBasicAnims[i], 0);
}

// The character owns its record array, the seven generic states and the look-at target, while the
// render parameters are reference counted and so released, not deleted. Deleting a null pointer
// does nothing, so a character that never reached the fix-up can be destroyed too.
CPropPlayableCharacter::~CPropPlayableCharacter()
{
    if (CCharacterManager* manager = LevelCharacterManager())
        manager->RemoveFromList(this);
    delete[] m_pStateProperties;
    for (CState* state : {m_pBreatheState, m_pWalkState, m_pRunState, m_pCutSceneState, m_pFallingState, m_pRecoilState,
                          m_pLandingState})
        delete state;
    delete m_pLookAtInfo;
    if (m_pRenderParms)
        m_pRenderParms->Release();
}

void CPropPlayableCharacter::ParseNode(CFMode_World* world) { CPropCharacter::ParseNode(world); }

// The order matters: the records are filled only if m_pStateProperties already exists when pass 0
// gets here, so a subclass has to allocate them before calling this. The allocations are guarded
// by null checks, so a second pass 0 does not make them twice.
void CPropPlayableCharacter::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    // Later passes run only the base's fix-up.
    if (pass != 0)
        return;
    auto* moving = dynamic_cast<CFMovingTransform*>(fTransform);
    // The target follows a moving transform. With another kind the cast gives null and the
    // character has no look-at target, which is why other methods test m_pLookAtInfo before using
    // it.
    if (moving && !m_pLookAtInfo) {
        m_pLookAtInfo = new ("File", 0, BALLOC_GAME) FP_CCameraLookAtInfo(moving);
        // Turns three flags on and LOOKAT_LOCALREFERENCE off, and leaves the remaining bits as the
        // constructor of the target set them.
        m_pLookAtInfo->m_flags =
            (m_pLookAtInfo->m_flags | LOOKAT_ADDOFFSET | LOOKAT_LOOKAHEAD | LOOKAT_ALTITUDELOWERING) &
            ~LOOKAT_LOCALREFERENCE;
        m_pLookAtInfo->m_spare = 0.0f;
        // The hint camera looks ahead only once the target has moved more than this.
        m_pLookAtInfo->m_movementRadius = 3.0f;
        m_pLookAtInfo->m_pOffsetB = m_surfaceVector;
        m_pLookAtInfo->m_pOrientation = fTransform->fOrientation;
        // As a quaternion (0, 0, 0, 1) is no rotation, and as a displacement it is zero with w =
        // 1, so the camera starts with nothing to carry over.
        bmVectorSet(m_surfaceDisplacement, 0.0f, 0.0f, 0.0f, 1.0f);
        bmVectorSet(m_surfaceRotation, 0.0f, 0.0f, 0.0f, 1.0f);
        // The target keeps pointers to the character's own arrays, so later writes to
        // m_surfaceDisplacement and m_surfaceRotation reach it without another call. The arrays
        // must outlive it, which holds because the destructor frees the target.
        m_pLookAtInfo->m_pCarry = m_surfaceDisplacement;
        m_pLookAtInfo->m_pOffsetA = m_surfaceRotation;
        const float offset[4] = {0.0f, 50.0f, 0.0f, 1.0f};
        // Value and target start equal, so the offset has no distance left to blend at the start.
        bmVectorCopy(m_pLookAtInfo->m_offset.m_value, offset);
        bmVectorCopy(m_pLookAtInfo->m_offset.m_target, offset);
        m_pLookAtInfo->m_pNode = this;
        SetLookAtHeight();
    }
    if (!fLightingRig)
        fLightingRig = CreateLightingRig(2, 10);
    InitPhysicsPropertiesForStates();
    if (fTransform) {
        // Starting both positions where the character was loaded keeps the first comparison with
        // them from measuring a jump from the origin.
        bmVectorCopy(m_lastPosition, fTransform->fPosition);
        bmVectorCopy(m_lastLedgeCheckPosition, fTransform->fPosition);
    }
    CreateGenericStates();
    fFlags |= kNodeFlagPlayable;
    _TBBody* body = GetMainBody();
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kCollisionGroupPlayer, kCollisionGroupPlayer,
                                          kCollisionExclusionPlayer, kCollisionExclusionPlayer, 1, 1);
    // The heading is kept as a separate angle, so it has to be taken from the loaded orientation
    // or the character would start out facing angle 0.
    if (fTransform)
        m_heading = GetAngleAroundYFromQuat(fTransform->fOrientation);
    if (body) {
        body->maxMeshPoints = kMeshContactPoints;
        bcBodySetFlags(body, kBodyFlagPlayable, kBodyFlagPlayable);
    }
    if (!m_pRenderParms)
        m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
}

// The breathe state stands for all seven: once it exists, nothing more is made. Code that sets
// m_pBreatheState beforehand must therefore supply the other six as well.
void CPropPlayableCharacter::CreateGenericStates()
{
    if (m_pBreatheState)
        return;
    // Only a character of this class passes itself to its breathe state; the others pass null.
    const bool heroClass = IsClass(FENTITYCLASSID_GULPO);
    m_pBreatheState = new ("File", 0, BALLOC_GAME) CPlayerStateBreathe(heroClass ? this : nullptr);
    m_pWalkState = new ("File", 0, BALLOC_GAME) CPlayerStateWalk;
    m_pRunState = new ("File", 0, BALLOC_GAME) CPlayerStateRun;
    m_pCutSceneState = new ("File", 0, BALLOC_GAME) CPlayerStateCutScene;
    m_pFallingState = new ("File", 0, BALLOC_GAME) CPlayerStateFalling;
    m_pRecoilState = new ("File", 0, BALLOC_GAME) CPlayerStateRecoil;
    m_pLandingState = new ("File", 0, BALLOC_GAME) CPlayerStateLanding;
}

// Copies the seven slots in kBaseSlots and leaves jump and the four ledge-grab slots as they are.
// The highest slot written is PLAYERSLOT_LANDING, 10, so the array needs at least 11 records. The
// records are copies: a later change to g_GENERICSTATE_ shows only after another call.
void CPropPlayableCharacter::InitPhysicsPropertiesForStates()
{
    if (!m_pStateProperties)
        return;
    for (EPlayerStateSlot slot : kBaseSlots)
        m_pStateProperties[slot] = g_GENERICSTATE_[slot].properties;
}

CFActorResource* CPropPlayableCharacter::CreateActorResource(unsigned int packageCrc, char* name)
{
    // The node's count and the resource's slot count come from the same constant and must stay
    // equal.
    fAnimationCount = kAnimSlots;
    return new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(packageCrc, name, kAnimSlots);
}

int CPropPlayableCharacter::Load(_TBPackageIndex* package)
{
    const int loaded = CPropCharacter::Load(package);
    // The flag is set after the base's load because the body may not exist before it.
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, kBodyFlagCharacter, kBodyFlagCharacter);
    return loaded;
}

// Both tests must pass: the class id from the data and the C++ type of the object.
bool CPropPlayableCharacter::IsHero() const
{
    return fEntityClass && fEntityClass->fId == FENTITYCLASSID_GULPO && dynamic_cast<const CPropGulpo*>(this);
}

bool CPropPlayableCharacter::IsCurrentCharacter() const { return CCharacterManager::CurrentCharacter() == this; }

float CPropPlayableCharacter::StickMagnitude() const
{
    return m_pController ? m_pController->m_controller.fSticks[FINPUTSTICK_0].strength : 0.0f;
}

// Vertical speed is left out, and the factor 0.01 brings the result to the unit of the records'
// speed field. A velocity of (300, -900, 400) gives a length of 500 and returns 5.0.
float CPropPlayableCharacter::HorizontalSpeed() const
{
    const _TBBody* body = GetMainBody();
    if (!body)
        return 0.0f;
    return std::sqrt(body->velocity[0] * body->velocity[0] + body->velocity[2] * body->velocity[2]) * 0.01f;
}

// Returns 0 both without a state manager and without a current state.
uint32_t CPropPlayableCharacter::CurrentStateCRC() const
{
    const CState* state = m_pStateManager ? m_pStateManager->CurrentState() : nullptr;
    return state ? state->m_nameCRC : 0;
}

// The result says whether the state manager accepted the change, so a false can mean a missing
// state, a missing manager or a refusal.
bool CPropPlayableCharacter::RequestState(CState* state, void* data)
{
    if (!state || !m_pStateManager)
        return false;
    return m_pStateManager->RequestStateChange(state, false, false, data, false) != nullptr;
}

void CPropPlayableCharacter::SetLookAtHeight()
{
    // Only the target height is written here, not the current one.
    if (m_pLookAtInfo && fTransform)
        m_pLookAtInfo->m_altitude.m_target = fTransform->fPosition[1];
}

// This and the next two tests compare name CRCs, not pointers, so another state object with the
// same name CRC counts as a match.
int CPropPlayableCharacter::IsInBreathe() { return m_pBreatheState && CurrentStateCRC() == m_pBreatheState->m_nameCRC; }

int CPropPlayableCharacter::IsWalking() { return m_pWalkState && CurrentStateCRC() == m_pWalkState->m_nameCRC; }

int CPropPlayableCharacter::IsRunning() { return m_pRunState && CurrentStateCRC() == m_pRunState->m_nameCRC; }

int CPropPlayableCharacter::CheckBreatheWalkRun()
{
    const float m = StickMagnitude();
    const float w = PLAYER_WALK_THRESHOLD, r = PLAYER_RUN_THRESHOLD;
    CState* wanted = nullptr;
    if (IsInBreathe()) {
        // A wobble other than 0 holds back the change to walk but not the one to run, which is
        // tested first.
        const auto* breathe = static_cast<CPlayerStateBreathe*>(m_pBreatheState);
        if (m > r)
            wanted = m_pRunState;
        else if (w < m && breathe->m_wobble == 0.0f)
            wanted = m_pWalkState;
    } else if (IsWalking()) {
        if (m < w)
            wanted = m_pBreatheState;
        else if (m > r)
            wanted = m_pRunState;
    } else if (IsRunning()) {
        if (m < w)
            wanted = m_pBreatheState;
        else if (m < r)
            wanted = m_pWalkState;
    }
    if (!wanted)
        return 0;
    // The answer of RequestState is not passed on, so the 1 below means a change was asked for,
    // not that it was accepted.
    RequestState(wanted);
    return 1;
}

// Blends linearly between the two animation speeds. With the defaults, a stick at 0.625 gives t =
// 0.5 and a speed of 1.15, while a full stick of 1.0 gives t of about 1.08 and a speed of about
// 2.36, above the nominal maximum.
void CPropPlayableCharacter::DoAnalogueWalk()
{
    auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
    if (!actor)
        return;
    // t is not clamped: the speed keeps following the stick past the thresholds.
    const float t = (StickMagnitude() - PLAYER_WALK_THRESHOLD) / (PLAYER_RUN_THRESHOLD - PLAYER_WALK_THRESHOLD);
    actor->SetAnimSpeed(m_basicAnimCRCs[PLAYERANIM_WALK],
                        m_analogueWalkMinAnimSpeed * (1.0f - t) + m_analogueWalkMaxAnimSpeed * t);
}

// Launch speed plus gravity over time, with v scaled by 100 into units a second. With time scaling
// off, v = 15 and t = 0.5 under a gravity of -2000 give 1500 - 1000 = 500. At a time scale of 0.5,
// k is 2, so the same input gives 3000 - 500 = 2500. The scale must not be 0 while scaling is on.
// Without a body, gravity counts as 0.
float CPropPlayableCharacter::MaxVerticalSpeedAfterJump(float t, float v)
{
    const float k = (feSystem && feSystem->fTimeScaleOn) ? 1.0f / feSystem->fTimeScale : 1.0f;
    const _TBBody* body = GetMainBody();
    const float g = body && body->simulation ? body->simulation->gravity[1] : 0.0f;
    const float s = body ? body->gravityScale : 1.0f;
    return v * 100.0f * k + g * s * t / k;
}

void CPropPlayableCharacter::Recoil(SRecoilInfo* info)
{
    // A health of exactly 0 still recoils; only a negative one is turned away.
    if (!info || !m_pPlayer || m_pPlayer->Health() < 0)
        return;
    // Normalises in place, so the caller's own record changes before it goes to the recoil state.
    bmQuatNorm(info->orientation, info->orientation);
    RequestState(m_pRecoilState, info);
}

// Both conditions are needed: the speed test alone would also fire while the character still has
// standing time, for example on ground that moves down. Exactly -20 counts as falling.
int CPropPlayableCharacter::StartedFalling()
{
    const _TBBody* body = GetMainBody();
    return body && body->velocity[1] <= kStartedFallingSpeed && m_standingTime == 0.0f;
}

// The HUD is tidied before the checks that may refuse the restart, so that happens even when no
// request follows. m_deathDropStarted is set only once a request is placed, so a call that returns
// early can be repeated, and LoadNode clears it again.
void CPropPlayableCharacter::DeathDrop()
{
    if (m_deathDropStarted)
        return;
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    if (game->m_pHud) {
        game->m_pHud->HideItem(HUDITEM_POWERPILL);
        game->m_pHud->Reset();
    }
    // With negative health and no lives left, no checkpoint restart is asked for.
    if (game->m_player.Health() < 0 && game->m_player.Lives() <= 0)
        return;
    // A request already waiting is not overwritten.
    if (game->m_checkpointRequest != CHECKPOINT_NONE)
        return;
    if (game->m_pLoadingScreen)
        game->m_pLoadingScreen->Start(0);
    game->m_checkpointRequest = CHECKPOINT_LOADNOHEADER;
    m_deathDropStarted = 1;
}

void CPropPlayableCharacter::LedgeGrab() {}

int CPropPlayableCharacter::IdleAllowed() { return 1; }

void CPropPlayableCharacter::Kill() {}

int CPropPlayableCharacter::IsDead() { return 0; }

int CPropPlayableCharacter::AllowDebugFly() { return 0; }

// The combo count rises before the multiplication, so the enemy just defeated counts itself: a
// 100-point enemy first gives 100, and a 200-point one next gives 400. Combo count, type and time
// change even when there is no game mode to receive the points.
void CPropPlayableCharacter::AddEnemyScoreType(int type, float* position)
{
    // Types past the table (23, and 24 for none) score nothing, as a 0 entry does.
    const int score = type >= 0 && type < ENEMYSCORE_COUNT ? g_EnemyScores[type] : 0;
    if (score == 0)
        return;
    // Without a position the pop-up starts from screen point (0, 0).
    float screen[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (position) {
        bdProjectVertices(screen, position, 1);
        bdProjectVertices(nullptr, nullptr, 0);
    }
    m_lastEnemyType = type;
    // The count is a signed byte: it stops at 127 rather than turn negative.
    if (m_comboCount < kComboCountMax)
        m_comboCount++;
    m_lastEnemyScoreTime = CFSystem::timeRunning60ths;
    const int points = score * m_comboCount;
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    game->m_player.IncScore(points);
    game->m_player.IncGameScore(points);
    // The largest result is 1500 * 127 = 190500, six digits, so 16 characters leave room to spare.
    // A much higher table entry would need this checked again.
    char16_t text[16];
    bkStringSprintf16(text, "%d", points);
    if (CComponent_Hud* hud = game->m_pHud) {
        hud->StartChain();
        const float to[2] = {screen[0], screen[1] + kScorePopUpRise};
        // Only the last byte differs, 127 to 0, so the text fades out without changing colour.
        const uint8_t from[4] = {0, 102, 127, 127}, faded[4] = {0, 102, 127, 0};
        hud->CreateMovingString(text, screen, to, from, faded, kScorePopUpSeconds);
        hud->UpdateMundots(false);
        // A single kill shows no multiplier; the combo display begins with the second.
        if (m_comboCount > 1)
            hud->ChangeComboValue(m_comboCount);
    }
}

// After this the next scoring enemy brings the count to 1 and so earns its plain table value.
void CPropPlayableCharacter::ResetEnemyScore()
{
    m_comboCount = 0;
    m_lastEnemyScoreTime = 0.0f;
    m_lastEnemyType = ENEMYTYPE_NONE;
}

void CPropPlayableCharacter::PlayImpactEffect(const char* name)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game || !game->m_pEffectManager)
        return;
    // The identity quaternion: the effect starts without a rotation of its own.
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CFWorldNodeEffect* effect = game->m_pEffectManager->StartEffect(name, m_contactPoint, identity, this, fSector);
    if (!effect)
        return;
    // The one float the effect takes is its run time.
    effect->fDuration = kImpactEffectTime;
    effect->fFlags |= kImpactEffectFlags;
    effect->TeleportToNode(this, false, false);
}

// The event data is ignored and the flag goes to whoever is the current character, not to the
// actor that played the animation. When there is none, or it is not of this type, the cast gives
// null and nothing happens.
void CPropPlayableCharacter::EventAttackStart(TActorEventData*)
{
    if (auto* current = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter()))
        current->m_attackActive = 1;
}

void CPropPlayableCharacter::EventAttackEnd(TActorEventData*)
{
    if (auto* current = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter()))
        current->m_attackActive = 0;
}

// Finds the wall the stick pushes against hardest. With the stick at (0, 0, 1), a normal of (0, 0,
// -1) scores -1 and beats (0.8, 0, -0.6) at -0.6. Since best starts at 0, surfaces alongside or
// facing away from the push are never chosen.
void CPropPlayableCharacter::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                           _TBSimulationContact* contact, int n)
{
    CPropCharacter::InContactWith(otherClass, other, contact, n);
    if (StickMagnitude() > kContactStickThreshold && contact) {
        float best = 0.0f;
        _TBSimulationContact* c = contact;
        do {
            // Height is dropped before the comparison, so a sloping surface has a shorter normal
            // and scores weaker than an upright wall at the same angle.
            float normal[4] = {c->collision.normal[0], 0.0f, c->collision.normal[2], 1.0f};
            const float dot = normal[0] * m_stickDirection[0] + normal[2] * m_stickDirection[2];
            if (dot < best) {
                best = dot;
                bmVectorCopy(m_wallNormal, normal);
                m_wallNormalValid = 1;
            }
            // The contacts may form a ring or end in null, and the loop stops at either.
            c = c->next;
        } while (c && c != contact);
    }
    // Dropping the height left the normal shorter than 1, for example (0.6, 0.8, 0) became (0.6,
    // 0, 0). Normalising one kept from an earlier call changes nothing.
    if (m_wallNormalValid)
        bmVectorNorm(m_wallNormal, m_wallNormal);
}

void CPropPlayableCharacter::Render_Midground(TFRoomViewInfo* view)
{
    // The rig is switched on just around the base's drawing. The call with false must follow, or
    // whatever is drawn next would keep this character's lights.
    LitByOwnRig(true);
    CPropCharacter::Render_Midground(view);
    LitByOwnRig(false);
}

void CPropPlayableCharacter::Render_Foreground(TFRoomViewInfo* view)
{
    LitByOwnRig(true);
    CPropCharacter::Render_Foreground(view);
    LitByOwnRig(false);
}

void CPropPlayableCharacter::LitByOwnRig(bool on)
{
    // Without a world or a rig both calls do nothing, and the character is drawn in the lighting
    // already set.
    if (CGameMode_World* world = CGameMode_World::Current(); world && fLightingRig)
        world->LightPropWithItsRig(fLightingRig, m_useYellowLights, on);
}

// The cutscene state's fields are filled before the state is requested, so that they are ready
// when it takes over.
void CPropPlayableCharacter::EnterCutScene(sCutsceneSaveData* record, const float* position, int rootMotion)
{
    CPropCharacter::EnterCutScene(record, position, rootMotion);
    // Save data takes the body out of its simulation; ExitCutScene puts it back under the same
    // condition, so the two calls need to agree on whether a record is passed.
    if (record)
        ChangeSimulation(nullptr);
    auto* cutscene = static_cast<CPlayerStateCutScene*>(m_pCutSceneState);
    if (!cutscene)
        return;
    // The vector passed as position is stored as the state's launch velocity. Without one,
    // m_hasLaunch is left as it was.
    if (position) {
        cutscene->m_hasLaunch = 1;
        bmVectorCopy(cutscene->m_launchVelocity, position);
    }
    cutscene->m_rootMotion = rootMotion;
    RequestState(m_pCutSceneState);
}

void CPropPlayableCharacter::ExitCutScene(sCutsceneSaveData* record)
{
    CPropCharacter::ExitCutScene(record);
    if (record) {
        // The simulation comes from the sector in the save data, and a sector without one leaves
        // the body in none.
        CFWorldNodeSimulation* simulation = UtilSectorSimulation(record->sector);
        ChangeSimulation(simulation ? &simulation->fSimulation : nullptr);
    }
    RequestState(m_pBreatheState);
}

// Moves the node first, then brings position, body, heading and camera height in line with the new
// place, in that order, because the later steps read fTransform.
void CPropPlayableCharacter::Reset()
{
    if (!m_pResetNode)
        return;
    m_attackActive = 0;
    // Other characters are moved as well but keep their state.
    if (IsCurrentCharacter())
        RequestState(m_pBreatheState);
    auto* room = dynamic_cast<CFWorldNodeRoom*>(m_pResetNode->fParent);
    MoveObjectToSector(this, m_pResetNode->fSector, room, m_pResetNode->fTransform);
    // When a separate next transform exists, its position is copied into the current one, so the
    // body and the camera height below use the new place and not the old one.
    if (fNextTransform && fTransform && fNextTransform != fTransform)
        bmVectorCopy(fTransform->fPosition, fNextTransform->fPosition);
    if (_TBBody* body = GetMainBody(); body && fTransform)
        bcBodySetWorldCollisionGeometry(body, fTransform->fPosition, fTransform->fOrientation, 0);
    if (m_pResetNode->fTransform)
        m_heading = GetAngleAroundYFromQuat(m_pResetNode->fTransform->fOrientation);
    SetLookAtHeight();
    // Speech and conversation belong to the game as a whole, so a reset stops them even when this
    // is not the current character.
    if (CMode_Game* game = CMode_Game::Get()) {
        if (game->m_pSpeechManager)
            game->m_pSpeechManager->StopSpeech(1, 1, 1);
        if (game->m_pConversationManager)
            game->m_pConversationManager->StopConversation();
    }
}

void CPropPlayableCharacter::Teleport()
{
    CPropCharacter::Teleport();
    if (!fTransform)
        return;
    // A pending transform holds the orientation the character is about to have, so it takes
    // precedence for the heading.
    const CFTransform* placement = fNextTransform ? fNextTransform : fTransform;
    m_heading = GetAngleAroundYFromQuat(const_cast<float*>(placement->fOrientation));
    bmVectorCopy(m_lastPosition, fTransform->fPosition);
    // Clears the movement, so the teleport does not count as distance covered.
    bmVectorSet(m_positionDelta, 0.0f, 0.0f, 0.0f, 1.0f);
    // Put somewhere by the game while it holds him (a conversation's or a
    // cutscene's spot), he did not move there: the camera following him does
    // not take the jump for a movement. A snap that ends one of his own moves
    // (a swing let go at the bar's end) is his movement.
    if (m_pLookAtInfo && m_inCutscene)
        m_pLookAtInfo->m_placed = 1;
}

void CPropPlayableCharacter::LoadNode(char** cursor)
{
    CPropCharacter::LoadNode(cursor);
    // Lets DeathDrop place a new request after the node has been loaded again.
    m_deathDropStarted = 0;
}

void CPropPlayableCharacter::MoveThroughPortal(CFWorldNodePortal* portal, CFWorldNodeRoom* room)
{
    CPropCharacter::MoveThroughPortal(portal, room);
    // fSector is read after the base's move, so the check applies to the sector the character is
    // in by then.
    if (fSector)
        fSector->ValidatePollFlags();
}

FP_CHintCamera* LevelHintCamera() { return CGameMode_World::s_pHintCam; }
