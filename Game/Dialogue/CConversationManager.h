// Conversations: scripted exchanges between the player's character and one
// other character, line after line.
//
// A conversation is named by the CRC of its base key K in the level's string
// table; its variants are K, K_a, K_b, ... and the lines of a variant V are V,
// V_1, V_2, ... up to the first missing key (their CRCs continue the shorter
// key's). Each start picks a variant other than the last one played. A line
// is spoken by the speech manager with its subtitle; its speaker key picks the
// speaker ("p..." the player) and the face icon. The line's command string
// ("X(args)" commands: animations, expressions, moods, cameras, script nodes,
// waits, timings) is read into a pool of ten commands, each run once the
// line's speech has come to the command's start fraction. A line ends when
// its speech is idle, its wait is over and, after a wait, its camera
// animation has played; then the next starts, or the conversation stops.
// Unless freed, a conversation takes the two characters into a cutscene and
// the view through the conversation cameras of its camera group.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/CNewList.h"
#include "frRuntime/frLightingRig.h"

class CConversationCamera;
class CFStringTableResource;
class CFWorldNodeGroup;
class CPropCharacter;
struct _TBStringTableString;

// The manager's flags.
enum : uint32_t {
    CONVERSATION_PLAYING = 0x80000000,
    CONVERSATION_PAUSED = 0x40000000,
    CONVERSATION_FREE = 0x20000000,         // the characters and the camera are not taken
    CONVERSATION_FACING = 0x10000000,       // the player was turned to face the other character
    CONVERSATION_WAIT = 0x08000000,         // a wait was given for the current line
    CONVERSATION_RANDOMEVERY = 0x04000000,  // a random camera at every line
    CONVERSATION_RANDOMNEXT = 0x02000000,   // a random camera at the next line start
    CONVERSATION_JUSTFINISHED = 0x01000000,
};

enum EConversationCommandKind : int32_t {
    CONVERSATIONCOMMAND_ANIMATION = 0,
    CONVERSATIONCOMMAND_EXPRESSION = 1,
    CONVERSATIONCOMMAND_MOOD = 2,
    CONVERSATIONCOMMAND_LOOK = 3,
    CONVERSATIONCOMMAND_CAMERA = 4,
    CONVERSATIONCOMMAND_NODE = 5,
    CONVERSATIONCOMMAND_FREE = 6,
    CONVERSATIONCOMMAND_NEXTSUBTITLE = 7,
};

constexpr int CONVERSATION_COMMANDS = 10;
constexpr int CONVERSATION_MOOD = 64;
constexpr float CONVERSATION_SKIPTIME = 0.2f;       // seconds a line plays before it can be skipped
constexpr float g_CONVERSATION_ANIM_BLEND = 0.05f;

// A command's arguments: the space-separated tokens inside its brackets.
constexpr int CONVERSATION_TOKEN = 64;
constexpr int CONVERSATION_TOKENS = 4;
struct SConversationTokens {
    char text[CONVERSATION_TOKENS][CONVERSATION_TOKEN];
    int count;
};

class CConversationCommand : public CListEntry {
public:
    int32_t m_kind = 0;
    const char* m_pArgs = nullptr;   // just after the opening bracket, in the line's command string
    float m_start = 0.0f;            // fraction of the line's speech
};

class CConversationManager;

class CConversationCharacter {
public:
    // Neutral mood, no override, not talking, the actor's default animation kept as the idle one.
    void StartConversation();
    // The idle animation back unless freed (or when restoring when free), and out of the cutscene unless free.
    void StopConversation(int free);

    CPropCharacter* m_pCharacter = nullptr;
    char m_mood[CONVERSATION_MOOD] = {};
    int32_t m_talking = 0;
    uint32_t m_overrideAnim = 0;
    uint32_t m_idleAnim = 0;
    sCutsceneSaveData m_record = {};
    int32_t m_restoreIdleWhenFree = 0;
};

class CConversationManager : public CManagerBase {
public:
    // Manager type 11; the expression names' CRCs made once.
    CConversationManager();
    // The pooled commands leave the list (they belong to the manager, never to the list).
    ~CConversationManager() override { m_commandList.Clear(0); }

    // Starts the conversation of the key with the other character; 1 when it started.
    int StartConversation(unsigned int key, CPropCharacter* other, float* position, int priority,
                          CFWorldNodeGroup* cameras, float* orientation);
    // Stops a running conversation: just finished, the camera and the characters given back.
    void StopConversation();
    // No string table, stopped, flags 0, no commands.
    void Reset();
    // The frame's work: the skip, the waits, the commands due, the next line.
    void Update();
    // The level's string table of conversations.
    void SetStringTable(CFStringTableResource* table) { m_pStringTable = table; }

    // Speaks the current line, reads its commands and runs those at fraction 0.
    void StartCurrentLine();
    // Reads the entry's command string into the command list.
    void ReadCommands(_TBStringTableString* entry);
    // Runs and removes every listed command whose start fraction is at most t.
    void ProcessCommands(float t);
    void ProcessCommand(CConversationCommand* command);
    void PlayCharacterOverrideAnim(CConversationCharacter* character, int loop);
    // The "talking_" or "listening_" animation of the mood (else of "neutral") plays and becomes the default.
    void PlayCharacterMoodAnim(CConversationCharacter* character);
    void SetCharacterMoodDefaultAnim(CConversationCharacter* character);
    // The player's record for a key beginning with "p", else the other's; with makeIcon the face icon
    // CRC from the key.
    CConversationCharacter* GetCharacterFromString(const char* key, int makeIcon);
    // The number of consecutive variants of the key in the table.
    int CountConversationVariations(unsigned int key);
    // The CRC of the conversation's variant i, and of the chosen variant's line n.
    unsigned int GenerateVariantCRC(int variant);
    unsigned int GenerateLineCRC(int line);
    // Makes the camera current (null: back to the hint camera).
    void SetCurrentCamera(CConversationCamera* camera, float blend);
    // One of the group's cameras sharing a tag with the allowed tags, from the camera seed; null for none.
    CConversationCamera* PickRandomCamera();

    // The tag bits of a tag token: character t (from '1' to 'P') is bit 0x50 - t.
    static uint32_t TagBits(const char* token);
    // A conversation camera's tag mask in those bits (the class stores the designer's bits reversed).
    static uint32_t CameraTags(const CConversationCamera* camera);

    CFStringTableResource* m_pStringTable = nullptr;
    uint32_t m_faceIconCRC = 0;
    uint8_t m_skippable = 0;
    uint32_t m_flags = 0;
    float m_playerFacingAngle = 0.0f;
    float m_waitTime = 0.0f;
    float m_lineTime = 0.0f;
    int32_t m_priority = 0;
    uint32_t m_variantCRC = 0;
    uint32_t m_conversationCRC = 0;
    int32_t m_lastVariant = -1;
    int32_t m_lineCount = 0;
    int32_t m_currentLine = 0;
    CNewList m_commandList;
    CConversationCommand m_commands[CONVERSATION_COMMANDS];
    uint32_t m_talkingPrefixCRC = 0;
    uint32_t m_listeningPrefixCRC = 0;
    uint32_t m_cameraSeed = 0;
    CConversationCharacter m_characters[2];
    CConversationCharacter* m_pSpeaker = nullptr;
    CFWorldNodeGroup* m_pCameraGroup = nullptr;
    uint32_t m_allowedTags = 0x80000000;
    CConversationCamera* m_pCurrentCamera = nullptr;
    uint32_t m_cameraAnimCRC = 0;
    int32_t m_showFaceIcon = 0;
    float m_cameraBlendTime = 0.0f;

    // Lower-case CRCs of the expression names.
    uint32_t m_mouthCRCs[11] = {};
    uint32_t m_eyeCRCs[6] = {};
    uint32_t m_ghostEyeCRCs[2] = {};

private:
    // The entry of the key CRC in the table, or null.
    _TBStringTableString* Entry(unsigned int crc);
    // Takes the player's character and the other into the conversation: cutscene, place, facing.
    void TakeCharacters(float* position, float* orientation);
    // The expression command's part ("m..." the mouth, else the eyes) and name.
    void Expression(const char* part, const char* name);
    // The camera command's tokens.
    void Camera(const SConversationTokens& tokens);
};
