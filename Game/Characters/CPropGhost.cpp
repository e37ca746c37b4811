// The playable ghost base: construction, fix-up and shutdown, its records,
// hits, the ghostly side of the world, drawing and its factory. Appearing,
// vanishing, the pad and the two states are in CPropGhostStates.cpp.
#include "Characters/CPropGhost.h"

#include "Cameras/FP_CHintCamera.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "bActor/bLight.h"
#include "bActor/bActorShader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "Framework/Nodes/CWorldNodeLight.h"

// Carries a playable ghost from load to shutdown on top of the playable character: its movement
// records, states, health and look. The constructor makes the records, pass 0 of the fix-up makes
// the states and the environment texture, and later passes register that texture. Running out of
// health and a death drop both lead to the same vanishing state. In play Update runs the hurt
// blink and the specular light, and the drawing methods swap in the ghost's ambient light.
// Shutdown empties the state queue before the states are deleted.
int g_GHOST_HEALTH = 3;

SCharacterStateTunables g_GHOSTSTATE_[GHOST_TUNABLE_ROWS] = {
    {GHOSTSLOT_APPEAR, "APPEAR", {0xC0000000, 0.0f, 0.2f, 0.1f, 0}},
    {GHOSTSLOT_DISAPPEAR, "DISAPPEAR", {0xC0000000, 0.0f, 0.2f, 0.1f, 0}},
};

TBRenderStateBlock CPropGhost::ms_RenderStateBlock_Ghost;

namespace {

constexpr uint32_t kGhostLedgeFlags = LEDGE_SEARCH_AIRBORNE | LEDGE_SEARCH_WALK_OFF;
constexpr uint32_t kActorAlwaysDirty = 0x3C000000;   // bits 26 to 29
constexpr uint32_t kNodeFlagRender = 0x20000000;
constexpr uint32_t kActorBlink = 0x20000;
constexpr uint32_t kHintCameraLedgeFlag = 0x80;
constexpr int kZCompare = 7;
constexpr int kZLessEqual = 2;
constexpr int kFog = 8;
constexpr float kBreatheInertia = 0.1f;
constexpr float kJumpGravityScale = 0.4f;
constexpr float kJumpVelocity = 9.32f;
constexpr float kLedgeGrabJumpVelocity = 10.5f;
constexpr float kAirSpeed = 4.4f;
constexpr float kAirInertia = 0.07f;
constexpr int kOpaque = 127;
constexpr float kSpecularScale = 0.25f;
constexpr const char* kSharedPackage = "s1_world";
constexpr int kGhostEnemyTargets = 23;   // types 0 to 22 may take a ghost as their target

}   // namespace

CPropGhost::CPropGhost() : m_health(g_GHOST_HEALTH)
{
    m_wibbleData.m_coords[0] = {2.0f, 0.03f, 10.0f, 0.0f};
    m_wibbleData.m_coords[1] = {1.5f, 0.027f, 10.0f, 0.0f};
    m_wibbleData.m_strength[0] = m_wibbleData.m_strength[1] = m_wibbleData.m_strength[2] = 127.0f;
    m_wibbleData.m_edgeWidth = 0.1f;
    m_wibbleData.m_innerMargin = 0.4f;
    m_jumpSoundCRC = bkStringCRC("s_ge_ghost_jump.wav", 0);
    m_landSoundCRC = bkStringCRC("s_ge_ghost_land.wav", 0);
    for (int i = 0; i < kGhostEnemyTargets; i++)
        m_enemyTypeTargets[i] = 1;
    SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_FOREGROUND);
    bdInitRenderStateBlock(&ms_RenderStateBlock_Ghost);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Ghost, kZCompare, kZLessEqual, 0);
    bdSetRenderStateBlockState(&m_renderStateBlock, kZCompare, kZLessEqual, 0);
    AllocateRecords(GHOSTSLOT_COUNT);
}

CPropGhost::~CPropGhost()
{
    // A ghost never shut down (a test, a failed load) still frees what it made.
    DeleteStates();
    ReleaseGameClient(m_pEnvMapTexture);
    // The manager keeps the address of this member, which would refer to a ghost that no longer
    // exists if it were left there. A watcher that is not this ghost's is not touched.
    if (m_pAttachmentManager && m_pAttachmentManager->fWatcher == reinterpret_cast<CFWorldNode**>(&m_pAttachmentManager))
        m_pAttachmentManager->fWatcher = nullptr;
}

// A derived constructor calls this again for its own count, which throws away the earlier array
// and its contents. The current-record pointer is cleared because it may point into the deleted
// array; the new records start zeroed.
void CPropGhost::AllocateRecords(int count)
{
    delete[] m_pStateProperties;
    m_pStateProperties = new ("File", 0, BALLOC_GAME) SStatePhysicsProperties[count]();
    m_pCurrentProperties = nullptr;
}

void CPropGhost::InitPhysicsPropertiesForStates()
{
    CPropPlayableCharacter::InitPhysicsPropertiesForStates();
    if (!m_pStateProperties)
        return;
    m_pStateProperties[PLAYERSLOT_BREATHE].inertia = kBreatheInertia;
    m_jumpGravityScale = kJumpGravityScale;
    m_jumpVelocity = kJumpVelocity;
    m_ledgeGrabJumpVelocity = kLedgeGrabJumpVelocity;
    // Copies whole records, so the air speed and inertia below have to come later: the jump first
    // takes its generic record, then gets speed 4.4 and inertia 0.07.
    for (int slot : {PLAYERSLOT_JUMP, PLAYERSLOT_LEDGEGRAB, PLAYERSLOT_LEDGEGRABDROP, PLAYERSLOT_LEDGEGRABSHUFFLE,
                     PLAYERSLOT_LEDGEGRABJUMP})
        m_pStateProperties[slot] = g_GENERICSTATE_[slot].properties;
    FillStateRecords(this, g_GHOSTSTATE_, GHOST_TUNABLE_ROWS);
    for (int slot : {PLAYERSLOT_JUMP, PLAYERSLOT_FALLING}) {
        m_pStateProperties[slot].speed = kAirSpeed;
        m_pStateProperties[slot].inertia = kAirInertia;
    }
}

void CPropGhost::CreateStates()
{
    // The jump state stands for the whole set: DeleteStates nulls all seven together, so a null
    // here means that they must all be made.
    if (m_pStateGenericJump)
        return;
    m_pStateGenericJump = new ("File", 0, BALLOC_GAME) CPlayerStateJump("GenericJump");
    m_pStateLedgeGrab = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrab("GenericLedgeGrab");
    m_pStateLedgeGrabDrop = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabDrop("GenericLedgeGrabDrop");
    m_pStateLedgeGrabShuffle = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabShuffle(this);
    m_pStateLedgeGrabJump = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabJump("CPlayerStateLedgeGrabJump");
    m_pStateAppear = new ("File", 0, BALLOC_GAME) CGhostStateAppear;
    m_pStateDisappear = new ("File", 0, BALLOC_GAME) CGhostStateDisappear;
}

void CPropGhost::DeleteStates()
{
    // Walks the addresses of the members, not their values, so that each is nulled as well as
    // deleted. That lets both shutdown and the destructor call this.
    for (CState** state : {&m_pStateGenericJump, &m_pStateLedgeGrab, &m_pStateLedgeGrabDrop, &m_pStateLedgeGrabShuffle,
                           &m_pStateLedgeGrabJump, &m_pStateAppear, &m_pStateDisappear}) {
        delete *state;
        *state = nullptr;
    }
}

void CPropGhost::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropPlayableCharacter::PostLoadFixup(world, pass);
    // The texture made in pass 0 is registered here, along with the callback that sets the
    // specular modes once the actor's resource reports a loaded requirement.
    if (pass != 0) {
        m_pEnvMapTexture = RegisterGameClient(m_pEnvMapTexture, world);
        if (fActorResource)
            fActorResource->SetCallback(&CPropGhost::ActorResourceCallback, this);
        return;
    }
    CreateStates();
    m_ledgeFlags = kGhostLedgeFlags;
    fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    fFlags |= kNodeFlagRender;
    if (fActorResource)
        fActorResource->fActorFlags |= kActorAlwaysDirty;
    if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        actor->m_specularLighting = 1;
    if (m_pRenderParms)
        m_pRenderParms->SetRenderMode_ZOnly(0);
    if (!m_pEnvMapTexture)
        m_pEnvMapTexture =
            new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC(kSharedPackage, 0), "t_gulpo(envmap)");
    RequestState(m_pBreatheState);
}

void CPropGhost::PreShutdown(int pass)
{
    CPropPlayableCharacter::PreShutdown(pass);
    if (pass == fFirstShutdownPassNumber) {
        if (m_pAttachmentManager)
            m_pAttachmentManager->Detach();
        // The state machine must not keep a state that goes.
        if (m_pStateManager)
            m_pStateManager->FlushQueue();
        DeleteStates();
    }
    if (pass == fLastShutdownPassNumber)
        ReleaseGameClient(m_pEnvMapTexture);
}

void CPropGhost::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* ghost)
{
    if (reason == FRESOURCEREASON_REQUIREMENTLOADED && ghost)
        static_cast<CPropGhost*>(ghost)->SetSpecularEnvModes();
}

void CPropGhost::SetSpecularEnvModes()
{
    if (!m_pRenderParms)
        return;
    m_pRenderParms->SetRenderMode_Normal(0);
    m_pRenderParms->SetRenderMode_Normal(1);
    m_pRenderParms->SetRenderMode_None(2);
    m_pRenderParms->SetRenderMode_EnvironmentMap(1, m_pEnvMapTexture, 1, kOpaque, 0, 1);
    if (fActorResource)
        fActorResource->SetRenderParms(m_pRenderParms);
}

// Compares name CRCs, not pointers, so states that share a name count as the same one. A null
// state is never current, which lets callers pass a state that has not been made.
bool CPropGhost::InState(const CState* state) const { return state && CurrentStateCRC() == state->m_nameCRC; }

int CPropGhost::HudMode() const
{
    if (!fEntityClass)
        return GHOSTHUD_PLAIN;
    if (fEntityClass->fId == FENTITYCLASSID_MOXA)
        return GHOSTHUD_MOXA;
    if (fEntityClass->fId == FENTITYCLASSID_DORRAN)
        return GHOSTHUD_DORRAN;
    return GHOSTHUD_PLAIN;
}

void CPropGhost::ShowHealth()
{
    // Both counts are made float first: 2 of 3 gives 0.67, where whole-number division would give
    // 0.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud)
        game->m_pHud->SetDisplayGhostHealth(float(m_health) / float(g_GHOST_HEALTH));
}

// A null damage is an outright kill that ignores the hurt timer. A real hit is refused with 0
// while the timer runs; otherwise it costs health and starts the timer, so a ghost at 3 that is
// hit twice in quick succession for 1 each ends at 2.
int CPropGhost::Damage(SDamage* damage)
{
    if (damage) {
        if (m_hurtTimer != 0.0f)
            return 0;
        m_health -= damage->m_amount;
        m_hurtTimer = GHOST_HURT_TIME;
    } else {
        m_health = 0;
    }
    if (m_health <= 0 && !InState(m_pStateDisappear))
        RequestState(m_pStateDisappear);
    ShowHealth();
    return 1;
}

// Goes straight to vanishing without touching m_health, and asks for it once even if the character
// is reported again while it vanishes.
void CPropGhost::DeathDrop()
{
    if (!InState(m_pStateDisappear))
        RequestState(m_pStateDisappear);
}

void CPropGhost::LedgeGrab() { RequestState(m_pStateLedgeGrab, m_ledgePoint); }

// Refused in the three ground states. In the falling state it depends on m_standingTime, which
// must still be zero; other states allow it.
int CPropGhost::AllowDebugFly()
{
    if (IsInBreathe() || IsWalking() || IsRunning())
        return 0;
    if (m_pFallingState && InState(m_pFallingState))
        return m_standingTime == 0.0f;
    return 1;
}

void CPropGhost::Update()
{
    CPropPlayableCharacter::Update();
    // Cleared on each update outside the two ledge states, so the flag does not outlast a grab,
    // however it ended.
    if (!InState(m_pStateLedgeGrab) && !InState(m_pStateLedgeGrabShuffle))
        if (FP_CHintCamera* camera = LevelHintCamera())
            camera->m_flags &= ~kHintCameraLedgeFlag;
    if (m_hurtTimer != 0.0f) {
        // Counts down in sixtieths of a second while the XOR flips the blink bit on each update.
        // The bit is cleared at the end because the last flip may have left it set.
        m_hurtTimer -= CFSystem::deltaT60ths;
        if (m_hurtTimer <= 0.0f) {
            m_hurtTimer = 0.0f;
            if (fActorResource)
                fActorResource->fActorFlags &= ~kActorBlink;
        } else if (fActorResource) {
            fActorResource->fActorFlags ^= kActorBlink;
        }
    }
    const auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
    CWorldNodeLight* light = CGameMode_World::s_pSpecularLight;
    // The specular part needs an animated actor with the flag that pass 0 sets, and a specular
    // light with a transform; if one of these is missing, the update ends here.
    if (!actor || actor->m_specularLighting != 1 || !light || !light->fTransform || !fTransform)
        return;
    SetSpecularEnvModes();
    float axes[4][4];
    bmQuatToMatrix(axes, light->fTransform->fOrientation);
    // Negates the third axis of the light's rotation to get the direction back against it: an
    // unrotated light has (0, 0, 1), which gives (0, 0, -1).
    float against[4] = {-axes[2][0], -axes[2][1], -axes[2][2], 0.0f};
    baSetEnvTextureMatrixForSpecular(against, fTransform->fPosition, kSpecularScale);
}

// Saves the current light even when the class has no ghost colours, so that RestoreAmbientLight
// has something to put back. There is one saved set: a second call before the restore would
// overwrite it with the ghost's own light.
void CPropGhost::SetAmbientLight()
{
    for (int i = 0; i < 3; i++)
        m_savedAmbientLight[i] = bAmbientLight[i];
    const auto* ghostClass = dynamic_cast<const CECGhost*>(fEntityClass);
    if (ghostClass)
        baSetAmbientLight(ghostClass->fAmbientRed, ghostClass->fAmbientGreen, ghostClass->fAmbientBlue);
}

void CPropGhost::RestoreAmbientLight()
{
    baSetAmbientLight(m_savedAmbientLight[0], m_savedAmbientLight[1], m_savedAmbientLight[2]);
}

// The ambient light is global, so it is changed just around the base's drawing; left in place, it
// would colour whatever is drawn next.
void CPropGhost::Render_Midground(TFRoomViewInfo* view)
{
    SetAmbientLight();
    CPropPlayableCharacter::Render_Midground(view);
    RestoreAmbientLight();
}

void CPropGhost::Render_Foreground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&ms_RenderStateBlock_Ghost);
    SetAmbientLight();
    CPropPlayableCharacter::Render_Foreground(view);
    RestoreAmbientLight();
    // Depth bias and fog are set to fixed values for what draws next, not back to what they were
    // before.
    bdSetZBias(0.0f);
    bdSetRenderState(kFog, 1, 0);
}

void CPropGhost::EnableGhostlyObjects()
{
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->HideCollectibles();
    if (CGameMode_World* level = CGameMode_World::Current())
        level->ActivateGhostlyObjects(1);
}

void CPropGhost::DisableGhostlyObjects()
{
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->ShowCollectibles();
}

// Clears what play left behind before the base takes over: the ghost is shown, its rotation reset
// and its body stopped.
void CPropGhost::EnterCutScene(sCutsceneSaveData* record, const float* position, int rootMotion)
{
    fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    if (fTransform) {
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        fTransform->SetOrientation(identity);
    }
    if (_TBBody* body = GetMainBody()) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetAllAttachmentsVisible(1);
    CPropPlayableCharacter::EnterCutScene(record, position, rootMotion);
    // Brings the ghost up to date at once instead of on the next frame. The call is virtual, so a
    // derived ghost's own Update runs.
    Update();
}

// A derived ghost can call this on every update: once a manager is held, the first test returns at
// once.
void CPropGhost::FindAttachmentManager(CFMode_World* assets)
{
    if (m_pAttachmentManager || !assets)
        return;
    for (int i = 0; i < assets->fSectorCount && !m_pAttachmentManager; i++) {
        CFWorldSector* sector = assets->fSectors[i];
        if (!sector)
            continue;
        for (int type = 0; type < FWORLDNODETYPE_COUNT && !m_pAttachmentManager; type++) {
            CFWorldNode* first = sector->fTypeRings[type];
            // The nodes of a type form a ring, so the walk ends on coming back to the first node
            // or on a null link. A node of the right class that fails the cast ends this ring but
            // not the search.
            for (CFWorldNode* node = first; node;) {
                if (node->fEntityClass && node->fEntityClass->fId == FENTITYCLASSID_GHOSTATTACHMENTMANAGER) {
                    m_pAttachmentManager = dynamic_cast<CGhostAttachmentManager*>(node);
                    // Its assets world can go before the ghost's own shutdown.
                    if (m_pAttachmentManager && !m_pAttachmentManager->fWatcher)
                        m_pAttachmentManager->fWatcher = reinterpret_cast<CFWorldNode**>(&m_pAttachmentManager);
                    break;
                }
                node = node->fNextOfType;
                if (node == first)
                    break;
            }
        }
    }
    if (m_pAttachmentManager)
        m_pAttachmentManager->Attach(this);
}

CFWorldNode* NodeFactory_CPropGhost() { return new ("File", 0, BALLOC_GAME) CPropGhost; }
