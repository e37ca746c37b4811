// A conversation line's commands: "X(args)" read from the line's command
// string into the pool, and run by kind at their start fractions.
//
// Arguments are the space-separated tokens inside the brackets, each cut to
// fit its buffer; a token the text lacks is empty.
#include <cstdio>
#include <cstring>

#include "Cameras/CWorldNodeCamera.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

// Turns the command text of a conversation line into timed actions. ReadCommands parses the text,
// acts at once on the letters that just set the line's state, and puts the rest on m_commandList
// with a start fraction. ProcessCommands later takes off those whose start has been reached, and
// ProcessCommand splits their arguments and drives animations, moods, expressions, cameras, nodes
// or the next subtitle. Listed commands point into the entry's text, so that text has to outlive
// them. The camera and free modes are shared through m_flags.
constexpr int TOKEN = CONVERSATION_TOKEN;
constexpr int TOKENS = CONVERSATION_TOKENS;
constexpr float CAMERA_ANIM_BLEND = 0.12f;
using STokens = SConversationTokens;

// The tokens between the arguments' start and the closing bracket.
STokens Tokens(const char* args)
{
    // Zeroed so that missing tokens read as empty strings and filled ones are already terminated.
    // "p  wave loop)" gives "p", "wave" and "loop" with a count of 3; without a closing bracket
    // the count is 0.
    STokens tokens = {};
    const char* end = args ? std::strchr(args, ')') : nullptr;
    for (const char* c = args; c && c < end && tokens.count < TOKENS;) {
        while (c < end && *c == ' ')
            c++;
        if (c == end)
            break;
        int length = 0;
        // The characters past the buffer are still stepped over, so the tail of a long token does
        // not become a token of its own.
        for (; c < end && *c != ' '; c++)
            if (length < TOKEN - 1)
                tokens.text[tokens.count][length++] = *c;
        tokens.count++;
    }
    return tokens;
}

// Setting bit 0x20 folds an ASCII capital to its small letter, so 'P' matches 'p'. An empty token
// becomes a space and matches no letter.
bool Begins(const char* token, char letter) { return (token[0] | 0x20) == letter; }

bool IsOrDerives(CFEntityClass* entityClass, EFEntityClassId id)
{
    return entityClass && (entityClass->fId == id || entityClass->HasParentClass(id));
}

// The index of the CRC in the table, or -1.
int IndexOf(const uint32_t* crcs, int count, uint32_t crc)
{
    for (int i = 0; i < count; i++)
        if (crcs[i] == crc)
            return i;
    return -1;
}

}   // namespace

void CConversationManager::ReadCommands(_TBStringTableString* entry)
{
    const char* text = entry && entry->attachments ? reinterpret_cast<const char*>(entry->attachments[0]) : nullptr;
    // Holds for the commands that follow until another 't' changes it: in "a(p wave) t(50) m(p
    // sad)" the animation starts at 0.0 and the mood at 0.5.
    float start = 0.0f;
    int next = 0;   // the pool is searched from its first entry for each line
    for (const char* c = text; c && *c;) {
        while (*c == ' ')
            c++;
        if (!*c)
            break;
        const char* open = std::strchr(c, '(');
        if (!open) {
            DebugMessage("No open bracket on command");
            return;
        }
        const char* close = std::strchr(open + 1, ')');
        if (!close) {
            DebugMessage("No close bracket on command");
            return;
        }
        // Stays -1 for letters that are dealt with during reading, and for unknown ones, so they
        // take no pool entry. Only the command's first letter is looked at.
        int kind = -1;
        switch (*c | 0x20) {
        case 'a': kind = CONVERSATIONCOMMAND_ANIMATION; break;
        case 'e': kind = CONVERSATIONCOMMAND_EXPRESSION; break;
        case 'm': kind = CONVERSATIONCOMMAND_MOOD; break;
        case 'l':
            kind = CONVERSATIONCOMMAND_LOOK;
            DebugMessage("Look: %s", open + 1);
            break;
        case 'c':
            kind = CONVERSATIONCOMMAND_CAMERA;
            // A camera at the line's start ends the random choice already while reading, before
            // the command runs. One with a later start leaves it on until Camera finds the named
            // camera.
            if (start == 0.0f)
                m_flags &= ~(CONVERSATION_RANDOMNEXT | CONVERSATION_RANDOMEVERY);
            break;
        case 's': kind = CONVERSATIONCOMMAND_NODE; break;
        case 'f':
            // Free from the very start of the conversation, or free already, needs just the flag.
            // Otherwise there are characters and a camera to release at the right moment, so a
            // command is listed.
            if ((m_currentLine == 0 && start == 0.0f) || (m_flags & CONVERSATION_FREE))
                m_flags |= CONVERSATION_FREE;
            else
                kind = CONVERSATIONCOMMAND_FREE;
            break;
        case 'd': kind = CONVERSATIONCOMMAND_NEXTSUBTITLE; break;
        case 'w':
            if (std::sscanf(open + 1, "%f", &m_waitTime) != 1)
                m_waitTime = 0.0f;
            m_flags |= CONVERSATION_WAIT;
            break;
        case 't': {
            float percent = 0.0f;
            std::sscanf(open + 1, "%f", &percent);
            start = percent * 0.01f;
            // Kept within 0 to 1: t(25) gives 0.25 and t(150) gives 1.0. Text that is not a number
            // leaves percent at 0, so the start is 0.0.
            start = start < 0.0f ? 0.0f : start > 1.0f ? 1.0f : start;
            break;
        }
        case 'n': m_showFaceIcon = 0; break;
        default: DebugMessage("Unknown command \"%.*s\"", int(open - c), c); break;
        }
        if (kind >= 0) {
            // An entry is in use while m_pList is set. next is not advanced after filling one,
            // because adding it to the list makes this loop pass it next time.
            while (next < CONVERSATION_COMMANDS && m_commands[next].m_pList)
                next++;
            if (next == CONVERSATION_COMMANDS) {
                DebugMessage("Too many commands on this line!");
                return;
            }
            CConversationCommand& command = m_commands[next];
            command.m_kind = kind;
            // Points just behind the opening bracket and is not cut at the closing one; Tokens
            // finds that end when the command runs.
            command.m_pArgs = open + 1;
            command.m_start = start;
            m_commandList.AddEntry(&command, true);
        }
        c = close + 1;
    }
}

void CConversationManager::ProcessCommands(float t)
{
    // A command may start the next line's subtitle but never empties the list; the list is read again
    // from its start after each one.
    for (bool ran = true; ran;) {
        ran = false;
        for (CListEntry* e = m_commandList.GetFirst(); e && e != &m_commandList.m_head; e = e->m_pNext) {
            auto* command = static_cast<CConversationCommand*>(e);
            // A jump in t skips nothing: going from 0.2 to 0.6 runs the commands at 0.3 and 0.5 in
            // the same call, in list order.
            if (command->m_start <= t) {
                // Taken off before it runs, so it runs once; the break then leaves the loop, since
                // e no longer belongs to the list.
                m_commandList.SubEntry(command);
                ProcessCommand(command);
                ran = true;
                break;
            }
        }
    }
}

void CConversationManager::ProcessCommand(CConversationCommand* command)
{
    const STokens tokens = Tokens(command->m_pArgs);
    // Anything that does not begin with 'p', a missing token included, means the second character.
    CConversationCharacter* who = Begins(tokens.text[0], 'p') ? &m_characters[0] : &m_characters[1];
    switch (command->m_kind) {
    case CONVERSATIONCOMMAND_ANIMATION:
        who->m_overrideAnim = bkStringLwrCRC(tokens.text[1], 0);
        PlayCharacterOverrideAnim(who, Begins(tokens.text[2], 'l') ? 1 : 0);
        break;
    case CONVERSATIONCOMMAND_EXPRESSION: Expression(tokens.text[0], tokens.text[1]); break;
    case CONVERSATIONCOMMAND_MOOD:
        // Stored first because PlayCharacterMoodAnim reads m_mood, as does
        // SetCharacterMoodDefaultAnim later. A name too long for the buffer is cut.
        std::snprintf(who->m_mood, sizeof who->m_mood, "%s", tokens.text[1]);
        PlayCharacterMoodAnim(who);
        break;
    case CONVERSATIONCOMMAND_CAMERA: Camera(tokens); break;
    case CONVERSATIONCOMMAND_NODE: {
        CGameMode_World* level = CGameMode_World::Current();
        CFWorldNode* node = level ? level->FindNode(tokens.text[0], nullptr, 1) : nullptr;
        if (node)
            node->EnableNode(1);
        else
            DebugMessage("Failed to find condition \"%s\" - remember not to use spaces in the name by the way",
                         tokens.text[0]);
        break;
    }
    case CONVERSATIONCOMMAND_FREE:
        if (!(m_flags & CONVERSATION_FREE)) {
            for (CConversationCharacter& character : m_characters)
                character.StopConversation(0);
            SetCurrentCamera(nullptr, 0.0f);
            m_flags |= CONVERSATION_FREE;
            if (CPropCharacter* player = m_characters[0].m_pCharacter; player && player->fTransform)
                player->fTransform->SetFlags(0x20000000, 0x20000000);
        }
        break;
    case CONVERSATIONCOMMAND_NEXTSUBTITLE: {
        // The line number moves on even when no entry is found. SetSubtitle swaps the text alone,
        // so the speech that is playing and its timing run on.
        m_currentLine++;
        _TBStringTableString* entry = m_pStringTable ? m_pStringTable->FindStringTableEntryByCRC(
                                                           GenerateLineCRC(m_currentLine), 0)
                                                     : nullptr;
        CMode_Game* game = CMode_Game::Get();
        if (entry && game && game->m_pSpeechManager)
            game->m_pSpeechManager->SetSubtitle(entry);
        break;
    }
    default: break;   // a look was reported as it was read
    }
}

void CConversationManager::Expression(const char* part, const char* name)
{
    // Expressions go to the player's character whatever the arguments say: the first token just
    // picks mouth ('m') or eyes. Without a character the class is null, and an error message is
    // all that results.
    CPropCharacter* player = m_characters[0].m_pCharacter;
    CFEntityClass* entityClass = player ? player->fEntityClass : nullptr;
    auto* hero = IsOrDerives(entityClass, FENTITYCLASSID_GULPO) ? dynamic_cast<CPropGulpo*>(player) : nullptr;
    const uint32_t crc = bkStringLwrCRC(name, 0);
    if ((part[0] | 0x20) == 'm') {
        if (!hero) {
            DebugMessage("ERROR - cannot set mouth expressions except on Gulpo");
            return;
        }
        // The position in the CRC table is itself the shape number handed to the attachment
        // manager, so the order of m_mouthCRCs must match its shapes. The eye table works the same
        // way.
        const int mouth = IndexOf(m_mouthCRCs, 11, crc);
        if (mouth < 0)
            DebugMessage("ERROR - cannot find mouth expression \"%s\"", name);
        else if (hero->m_pAttachmentManager)
            hero->m_pAttachmentManager->SetMouthShape(mouth);
        return;
    }
    if (hero) {
        const int eyes = IndexOf(m_eyeCRCs, 6, crc);
        if (eyes < 0)
            DebugMessage("ERROR - cannot find eyes expression \"%s\"", name);
        else if (hero->m_pAttachmentManager)
            hero->m_pAttachmentManager->SetEyeShapes(eyes);
        return;
    }
    if (IsOrDerives(entityClass, FENTITYCLASSID_MOXA) || IsOrDerives(entityClass, FENTITYCLASSID_DORRAN)) {
        // The playable ghosts carry no face attachments yet: the step is skipped.
        if (IndexOf(m_ghostEyeCRCs, 2, crc) < 0)
            DebugMessage("ERROR - cannot find eyes expression \"%s\"", name);
        return;
    }
    DebugMessage("ERROR - can only set eyes expressions on Gulpo and the Ghosts");
}

void CConversationManager::Camera(const STokens& tokens)
{
    const char* mode = tokens.text[0];
    const char* name = tokens.text[1];
    char animation[TOKEN];
    std::snprintf(animation, sizeof animation, "%s", tokens.text[2]);
    float time = 0.0f;
    if (tokens.count < 4 || std::sscanf(tokens.text[3], "%f", &time) != 1) {
        DebugMessage("ERROR! Camera command has no time value set");
        time = 0.0f;
    } else if (animation[0]) {
        // The animation name loses its last character also when a time follows it.
        animation[std::strlen(animation) - 1] = '\0';
    }
    // Here the second token lists tags and the third, if it begins with 'r', asks for repeated
    // picks. The time blends in the camera picked now, and is kept in m_cameraBlendTime only when
    // the picks repeat.
    if (Begins(mode, 'r')) {
        m_allowedTags = TagBits(name);
        if (Begins(tokens.text[2], 'r')) {
            m_flags |= CONVERSATION_RANDOMEVERY;
            m_cameraBlendTime = time;
        } else {
            m_flags &= ~CONVERSATION_RANDOMEVERY;
            m_cameraBlendTime = 0.0f;
        }
        SetCurrentCamera(PickRandomCamera(), time);
        return;
    }
    if (!m_pCameraGroup) {
        DebugMessage("No camera group was specified! Cannot set camera");
        return;
    }
    CConversationCamera* found = nullptr;
    // The name must match exactly, capitals included. A member of that name that is no
    // conversation camera casts to null, so the search goes on; the first real match is kept.
    m_pCameraGroup->ForEachMember([&found, name](CFWorldNode* member) {
        if (!found && std::strcmp(member->fName, name) == 0)
            found = dynamic_cast<CConversationCamera*>(member);
    });
    if (!found) {
        DebugMessage("Could not find camera called \"%s\" in group \"%s\" - is it spelt correctly?", name,
                     m_pCameraGroup->fName);
        return;
    }
    // Changed only once the camera is found, so a misspelt name leaves the current camera and the
    // random choice as they were.
    m_flags &= ~(CONVERSATION_RANDOMNEXT | CONVERSATION_RANDOMEVERY);
    SetCurrentCamera(found, time);
    m_cameraAnimCRC = bkStringLwrCRC(animation, 0);
    // A camera without this animation still becomes current; the CRC goes back to 0 because
    // nothing was started.
    if (!found->PlayAnim(m_cameraAnimCRC, FANIMLOOP_ONCE, 0, CAMERA_ANIM_BLEND, 1.0f))
        m_cameraAnimCRC = 0;
}

void CConversationManager::PlayCharacterOverrideAnim(CConversationCharacter* character, int loop)
{
    CFActorResource* actor = character->m_pCharacter ? character->m_pCharacter->fActorResource : nullptr;
    // An actor has one of two animation systems, and the casts find which. With no character or
    // actor both casts give null and nothing plays.
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor))
        tree->PlayAnim(character->m_overrideAnim, loop, 0, g_CONVERSATION_ANIM_BLEND, 1.0f, 0.0f);
    else if (auto* queue = dynamic_cast<CFAnimatingActorResource*>(actor))
        queue->PlayAnim(character->m_overrideAnim, loop ? FANIMLOOP_LOOP : FANIMLOOP_ONCE, 0,
                        g_CONVERSATION_ANIM_BLEND, 1.0f, 0.0f, nullptr);
}

namespace {

uint32_t MoodCRC(const CConversationCharacter* character, const CConversationManager* manager, const char* mood)
{
    // The prefix's CRC is the starting value, so the result is the hash of the prefix followed by
    // the mood. One mood name thus leads to different animations for talking and listening.
    return bkStringLwrCRC(mood, character->m_talking ? manager->m_talkingPrefixCRC : manager->m_listeningPrefixCRC);
}

}   // namespace

void CConversationManager::PlayCharacterMoodAnim(CConversationCharacter* character)
{
    CFActorResource* actor = character->m_pCharacter ? character->m_pCharacter->fActorResource : nullptr;
    uint32_t crc = MoodCRC(character, this, character->m_mood);
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor)) {
        // A mood the actor lacks falls back to "neutral" with the same prefix. crc is replaced
        // too, so the default set below is the neutral one rather than the missing mood.
        if (!tree->PlayAnimOfType(crc, 1, 0, g_CONVERSATION_ANIM_BLEND, 1.0f, 0.0f)) {
            crc = MoodCRC(character, this, "neutral");
            tree->PlayAnimOfType(crc, 1, 0, g_CONVERSATION_ANIM_BLEND, 1.0f, 0.0f);
        }
        tree->SetDefaultAnim(crc, 0, g_CONVERSATION_ANIM_BLEND);
    } else if (auto* queue = dynamic_cast<CFAnimatingActorResource*>(actor)) {
        if (!queue->PlayAnimOfType(crc, FANIMLOOP_VARIANTS, FANIMIGNORE_TYPE, 0, -1, g_CONVERSATION_ANIM_BLEND, 1.0f,
                                   0.0f, nullptr)) {
            crc = MoodCRC(character, this, "neutral");
            queue->PlayAnimOfType(crc, FANIMLOOP_VARIANTS, FANIMIGNORE_TYPE, 0, -1, g_CONVERSATION_ANIM_BLEND, 1.0f,
                                  0.0f, nullptr);
        }
        queue->SetDefaultAnim(crc, 0);
    }
}

void CConversationManager::SetCharacterMoodDefaultAnim(CConversationCharacter* character)
{
    CFActorResource* actor = character->m_pCharacter ? character->m_pCharacter->fActorResource : nullptr;
    const uint32_t crc = MoodCRC(character, this, character->m_mood);
    // Changes just the default and starts nothing. Unlike PlayCharacterMoodAnim it does not test
    // whether the animation exists, so there is no neutral fallback.
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(actor))
        tree->SetDefaultAnim(crc, 0, g_CONVERSATION_ANIM_BLEND);
    else if (auto* queue = dynamic_cast<CFAnimatingActorResource*>(actor))
        queue->SetDefaultAnim(crc, 0);
}
