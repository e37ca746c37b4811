// The racer: construction, fix-up, its update and drawing, collisions and
// the race operations. Its three states are in RaceGulpoStates.cpp.
#include "MiniGames/CPropRaceGulpo.h"

#include <cmath>
#include <cstring>

#include "Characters/GulpoStateCommon.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Effects/CMunTrail.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CDirMergeLight.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/CPropRaceGhost.h"
#include "MiniGames/CRaceManager.h"
#include "MiniGames/MazeActors.h"
#include "MiniGames/RaceActors.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CWorldNodeSpline.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "bActor/bActorShader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

// FillStateRecords gets these rows with a literal count of 3, so a new row needs that count raised
// too. The slots must stay below RACEGULPOSLOT_COUNT, the number of records the constructor
// allocates.
SCharacterStateTunables g_RACEGULPOSTATE_[3] = {
    {RACEGULPOSLOT_READY, "READY", {0xC0000000, 1.25f, 0.0f, 0.005f, 11}},
    {RACEGULPOSLOT_ROLL, "ROLL", {0xC0000000, 1.25f, 0.1f, 0.005f, 10}},
    {RACEGULPOSLOT_FINISHED, "FINISHED", {0xC0000000, 1.25f, 0.1f, 0.04f, 11}},
};

float s_raceGulpoStandardTopSpeed = 6000.0f;
float s_raceGulpoStandardBaseSpeed = 2000.0f;
float s_raceGulpoStandardMinSpeed = 1000.0f;
float s_raceGulpoSidewaysMultiplierOnSpeed = 0.0004f;
float s_raceGulpoSidewaysMultiplierMin = 0.25f;
float s_raceGulpoAccelSpeed = 1000.0f;
float s_raceGulpoDeccelSpeed = 500.0f;
float s_raceGulpoLerpToRequest = 0.025f;
float s_raceGulpoSnapBackDist = 2000.0f;
float s_raceGulpoMaxRollAnimSpeed = 2048.0f;

// One row per racer slot; a slot of 4 or more takes row 0. With the tail's last component at 0,
// the trail goes from 0.5 at the head to nothing at the end.
const float g_raceGulpoTrailHead[4][4] = {
    {1.0f, 1.0f, 0.0f, 0.5f},
    {1.0f, 0.0f, 0.0f, 0.5f},
    {0.0f, 1.0f, 0.0f, 0.5f},
    {0.0f, 0.0f, 1.0f, 0.5f},
};
const float g_raceTrailTail[4] = {1.0f, 1.0f, 1.0f, 0.0f};

namespace {

constexpr int kRaceLives = 3;
constexpr uint32_t kNodeFlagRender = 0x20000000;
constexpr uint32_t kActorAlwaysDirty = 0x3C000000;
constexpr uint32_t kActorHidden = 0x20000;
// Counted down by CFSystem::deltaT60ths, so 120 lasts two seconds whatever the frame rate.
constexpr float kBlinkSixtieths = 120.0f;
constexpr float kSpecularScale = 0.25f;

}   // namespace

// The player record belongs to the game mode and is only borrowed here, so the destructor leaves
// it alone. The state records and the trail are the racer's own.
CPropRaceGulpo::CPropRaceGulpo()
{
    m_pStateProperties = new ("File", 0, BALLOC_GAME) SStatePhysicsProperties[RACEGULPOSLOT_COUNT]();
    if (CMode_Game* game = CMode_Game::Get()) {
        m_pPlayer = &game->m_player;
        m_pPlayer->SetMaxHealth();
        m_pPlayer->m_lives = kRaceLives;
    }
    m_pTrail = new ("File", 0, BALLOC_GAME) CMunTrail;
}

// PreShutdown may already have freed the states, head transform and trail; it leaves them null, so
// deleting again does nothing. The two record pointers are members of the base, whose destructor
// runs next, so they must not be left pointing at freed memory.
CPropRaceGulpo::~CPropRaceGulpo()
{
    DeleteStates();
    delete m_pHeadTransform;
    delete m_pTrail;
    delete[] m_pStateProperties;
    m_pStateProperties = nullptr;
    m_pCurrentProperties = nullptr;
}

// The queue is flushed first so that no pending request still points at a state about to be
// deleted. Nulling each pointer lets both PreShutdown and the destructor call this.
void CPropRaceGulpo::DeleteStates()
{
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    for (CState** state : {&m_pReadyState, &m_pRollState, &m_pFinishedState}) {
        delete *state;
        *state = nullptr;
    }
}

// A class of another kind reads as slot 0. The value can exceed the racer table, so callers
// compare it with RACE_MAX_RACERS before indexing.
int CPropRaceGulpo::Slot() const
{
    const auto* racer = dynamic_cast<const CECRaceGulpo*>(fEntityClass);
    return racer ? int(racer->fRacerNumber) : 0;
}

// Null until CRaceManager::Start has stored itself in m_pRaceManager, which it does before calling
// StartReving because the closest-point search there needs the track.
CWorldNodeSpline* CPropRaceGulpo::Track() const { return m_pRaceManager ? m_pRaceManager->m_pTrack : nullptr; }

void CPropRaceGulpo::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropPlayableCharacter::PostLoadFixup(world, pass);
    if (pass == fFirstFixupPassNumber) {
        // The first record is in force until a state picks its own, so the pointer is valid from
        // the first pass on.
        m_pCurrentProperties = m_pStateProperties;
        // A repeated first pass keeps the existing states instead of leaking them. The head
        // transform below has the same guard and also needs an actor resource to look up the node.
        if (!m_pReadyState) {
            m_pReadyState = new ("File", 0, BALLOC_GAME) CRaceGulpoStateReady(this);
            m_pRollState = new ("File", 0, BALLOC_GAME) CRaceGulpoStateRoll;
            m_pFinishedState = new ("File", 0, BALLOC_GAME) CRaceGulpoStateFinished;
        }
        if (!m_pHeadTransform && fActorResource)
            m_pHeadTransform =
                new ("File", 0, BALLOC_GAME) CFActorNodeTransform(fActorResource, bkStringCRC("head", 0), 0);
        return;
    }
    if (pass != fLastFixupPassNumber)
        return;
    // 1.
    if (fTransform)
        std::memcpy(m_startPosition, fTransform->fPosition, sizeof m_startPosition);
    fFlags |= kNodeFlagRender;
    if (fActorResource)
        fActorResource->fActorFlags |= kActorAlwaysDirty;
    auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
    if (tree)
        tree->m_specularLighting = 1;
    // 2. A slot outside the table fills none; the racer still becomes current.
    const int slot = Slot();
    if (CCharacterManager* characters = CCharacterManager::m_pCharacterManager) {
        if (slot < RACE_MAX_RACERS)
            characters->m_pRaceGulpos[slot] = this;
        // Every racer does this as it loads, so with several the last one fixed up is current
        // until CRaceManager::SetLocalGulpo chooses.
        characters->m_pMainCharacter = this;
        characters->SetCurrentCharacter(this);
    }
    // 3.
    if (m_pTrail)
        m_pTrail->SetHeadAndTailColours(g_raceGulpoTrailHead[slot < RACE_MAX_RACERS ? slot : 0], g_raceTrailTail);
    // 4.
    CMode_Game* game = CMode_Game::Get();
    // The face manager is shared through the static world, so a racer loading later can take it
    // over; PreShutdown therefore checks who holds it before detaching.
    if (game && game->m_pStaticWorld)
        m_pAttachmentManager = CGulpoAttachmentManager::InWorld(game->m_pStaticWorld);
    if (m_pAttachmentManager)
        m_pAttachmentManager->Attach(this);
    // 5.
    if (tree)
        tree->SetDefaultAnim(m_basicAnimCRCs[PLAYERANIM_BREATHE], 0, 0.2f);
    // The load position is both the start and the parking place. A blend of 0 makes a racer that
    // is not the local one ease there from wherever it is.
    m_parkBlend = 0.0f;
    if (fTransform)
        std::memcpy(m_parkedPosition, fTransform->fPosition, sizeof m_parkedPosition);
}

void CPropRaceGulpo::PreShutdown(int pass)
{
    CPropPlayableCharacter::PreShutdown(pass);
    // Detaching is skipped when another character holds the face, since that would strip it from
    // its present owner. The pointer is dropped either way.
    if (pass == fFirstShutdownPassNumber && m_pAttachmentManager) {
        if (m_pAttachmentManager->m_pCharacter == this)
            m_pAttachmentManager->Detach();
        m_pAttachmentManager = nullptr;
    }
    if (pass != fLastShutdownPassNumber)
        return;
    DeleteStates();
    delete m_pHeadTransform;
    m_pHeadTransform = nullptr;
    delete m_pTrail;
    m_pTrail = nullptr;
}

void CPropRaceGulpo::InitPhysicsPropertiesForStates()
{
    // The base fills its records first; the race rows then go into slots 12 to 14 of the same
    // table.
    CPropPlayableCharacter::InitPhysicsPropertiesForStates();
    FillStateRecords(this, g_RACEGULPOSTATE_, 3);
}

// Calls CPropCharacter's version directly, bypassing the playable base's. DeactivateCharacter
// calls no base at all and only sets the flag.
void CPropRaceGulpo::ActivateCharacter()
{
    m_inactive = 0;
    CPropCharacter::ActivateCharacter();
}

void CPropRaceGulpo::DeactivateCharacter() { m_inactive = 1; }

// Needs the last fix-up pass to have run, since that is where m_startPosition is recorded.
void CPropRaceGulpo::Initialise()
{
    MazePlace(this, m_startPosition);
    m_blinkTimer = 0.0f;
}

// All three parameters start equal, so standing on the line counts no lap: PassedStartLine needs
// the previous parameter to be strictly below the start.
void CPropRaceGulpo::StartReving()
{
    m_laps = 0;
    RequestState(m_pReadyState);
    float point[4];
    const float t = RaceClosestPoint(Track(), RaceBodyPosition(this), point);
    m_startParameter = m_currentParameter = m_previousParameter = t;
}

void CPropRaceGulpo::StartRolling() { RequestState(m_pRollState); }

// CRaceManager::UpdateFinished calls this on each update; comparing the state names keeps the
// finished state from being requested again once it is running.
void CPropRaceGulpo::StopRacing()
{
    if (!m_pFinishedState || CurrentStateCRC() != m_pFinishedState->m_nameCRC)
        RequestState(m_pFinishedState);
}

// With a start of 10, moving from 9.8 to 10.1 counts a lap; the next step, from 10.1 to 10.4, does
// not, because the previous value is no longer below 10. The lap is added as a side effect, so
// asking twice about the same step would count it twice.
bool CPropRaceGulpo::PassedStartLine()
{
    if (m_startParameter <= m_currentParameter && m_previousParameter < m_startParameter) {
        m_laps++;
        return true;
    }
    return false;
}

void CPropRaceGulpo::InitRevDustEffect() { StartFollowingEffect(m_pRevDust, this); }

// The parameter found here stays local, so turning on the spot does not disturb the values used
// for lap counting.
void CPropRaceGulpo::TurnToTrack()
{
    float point[4], tangent[4];
    const float t = RaceClosestPoint(Track(), RaceBodyPosition(this), point);
    RaceFlatTangent(Track(), t, 1.0f, tangent);
    RaceTurnToward(this, tangent, RACE_TURN_SPEED);
}

// Until a manager has started, even the base update is skipped, so the racer neither moves nor
// changes state.
void CPropRaceGulpo::Update()
{
    if (!m_pRaceManager || m_pRaceManager->m_state == RACESTATE_IDLE)
        return;
    // 1.
    if (m_pHeadTransform) {
        m_pHeadTransform->Evaluate();
        // The head node only decides whether the trail grows; the point added to it is the body's
        // position.
        if (m_pHeadTransform->fNode && m_pTrail)
            m_pTrail->Update(RaceBodyPosition(this));
    }
    // 2.
    CPropPlayableCharacter::Update();
    // 3.
    UpdateEnvironmentMap();
    // 4.
    if (m_pRaceManager->m_pRacers[m_pRaceManager->m_localRacer] != this && fTransform) {
        // The blend reaches 1 after one second. Each update covers that fraction of the distance
        // still left, so at 0.5 half the gap closes and at 1 the racer is held exactly at its
        // parking place. This follows the base update so that it overrides any movement made
        // there.
        m_parkBlend = std::fmin(1.0f, m_parkBlend + CFSystem::deltaTSeconds);
        float at[4];
        for (int i = 0; i < 3; i++)
            at[i] = fTransform->fPosition[i] + (m_parkedPosition[i] - fTransform->fPosition[i]) * m_parkBlend;
        at[3] = 1.0f;
        MazePlace(this, at);
    }
    // 5.
    if (m_blinkTimer > 0.0f && fActorResource) {
        m_blinkTimer -= CFSystem::deltaT60ths;
        // The bit flips once per update, so the flicker follows the frame rate while its length
        // follows the clock.
        fActorResource->fActorFlags ^= kActorHidden;
        if (m_blinkTimer < 0.0f) {
            m_blinkTimer = 0.0f;
            fActorResource->fActorFlags &= ~kActorHidden;
        }
    }
}

// Works only for an actor whose specular flag PostLoadFixup has set. The direction passed on is
// the negated third row of the light's rotation: an unrotated light gives (0, 0, -1).
void CPropRaceGulpo::UpdateEnvironmentMap()
{
    const auto* tree = dynamic_cast<const CAnimTreeActorResource*>(fActorResource);
    CWorldNodeLight* light = CGameMode_World::s_pSpecularLight;
    if (!tree || tree->m_specularLighting != 1 || !light || !light->fTransform || !fTransform)
        return;
    float axes[4][4];
    bmQuatToMatrix(axes, light->fTransform->fOrientation);
    float against[4] = {-axes[2][0], -axes[2][1], -axes[2][2], 0.0f};
    baSetEnvTextureMatrixForSpecular(against, fTransform->fPosition, kSpecularScale);
}

void CPropRaceGulpo::Render_Foreground(TFRoomViewInfo* view)
{
    CPropPlayableCharacter::Render_Foreground(view);
    if (m_pTrail)
        m_pTrail->Draw();
}

void CPropRaceGulpo::Render_Midground(TFRoomViewInfo* view)
{
    CFMode_World* world = fSector ? fSector->fWorld : nullptr;
    // Only a merged light of its own kind lights the racer.
    auto* light = world ? dynamic_cast<CDirMergeLight*>(world->FindNode("RefPoint 1", nullptr, 1)) : nullptr;
    // The light is set for this racer's position before the base draws and restored afterwards
    // under the same condition, so the two calls stay paired and other objects keep their own
    // lighting.
    if (light && fTransform)
        light->SetUpDirLight(fTransform->fPosition, 0);
    CPropPlayableCharacter::Render_Midground(view);
    if (light && fTransform)
        light->RestoreDirLight();
}

// The base's answer is returned unless the other object is broken. The damage is dealt before that
// test, so an object whose hit points fall below 1 through this very hit is already passed
// through.
int CPropRaceGulpo::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                 _TBSimulationCollision* collisions, int count)
{
    const int result = CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
    if (!other)
        return result;
    switch (int(otherClass)) {
    case FENTITYCLASSID_DAMAGINGDESTRUCTABLEOBJECT:
    case FENTITYCLASSID_DESTRUCTABLEOBJECT:
        CheckCauseCollisionDamage(other, collisions, 1);
        // The struck object's velocity is cleared, so it does not carry on with the speed the
        // impact gave it.
        if (_TBBody* body = other->GetMainBody()) {
            const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
        break;
    case FENTITYCLASSID_RACEFIEND:
        if (auto* rival = dynamic_cast<CPropRaceFiend*>(other))
            rival->CollidedWithGulpo();
        break;
    case FENTITYCLASSID_RACEGHOST:
        if (m_powerTimer > 0.0f) {
            if (auto* ghost = dynamic_cast<CPropRaceGhost*>(other))
                ghost->GetEaten();
        } else if (m_pRollState && CurrentStateCRC() == m_pRollState->m_nameCRC) {
            // The cast holds because m_pRollState is only ever assigned a CRaceGulpoStateRoll.
            static_cast<CRaceGulpoStateRoll*>(m_pRollState)->HitGhost();
        }
        break;
    default:
        break;
    }
    // A destroyed object is passed through.
    const auto* broken = dynamic_cast<const CPropDestructableObject*>(other);
    if (broken && other->fEntityClass && other->fEntityClass->HasClass(FENTITYCLASSID_DESTRUCTABLEOBJECT) &&
        broken->m_hitPoints < 1)
        return 0;
    return result;
}

// Only the first collision of the caller's array is passed on, and position and direction carry no
// real location. The record lives on the stack and points into that array, so it is valid only
// during the call to Damage.
void CPropRaceGulpo::CheckCauseCollisionDamage(CPropObjectBase* other, _TBSimulationCollision* collision, int)
{
    if (!other)
        return;
    SDamage damage{};
    damage.m_cause = DAMAGEDBY_BLAST;
    damage.m_amount = SDamage::GetDamage(DAMAGEDBY_BLAST);
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(damage.m_position, none, sizeof none);
    std::memcpy(damage.m_direction, none, sizeof none);
    damage.m_pSource = this;
    damage.m_pCollision = collision ? &collision->collision : nullptr;
    other->Damage(&damage);
}

// A hit during a blink does not restart it, so continuous contact cannot prolong one blink.
int CPropRaceGulpo::Damage(SDamage*)
{
    if (m_blinkTimer <= 0.0f)
        m_blinkTimer = kBlinkSixtieths;
    return 0;
}

CFWorldNode* NodeFactory_CPropRaceGulpo() { return new ("File", 0, BALLOC_GAME) CPropRaceGulpo; }
