// The cutscene player: registration, start, stop and the frame's states.
#include "Dialogue/CCutsceneManager.h"

#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudItem.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "Framework/Player/CControllers.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bInput/bInput.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Plays one cutscene at a time from a table of registered locators. Start picks the record, and
// Update then moves the state on at most once a frame, each step waiting for loads, fades,
// animations or speech. Members are reached by walking the current locator's children, so the
// locator and record are kept until the last animation package has gone. StopNow is the single way
// into the stopped state, and the steps after it bring back room visibility, the gameplay camera
// and the player.
constexpr const char* CUTSCENE_OVERLAYSET = "Cutscene";
constexpr const char* CUTSCENE_CAMERA_NODE = "CutsceneCamera";
constexpr float CUTSCENE_BAR_HEIGHT = 60.0f;
constexpr float CUTSCENE_SCREEN_WIDTH = 640.0f;
constexpr float CUTSCENE_SCREEN_HALFHEIGHT = 240.0f;
constexpr uint32_t CUTSCENE_BAR_FLAGS = 0x01000000;
constexpr float CUTSCENE_FOV = 35.0f;
constexpr float CUTSCENE_FADE = 0.5f;
constexpr float CUTSCENE_FADEUP = 2.0f;
constexpr float CUTSCENE_SPEECH_FADE = 1.0f;
constexpr float CUTSCENE_PUSH_GAIN = 0.6f;
constexpr int CUTSCENE_FADESTATE_FINISHED = 7;
constexpr int CUTSCENE_GAMESTATE_PLAY = 17;
constexpr int CUTSCENE_WHITE = 7;   // faded out to white when stopped in play
constexpr int CUTSCENE_REATTACHING = 4;
constexpr uint32_t CUTSCENE_REATTACHED_NODE = 0xB16BF35D;
constexpr uint32_t CUTSCENE_REATTACH_PARENT = 0x86D41BAD;
constexpr uint32_t CUTSCENE_RENDER_PASSES = 0x3C000000;   // the four render passes' polling flags
constexpr uint32_t CUTSCENE_WORLD_FLAGS = FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS;
constexpr uint32_t CUTSCENE_CAMERA_SETSFOV = FCAMERA_SETSFOV;
constexpr EFPackagePriority CUTSCENE_PACKAGE_NEEDED = EFPackagePriority(4);
constexpr EFPackagePriority CUTSCENE_PACKAGE_DONE = EFPackagePriority(0);

CMode_Game* Game() { return CMode_Game::Get(); }

CMusicManager* Music()
{
    CMode_Game* game = Game();
    return game ? game->m_pMusicManager : nullptr;
}

// The member's animation package, when it takes its animations from one.
CFResourceClient* OwnAnimationPackage(const CFWorldNode* member)
{
    const CECCutsceneMember* settings = CCutsceneManager::MemberClass(member);
    // A set byte with no client still gives null, and UpdateLoading then waits for the member's
    // sector instead.
    return settings && settings->fMemberByte ? settings->fActor.client : nullptr;
}

bool IsHero(CFWorldNode* node)
{
    CFEntityClass* entityClass = node ? node->fEntityClass : nullptr;
    return entityClass &&
           (entityClass->fId == FENTITYCLASSID_GULPO || entityClass->HasParentClass(FENTITYCLASSID_GULPO));
}

}   // namespace

CCutsceneManager::CCutsceneManager()
    : m_speechCRC(0), m_pSpeechStream(nullptr), m_lastStreamTime(0.0f), m_pLocatorSector(nullptr),
      m_pLocator(nullptr), m_pCutsceneCamera(nullptr), m_barHeight(CUTSCENE_BAR_HEIGHT), m_pStringTable(nullptr),
      m_pSubtitleEntry(nullptr), m_remainingText(), m_shownText(), m_speakerColour{1.0f, 1.0f, 1.0f},
      m_pLiteController(nullptr), m_pLiteCameraObject(nullptr), m_liteCounters(), m_liteCameraCounter(0), m_cuts(),
      m_cutCount(0), m_savedHeroOrientation{0.0f, 0.0f, 0.0f, 1.0f}
{
    Init();
    m_memberCount = 0;
    m_pOverlaySet = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, CUTSCENE_OVERLAYSET, 0);
    if (CMode_Overlays::m_pOverlayManager)
        CMode_Overlays::m_pOverlayManager->AddOverlaySet(m_pOverlaySet, 1);
    // Black, clear, and just off the top and the bottom of the screen.
    const float off = CUTSCENE_SCREEN_HALFHEIGHT + m_barHeight * 0.5f;
    // With a bar height of 60, off is 240 + 30 = 270, so the top bar spans 240 to 300 and its
    // lower edge meets the screen's upper edge; the bottom bar mirrors it at -270.
    m_pTopBar = new ("File", 0, BALLOC_GAME) CTextureOverlay(0.0f, off, CUTSCENE_SCREEN_WIDTH, m_barHeight, nullptr,
                                                             0.0f, 0.0f, 0.0f, 0.0f, CUTSCENE_BAR_FLAGS, 0);
    m_pBottomBar = new ("File", 0, BALLOC_GAME) CTextureOverlay(0.0f, -off, CUTSCENE_SCREEN_WIDTH, m_barHeight, nullptr,
                                                                0.0f, 0.0f, 0.0f, 0.0f, CUTSCENE_BAR_FLAGS, 0);
    m_pOverlaySet->AddOverlay(m_pTopBar, 1);
    m_pOverlaySet->AddOverlay(m_pBottomBar, 1);
}

CCutsceneManager::~CCutsceneManager() { delete m_pOverlaySet; }

void CCutsceneManager::Init()
{
    m_currentID = CUTSCENE_NONE;
    m_memberCount = 0;
    m_state = CUTSCENESTATE_IDLE;
    m_registeredCount = 0;
    m_currentRecord = -1;
    for (sCutsceneInfo& record : m_cutscenes) {
        record.m_pLocator = nullptr;
        record.m_speechFile[0] = '\0';
    }
    m_segmentFinished = 0;
    m_pCameraBoxNode = nullptr;
}

void CCutsceneManager::Reset()
{
    Init();
    // Update goes back to the state machine once this is null. The camera pointer must go as well,
    // since FindCutsceneCamera searches again only while it is null.
    m_pLiteController = nullptr;
    m_pCutsceneCamera = nullptr;
    m_pLocator = nullptr;
    m_pLocatorSector = nullptr;
}

void CCutsceneManager::Add(CCutsceneLocator* locator)
{
    if (!locator || m_registeredCount >= CUTSCENE_RECORDS)
        return;
    // Remove leaves gaps, so the count cannot serve as the next index: with records 0 to 4 full
    // and 1 freed, the count is 4 but the next locator goes into record 1.
    for (sCutsceneInfo& record : m_cutscenes) {
        if (record.m_pLocator)
            continue;
        record.m_pLocator = locator;
        ChooseSpeechFile(&record, locator->GetID());
        m_registeredCount++;
        return;
    }
}

void CCutsceneManager::Remove(CCutsceneLocator* locator)
{
    for (sCutsceneInfo& record : m_cutscenes) {
        // Free records hold null too, so a null argument is turned away here; it would match each
        // of them and drive the count down.
        if (!locator || record.m_pLocator != locator)
            continue;
        record.m_pLocator = nullptr;
        record.m_speechFile[0] = '\0';
        m_registeredCount--;
    }
    // A running cutscene of it goes on without members.
    if (m_pLocator == locator)
        m_pLocator = nullptr;
}

int CCutsceneManager::FindCutsceneByID(int id) const
{
    // Runs over all the records, not just the registered count, because a freed record may lie
    // before a used one. Of two locators with one id, the lower record wins.
    for (int i = 0; i < CUTSCENE_RECORDS; i++)
        if (m_cutscenes[i].m_pLocator && m_cutscenes[i].m_pLocator->GetID() == id)
            return i;
    return -1;
}

void CCutsceneManager::FindCutsceneCamera()
{
    if (m_pCutsceneCamera)
        return;
    CGameMode_World* world = CGameMode_World::Current();
    m_pCutsceneCamera =
        world ? dynamic_cast<CCutsceneCamera*>(world->FindNode(CUTSCENE_CAMERA_NODE, nullptr, 1)) : nullptr;
}

void CCutsceneManager::Start(int id)
{
    // An id that no registered locator carries leaves everything as it is.
    const int record = FindCutsceneByID(id);
    if (record < 0)
        return;
    FindCutsceneCamera();
    m_pOverlaySet->m_flags = OVERLAYSET_SHOWN;
    // Only a cutscene that waits for its speech or is playing refuses a new start. From any other
    // state the new id takes over and the machine goes back to loading.
    if (m_state == CUTSCENESTATE_STARTING || m_state == CUTSCENESTATE_PLAYING)
        return;
    CMode_Game* game = Game();
    if (game && game->m_fadeState != CUTSCENE_FADESTATE_FINISHED)
        game->FadeDown(CUTSCENE_FADE, 0, 0, 0);
    // Idle is the one state in which the record is -1; setting it before the state changes lets
    // the later steps index m_cutscenes without a test.
    m_currentRecord = record;
    m_currentID = id;
    m_pLocator = m_cutscenes[record].m_pLocator;
    m_pLocatorSector = m_pLocator->fSector;
    m_pStringTable = m_pLocator->GetStringTable();
    if (game && game->m_pHud)
        game->m_pHud->Deactivate(false, true);
    m_state = CUTSCENESTATE_LOADING;
    // Cleared in StopNow, when the closing fade begins, not when the machine is idle again.
    if (game)
        game->m_gameFlags |= GAMEFLAG_CUTSCENE;
}

void CCutsceneManager::Stop()
{
    // State 4 is turned away, which is why UpdateStarting calls StopNow itself. When the speech
    // fails to start, Update calls Stop while the state is still settling, so that call gets
    // through.
    if (m_state != CUTSCENESTATE_SETTLING && m_state != CUTSCENESTATE_PLAYING && m_state != CUTSCENESTATE_PLAYING2)
        return;
    StopNow();
}

void CCutsceneManager::StopNow()
{
    CMode_Game* game = Game();
    if (CMusicManager* music = Music())
        music->StopStream(CUTSCENE_SPEECH_FADE, m_speechCRC);
    EnableWidescreenBars(false);
    if (game && game->m_pHud)
        game->m_pHud->HideItem(HUDITEM_SUBTITLE);
    // The state and stream are set before the test for a game. The id, locator and record stay,
    // because the fade colour below and the members' exit still need them.
    m_state = CUTSCENESTATE_STOPPED;
    m_pSpeechStream = nullptr;
    if (!game)
        return;
    if (game->m_gameState == CUTSCENE_GAMESTATE_PLAY && m_currentID == CUTSCENE_WHITE)
        game->FadeDown(CUTSCENE_FADE, 255, 255, 255);
    else
        game->FadeDown(CUTSCENE_FADE, 0, 0, 0);
    game->m_gameFlags &= ~GAMEFLAG_CUTSCENE;
}

void CCutsceneManager::Update(float dt)
{
    // A light cutscene takes the whole frame; the state machine stands still until its controller
    // is cleared.
    if (m_pLiteController) {
        UpdateLite(dt);
        return;
    }
    CMode_Game* game = Game();
    const bool faded = game && game->FadeFinished();
    switch (m_state) {
    case CUTSCENESTATE_LOADING:
        UpdateLoading();
        break;
    case CUTSCENESTATE_FADING:
        if (!faded)
            break;
        SetWorldCameraFlags(false);
        EnableWidescreenBars(true);
        // Drops the nodes that an earlier run of this record left behind, before the members claim
        // their records.
        for (CFWorldNode*& node : m_cutscenes[m_currentRecord].m_memberNodes)
            node = nullptr;
        ForEachMember([this](CFWorldNode* member) { ProcessCutsceneMember(member, m_pLocator); });
        m_state = CUTSCENESTATE_SETTLING;
        break;
    case CUTSCENESTATE_SETTLING:
        if (!CheckAnimStatus(false) || !faded)
            break;
        StartSpeech();
        // No stream means no end of speech to wait for, so the cutscene goes through the stopped
        // states and its members still leave.
        if (!m_pSpeechStream)
            Stop();
        else
            m_state = CUTSCENESTATE_STARTING;
        break;
    case CUTSCENESTATE_STARTING:
        UpdateStarting();
        break;
    case CUTSCENESTATE_PLAYING:
        UpdatePlaying(dt);
        break;
    case CUTSCENESTATE_STOPPED:
        if (m_pCutsceneCamera)
            m_pCutsceneCamera->Update(dt);
        if (!faded)
            break;
        ForEachMember([this](CFWorldNode* member) { ClearAnimation(member); });
        m_state = CUTSCENESTATE_LEAVING;
        break;
    case CUTSCENESTATE_LEAVING:
        UpdateLeaving();
        break;
    case CUTSCENESTATE_FINISHED:
        UpdateFinished();
        break;
    default:
        break;
    }
}

void CCutsceneManager::UpdateLoading()
{
    CMode_Game* game = Game();
    // Assumes all is ready and lets any waiting member set the state back. The walk does not stop
    // at the first one, so with two packages missing both are requested in the same frame.
    m_state = CUTSCENESTATE_FADING;
    ForEachMember([this, game](CFWorldNode* member) {
        // A member with its own package waits for that package alone; one without waits for its
        // sector, and a null sector counts as not loaded. Children without a member class hold
        // nothing up.
        if (CFResourceClient* package = OwnAnimationPackage(member)) {
            if (!package->fIsLoaded()) {
                if (fePackageHandler)
                    fePackageHandler->SetPackagePriorityByCRC(package->fPackageCRC, CUTSCENE_PACKAGE_NEEDED, game, 1);
                m_state = CUTSCENESTATE_LOADING;
            }
        } else if (MemberClass(member) && (!member->fSector || !member->fSector->IsLoaded())) {
            m_state = CUTSCENESTATE_LOADING;
        }
    });
}

void CCutsceneManager::UpdateStarting()
{
    // Nothing below may run before the speech is ready, as the animations start here and would run
    // ahead of it.
    if (!CMusicManager::m_preseek)
        return;
    CMode_Game* game = Game();
    CFWorldNode* first = m_pLocator ? m_pLocator->fFirstChild : nullptr;
    // A cutscene without members has nothing to play: it stops once its
    // speech is ready, so that it ends as a stopped one does.
    if (!first) {
        StopNow();
        return;
    }
    CFWorldNode* firstMember = nullptr;
    ForEachMember([&firstMember](CFWorldNode* member) {
        if (!firstMember && MemberClass(member))
            firstMember = member;
    });
    // One play order serves all the members, taken from the first one's segments. It has to exist
    // before StartAnimation, which plays its first entry.
    GeneratePlayOrder(&m_cutscenes[m_currentRecord], MemberSegments(firstMember));
    ForEachMember([this](CFWorldNode* member) { StartAnimation(member, m_pLocator); });
    CCamera* camera = m_pCutsceneCamera ? m_pCutsceneCamera->m_pCamera : nullptr;
    if (camera) {
        camera->fFlags |= CUTSCENE_CAMERA_SETSFOV;
        camera->SetFov(CUTSCENE_FOV, -1.0f, FCHANGE_ATONCE, 1.0f);
        if (game && game->m_pCameraManager)
            game->m_pCameraManager->PushCamera(camera, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, CUTSCENE_PUSH_GAIN);
    }
    m_state = CUTSCENESTATE_PLAYING;
    m_pSubtitleEntry = nullptr;
    if (game && game->m_subtitlesEnabled && m_pLocator->m_stringID[0] && m_pStringTable) {
        m_pSubtitleEntry = m_pStringTable->FindStringTableEntry(m_pLocator->m_stringID, 0);
        if (m_pSubtitleEntry && m_pSubtitleEntry->text) {
            int i = 0;
            // Copies at most 255 characters and keeps the last place for the terminator: of a
            // 300-character text, indices 0 to 254 are filled and the zero goes to 255.
            for (; i < CUTSCENE_TEXT - 1 && m_pSubtitleEntry->text[i]; i++)
                m_remainingText[i] = m_pSubtitleEntry->text[i];
            m_remainingText[i] = u'\0';
        }
    }
    if (m_pLocator->m_deactivatePlayer)
        if (CPropCharacter* player = CCharacterManager::CurrentCharacter()) {
            player->DeactivateCharacter();
            // A value of 0 under the mask clears bits 26 to 29; UpdateLeaving passes the mask as
            // the value too and sets them again.
            player->SetPollingFlags(0, CUTSCENE_RENDER_PASSES);
        }
    if (m_currentID == CUTSCENE_REATTACHING) {
        CFWorldNode *node = nullptr, *parent = nullptr;
        // The node and its new parent may come from different members in any order, so both are
        // gathered first and the reattaching waits for the end of the walk.
        ForEachMember([&node, &parent](CFWorldNode* member) {
            const CECCutsceneMember* settings = MemberClass(member);
            CFWorldNode* target = settings ? settings->fMemberNode.node : nullptr;
            if (target && target->fNameCRC == CUTSCENE_REATTACHED_NODE)
                node = target;
            if (target && target->fNameCRC == CUTSCENE_REATTACH_PARENT)
                parent = target;
        });
        if (node)
            node->ReattachNode(parent, nullptr);
    }
    if (game)
        game->FadeUp(CUTSCENE_FADEUP, 1);
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->UnPause();
    if (CMusicManager* music = Music())
        music->Unpause();
}

void CCutsceneManager::UpdatePlaying(float dt)
{
    CMode_Game* game = Game();
    CCamera* camera = m_pCutsceneCamera ? m_pCutsceneCamera->m_pCamera : nullptr;
    if (camera)
        camera->fFlags |= CUTSCENE_CAMERA_SETSFOV;
    bool allFinished = true;
    CFWorldNode* last = nullptr;
    ForEachMember([this, &allFinished, &last](CFWorldNode* member) {
        // The call must stand left of &&: the other way round, one unfinished member would keep
        // the ones after it from being updated.
        allFinished = UpdateMemberFrame(member) && allFinished;
        if (MemberClass(member))
            last = member;
    });
    // Segments change over two frames. When every member has finished, the flag goes to 1; the
    // next frame resets it and either stops, if the last member has played all its segments, or
    // moves the members on. A first segment finished in frame 100 thus gives way to the second in
    // frame 101.
    if (m_segmentFinished) {
        m_segmentFinished = 0;
        if (last && PlayedAllSegments(last)) {
            Stop();
            return;
        }
        IncrementAnimSegments();
    } else if (allFinished) {
        m_segmentFinished = 1;
    }
    ProcessSubtitles();
    // The camera holds still in the frame that sets the flag. In the next the flag is already 0
    // again here, so the camera follows the new segment at once.
    if (!m_segmentFinished && m_pCutsceneCamera)
        m_pCutsceneCamera->Update(dt);
    const CFController* pad = game ? &game->m_controllers.m_controller : nullptr;
    const _TBIInputChannel* cross = pad && pad->fChannels && CONTROLLERCHANNEL_BUTTONBOTTOM < pad->fChannelCount
                                        ? pad->fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM]
                                        : nullptr;
    if (cross && cross->value != 0)
        Stop();
    // If the button stopped it just above, the state is already stopped and this second call does
    // nothing.
    if (CMusicManager::m_finished)
        Stop();
}

void CCutsceneManager::UpdateLeaving()
{
    CMode_Game* game = Game();
    if (CheckAnimStatus(false)) {
        ForEachMember([this](CFWorldNode* member) { StopAnimation(member); });
        // The main character is the robot rival in his own levels: only the
        // hero has the face whose normal head and eyes come back.
        CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
        CPropCharacter* main = characters ? characters->m_pMainCharacter : nullptr;
        if (auto* hero = IsHero(main) ? dynamic_cast<CPropGulpo*>(main) : nullptr; hero && hero->m_pAttachmentManager) {
            hero->m_pAttachmentManager->RevertToNormalHead();
            hero->m_pAttachmentManager->SetAttachmentVisible(GULPOPART_LEFTEYE, 1);
            hero->m_pAttachmentManager->SetAttachmentVisible(GULPOPART_RIGHTEYE, 1);
        }
        if (main)
            main->ShowNode(1);
        // Rooms decide visibility again before the hint camera is reset, so
        // that the room it finds behind the hero becomes the current one: a
        // cutscene started on a level's first frame of play leaves no room
        // current, and without one the level would draw nothing.
        SetWorldCameraFlags(true);
        CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
        if (FP_CHintCamera* hint = level ? level->m_pHintCamera : nullptr) {
            hint->ResetCamera();
            if (game->m_pCameraManager)
                game->m_pCameraManager->PushCamera(hint, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, CUTSCENE_PUSH_GAIN);
        }
        // UpdateFinished, which lets go of the locator, runs later, so its flag can still be read
        // here.
        if (m_pLocator && m_pLocator->m_deactivatePlayer)
            if (CPropCharacter* player = CCharacterManager::CurrentCharacter()) {
                player->ActivateCharacter();
                player->SetPollingFlags(CUTSCENE_RENDER_PASSES, CUTSCENE_RENDER_PASSES);
            }
        if (game)
            game->FadeUp(CUTSCENE_FADEUP, 1);
    }
    m_state = CUTSCENESTATE_FINISHED;
    if (CMusicManager* music = Music())
        music->PlayQueuedMusic();
}

void CCutsceneManager::UpdateFinished()
{
    CMode_Game* game = Game();
    // As in UpdateLoading, the best case is set first: each package still loaded puts the state
    // back, and its release is asked for again every frame until all are gone.
    m_state = CUTSCENESTATE_IDLE;
    m_pOverlaySet->m_flags = OVERLAYSET_SHOWN;
    ForEachMember([this, game](CFWorldNode* member) {
        CFResourceClient* package = OwnAnimationPackage(member);
        if (!package || !package->fIsLoaded())
            return;
        if (fePackageHandler)
            fePackageHandler->SetPackagePriorityByCRC(package->fPackageCRC, CUTSCENE_PACKAGE_DONE, game, 1);
        m_state = CUTSCENESTATE_FINISHED;
    });
    if (m_state != CUTSCENESTATE_IDLE)
        return;
    // Cleared only after the last package has gone: ForEachMember walks from m_pLocator, so an
    // earlier reset would leave packages without their release. The record in m_cutscenes stays
    // registered and can be started again.
    m_currentRecord = -1;
    m_currentID = CUTSCENE_NONE;
    m_speechCRC = 0;
    m_pLocator = nullptr;
    m_pLocatorSector = nullptr;
    m_memberCount = 0;
}

void CCutsceneManager::SetWorldCameraFlags(bool on)
{
    CMode_Game* game = Game();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    if (!level)
        return;
    // Touches only the room and portal bits; the level's other flags pass through.
    level->fWorldFlags = on ? level->fWorldFlags | CUTSCENE_WORLD_FLAGS : level->fWorldFlags & ~CUTSCENE_WORLD_FLAGS;
}

void CCutsceneManager::Render()
{
    // Nothing is drawn here: the members draw as nodes of their worlds.
}

sCutsceneSaveData* CCutsceneManager::GetCutsceneData(CFWorldNode* node)
{
    const int index = MemberRecord(node);
    // The pointer leads into the table itself, so the next run of this record reuses the same
    // place. The index is tested first because m_currentRecord is -1 when idle.
    return index >= 0 ? &m_cutscenes[m_currentRecord].m_members[index] : nullptr;
}
