// The game's music manager: one object, made by the root game mode.
//
// Music plays through the engine's stream handler in three groups: "music"
// for the level and menu music, "emittermusic" for music that belongs to
// places in a level, and "setpiece" for pieces prepared in advance and
// released at a cue. Music emitters (CMusicEmitter world nodes) mark those
// places: the emitter stream has three tracks whose volumes follow the
// listener between the nearest two emitters of that stream (slots A and B;
// the other emitters wait in a list). A request to play music while a
// level-start cutscene is pending is queued and played later. The music and
// emitter streams are part of the checkpoint.
//
// The handler may release a handle (the stream ended, another play in the
// group faded it out) and give it to another stream: the manager keeps each
// handle with its stream's CRC and counts it as playing only while the
// handler still uses it for that stream in that group.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Util/CLinkedList.h"
#include "feCore/CFStreamHandler.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"

extern const char* g_musicGroupName;
extern const char* g_emitterGroupName;
extern const char* g_setpieceGroupName;

enum EMusicGroup : int32_t {
    MUSICGROUP_MUSIC = 0,
    MUSICGROUP_EMITTER = 1,
    MUSICGROUP_SETPIECE = 2,
};

enum EMusicBlend : int32_t {
    MUSICBLEND_NONE = 0,
    MUSICBLEND_AB = 1,
    MUSICBLEND_A = 2,
    MUSICBLEND_B = 3,
};

constexpr int MUSIC_TRACKS = 3;

// A place in a level that the emitter stream's track volumes follow.
class CMusicEmitter : public CFWorldNodeSoundEmitter {
public:
    // Leaves the music manager's list and slots.
    ~CMusicEmitter() override;
    // The engine's fix-up; on the first pass the stream, track volumes, radius and
    // position from the class and node, and the music manager gets the emitter.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    uint32_t m_streamCRC = 0;
    float m_position[4] = {0, 0, 0, 1};
    float m_radius = 0.0f;
    float m_trackVolume[MUSIC_TRACKS] = {};
};

// A list member holding one music emitter.
class CMusicEmitterList : public CLinkedList {
public:
    explicit CMusicEmitterList(CMusicEmitter* emitter = nullptr) : m_pEmitter(emitter) {}

    CMusicEmitter* m_pEmitter;
};

class CMusicManager;

// The root game mode's music manager, or null.
CMusicManager* GameMusicManager();

class CMusicManager : public CManagerBase {
public:
    // Manager type 3 with the three group CRCs; nothing playing.
    CMusicManager();
    ~CMusicManager() override;

    // Pushes the three groups at full volume.
    void Initialise();
    // Pops the three groups.
    void Shutdown();
    // Forgets the queued music, stops the three streams at once and fades out the groups;
    // the emitters are forgotten.
    void CleanUpStream();
    // The stream handler's package load; 1, or 0.
    int LoadMusicPackage(const char* name);
    // CleanUpStream, then the package goes.
    void UnloadMusicPackage(const char* name);
    // Lists the emitter.
    void AddEmitter(CMusicEmitter* emitter);
    // Takes the emitter out of the list and the slots; nothing when it is in neither.
    void RemoveEmitter(CMusicEmitter* emitter);
    // Plays the stream in "music" (queued instead while a level-start cutscene is pending: null).
    _TFStreamHandle* PlayStream(unsigned int crc, EFStreamPlayMode mode, unsigned int flags, float start, float end);
    // Keeps the request for PlayQueuedMusic.
    void QueueMusic(unsigned int crc, EFStreamPlayMode mode, unsigned int flags, float start, float end);
    // Plays the queued request, if any.
    void PlayQueuedMusic();
    // Plays the stream in "emittermusic"; the handle, or null.
    _TFStreamHandle* PlayEmitterStream(unsigned int crc, EFStreamPlayMode mode, unsigned int flags, float start,
                                       float end);
    // Starts the set piece paused once ready.
    void PrepareSetpieceStream(unsigned int crc);
    // Releases the prepared set piece, or plays the stream anew.
    void PlaySetpieceStream(unsigned int crc);
    // Stops the set piece of the CRC (0: the set-piece stream) at once.
    void UnPrepareSetpieceStream(unsigned int crc);
    // Stops the music stream of the CRC (0: the current one) with the fade.
    void StopStream(float fade, unsigned int crc);
    // The same in "emittermusic".
    void StopEmitterStream(float fade, unsigned int crc);
    // Pauses the three groups.
    void Pause();
    // Resumes them; the set piece's only when none is prepared.
    void Unpause();
    // Ramps a track (-1 all) of the stream found in "music", else "emittermusic".
    void SetStreamVolume(unsigned int crc, float volume, int track, float time);
    // The group's volume, 0 to 255.
    void SetStreamVolume(unsigned int groupCrc, int volume);
    // The music stream's name CRC; 0 when none plays.
    unsigned int GetCurrentCRC();
    // The stream handler's callback: ready and finished flags, forgotten handles.
    static int MusicEventCallback(_TFStreamHandle* handle, EBSoundStreamCallbackReason reason, void* data,
                                  void* manager);
    // The emitter cross-fade.
    void Update();
    // The music stream, its track volumes and fade rates, and the emitter stream; 1.
    int SaveNode(char** cursor) override;
    // Restarts what SaveNode recorded.
    void LoadNode(char** cursor) override;

    _TFStreamHandle* m_pMusicStream = nullptr;
    _TFStreamHandle* m_pEmitterStream = nullptr;
    _TFStreamHandle* m_pSetpieceStream = nullptr;
    CMusicEmitterList m_emitterList;
    CMusicEmitter* m_pEmitterA = nullptr;
    CMusicEmitter* m_pEmitterB = nullptr;
    int32_t m_blendMode = MUSICBLEND_NONE;
    int32_t m_setpiecePrepared = 0;
    uint32_t m_groupCRC[3];
    uint32_t m_queuedMusic = 0;
    EFStreamPlayMode m_queuedMode = FSTREAMPLAY_CROSSFADE;
    uint32_t m_queuedFlags = 0;
    float m_queuedStart = 0.0f;
    float m_queuedEnd = 0.0f;
    // The streams the three handles were given for.
    uint32_t m_streamCRC[3] = {};

    static int32_t m_preseek;
    static int32_t m_finished;
    static int32_t m_emitterPreseek;
    static int32_t m_emitterFinished;

private:
    // Where the group's handle is kept.
    _TFStreamHandle** Kept(EMusicGroup group);
    // The group's handle while the handler still plays its stream there; else it is forgotten: null.
    _TFStreamHandle* Live(EMusicGroup group);
    // Plays the stream in the group with this manager's callback; the handle kept, or null.
    _TFStreamHandle* Play(EMusicGroup group, unsigned int crc, EFStreamPlayMode mode, unsigned int flags,
                          float start, float end);
    // Stops the group's stream of the CRC (0: its own) with the fade; whether one was found.
    bool StopIn(EMusicGroup group, float fade, unsigned int crc);
    // Moves the listed emitters of the stream into slots A and B by distance.
    void ChooseEmitters(unsigned int streamCrc, const float* listener);
    // The blend mode and A-to-B fraction at the listener.
    int BlendAt(const float* listener, float* fraction) const;
    void SetTrackVolumes(const float* volumes);
};
