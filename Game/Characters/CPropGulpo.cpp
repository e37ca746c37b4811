// The hero's class: construction, fix-up, shutdown, queries and the
// checkpoint record.
#include "Characters/CPropGulpo.h"

#include <cstdio>

#include "Audio/CAudioManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/GulpoStates.h"
#include "Characters/GulpoStatesMunChain.h"
#include "Characters/GulpoStatesBDoing.h"
#include "Characters/GulpoStatesClimb.h"
#include "Characters/GulpoStatesPoles.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Props/CPropAttachment.h"
#include "Effects/CMunTrail.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "Framework/Modes/GameResourceClients.h"
#include "frRuntime/frSchemaFields.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

// Builds the hero in stages and takes him apart in the reverse spirit: the constructor sets plain
// values, the first fix-up pass makes his states and node transforms, and later passes make him
// the level's main character and fetch shared resources, sounds and effects. Most queries and
// requests after that go through the state objects, compared by name with the current one, while
// face calls are passed on to the attachment manager. Several set-up steps can run more than once
// and guard themselves by what already exists. Shutdown ends running powers before it releases
// what they use, and the destructor repeats the clean-up for a hero who was never shut down.
const char* const g_pillTypeNames[GULPO_PILL_TYPES] = {"classic", "chrome", "slow", "ribbon", "stomp", "electric"};

// Says how many leading entries of the matching row in ms_pNewPillGlows are valid. Readers must
// stop at this count, because refilling a row does not clear the entries past it.
int CPropGulpo::ms_numPillGlowElements[GULPO_PILL_TYPES];
CFWorldNode* CPropGulpo::ms_pNewPillGlows[GULPO_PILL_TYPES][4];
TBRenderStateBlock CPropGulpo::ms_RenderStateBlock_Bubble;
int CPropGulpo::ms_chromeDrawPass = -1;
int CPropGulpo::ms_renderedChromeTint = 0;

namespace {

constexpr uint32_t kNodeFlagHero = 0x8000000;
constexpr uint32_t kNodeFlagLaterPass = 0x20000000;
constexpr uint32_t kHeroLedgeFlags = 0xAC800000;
constexpr uint32_t kHeroCollisionGroup = 0x80000;
constexpr uint32_t kHintCameraLedgeFlag = 0x4000;
constexpr int kDifficultyEasyLives = 6;
constexpr int kDifficultyLives = 3;
constexpr int kNoIdleGameState = 25;
constexpr uint32_t kNoIdleGameFlag = 0x40000000;
constexpr int kKillDamage = 10000;
constexpr float kWallKickLedgeGrabTime = 10.0f;
constexpr float kEatSpectralPillTime = 25.0f;
constexpr const char* kSharedPackage = "s1_world";
constexpr int kSharedActorFlags = 0x10340020;
constexpr uint32_t kActorAlwaysDirty = 0x20000000 | 0x10000000 | 0x08000000 | 0x04000000;
constexpr int kLoopVolume = 255;
constexpr uint32_t kLoopFlags = 0xC8000000;
constexpr float kLoopNear = 50.0f;
constexpr float kLoopFar = 5000.0f;

// Gives null while there is no game mode or no level in it, so each caller has to check the
// result.
CGameMode_World* LevelWorld()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pLevelWorld : nullptr;
}



}   // namespace

// Sets only what needs neither actor nor level, since those are dealt with in the fix-up passes.
// The game mode may be missing, and then m_pPlayer is not set here.
CPropGulpo::CPropGulpo()
{
    m_wibbleData.m_coords[0] = {4.0f, 0.1f, 5.0f, 0.0f};
    m_wibbleData.m_coords[1] = {1.0f, 1.0f, 8.0f, 0.0f};
    m_wibbleData.m_strength[0] = m_wibbleData.m_strength[1] = m_wibbleData.m_strength[2] = 127.0f;
    m_wibbleData.m_strength[3] = 64.0f;
    m_wibbleData.m_edgeWidth = 0.0f;
    m_wibbleData.m_innerMargin = 0.0f;

    m_footStepSounds[0] = bkStringLwrCRC("s_gulpo_foot_left.wav", 0);
    m_footStepSounds[1] = bkStringLwrCRC("s_gulpo_foot_right.wav", 0);
    m_jumpSoundCRC = bkStringLwrCRC("s_ge_gulpo_jump.wav", 0);
    m_landSoundCRC = bkStringLwrCRC("s_ge_gulpo_land.wav", 0);
    m_shadowOn = 1;
    m_shadowColour[0] = m_shadowColour[1] = m_shadowColour[2] = 80;
    // The float just below 59, as the hero has always hung.
    m_levelLedgeHangDrop = m_ledgeHangDrop = 58.999996f;
    m_unevenLedgeHangDrop = 81.0f;
    m_useYellowLights = 1;
    m_hurtTimer = 0.0f;
    // Each enemy type starts out as a valid target.
    for (int32_t& target : m_enemyTypeTargets)
        target = 1;
    fFlags |= kNodeFlagHero;
    // The hero has more movement records than the generic character, so he brings his own table,
    // zeroed by the trailing parentheses.
    m_pStateProperties = new ("File", 0, BALLOC_GAME) SStatePhysicsProperties[GULPOSLOT_COUNT]();

    CMode_Game* game = CMode_Game::Get();
    if (game) {
        // Points into the game mode, which owns the player record; the hero must not delete it.
        m_pPlayer = &game->m_player;
        // Lives are dealt out only when a new game starts, so building the hero again for another
        // level keeps the player's count. Difficulty 0 gives 6 lives, any other value 3.
        if (game->m_gameFlags & GAMEFLAG_NEWGAME)
            m_pPlayer->SetInitialStartLives(game->m_options.U32(GAMEOPTION_DIFFICULTY) == 0 ? kDifficultyEasyLives
                                                                                         : kDifficultyLives);
        m_pPlayer->SetMaxHealth();
    }

    bdInitRenderStateBlock(&m_midgroundStateBlock);
    bdSetRenderStateBlockState(&m_midgroundStateBlock, 8, 1, 0);
    m_pTrail = new ("File", 0, BALLOC_GAME) CMunTrail;
    // This block is shared by the whole class and is written again by each hero built, with the
    // same values each time.
    bdInitRenderStateBlock(&ms_RenderStateBlock_Bubble);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Bubble, 10, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Bubble, 5, 0, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Bubble, 2, 12, 0);
}

CPropGulpo::~CPropGulpo()
{
    // A hero never shut down (a test, a failed load) still frees what it made.
    ReleaseResources();
    ReleaseElectricTransforms();
    // Harmless after a normal shutdown, because DeleteStates leaves null pointers behind and
    // deleting null does nothing. The trail pointer is cleared in PreShutdown for the same reason.
    DeleteStates();
    delete m_pTrail;
    // The hero's own reference to the render record is given up last. PreShutdown has by then
    // taken the record off the face parts that used it.
    if (m_pFaceRenderParms)
        m_pFaceRenderParms->Release();
}

// Maps an index to the member that holds that state, so that making and deleting can loop. The
// order must match the list in CreateStates entry for entry: index 4 is the butt bounce in both. A
// state inserted in only one list would land in the wrong member, and the casts in the queries
// below would then read the wrong type.
CState** CPropGulpo::StateSlot(int i)
{
    CState** const order[STATE_COUNT] = {
        &m_pStateGenericJump,     &m_pStateLedgeGrab,       &m_pStateLedgeGrabDrop,   &m_pStateLedgeGrabShuffle,
        &m_pStateButtBounce,      &m_pStateRevRoll,         &m_pStateDie,             &m_pStateRevKick,
        &m_pStateCallGhost,       &m_pStateCelebrate,       &m_pStateWallKick,        &m_pStatePunch,
        &m_pStatePoleSwing,       &m_pStatePoleJump,        &m_pStatePoleDrop,        &m_pStateBDoingJump,
        &m_pStateFollowMunChain,  &m_pStateStaticRevRoll,   &m_pStateClimbBreathe,    &m_pStateClimbShuffle,
        &m_pStateClimbDismount,   &m_pStateSkidRoll,        &m_pStateEatGhost,        &m_pStateBDoingJourney,
        &m_pStatePoleSlide,       &m_pStateFiremanPoleDrop, &m_pStateLedgeGrabJump,   &m_pStateJumpFromSlopeRoll,
    };
    // Outside the range the result is null, which the loops here do not check, so they must stay
    // below STATE_COUNT.
    return i >= 0 && i < STATE_COUNT ? order[i] : nullptr;
}

// Runs the base's pass first, then the hero's share. The collision groups and the pill glows are
// set again after every pass, whichever branch was taken.
void CPropGulpo::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropPlayableCharacter::PostLoadFixup(world, pass);
    if (pass == 0)
        FixupFirstPass(world);
    else
        FixupLaterPass(world);
    if (_TBBody* body = GetMainBody(); body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kHeroCollisionGroup, 0, 0, 0, 1, 1);
    m_shadowTransitionActive = 0;
    // Repeating this is fine, since each glow count restarts at 0 and the rows are refilled from
    // the start.
    GlobalInitAtLevelStart();
}

void CPropGulpo::FixupFirstPass(CFMode_World*)
{
    m_radius = bcBodyPrimitiveSize(GetMainBody());
    // The head node stands for all three: once it has been found, none of them is looked up again.
    if (fActorResource && !m_pHeadNode) {
        m_pHeadNode = fActorResource->GetNewNodeInstancePtr(bkStringLwrCRC("head", 0));
        m_pSpineNode = fActorResource->GetNewNodeInstancePtr(bkStringLwrCRC("spine", 0));
        m_pAttachNode = fActorResource->GetNewNodeInstancePtr(bkStringLwrCRC("attach1", 0));
    }
    CreateStates();
    // Made once and owned by the hero; DeleteStates deletes these transforms together with the
    // states.
    if (fActorResource && !m_pHeadTransform) {
        const auto follow = [this](const char* node) {
            return new ("File", 0, BALLOC_GAME)
                CFActorNodeTransform(fActorResource, bkStringLwrCRC(node, 0), FTRANSFORM_ORIENTED);
        };
        m_pHeadTransform = follow("head");
        m_pRightFingersTransform = follow("rfingers1");
        m_pLeftFingersTransform = follow("lfingers1");
    }
    m_ledgeFlags = kHeroLedgeFlags;
    // The hint camera is built from the look-at info, so it is created only when both the level
    // and that info exist.
    if (CGameMode_World* level = LevelWorld(); level && m_pLookAtInfo)
        level->CreateHintCamera(m_pLookAtInfo);
    CMode_Game* game = CMode_Game::Get();
    // Looked up in the static world, not in the level. It stays null when there is no such world
    // or node.
    m_pRibbonTrailEffect =
        game && game->m_pStaticWorld ? game->m_pStaticWorld->FindNode("FX_PowerPillNewRibbonTrail", nullptr, 1) : nullptr;
}

void CPropGulpo::CreateStates()
{
    // The states are made and deleted as one set, so the first pointer tells whether the set
    // exists. A second call therefore neither leaks the old states nor replaces one that may be
    // running.
    if (!m_pStateGenericJump) {
        CState* const made[STATE_COUNT] = {
            new ("File", 0, BALLOC_GAME) CPlayerStateJump("GenericJump"),
            new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrab("GenericLedgeGrab"),
            new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabDrop("GenericLedgeGrabDrop"),
            new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabShuffle(this),
            new ("File", 0, BALLOC_GAME) CGulpoStateButtBounce,
            new ("File", 0, BALLOC_GAME) CGulpoStateRevRoll(this),
            new ("File", 0, BALLOC_GAME) CGulpoStateDie,
            new ("File", 0, BALLOC_GAME) CGulpoStateRevKick,
            new ("File", 0, BALLOC_GAME) CGulpoStateCallGhost,
            new ("File", 0, BALLOC_GAME) CGulpoStateCelebrate,
            new ("File", 0, BALLOC_GAME) CGulpoStateWallKick,
            new ("File", 0, BALLOC_GAME) CGulpoStatePunch,
            new ("File", 0, BALLOC_GAME) CGulpoStatePoleSwing(this),
            new ("File", 0, BALLOC_GAME) CGulpoStatePoleJump,
            new ("File", 0, BALLOC_GAME) CGulpoStatePoleDrop,
            new ("File", 0, BALLOC_GAME) CGulpoStateBDoingJump,
            new ("File", 0, BALLOC_GAME) CGulpoStateFollowMunChain(this),
            new ("File", 0, BALLOC_GAME) CGulpoStateStaticRevRoll(this),
            new ("File", 0, BALLOC_GAME) CGulpoStateClimbBreathe,
            new ("File", 0, BALLOC_GAME) CGulpoStateClimbShuffle(this),
            new ("File", 0, BALLOC_GAME) CGulpoStateClimbDismount,
            new ("File", 0, BALLOC_GAME) CGulpoStateSkidRoll,
            new ("File", 0, BALLOC_GAME) CGulpoStateEatGhost,
            new ("File", 0, BALLOC_GAME) CGulpoStateBDoingJourney,
            new ("File", 0, BALLOC_GAME) CGulpoStatePoleSlide(this),
            new ("File", 0, BALLOC_GAME) CGulpoStateFiremanPoleDrop,
            new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabJump("CPlayerStateLedgeGrabJump"),
            new ("File", 0, BALLOC_GAME) CGulpoStateJumpFromSlopeRoll,
        };
        // Stores each state through StateSlot, which is where the shared order of the two lists
        // matters.
        for (int i = 0; i < STATE_COUNT; i++)
            *StateSlot(i) = made[i];
    }
}

void CPropGulpo::FixupLaterPass(CFMode_World*)
{
    fFlags |= kNodeFlagLaterPass;
    if (fActorResource)
        fActorResource->fActorFlags |= kActorAlwaysDirty;
    CMode_Game* game = CMode_Game::Get();
    // The manager belongs to the static world. The hero only attaches himself to it, and lets go
    // again in the first shutdown pass.
    if (!m_pAttachmentManager && game)
        m_pAttachmentManager = CGulpoAttachmentManager::InWorld(game->m_pStaticWorld);
    if (m_pAttachmentManager) {
        m_pAttachmentManager->Attach(this);
        // The head is handed the address of the hero's own matrix, so it must not be used once the
        // hero is gone.
        if (CPropAttachment* head = m_pAttachmentManager->m_pParts[GULPOPART_HEAD])
            head->SetSpecularEnvMatrix(&m_specularEnvMatrix);
    }
    if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        actor->m_specularLighting = 1;
    // Puts the hero into a defined state before he is made the current character below.
    if (m_pStateManager && m_pBreatheState)
        RequestState(m_pBreatheState);
    // The hero is his level's main character: pick-ups that only he may take ask for it.
    if (CGameMode_World* level = LevelWorld())
        if (CCharacterManager* characters = level->GetCharacterManager()) {
            // Set before he becomes current. The ghosts also rely on this pointer, both to find
            // the hero's caller point and to return control to him.
            characters->m_pMainCharacter = this;
            characters->SetCurrentCharacter(this);
        }
    RegisterResources();
    if (game && game->m_pCameraManager)
        game->m_pCameraManager->PushFocus(this, CAMERATRANSITION_CUT, 0.0f, 0, 0.6f);
    ReadSkinTextures();
    CreateLoopSounds();
    // The callback gets this hero as its argument, and is set after the resources have been
    // registered and the skin textures read.
    if (fActorResource)
        fActorResource->SetCallback(&CPropGulpo::ActorResourceCallback, this);
    StartAttackEffects();
}

// Registers two actors and four textures from one shared package as clients of the level. The coin
// actor stands for the whole set: while it is there, a repeated fix-up pass registers nothing
// twice.
void CPropGulpo::RegisterResources()
{
    if (m_pCoinActor)
        return;
    const unsigned int package = bkStringCRC(kSharedPackage, 0);
    CFMode* level = LevelWorld();
    m_pGhostCallerActor = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFAnimatingActorResource(package, "ghostcaller_m", 0, kSharedActorFlags), level);
    m_pCoinActor = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFActorResource(package, "vexlo_coin", 0, kSharedActorFlags), level);
    // Wraps the steps that are the same for each texture, so that only the name differs.
    const auto texture = [&](const char* name) {
        return RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(package, name), level);
    };
    m_pChromeTintTexture = texture("t_gulpo_chromeTint_NEW");
    m_pEnvMapTexture = texture("t_gulpo(envmap)");
    m_pPillChromeTexture = texture("t_pill_chromemap_01");
    m_pBubbleTexture = texture("t__effect_bubble");
}

void CPropGulpo::ReleaseResources()
{
    // The list holds the addresses of the members, so each release works on the member itself and
    // not on a copy of its pointer.
    for (CFTextureResource** texture :
         {&m_pChromeTintTexture, &m_pEnvMapTexture, &m_pPillChromeTexture, &m_pBubbleTexture})
        ReleaseGameClient(*texture);
    ReleaseGameClient(m_pGhostCallerActor);
    ReleaseGameClient(m_pCoinActor);
}

// Creates the hero's looping sounds once, all with the same distances, volume and flags and placed
// by his transform. The first pointer guards the whole set.
void CPropGulpo::CreateLoopSounds()
{
    if (m_pPelletLoopSound)
        return;
    const struct {
        CFSoundResource** sound;
        const char* sample;
    } loops[] = {
        {&m_pPelletLoopSound, "s_ge_power_pellet_loop.wav"},
        {&m_pPelletEndLoopSound, "s_ge_power_pellet_end_loop.wav"},
        {&m_pElectricAttackLoopSound, "s_ge_electric_attack_loop.wav"},
        {&m_pChromeLoopSound, "s_ge_chrome_loop.wav"},
        {&m_pSlowPelletLoopSound, "s_ge_slow_power_pellet_loop.wav"},
        {&m_pRibbonLoopSound, "s_ge_ribbon_loop.wav"},
        {&m_pElectricPelletLoopSound, "s_ge_electric_power_pellet_loop.wav"},
        {&m_pStompPelletLoopSound, "s_ge_stomp_pellet_loop.wav"},
    };
    for (const auto& loop : loops)
        *loop.sound = m_soundUser.CreateSoundPositional(bkStringCRC(loop.sample, 0), 0, fTransform, kLoopNear,
                                                        kLoopFar, kLoopVolume, kLoopFlags, uint32_t(-1));
}

// Makes four bolts and four glows ahead of their use. Each is kept by handle, so an effect that
// has ended in the meantime is noticed and started again on the next call, while one still alive
// is left as it is.
void CPropGulpo::StartAttackEffects()
{
    CMode_Game* game = CMode_Game::Get();
    CEffectManager* effects = game ? game->m_pEffectManager : nullptr;
    if (!effects || !fTransform)
        return;
    const auto start = [&](SEffectHandle& kept, const char* name) {
        if (effects->Resolve(kept))
            return;
        CFWorldNodeEffect* copy =
            effects->StartEffect(name, fTransform->fPosition, fTransform->fOrientation, nullptr, fSector);
        // A failed start leaves the old handle alone, so a later call tries again.
        if (!copy)
            return;
        // Starting a copy would make it run and show at once, so it is switched off and hidden
        // until it is wanted.
        copy->EnableNode(0);
        copy->ShowNode(0);
        kept = effects->HandleOf(copy);
    };
    for (int i = 0; i < 4; i++) {
        start(m_pElectricBolts[i], "FX_GulpoElectricalAttack");
        start(m_pElectricGlows[i], "FX_GulpoElectricalAttackGlow");
    }
}

// Collects the level's glow nodes by name, such as "gw_NewPillGlow_classic_1" up to "_4". Without
// a level every count is simply 0.
void CPropGulpo::GlobalInitAtLevelStart()
{
    CGameMode_World* level = LevelWorld();
    for (int type = 0; type < GULPO_PILL_TYPES; type++) {
        ms_numPillGlowElements[type] = 0;
        for (int n = 1; n <= 4 && level; n++) {
            char name[64];
            // The longest name, with "electric", takes 26 characters with its end mark, well
            // inside the buffer. A longer type name would be cut off by snprintf instead of
            // overrunning it.
            std::snprintf(name, sizeof name, "gw_NewPillGlow_%s_%d", g_pillTypeNames[type], n);
            // Found nodes are packed together: if only numbers 1 and 3 exist, they go to entries 0
            // and 1 and the count is 2. The entry index is therefore not the number in the name.
            if (CFWorldNode* glow = level->FindNode(name, nullptr, 1))
                ms_pNewPillGlows[type][ms_numPillGlowElements[type]++] = glow;
        }
    }
}

// Clears each pointer after deleting, which makes a second call harmless and makes InState answer
// false for every state from then on.
void CPropGulpo::DeleteStates()
{
    for (int i = 0; i < STATE_COUNT; i++) {
        delete *StateSlot(i);
        *StateSlot(i) = nullptr;
    }
    for (CFActorNodeTransform** transform : {&m_pHeadTransform, &m_pRightFingersTransform, &m_pLeftFingersTransform}) {
        delete *transform;
        *transform = nullptr;
    }
}

// The base's pass comes first. Pass 0 lets go of the face, and pass 1 ends whatever is still
// running and then frees what the hero owns; other passes add nothing of his.
void CPropGulpo::PreShutdown(int pass)
{
    CPropPlayableCharacter::PreShutdown(pass);
    if (pass == 0) {
        // The face's parts stay with the static world; the render record that
        // holds this hero's environment map goes with him.
        for (int part = 0; part < GULPOPART_COUNT; part++)
            if (CFActorResource* actor = FacePartActor(part); actor && m_pFaceRenderParms && actor->fRenderParms == m_pFaceRenderParms)
                actor->SetRenderParms(nullptr);
        if (m_pAttachmentManager)
            m_pAttachmentManager->Detach();
    }
    if (pass != 1)
        return;
    // Pill, chrome callbacks and electric attack are ended before the release below, while the
    // resources and states are still there for them to use.
    if (m_pillTimer > 0.0f)
        PillExpired();
    // A chrome pill's tint callback must not outlive the hero on skins that may stay loaded.
    RemoveChromeCallbacks();
    if (m_electricAttackActive)
        ElectricAttackEnd();
    ReleaseResources();
    DeleteStates();
    delete m_pTrail;
    m_pTrail = nullptr;
}

// Appends the reset point's CRC after the base's data. LoadNode reads in the same order, so a
// field added here must be added there in the same place.
int CPropGulpo::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    CMode_Game* game = CMode_Game::Get();
    UtilWriteInt(cursor, int(game ? game->m_resetPointCRC : 0));
    return 1;
}

void CPropGulpo::LoadNode(char** cursor)
{
    CPropPlayableCharacter::LoadNode(cursor);
    // A record that ends before this word leaves the hero with only what the base has loaded.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Word(); }))
        return;
    int crc = 0;
    UtilReadInt(cursor, &crc);
    CGameMode_World* level = LevelWorld();
    CFWorldNode* node = level ? level->FindNodeByCrc(uint32_t(crc), nullptr, 1) : nullptr;
    // The CRC is 0 when it was saved without a game, and a node may not exist in this level.
    // Without a node there is no place to reset to, so the rest is skipped.
    if (!node)
        return;
    // Stored before the Reset call, so that the reset works with the loaded checkpoint and not the
    // previous one.
    m_pResetNode = node;
    Reset();
    // A hero who was dying when the checkpoint was loaded would otherwise go on dying at the new
    // place.
    if (InState(m_pStateDie))
        RequestState(m_pBreatheState);
    // The checkpoint may lie in another room than the one he left, so the level's current room
    // follows the node's.
    if (auto* room = dynamic_cast<CFWorldNodeRoom*>(node->fRoom))
        level->SetCurrentRoom(room);
    if (FP_CHintCamera* camera = LevelHintCamera())
        camera->m_flags &= ~kHintCameraLedgeFlag;
    // A pill's effect is not carried over a reload.
    if (m_pillTimer > 0.0f)
        PillExpired();
}

void CPropGulpo::ActivateCharacter()
{
    m_inactive = 0;
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, 1, 1);
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud)
        game->m_pHud->SetMainMode();
}

// The counterpart of ActivateCharacter: the body flag set there is cleared here, and a running
// pill is ended because its time should not go on while another character is played.
void CPropGulpo::DeactivateCharacter()
{
    m_inactive = 1;
    if (m_pillTimer > 0.0f)
        PillExpired();
    if (_TBBody* body = GetMainBody()) {
        // Contacts are removed before the flag is cleared, so that none are left over from a body
        // that is no longer taking part. A body without a simulation has none to remove.
        if (body->simulation)
            bcSimulationRemoveBodyContacts(body->simulation, body);
        bcBodySetFlags(body, 1, 0);
    }
}

void CPropGulpo::StartLipSync(unsigned int sampleCrc)
{
    // The face goes to code first: a change of head shape stops a running lip sync.
    MorphWithCode(GULPOMORPH_LIPSYNC);
    CAudioManager* audio = CAudioManager::m_audioManager;
    if (!audio || !audio->m_pLipSync)
        return;
    // The head part's actor instance and its first node, the jaw (none before the head has arrived).
    const CPropAttachment* part = m_pAttachmentManager ? m_pAttachmentManager->m_pParts[GULPOPART_HEAD] : nullptr;
    // Any missing link, from manager to part to actor, gives null, and the nodes are then not read
    // through it.
    _TBActorInstance* head = part && part->fActorResource ? part->fActorResource->fInstance : nullptr;
    audio->m_pLipSync->StartLipsync(head, head ? head->nodes : nullptr, nullptr, sampleCrc, 1, 0.0f, 0.0f);
}

void CPropGulpo::LedgeGrab() { RequestState(m_pStateLedgeGrab, &m_ledgePoint); }

// Idling is refused during an electric attack, while the game's no-idle flag is set, and in one
// particular game state.
int CPropGulpo::IdleAllowed()
{
    if (m_electricAttackActive)
        return 0;
    CMode_Game* game = CMode_Game::Get();
    if (game && ((game->m_gameFlags & kNoIdleGameFlag) || game->m_gameState == kNoIdleGameState))
        return 0;
    return 1;
}

// Takes a very large amount of health through the player record and lets the result decide. A hero
// already dying or in a cutscene is left alone, so he cannot be killed twice.
void CPropGulpo::Kill()
{
    if (InState(m_pStateDie) || InState(m_pCutSceneState) || !m_pPlayer)
        return;
    m_pPlayer->DecHealth(kKillDamage);
    // Only a health of exactly -1 counts as death. If the player record ends at any other value,
    // the hero lives and no state is requested.
    if (m_pPlayer->Health() != -1)
        return;
    RequestState(m_pStateDie);
    PlayCharacterSound(this, bkStringLwrCRC("s_ge_gulpo_die.wav", 0));
}

// Compares name CRCs, not pointers, so two states with the same name would count as the same one.
// A null state is never current.
bool CPropGulpo::InState(const CState* state) const
{
    return state && CurrentStateCRC() == state->m_nameCRC;
}

int CPropGulpo::IsDead() { return InState(m_pStateDie); }
int CPropGulpo::IsInDeath() { return InState(m_pStateDie); }
int CPropGulpo::IsSkidRolling() { return InState(m_pStateSkidRoll); }
int CPropGulpo::IsBDoinging() { return InState(m_pStateBDoingJump); }
int CPropGulpo::IsBDoingJourneying() { return InState(m_pStateBDoingJourney); }
int CPropGulpo::IsButtBouncing() { return InState(m_pStateButtBounce); }
int CPropGulpo::IsInJump() { return InState(m_pStateGenericJump); }
int CPropGulpo::IsStaticRevRolling() { return InState(m_pStateStaticRevRoll); }

// The state's phase separates rolling from charging: phases 1 and 2 are rolling, and any other
// phase of the same state counts as charging in IsRevRollCharging. The cast is valid because
// InState has been checked first.
int CPropGulpo::IsRevRolling()
{
    if (!InState(m_pStateRevRoll))
        return 0;
    const int phase = static_cast<CGulpoStateRevRoll*>(m_pStateRevRoll)->m_phase;
    return phase == 1 || phase == 2;
}

int CPropGulpo::IsRevRollCharging() { return InState(m_pStateRevRoll) && !IsRevRolling(); }

int CPropGulpo::GetStaticRevRollSpeed()
{
    return IsStaticRevRolling() ? static_cast<CGulpoStateStaticRevRoll*>(m_pStateStaticRevRoll)->m_revAnimSpeed : 0;
}

// With a null spline the question is whether he follows any chain at all; with a spline, whether
// he follows that very one.
int CPropGulpo::IsFollowingMunChain(CMunDotSpline* spline)
{
    if (!InState(m_pStateFollowMunChain))
        return 0;
    return !spline || static_cast<CGulpoStateFollowMunChain*>(m_pStateFollowMunChain)->m_pSpline == spline;
}

// A hero already on a chain stays on it, even when asked for a different spline.
void CPropGulpo::FollowMunChain(CMunDotSpline* spline)
{
    if (!InState(m_pStateFollowMunChain))
        RequestState(m_pStateFollowMunChain, spline);
}

// A null character, or one of another class, gives null, because dynamic_cast passes null through.
CGulpoAttachmentManager* HeroFaceManager(CPropCharacter* character)
{
    auto* hero = dynamic_cast<CPropGulpo*>(character);
    return hero ? hero->m_pAttachmentManager : nullptr;
}

// The point is remembered before the state is requested. A ghost that was not handed a point of
// its own falls back to this one when it appears.
void CPropGulpo::CallGhost(CPropGhostCallerPoint* point)
{
    m_pGhostCallerPoint = point;
    RequestState(m_pStateCallGhost);
}

void CPropGulpo::Celebrate(int kind)
{
    // The state takes the kind on entry; the value lives as long as this call.
    RequestState(m_pStateCelebrate, &kind);
}

// Only leaves a request on the state object, whether or not that state is current; ending the roll
// is up to the state.
void CPropGulpo::ExitStaticRevRoll()
{
    if (m_pStateStaticRevRoll)
        static_cast<CGulpoStateStaticRevRoll*>(m_pStateStaticRevRoll)->m_exitRequested = 1;
}

// Needs more than 25 left on the pill, so exactly 25 is already too little, and also one of four
// states: rolling, breathing, walking or running.
int CPropGulpo::CanEatSpectralCreatures()
{
    if (!(m_pillTimer > kEatSpectralPillTime))
        return 0;
    return InState(m_pStateRevRoll) || InState(m_pBreatheState) || InState(m_pWalkState) || InState(m_pRunState);
}

// Outside the wall kick a grab is always allowed. During it the state's timer must have reached
// 10: at 9.5 the answer is 0, at 10 it is 1.
int CPropGulpo::CanLedgeGrabInWallKickStateYet()
{
    if (!InState(m_pStateWallKick))
        return 1;
    return !(static_cast<CGulpoStateWallKick*>(m_pStateWallKick)->m_timer < kWallKickLedgeGrabTime);
}

void CPropGulpo::RevRollVelocity(float* out)
{
    // The roll's own velocity is the body's over the surface it rolls on, so that a moving surface
    // carries the roll instead of taking its speed.
    const _TBBody* body = GetMainBody();
    // With the body moving at 12 and the surface at 10 along the same axis, the roll itself is 2.
    // Without a body all three axes are 0.
    for (int i = 0; i < 3; i++)
        out[i] = body ? body->velocity[i] - m_surfaceVelocity[i] : 0.0f;
    out[3] = 1.0f;
}

void CPropGulpo::SetMouthShape(int shape)
{
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetMouthShape(shape);
}

void CPropGulpo::SetEyeShapes(int shape)
{
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetEyeShapes(shape);
}

void CPropGulpo::Blink()
{
    if (m_pAttachmentManager)
        m_pAttachmentManager->Blink();
}

void CPropGulpo::MorphWithCode(int code)
{
    if (m_pAttachmentManager)
        m_pAttachmentManager->MorphWithCode(this, code);
}

// Without an attachment manager there is no face to ask, and callers get 1.
int CPropGulpo::BlinkState() { return m_pAttachmentManager ? m_pAttachmentManager->BlinkState() : 1; }

// The trail is deleted and its pointer cleared in the second shutdown pass, so late calls have to
// find null and do nothing.
void CPropGulpo::TrailOff()
{
    if (m_pTrail)
        m_pTrail->m_active = 0;
}

void CPropGulpo::TrailActivate()
{
    if (m_pTrail)
        m_pTrail->Activate();
}

// Returns a new hero on the game heap; whoever calls this takes over the node.
CFWorldNode* NodeFactory_CPropGulpo() { return new ("File", 0, BALLOC_GAME) CPropGulpo; }
