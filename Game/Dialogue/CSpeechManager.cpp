// The speech manager's lines: queue, pre-load, speak, stop.
#include "Dialogue/CSpeechManager.h"

#include <cstdio>
#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CLipSync.h"
#include "Dialogue/CConversationManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CHudControllers.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bSound/bLipSync.h"
#include "feCore/CFSystem.h"

namespace {

// Speaks one line at a time as a small state machine, with the waiting line in m_queued and the
// running one in m_current. PlaySpeech fills the queue and, when idle, PreseekNextSpeech moves it
// to m_current and sets its stream loading. Update watches for that stream to pause itself, lets
// UnqueueSpeechAndStartLipSync begin sound, lip sync and text together, then counts the time until
// StopSpeech. The sound layer's stop callback returns the state to idle.
constexpr const char* SPEECH_PACKAGEFORMAT = "Speech\\%s";
constexpr const char* SPEECH_STREAMSUFFIX = ".wav";
constexpr unsigned int SPEECH_STREAMTYPES = 1u << BRESOURCETYPE_AUDIOSTREAM;
constexpr int SPEECH_GROUP = 0xDEFA;
constexpr unsigned int SPEECH_ALLGROUPS = 0xFFFF;
constexpr unsigned int SPEECH_ALLTYPES = 0xFFFFFFFF;
constexpr uint32_t SPEECH_STREAM_PRELOAD = BSTREAMFLAG_PREPARE;
constexpr uint32_t SPEECH_STREAM_PAUSED = BSTREAMFLAG_PAUSED;
constexpr uint32_t SPEECH_STREAM_BUFFER = BSTREAMFLAG_CALLERBUFFER;
constexpr unsigned int SPEECH_FULLVOLUME = 255;
constexpr float SPEECH_DURATION_PER_CHARACTER = 0.02f;   // g_SPEECH_DURATION_PER_CHARACTER
constexpr float SPEECH_DURATION_MIN = 1.0f;              // g_SPEECH_DURATION_MIN
constexpr float SPEECH_DURATION_DEFAULT = 2.0f;
constexpr float SPEECH_END_MARGIN = 0.04f;
constexpr float SPEECH_CHAT_LINGER = 0.25f;
constexpr float SPEECH_LIPSYNC_RATE = 60.0f;
constexpr uint32_t SPEECH_HUDITEM_ACTIVE_FIRST = 1;
constexpr uint32_t SPEECH_HUDITEM_ACTIVE_LAST = 3;

// Null outside the game mode. A non-null result also proves that CMode_Game::Get() is not null, so
// callers that have tested the HUD use the game pointer without testing it.
CComponent_Hud* Hud()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pHud : nullptr;
}

CLipSync* LipSync() { return CAudioManager::m_audioManager ? CAudioManager::m_audioManager->m_pLipSync : nullptr; }

bool ItemActive(const CComponent_Hud* hud, int item)
{
    const uint32_t state = hud->m_items[item].state;
    return state >= SPEECH_HUDITEM_ACTIVE_FIRST && state <= SPEECH_HUDITEM_ACTIVE_LAST;
}

// Shows the item again for the time it had left.
void Reactivate(CComponent_Hud* hud, int item, float time)
{
    hud->m_items[item].state = SPEECH_HUDITEM_ACTIVE_FIRST;
    hud->SetTimeToStayActive(item, time);
    hud->SetItemVisible(item, 1);
}

CHud_Vudor* Chat(CComponent_Hud* hud) { return dynamic_cast<CHud_Vudor*>(hud->m_items[HUDITEM_CHAT].controller); }

}   // namespace

CSpeechManager::CSpeechManager() : CManagerBase(MANAGERTYPE_SPEECH) {}

CSpeechManager::~CSpeechManager()
{
    StopSpeech(1, 0, 1);
    CloseSpeechPakAndDeleteResources();
}

int CSpeechManager::OpenSpeechPakAndLoadResources(const char* name)
{
    CloseSpeechPakAndDeleteResources();
    char path[SPEECH_PACKAGENAME];
    // A name that does not fit is refused rather than cut to another package's name.
    const int length = std::snprintf(path, sizeof path, SPEECH_PACKAGEFORMAT, name ? name : "");
    // snprintf returns the length it needed, not what it wrote. The folder prefix takes 7 of the
    // 64 bytes and the terminator one, so a name of 56 characters fits and one of 57 is refused.
    if (!name || length < 0 || length >= int(sizeof path))
        return 0;
    m_pPackage = bkOpenPackage(path);
    if (!m_pPackage)
        return 0;
    bLoadPackageResources(m_pPackage, SPEECH_STREAMTYPES, SPEECH_GROUP, 0);
    return 1;
}

void CSpeechManager::CloseSpeechPakAndDeleteResources()
{
    if (!m_pPackage)
        return;
    // A stream of the package goes with it.
    if (m_pStream && m_pStream->package == m_pPackage)
        StopSpeech(0, 0, 1);
    // The package's id is read here, so its resources are deleted while it is still open, and
    // after the stream that uses them was stopped.
    bDeletePackageResources(m_pPackage->packageId, SPEECH_ALLTYPES);
    bkClosePackage(m_pPackage);
    m_pPackage = nullptr;
}

// Overwrites m_queued in every state, so a line sent while another is speaking replaces the one
// that was waiting; that case also returns 1.
int CSpeechManager::PlaySpeech(_TBStringTableString* entry, TFColour colour, CPropCharacter* speaker,
                               unsigned int faceIcon)
{
    m_queued.character = speaker;
    m_queued.soundCRC = 0;
    if (const char* key = entry ? entry->sideText : nullptr) {
        m_queued.soundCRC = bkStringLwrCRC(key, 0);
        // The hash of the lower-cased key is carried on through the suffix, so the key "Gate01"
        // gets the CRC of "gate01.wav" without a joined string being built.
        if (!std::strstr(key, SPEECH_STREAMSUFFIX))
            m_queued.soundCRC = bkStringCRC(SPEECH_STREAMSUFFIX, m_queued.soundCRC);
    }
    m_queued.entry = entry;
    m_queued.colour = colour;
    m_queued.faceIcon = faceIcon;
    return m_state == SPEECHSTATE_IDLE ? PreseekNextSpeech() : 1;
}

int CSpeechManager::PreseekNextSpeech()
{
    // 1. and 2.
    m_pStream = m_pPackage && m_queued.soundCRC
                    ? bkFindAudioStreamByCRC(m_queued.soundCRC, m_pPackage->packageId, SPEECH_ALLGROUPS, 1)
                    : nullptr;
    m_current = m_queued;
    m_queued = SSpeechRecord{};
    // 3.
    if (m_pStream) {
        // A stream that is neither stopped nor paused is not started again; it falls through to
        // the pre-loading state, where Update waits for its paused flag.
        if (bsGetAudioStreamStatus(m_pStream, nullptr, nullptr, nullptr, 0) == BSTREAMSTATUS_STOPPED) {
            if (!bPlayAudioStreamADPCM(m_pStream, SPEECH_STREAM_PRELOAD, SPEECH_FULLVOLUME, 0, 0,
                                       SpeechStreamCallback, this))
                m_pStream = nullptr;
            else
                SetStreamVolumes();
        } else if (bsGetAudioStreamFlags(m_pStream, SPEECH_STREAM_PAUSED)) {
            m_state = SPEECHSTATE_HELD;
            return 1;
        }
        if (m_pStream) {
            m_state = SPEECHSTATE_PRELOADING;
            return 1;
        }
    }
    // 4.
    UnqueueSpeechAndStartLipSync();
    return 0;
}

void CSpeechManager::UnqueueSpeechAndStartLipSync()
{
    // 1.
    m_state = SPEECHSTATE_SPEAKING;
    // The old lip sync ends before the speaker's starts, and both come before the duration is
    // chosen, because that choice may read m_pLipSyncData.
    CLipSync* lipSync = LipSync();
    if (lipSync)
        lipSync->StopLipsync();
    if (m_current.character)
        m_current.character->StartLipSync(m_current.soundCRC);
    // 2.
    const _TBLipSync* track = nullptr;
    if (m_pStream) {
        bsClearAudioStreamFlags(m_pStream, SPEECH_STREAM_PAUSED);
        int rate = 0, length = 0;
        bsGetAudioStreamInfo(m_pStream, &rate, &length, nullptr, nullptr, nullptr, nullptr);
        // A length of 66150 at a rate of 22050 gives 3.0 seconds. A rate of 0 gives 0.0, and
        // Update then ends the line once the end margin has passed.
        m_duration = rate > 0 ? float(length) / float(rate) : 0.0f;
    } else if (lipSync && lipSync->m_pLipSyncData) {
        m_duration = lipSync->GetDurationSeconds();
    } else if (!m_current.character && m_current.soundCRC &&
               (track = reinterpret_cast<const _TBLipSync*>(
                    bLoadResourceByCRC(nullptr, m_current.soundCRC, BRESOURCETYPE_LIPSYNC, SPEECH_GROUP)))) {
        m_duration = float(track->frameCount) / SPEECH_LIPSYNC_RATE;
    } else if (m_current.entry && m_current.entry->word) {
        // The text's length is added to a minimum: 50 characters give 50 * 0.02 + 1.0 = 2.0
        // seconds. A count of 0 takes the default below.
        m_duration = float(m_current.entry->word) * SPEECH_DURATION_PER_CHARACTER + SPEECH_DURATION_MIN;
    } else {
        m_duration = SPEECH_DURATION_DEFAULT;
    }
    // 3.
    m_elapsed = 0.0f;
    SetupCurrSubtitle();
}

void CSpeechManager::SetupCurrSubtitle()
{
    CComponent_Hud* hud = Hud();
    CMode_Game* game = CMode_Game::Get();
    if (!m_current.entry || !hud)
        return;
    CFStringTableResource* table = game->m_pConversationManager ? game->m_pConversationManager->m_pStringTable : nullptr;
    // SetSubtitle can come here in mid-line, so the time already spoken is taken off: 3.0 seconds
    // with 1.0 elapsed shows the text for 2.25.
    hud->DisplayVudorText(table, m_current.entry->keyCrc, m_current.colour,
                          m_duration - m_elapsed + SPEECH_CHAT_LINGER, 1, m_current.faceIcon, 0.0f, 0.0f);
}

void CSpeechManager::Update()
{
    switch (m_state) {
    case SPEECHSTATE_IDLE:
        if (CComponent_Hud* hud = Hud(); hud && !ItemActive(hud, HUDITEM_SUBTITLE))
            hud->SetItemVisible(HUDITEM_SUBTITLE, 0);
        break;
    case SPEECHSTATE_PRELOADING:
        // The stream's own paused flag is the signal that its data is in. While m_paused is set, a
        // ready line stays in this state and starts at an update after Unpause.
        if (m_pStream && bsGetAudioStreamFlags(m_pStream, SPEECH_STREAM_PAUSED) && !m_paused)
            UnqueueSpeechAndStartLipSync();
        break;
    case SPEECHSTATE_HELD:
        // A stream found loaded and paused starts as a pre-loaded one would.
        if (m_pStream && !m_paused)
            UnqueueSpeechAndStartLipSync();
        break;
    case SPEECHSTATE_SPEAKING:
        if (m_paused)
            break;
        // Time is summed from the frames rather than read from the stream, and stands still while
        // paused. A line of 2.0 seconds ends at the first frame that reaches 2.04.
        m_elapsed += CFSystem::deltaTSeconds;
        if (m_elapsed >= m_duration + SPEECH_END_MARGIN)
            StopSpeech(0, 0, 1);
        break;
    default:
        break;
    }
}

void CSpeechManager::StopSpeech(int dropQueued, int clearSubtitles, int stopStream)
{
    if (clearSubtitles)
        ClearSubtitles();
    if (CLipSync* lipSync = LipSync())
        lipSync->StopLipsync();
    m_current.character = nullptr;
    if (dropQueued)
        m_queued = SSpeechRecord{};
    if (m_state != SPEECHSTATE_IDLE) {
        if (_TBAudioStream* stream = m_pStream) {
            // Set before the stop call because the callback may run inside it and set idle; set
            // afterwards, this would overwrite that.
            m_state = SPEECHSTATE_STOPPING;
            if (stopStream)
                bsStopAudioStream(stream);
            stream->flags &= ~SPEECH_STREAM_BUFFER;
        } else {
            // Without a stream no callback will come, so the return to idle is made here.
            StreamStopped();
        }
    }
    // Cleared last, because SpeechStreamCallback compares its stream with this pointer and would
    // ignore the stop if it were already null.
    m_pStream = nullptr;
}

void CSpeechManager::StreamStopped()
{
    if (m_pStream)
        m_pStream->flags &= ~SPEECH_STREAM_BUFFER;
    m_state = SPEECHSTATE_IDLE;
}

void CSpeechManager::ClearSubtitles()
{
    if (CComponent_Hud* hud = Hud())
        hud->SetItemVisible(HUDITEM_SUBTITLE, 0);
    m_queued.entry = nullptr;
    m_current.entry = nullptr;
}

void CSpeechManager::SpeechStreamCallback(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void*,
                                          void* context)
{
    auto* manager = static_cast<CSpeechManager*>(context);
    // A late stop from an earlier stream does not match and is dropped; otherwise it would set the
    // manager idle in the middle of the next line.
    if (manager && reason == BSOUNDSTREAM_STOPPED && stream == manager->m_pStream)
        manager->StreamStopped();
}

void CSpeechManager::Pause()
{
    m_paused = 1;
    // A stream still pre-loading or held is left alone, because there the paused flag means ready
    // and not paused by the game. For those lines m_paused alone holds Update back.
    if (m_pStream && m_state != SPEECHSTATE_PRELOADING && m_state != SPEECHSTATE_HELD)
        bsSetAudioStreamFlags(m_pStream, SPEECH_STREAM_PAUSED);
}

void CSpeechManager::Unpause()
{
    m_paused = 0;
    if (m_pStream && m_state != SPEECHSTATE_PRELOADING && m_state != SPEECHSTATE_HELD)
        bsClearAudioStreamFlags(m_pStream, SPEECH_STREAM_PAUSED);
}

void CSpeechManager::HideSubtitles()
{
    // Reset before the HUD is tested, so a call made while the HUD is away leaves nothing old for
    // UnhideSubtitles to restore.
    m_subtitleHidden = m_chatHidden = 0;
    m_subtitleTimeLeft = m_chatTimeLeft = 0.0f;
    m_chatFaceIcon = 0;
    CMode_Game* game = CMode_Game::Get();
    CComponent_Hud* hud = Hud();
    if (!hud || !game->m_pFrontEndManager || !game->m_pFrontEndManager->IsActive(FRONTEND_HUD))
        return;
    if (ItemActive(hud, HUDITEM_SUBTITLE)) {
        m_subtitleHidden = 1;
        m_subtitleTimeLeft = hud->GetRemainingActiveTime(HUDITEM_SUBTITLE);
        hud->SetTimeToStayActive(HUDITEM_SUBTITLE, 0.0f);
        hud->HideItem(HUDITEM_SUBTITLE);
    }
    if (ItemActive(hud, HUDITEM_CHAT)) {
        m_chatHidden = 1;
        m_chatTimeLeft = hud->GetRemainingActiveTime(HUDITEM_CHAT);
        if (CHud_Vudor* chat = Chat(hud))
            m_chatFaceIcon = chat->GetFaceIconCRC();
        hud->SetTimeToStayActive(HUDITEM_CHAT, 0.0f);
        hud->HideItem(HUDITEM_CHAT);
    }
}

void CSpeechManager::UnhideSubtitles()
{
    CMode_Game* game = CMode_Game::Get();
    CComponent_Hud* hud = Hud();
    if (m_subtitleHidden && hud) {
        Reactivate(hud, HUDITEM_SUBTITLE, m_subtitleTimeLeft);
        m_subtitleHidden = 0;
    }
    CConversationManager* conversations = game ? game->m_pConversationManager : nullptr;
    // When the conversation is not playing or subtitles are off, m_chatHidden stays set, so a
    // later call can still bring the item back.
    if (m_chatHidden && hud && game->m_subtitlesEnabled && conversations &&
        (conversations->m_flags & CONVERSATION_PLAYING)) {
        if (CHud_Vudor* chat = Chat(hud))
            chat->SetFaceIcon(m_chatFaceIcon);
        Reactivate(hud, HUDITEM_CHAT, m_chatTimeLeft);
        m_chatHidden = 0;
    }
}

void CSpeechManager::SetStreamVolumes()
{
    if (m_pStream && CAudioManager::m_audioManager)
        bsSetAudioStreamVolume(m_pStream, unsigned(CAudioManager::m_audioManager->m_speechVolume), 0, -1);
}

void CSpeechManager::SetSubtitle(_TBStringTableString* entry)
{
    m_current.entry = entry;
    SetupCurrSubtitle();
}

float CSpeechManager::GetTValue() const
{
    // Can pass 1 slightly, since speaking runs on through the end margin: 2.02 of 2.0 seconds
    // gives 1.01. A zero duration gives 0 instead of a division by zero.
    return m_state == SPEECHSTATE_SPEAKING && m_duration != 0.0f ? m_elapsed / m_duration : 0.0f;
}
