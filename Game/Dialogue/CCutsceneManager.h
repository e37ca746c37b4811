// The cutscene player: one for the game, made and owned by the root game
// mode, updated and rendered by it every frame.
//
// A level's cutscene locators register while the level loads (five at most)
// and the manager starts a cutscene by its id: it fades down, waits for the
// members' sectors and animation packages (state 1) and the fade (2), lets
// the members enter (3), starts the speech stream through the music
// manager and waits for it (4), then plays (5): the "CutsceneCamera" node is
// pushed on a cleared camera stack at 35 degrees, the members animate, the
// speech plays with its subtitles. The stream's end, or "Cross" on the pad,
// stops it (7): the speech fades, the screen fades down; the members leave
// (8), the gameplay camera comes back and the screen fades up; the packages
// are let go (9) and the manager is idle again (0). While a cutscene runs
// (states 1 to 8) the game's cutscene flag is set and the fades up that are
// not forced leave the screen alone.
//
// The members' entry, animation and exit, the speech and subtitles, the
// widescreen bars and the light cutscene are the operations grouped at the
// end of the class.
#pragma once
#include <cstdint>

#include "Dialogue/CCutsceneLocator.h"
#include "Framework/Props/CPropObjectBase.h"

class CCutsceneCamera;
class CCutsceneLocator;
class CECCutsceneLiteController;
class CECCutsceneMember;
class CFStringTableResource;
class CFWorldNode;
class CFWorldNodeProp;
class CFWorldNodeRoom;
class CFTransform;
class COverlaySet;
class CFWorldSector;
class CTextureOverlay;
struct _TBActor;
struct _TBActorAnimSegment;
struct _TBAnimTreeNode;
struct _TBStringTableString;
struct _TFStreamHandle;

enum ECutsceneIdentifiers : int32_t {
    CUTSCENE_NONE = 0,
    // The ids 1 to 8 select the cutscene's speech stream.
};

enum ECutsceneState : int32_t {
    CUTSCENESTATE_IDLE = 0,
    CUTSCENESTATE_LOADING = 1,    // waiting for the members' sectors and animation packages
    CUTSCENESTATE_FADING = 2,     // waiting for the fade down; then the members enter
    CUTSCENESTATE_SETTLING = 3,   // waiting for animations and the fade; then the speech starts
    CUTSCENESTATE_STARTING = 4,   // waiting for the speech stream; then animations and camera start
    CUTSCENESTATE_PLAYING = 5,
    CUTSCENESTATE_PLAYING2 = 6,   // Stop takes it as playing; never entered
    CUTSCENESTATE_STOPPED = 7,    // waiting for the fade down
    CUTSCENESTATE_LEAVING = 8,    // the members leave
    CUTSCENESTATE_FINISHED = 9,   // waiting for the animation packages to go
};

constexpr int CUTSCENE_RECORDS = 5;
constexpr int CUTSCENE_MEMBERS = 8;
constexpr int CUTSCENE_SPEECHFILE = 40;
constexpr int CUTSCENE_PLAYORDER = 52;
constexpr int CUTSCENE_SEGMENTS = 50;   // a fifty-first segment is never played
constexpr int CUTSCENE_CUTS = 3;
constexpr int CUTSCENE_TEXT = 256;

// One registered cutscene.
struct sCutsceneInfo {
    CCutsceneLocator* m_pLocator;   // null while the record is free
    char m_speechFile[CUTSCENE_SPEECHFILE];
    sCutsceneSaveData m_members[CUTSCENE_MEMBERS];   // in entry order
    CFWorldNode* m_memberNodes[CUTSCENE_MEMBERS];     // the node each record is for
    uint8_t m_playOrder[CUTSCENE_PLAYORDER];         // segment indices in playing order
    uint8_t m_playOrderCount;                        // entries built
};

// A cut holding one member's pose while its animation runs on.
struct sCutsceneCut {
    CFWorldNode* m_pNode;
    _TBAnimTreeNode* m_pTreeNode;
    float m_fraction;   // within the segment
    uint32_t m_frame;   // whole frames
};

class CCutsceneManager {
public:
    // Idle and empty, with the overlay set "Cutscene" and its two bars added last to the overlay manager.
    CCutsceneManager();
    // The overlay set goes with its bars.
    ~CCutsceneManager();

    // Idle, nothing registered, no camera box.
    void Init();
    // Init, and no light cutscene or cutscene camera: the level's worlds go.
    void Reset();
    // Registers the locator in the next free record with its speech file; nothing when five are registered.
    void Add(CCutsceneLocator* locator);
    // Lets go of a locator that goes: its record is freed (a running cutscene of it is forgotten).
    void Remove(CCutsceneLocator* locator);
    // The index of the first record whose locator has the id, else -1.
    int FindCutsceneByID(int id) const;
    // Starts the cutscene of the id (see the source for the states it starts from); an id that no
    // registered locator carries changes nothing.
    void Start(int id);
    // In states 3, 5 and 6: the speech fades, the bars go and the screen fades down (white for id 7 in play).
    void Stop();
    // The light cutscene, or the state machine's frame; dt in sixtieths.
    void Update(float dt);
    // Draws nothing.
    void Render();

    int GetCurrentState() const { return m_state; }
    int GetCurrentCutsceneID() const { return m_currentID; }
    // Whether a cutscene holds the screen: any state but 0 and 9.
    bool IsRunning() const { return m_state != CUTSCENESTATE_IDLE && m_state != CUTSCENESTATE_FINISHED; }
    // The running cutscene's record of the member whose node it is, or null.
    sCutsceneSaveData* GetCutsceneData(CFWorldNode* node);

    // Speech, subtitles and the widescreen bars.
    // The record's speech file, chosen by the locator's id.
    void ChooseSpeechFile(sCutsceneInfo* record, int id);
    // Starts the speech stream; null when the music manager gives none.
    void StartSpeech();
    // Whether the speech handle is still the stream handler's handle of the speech stream.
    bool SpeechStreamInUse() const;
    // Steps the subtitles once at the latest stream marker passed since the last frame.
    void ProcessSubtitles();
    // The index of the latest marker m with last < m <= now, scanning back from the end; -1 for none.
    static int StepMarker(const int* markers, int count, int last, int now);
    // Takes the next piece of subtitle text (or the next entry of the table) and shows the entry.
    void UpdateSubtitleSegment();
    // Slides the bars in or out.
    void EnableWidescreenBars(bool on);

    // The light cutscene.
    void StartLite(CECCutsceneLiteController* controller);
    void UpdateLite(float dt);

    // The members: entry, animation segments, cuts and exit (CCutsceneMembers.cpp).
    // A member enters: its record taken, its state saved, its start pose set, its kind's work done.
    void ProcessCutsceneMember(CFWorldNode* member, CCutsceneLocator* locator);
    // Fills the record's play order: the actor's segments by start frame, a stable sort.
    static void GeneratePlayOrder(sCutsceneInfo* record, const _TBActor* actor);
    // The member at its start pose in the destination, playing the first segment of the play order.
    void StartAnimation(CFWorldNode* member, CCutsceneLocator* locator);
    // A member's work in a frame of play; whether it finished its segment.
    bool UpdateMemberFrame(CFWorldNode* member);
    // Whether the member has played all its segments.
    bool PlayedAllSegments(CFWorldNode* member);
    // Every member goes on to its next segment; a camera box changes the shot in this frame.
    void IncrementAnimSegments();
    // With false: every animation package loaded and no anim-tree member still playing.
    bool CheckAnimStatus(bool flag);
    // Re-poses a node held by cuts at their held frames.
    void UpdateCuttingNode(CFWorldNodeProp* node);
    // Stops the member's animations, its default one too.
    void ClearAnimation(CFWorldNode* member);
    // The member leaves: put back, or left at the destination, as its kind says; the count goes down.
    void StopAnimation(CFWorldNode* member);
    // Moves a node into a sector (and room), and to the transform when one is given.
    void RelocateNode(CFWorldNodeProp* node, CFWorldSector* sector, CFTransform* transform, CFWorldNodeRoom* room);
    // The script actions of a member's action list: hold its pose, let it go, show or hide it (low bit).
    void StartCut();
    void EndCut();
    void ShowCutsceneActor(int show);
    // The member node's class, or null for a child of the locator that is no member.
    static const CECCutsceneMember* MemberClass(const CFWorldNode* member);
    // The actor file whose segments the member plays: its package's with own animation, else its target's.
    static const _TBActor* MemberSegments(const CFWorldNode* member);
    // The index of the running cutscene's record for the target, or -1.
    int MemberRecord(const CFWorldNode* target) const;
    // The member's segment at that place of the play order; null past the entries built.
    const _TBActorAnimSegment* PlayOrderSegment(const CFWorldNode* member, int index) const;

    int32_t m_currentID;
    int32_t m_currentRecord;   // -1 when none
    int32_t m_memberCount;
    int32_t m_state;
    uint32_t m_speechCRC;
    _TFStreamHandle* m_pSpeechStream;
    float m_lastStreamTime;   // seconds
    CFWorldSector* m_pLocatorSector;
    CCutsceneLocator* m_pLocator;
    sCutsceneInfo m_cutscenes[CUTSCENE_RECORDS];
    CCutsceneCamera* m_pCutsceneCamera;
    CFWorldNode* m_pCameraBoxNode;
    uint8_t m_registeredCount;
    COverlaySet* m_pOverlaySet;
    CTextureOverlay* m_pTopBar;
    CTextureOverlay* m_pBottomBar;
    float m_barHeight;
    CFStringTableResource* m_pStringTable;
    _TBStringTableString* m_pSubtitleEntry;
    char16_t m_remainingText[CUTSCENE_TEXT];
    char16_t m_shownText[CUTSCENE_TEXT];
    float m_speakerColour[3];
    CECCutsceneLiteController* m_pLiteController;
    CFWorldNode* m_pLiteCameraObject;
    int32_t m_liteCounters[3];
    int32_t m_liteCameraCounter;
    sCutsceneCut m_cuts[CUTSCENE_CUTS];
    int32_t m_cutCount;
    int32_t m_segmentFinished;   // 1 for one frame after every member finished its segment
    float m_savedHeroOrientation[4];

private:
    // The members of the running cutscene: the locator's children along their sibling ring.
    template <class Operation>
    void ForEachMember(Operation operation);
    // The state machine's steps.
    void UpdateLoading();
    void UpdateStarting();
    void UpdatePlaying(float dt);
    void UpdateLeaving();
    void UpdateFinished();
    // The "CutsceneCamera" node of the current level world, found once.
    void FindCutsceneCamera();
    // The level world's room and portal flags.
    void SetWorldCameraFlags(bool on);
    // Stop's work, whatever the state.
    void StopNow();
    // A prop object's exit (neither a scenery prop, an attachment, a simple animated object nor a head).
    void StopPropObject(CFWorldNode* member, sCutsceneSaveData& record);
};

template <class Operation>
void CCutsceneManager::ForEachMember(Operation operation)
{
    CFWorldNode* first = m_pLocator ? m_pLocator->fFirstChild : nullptr;
    CFWorldNode* member = first;
    while (member) {
        CFWorldNode* next = member->fNextSibling;
        operation(member);
        member = next == first ? nullptr : next;
    }
}
