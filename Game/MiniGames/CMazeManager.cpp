/*
 * Runs a 3D maze from the moment it takes over the level until it gives the level back.
 * SetMazeArray must name the maze first; StartLevel then begins the loading state, and Update runs
 * one step per frame for the current state: loading, entry countdown, play, won or lost, high
 * score screens, restart, unloading. The restart state either goes through StartLevel again for a
 * replay or calls EndMunMaze to leave. StartLevel and UpdateLoading put aside the music, reverb,
 * speech, pick-up counts and outside hero, and EndMunMaze and UpdateUnloading hand them back.
 * m_fadePending and m_replayRequested carry decisions from one state to the next.
 */
#include "MiniGames/CMazeManager.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Audio/CMusicManager.h"
#include "Cameras/CCamera.h"
#include "Cameras/CCameraManager.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Effects/CPortalEffect.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeProps.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/CPropMazeMunDotRobot.h"
#include "MiniGames/GetReady.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CFruitCollectible.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "bSound/bSoundPatch.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The two flags are set and cleared together, so a sector is either both active and visible or
// neither.
constexpr uint32_t kSectorInMaze = FSECTOR_ACTIVE | FSECTOR_VISIBLE;
constexpr float kCountdown = 4.0f;
constexpr float kEndWait = 5.0f;
constexpr float kRestartWait = 10.0f;
constexpr float kFade = 0.5f;
constexpr float kCameraGain = 0.6f;
constexpr float kWideDrop[3] = {0.0f, 124.53f, 350.371f};
// Ten degrees in radians.
constexpr float kWideTilt = 0.17453292f;
constexpr uint32_t kWonMaskCardLimit = 0x3FFFE;
constexpr int kWonMazeCard = 48;
constexpr int kSubtitleItem = 5;
constexpr int kHudMaze = 1;
constexpr int kHeroClassId = 204;
constexpr int kMazeHeroClassId = 265;
constexpr const char* kMazeMusic = "mu_vr_maze.wav";
constexpr float kNoOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};

CMode_Game* Game()
{
    return CMode_Game::Get();
}

CComponent_Hud* Hud()
{
    CMode_Game* game = Game();
    return game ? game->m_pHud : nullptr;
}

CFrontEnd_Manager* FrontEnd()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

bool ScreenActive(int screen)
{
    CFrontEnd_Manager* frontEnd = FrontEnd();
    return frontEnd && frontEnd->IsActive(screen);
}

// A missing controller, a channel past the controller's count and an empty channel slot all count
// as not pressed.
bool ChannelPressed(int channel)
{
    const CControllers* controllers = CControllers::ms_pControllers;
    if (!controllers || !controllers->m_controller.fChannels || channel >= controllers->m_controller.fChannelCount)
        return false;
    const _TBIInputChannel* input = controllers->m_controller.fChannels[channel];
    return input && input->pressed;
}

// A text of the maze string table shown as the HUD's subtitle.
void ShowText(CFStringTableResource* table, const char* key, float stay, float pulseTime)
{
    if (CComponent_Hud* hud = Hud())
        hud->DisplaySubtitleText(table, bkStringCRC(key, 0), TFColour{255, 255, 255, 255}, stay, 1, pulseTime, 5.0f,
                                 0.0f);
}

// The -1 for a missing node or class matches neither hero class, so callers need no null test of
// their own.
int ClassIdOf(const CFWorldNode* node)
{
    return node && node->fEntityClass ? int(node->fEntityClass->fId) : -1;
}

}   // namespace

const float CMazeManager::ms_timeForFruit[MAZE_MAX_FRUIT][2] = {{11, 30}, {13, 34}, {14, 36},
                                                                {10, 28}, {12, 32}, {0, 0}};

CMazeManager::CMazeManager() = default;

CMazeManager::~CMazeManager()
{
    CleanUp();
}

// A node that is no maze cell array, or has no maze class, changes nothing: the maze set before
// stays.
void CMazeManager::SetMazeArray(CFWorldNode* node)
{
    auto* cells = dynamic_cast<CMazeCellArray*>(node);
    const CECMazeCellArray* ec = cells ? cells->MazeClass() : nullptr;
    if (!ec)
        return;
    m_pCells = cells;
    m_pMazeSector = cells->fSector;
    m_noExtras = ec->fNoExtras;
    // The hero is replaced only when the class names one, while the robot and ghosts below are
    // overwritten even with null.
    if (auto* hero = dynamic_cast<CPropMazeGulpo*>(ec->fHero.node))
        m_pMazeGulpo = hero;
    m_pMunDotRobot = dynamic_cast<CPropMazeMunDotRobot*>(ec->fDotRobot.node);
    // The slots do not follow the class's numbering: slot 0 takes ghost 3, then come 1, 2 and 4.
    // Code that indexes the ghosts relies on this order.
    m_pGhosts[0] = dynamic_cast<CPropMazeGhost*>(ec->fGhost3.node);
    m_pGhosts[1] = dynamic_cast<CPropMazeGhost*>(ec->fGhost1.node);
    m_pGhosts[2] = dynamic_cast<CPropMazeGhost*>(ec->fGhost2.node);
    m_pGhosts[3] = dynamic_cast<CPropMazeGhost*>(ec->fGhost4.node);
}

// Does nothing until the maze's tiles exist, so the last fix-up pass must have run. It only
// prepares the switch: the sectors, hero and camera change in UpdateLoading, once the screen is
// dark.
void CMazeManager::StartLevel(EPSEMazeType type)
{
    CMode_Game* game = Game();
    if (!game || !m_pCells || !m_pCells->m_pTiles)
        return;
    // The music, to give back when the maze ends.
    m_savedMusicStream = game->m_pMusicManager ? game->m_pMusicManager->GetCurrentCRC() : 0;
    // Volumes and their rates are kept for three channels, and only when the stream is found;
    // otherwise the saved values stay as they were.
    if (_TFStreamHandle* stream = m_savedMusicStream && feStreamHandler && game->m_pMusicManager
                                      ? feStreamHandler->FindStream(m_savedMusicStream, game->m_pMusicManager->m_groupCRC[0])
                                      : nullptr)
        for (int channel = 0; channel < 3; channel++) {
            m_savedStreamVolumes[channel] = stream->channelVolume[channel];
            m_savedStreamSettings[channel] = stream->channelVolumeRate[channel];
        }
    m_savedEmitterStream = game->m_pMusicManager ? game->m_pMusicManager->m_streamCRC[1] : 0;
    m_pMazeSimulation = nullptr;
    // Climbs to the nearest simulation above the grid; the pointer stays null when there is none.
    for (CFWorldNode* parent = m_pCells->fParent; parent; parent = parent->fParent)
        if (parent->fType == FWORLDNODETYPE_SIMULATION) {
            m_pMazeSimulation = parent;
            break;
        }
    m_mazeType = type;
    m_state = MAZESTATE_LOADING;
    m_firstDotIndex = -1;
    // A replay skips this, as the sectors and the outside hero were already dealt with when the
    // maze was first entered.
    if (!m_replayRequested) {
        m_firstLoadingFrame = 1;
        if (CPropCharacter* character = CCharacterManager::CurrentCharacter())
            character->fFlags &= ~FWORLDNODE_ENABLED;
    }
    game->m_gameFlags |= GAMEFLAG_MAZE3D;
    game->FadeDown(0.0f, 0, 0, 0);
    m_fadePending = 1;
    // Only a level maze raises this; UpdateUnloading lowers it again for the same type.
    if (type == MAZETYPE_LEVEL)
        m_running = 1;
    bsPauseAllChannels(1);
    bsPauseAllSoundPatches(1);
    // The level has to be read before it is set to 0, or there would be nothing to give back in
    // EndMunMaze.
    TBGlobalReverbSetting reverb{};
    bsGetGlobalReverb(&reverb);
    m_savedReverbLevel = reverb.level;
    bsSetGlobalReverbLevel(0);
    if (game->m_pConversationManager)
        game->m_pConversationManager->m_flags |= CONVERSATION_PAUSED;
    if (game->m_pSpeechManager) {
        game->m_pSpeechManager->Pause();
        game->m_pSpeechManager->HideSubtitles();
    }
}

void CMazeManager::Update()
{
    // The status screen freezes the maze: no state step runs and no timer moves while it is open.
    // The fade flag and the screen shape below are still kept up to date.
    if (!ScreenActive(FRONTEND_STATUS)) {
        switch (m_state) {
        case MAZESTATE_LOADING: UpdateLoading(); break;
        case MAZESTATE_UNLOADING: UpdateUnloading(); break;
        case MAZESTATE_ENTRY: UpdateEntry(); break;
        case MAZESTATE_ACTIVE: UpdateActive(); break;
        case MAZESTATE_COMPLETE:
            if (Game() && Game()->m_pLevelWorld)
                UpdateComplete();
            break;
        case MAZESTATE_LOST: UpdateLost(); break;
        case MAZESTATE_RESTART: UpdateRestart(); break;
        case MAZESTATE_HIGHSCOREENTRY: UpdateHighscoreEntry(); break;
        case MAZESTATE_SAVEHIGHSCORES: UpdateSaveHighscores(); break;
        case MAZESTATE_CANCELSAVE: UpdateCancelSave(); break;
        default: break;
        }
    }
    // Cleared after the state's step on purpose of order: UpdateRestart needs to see the flag
    // still set in the frame the fade finishes, as that is when it acts.
    if (m_fadePending && Game() && Game()->FadeFinished())
        m_fadePending = 0;
    UpdateScreen();
}

void CMazeManager::ShowMazeSector(int inMaze)
{
    CMode_Game* game = Game();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    if (!level)
        return;
    for (int i = 0; i < level->fSectorCount; i++) {
        CFWorldSector* sector = level->fSectors[i];
        if (!sector || sector == level->fGlobalSector)
            continue;
        // Comparing the two truths covers both directions: in the maze only its own sector is on,
        // and outside it every other sector is on. The global sector is skipped and keeps its
        // flags.
        const bool on = (sector == m_pMazeSector) == (inMaze != 0);
        if (on)
            sector->fSectorFlags |= kSectorInMaze;
        else
            sector->fSectorFlags &= ~kSectorInMaze;
    }
}

void CMazeManager::UpdateLoading()
{
    CMode_Game* game = Game();
    // Nothing is switched until the fade is over, so the sectors and heroes change behind a dark
    // screen.
    if (!game || !game->FadeFinished() || !m_pCells)
        return;
    CGameMode_World* level = game->m_pLevelWorld;
    // This block runs once per entry. The frames after it only wait for the maze sector to come
    // in.
    if (m_firstLoadingFrame) {
        m_firstLoadingFrame = 0;
        CPropCharacter* current = CCharacterManager::CurrentCharacter();
        // A hero kept from an earlier maze may be gone with its level: only this level's is held.
        if (ClassIdOf(current) != kHeroClassId && ClassIdOf(current) != kMazeHeroClassId)
            m_pOutsideGulpo = nullptr;
        if (ClassIdOf(current) == kHeroClassId) {
            m_pOutsideGulpo = dynamic_cast<CPropGulpo*>(current);
            // The face attachments are held by the maze hero but may be worn by the outside one.
            // They are taken off here and put on the maze hero further down.
            if (CGulpoAttachmentManager* face = m_pMazeGulpo ? m_pMazeGulpo->m_pFaceAttachments : nullptr)
                face->Detach();
            if (m_pOutsideGulpo) {
                m_pOutsideGulpo->EnableNode(0);
                m_pOutsideGulpo->ShowNode(0);
            }
        }
        m_pDroppedSector = nullptr;
        bool mazeLoaded = false;
        int droppedSize = 0;
        for (int i = 0; level && i < level->fSectorCount; i++) {
            CFWorldSector* sector = level->fSectors[i];
            if (!sector || sector == level->fGlobalSector)
                continue;
            if (sector == m_pMazeSector) {
                sector->fSectorFlags |= kSectorInMaze;
                sector->SetPackageNeeded(1);
                // A maze sector already in memory needs no other sector dropped: a candidate found
                // earlier is forgotten, and mazeLoaded stops the search for later ones.
                if (sector->IsLoaded()) {
                    m_pDroppedSector = nullptr;
                    mazeLoaded = true;
                }
                continue;
            }
            sector->fSectorFlags &= ~kSectorInMaze;
            // The outside hero's own sector is never a candidate, since he is to return to it, and
            // without an outside hero nothing is dropped.
            if (mazeLoaded || !m_pOutsideGulpo || !sector->IsLoaded() || sector == m_pOutsideGulpo->fSector)
                continue;
            CFPackage* package = fePackageHandler && sector->fPackageNameCRC
                                     ? fePackageHandler->GetPackageHandleByCRC(sector->fPackageNameCRC)
                                     : nullptr;
            const int size = package ? package->fFileLength : 0;
            // The smallest package is chosen: of 300, 120 and 200 the second wins. The first
            // candidate is taken at any size, and a tie keeps the earlier one. A sector whose
            // package is not found counts as 0.
            if (!m_pDroppedSector || size < droppedSize) {
                m_pDroppedSector = sector;
                droppedSize = size;
            }
        }
        if (m_pDroppedSector) {
            // EndMunMaze asks for this sector again, and UpdateUnloading waits until it is back.
            m_pDroppedSector->SetPackageNeeded(0);
            game->SetLoadingTextVisible(1);
        }
    }
    // Returns each frame until the sector is in. What follows runs once, because the state moves
    // on to the entry countdown.
    if (!m_pMazeSector || !m_pMazeSector->IsLoaded())
        return;
    game->SetLoadingTextVisible(0);
    m_state = MAZESTATE_ENTRY;
    m_completed = 0;
    if (CCollectiblesManager* collectibles = game->m_pCollectiblesManager) {
        m_collectibleSnapshot[0] = collectibles->m_collected[COLLECTIBLETYPE_DOT];
        // Slot 1 of the snapshot holds kind 3, slot 2 kind 1, and so on. UpdateUnloading reads the
        // slots back through the same list, so the two must stay alike.
        const int kinds[5] = {3, 1, 0, 4, 2};
        for (int i = 0; i < 5; i++)
            m_collectibleSnapshot[1 + i] = collectibles->m_fruitCollected[kinds[i]];
    }
    // First entry only: a replay keeps the music, the camera and the items already laid, and
    // resets the items further down.
    if (!m_replayRequested) {
        m_pMazeCamera = nullptr;
        if (game->m_pMusicManager)
            game->m_pMusicManager->PlayStream(bkStringCRC(kMazeMusic, 0), EFStreamPlayMode(1), 2, 1.0f, 1.0f);
        // The room search reads an offset whenever the room has portals: none is no offset at all.
        if (game->m_pCameraManager)
            game->m_pCameraManager->SetCurrentRoomAndSectorFromNode(m_pCells, kNoOffset);
        InitMazeAndPickUps();
    }
    if (m_pMazeGulpo) {
        if (CCharacterManager::m_pCharacterManager)
            CCharacterManager::m_pCharacterManager->SetCurrentCharacter(m_pMazeGulpo);
    }
    if (m_pMunDotRobot)
        m_pMunDotRobot->Initialise();
    if (m_pMazeGulpo) {
        m_pMazeGulpo->Initialise(0);
        // The runner keeps to the grid's height: no gravity on his body, and
        // none of the fall it took in the frame the maze sector came in.
        if (_TBBody* body = m_pMazeGulpo->fGetBody()) {
            body->flags |= BBODYFLAG_NOGRAVITY;
            const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
        if (CGulpoAttachmentManager* face = m_pMazeGulpo->m_pFaceAttachments)
            face->Attach(m_pMazeGulpo);
    }
    // Pushed once per visit, not per replay, because UpdateUnloading pops one focus and one
    // camera.
    if (!m_replayRequested && game->m_pCameraManager) {
        if (m_pMazeGulpo)
            game->m_pCameraManager->PushFocus(m_pMazeGulpo, EPSECameraTransitionType(0), 0.0f, 0, kCameraGain);
        SetCameraType(MAZECAMERA_OVERHEAD, 1);
    }
    // The camera in view takes the maze camera's set (only when the maze has its camera).
    if (CCamera* camera = m_pMazeCamera && game->m_pCameraManager ? game->m_pCameraManager->TopCamera() : nullptr) {
        // After a lost or won attempt the camera has glided down to the hero. Giving all three
        // states the same pose brings it back at once, as the move below then starts where it
        // ends.
        for (CCameraState* state : {&camera->m_currentState, &camera->m_wantedState, &camera->m_resetState})
            PutCameraSet(state, m_wideScreen);
        camera->m_currentState.MoveTo(camera->m_currentState, camera->m_wantedState, camera->m_rates,
                                      CFSystem::deltaT60ths);
    }
    for (CPropMazeGhost* ghost : m_pGhosts)
        if (ghost)
            ghost->Initialise(-1);
    m_dotsAtStart = m_dotsTotal;
    m_ghostRandIndex = 0;
    m_dotsEaten = m_score = m_ghostsEatenInARow = m_fruitGenerated = 0;
    // The same timer counts down here and through the entry, then counts up during play.
    m_timer = kCountdown;
    m_timeSinceLastDot = 0.0f;
    m_currentFruit = -1;
    m_returnsUntilPowerUp = 4;
    m_attackClock = 0.0f;
    m_lives = 3;
    if (CComponent_Hud* hud = Hud()) {
        hud->SetMiniGameMode(kHudMaze);
        hud->UpdateMazeLives(false);
        hud->UpdateMazeMundots(true);
    }
    // These work on the items of the first entry; laying the maze again would have added them a
    // second time.
    if (m_replayRequested) {
        ResetMunDots();
        ResetPowerPills();
        ResetDashStrips();
        ResetPowerUps();
        ResetFruit();
    }
    const auto* sectorClass = m_pMazeSector ? dynamic_cast<const CECMazeSector*>(m_pMazeSector->fEntityClass) : nullptr;
    // The table is null when the sector has no maze class; the texts are then asked for with a
    // null table.
    m_pStringTable = sectorClass ? dynamic_cast<CFStringTableResource*>(sectorClass->fMazeText.client) : nullptr;
    game->FadeUp(kFade, 0);
    m_fadePending = 1;
    m_nextGhostToRelease = 0;
    // Cleared only now, since the replay tests above still needed the flag.
    m_leaveRequested = m_replayRequested = 0;
    SetNextGhostForRelease();
}

// The order matters: CleanUp sets the counts to 0, populating raises them and finds the spawn
// points, and only then can the dot total be reported and the fruit and power-ups be placed.
void CMazeManager::InitMazeAndPickUps()
{
    CleanUp();
    if (!m_pCells)
        return;
    m_pCells->SetTilesAndPopulate();
    if (CMode_Game* game = Game(); game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->SetNoOfCollectibles(COLLECTIBLETYPE_DOT, m_dotsTotal);
    const CECMazeCellArray* ec = m_pCells->MazeClass();
    if (!ec)
        return;
    // Slots 0 to 4 take fruit 3, 2, 5, 1 and 4 of the class. A reference that is empty or of
    // another type leaves its slot null.
    const TFNodeReference* fruit[5] = {&ec->fFruit3, &ec->fFruit2, &ec->fFruit5, &ec->fFruit1, &ec->fFruit4};
    for (int i = 0; i < 5; i++) {
        m_pFruit[i] = dynamic_cast<CMazeFruitCollectible*>(fruit[i]->node);
        if (m_pFruit[i]) {
            // The start position is written before Reset, so the fruit is reset with its place
            // already known. All five fruits share the one spawn point.
            std::memcpy(m_pFruit[i]->m_startPosition, m_pCells->m_fruitSpawnPoint, sizeof(float) * 4);
            m_pFruit[i]->m_startPosition[3] = 1.0f;
            m_pFruit[i]->Reset();
        }
    }
    m_currentPowerUp = -1;
    const TFNodeReference* powerUps[4] = {&ec->fPowerUp1, &ec->fPowerUp2, &ec->fPowerUp3, &ec->fPowerUp4};
    for (int i = 0; i < MAZE_MAX_POWERUPS; i++) {
        m_pPowerUps[i] = dynamic_cast<CMazePowerUp*>(powerUps[i]->node);
        if (m_pPowerUps[i]) {
            // The power-ups appear where the hero starts, not at the fruit's point.
            std::memcpy(m_pPowerUps[i]->m_startPosition, m_startPoint, sizeof(float) * 4);
            m_pPowerUps[i]->m_startPosition[3] = 1.0f;
            m_pPowerUps[i]->Reset();
        }
    }
}

void CMazeManager::UpdateEntry()
{
    CMode_Game* game = Game();
    // The countdown does not begin until the fade up is over, so the player sees all of it.
    if (!game || !game->FadeFinished())
        return;
    m_timer -= CFSystem::deltaTSeconds;
    // The text follows the time left: the timer starts at 4, so after 1.5 seconds the key is
    // chosen for 2.5.
    if (m_timer > 0.0f) {
        ShowText(m_pStringTable, GetReadyKey(m_timer), 1.0f, 1.0f);
        return;
    }
    if (CComponent_Hud* hud = Hud())
        hud->ShowItem(kSubtitleItem, 1.0f);
    ShowText(m_pStringTable, "GET_READY_GO", 0.25f, 0.5f);
    // From 0 the timer counts up in UpdateActive, so during play it holds the seconds since GO.
    m_timer = 0.0f;
    m_state = MAZESTATE_ACTIVE;
}

void CMazeManager::UpdateActive()
{
    const float dt = CFSystem::deltaTSeconds;
    m_timer += dt;
    // The attack clock stands still while a power pill is working, unlike the timer and the time
    // since the last dot. Without a hero it runs on.
    if (!m_pMazeGulpo || m_pMazeGulpo->m_powerPillTime == MAZE_TIMER_NONE)
        m_attackClock += dt;
    m_timeSinceLastDot += dt;
}

void CMazeManager::FollowHeroFromAbove(const char* text)
{
    CMode_Game* game = Game();
    CCamera* camera = game && game->m_pCameraManager ? game->m_pCameraManager->TopCamera() : nullptr;
    if (camera && m_pMazeGulpo && m_pMazeGulpo->fTransform) {
        const float* hero = m_pMazeGulpo->fTransform->fPosition;
        // Copying the wanted state keeps whatever is not set below, such as the camera's mode.
        CCameraState goal = camera->m_wantedState;
        goal.m_position[0] = hero[0];
        // The goal is 600 above the hero and 400 back along Z: a hero at (100, 0, 900) gives an
        // eye at (100, 600, 500).
        goal.m_position[1] = hero[1] + 600.0f;
        goal.m_position[2] = hero[2] - 400.0f;
        // A look-at camera looks at him; a camera that keeps a turn (the
        // maze's fixed camera) keeps it, as its target is no point.
        if (goal.m_mode == CAMERASTATE_LOOKAT)
            std::memcpy(goal.m_target, hero, sizeof(float) * 3);
        camera->m_currentState.MoveTo(camera->m_currentState, goal, camera->m_rates, CFSystem::deltaT60ths);
        // The camera's own update shows its wanted state: it is where the glide has got to, not its goal.
        camera->m_wantedState = camera->m_currentState;
    }
    ShowText(m_pStringTable, text, FLT_MAX, 1.0f);
    // Runs down even without a camera or hero, so the end screens still time out.
    m_timer -= CFSystem::deltaTSeconds;
}

void CMazeManager::UpdateComplete()
{
    FollowHeroFromAbove("MAZE_COMPLETE");
    // The message stays for five seconds at most, and the bottom button cuts it short.
    if (m_timer <= 0.0f || ChannelPressed(CONTROLLERCHANNEL_BUTTONBOTTOM))
        EndAttempt(0);
}

void CMazeManager::UpdateLost()
{
    FollowHeroFromAbove("MAZE_LOST");
    const bool animating = m_pMazeGulpo && m_pMazeGulpo->fActorResource && m_pMazeGulpo->fActorResource->IsAnimPlaying();
    // The hero's current animation must finish first, whatever the timer or button says. A press
    // made while it plays is not remembered, so the player has to press again or wait for the
    // timer.
    if ((m_timer <= 0.0f || ChannelPressed(CONTROLLERCHANNEL_BUTTONBOTTOM)) && !animating)
        EndAttempt(1);
}

void CMazeManager::EndAttempt(int lost)
{
    // A score that enters the table sends both outcomes through the high score screens. The
    // outcome is kept in m_highscorePath, so the right transition can follow after saving.
    if (ProcessHighscore()) {
        m_highscorePath = lost;
        m_state = MAZESTATE_HIGHSCOREENTRY;
    } else if (lost) {
        TransitToLostState();
    } else {
        TransitToWinState();
    }
}

void CMazeManager::CompleteMazeGame()
{
    m_completed = 1;
    m_state = MAZESTATE_COMPLETE;
    m_timer = kEndWait;
    CMode_Game* game = Game();
    if (m_mazeType == MAZETYPE_LEVEL && game) {
        const int index = m_pCells ? m_pCells->GetMazeName() : -1;
        const bool done = game->m_pLevelWorld && (game->m_pLevelWorld->m_levelFlags & LEVELFLAG_MAZEDONE);
        // Only mazes 0 to 31 have a bit; the maze still counts as won.
        if (index >= 0 && index < 32 && !done) {
            // Maze 5 adds 1 << 5, or 0x20, to the mask. The level's done flag keeps a repeat visit
            // from coming here again.
            const uint32_t mask = game->m_unlockables.U32(UNLOCK_MAZEMASK) | (1u << index);
            game->m_unlockables.SetU32(UNLOCK_MAZEMASK, mask);
            // The mask is compared as a plain number: 0x3FFFF, with bits 0 to 17 all set, passes,
            // and so does a mask with a bit above 17.
            if (mask > kWonMaskCardLimit)
                game->UnlockCard(kWonMazeCard);
        }
        m_won = 1;
    }
    if (m_pMazeGulpo)
        m_pMazeGulpo->Celebrate();
}

// m_completed is not touched, so a level maze that was never completed adds no score on unloading.
void CMazeManager::LoseMazeGame()
{
    m_state = MAZESTATE_LOST;
    m_timer = kEndWait;
    if (m_pMazeGulpo)
        m_pMazeGulpo->Death(0);
}

void CMazeManager::TransitToWinState()
{
    m_state = MAZESTATE_RESTART;
    m_timer = kRestartWait;
    // Outside the high score type the fade starts at once and the maze is left when it ends. The
    // high score type stays in the restart state instead, with ten seconds to choose between
    // replay and leaving.
    if (m_mazeType != MAZETYPE_HIGHSCORE) {
        if (CMode_Game* game = Game())
            game->FadeDown(kFade, 0, 0, 0);
        m_leaveRequested = 1;
        m_fadePending = 1;
    }
}

void CMazeManager::TransitToLostState()
{
    // Both outcomes leave the same way; what sets them apart afterwards is m_completed.
    TransitToWinState();
}

int CMazeManager::ProcessHighscore()
{
    CMode_Game* game = Game();
    // Returning 0 tells EndAttempt to go straight on. That is the answer for the other maze types
    // as well as for a missing score table.
    if (m_mazeType != MAZETYPE_HIGHSCORE || !game || !game->m_pHighscore)
        return 0;
    // The test mazes' rows of the confirm screen's numbering are the level id less 3:
    // the table asked is the one entered.
    const ELevelNames table = ELevelNames(int(game->m_currentLevelInfo.m_levelId) - 3);
    game->m_pHighscore->QueryHighscore(table, &m_highscoreQuery, (unsigned long)(m_score));
    // A negative position means the score did not reach the table; 0 and up is its row.
    if (m_highscoreQuery.position < 0)
        return 0;
    CFrontEnd_Manager* frontEnd = FrontEnd();
    auto* confirm = frontEnd ? dynamic_cast<CComponent_Confirm*>(frontEnd->GetComponent(FRONTEND_CONFIRM)) : nullptr;
    if (confirm) {
        confirm->SetLevelHighscore(table, long(m_score), uint8_t(m_highscoreQuery.position));
        frontEnd->StartPanel(FRONTEND_CONFIRM);
        confirm->StartHighscoreEntry(EPSEFrontEnd_ComponentEnumerations(FRONTEND_COMPONENTS), true, true,
                                     m_highscoreQuery.position, long(m_highscoreQuery.score), true);
    }
    // Still 1 without a confirm screen: UpdateHighscoreEntry then finds no open screen and goes
    // straight to saving.
    return 1;
}

void CMazeManager::StartHighscoreSave()
{
    CMode_Game* game = Game();
    CFrontEnd_Manager* frontEnd = FrontEnd();
    if (!game || !frontEnd)
        return;
    auto* loadSave = dynamic_cast<CComponent_LoadSave*>(frontEnd->GetComponent(FRONTEND_LOADSAVE));
    frontEnd->StartPanel(FRONTEND_LOADSAVE);
    if (loadSave) {
        // The save screen must be given the options block before SaveOptions, as that block is
        // what gets written.
        loadSave->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
        loadSave->SaveOptions();
        loadSave->ForceBackground(LOADSAVE_HIGHSCORES);
    }
}

void CMazeManager::UpdateHighscoreEntry()
{
    // Waits for the player to close the name entry; only then is there a finished entry to save.
    if (ScreenActive(FRONTEND_CONFIRM))
        return;
    if (CComponent_Hud* hud = Hud())
        hud->HideItem(kSubtitleItem);
    StartHighscoreSave();
    m_state = MAZESTATE_SAVEHIGHSCORES;
}

void CMazeManager::UpdateSaveHighscores()
{
    if (ScreenActive(FRONTEND_LOADSAVE))
        return;
    CFrontEnd_Manager* frontEnd = FrontEnd();
    auto* loadSave = frontEnd ? dynamic_cast<CComponent_LoadSave*>(frontEnd->GetComponent(FRONTEND_LOADSAVE)) : nullptr;
    // Without a save screen there is no result to wait for, so that case goes on as if the save
    // were done.
    if (!loadSave || loadSave->m_result == LOADSAVE_DONE) {
        if (m_highscorePath)
            TransitToLostState();
        else
            TransitToWinState();
        return;
    }
    // The front end needs no null test here: a null one would have left loadSave null and returned
    // above.
    auto* confirm = dynamic_cast<CComponent_Confirm*>(frontEnd->GetComponent(FRONTEND_CONFIRM));
    frontEnd->StartPanel(FRONTEND_CONFIRM);
    // The confirm screen is shared, so its question is replaced after the panel is started, and
    // only when it has a string table to look the text up in.
    if (confirm && confirm->m_pQuestionText && confirm->m_pQuestionText->fStringTable)
        confirm->SetQuestionString(confirm->m_pQuestionText->fStringTable->FindString("SAVE_REPEAT", 0));
    loadSave->ForceBackground(LOADSAVE_HIGHSCORES);
    m_state = MAZESTATE_CANCELSAVE;
}

void CMazeManager::UpdateCancelSave()
{
    if (ScreenActive(FRONTEND_CONFIRM))
        return;
    CFrontEnd_Manager* frontEnd = FrontEnd();
    auto* confirm = frontEnd ? dynamic_cast<CComponent_Confirm*>(frontEnd->GetComponent(FRONTEND_CONFIRM)) : nullptr;
    // Answer 2 tries the save again and returns to the saving state, so a save that keeps failing
    // keeps asking. With another answer, or no confirm screen, the unsaved score is given up and
    // the maze goes on.
    if (confirm && confirm->GetLastConfirmResponse() == 2) {
        StartHighscoreSave();
        m_state = MAZESTATE_SAVEHIGHSCORES;
        return;
    }
    if (frontEnd)
        frontEnd->ClosePanel(FRONTEND_LOADSAVE);
    if (m_highscorePath)
        TransitToLostState();
    else
        TransitToWinState();
}

void CMazeManager::UpdateRestart()
{
    CMode_Game* game = Game();
    if (!game)
        return;
    // A pending fade means the choice is already made, so the prompt is not shown; the choice is
    // carried out once the screen is dark.
    if (m_fadePending) {
        if (!game->FadeFinished())
            return;
        if (CComponent_Hud* hud = Hud())
            hud->HideItem(kSubtitleItem);
        // A replay is looked at before leaving, so it wins if both requests are set.
        if (m_replayRequested) {
            if (CComponent_Hud* hud = Hud())
                hud->ExpireMovingMeshes();
            // m_replayRequested stays set through this call, and UpdateLoading clears it; in
            // between, both use it to skip the first-time setup.
            StartLevel(m_mazeType);
            if (CComponent_Hud* hud = Hud()) {
                hud->UpdateMazeMundots(true);
                hud->UpdateMazeLives(true);
            }
        } else if (m_leaveRequested) {
            if (CComponent_Hud* hud = Hud())
                hud->ExpireMovingMeshes();
            EndMunMaze(0);
        }
        return;
    }
    // The other types have nothing to ask: TransitToWinState has already started their fade.
    if (m_mazeType != MAZETYPE_HIGHSCORE)
        return;
    ShowText(m_pStringTable, "PRESS_X_TO_REPLAY_O_TO_LEAVE", FLT_MAX, 1.0f);
    m_timer -= CFSystem::deltaTSeconds;
    // Timeout and the right button are tested first, so leaving wins when both buttons are pressed
    // in one frame.
    if (m_timer <= 0.0f || ChannelPressed(CONTROLLERCHANNEL_BUTTONRIGHT)) {
        game->FadeDown(kFade, 0, 0, 0);
        m_leaveRequested = 1;
        m_fadePending = 1;
    } else if (ChannelPressed(CONTROLLERCHANNEL_BUTTONBOTTOM)) {
        game->FadeDown(kFade, 0, 0, 0);
        m_replayRequested = 1;
        m_fadePending = 1;
    }
}

// Jumps straight to the restart state from whatever state the maze is in. As the fade flag is set
// too, the replay starts without the prompt. The status screen has to be shut here, because Update
// runs no state while it is open.
void CMazeManager::RestartMazeLevel(int)
{
    m_fadePending = 1;
    m_state = MAZESTATE_RESTART;
    m_timer = kRestartWait;
    m_replayRequested = 1;
    CMode_Game* game = Game();
    if (game)
        game->FadeDown(kFade, 0, 0, 0);
    if (CFrontEnd_Manager* frontEnd = FrontEnd()) {
        if (frontEnd->IsActive(FRONTEND_GAMEOPTIONS))
            frontEnd->ClosePanel(FRONTEND_GAMEOPTIONS);
        // The status screen shuts itself down (its close sound and animation), as its own Circle would.
        if (frontEnd->IsActive(FRONTEND_STATUS))
            if (auto* status = dynamic_cast<CComponent_Zovudezorez*>(frontEnd->GetComponent(FRONTEND_STATUS)))
                status->ShutdownZovudezorez();
    }
}

void CMazeManager::RestoreMusic()
{
    CMode_Game* game = Game();
    CMusicManager* music = game ? game->m_pMusicManager : nullptr;
    if (!music)
        return;
    // A saved CRC of 0 means no music was playing at the start, so the maze's tune is stopped
    // instead of replaced.
    if (m_savedMusicStream) {
        music->PlayStream(m_savedMusicStream, EFStreamPlayMode(0), 0, 1.0f, 1.0f);
        // The stream is looked up again after it is started, because the volumes belong to its
        // handle; if it is not found they are left out.
        if (_TFStreamHandle* stream = feStreamHandler ? feStreamHandler->FindStream(m_savedMusicStream, music->m_groupCRC[0])
                                                      : nullptr)
            for (int channel = 0; channel < 3; channel++) {
                feStreamHandler->SetStreamVolume(stream, m_savedStreamVolumes[channel], channel, 0.0f);
                stream->channelVolumeRate[channel] = m_savedStreamSettings[channel];
            }
    } else {
        music->StopStream(0.0f, 0);
    }
    if (m_savedEmitterStream)
        music->PlayEmitterStream(m_savedEmitterStream, EFStreamPlayMode(0), 0, 1.0f, 1.0f);
    else
        music->StopEmitterStream(0.0f, 0);
}

void CMazeManager::EndMunMaze(int clearRunningNow)
{
    CMode_Game* game = Game();
    // The game flag doubles as the guard: once it is cleared, a second call does nothing and
    // cannot restore things twice.
    if (!game || !(game->m_gameFlags & GAMEFLAG_MAZE3D))
        return;
    // Otherwise the flag stays up until UpdateUnloading has brought the level back.
    if (clearRunningNow)
        game->m_gameFlags &= ~GAMEFLAG_MAZE3D;
    CleanUp();
    SetWideScreen(0, 0);
    if (CGulpoAttachmentManager* face = m_pMazeGulpo ? m_pMazeGulpo->m_pFaceAttachments : nullptr) {
        face->SetEyeShapes(1);
        face->Detach();
    }
    // The high score type returns no hero or sectors, as UpdateUnloading quits the game for it.
    if (m_mazeType != MAZETYPE_HIGHSCORE) {
        // The level is marked done however the maze ended, won or lost.
        if (m_mazeType == MAZETYPE_LEVEL && game->m_pLevelWorld)
            game->m_pLevelWorld->m_levelFlags |= LEVELFLAG_MAZEDONE;
        if (m_pOutsideGulpo) {
            if (CCharacterManager::m_pCharacterManager)
                CCharacterManager::m_pCharacterManager->SetCurrentCharacter(m_pOutsideGulpo);
            if (CGulpoAttachmentManager* face = m_pMazeGulpo ? m_pMazeGulpo->m_pFaceAttachments : nullptr) {
                // The face goes back to the outside hero, after the Detach above has taken it off
                // the maze hero.
                face->Attach(m_pOutsideGulpo);
                face->SetHeadShape(0);
            }
            m_pOutsideGulpo->EnableNode(1);
            m_pOutsideGulpo->ShowNode(1);
        }
        ShowMazeSector(0);
        if (m_pDroppedSector)
            m_pDroppedSector->SetPackageNeeded(1);
    }
    // The flag now marks the first frame of unloading; UpdateUnloading takes it down.
    m_firstLoadingFrame = 1;
    m_state = MAZESTATE_UNLOADING;
    bsPauseAllChannels(0);
    bsPauseAllSoundPatches(0);
    bsSetGlobalReverbLevel(m_savedReverbLevel);
    if (game->m_pConversationManager)
        game->m_pConversationManager->m_flags &= ~CONVERSATION_PAUSED;
    if (game->m_pSpeechManager) {
        game->m_pSpeechManager->Unpause();
        game->m_pSpeechManager->UnhideSubtitles();
    }
    RestoreMusic();
}

void CMazeManager::UpdateUnloading()
{
    CMode_Game* game = Game();
    if (!game)
        return;
    if (m_pMazeGulpo)
        m_pMazeGulpo->EnableNode(0);
    m_leaveRequested = 1;
    if (m_mazeType == MAZETYPE_HIGHSCORE) {
        game->QuitGame();
        game->m_gameFlags &= ~GAMEFLAG_MAZE3D;
        return;
    }
    // The first frame only moves the camera's room to the outside hero and then returns, so at
    // least one frame passes before the level is shown.
    if (m_firstLoadingFrame) {
        m_firstLoadingFrame = 0;
        if (game->m_pCameraManager && m_pOutsideGulpo)
            game->m_pCameraManager->SetCurrentRoomAndSectorFromNode(m_pOutsideGulpo, kNoOffset);
        if (m_pDroppedSector)
            game->SetLoadingTextVisible(1);
        return;
    }
    // Keeps waiting, with the loading text up, while the dropped sector is brought back.
    if (m_pDroppedSector && !m_pDroppedSector->IsLoaded())
        return;
    game->SetLoadingTextVisible(0);
    game->m_gameFlags &= ~GAMEFLAG_MAZE3D;
    if (game->m_pCameraManager) {
        // Undoes the focus and camera pushed in UpdateLoading; without the pops the maze camera
        // would stay on the stack.
        game->m_pCameraManager->PopFocus(EPSECameraTransitionType(0), 0.0f, kCameraGain);
        game->m_pCameraManager->PopCamera(EPSECameraTransitionType(0), 0.0f, kCameraGain, 0);
    }
    if (CComponent_Hud* hud = Hud())
        hud->SetMainMode();
    game->FadeUp(kFade, 0);
    if (CCollectiblesManager* collectibles = game->m_pCollectiblesManager) {
        const int kinds[5] = {3, 1, 0, 4, 2};
        int fruitTaken = 0;
        for (int i = 0; i < 5; i++) {
            // The count at entry less the count now: 3 before and 5 now gives -2. The five
            // differences are added up for the fruit total, so the maze's fruit does not count
            // outside.
            const int back = m_collectibleSnapshot[1 + i] - collectibles->m_fruitCollected[kinds[i]];
            collectibles->SetNoFruitCollected(kinds[i], back);
            fruitTaken += back;
        }
        collectibles->SetNoCollected(COLLECTIBLETYPE_FRUIT, fruitTaken);
        collectibles->SetNoCollected(COLLECTIBLETYPE_DOT,
                                     m_collectibleSnapshot[0] - collectibles->m_collected[COLLECTIBLETYPE_DOT]);
    }
    if (CComponent_Hud* hud = Hud())
        hud->UpdateMundots(true);
    CPlayer& player = game->m_player;
    if (m_mazeType == MAZETYPE_LEVEL) {
        // A level maze pays its score only when completed. A bonus maze pays in any case, with a
        // life on top for completing it: 500 points in a lost one still add 500.
        if (m_completed) {
            player.IncScore(m_score);
            player.IncGameScore(m_score);
        }
        m_running = 0;
    } else if (m_mazeType == MAZETYPE_BONUS) {
        player.IncScore(m_score);
        player.IncGameScore(m_score);
        if (m_completed)
            player.IncLives(1);
    }
}

void CMazeManager::UpdateScreen()
{
    CMode_Game* game = Game();
    // Left out while loading and unloading, when the maze's camera may not be the one in use.
    if (!game || !(game->m_gameFlags & GAMEFLAG_MAZE3D) || m_state == MAZESTATE_LOADING ||
        m_state == MAZESTATE_UNLOADING)
        return;
    const int wide = game->m_options.bytes[GAMEOPTION_ASPECTRATIO] ? 1 : 0;
    // Acting only on a change means the camera's pose is not overwritten every frame, which would
    // undo the glide to the hero.
    if (wide != m_wideScreen)
        SetWideScreen(wide, 1);
}

void CMazeManager::PutCameraSet(CCameraState* state, int wide) const
{
    // In this mode the target holds a turn as a quaternion, not a point to look at, so position
    // and target must be changed as a pair.
    state->m_mode = CAMERASTATE_ORIENTATION;
    std::memcpy(state->m_position, wide ? m_cameraPositionWide : m_cameraPosition, sizeof state->m_position);
    std::memcpy(state->m_target, wide ? m_cameraOrientationWide : m_cameraOrientation, sizeof state->m_target);
    bmVectorZero(state->m_positionOffset);
    bmQuatZero(state->m_targetOffset);
}

void CMazeManager::SetWideScreen(int on, int activate)
{
    // Without a maze camera only the choice is remembered; SetCameraType sets it again once a
    // camera is found.
    if (Game() && m_pMazeCamera) {
        PutCameraSet(&m_pMazeCamera->m_currentState, on);
        PutCameraSet(&m_pMazeCamera->m_wantedState, on);
        // The base activation: a fixed camera's own would put it back where its node stands.
        if (activate)
            m_pMazeCamera->CCamera::Activate();
    }
    m_wideScreen = on;
}

void CMazeManager::SetCameraType(EMazeCameraType type, int instant)
{
    // The type is kept even when no camera is found below; m_pMazeCamera then stays as it was.
    m_cameraType = type;
    CMode_Game* game = Game();
    const CECMazeCellArray* ec = m_pCells ? m_pCells->MazeClass() : nullptr;
    if (!game || !game->m_pCameraManager || !ec)
        return;
    CCamera* camera = game->m_pCameraManager->FindCameraByCRC(ec->fMazeCamera.crc);
    if (!camera)
        return;
    m_pMazeCamera = camera;
    // The instant form cuts with no transition time; the other blends over one second.
    game->m_pCameraManager->PushCamera(camera, EPSECameraTransitionType(instant ? 0 : 1), instant ? 0.0f : 1.0f,
                                       instant ? 0 : 1, nullptr, kCameraGain);
    // The normal set is where the camera stands and how it is turned, whatever kind of state it keeps.
    float fov;
    // The normal set must be taken before SetWideScreen below, which writes over the current
    // state.
    camera->m_currentState.GetFinalState(m_cameraPosition, m_cameraOrientation, &fov);
    camera->m_rates.m_positionRate = 0.02f;
    // The wide-screen set: the eye lowered and drawn back, its view tilted 10 degrees about X.
    for (int axis = 0; axis < 3; axis++)
        m_cameraPositionWide[axis] = m_cameraPosition[axis] - kWideDrop[axis];
    m_cameraPositionWide[3] = 1.0f;
    float tilt[4];
    bmQuatXRotation(tilt, kWideTilt);
    // The tilt is the second factor, after the camera's own turn; swapping the two would in
    // general give a different view.
    bmQuatMultiply(m_cameraOrientationWide, m_cameraOrientation, tilt);
    SetWideScreen(game->m_options.bytes[GAMEOPTION_ASPECTRATIO] ? 1 : 0, 1);
}

namespace {

// Holds or lets go of a looping sound: its sample's channels when it holds a
// sample, else its playing sound patch.
void PauseLoopSound(const CFSoundResource* sound, int pause)
{
    if (!sound)
        return;
    if (sound->fSample)
        bsPauseSample(sound->fSample, pause);
    else if (sound->fPatch && sound->fVoice > 0)
        bsPauseSoundPatch(unsigned(sound->fVoice), pause);
}

// The home portal's hum, when the effect is a portal that has one.
const CFSoundResource* PortalSound(CFWorldNodeEffect* effect)
{
    // The cast gives null for a missing effect too, and PauseLoopSound ignores a null sound, so a
    // maze without a portal needs no special case.
    const auto* portal = dynamic_cast<const CPortalEffect*>(effect);
    return portal ? portal->m_pLoopSound : nullptr;
}

}   // namespace

// Must be paired with UnpauseMazeSound, which lets go of the same two sounds, the hero's pellet
// loop and the portal's hum.
void CMazeManager::PauseMazeSound()
{
    PauseLoopSound(m_pMazeGulpo ? m_pMazeGulpo->m_pPelletSound : nullptr, 1);
    PauseLoopSound(PortalSound(m_pHomePortalEffect), 1);
}

void CMazeManager::UnpauseMazeSound()
{
    PauseLoopSound(m_pMazeGulpo ? m_pMazeGulpo->m_pPelletSound : nullptr, 0);
    PauseLoopSound(PortalSound(m_pHomePortalEffect), 0);
}

void CMazeManager::CleanUp()
{
    CMode_Game* game = Game();
    // Taken by reference so that each slot is emptied as its object goes; a second call finds only
    // nulls and deletes nothing twice.
    for (CPropMazeDashStrip*& strip : m_pDashStrips) {
        if (strip)
            strip->Delete();
        strip = nullptr;
    }
    for (CPropMazeClassicPowerPellet*& pill : m_pPowerPills) {
        if (pill) {
            // The pill leaves the collectibles manager before it is deleted, or the manager would
            // keep a pointer to a dead object.
            if (game && game->m_pCollectiblesManager)
                game->m_pCollectiblesManager->RemoveCollectible(pill);
            pill->Delete();
        }
        pill = nullptr;
    }
    // Populating counts up from these, so they must be 0 before the next layout; the first new
    // strip then gets slot 0.
    m_dotsTotal = m_dashStripCount = m_powerPillCount = 0;
}
