// The pause device: placing, animations, sound and questions.
#include "FrontEnd/FrontEndDevice.h"

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/FrontEndHints.h"
#include "MiniGames/CMazeManager.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// Where the device stands before its camera, its box and scale, and its camera's field of view.
constexpr float DEVICE_CAMERA[4] = {0.0f, 30.0f, -80.0f, 1.0f};   // the inverse of a move by (0, -30, 80)
constexpr float DEVICE_WIDTH = 640.0f;
constexpr float DEVICE_HEIGHT = 480.0f;
constexpr float DEVICE_SCALE = 0.3f;
constexpr float DEVICE_FOV = 35.0f;
// The device's animations blend in over 0.12 seconds at full speed.
constexpr float DEVICE_BLEND = 0.12f;
constexpr float DEVICE_SPEED = 1.0f;
constexpr uint32_t CAMERA_TOP_BIT = 0x80000000u;

// Null outside game mode or before a level world exists. Both callers test the result, so flagging
// and releasing then do nothing.
CFCamera* LevelCamera()
{
    CMode_Game* game = CMode_Game::Get();
    return game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCurrentCamera() : nullptr;
}

// The cast is unchecked: the callers pass just the title and message slots, and those widgets must
// be string overlays. The slot itself isn't range-checked against the seven hint widgets.
CFWorldNodeStringOverlay* HintText(CFrontEnd_Component* screen, int slot)
{
    return screen ? static_cast<CFWorldNodeStringOverlay*>(screen->m_hintWidgets[slot]) : nullptr;
}

CFStringTableResource* TitleTable(CFrontEnd_Component* screen)
{
    CFWorldNodeStringOverlay* title = HintText(screen, FRONTENDHINT_TITLESLOT);
    return title ? title->fStringTable : nullptr;
}

}   // namespace

// The level camera is flagged even when the device is null, so FrontEndReleaseLevelCamera pairs
// with this call in either case.
void FrontEndPlaceDevice(CFrontEnd_Mesh* device)
{
    if (device) {
        device->SetSize(DEVICE_WIDTH, DEVICE_HEIGHT);
        device->SetScale(DEVICE_SCALE);
        device->fFov = DEVICE_FOV;
        // The device's own field of view and its camera's are set to the same 35, the camera's at
        // once instead of gliding there. A device without a camera still gets its size, scale and
        // position.
        if (device->fCamera) {
            device->fCamera->SetFov(DEVICE_FOV, 0.0f, FCHANGE_ATONCE, 1.0f);
            device->fCamera->GetTransform()->SetPosition(DEVICE_CAMERA);
        }
        device->fCameraPlacedByOwner = 1;
        device->AlterToPosition(0.0f, 0.0f, 0.0f, 0, 0);
        device->SetVisible(true);
    }
    if (CFCamera* camera = LevelCamera())
        camera->fFlags |= CAMERA_TOP_BIT;
}

void FrontEndReleaseLevelCamera()
{
    // Just the top bit is cleared; the camera's other flags keep their values.
    if (CFCamera* camera = LevelCamera())
        camera->fFlags &= ~CAMERA_TOP_BIT;
}

void FrontEndPlayDevice(CFrontEnd_Mesh* device, const char* segment)
{
    // A null device, a null actor and an actor of a kind that doesn't animate all end as null
    // here, and nothing is played.
    auto* actor = device ? dynamic_cast<CFAnimatingActorResource*>(device->fActor) : nullptr;
    // The segment is named by the CRC of its string. It plays once rather than looping, so that a
    // screen waiting on FrontEndDeviceStill sees it end.
    if (actor)
        actor->PlayAnim(bkStringCRC(segment, 0), FANIMLOOP_ONCE, 0, DEVICE_BLEND, DEVICE_SPEED, 0.0f, nullptr);
}

bool FrontEndDeviceStill(const CFrontEnd_Mesh* device)
{
    // Tells that nothing is playing now, not that something has played: an idle device is still
    // before its first segment too, so start the segment before waiting on this.
    return !device || !device->fActor || !device->fActor->IsAnimPlaying();
}

// No count of pauses is kept here, and without a game nothing is touched, not even the audio
// manager, which is reached without one.
void FrontEndPauseGameSound(bool pause)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    // Both the flag and the manager are needed: a maze level without its manager takes the other
    // branch and pauses the ordinary sound.
    if ((game->m_gameFlags & GAMEFLAG_MAZE3D) && game->m_pMazeManager) {
        if (pause)
            game->m_pMazeManager->PauseMazeSound();
        else
            game->m_pMazeManager->UnpauseMazeSound();
    } else {
        if (CAudioManager* audio = CAudioManager::m_audioManager) {
            if (pause)
                audio->Pause();
            else
                audio->UnPause();
        }
        if (CConversationManager* conversations = game->m_pConversationManager) {
            // Conversations are paused by one bit alone, so their other flags survive a pause and
            // resume.
            if (pause)
                conversations->m_flags |= CONVERSATION_PAUSED;
            else
                conversations->m_flags &= ~uint32_t(CONVERSATION_PAUSED);
        }
        if (game->m_pSpeechManager) {
            if (pause)
                game->m_pSpeechManager->Pause();
            else
                game->m_pSpeechManager->Unpause();
        }
    }
    if (game->m_pMusicManager) {
        if (pause)
            game->m_pMusicManager->Pause();
        else
            game->m_pMusicManager->Unpause();
    }
}

CComponent_Confirm* FrontEndConfirmScreen()
{
    CMode_Game* game = CMode_Game::Get();
    CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr;
    return manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr;
}

void FrontEndSetTitle(CFrontEnd_Component* screen, int entry)
{
    CFWorldNodeStringOverlay* title = HintText(screen, FRONTENDHINT_TITLESLOT);
    // Without a string table the title keeps the text it had.
    if (title && title->fStringTable)
        title->SetString(title->fStringTable->FindStringByIndex(entry));
}

// A literal 0 picks this overload, being an exact match for int, while nullptr picks the one by
// key.
const char16_t* FrontEndTitleText(CFrontEnd_Component* screen, int entry)
{
    CFStringTableResource* table = TitleTable(screen);
    return table ? table->FindStringByIndex(entry) : nullptr;
}

const char16_t* FrontEndTitleText(CFrontEnd_Component* screen, const char* key)
{
    CFStringTableResource* table = TitleTable(screen);
    // The key finds a table entry first and the text is taken from it, so an unknown key must be
    // caught here before the entry is read.
    _TBStringTableString* entry = table ? table->FindStringTableEntry(key, 0) : nullptr;
    return entry ? entry->text : nullptr;
}

void FrontEndAsk(CFrontEnd_Component* screen, const char16_t* question)
{
    CMode_Game* game = CMode_Game::Get();
    // The confirm screen is started before it is looked up and given its question. A null screen
    // starts it as the child of FRONTEND_NONE.
    if (CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr)
        manager->StartPanelAsChild(FRONTEND_CONFIRM, screen ? screen->GetID() : FRONTEND_NONE);
    if (CComponent_Confirm* confirm = FrontEndConfirmScreen())
        confirm->SetQuestionString(question);
    CFWorldNodeStringOverlay* message = HintText(screen, FRONTENDHINT_MESSAGESLOT);
    // A null question, which FrontEndTitleText can return, leaves the message's text as it was.
    if (message && question)
        message->SetString(question);
}
