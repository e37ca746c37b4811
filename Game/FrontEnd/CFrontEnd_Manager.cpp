/*
 * Keeps one record per screen number and drives the screens through it. A scan of the front-end
 * world makes screens for its markers and pushes them on the mode stack. Starting a screen gives
 * it polling, opacity and a place near the top of the stack; closing calls its Stop and marks the
 * record, and Update finishes the job through StopPanel, which also unlocks and informs a child's
 * parent. The stack's action queue is limited, so CanMove is asked before a move. Settings blocks
 * belong to the records and outlast a stop.
 */
#include "FrontEnd/CFrontEnd_Manager.h"

#include <cstring>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CComponent_LevelSelect.h"
#include "FrontEnd/CComponent_SplashScreen.h"
#include "FrontEnd/CComponent_TradeShowScreen.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_QuickMenu.h"
#include "FrontEnd/CComponent_Shop.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "FrontEnd/CComponent_Timeline.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_Museum.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr unsigned short FRONTEND_SETTINGS_ALLOC = BHEAP_KIND_MALLOC | BMODULE_USER;   // 0x2001
constexpr uint32_t SCREEN_POLL_STARTED = 0x40000000;
constexpr uint32_t SCREEN_POLL_RENDER = 0x10000000;
// The started and render bits together, 0x40000000 | 0x10000000, so that a stop clears both.
constexpr uint32_t SCREEN_POLL_STOPPED = 0x50000000;
constexpr uint32_t SCREEN_OPAQUE = 0xD0000000;
// The focus types whose behaviour a start and a stop change: input, update and render.
constexpr int SCREEN_FOCUS_TYPES[] = {FMODEFOCUS_INPUT, FMODEFOCUS_UPDATE, FMODEFOCUS_RENDER};

void SetScreenBehaviour(CFrontEnd_Component* screen, EFModeBehaviour behaviour)
{
    for (int type : SCREEN_FOCUS_TYPES)
        screen->fBehaviour[type] = behaviour;
}

void MoveOnStack(EFModeStackMoveType type, CFMode* mode) { feModeStack->MoveMode(type, mode, nullptr); }

// The screen class of the number, made on the marker; null for 4 and 15.
CFrontEnd_Component* MakeScreen(int n, CFWorldNode* root)
{
    // The hook is asked first and may answer for a number the switch does not know; when it
    // returns null the switch decides.
    if (CFrontEnd_Manager::ms_pMakeTestScreen)
        if (CFrontEnd_Component* screen = CFrontEnd_Manager::ms_pMakeTestScreen(n, root))
            return screen;
    switch (n) {
    case FRONTEND_TEST: return new ("File", 0, BALLOC_GAME) CComponent_Test(root);
    case FRONTEND_SPLASH: return new ("File", 0, BALLOC_GAME) CComponent_SplashScreen(root);
    case FRONTEND_MAINMENU: return new ("File", 0, BALLOC_GAME) CComponent_MainMenu(root);
    case FRONTEND_MUSEUM: return new ("File", 0, BALLOC_GAME) CComponent_Museum(root);
    case FRONTEND_STATUS: return new ("File", 0, BALLOC_GAME) CComponent_Zovudezorez(root);
    case FRONTEND_QUICKMENU: return new ("File", 0, BALLOC_GAME) CComponent_QuickMenu(root);
    case FRONTEND_SHOP: return new ("File", 0, BALLOC_GAME) CComponent_Shop(root);
    case FRONTEND_CONFIRM: return new ("File", 0, BALLOC_GAME) CComponent_Confirm(root);
    case FRONTEND_HUD: return new ("File", 0, BALLOC_GAME) CComponent_Hud(root);
    case FRONTEND_LOADSAVE: return new ("File", 0, BALLOC_GAME) CComponent_LoadSave(root);
    case FRONTEND_GAMEOPTIONS: return new ("File", 0, BALLOC_GAME) CComponent_GameOptions(root);
    case FRONTEND_TRADESHOW: return new ("File", 0, BALLOC_GAME) CComponent_TradeShowScreen(root);
    case FRONTEND_COLLECTORCARDS: return new ("File", 0, BALLOC_GAME) CComponent_CollectorsCards(root);
    case FRONTEND_LEVELSELECT: return new ("File", 0, BALLOC_GAME) CComponent_LevelSelect(root);
    case FRONTEND_TIMELINE: return new ("File", 0, BALLOC_GAME) CComponent_Timeline(root);
    default: return nullptr;
    }
}

// Guards m_records, and also tells a parent from no parent: FRONTEND_NONE has to lie outside 0 to
// FRONTEND_COMPONENTS - 1.
bool InRange(int n) { return n >= 0 && n < FRONTEND_COMPONENTS; }

}   // namespace

CFrontEnd_Component* (*CFrontEnd_Manager::ms_pMakeTestScreen)(int, CFWorldNode*) = nullptr;

CFrontEnd_Manager::CFrontEnd_Manager(CGameMode_FrontEndWorld* world) : m_pFrontEndWorld(world)
{
    for (CFWorldNodeOverlay*& mesh : m_objectBankMeshes)
        mesh = nullptr;
    for (SComponentRecord& record : m_records)
        record = SComponentRecord{0, 0, 0, 0, nullptr, nullptr, nullptr, FRONTEND_NONE};
}

CFrontEnd_Manager::~CFrontEnd_Manager() { UnloadPanels(); }

// True while the stack can queue one more action. It is asked again before the second of two
// moves, because the first may have taken the last place.
bool CFrontEnd_Manager::CanMove() { return feModeStack && feModeStack->fActionCount < FMODESTACK_MAX_ACTIONS; }

SComponentRecord* CFrontEnd_Manager::Existing(int n)
{
    return InRange(n) && m_records[n].component ? &m_records[n] : nullptr;
}

void CFrontEnd_Manager::SetAssociatedWorld(CGameMode_FrontEndWorld* world)
{
    // Fixup scans this world and returns at once without one, so it has to be set before
    // LoadPanels.
    m_pFrontEndWorld = world;
    m_pMultiEndLeft = world ? CGameMode_FrontEndWorld::GetTextureOverlay("MultiEnd_Left") : nullptr;
    m_pMultiEndRight = world ? CGameMode_FrontEndWorld::GetTextureOverlay("MultiEnd_Right") : nullptr;
}

void CFrontEnd_Manager::LoadPanels(bool boot)
{
    for (SComponentRecord& record : m_records) {
        record.active = record.closing = 0;
        // Fixup takes a root node already set as the sign of a second marker, so old ones must be
        // cleared.
        record.rootNode = nullptr;
        // Dropped, not freed: the blocks must have gone through ResetSettings before, as
        // UnloadPanels does.
        record.settings = nullptr;
        record.component = nullptr;
        record.settingsEmpty = 1;
    }
    for (CFWorldNodeOverlay*& mesh : m_objectBankMeshes)
        mesh = nullptr;
    Fixup(boot);
}

// Over the associated world's sectors in order, their top-level nodes with a class:
// screen markers make their screens (a second marker of one number ends the
// scan, leaving the world's flags as they are), the object bank is filed and
// taken out of the passes; last the world is updated and rendered over what
// is below it.
void CFrontEnd_Manager::Fixup(bool)
{
    CGameMode_FrontEndWorld* world = m_pFrontEndWorld;
    if (!world)
        return;
    for (int s = 0; s < world->fSectorCount; ++s) {
        CFWorldNode* first = world->fSectors[s]->fFirstNode;
        CFWorldNode* node = first;
        while (node) {
            const int32_t id = FrontEndClassOf(node);
            if (id == FRONTENDCLASS_COMPONENT) {
                const int n = static_cast<CECFrontEnd_Component*>(node->fEntityClass)->fValue1;
                if (InRange(n)) {
                    if (m_records[n].rootNode)
                        return;
                    // AddComponent refuses a record without a root node, so this comes first.
                    m_records[n].rootNode = node;
                    AddComponent(EPSEFrontEnd_ComponentEnumerations(n));
                }
            } else if (id == FRONTENDCLASS_PANEL && node->fNameCRC == FRONTEND_OBJECTBANK_CRC) {
                m_pObjectBank = node;
                SetUpObjectBank(node->fFirstChild);
                node->ShowNode(0);
                node->EnableNode(0);
                FrontEndSetPolled(node, false);
            }
            node = node->fNextSibling;
            if (node == first)
                break;
        }
    }
    world->SetFrontEndFlags();
}

// Only collectible meshes with a type of 0 to 31 are filed: the type is read
// where that class keeps it, which another class does not have.
void CFrontEnd_Manager::SetUpObjectBank(CFWorldNode* firstChild)
{
    CFWorldNode* child = firstChild;
    while (child) {
        // Read before the child is worked on, so the walk does not depend on what RemoveOverlay
        // does to it.
        CFWorldNode* next = child->fNextSibling;
        if (FrontEndClassOf(child) == FRONTENDCLASS_COLLECTIBLEMESH) {
            const int32_t type = static_cast<CECFrontEnd_CollectibleMesh*>(child->fEntityClass)->fValue1;
            auto* mesh = static_cast<CFWorldNodeOverlay*>(child);
            if (type >= 0 && type < FRONTEND_OBJECTBANK_SLOTS) {
                m_objectBankMeshes[type] = mesh;
                if (mesh->fOwningSet)
                    mesh->fOwningSet->RemoveOverlay(mesh);
            }
        }
        child = next;
        if (child == firstChild)
            break;
    }
}

CFWorldNodeOverlay* CFrontEnd_Manager::GetMeshFromObjectBank(int type) const
{
    return type >= 0 && type < FRONTEND_OBJECTBANK_SLOTS ? m_objectBankMeshes[type] : nullptr;
}

void CFrontEnd_Manager::AddComponent(EPSEFrontEnd_ComponentEnumerations n)
{
    if (!InRange(n) || !feModeStack)
        return;
    SComponentRecord& record = m_records[n];
    if (!record.rootNode || record.active)
        return;
    CFrontEnd_Component* screen = MakeScreen(n, record.rootNode);
    if (!screen)
        return;
    // A push the full stack refuses leaves the screen ours: it goes again.
    if (!feModeStack->Push(screen, nullptr)) {
        screen->Release();
        return;
    }
    // Filled in before StopPanel, which finds the screen through Existing. With shutdown 0 and no
    // parent, that call sends the screen to the bottom of the stack if there is room, and informs
    // no other screen.
    record.active = record.closing = record.shutdown = 0;
    record.component = screen;
    record.parent = FRONTEND_NONE;
    if (n != FRONTEND_TEST && n != FRONTEND_TIMELINE)
        StopPanel(n, false);
}

void CFrontEnd_Manager::StartPanel(int n)
{
    SComponentRecord* record = Existing(n);
    if (!record)
        return;
    CFrontEnd_Component* screen = record->component;
    CMode_Game* game = CMode_Game::Get();
    // The HUD may start behind the loading screen; starting another screen ends it.
    if (n != FRONTEND_HUD && game && game->m_pLoadingScreen)
        game->m_pLoadingScreen->Stop();
    screen->SetPollFlags(SCREEN_POLL_STARTED, SCREEN_POLL_STARTED | SCREEN_POLL_RENDER);
    screen->SetOpaqueFlags(SCREEN_OPAQUE, SCREEN_OPAQUE);
    SetScreenBehaviour(screen, FMODEBEHAVIOUR_ALWAYS);
    // The world is moved after the screen so that it ends above it. A full queue drops the moves,
    // but the screen starts all the same.
    if (CanMove()) {
        MoveOnStack(FMODEMOVE_TOP, screen);
        if (CanMove() && m_pFrontEndWorld)
            MoveOnStack(FMODEMOVE_TOP, m_pFrontEndWorld);
    }
    // Start runs before the record changes, so within it IsActive does not yet report this start.
    screen->Start();
    record->active = 1;
    record->parent = FRONTEND_NONE;
    if (CControllers* controllers = CControllers::ms_pControllers) {
        // Keeps a button still held from the screen before from counting as a new press here.
        controllers->m_controller.ForceDebounce();
        // Auto repeat stays on when a child returns to its parent; StopPanel turns it off for a
        // screen without one.
        controllers->SetAutoRepeat(1);
    }
}

// A child that does not exist is not started: it would never stop, and
// its parent would stay locked for good.
void CFrontEnd_Manager::StartPanelAsChild(int n, int parent)
{
    if (!Existing(n))
        return;
    StartPanel(n);
    m_records[n].shutdown = 0;
    if (!InRange(parent))
        return;
    // Set after StartPanel, which resets the parent to FRONTEND_NONE.
    m_records[n].parent = parent;
    if (SComponentRecord* above = Existing(parent)) {
        above->shutdown = 0;
        above->component->UpdateHintPanel();
        above->component->LockComponent(true);
    }
}

void CFrontEnd_Manager::ClosePanel(int n)
{
    if (!InRange(n))
        return;
    SComponentRecord& record = m_records[n];
    // Marks the record for Update, which then calls StopPanel; the screen keeps its started flags
    // until that happens. Update acts only on a record with a settings block, which Pushed asks
    // the manager to allocate.
    record.closing = 1;
    if (record.component)
        record.component->Stop();
    const CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    // The moves go from the lowest upward: level, front-end world, then an active HUD, so that the
    // HUD ends on top. With a loaded level and a full queue none is made.
    if (level && level->m_loaded == 1) {
        if (!CanMove())
            return;
        if (!record.shutdown)
            MoveOnStack(FMODEMOVE_TOP, level);
    }
    if (CanMove() && !record.shutdown && m_pFrontEndWorld)
        MoveOnStack(FMODEMOVE_TOP, m_pFrontEndWorld);
    const SComponentRecord& hud = m_records[FRONTEND_HUD];
    if (hud.component && hud.active && CanMove() && !record.shutdown)
        MoveOnStack(FMODEMOVE_TOP, hud.component);
}

void CFrontEnd_Manager::Update()
{
    // The number passed on is the screen's own, so m_componentId must equal its place in
    // m_records. StopPanel clears closing, so a close is finished once.
    for (SComponentRecord& record : m_records)
        if (record.settings && record.closing && record.component)
            StopPanel(record.component->GetID(), false);
}

void CFrontEnd_Manager::StopPanel(int n, bool keepStack)
{
    SComponentRecord* record = Existing(n);
    if (!record)
        return;
    CFrontEnd_Component* screen = record->component;
    screen->SetPollFlags(0, SCREEN_POLL_STOPPED);
    screen->SetOpaqueFlags(0, SCREEN_OPAQUE);
    SetScreenBehaviour(screen, FMODEBEHAVIOUR_NEVER);
    // At shutdown or unloading the stack and the parent are left alone; the screen's flags are
    // still cleared.
    const bool frozen = keepStack || record->shutdown;
    if (!frozen && CanMove())
        MoveOnStack(FMODEMOVE_BOTTOM, screen);
    record->closing = record->active = 0;
    if (frozen)
        return;
    // Three cases: without a parent number the screen stood by itself, and auto repeat goes off; a
    // number whose screen is gone ends here; an existing parent is unlocked and told.
    SComponentRecord* parent = Existing(record->parent);
    if (!InRange(record->parent)) {
        if (CControllers::ms_pControllers)
            CControllers::ms_pControllers->SetAutoRepeat(0);
        return;
    }
    if (!parent)
        return;
    parent->component->LockComponent(false);
    // Cleared before PostChildUpdate, so that a parent which starts the same child again there
    // keeps the new link.
    record->parent = FRONTEND_NONE;
    parent->component->PostChildUpdate(n);
    if (!CanMove())
        return;
    MoveOnStack(FMODEMOVE_UP, parent->component);
    if (CanMove() && m_pFrontEndWorld)
        MoveOnStack(FMODEMOVE_TOP, m_pFrontEndWorld);
}

void CFrontEnd_Manager::ResetPanel(int n)
{
    SComponentRecord* record = Existing(n);
    if (!record)
        return;
    // Unlike StopPanel, this informs the parent even when shutdown is set, and moves nothing on
    // the stack.
    if (SComponentRecord* parent = Existing(record->parent)) {
        parent->component->LockComponent(false);
        parent->component->PostChildUpdate(n);
    }
    record->parent = FRONTEND_NONE;
    record->closing = record->active = 0;
    record->component->SetPollFlags(0, SCREEN_POLL_STOPPED);
    record->component->SetOpaqueFlags(0, SCREEN_OPAQUE);
}

void CFrontEnd_Manager::UnloadPanels()
{
    for (int n = 0; n < FRONTEND_COMPONENTS; ++n) {
        CFrontEnd_Component* screen = m_records[n].component;
        if (!screen)
            continue;
        // The order matters: Stop may save settings and needs the panels, StopPanel with true
        // leaves stack and parent alone, CleanUp then drops the node pointers, and the mode leaves
        // the stack last.
        screen->Stop();
        StopPanel(n, true);
        screen->CleanUp();
        if (feModeStack)
            feModeStack->ExtractMode(screen, nullptr);
        m_records[n].component = nullptr;
    }
    ResetSettings();
}

bool CFrontEnd_Manager::IsActive(int n) const { return InRange(n) && m_records[n].active; }

CFrontEnd_Component* CFrontEnd_Manager::GetComponent(int n) const
{
    return InRange(n) ? m_records[n].component : nullptr;
}

int CFrontEnd_Manager::GetComponentParent(int n) const
{
    return InRange(n) && m_records[n].component ? m_records[n].parent : FRONTEND_NONE;
}

void CFrontEnd_Manager::SetToTop(int n)
{
    const SComponentRecord* record = Existing(n);
    if (record && CanMove() && !record->shutdown)
        MoveOnStack(FMODEMOVE_TOP, record->component);
}

void CFrontEnd_Manager::RemoveComponent(int n)
{
    if (InRange(n))
        m_records[n].active = 0;
}

void CFrontEnd_Manager::ForgetComponent(const CFrontEnd_Component* screen)
{
    // Called from the screen's destructor, so the pointer is compared and not followed. The
    // settings block stays for ResetSettings.
    for (SComponentRecord& record : m_records)
        if (record.component == screen) {
            record.component = nullptr;
            record.active = record.closing = 0;
        }
}

void CFrontEnd_Manager::AllocSettingsMemory(int n)
{
    SComponentRecord* record = Existing(n);
    // A block already there is kept with its contents, so a second call does not lose saved
    // settings.
    if (!record || record->settings)
        return;
    // The size is fixed here, so the panels must be in place by now; SaveSettings is given no
    // length to check against.
    const int size = record->component->GetSaveSize();
    record->settings = static_cast<uint8_t*>(bkHeapAlloc(unsigned(size), "File", 0, FRONTEND_SETTINGS_ALLOC));
    record->settingsEmpty = 1;
}

void CFrontEnd_Manager::SaveSettings(int n)
{
    SComponentRecord* record = Existing(n);
    if (!record || !record->settings)
        return;
    record->component->SaveSettings(record->settings);
    record->settingsEmpty = 0;
}

int CFrontEnd_Manager::LoadSettings(int n)
{
    SComponentRecord* record = Existing(n);
    // A block that was never written holds nothing to load; 0 tells the caller that nothing was
    // restored.
    if (!record || !record->settings || record->settingsEmpty)
        return 0;
    record->component->LoadSettings(record->settings);
    return 1;
}

void CFrontEnd_Manager::ResetSettings()
{
    for (SComponentRecord& record : m_records) {
        if (record.settings)
            bkHeapFree(record.settings);
        record.settings = nullptr;
        record.settingsEmpty = 1;
    }
}

void CFrontEnd_Manager::ResetAllPanels()
{
    for (SComponentRecord& record : m_records)
        if (record.component)
            record.component->LockComponent(false);
}

void CFrontEnd_Manager::SetShutdownOnAllPanels()
{
    // From here on StopPanel, ClosePanel and SetToTop make no stack moves for these screens.
    // StartPanel does not lift this; AddComponent and StartPanelAsChild do.
    for (SComponentRecord& record : m_records)
        if (record.component)
            record.shutdown = 1;
}

void CFrontEnd_Manager::SetStringTable(CFStringTableResource* table)
{
    // The cast holds because MakeScreen makes this class for FRONTEND_STATUS; a test hook that
    // answers for that number must return the same class.
    if (auto* pause = static_cast<CComponent_Zovudezorez*>(GetComponent(FRONTEND_STATUS)))
        pause->SetStringTable(table);
}
