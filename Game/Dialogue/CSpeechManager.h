// The speech manager: one line of a conversation at a time.
//
// A line (a string-table entry whose speaker key names its speech) is
// queued; when the manager is idle the line's stream is looked up in the
// level's speech package ("Speech\<name>", its streams only) and pre-loaded
// (state 1); once its first data is in (the stream pauses itself) it plays
// with the speaker's lip sync, and the HUD's chat item shows the line with
// the speaker's face icon (state 3). A line without a stream is shown for a
// time worked out from its lip-sync data or its length. When the line's time
// is up the stream is stopped (state 4) and its callback brings the manager
// back to idle (0). A stream found already loaded and paused is held (state
// 2) and starts as a pre-loaded one once the manager is not paused.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "bSound/bAudioStream.h"
#include "frRuntime/frLightingRig.h"

class CPropCharacter;
struct _TBPackageIndex;
struct _TBStringTableString;

enum ESpeechState : int32_t {
    SPEECHSTATE_IDLE = 0,
    SPEECHSTATE_PRELOADING = 1,
    SPEECHSTATE_HELD = 2,
    SPEECHSTATE_SPEAKING = 3,
    SPEECHSTATE_STOPPING = 4,
};

constexpr int SPEECH_PACKAGENAME = 64;

// A line to speak.
struct SSpeechRecord {
    uint32_t soundCRC;   // of the stream and its lip-sync data; 0 without
    CPropCharacter* character;
    _TBStringTableString* entry;
    TFColour colour;
    uint32_t faceIcon;
};

class CSpeechManager : public CManagerBase {
public:
    // Manager type 16, idle, nothing queued, no package.
    CSpeechManager();
    // Stops the speech and closes the package.
    ~CSpeechManager() override;

    // Closes any open speech package and opens "Speech\<name>", loading its streams; 0 when it did not open
    // (a name that does not fit the path is refused).
    int OpenSpeechPakAndLoadResources(const char* name);
    // Deletes the package's resources and closes it.
    void CloseSpeechPakAndDeleteResources();
    // Queues the line ("<key>.wav" unless the key holds ".wav"); when idle it starts: 1 while its stream
    // loads or waits, 0 when it is shown at once without a stream.
    int PlaySpeech(_TBStringTableString* entry, TFColour colour, CPropCharacter* speaker, unsigned int faceIcon);
    // Ends the line: the subtitles cleared when asked, the lip sync stopped, the queue dropped when asked,
    // the stream stopped when asked; idle again.
    void StopSpeech(int dropQueued, int clearSubtitles, int stopStream);
    // The frame's work by state.
    void Update();
    // Pauses and resumes the stream that plays; a pre-loaded line waits while paused.
    void Pause();
    void Unpause();
    // Hides the subtitle and chat items as a screen opens, keeping their time left; and shows them again.
    void HideSubtitles();
    void UnhideSubtitles();
    // The stream at the audio manager's speech volume.
    void SetStreamVolumes();
    // Shows the entry as the current line ("D" in a conversation).
    void SetSubtitle(_TBStringTableString* entry);
    // How far through the line: elapsed over duration while speaking, else 0.
    float GetTValue() const;
    // The chat item shows the current line for the rest of its time plus a quarter second.
    void SetupCurrSubtitle();

    // The queued line's stream found and pre-loading (1), held (1), or the line shown at once (0).
    int PreseekNextSpeech();
    // Starts the current line: its lip sync, its stream, its duration by the five rules.
    void UnqueueSpeechAndStartLipSync();
    // The subtitle item hidden; no line current or queued.
    void ClearSubtitles();
    // The stream has stopped: idle.
    void StreamStopped();
    // The sound layer's callback: reason 1 for the current stream is its stop.
    static void SpeechStreamCallback(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void* data,
                                     void* context);

    _TBAudioStream* m_pStream = nullptr;
    int32_t m_state = SPEECHSTATE_IDLE;
    int32_t m_paused = 0;
    SSpeechRecord m_current = {};
    SSpeechRecord m_queued = {};
    float m_duration = 0.0f;   // seconds
    float m_elapsed = 0.0f;
    _TBPackageIndex* m_pPackage = nullptr;
    uint8_t m_subtitleHidden = 0;
    float m_subtitleTimeLeft = 0.0f;
    uint8_t m_chatHidden = 0;
    float m_chatTimeLeft = 0.0f;
    uint32_t m_chatFaceIcon = 0;
};
