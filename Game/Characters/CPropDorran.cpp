// The orange ghost: its boo effects, assets world, energy, pad and
// checkpoint record. The boo state is in DorranStateBoo.cpp.
#include "Characters/CPropDorran.h"

#include "Characters/CharacterEffects.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameModeStack.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilStream.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Adds the boo, the uber boo and its energy to the playable ghost and leaves the rest to
// CPropGhost. The level's effects are looked up into static pointers first; pass 0 of the fix-up
// then attaches them and sets up the boo state and the assets world. In play a fountain contact
// raises m_uberBooEnergy and sets m_bCharging, Update turns that flag into sound and clears it,
// and CheckActions spends the energy.
float g_DORRAN_BOO_DOWN_Z = 25.0f;
float g_DORRAN_BOO_DOWN_Y = 20.0f;
float g_DORRAN_BOO_VEL_MUL = 0.2f;
float g_DORRAN_BOO_MOTION_BONE_DELAY = 0.2f;
float g_DORRAN_RELOAD_BOO_TIMER = 0.25f;
float g_DORRAN_UBER_BOO_CHARGE_SPEED = 1.0f;
int g_DORRAN_UBER_BOO_MAX_AMMO = 3;
float g_DORRAN_POWER_UP_PITCH_SHIFT = 1.0f;
float g_UBER_BOO_CAM_SHAKE_VIOLENCE = 35.0f;
float g_UBER_BOO_CAM_SHAKE_DURATION = 80.0f;

SCharacterStateTunables g_DORRANSTATE_[1] = {
    {DORRANSLOT_BOO, "BOO", {0, 5.5f, 0.26f, 0.16f, 0}},
};

// Shared by the class, not owned by one ghost: GlobalInitAtLevelStart has to fill these before
// pass 0 of PostLoadFixup attaches them, or that pass works on old or null entries.
CFWorldNodeEffect* CPropDorran::ms_pBooEffect[DORRAN_BOO_EFFECTS];
CFWorldNodeEffect* CPropDorran::ms_pUberBooEffect;

namespace {

// The controls the orange ghost adds (entries of g_playerControls).
enum : int {
    CONTROL_UBERBOO = 16,
    CONTROL_BOO = 17,
};

constexpr float kWalkMaxAnimSpeed = 1.5f;
constexpr float kLevelHangDrop = 95.0f, kUnevenHangDrop = 81.0f, kHangDrop = 95.0f;
constexpr int kLoopVolume = 255;
constexpr uint32_t kLoopFlags = 0xC8000000;
constexpr float kLoopNear = 50.0f, kLoopFar = 5000.0f;
constexpr int kCheckpointLevel = 7;
constexpr float kCheckpointReach = 10000.0f;   // 100 squared
constexpr float kPi = 3.14159265f;
constexpr float kUberTilt = 0.2f;
constexpr const char* kCopyName = "CopyOf%s";

bool Held(const CPropPlayableCharacter* c, int control)
{
    const _TBIInputChannel* pad = PadChannel(c->m_pController, g_playerControls[control]);
    return pad && pad->value != 0;
}

}   // namespace

CPropDorran::CPropDorran()
{
    // Replaces the array made by the ghost's constructor with one of 15 zeroed records, so that
    // index 14, the boo's, is there.
    AllocateRecords(DORRANSLOT_COUNT);
    m_analogueWalkMaxAnimSpeed = kWalkMaxAnimSpeed;
    m_levelLedgeHangDrop = kLevelHangDrop;
    m_unevenLedgeHangDrop = kUnevenHangDrop;
    m_ledgeHangDrop = kHangDrop;
}

CPropDorran::~CPropDorran()
{
    // The queue is emptied before the state is deleted, so that no request is left pointing at it.
    // After a full shutdown m_pStateBoo is already null and the delete does nothing.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    delete m_pStateBoo;
}

void CPropDorran::InitPhysicsPropertiesForStates()
{
    CPropGhost::InitPhysicsPropertiesForStates();
    FillStateRecords(this, g_DORRANSTATE_, 1);
}

void CPropDorran::CreateStates()
{
    CPropGhost::CreateStates();
    if (!m_pStateBoo)
        m_pStateBoo = new ("File", 0, BALLOC_GAME) CDorranStateBoo;
}

void CPropDorran::GlobalInitAtLevelStart(CFMode_World* world)
{
    // A world without the effects must not leave those of an earlier level, long gone.
    for (CFWorldNodeEffect*& effect : ms_pBooEffect)
        effect = nullptr;
    ms_pUberBooEffect = nullptr;
    if (!world)
        return;
    // A missing node, or one that is not an effect, leaves all three entries null.
    if (auto* boo = dynamic_cast<CFWorldNodeEffect*>(world->FindNode("FX_DorranBoo", nullptr, 1))) {
        ms_pBooEffect[0] = boo;
        for (int i = 1; i < DORRAN_BOO_EFFECTS; i++)
            ms_pBooEffect[i] = dynamic_cast<CFWorldNodeEffect*>(
                boo->ReplicateNode(boo, boo->fSector, FATTACH_SIBLING, kCopyName, 0));
    }
    ms_pUberBooEffect = dynamic_cast<CFWorldNodeEffect*>(world->FindNode("FX_DorranUberBoo", nullptr, 1));
    SetEffectFollowsAttachment(ms_pUberBooEffect);
}

void CPropDorran::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropGhost::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    // 1.
    if (!m_pPowerUpLoopSound)
        m_pPowerUpLoopSound = m_soundUser.CreateSoundPositional(bkStringCRC("s_dorran_powerup_loop.wav", 0), 0,
                                                                fTransform, kLoopNear, kLoopFar, kLoopVolume, kLoopFlags,
                                                                uint32_t(-1));
    // 2.
    m_pAttachmentManager = nullptr;
    // The ghost's fix-up has already reached this override through the virtual CreateStates, so
    // the null checks turn this second call into a no-op.
    CreateStates();
    // 3.
    if (!m_pAssetsWorld) {
        auto* assets = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "DorranWorld");
        assets->SetWorld("dorranAssetsWorld", "", nullptr);
        m_pAssetsWorld = PushWorld(assets);
    }
    // 4.
    if (CCharacterManager* characters = CCharacterManager::m_pCharacterManager)
        characters->m_pDorran = this;
    // 5. and 6.
    float behind[4], tilted[4];
    // The normal boo gets a half turn about Y; the uber boo combines that half turn with a tilt of
    // 0.2 radians, about 11.5 degrees.
    bmQuatYRotation(behind, kPi);
    TBMatrix tilt;
    bmMatYXRotation(tilt, kUberTilt, kPi);
    bmMatrixToQuat(tilted, tilt);
    for (CFWorldNodeEffect* effect : ms_pBooEffect)
        WearEffect(effect, this, 0, behind, 0.0f, 50.0f, -50.0f);
    WearEffect(ms_pUberBooEffect, this, 0, tilted, 0.0f, 180.0f, -80.0f);
    // 7.
    if (fTransform)
        bmVectorCopy(m_startPosition, fTransform->fPosition);
}

void CPropDorran::PreShutdown(int pass)
{
    CPropGhost::PreShutdown(pass);
    if (pass != fLastShutdownPassNumber)
        return;
    // The ghost's own states go in the first pass, the boo state in the last. Its pointer is
    // nulled because the destructor deletes it too, and CheckActions and UberBooedThisFrame test
    // it.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    delete m_pStateBoo;
    m_pStateBoo = nullptr;
    Extract(m_pAssetsWorld);
}

void CPropDorran::ActivateCharacter()
{
    m_uberBooEnergy = 0.0f;
    CPropGhost::ActivateCharacter();
    m_inactive = 0;
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud) {
        game->m_pHud->SetDisplayGhostEnergy(0.0f, false);
        game->m_pHud->Activate(false);
    }
    CGhostObject::ms_allowDorranObjectEffectRender = 0;
    CGhostObject::ms_dorranActive = 1;
    m_bAirBooAvailable = 1;
}

void CPropDorran::DeactivateCharacter()
{
    m_inactive = 1;
    if (m_pPowerUpLoopSound && m_pPowerUpLoopSound->IsActive())
        m_pPowerUpLoopSound->Stop();
    for (int i = 0; i < PLAYER_BASIC_ANIM_COUNT; i++)
        m_basicAnimCRCs[i] = bkStringCRC(g_playableCharacterBasicAnims[i], 0);
    m_ledgeFlags |= LEDGE_SEARCH_AIRBORNE;
    CPropGhost::DeactivateCharacter();
    CGhostObject::ms_dorranActive = 0;
}

// Charges by time, not by contact. At 60 frames a second a frame adds 1/60, so an empty ghost
// fills to 3 in about three seconds; 2.99 plus 0.017 would give 3.007 and is cut to 3.
void CPropDorran::FountainContacted(CPropEnergyFountain*)
{
    const float maximum = float(g_DORRAN_UBER_BOO_MAX_AMMO);
    // A body at rest falls asleep and its contacts go unreported: in a fountain it stays awake.
    if (_TBBody* body = GetMainBody())
        body->state |= BBODYSTATE_KEEPAWAKE;
    // The simulation reports a contact more than once a frame (each step, each group of points): the frame
    // charges once.
    if (m_bCharging)
        return;
    if (m_uberBooEnergy >= 0.0f && m_uberBooEnergy < maximum) {
        m_uberBooEnergy += CFSystem::deltaTSeconds * g_DORRAN_UBER_BOO_CHARGE_SPEED;
        if (m_uberBooEnergy > maximum)
            m_uberBooEnergy = maximum;
    }
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud)
        game->m_pHud->SetDisplayGhostEnergy(m_uberBooEnergy / maximum, true);
    // Stays set until the next Update, which plays the loop because of it and then clears it,
    // opening the next charge.
    m_bCharging = 1;
}

int CPropDorran::UberBooedThisFrame() const
{
    return m_pStateBoo ? static_cast<const CDorranStateBoo*>(m_pStateBoo)->m_bUberBooedThisFrame : 0;
}

// The boo wins when both controls are held. In a state that counts as neither ground nor air, such
// as a ledge grab, the choice is left to the ghost's own actions.
void CPropDorran::CheckActions()
{
    if (m_inactive)
        return;
    const bool ground = IsInBreathe() || IsWalking() || IsRunning() || InState(m_pLandingState);
    const bool air = InState(m_pStateGenericJump) || InState(m_pFallingState);
    auto* boo = static_cast<CDorranStateBoo*>(m_pStateBoo);
    if ((!ground && !air) || !boo) {
        CPropGhost::CheckActions();
        return;
    }
    if (Held(this, CONTROL_BOO)) {
        boo->m_bUber = 0;
        if (air) {
            // A refused air boo ends this frame's choice.
            if (!m_bAirBooAvailable)
                return;
            boo->m_bAirBoo = 1;
            // One boo for each time in the air: Update sets the flag again once m_standingTime is
            // not zero.
            m_bAirBooAvailable = 0;
        } else {
            boo->m_bAirBoo = 0;
        }
        RequestState(boo);
    } else if (Held(this, CONTROL_UBERBOO)) {
        if (m_uberBooEnergy < 1.0f) {
            CPropGhost::CheckActions();
            return;
        }
        // Paid when the state is requested: 2.5 units drop to 1.5 and the display shows 0.5. The
        // uber boo clears m_bAirBoo even when it starts in the air.
        m_uberBooEnergy -= 1.0f;
        if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud)
            game->m_pHud->SetDisplayGhostEnergy(m_uberBooEnergy / float(g_DORRAN_UBER_BOO_MAX_AMMO), false);
        boo->m_bUber = 1;
        boo->m_bAirBoo = 0;
        RequestState(boo);
    } else {
        CPropGhost::CheckActions();
    }
}

void CPropDorran::Update()
{
    // 1.
    if (m_pPowerUpLoopSound) {
        if (m_bCharging) {
            if (!m_pPowerUpLoopSound->IsActive())
                m_pPowerUpLoopSound->Start();
            // The pitch climbs with the charge: 1.0 when empty, 1.5 at 1.5 units and 2.0 at the
            // full 3.
            m_soundUser.SetPitch(m_pPowerUpLoopSound, 1.0f + m_uberBooEnergy * g_DORRAN_POWER_UP_PITCH_SHIFT /
                                                                 float(g_DORRAN_UBER_BOO_MAX_AMMO));
        } else if (m_pPowerUpLoopSound->IsActive()) {
            m_pPowerUpLoopSound->Stop();
        }
    }
    // 2.
    m_bCharging = 0;
    if (m_standingTime != 0.0f)
        m_bAirBooAvailable = 1;
    // 3.
    if (m_pAssetsWorld && m_pAssetsWorld->fSectorCount > 0)
        FindAttachmentManager(m_pAssetsWorld);
    // 4.
    CPropGhost::Update();
}

int CPropDorran::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // LoadNode reads these back in the same order, position and then state CRC. A ghost without a
    // transform saves the origin.
    UtilWriteVector(cursor, fTransform ? fTransform->fPosition : origin, 0);
    UtilWriteUint32(cursor, CurrentStateCRC());
    return 1;
}

void CPropDorran::LoadNode(char** cursor)
{
    CPropPlayableCharacter::LoadNode(cursor);
    // The four words cover the three coordinates and the state CRC; if the record is shorter,
    // neither is read.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Word(), e.Word(), e.Word(), e.Word(); }))
        return;
    float saved[4];
    unsigned int state = 0;
    // Both values are read before the level is tested, so the cursor moves past them even when
    // they are not used.
    UtilReadVector(cursor, saved, 0);
    UtilReadUint32(cursor, &state);
    const CMode_Game* game = CMode_Game::Get();
    if (!game || game->m_currentLevelInfo.m_levelId != kCheckpointLevel)
        return;
    float apart[4];
    bmVectorSub(apart, saved, m_startPosition);
    // Compares squared distances: 60 and 70 apart on two axes gives 8500 and is accepted, 80 and
    // 70 gives 11300 and is refused. The negated less-than also refuses a position that is not a
    // number.
    if (!(apart[0] * apart[0] + apart[1] * apart[1] + apart[2] * apart[2] < kCheckpointReach))
        return;
    if (fNextTransform)
        fNextTransform->SetPosition(saved);
    // Breathe is the one saved state that is requested again; with another CRC the ghost just gets
    // its place back.
    if (m_pBreatheState && state == m_pBreatheState->m_nameCRC)
        RequestState(m_pBreatheState);
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetAllAttachmentsVisible(1);
}

CFWorldNode* NodeFactory_CPropDorran() { return new ("File", 0, BALLOC_GAME) CPropDorran; }
