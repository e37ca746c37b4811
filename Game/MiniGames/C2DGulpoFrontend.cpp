// The 2D maze's attract screen: the reveal of its texts and roster, the
// chase, the demo, the start of a game and the way back to the museum with
// the high-score question. A missing overlay is passed over by every step.
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/C2DMazeOverlays.h"
#include "MiniGames/C2DMazeScenes.h"
#include "bKernel/bDebug.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr float kTitleScale = 1.5f;
constexpr float kChaseStart = 12.5f;
constexpr float kDemoStart = 24.0f;
constexpr float kPillBlink = 0.33f;
constexpr float kMoverSize = 24.0f;
// Both the power pill's place and the x at which UpdateIntro turns the chase round, so the two
// stay together.
constexpr float kPillX = 4.0f;
constexpr float kRow = 20.0f;
constexpr float kHeroStartX = 33.0f;
constexpr float kGhostStartX = 37.0f;
constexpr float kHeroSpeed = 7.5f;
constexpr float kGhostSpeed = 7.96875f;
constexpr float kGhostFleeSpeed = 4.6875f;
constexpr float kFrightTime = 5.0f;
constexpr float kReleaseLimit = 4.0f;
constexpr int kConfirmYes = 1;
constexpr const char* kQuestion = "EXIT_MUSEUM_STRING";

bool Shown(const CFWorldNode* node)
{
    return node && (node->fFlags & FWORLDNODE_SHOWN);
}

CFrontEnd_Manager* FrontEnd()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

bool ScreenActive(int n)
{
    CFrontEnd_Manager* manager = FrontEnd();
    return manager && manager->IsActive(n);
}

CComponent_Confirm* Confirm()
{
    CFrontEnd_Manager* manager = FrontEnd();
    return manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr;
}

CComponent_LoadSave* LoadSave()
{
    CFrontEnd_Manager* manager = FrontEnd();
    return manager ? dynamic_cast<CComponent_LoadSave*>(manager->GetComponent(FRONTEND_LOADSAVE)) : nullptr;
}

void SetNumber(CFWorldNodeOverlay* overlay, int value)
{
    if (auto* text = dynamic_cast<CFWorldNodeStringOverlay*>(overlay)) {
        char16_t buffer[MAZE2D_TEXT_SIZE];
        Maze2DPrint(buffer, "%d", value);
        text->SetString(buffer);
    }
}

}   // namespace

// The order is shared: entry i here, in s_OverlayScaled and in s_revealTime belongs to the same
// overlay, and the ATTRACT_ constants index it too. Moving a name means moving its flag and its
// time.
const char* const C2DGulpoFrontend::s_OverlayNames[MAZE2D_ATTRACT_OVERLAYS] = {
    "HighScore", "HighScoreValue", "Heading", "Credits", "CreditsValue", "Rusko3", "Rusko1", "Rusko2",
    "Moxa3",     "Moxa1",          "Moxa2",   "Tavo3",   "Tavo1",        "Tavo2",  "Dorran3", "Dorran1",
    "Dorran2",   "Dot1",           "Dot2",    "PowerPill1", "Pill2",     "PowerPill2"};
const bool C2DGulpoFrontend::s_OverlayScaled[MAZE2D_ATTRACT_OVERLAYS] = {
    true, true, true, true, false, false, true, true, false, true, true,
    false, true, true, false, true, true, false, true, false, true, false};
// Times must not decrease, since Attract stops at the first one not yet passed and a late entry
// would hold back those after it. Equal times show together, like the four at 10.5. The two
// closing values are the chase and demo starts, which Attract compares through their constants.
const float C2DGulpoFrontend::s_revealTime[MAZE2D_REVEAL_TIMES] = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,  1.66f, 2.33f, 3.33f, 4.0f, 4.66f, 5.66f,
    6.33f, 7.0f, 8.0f, 8.66f, 9.33f, 10.5f, 10.5f, 10.5f, 10.5f, 11.5f, kChaseStart, kDemoStart};

// Looks each overlay up once by name; a name not found, or a node of another type, leaves a null
// entry.
C2DGulpoFrontend::C2DGulpoFrontend(C2DMazeManager* manager) : m_pManager(manager)
{
    CFMode_World* world = manager ? manager->fGetWorld() : nullptr;
    if (!world)
        return;
    for (int i = 0; i < MAZE2D_ATTRACT_OVERLAYS; i++)
        m_pOverlays[i] = dynamic_cast<CFWorldNodeOverlay*>(world->FindNode(s_OverlayNames[i], nullptr, 1));
}

// Takes one step of the state machine. SETUP leads to ATTRACT, and that to START or ASKING. The 0
// returned from START tells C2DMazeManager::Update to set up the game and stop calling here; the
// state is by then back at SETUP for the next visit.
int C2DGulpoFrontend::Update()
{
    switch (m_state) {
    case MAZEFRONTEND_SETUP:
        SetUp();
        break;
    case MAZEFRONTEND_ATTRACT:
        Attract();
        break;
    case MAZEFRONTEND_START:
        m_pManager->ShowMaze(1);
        Maze2DShow(m_pManager->m_pBackdrop, 0);
        // The attract overlays go with the backdrop: an overlay set draws the children of an overlay hidden
        // after it was drawn, so they are hidden themselves.
        for (CFWorldNodeOverlay* overlay : m_pOverlays)
            Maze2DShow(overlay, 0);
        m_pManager->m_scene = 0;
        // The movers are drawn again even when the chase that puts them back never ran (a quick start after
        // leaving with a new high score took them out of drawing).
        SetMovers(1);
        m_state = MAZEFRONTEND_SETUP;
        return 0;
    case MAZEFRONTEND_ASKING:
        Asking();
        break;
    case MAZEFRONTEND_SAVING:
        Saving();
        break;
    default:
        break;
    }
    return 1;
}

void C2DGulpoFrontend::SetUp()
{
    C2DMazeManager* m = m_pManager;
    m->ShowMaze(0);
    Maze2DShow(m->m_pBackdrop, 1);
    for (CFWorldNodeOverlay* overlay : m_pOverlays)
        Maze2DShow(overlay, 0);
    // Printed afresh on each visit, because the high score may have changed since the last one.
    SetNumber(m_pOverlays[ATTRACT_HIGHSCOREVALUE], m->m_highScore);
    SetNumber(m_pOverlays[ATTRACT_CREDITSVALUE], m->m_credits);
    for (int i = 0; i < MAZE2D_ATTRACT_OVERLAYS; i++)
        if (s_OverlayScaled[i] && m_pOverlays[i])
            m_pOverlays[i]->AlterToScale(kTitleScale, kTitleScale, 0.0f, 0, 0);
    m->SetPosition(m_pOverlays[ATTRACT_POWERPILL2], kPillX, kRow);
    m_state = MAZEFRONTEND_ATTRACT;
    m_revealIndex = 0;
    m_timer = 0.0f;
}

void C2DGulpoFrontend::Attract()
{
    C2DMazeManager* m = m_pManager;
    // The time before this update makes InitIntro run only on the update that reaches 12.5: with
    // 12.49 before and 12.51 after it runs, and later updates go to UpdateIntro alone.
    const float before = m_timer;
    m_timer += m->m_frameTime;
    // A loop, because one update can pass several times: the first one shows the five entries at
    // 0.0.
    while (m_revealIndex < MAZE2D_ATTRACT_OVERLAYS && m_timer > s_revealTime[m_revealIndex])
        Maze2DShow(m_pOverlays[m_revealIndex++], 1);
    if (m_timer >= kChaseStart) {
        if (before < kChaseStart)
            InitIntro();
        UpdateIntro();
    }
    if (Maze2DPressed(CONTROLLERCHANNEL_BUTTONBOTTOM)) {
        m_state = MAZEFRONTEND_START;
    } else if (Maze2DPressed(CONTROLLERCHANNEL_BUTTONRIGHT)) {
        Leave();
    } else if (m_timer > kDemoStart) {
        bkPrintf("**** DEMO ****\n");
        // The mark is set before START is handled, so that InitialiseGame, which the manager calls
        // on the 0 from Update, gives level 0 and one life.
        m->PrepareDemo();
        m_state = MAZEFRONTEND_START;
    }
}

// Shared by Leave, Asking and Saving. ReturnToMuseum puts the manager back in mode 0, so the next
// update to run begins at SETUP with a fresh screen.
void C2DGulpoFrontend::BackToMuseum()
{
    m_pManager->ReturnToMuseum();
    Maze2DShow(m_pManager->m_pBackdrop, 0);
    m_pManager->m_scene = 0;
    m_state = MAZEFRONTEND_SETUP;
}

// Asks about saving only when the high score beats the stored one. With 5000 stored, 5000 goes
// straight back while 5010 brings up the question. Without a game object the stored score counts
// as 0.
void C2DGulpoFrontend::Leave()
{
    C2DMazeManager* m = m_pManager;
    CMode_Game* game = CMode_Game::Get();
    const int stored = game ? int(game->m_options.U32(GAMEOPTION_WORD3644)) : 0;
    if (m->m_highScore <= stored) {
        BackToMuseum();
        return;
    }
    // The new high score goes into the options block now, whatever the answer.
    if (game)
        game->m_options.SetU32(GAMEOPTION_WORD3644, uint32_t(m->m_highScore));
    Ask();
    Maze2DShow(m->m_pBackdrop, 0);
    m->m_scene = 0;
    SetMovers(0);
}

// Called by Leave, and again by Saving when the save did not finish. The state set at the end
// hands the following updates to Asking.
void C2DGulpoFrontend::Ask()
{
    if (CFrontEnd_Manager* manager = FrontEnd())
        manager->StartPanel(FRONTEND_CONFIRM);
    // The confirm screen's start puts its own question in; this one replaces it.
    CFStringTableResource* table = CMode_Overlays::m_pStringTable;
    if (CComponent_Confirm* confirm = Confirm())
        confirm->SetQuestionString(table ? table->FindString(kQuestion, 0) : nullptr);
    if (CComponent_LoadSave* loadSave = LoadSave())
        loadSave->ForceBackground(LOADSAVE_HIGHSCORES);
    m_state = MAZEFRONTEND_ASKING;
}

// Waits for the confirm panel to close, then reads its last answer. Any answer but yes goes back
// to the museum, and so does a missing front end, for which ScreenActive is false and Confirm
// gives null.
void C2DGulpoFrontend::Asking()
{
    if (ScreenActive(FRONTEND_CONFIRM))
        return;
    CFrontEnd_Manager* manager = FrontEnd();
    CComponent_Confirm* confirm = Confirm();
    if (confirm && confirm->GetLastConfirmResponse() == kConfirmYes) {
        // The manager needs no test here: Confirm reaches its component through the same manager,
        // so a non-null confirm implies one.
        manager->StartPanel(FRONTEND_LOADSAVE);
        if (CComponent_LoadSave* loadSave = LoadSave()) {
            // These bytes already hold the new score written by Leave; they are handed over before
            // SaveOptions runs.
            if (CMode_Game* game = CMode_Game::Get())
                loadSave->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
            loadSave->SaveOptions();
            loadSave->ForceBackground(LOADSAVE_SAVEOPTIONS);
        }
        m_state = MAZEFRONTEND_SAVING;
        return;
    }
    if (manager)
        manager->ClosePanel(FRONTEND_LOADSAVE);
    BackToMuseum();
}

// Goes back only on LOADSAVE_DONE or when there is no component. Any other result asks again, so
// the player can retry or decline.
void C2DGulpoFrontend::Saving()
{
    if (ScreenActive(FRONTEND_LOADSAVE))
        return;
    CComponent_LoadSave* loadSave = LoadSave();
    if (!loadSave || loadSave->m_result == LOADSAVE_DONE) {
        BackToMuseum();
        return;
    }
    Ask();
}

// Shows, enables and draws the hero and the ghosts together, or takes them out. Size and colour
// are set on either call, so earlier changes to them do not carry over.
void C2DGulpoFrontend::SetMovers(int on)
{
    C2DMazeManager* m = m_pManager;
    CFWorldNodeOverlay* movers[1 + MAZE2D_GHOSTS] = {m->m_pGulpo ? m->m_pGulpo->m_pOverlay : nullptr};
    for (int i = 0; i < MAZE2D_GHOSTS; i++)
        movers[1 + i] = m->m_pGhosts[i] ? m->m_pGhosts[i]->m_pOverlay : nullptr;
    for (CFWorldNodeOverlay* overlay : movers) {
        if (!overlay)
            continue;
        overlay->ShowNode(on);
        overlay->EnableNode(on);
        Maze2DDraw(overlay, on);
        overlay->SetSize(kMoverSize, kMoverSize);
        overlay->AlterToColour(127, 127, 127, 127, 0.0f, 0);
    }
}

// Lines the hero up at 33 and the four ghosts at 37, 39, 41 and 43, all heading left. The ghosts
// are slightly faster, yet over the hero's 29 cells to the pill the first makes about 30.8, which
// leaves it some 2 cells behind.
void C2DGulpoFrontend::InitIntro()
{
    C2DMazeManager* m = m_pManager;
    m->m_pauseReason = MAZE2DPAUSE_NONE;
    m->m_paused = 0;
    m->m_ghostMode = 1;
    m->m_frightTime = kFrightTime;
    m->m_releaseLimit = kReleaseLimit;
    CFWorldNodeOverlay* parent = nullptr;
    if (C2DGulpo* hero = m->m_pGulpo) {
        hero->Initialise();
        hero->m_speed = kHeroSpeed;
        hero->m_speedColumn = SPEEDCOL_HERO;
        hero->m_direction = hero->m_wantedDirection = 1;
        Maze2DPlace(hero->m_position, hero->m_prevPosition, kHeroStartX, kRow);
        hero->SetPosition();
        parent = hero->m_pOverlay ? hero->m_pOverlay->fParentOverlay : nullptr;
    }
    Maze2DShow(parent, 1);
    for (int i = 0; i < MAZE2D_GHOSTS; i++) {
        C2DGhost* ghost = m->m_pGhosts[i];
        if (!ghost)
            continue;
        ghost->Initialise();
        ghost->m_direction = ghost->m_nextDirection = 1;
        ghost->m_speed = kGhostSpeed;
        ghost->m_speedColumn = SPEEDCOL_GHOST;
        ghost->EnterScene(kGhostStartX + 2.0f * float(i), kRow);
    }
    SetMovers(1);
    m->m_scene = 1;
    // The hero's parent overlay joins the manager's sector (a set's own root has no sector and stays).
    if (parent && parent->fSector && m->fSector && parent->fSector != m->fSector)
        parent->fAttachToSector(m->fSector);
    Maze2DDraw(parent, 1);
    m_introPhase = 0;
}

// Steps the movers, then acts on the phase. Once the hero is left of x 4 the roles turn: everyone
// heads right, he at 7.5 and the ghosts at 4.6875, so he gains 3 cells on them in every 8 he runs.
void C2DGulpoFrontend::UpdateIntro()
{
    C2DMazeManager* m = m_pManager;
    C2DGulpo* hero = m->m_pGulpo;
    if (!hero)
        return;
    hero->MoveGulpo();
    for (C2DGhost* ghost : m->m_pGhosts)
        if (ghost)
            ghost->MoveMonster();
    m->ControlMonster2();
    m->ControlMonster();
    if (m_introPhase == 0) {
        if (hero->m_position[0] < kPillX) {
            m->EatenPill();
            hero->m_speed = kHeroSpeed;
            hero->m_direction = hero->m_wantedDirection = 3;
            for (C2DGhost* ghost : m->m_pGhosts) {
                if (!ghost)
                    continue;
                ghost->m_direction = ghost->m_nextDirection = 3;
                ghost->m_speed = kGhostFleeSpeed;
            }
            Maze2DShow(m_pOverlays[ATTRACT_POWERPILL2], 0);
            m_introPhase = 1;
        }
    } else {
        // The hero's visibility follows the pause flag on each update of this phase, so he
        // vanishes during a pause and returns after it, while eaten ghosts are hidden.
        Maze2DShow(hero->m_pOverlay, !m->m_paused);
        for (C2DGhost* ghost : m->m_pGhosts)
            if (ghost && (ghost->m_look == 0 || ghost->m_status == GHOST2D_EATEN))
                Maze2DShow(ghost->m_pOverlay, 0);
    }
    m->m_pillBlinkTimer += m->m_frameTime;
    if (m->m_pillBlinkTimer > kPillBlink) {
        m->m_pillBlinkTimer = 0.0f;
        CFWorldNodeOverlay* pill1 = m_pOverlays[ATTRACT_POWERPILL1];
        CFWorldNodeOverlay* pill2 = m_pOverlays[ATTRACT_POWERPILL2];
        // The first pill sets the beat for both. The second goes out with it but comes back only
        // while the hero still runs left (direction 1), so after the turn it stays hidden.
        const int on = !Shown(pill1);
        Maze2DShow(pill1, on);
        if (!on)
            Maze2DShow(pill2, 0);
        else if (hero->m_direction == 1)
            Maze2DShow(pill2, 1);
    }
}
