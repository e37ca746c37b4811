/*
 * Builds the maze game out of template nodes named by its entity class and runs it inside the
 * museum's world. PostLoadFixup makes the assets, then Update runs the attract screen in mode 0
 * and the game in mode 1. InitialiseGame sets a level's numbers and calls InitialiseMaze for the
 * pickups and ResetLevel for the movers and timers. StartMazeGame takes over the camera and
 * viewport and ReturnToMuseum gives them back. The manager deletes its movers and scenes itself,
 * and they share its state through their pointer to it.
 */
#include "MiniGames/C2DMazeManager.h"

#include <algorithm>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeOverlays.h"
#include "MiniGames/C2DMazeScenes.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/bString.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr int kClassId = 122;
constexpr unsigned int kLoopFlags = 0x4000000;
constexpr float kViewShare = 0.9f;
constexpr float kViewChangeTime = 60.0f;
constexpr float kIconSize = 24.0f;
constexpr float kPickupSize = 12.0f;

CMode_Game* Game()
{
    return CMode_Game::Get();
}

// The high score's place in the options block, through its big-endian accessor.
int StoredHighScore()
{
    CMode_Game* game = Game();
    return game ? int(game->m_options.U32(GAMEOPTION_WORD3644)) : 0;
}

// Null when the reference holds no node or one of another type, so the result has to be tested
// before use.
template <class T> T* NodeAs(const TFNodeReference& reference)
{
    return dynamic_cast<T*>(reference.node);
}

// A copy of the template under the maze picture, named "CopyOf" and the template's name.
CFWorldNodeTextureOverlay* Replicate(CFWorldNodeTextureOverlay* source, CFWorldNodeTextureOverlay* parent)
{
    if (!source || !parent)
        return nullptr;
    auto* copy = dynamic_cast<CFWorldNodeTextureOverlay*>(
        source->ReplicateNode(parent, parent->fSector, FATTACH_CHILD, "CopyOf%s", 0));
    // A sprite's colour is its own: the maze picture's tint stays on the picture.
    Maze2DOwnColour(copy);
    return copy;
}

void Scale(CFWorldNodeOverlay* overlay, float scale, float time)
{
    if (overlay)
        overlay->AlterToScale(scale, scale, time, 0, 0);
}

}   // namespace

C2DMazeManager* C2DMazeManager::ms_pMazeManager = nullptr;

C2DMazeManager::C2DMazeManager()
{
    SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
    // A null sprite tells InitialiseMaze that the cell's picture has still to be made.
    for (auto& row : m_cells)
        for (S2DMazeCell& cell : row)
            cell = {' ', nullptr};
    m_highScore = StoredHighScore();
    if (CMode_Game* game = Game())
        game->m_gameFlags |= GAMEFLAG_MAZE2D;
    m_pSiren = m_soundUser.CreateSound(bkStringCRC("siren slow 1.wav", 0), 0, 255, kLoopFlags, unsigned(-1));
    m_pPelletLoop = m_soundUser.CreateSound(bkStringCRC("large pellet loop.wav", 0), 0, 255, kLoopFlags, unsigned(-1));
    m_pEyesLoop = m_soundUser.CreateSound(bkStringCRC("ghost eat 2.wav", 0), 0, 255, kLoopFlags, unsigned(-1));
    ms_pMazeManager = this;
}

C2DMazeManager::~C2DMazeManager()
{
    for (C2DGhost*& ghost : m_pGhosts) {
        delete ghost;
        ghost = nullptr;
    }
    delete m_pGulpo;
    delete m_pFrontend;
    delete m_pCoffeeBreak;
    if (CMode_Game* game = Game())
        game->m_gameFlags &= ~uint32_t(GAMEFLAG_MAZE2D);
    // A newer manager may have put itself in the pointer, so it is cleared only when it still
    // names this one.
    if (ms_pMazeManager == this)
        ms_pMazeManager = nullptr;
}

// The assets wait for the last fixup pass, and the first level is set up after them. If
// CreateAssets gives up early, m_assetsMade is not set and Update stops at its test of it.
void C2DMazeManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber)
        return;
    CreateAssets();
    InitialiseGame(0);
    m_mode = 0;
}

// Takes the step from the target frame rate, not from measured time: a rate of 50 gives 0.02, and
// 1/60 stands in when there is no system or rate. A 0 from the attract screen sets up level 0, and
// UpdateGame first runs on the next update.
void C2DMazeManager::Update()
{
    m_frameTime = feSystem && feSystem->fTargetFrameRate > 0.0f ? 1.0f / feSystem->fTargetFrameRate : 1.0f / 60.0f;
    CRefPoint::Update();
    if (!m_assetsMade)
        return;
    if (m_mode == 0) {
        if (m_pFrontend->Update() == 0) {
            InitialiseGame(0);
            m_mode = 1;
        }
    } else if (m_mode == 1) {
        UpdateGame();
    }
}

bool C2DMazeManager::ShouldAllowZovudezorez()
{
    return !ms_pMazeManager || ms_pMazeManager->m_state > MAZE2D_READY;
}

void C2DMazeManager::StartMazeGame()
{
    CFMode_World* world = fGetWorld();
    if (!world)
        return;
    if (auto* camera = dynamic_cast<CFWorldNodeCamera*>(fFirstChild)) {
        // Saved once only: a second start before a return would otherwise store the maze's own
        // camera as the one to go back to.
        if (!m_cameraSaved) {
            m_pSavedCamera = world->fViewports[0].camera;
            m_cameraSaved = true;
        }
        world->SetViewportCamera(camera, 0);
    }
    if (CFDisplayContext* display = world->fDisplayContext) {
        const float w = feSystem ? float(feSystem->fDisplayWidth) : FOVERLAY_SCREEN_WIDTH;
        const float h = feSystem ? float(feSystem->fDisplayHeight) : FOVERLAY_SCREEN_HEIGHT;
        display->SetFlags(FDISPLAYFLAG_VIEWPORT, FDISPLAYFLAG_VIEWPORT);
        // Centres a view of nine tenths of the display: 640 by 480 gives 576 by 432 at (32, 24).
        display->SetViewport(int((w - kViewShare * w) / 2.0f), int((h - kViewShare * h) / 2.0f), int(kViewShare * w),
                             int(kViewShare * h), FCHANGE_ATONCE, kViewChangeTime);
    }
}

// Undoes StartMazeGame and turns on the trigger that InitialiseGame found. It also clears the demo
// mark, so the next game started from the attract screen gets three lives again.
void C2DMazeManager::ReturnToMuseum()
{
    CFMode_World* world = fGetWorld();
    if (world && world->fDisplayContext) {
        const int w = feSystem ? feSystem->fDisplayWidth : int(FOVERLAY_SCREEN_WIDTH);
        const int h = feSystem ? feSystem->fDisplayHeight : int(FOVERLAY_SCREEN_HEIGHT);
        world->fDisplayContext->SetViewport(0, 0, w, h, FCHANGE_ATONCE, kViewChangeTime);
        world->fDisplayContext->SetFlags(0, FDISPLAYFLAG_VIEWPORT);
    }
    // Only a camera put aside by a start goes back: the attract screen can return before any start.
    if (world && m_cameraSaved)
        world->SetViewportCamera(static_cast<CFWorldNodeCamera*>(m_pSavedCamera), 0);
    m_pSavedCamera = nullptr;
    m_cameraSaved = false;
    if (m_pTrigger) {
        m_pTrigger->EnableNode(1);
        m_pTrigger->ShowNode(1);
    }
    m_gameOverTimer = 0.0f;
    m_mode = 0;
    ShowLabel(m_pScoreText, 1);
    m_demo = 0;
    DebouncePads();
    m_state = MAZE2D_IDLE;
}

void C2DMazeManager::DebouncePads()
{
    if (CControllers* controllers = CControllers::ms_pControllers)
        controllers->m_controller.ForceDebounce();
}

void C2DMazeManager::ShowLabel(CFWorldNodeOverlay* text, int show)
{
    if (text)
        Maze2DShow(text->fFirstChild, show);
}

// Returns early when a needed node is missing. m_assetsMade is set only at the very end, so Update
// does not reach the scenes before they exist.
void C2DMazeManager::CreateAssets()
{
    const auto* ec = dynamic_cast<const CEC2DMazeManager*>(fEntityClass);
    if (!ec || int(ec->fId) != kClassId)
        return;
    m_pBackdrop = NodeAs<CFWorldNodeOverlay>(ec->fMazeNode13);
    m_pFruit = NodeAs<CFWorldNodeTextureOverlay>(ec->fMazeNode8);
    m_pScoreText = NodeAs<CFWorldNodeStringOverlay>(ec->fMazeNode9);
    m_pHighText = NodeAs<CFWorldNodeStringOverlay>(ec->fMazeNode10);
    m_pCreditText = NodeAs<CFWorldNodeStringOverlay>(ec->fMazeNode14);
    if (!m_pBackdrop || !m_pFruit || !m_pScoreText || !m_pHighText || !m_pCreditText)
        return;
    // 1. The texts.
    m_scoreText[0] = u'0';
    m_scoreText[1] = u'0';
    m_scoreText[2] = 0;
    m_pScoreText->SetString(m_scoreText);
    Maze2DPrint(m_highText, "%2d", m_highScore);
    m_pHighText->SetString(m_highText);
    m_credits = 1;
    char16_t credits[MAZE2D_TEXT_SIZE];
    Maze2DPrint(credits, "%d", m_credits);
    m_pCreditText->SetString(credits);
    for (CFWorldNodeOverlay* text : {static_cast<CFWorldNodeOverlay*>(m_pScoreText),
                                     static_cast<CFWorldNodeOverlay*>(m_pHighText),
                                     static_cast<CFWorldNodeOverlay*>(m_pCreditText)})
        Scale(dynamic_cast<CFWorldNodeOverlay*>(text->fFirstChild), 1.5f, 0.0f);
    // No real score or life count is -1, so both shown values start out as stale.
    m_shownScore = -1;
    m_shownLives = -1;
    // 2. The cell geometry.
    m_pMaze = NodeAs<CFWorldNodeTextureOverlay>(ec->fMazeNode1);
    auto* sprite = NodeAs<CFWorldNodeTextureOverlay>(ec->fMazeNode2);
    if (!m_pMaze || !sprite)
        return;
    // Needed before the first SetPosition below, which turns cells into screen places with these
    // numbers.
    SetCellGeometry(m_pMaze->fWidth, m_pMaze->fHeight, m_pMaze->fProperties[FOVERLAYPROP_X].value,
                    m_pMaze->fProperties[FOVERLAYPROP_Y].value);
    // 3. and 4. The lives and fruit icons.
    for (int i = 0; i < MAZE2D_LIVES_ICONS; i++) {
        CFWorldNodeTextureOverlay* icon = m_pLivesIcons[i] = Replicate(sprite, m_pMaze);
        if (!icon)
            continue;
        icon->SetUVs(0.125f, 0.375f, 0.1875f, 0.4375f);
        icon->SetSize(kIconSize, kIconSize);
        icon->ShowNode(1);
        Maze2DColour(icon, 255, 255, 255);
        // Row 32 lies below the last maze row, 30. The lives run right from column 1.5 in steps of
        // two, the fruit icons left from 24.5.
        SetPosition(icon, float(2 * i) + 1.5f, 32.0f);
    }
    for (int i = 0; i < MAZE2D_FRUIT_ICONS; i++) {
        CFWorldNodeTextureOverlay* icon = m_pFruitIcons[i] = Replicate(sprite, m_pMaze);
        if (!icon)
            continue;
        const int kind = s_FruitNum[i];
        SetSpriteCell(icon, s_PickupUVs[kind][0], s_PickupUVs[kind][1]);
        icon->SetSize(kIconSize, kIconSize);
        icon->ShowNode(1);
        Maze2DColour(icon, 128, 128, 128);
        SetPosition(icon, 24.5f - float(2 * i), 32.0f);
    }
    // 5. The score sprites.
    m_pGhostScore = Replicate(sprite, m_pMaze);
    m_pFruitScore = Replicate(sprite, m_pMaze);
    Maze2DShow(m_pGhostScore, 0);
    Maze2DShow(m_pFruitScore, 0);
    // 6. Ready and game over.
    m_pReady = NodeAs<CFWorldNodeOverlay>(ec->fMazeNode11);
    m_pGameOverOverlay = NodeAs<CFWorldNodeOverlay>(ec->fMazeNode12);
    for (CFWorldNodeOverlay* overlay : {m_pReady, m_pGameOverOverlay}) {
        Scale(overlay, 1.5f, 0.0f);
        Maze2DShow(overlay, 0);
        SetPosition(overlay, 13.5f, 17.0f);
    }
    // 7. The side blanks.
    if (CFMode_World* world = fGetWorld()) {
        m_pSideBlanks[0] = world->FindNode("RightBlank", nullptr, 1);
        m_pSideBlanks[1] = world->FindNode("LeftBlank", nullptr, 1);
    }
    // 8. The movers and scenes.
    m_pGulpo = new ("File", 0, BALLOC_GAME) C2DGulpo(this, NodeAs<CFWorldNodeTextureOverlay>(ec->fMazeNode3));
    // The place in this list becomes the ghost's type and its slot in m_pGhosts, so the order
    // matters; slot 0 is the ghost the coffee break uses.
    const TFNodeReference* ghostNodes[MAZE2D_GHOSTS] = {&ec->fMazeNode5, &ec->fMazeNode6, &ec->fMazeNode4,
                                                        &ec->fMazeNode7};
    for (int i = 0; i < MAZE2D_GHOSTS; i++)
        m_pGhosts[i] = new ("File", 0, BALLOC_GAME)
            C2DGhost(this, NodeAs<CFWorldNodeTextureOverlay>(*ghostNodes[i]), EGhostType(i));
    // The movers may stand under the maze picture (so that ShowMaze hides them): their colours stay their own.
    Maze2DOwnColour(m_pGulpo->m_pOverlay);
    for (C2DGhost* ghost : m_pGhosts)
        Maze2DOwnColour(ghost->m_pOverlay);
    m_pFrontend = new ("File", 0, BALLOC_GAME) C2DGulpoFrontend(this);
    m_pCoffeeBreak = new ("File", 0, BALLOC_GAME) C2DGulpoCoffeeBreak(this);
    InitialiseMaze();
    m_assetsMade = true;
}

// Level 0 and the demo start score and lives afresh, while a later level keeps both. The demo is
// held at level 0 with one life. The dot count goes back to 0 before ResetLevel, which works from
// it.
void C2DMazeManager::InitialiseGame(int level)
{
    if (m_demo || level < 0)
        level = 0;
    m_level = level;
    if (level == 0 || m_demo) {
        m_score = 0;
        m_lives = m_demo ? 1 : 3;
    }
    m_shownLives = -1;
    m_credits = 1;
    m_dotsEaten = 0;
    m_shownScore = -1;
    // The table is read no further than entry 18, so later levels keep that entry's fruit.
    m_fruitKind = s_FruitNum[std::min(level, 18)];
    int icon = 0;
    // Shows this level's fruit first, then up to six earlier ones as far as there are icons. Level
    // 2 gives 2, 1, 0 and hides the icons left over; level 8 counts from 8 down to 2.
    for (int l = std::min(level, 18); l >= std::max(level - 6, 0) && icon < MAZE2D_FRUIT_ICONS; l--, icon++) {
        const int kind = s_FruitNum[l];
        SetSpriteCell(m_pFruitIcons[icon], s_PickupUVs[kind][0], s_PickupUVs[kind][1]);
        Maze2DShow(m_pFruitIcons[icon], 1);
    }
    for (; icon < MAZE2D_FRUIT_ICONS; icon++)
        Maze2DShow(m_pFruitIcons[icon], 0);
    m_releaseLimit = level < 2 ? 4.0f : 3.0f;
    // Row 0 serves level 0, row 1 levels 1 to 3, row 2 levels 4 to 19 and row 3 the rest. Below,
    // the fright time is 0 from level 20, and the two speed-up values stay at 120 and 60 from
    // level 19.
    m_speedRow = level == 0 ? 0 : level <= 3 ? 1 : level <= 19 ? 2 : 3;
    m_frightTime = level < 20 ? float(s_PowerUpTimes[level]) : 0.0f;
    m_speedUp1 = level < 19 ? s_SPartTimes[level][0] : 120;
    m_speedUp2 = level < 19 ? s_SPartTimes[level][1] : 60;
    InitialiseMaze();
    ResetLevel(0);
    CGameMode_World* levelWorld = Game() ? Game()->m_pLevelWorld : nullptr;
    CFMode_World* world = levelWorld ? static_cast<CFMode_World*>(levelWorld) : fGetWorld();
    m_pTrigger = world ? world->FindNode("ClassicTrigger", nullptr, 1) : nullptr;
}

// Refills the maze for a new round. A cell's sprite is made on the first run and kept, so later
// runs only dress, show and place it again.
void C2DMazeManager::InitialiseMaze()
{
    auto* fruitTemplate = m_pFruit;
    for (int row = 0; row < MAZE2D_ROWS; row++)
        for (int column = 0; column < MAZE2D_COLUMNS; column++) {
            S2DMazeCell& cell = m_cells[row][column];
            cell.c = g_munMap[row][column];
            if (cell.c == 'f' || cell.c == 'F') {
                cell.sprite = fruitTemplate;
                continue;
            }
            if (cell.c != '.' && cell.c != '+')
                continue;
            if (!cell.sprite) {
                cell.sprite = Replicate(fruitTemplate, m_pMaze);
                // This sits in the first-time branch, so a pill cell is listed once and later
                // rounds do not add it again. The layout has exactly four.
                if (cell.c == '+' && cell.sprite && m_pillCellCount < 4)
                    m_pPillCells[m_pillCellCount++] = &cell;
            }
            if (!cell.sprite)
                continue;
            if (cell.c == '.')
                cell.sprite->SetUVs(0.5625f, 0.125f, 0.58984375f, 0.15234375f);
            else
                cell.sprite->SetUVs(0.5f, 0.125f, 0.53125f, 0.15625f);
            cell.sprite->SetSize(kPickupSize, kPickupSize);
            cell.sprite->ShowNode(1);
            Maze2DColour(cell.sprite, 255, 100, 100);
            SetPosition(cell.sprite, float(column), float(row));
        }
    SetPosition(m_pFruit, 13.5f, 17.0f);
    m_pillBlinkTimer = 0.0f;
    m_labelBlinkTimer = 0.0f;
    Maze2DColour(m_pMaze, 0, 0, 255);
}

// Puts movers, timers and ghost mode back to their start without changing dots, score or lives, so
// it serves a restart after a death as well as a new level.
void C2DMazeManager::ResetLevel(int afterDeath)
{
    m_modePhase = 0;
    m_highestGhostOut = 0;
    m_fruitTimer = 0.0f;
    m_fruitShown = 0;
    Scale(m_pFruit, 0.0f, 0.0f);
    // Worked out from the dots instead of zeroed, because the dots eaten survive a death: 69 gives
    // 0, 70 gives 1 and 170 gives 2.
    m_fruitsThisLevel = (m_dotsEaten + 30) / 100;
    m_ghostMode = 1;
    m_gameOverTimer = 0.0f;
    m_frightLook = -1;
    m_paused = m_speedUpActive = m_pauseReason = 0;
    m_eatPauseTimer = m_fruitScoreTimer = m_deathTimer = m_frightTimer = m_releaseTimer = m_modeTimer = 0.0f;
    m_ghostsEaten = 0;
    m_randomIndex = 0;
    for (int i = 0; i < MAZE2D_GHOSTS; i++) {
        m_decisionKeys[i] = afterDeath ? 0 : i + 1;
        if (!m_pGhosts[i])
            continue;
        m_pGhosts[i]->Initialise();
        // After a death every ghost but the first is set waiting; this follows Initialise so that
        // the status set here is the one that holds.
        if (afterDeath && i != 0)
            m_pGhosts[i]->m_status = GHOST2D_WAITING;
    }
    if (m_pGulpo)
        m_pGulpo->Initialise();
    // The wait is longer while the score is 0, as at the start of a game.
    m_readyTimer = m_score == 0 ? 4.5f : 2.0f;
    m_state = MAZE2D_READY;
    Maze2DShow(m_pReady, 1);
    Maze2DShow(m_pGameOverOverlay, 0);
}

// The next level is above 0, so score and lives carry over, except in the demo, which begins again
// at level 0.
void C2DMazeManager::NextRound()
{
    InitialiseGame(m_level + 1);
}

void C2DMazeManager::GameOver()
{
    m_state = MAZE2D_GAMEOVER;
    Maze2DShow(m_pGameOverOverlay, 1);
    m_gameOverTimer = 0.0f;
}

// Only leaves a mark for InitialiseGame to read, so it has to come before that call;
// ReturnToMuseum clears it.
void C2DMazeManager::PrepareDemo()
{
    m_demo = 1;
    m_gameOverTimer = 0.0f;
}

// The factory the world files' class names.
CFWorldNode* NodeFactory_C2DMazeManager()
{
    return new ("File", 0, BALLOC_GAME) C2DMazeManager;
}
