// Placeholder until the cutscene members, their animation segments and cuts,
// and the cutscene speech with its subtitles and widescreen bars are built:
// every cutscene speaks "CharacterCutsceneSpeech.wav" through the music
// manager; the subtitles show nothing; the bars only show their set; each
// "CutsceneMember" child takes the next record for its target, a camera box
// (kind 2) is the cutscene camera's object; a member never finishes, so a
// cutscene plays until its stream ends or it is skipped; the rest does nothing.
#include "Audio/CMusicManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"

namespace {

constexpr const char* PLACEHOLDER_SPEECH = "CharacterCutsceneSpeech.wav";
constexpr int32_t PLACEHOLDER_CAMERABOX = 2;
constexpr EFStreamPlayMode PLACEHOLDER_SPEECH_PLAY = EFStreamPlayMode(3);

}   // namespace

void CCutsceneManager::ChooseSpeechFile(sCutsceneInfo* record, int)
{
    bkStringNPrintf(record->m_speechFile, sizeof record->m_speechFile, "%s", PLACEHOLDER_SPEECH);
}

void CCutsceneManager::StartSpeech()
{
    CMode_Game* game = CMode_Game::Get();
    CMusicManager* music = game ? game->m_pMusicManager : nullptr;
    const char* file = m_currentRecord >= 0 ? m_cutscenes[m_currentRecord].m_speechFile : PLACEHOLDER_SPEECH;
    m_speechCRC = bkStringLwrCRC(file, 0);
    m_pSpeechStream = music ? music->PlayStream(m_speechCRC, PLACEHOLDER_SPEECH_PLAY, 0, 1.0f, 1.0f) : nullptr;
    m_lastStreamTime = 0.0f;
}

void CCutsceneManager::ProcessSubtitles() {}

void CCutsceneManager::UpdateSubtitleSegment() {}

void CCutsceneManager::EnableWidescreenBars(bool) { m_pOverlaySet->m_flags = OVERLAYSET_SHOWN; }

void CCutsceneManager::ProcessCutsceneMember(CFWorldNode* member, CCutsceneLocator*)
{
    const CFEntityClass* entityClass = member->fEntityClass;
    if (!entityClass || entityClass->fId != FENTITYCLASSID_CUTSCENEMEMBER || m_currentRecord < 0 ||
        m_memberCount >= CUTSCENE_MEMBERS)
        return;
    const auto* settings = static_cast<const CECCutsceneMember*>(entityClass);
    sCutsceneInfo& cutscene = m_cutscenes[m_currentRecord];
    cutscene.m_members[m_memberCount] = sCutsceneSaveData{};
    CFWorldNode* target = cutscene.m_memberNodes[m_memberCount] = settings->fMemberNode.node;
    auto* box = dynamic_cast<CSimpleAnimObject*>(target);
    if (settings->fMemberValue == PLACEHOLDER_CAMERABOX && box && m_pCutsceneCamera) {
        m_pCutsceneCamera->AssociateObject(box);
        m_pCameraBoxNode = box;
    }
    m_memberCount++;
}

void CCutsceneManager::GeneratePlayOrder(sCutsceneInfo*, _TBActor*) {}

void CCutsceneManager::StartAnimation(CFWorldNode*, CCutsceneLocator*) {}

bool CCutsceneManager::UpdateMemberFrame(CFWorldNode*) { return false; }

bool CCutsceneManager::PlayedAllSegments(CFWorldNode*) { return true; }

void CCutsceneManager::IncrementAnimSegments() {}

bool CCutsceneManager::CheckAnimStatus(bool) { return true; }

void CCutsceneManager::UpdateCuttingNode(CFWorldNodeProp*) {}

void CCutsceneManager::ClearAnimation(CFWorldNode*) {}

void CCutsceneManager::StopAnimation(CFWorldNode*)
{
    if (m_memberCount > 0)
        m_memberCount--;
}

void CCutsceneManager::StartCut() {}

void CCutsceneManager::EndCut() {}

void CCutsceneManager::ShowCutsceneActor(int) {}
