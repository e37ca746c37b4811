/*
 * Runs a race from countdown to exit as a state machine that Update steps. Start checks the track,
 * gathers the racers that registered themselves with the character manager, sets up the camera and
 * enters the intro. The intro waits for the fade and counts down before releasing the racers, the
 * active state watches racer 0's laps, and the finished state waits for a button and a fade before
 * starting again or ending. One clock serves first as countdown and then as race time, and
 * m_fading keeps a second choice from being made during a fade.
 */
#include "MiniGames/CRaceManager.h"

#include <cfloat>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudItem.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/GetReady.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "Props/CWorldNodeSpline.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

// The pad channels of the finish screen.
constexpr int kChannelCircle = 5;
constexpr int kChannelCross = 6;
constexpr float kCountdownSeconds = 4.0f;
constexpr float kFadeSeconds = 0.5f;
// A type-0 race has no time limit: its clock starts far off.
constexpr float kSingleRaceClock = 12000000.0f;
constexpr int kRaceHintCameraSetting = 10;
constexpr int kMiniGameModeRace = 1;
constexpr float kFocusGain = 0.6f;

CComponent_Hud* Hud()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pHud : nullptr;
}

// A text of the conversation manager's string table as the HUD's subtitle, white and forced.
void ShowText(const char* key, float stay, float tweenA, float tweenB)
{
    CMode_Game* game = CMode_Game::Get();
    CComponent_Hud* hud = Hud();
    if (!hud)
        return;
    // A HUD can only have come from a game, so game is not null here. Without a conversation
    // manager the table passed on is null.
    CFStringTableResource* table = game->m_pConversationManager ? game->m_pConversationManager->m_pStringTable : nullptr;
    hud->DisplaySubtitleText(table, bkStringCRC(key, 0), g_white, stay, 1, tweenA, tweenB, 0.0f);
}

bool Pressed(int channel)
{
    const _TBIInputChannel* pad = PadChannel(CControllers::ms_pControllers, channel);
    return pad && pad->pressed;
}

// The level world's own manager is preferred; the static one is used only when there is no game or
// no level world.
CCharacterManager* Characters()
{
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pLevelWorld)
        return game->m_pLevelWorld->GetCharacterManager();
    return CCharacterManager::m_pCharacterManager;
}

CCameraManager* Cameras()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

}   // namespace

CRaceManager::CRaceManager() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

void CRaceManager::PostLoadFixup(CFMode_World* world, int pass) { CFWorldNodeAdvanced::PostLoadFixup(world, pass); }

// The table is filled by each racer in its last fix-up pass, so a slot whose racer has not loaded
// is null and callers must check.
CPropRaceGulpo* CRaceManager::Racer(int slot)
{
    CCharacterManager* characters = Characters();
    if (!characters || slot < 0 || slot >= RACE_MAX_RACERS)
        return nullptr;
    return characters->m_pRaceGulpos[slot];
}

// Null when the class is of another kind or its node is not a spline; Start then refuses to begin.
CWorldNodeSpline* CRaceManager::ClassTrack() const
{
    const auto* race = dynamic_cast<const CECRaceManager*>(fEntityClass);
    return race ? dynamic_cast<CWorldNodeSpline*>(race->fRaceNode.node) : nullptr;
}

void CRaceManager::Update()
{
    switch (m_state) {
    case RACESTATE_INTRO:
        UpdateIntro();
        break;
    case RACESTATE_ACTIVE:
        UpdateActive();
        break;
    case RACESTATE_FINISHED:
        UpdateFinished();
        break;
    default:
        break;
    }
    // The flag is cleared after the state's handler has run. UpdateFinished must still see it set
    // on the update in which the fade ends, otherwise the player's choice would never be carried
    // out.
    CMode_Game* game = CMode_Game::Get();
    if (m_fading && game && game->FadeFinished())
        m_fading = 0;
}

// Without a track of positive length nothing is changed, so a refused start leaves the present
// state as it was.
void CRaceManager::Start(ERaceGameType type)
{
    CWorldNodeSpline* track = ClassTrack();
    const float length = track ? track->GetLength(nullptr) : 0.0f;
    if (!(length > 0.0f))
        return;
    // 1.
    m_type = type;
    m_clock = 0.0f;
    if (CComponent_Hud* hud = Hud())
        hud->SetMiniGameMode(kMiniGameModeRace);
    // 2.
    m_pTrack = track;
    m_trackLength = length;
    // 3.
    m_racerCount = type == RACEGAMETYPE_FOUR ? RACE_MAX_RACERS : 1;
    if (type == RACEGAMETYPE_SINGLE && m_pRival)
        m_pRival->Initialise();
    // 4.
    for (int i = 0; i < RACE_MAX_RACERS; i++) {
        m_pRacers[i] = i < m_racerCount ? Racer(i) : nullptr;
        if (m_pRacers[i]) {
            m_pRacers[i]->m_pRaceManager = this;
            m_pRacers[i]->StartReving();
        }
    }
    // 5.
    SetLocalGulpo(m_localRacer);
    // 6.
    m_state = RACESTATE_INTRO;
    // The countdown value replaces the zero set above, and the intro leaves it untouched until the
    // fade-up has finished.
    SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
    m_clock = kCountdownSeconds;
    if (CMode_Game* game = CMode_Game::Get())
        game->FadeUp(kFadeSeconds, 0);
    m_fading = 1;
    m_replay = 0;
    m_leave = 0;
}

// Reads m_pRacers, so Start must fill that array first. The slot is stored even when it holds no
// racer, and the rest is then skipped.
void CRaceManager::SetLocalGulpo(int slot)
{
    m_localRacer = slot;
    CPropRaceGulpo* racer = slot >= 0 && slot < RACE_MAX_RACERS ? m_pRacers[slot] : nullptr;
    if (!racer)
        return;
    racer->Initialise();
    if (CCharacterManager* characters = Characters(); characters && characters->m_pCurrentCharacter != racer) {
        characters->m_pMainCharacter = racer;
        characters->SetCurrentCharacter(racer);
    }
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    // The hint camera is made once and later starts only point it at the racer. If the level or
    // the look-at data is absent, the flag stays 0 and the next start tries again.
    if (!m_hintCameraMade) {
        if (level && racer->m_pLookAtInfo) {
            level->CreateHintCamera(racer->m_pLookAtInfo);
            if (level->m_pHintCamera)
                level->m_pHintCamera->PushCameraSettings(FP_EHintCameraSetting(kRaceHintCameraSetting));
            m_hintCameraMade = 1;
        }
    } else if (level && level->m_pHintCamera) {
        level->m_pHintCamera->SetLookAtInfo(racer->m_pLookAtInfo, 0.0f);
    }
    if (CCameraManager* cameras = Cameras()) {
        cameras->PushFocus(racer, EPSECameraTransitionType(0), kFocusGain, 0, 0.0f);
        // The player's camera stick stays off for the whole race; EndRace turns it on again.
        cameras->m_cameraStickEnabled = 0;
    }
}

// Nothing counts down while the screen is still fading, so the player sees the full four seconds.
void CRaceManager::UpdateIntro()
{
    CMode_Game* game = CMode_Game::Get();
    if (game && !game->FadeFinished())
        return;
    // 1.
    m_clock -= CFSystem::deltaTSeconds;
    // 2.
    if (m_clock > 0.0f) {
        ShowText(GetReadyKey(m_clock), FLT_MAX, 1.0f, 5.0f);
        return;
    }
    // 3.
    if (CComponent_Hud* hud = Hud())
        hud->SetTimeToStayActive(HUDITEM_SUBTITLE, 0.25f);
    // The countdown texts were shown with an unlimited stay, so the subtitle is first cut to a
    // quarter of a second; otherwise the last one would have no end of its own.
    ShowText("GET_READY_GO", 0.25f, 0.5f, 5.0f);
    m_clock = m_type == RACEGAMETYPE_SINGLE ? kSingleRaceClock : 0.0f;
    m_state = RACESTATE_ACTIVE;
    for (int i = 0; i < m_racerCount; i++)
        if (m_pRacers[i])
            m_pRacers[i]->StartRolling();
}

void CRaceManager::UpdateActive()
{
    // A single race keeps the clock value it was given and has its laps left uncounted here.
    if (m_type == RACEGAMETYPE_SINGLE)
        return;
    m_clock += CFSystem::deltaTSeconds;
    // PassedStartLine adds the lap, so it must come before the comparison. It adds at most one per
    // call, so the equality test cannot skip over the finishing number. The other racers' laps do
    // not end the race.
    if (m_pRacers[0] && m_pRacers[0]->PassedStartLine() && m_pRacers[0]->m_laps == RACE_LAPS_TO_FINISH)
        m_state = RACESTATE_FINISHED;
}

void CRaceManager::UpdateFinished()
{
    // 1.
    ShowText("PRESS_X_TO_REPLAY_O_TO_LEAVE", FLT_MAX, 1.0f, 5.0f);
    // 2.
    for (int i = 0; i < m_racerCount; i++)
        if (m_pRacers[i])
            m_pRacers[i]->StopRacing();
    // 3.
    CMode_Game* game = CMode_Game::Get();
    if (!m_fading) {
        // Cross is read first, so pressing both buttons together means replay. Once a choice
        // starts the fade, m_fading blocks further presses.
        const bool replay = Pressed(kChannelCross);
        if (replay || Pressed(kChannelCircle)) {
            if (game)
                game->FadeDown(kFadeSeconds, 0, 0, 0);
            (replay ? m_replay : m_leave) = 1;
            m_fading = 1;
        }
    }
    // 4.
    if (m_fading && (!game || game->FadeFinished())) {
        if (m_replay)
            Start(RACEGAMETYPE_SINGLE);
        else if (m_leave)
            EndRace();
    }
}

// Reached once the player has chosen to leave and the screen has faded.
void CRaceManager::EndRace()
{
    // 1.
    CMode_Game* game = CMode_Game::Get();
    CGulpoAttachmentManager* faces =
        game && game->m_pStaticWorld ? CGulpoAttachmentManager::InWorld(game->m_pStaticWorld) : nullptr;
    for (int i = 0; i < m_racerCount; i++) {
        if (!m_pRacers[i])
            continue;
        // The shared face is released only from the racer that holds it, before that racer is
        // disabled.
        if (faces && faces->m_pCharacter == m_pRacers[i])
            faces->Detach();
        m_pRacers[i]->fFlags &= ~FWORLDNODE_ENABLED;
    }
    // 2.
    if (CCameraManager* cameras = Cameras()) {
        cameras->m_cameraStickEnabled = 1;
        cameras->PopFocus(EPSECameraTransitionType(0), 0.0f, kFocusGain);
    }
    // 3.
    if (game) {
        // The HUD is put back in its main mode before the game is told to quit.
        game->QuickFade(1.0f, 0.0f);
        if (game->m_pHud)
            game->m_pHud->SetMainMode();
        game->QuitGame();
    }
    // 4.
    m_leave = 1;
}

CFWorldNode* NodeFactory_CRaceManager() { return new ("File", 0, BALLOC_GAME) CRaceManager; }
