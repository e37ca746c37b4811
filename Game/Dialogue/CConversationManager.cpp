// The conversation manager: starting and stopping, the lines, the cameras.
// The command language is in ConversationCommands.cpp.
#include "Dialogue/CConversationManager.h"

#include <cstdio>
#include <cstring>

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Dialogue/CSpeechManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

// Runs an exchange as a small state machine stepped once per Update. StartConversation turns a key
// into a variant, counts its lines and hands over to StartCurrentLine, which speaks, animates and
// picks a camera; Update then runs the timers and due commands and moves to the next line or to
// StopConversation. These steps communicate through the bits of m_flags and the two records in
// m_characters, so the order in which they are written matters. StopConversation gives back what
// TakeCharacters and SetCurrentCamera took, and needs those flags and records still intact.
constexpr uint32_t PLAYER_TRANSFORM_FREE = 0x20000000;   // the player's transform moves by itself
constexpr uint32_t NODE_KEEPS_MOTION = 0x00200000;
constexpr float CONVERSATION_PUSH_GAIN = 0.6f;
constexpr int HUD_BARS_IN_BELOW = 2;   // widescreen states 2 and 3: the bars are out
constexpr int FACEICON_NAME = 96;
const char* const FACEICON_PREFIX = "t_icon_";
const char* const FACEICON_SUFFIX = "_hud";
const char* const FACEICON_SPECIAL = "t_marchaeologist";   // never equal to a "t_icon_" name
const char* const FACEICON_SPECIALICON = "t_icon_arch_hud";

CMode_Game* Game() { return CMode_Game::Get(); }

CComponent_Hud* Hud()
{
    CMode_Game* game = Game();
    return game ? game->m_pHud : nullptr;
}

CSpeechManager* Speech()
{
    CMode_Game* game = Game();
    return game ? game->m_pSpeechManager : nullptr;
}

CFActorResource* ActorOf(CPropCharacter* character) { return character ? character->fActorResource : nullptr; }

// The next value of the shared generator's recipe on the state; bits 16 to 30 of it.
uint32_t DrawFrom(uint32_t* state)
{
    *state = *state * 214013u + 2531011u;
    // The result lies between 0 and 32767, and callers reduce it with a modulo. A state of 0
    // becomes 2531011, which yields 38.
    return (*state >> 16) & 0x7FFF;
}

void ResetMotion(CPropCharacter* character)
{
    // A transform of another kind has no velocity or acceleration here and is left alone. The
    // character itself must not be null.
    if (auto* moving = dynamic_cast<CFMovingTransform*>(character->fTransform)) {
        const TBVector rest = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(moving->fVelocity, rest, sizeof(TBVector));
        std::memcpy(moving->fAcceleration, rest, sizeof(TBVector));
    }
}

void SetTransformFree(CPropCharacter* character, bool free)
{
    if (character && character->fTransform)
        character->fTransform->SetFlags(free ? PLAYER_TRANSFORM_FREE : 0, PLAYER_TRANSFORM_FREE);
}

// The HUD's bars slide out when they are in (states 0 and 1), or in when they are out.
void SlideBars(bool in)
{
    CComponent_Hud* hud = Hud();
    if (!hud)
        return;
    const bool out = hud->GetCurrentWidescreenState() >= uint32_t(HUD_BARS_IN_BELOW);
    // With in true, state 2 leads to a call and state 1 to none, because the bars are in already.
    // Several steps of one stop can therefore ask for the same thing.
    if (in == out)
        hud->EnableWidescreenBars(in);
}

}   // namespace

// m_pCharacter must be set beforehand; a null one is accepted and leaves the idle animation 0. The
// default animation is saved now because the mood animations replace it during the lines, and
// StopConversation restores it from m_idleAnim.
void CConversationCharacter::StartConversation()
{
    std::strcpy(m_mood, "neutral");
    m_overrideAnim = 0;
    m_talking = 0;
    m_idleAnim = 0;
    CFActorResource* actor = ActorOf(m_pCharacter);
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor))
        m_idleAnim = tree->m_defaultAnim;
    else if (auto* queue = dynamic_cast<CFAnimatingActorResource*>(actor))
        m_idleAnim = queue->fDefaultType;
}

void CConversationCharacter::StopConversation(int free)
{
    if (!m_pCharacter)
        return;
    // When freed, a character gets its idle back only with m_restoreIdleWhenFree, which the
    // manager's constructor sets for the second record. The player's character thus keeps whatever
    // it is playing.
    if (!free || m_restoreIdleWhenFree == 1) {
        CFActorResource* actor = ActorOf(m_pCharacter);
        if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor)) {
            tree->FlushAnims(g_CONVERSATION_ANIM_BLEND);
            tree->SetDefaultAnim(m_idleAnim, 1, g_CONVERSATION_ANIM_BLEND);
        } else if (auto* queue = dynamic_cast<CFAnimatingActorResource*>(actor)) {
            queue->PlayAnimOfType(m_idleAnim, FANIMLOOP_VARIANTS, FANIMIGNORE_TYPE, 0, -1, g_CONVERSATION_ANIM_BLEND,
                                  1.0f, 0.0f, nullptr);
            queue->SetDefaultAnim(m_idleAnim, 0);
        }
    }
    // The rest undoes the bars and the cutscene of TakeCharacters, which has no place in a free
    // conversation.
    if (free)
        return;
    SlideBars(false);
    // This must be the same record that was passed to EnterCutScene.
    m_pCharacter->ExitCutScene(&m_record);
    if (!(m_pCharacter->fFlags & NODE_KEEPS_MOTION))
        ResetMotion(m_pCharacter);
}

CConversationManager::CConversationManager() : CManagerBase(MANAGERTYPE_CONVERSATION)
{
    static const char* const mouths[] = {"breathe", "concerned", "o",    "ooo",   "sad", "smile",
                                         "smirk",   "straight",  "swim", "XxXxX", "none"};
    static const char* const eyes[] = {"closed", "open", "blink", "dead", "winkl", "winkr"};
    static const char* const ghostEyes[] = {"lookleft", "lookright"};
    // A name's position in its table becomes its index in the CRC array, so reordering names
    // changes what an index means. The loop bounds must match the table lengths.
    for (int i = 0; i < 11; i++)
        m_mouthCRCs[i] = bkStringLwrCRC(mouths[i], 0);
    for (int i = 0; i < 6; i++)
        m_eyeCRCs[i] = bkStringLwrCRC(eyes[i], 0);
    for (int i = 0; i < 2; i++)
        m_ghostEyeCRCs[i] = bkStringLwrCRC(ghostEyes[i], 0);
    m_talkingPrefixCRC = bkStringCRC("talking_", 0);
    m_listeningPrefixCRC = bkStringCRC("listening_", 0);
    m_characters[1].m_restoreIdleWhenFree = 1;
}

_TBStringTableString* CConversationManager::Entry(unsigned int crc)
{
    return m_pStringTable ? m_pStringTable->FindStringTableEntryByCRC(crc, 0) : nullptr;
}

unsigned int CConversationManager::GenerateVariantCRC(int variant)
{
    if (variant <= 0)
        return m_conversationCRC;
    // The CRC of the shorter key is the seed, so the full key's text is never needed. Variant 1
    // hashes "_a" onto it and variant 26 "_z", the last one that gives a letter.
    const unsigned char suffix[2] = {'_', static_cast<unsigned char>('a' + variant - 1)};
    return bkCRC32(suffix, 2, m_conversationCRC);
}

unsigned int CConversationManager::GenerateLineCRC(int line)
{
    if (line <= 0)
        return m_variantCRC;
    char suffix[16];
    const int length = std::snprintf(suffix, sizeof suffix, "_%d", line);
    return bkCRC32(reinterpret_cast<const unsigned char*>(suffix), length, m_variantCRC);
}

int CConversationManager::CountConversationVariations(unsigned int key)
{
    // GenerateVariantCRC reads m_conversationCRC, so the key is swapped in for the count and the
    // old value put back. If K, K_a and K_b exist and K_c does not, the count is 3; if K itself is
    // missing it is 0, whatever letters follow.
    const uint32_t saved = m_conversationCRC;
    m_conversationCRC = key;
    int count = 0;
    // Letters run out at 'z'.
    while (count <= 26 && Entry(GenerateVariantCRC(count)))
        count++;
    m_conversationCRC = saved;
    return count;
}

int CConversationManager::StartConversation(unsigned int key, CPropCharacter* other, float* position, int priority,
                                            CFWorldNodeGroup* cameras, float* orientation)
{
    if (key == 0)
        return 0;
    m_skippable = 1;
    // An equal priority does not interrupt: a running conversation gives way only to a higher
    // number.
    if ((m_flags & CONVERSATION_PLAYING) && priority <= m_priority)
        return 0;
    // The old conversation has to be stopped while the flags, characters and camera still describe
    // it; the lines below overwrite them.
    StopConversation();
    m_faceIconCRC = 0;
    if (!m_pStringTable)
        return 0;
    m_variantCRC = m_conversationCRC = key;
    m_pCameraGroup = cameras;
    if (cameras && cameras->fMemberCount == 0)
        DebugMessage("Camera group \"%s\" has no cameras in it!", cameras->fName);
    m_pCurrentCamera = nullptr;
    // Bit 31 is tag "1", which CameraTags also reports for a camera without its own class data, so
    // such cameras can be picked by default.
    m_allowedTags = 0x80000000;
    m_flags = (m_flags & ~(CONVERSATION_FREE | CONVERSATION_RANDOMEVERY)) | CONVERSATION_RANDOMNEXT;
    const int variants = CountConversationVariations(key);
    if (variants == 0) {
        DebugMessage("Requested conversation not found");
        return 0;
    }
    // Seeding from the key makes the camera choices repeatable: the same key, group and tags give
    // the same sequence, without drawing on bHoldRand.
    m_cameraSeed = key;
    int variant = 0;
    // A single variant skips the draw, since the loop would never end if that variant had also
    // been the last one. With 3 variants and 1 played last, a drawn 1 is thrown away until 0 or 2
    // comes up.
    if (variants > 1) {
        do
            variant = int(DrawFrom(&bHoldRand) % uint32_t(variants));
        while (variant == m_lastVariant);
    }
    m_lastVariant = variant;
    m_variantCRC = GenerateVariantCRC(variant);
    m_lineCount = 1;
    while (Entry(GenerateLineCRC(m_lineCount)))
        m_lineCount++;
    m_currentLine = 0;
    m_characters[0].m_pCharacter = CCharacterManager::CurrentCharacter();
    m_characters[1].m_pCharacter = other;
    m_characters[0].StartConversation();
    m_characters[1].StartConversation();
    m_priority = priority;
    m_flags |= CONVERSATION_PLAYING;
    m_lineTime = 0.0f;
    // The first line has to start before the characters are taken. CONVERSATION_FREE was cleared
    // above and is tested below, so a line that sets it here keeps both characters out of the
    // cutscene.
    StartCurrentLine();
    m_flags &= ~CONVERSATION_FACING;
    if (!(m_flags & CONVERSATION_FREE))
        TakeCharacters(position, orientation);
    return 1;
}

// Both pointers may be null. A position together with a placed other character turns the player
// towards that character, and orientation is then ignored; otherwise orientation is used if given.
// A player without a next transform is not moved at all.
void CConversationManager::TakeCharacters(float* position, float* orientation)
{
    SlideBars(true);
    for (CConversationCharacter& character : m_characters)
        if (character.m_pCharacter)
            character.m_pCharacter->EnterCutScene(&character.m_record, nullptr, 1);
    CPropCharacter* player = m_characters[0].m_pCharacter;
    CPropCharacter* other = m_characters[1].m_pCharacter;
    if (!player)
        return;
    SetTransformFree(player, false);
    if (CFTransform* next = player->fNextTransform) {
        if (position)
            next->SetPosition(position);
        if (position && other && other->fTransform) {
            float facing[4];
            // The angle is measured from the new position rather than from where the player stands
            // now. It is kept because StopConversation writes it to the heading again.
            m_playerFacingAngle = UtilGetOrientationPointToPoint(facing, position, other->fTransform->fPosition, 1);
            next->SetOrientation(facing);
            if (auto* playable = dynamic_cast<CPropPlayableCharacter*>(player))
                playable->m_heading = m_playerFacingAngle;
            m_flags |= CONVERSATION_FACING;
        } else if (orientation) {
            next->SetOrientation(orientation);
        }
        player->Teleport();
    }
    // Speed left over from before the conversation would otherwise still be in the transform.
    ResetMotion(player);
}

void CConversationManager::StopConversation()
{
    if (!(m_flags & CONVERSATION_PLAYING))
        return;
    m_priority = 0;
    // CONVERSATION_JUSTFINISHED stays up until Update next finds nothing playing, or a pause, and
    // clears it.
    m_flags = (m_flags & ~CONVERSATION_PLAYING) | CONVERSATION_JUSTFINISHED;
    // Without a current camera this returns at once, so a conversation that never took the view
    // does not push the hint camera.
    SetCurrentCamera(nullptr, 0.0f);
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    if (characters && characters->m_pCurrentCharacter) {
        CPropCharacter* current = characters->m_pCurrentCharacter;
        const CFEntityClass* entityClass = current->fEntityClass;
        auto* hero = dynamic_cast<CPropGulpo*>(current);
        if (hero && hero->m_pAttachmentManager && entityClass &&
            (entityClass->fId == FENTITYCLASSID_GULPO || current->fEntityClass->HasParentClass(FENTITYCLASSID_GULPO))) {
            // An expression set during a line would otherwise remain on the face after the
            // conversation.
            hero->m_pAttachmentManager->SetMouthShape(GULPOMOUTH_HEADOPEN);
            hero->m_pAttachmentManager->SetEyeShapes(GULPOEYES_OPEN);
        }
    }
    const int free = (m_flags & CONVERSATION_FREE) ? 1 : 0;
    for (CConversationCharacter& character : m_characters)
        character.StopConversation(free);
    CPropCharacter* player = m_characters[0].m_pCharacter;
    // Written again after ExitCutScene, so the player comes out with the heading it was given when
    // it was turned.
    if ((m_flags & CONVERSATION_FACING) && player)
        if (auto* playable = dynamic_cast<CPropPlayableCharacter*>(player))
            playable->m_heading = m_playerFacingAngle;
    SetTransformFree(player, true);
}

void CConversationManager::Reset()
{
    m_pStringTable = nullptr;
    // Must come before the flags are zeroed: StopConversation does nothing once
    // CONVERSATION_PLAYING is gone, and the characters would stay in the cutscene.
    StopConversation();
    m_flags = 0;
    m_commandList.Clear(0);
}

void CConversationManager::Update()
{
    // While paused, neither m_lineTime nor m_waitTime moves, so the line resumes where it stood.
    if (!(m_flags & CONVERSATION_PLAYING) || (m_flags & CONVERSATION_PAUSED)) {
        m_flags &= ~CONVERSATION_JUSTFINISHED;
        return;
    }
    CSpeechManager* speech = Speech();
    m_lineTime += CFSystem::deltaTSeconds;
    float t = speech ? speech->GetTValue() : 1.0f;
    CMode_Game* game = Game();
    const CFController* pad = game ? &game->m_controllers.m_controller : nullptr;
    const _TBIInputChannel* cross = pad && pad->fChannels && CONTROLLERCHANNEL_BUTTONBOTTOM < pad->fChannelCount
                                        ? pad->fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM]
                                        : nullptr;
    // The button's value is tested, not a fresh press, so holding it skips again whenever a new
    // line has played for CONVERSATION_SKIPTIME. Skipping lifts every hold on the line: the
    // speech, the wait and the camera animation.
    if (!(m_flags & CONVERSATION_FREE) && m_lineTime >= CONVERSATION_SKIPTIME && m_skippable && cross &&
        cross->value != 0) {
        if (speech)
            speech->StopSpeech(1, 0, 1);
        t = 1.0f;
        if (m_flags & CONVERSATION_WAIT)
            m_cameraAnimCRC = 0;
        m_waitTime = 0.0f;
    }
    // Evaluated after the skip, which may just have zeroed m_cameraAnimCRC. No animation or no
    // camera counts as done.
    const bool cameraDone =
        !m_cameraAnimCRC || !m_pCurrentCamera || !m_pCurrentCamera->IsAnimPlaying(m_cameraAnimCRC);
    if (m_waitTime > 0.0f)
        m_waitTime -= CFSystem::deltaTSeconds;
    const bool speechIdle = !speech || speech->m_state == SPEECHSTATE_IDLE;
    if (m_waitTime <= 0.0f && speechIdle && (!(m_flags & CONVERSATION_WAIT) || cameraDone)) {
        // Commands whose fraction has not been reached, for example after a skip, still run before
        // the line is left.
        ProcessCommands(1.0f);
        m_currentLine++;
        m_lineTime = 0.0f;
        if (m_currentLine < m_lineCount)
            StartCurrentLine();
        else
            StopConversation();
        return;
    }
    // With the speech idle and no wait, only the camera animation is holding the line, so the
    // fraction counts as 1 and the remaining commands run.
    ProcessCommands(speechIdle && m_waitTime <= 0.0f ? 1.0f : t);
}

CConversationCharacter* CConversationManager::GetCharacterFromString(const char* key, int makeIcon)
{
    if (!key)
        return nullptr;
    if (makeIcon) {
        // N lies between the first "_" and the next one found from two characters after it.
        const char* first = std::strchr(key, '_');
        // Checking first[1] keeps first + 2 inside the string. For "p_abc_1" the part between is
        // "abc" and the icon name becomes "t_icon_abc_hud".
        const char* second = first && first[1] ? std::strchr(first + 2, '_') : nullptr;
        if (second) {
            char name[FACEICON_NAME];
            const int length = std::snprintf(name, sizeof name, "%s%.*s%s", FACEICON_PREFIX,
                                             int(second - first - 1), first + 1, FACEICON_SUFFIX);
            // A name too long for the buffer leaves m_faceIconCRC unchanged, as does a key without
            // a second underscore.
            if (length > 0 && length < int(sizeof name))
                m_faceIconCRC = std::strcmp(name, FACEICON_SPECIAL) == 0 ? bkStringCRC(FACEICON_SPECIALICON, 0)
                                                                         : bkStringCRC(name, 0);
        }
    }
    return key[0] == 'p' || key[0] == 'P' ? &m_characters[0] : &m_characters[1];
}

void CConversationManager::StartCurrentLine()
{
    m_showFaceIcon = 1;
    m_waitTime = 0.0f;
    // A wait belongs to one line; left set, it would make this line wait for the previous line's
    // camera animation.
    if (m_flags & CONVERSATION_WAIT) {
        m_flags &= ~CONVERSATION_WAIT;
        m_cameraAnimCRC = 0;
    }
    _TBStringTableString* entry = Entry(GenerateLineCRC(m_currentLine));
    if (!entry)
        return;
    m_pSpeaker = entry->sideText ? GetCharacterFromString(entry->sideText, 1) : nullptr;
    if (CSpeechManager* speech = Speech()) {
        if (m_pSpeaker) {
            TFColour colour = g_white;
            const CFEntityClass* entityClass = m_pSpeaker->m_pCharacter ? m_pSpeaker->m_pCharacter->fEntityClass : nullptr;
            // The cast to CECCharacter below is valid only for this class or one derived from it;
            // other speakers keep the white subtitle.
            if (entityClass && (entityClass->fId == FENTITYCLASSID_CHARACTER ||
                                const_cast<CFEntityClass*>(entityClass)->HasParentClass(FENTITYCLASSID_CHARACTER))) {
                const auto* settings = static_cast<const CECCharacter*>(entityClass);
                colour = {settings->fByte1, settings->fByte2, settings->fByte3, settings->fByte4};
            }
            speech->PlaySpeech(entry, colour, m_pSpeaker->m_pCharacter, m_showFaceIcon ? m_faceIconCRC : 0);
        } else {
            speech->PlaySpeech(entry, g_white, nullptr, 0);
        }
    }
    ReadCommands(entry);
    const bool free = (m_flags & CONVERSATION_FREE) != 0;
    for (int i = 0; i < 2; i++) {
        CConversationCharacter& character = m_characters[i];
        character.m_talking = &character == m_pSpeaker ? 1 : 0;
        auto* actor = dynamic_cast<CFBaseAnimActorResource*>(ActorOf(character.m_pCharacter));
        // An override animation that runs on from the previous line is not cut off. Only the
        // default beneath it changes, and m_overrideAnim is kept so the next line can check again.
        if (character.m_overrideAnim && actor && actor->IsAnimPlaying(character.m_overrideAnim)) {
            SetCharacterMoodDefaultAnim(&character);
        } else {
            if (!(i == 0 && free))
                PlayCharacterMoodAnim(&character);
            character.m_overrideAnim = 0;
        }
    }
    if (!(m_flags & CONVERSATION_FREE) && (m_flags & (CONVERSATION_RANDOMNEXT | CONVERSATION_RANDOMEVERY))) {
        // PickRandomCamera may return null, which sends the view back to the hint camera if a
        // conversation camera was current.
        SetCurrentCamera(PickRandomCamera(), m_cameraBlendTime);
        m_flags &= ~CONVERSATION_RANDOMNEXT;
    }
    // Comes last so that commands at fraction 0 act on top of the mood animation and the random
    // camera chosen above.
    ProcessCommands(0.0f);
}

uint32_t CConversationManager::TagBits(const char* token)
{
    uint32_t bits = 0;
    for (const char* c = token; c && *c; c++)
        if (*c >= '1' && *c <= 'P')
            bits |= 1u << (0x50 - *c);
    return bits;
}

uint32_t CConversationManager::CameraTags(const CConversationCamera* camera)
{
    const CFEntityClass* entityClass = camera ? camera->fEntityClass : nullptr;
    if (!entityClass || entityClass->fId != FENTITYCLASSID_CONVERSATIONCAMERA)
        return 0x80000000;   // tag "1"
    // The world file stores the designer's mask bit-reversed: as stored it is already in the tags' bits.
    return static_cast<const CECConversationCamera*>(entityClass)->fTags;
}

CConversationCamera* CConversationManager::PickRandomCamera()
{
    if (!m_pCameraGroup) {
        DebugMessage("No camera group was specified! Cannot set camera");
        return nullptr;
    }
    uint32_t count = 0;
    m_pCameraGroup->ForEachMember([this, &count](CFWorldNode* member) {
        auto* camera = dynamic_cast<CConversationCamera*>(member);
        if (camera && (CameraTags(camera) & m_allowedTags))
            count++;
    });
    if (count == 0)
        return nullptr;
    // The seed advances only when there is something to pick. Both passes must use the same test
    // and the same order, or r could run past the last match.
    uint32_t r = DrawFrom(&m_cameraSeed) % count;
    CConversationCamera* picked = nullptr;
    m_pCameraGroup->ForEachMember([this, &r, &picked](CFWorldNode* member) {
        auto* camera = dynamic_cast<CConversationCamera*>(member);
        // r is tested last, so only matching cameras use it up. With r = 1 the first match lowers
        // it to 0 and the second is picked; after that !picked stops further counting.
        if (!picked && camera && (CameraTags(camera) & m_allowedTags) && r-- == 0)
            picked = camera;
    });
    return picked;
}

void CConversationManager::SetCurrentCamera(CConversationCamera* camera, float blend)
{
    // Prevents pushing the same camera twice, and guarantees that old is not null further down,
    // where camera is null and so differs from the current one.
    if (camera == m_pCurrentCamera)
        return;
    CMode_Game* game = Game();
    CCameraManager* cameras = game ? game->m_pCameraManager : nullptr;
    if (camera) {
        m_pCurrentCamera = camera;
        if (cameras && camera->m_pCamera)
            cameras->PushCamera(camera->m_pCamera, blend == 0.0f ? CAMERATRANSITION_CUT : CAMERATRANSITION_BLEND,
                                blend, 1, nullptr, CONVERSATION_PUSH_GAIN);
        camera->EnableNode(1);
        return;
    }
    CConversationCamera* old = m_pCurrentCamera;
    m_pCurrentCamera = nullptr;
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    if (FP_CHintCamera* hint = level ? level->m_pHintCamera : nullptr; hint && cameras)
        cameras->PushCamera(hint, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, CONVERSATION_PUSH_GAIN);
    SlideBars(false);
    old->EnableNode(0);
}
