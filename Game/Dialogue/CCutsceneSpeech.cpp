// A cutscene's speech stream, the subtitles its markers step through, and
// the widescreen bars that slide in while it plays.
#include <cfloat>
#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Dialogue/CCutsceneManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bSound/bAudioStream.h"
#include "feCore/CFResource.h"
#include "feCore/CFStreamHandler.h"

namespace {

// Pairs one cutscene id with the speech file played for it.
struct SSpeechFile {
    int id;
    const char* file;
};

// The file number does not follow the id: id 2 plays cs3.wav, 3 plays cs2.wav and 8 plays cs1.wav,
// so the name has to be looked up. An id outside 2 to 8 keeps the fallback name below.
constexpr SSpeechFile CUTSCENE_SPEECHFILES[] = {
    {2, "cs3.wav"}, {3, "cs2.wav"}, {4, "cs4.wav"}, {5, "cs5.wav"}, {6, "cs6.wav"}, {7, "cs7.wav"}, {8, "cs1.wav"},
};
constexpr const char* CUTSCENE_SPEECH_OTHER = "CharacterCutsceneSpeech.wav";
constexpr EFStreamPlayMode CUTSCENE_SPEECH_PLAY = FSTREAMPLAY_PREPARE;

// The speakers' colours: stored with the subtitle, which is shown in white.
struct sCutSceneCharacter {
    const char* key;
    float colour[3];
};

// Slots with a null key are spare and are skipped before the string compare, which would otherwise
// read through null.
constexpr sCutSceneCharacter CUTSCENE_CHARACTERS[8] = {
    {"gu.wav", {1.0f, 1.0f, 0.4f}},  {"ch1.wav", {1.0f, 0.4f, 0.4f}}, {"ch2.wav", {0.0f, 0.8f, 1.0f}},
    {"ch3.wav", {1.0f, 0.4f, 0.4f}}, {"ch4.wav", {1.0f, 0.4f, 0.4f}}, {nullptr, {}},
    {nullptr, {}},                   {nullptr, {}},
};

constexpr char16_t CUTSCENE_PIECE_MARK = u'@';
constexpr float CUTSCENE_BAR_SLIDE = 60.0f;   // sixtieths
constexpr float CUTSCENE_BAR_IN = 210.0f;     // the bars' centres when in
constexpr float CUTSCENE_BAR_OUT = 270.0f;    // and when out

// Null while there is no game mode, so callers check the result before using it.
CMusicManager* Music()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pMusicManager : nullptr;
}

// Copies at most count characters, stopping early at the terminator or at CUTSCENE_TEXT - 1, and
// ends the result with a zero. A null source or a count of 0 gives an empty string. Passing
// CUTSCENE_TEXT as the count means "all that fits"; the destination must have room for the copied
// characters and the zero.
int CopyText(char16_t* to, const char16_t* from, int count)
{
    int i = 0;
    for (; i < count && i < CUTSCENE_TEXT - 1 && from && from[i]; i++)
        to[i] = from[i];
    to[i] = u'\0';
    return i;
}

}   // namespace

// Starts from the fallback name and lets a matching table entry replace it. StartSpeech later
// reads the name back from the record.
void CCutsceneManager::ChooseSpeechFile(sCutsceneInfo* record, int id)
{
    const char* file = CUTSCENE_SPEECH_OTHER;
    for (const SSpeechFile& entry : CUTSCENE_SPEECHFILES)
        if (entry.id == id)
            file = entry.file;
    bkStringNPrintf(record->m_speechFile, sizeof record->m_speechFile, "%s", file);
}

// Whatever the music manager was streaming is stopped before the speech starts. With no current
// record (a negative index) the fallback file is played.
void CCutsceneManager::StartSpeech()
{
    CMusicManager* music = Music();
    const char* file = m_currentRecord >= 0 ? m_cutscenes[m_currentRecord].m_speechFile : CUTSCENE_SPEECH_OTHER;
    if (music)
        music->StopStream(0.0f, 0);
    // Kept even when there is no music manager, because SpeechStreamInUse compares the handle
    // against this CRC to tell whether it still plays our file.
    m_speechCRC = bkStringLwrCRC(file, 0);
    m_pSpeechStream = music ? music->PlayStream(m_speechCRC, CUTSCENE_SPEECH_PLAY, 0, 1.0f, 1.0f) : nullptr;
    if (music && CAudioManager::m_audioManager)
        music->SetStreamVolume(music->m_groupCRC[MUSICGROUP_MUSIC], CAudioManager::m_audioManager->m_speechVolume);
    // Marker steps are measured from the previous position, so a new stream has to start again
    // from zero; a position left from the last speech would hide the early markers.
    m_lastStreamTime = 0.0f;
}

// Each pointer is tested before it is followed, the group last because its name CRC is an argument
// of the final check. ProcessSubtitles relies on a true result before using the stream and
// feStreamHandler unchecked.
bool CCutsceneManager::SpeechStreamInUse() const
{
    // A handle the stream handler took back (or gave to another stream) is no longer ours.
    return m_pSpeechStream && feStreamHandler && m_pSpeechStream->stream && m_pSpeechStream->group &&
           feStreamHandler->HandlePlays(m_pSpeechStream, m_speechCRC, m_pSpeechStream->group->nameCRC);
}

void CCutsceneManager::ProcessSubtitles()
{
    // 1. and 2.
    if (!SpeechStreamInUse())
        return;
    int rate = 0, markerCount = 0;
    int* markers = nullptr;
    bsGetAudioStreamInfo(m_pSpeechStream->stream, &rate, nullptr, nullptr, nullptr, &markerCount, &markers);
    const float position = feStreamHandler->GetStreamPosition(m_pSpeechStream);
    // 3. and 4.: one step a frame, for the latest marker passed.
    const int last = int(m_lastStreamTime * float(rate));
    // Time multiplied by the rate gives the unit the markers are compared in: a position of 1.5 at
    // a rate of 32000 becomes 48000.
    const int now = int(position * float(rate));
    if (StepMarker(markers, markerCount, last, now) >= 0)
        UpdateSubtitleSegment();
    // 5.
    m_lastStreamTime = position;
}

// Finds the latest marker in the range after last up to and including now. Since one frame's now
// is the next frame's last, a marker on the boundary counts once. With markers 1000, 2000 and
// 3000, last 900 and now 2100, the search from the end returns index 1 and the marker at 1000 gets
// no step of its own. No markers, or none in range, gives -1.
int CCutsceneManager::StepMarker(const int* markers, int count, int last, int now)
{
    for (int i = count - 1; markers && i >= 0; i--)
        if (markers[i] > last && markers[i] <= now)
            return i;
    return -1;
}

// Each call shows one piece of the current entry. It moves to the next entry only when
// m_remainingText is empty, so an entry with two marks takes three calls. Once m_pSubtitleEntry is
// null, further calls return at once.
void CCutsceneManager::UpdateSubtitleSegment()
{
    if (!m_pSubtitleEntry)
        return;
    // 1.: past the table's last entry there is no entry, and nothing more is shown.
    if (!m_remainingText[0]) {
        const _TBStringTable* table = m_pStringTable ? m_pStringTable->fTable : nullptr;
        // One past the last string; without a table it is null, which also ends the subtitles.
        const _TBStringTableString* end = table ? table->strings + table->stringCount : nullptr;
        m_pSubtitleEntry = end && m_pSubtitleEntry + 1 < end ? m_pSubtitleEntry + 1 : nullptr;
        if (!m_pSubtitleEntry)
            return;
        CopyText(m_remainingText, m_pSubtitleEntry->text, CUTSCENE_TEXT);
    }
    // 2.: the character before "@" goes with it; an "@" first leaves an empty piece.
    const char16_t* mark = nullptr;
    for (const char16_t* c = m_remainingText; *c; c++)
        if (*c == CUTSCENE_PIECE_MARK) {
            mark = c;
            break;
        }
    if (!mark) {
        CopyText(m_shownText, m_remainingText, CUTSCENE_TEXT);
        m_remainingText[0] = u'\0';
    } else {
        // For "Hello @there" k is 6, so five characters are kept and "Hello" is shown, the space
        // going with the mark; "there" is left for the next step.
        const int k = int(mark - m_remainingText);
        CopyText(m_shownText, m_remainingText, k > 0 ? k - 1 : 0);
        // The tail lies inside m_remainingText itself, so it passes through a second buffer to
        // keep source and destination apart.
        char16_t rest[CUTSCENE_TEXT];
        CopyText(rest, mark + 1, CUTSCENE_TEXT);
        CopyText(m_remainingText, rest, CUTSCENE_TEXT);
    }
    // 3.
    m_speakerColour[0] = m_speakerColour[1] = m_speakerColour[2] = 1.0f;
    // An entry without side text, or with a name not in the table, keeps the white set above.
    if (const char* speaker = m_pSubtitleEntry->sideText)
        for (const sCutSceneCharacter& character : CUTSCENE_CHARACTERS)
            if (character.key && std::strcmp(character.key, speaker) == 0) {
                std::memcpy(m_speakerColour, character.colour, sizeof m_speakerColour);
                break;
            }
    // 4.: the whole entry, in white, until the next step or the stop.
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pHud)
        game->m_pHud->DisplaySubtitleText(m_pStringTable, m_pSubtitleEntry->keyCrc, g_white, FLT_MAX, 1, 0.0f, 0.0f,
                                          1.0f);
}

// The bars mirror each other about the centre: the bottom one goes to -210 when on and -270 when
// off, the top one to 210 and 270. They travel 60 units in 60 sixtieths, one second, while their
// opacity goes to 1 or 0. Either bar may be missing, but the overlay set must exist.
void CCutsceneManager::EnableWidescreenBars(bool on)
{
    // Shown for both directions, so that the bars can still be seen sliding out. The assignment
    // replaces any other flags of the set.
    m_pOverlaySet->m_flags = OVERLAYSET_SHOWN;
    const float opacity = on ? 1.0f : 0.0f;
    const float edge = on ? CUTSCENE_BAR_IN : CUTSCENE_BAR_OUT;
    if (m_pBottomBar) {
        m_pBottomBar->AlterTo(OVERLAYINFO_POSITION, 0.0f, -edge, 0.0f, 0.0f, CUTSCENE_BAR_SLIDE, 0.0f, 0,
                              on ? OVERLAYTASK_SIN_HALFPI : OVERLAYTASK_SIN2_HALFPI);
        m_pBottomBar->AlterTo(OVERLAYINFO_COLOUR, 0.0f, 0.0f, 0.0f, opacity, CUTSCENE_BAR_SLIDE, 0.0f, 0,
                              OVERLAYTASK_SIN_HALFPI);
    }
    if (m_pTopBar) {
        m_pTopBar->AlterTo(OVERLAYINFO_POSITION, 0.0f, edge, 0.0f, 0.0f, CUTSCENE_BAR_SLIDE, 0.0f, 0,
                           on ? OVERLAYTASK_SIN2_HALFPI : OVERLAYTASK_SIN_HALFPI);
        m_pTopBar->AlterTo(OVERLAYINFO_COLOUR, 0.0f, 0.0f, 0.0f, opacity, CUTSCENE_BAR_SLIDE, 0.0f, 0,
                           on ? OVERLAYTASK_SIN2_HALFPI : OVERLAYTASK_SIN_HALFPI);
    }
}
