// The overlay mode.
#include "Framework/Modes/CMode_Overlays.h"

#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Overlays/COverlaySet.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"

// Holds the overlay manager, main font, string table and glyphs in statics, so other code such as
// the movie player reaches them without a mode pointer. The constructor asks for the package
// first, then registers the clients and makes the manager; the destructor undoes this and leaves
// every pointer null. Readers must therefore test for null, as the per-frame methods here do.
// Since the statics are shared, two of these modes alive at once would overwrite each other's
// pointers.
COverlayManager* CMode_Overlays::m_pOverlayManager;
CFResource* CMode_Overlays::m_pMainFont;
CFStringTableResource* CMode_Overlays::m_pStringTable;
CFTextureResource* CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_TEXTURES];
const char* const CMode_Overlays::s_pResidentPackageName = "resident";

namespace {

constexpr const char* OVERLAYS_FONT = "masterfont.ttf";
constexpr const char* OVERLAYS_STRINGS = "strings\\masterstrings.str";
constexpr const char* OVERLAYS_BUTTON_A_NAME = "glyphs\\gamecube\\button_a.bmp";
constexpr int8_t OVERLAYS_UPDATE_ORDER = 0;
constexpr int8_t OVERLAYS_RENDER_ORDER = 70;
constexpr EFResourceClientType OVERLAYS_FONTCLIENT = EFResourceClientType(BRESOURCETYPE_FONT);

// The package request and the clients all start from the same name, so the CRC the clients carry
// matches the package that holds their files.
unsigned int ResidentCRC() { return bkStringCRC(CMode_Overlays::s_pResidentPackageName, 0); }

}   // namespace

CMode_Overlays::CMode_Overlays() : CFMode("CMode_Overlays")
{
    fPhaseOrder[FMODEFOCUS_UPDATE] = OVERLAYS_UPDATE_ORDER;
    fPhaseOrder[FMODEFOCUS_RENDER] = OVERLAYS_RENDER_ORDER;
    for (int phase : {FMODEFOCUS_INPUT, FMODEFOCUS_UPDATE, FMODEFOCUS_RENDER})
        fBehaviour[phase] = FMODEBEHAVIOUR_ALWAYS;
    SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_RENDER), 0xFFFFFFFF);
    if (fePackageHandler) {
        if (CFPackage* resident = fePackageHandler->SetPackagePriority(s_pResidentPackageName,
                                                                        FPACKAGEPRIORITY_TOP, this, 0)) {
            resident->fSetFlag(FPACKAGE_PERSISTENT, 1);
            resident->SetTemporary(1);
        }
    }
    AddStandardButtonTextures();
    // The pointer kept is the one registration returns, which need not be the object just
    // allocated.
    m_pMainFont = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFResource(ResidentCRC(), OVERLAYS_FONT, OVERLAYS_FONTCLIENT),
                           this);
    m_pStringTable = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFStringTableResource(ResidentCRC(), OVERLAYS_STRINGS),
                              this);
    m_pOverlayManager = new ("File", 0, BALLOC_GAME) COverlayManager;
    COverlay::SetOverlayScaleFromDisplayProperties();
}

CMode_Overlays::~CMode_Overlays()
{
    // Takes back the top priority the constructor asked for, under the same name and mode.
    if (fePackageHandler)
        fePackageHandler->SetPackagePriority(s_pResidentPackageName, FPACKAGEPRIORITY_NONE, this, 0);
    // The root game mode keeps its fade set when this mode goes first (after the credits).
    if (CMode_Game* game = CMode_Game::Get())
        game->OverlayManagerClosing();
    // The manager and the sets still in it go while the font, strings and glyphs are still
    // registered.
    delete m_pOverlayManager;
    m_pOverlayManager = nullptr;
    ReleaseGameClient(m_pStringTable);
    ReleaseGameClient(m_pMainFont);
    // Covers all 23 slots; the 22 that were never filled are null and are skipped.
    for (CFTextureResource*& texture : m_pTextures)
        ReleaseGameClient(texture);
}

void CMode_Overlays::AddStandardButtonTextures()
{
    // The table is static, so it is cleared before slot 3 is filled.
    for (CFTextureResource*& texture : m_pTextures)
        texture = nullptr;
    m_pTextures[OVERLAYS_BUTTON_A] =
        RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(ResidentCRC(), OVERLAYS_BUTTON_A_NAME), this);
}

void CMode_Overlays::Update()
{
    if (m_pOverlayManager)
        m_pOverlayManager->Update();
}

void CMode_Overlays::Render()
{
    if (m_pOverlayManager)
        m_pOverlayManager->Draw();
    // After the credits this mode may outlive the root game mode.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pLoadingScreen)
        game->m_pLoadingScreen->Render();
}

CFFactoryClass* ClassFactory_CMode_Overlays() { return new ("File", 0, BALLOC_GAME) CMode_Overlays; }
