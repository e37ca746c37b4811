// The session's answers: each prompt's yes and no to the next status.
#include "bGameSaveTestEnv.h"

#include "bKernel/bKernel.h"

namespace {

using GameSaveSession = bGameSaveTestEnv;

// Drives the save session by hand, without running frames or touching a card. Each test starts a
// session with biGameSaveStart, writes the status it wants into bCurrentGameSaveStatus, passes an
// answer to biGameSaveSetStatus and reads the session's globals back. That order matters, since
// the answer is judged by the mode and flags of the start and by the status at that moment.
int gResets = 0;
bool gToMenu = false;
// Stands in as the platform's reset handler, so a restart is counted here and its menu argument
// kept for the test to read.
void CountReset(bool toMenu)
{
    gResets++;
    gToMenu = toMenu;
}

TEST_F(GameSaveSession, AnswersByTheTable)
{
    struct Case {
        EBGameSaveMode mode;
        // Bits that change where a yes leads. The row with 5 lacks the bit of value 2 and goes
        // from the format prompt straight to formatting, while the broken-format row with 7 is
        // asked to confirm first.
        int flags;
        EBGameSaveStatus at;
        EBGameSaveResponse response;
        EBGameSaveStatus next;
    };
    const EBGameSaveMode LOAD = BGAMESAVEMODE_LOAD, SAVE = BGAMESAVEMODE_SAVE, DEL = BGAMESAVEMODE_DELETE,
                         DETECT = BGAMESAVEMODE_DETECT;
    const EBGameSaveResponse YES = BGAMESAVERESPONSE_YES, NO = BGAMESAVERESPONSE_NO, NONE = BGAMESAVERESPONSE_NONE;
    // A no mostly ends in the canceled status of the session's mode, with DETECT sharing the one
    // for saving. The delete prompt is the exception: it gives BGAMESAVE_DELETECANCELED even in a
    // load session. Statuses that are not prompts, such as BGAMESAVE_SAVEINPROGRESS, keep their
    // value whatever the row answers, and so does a prompt answered with NONE.
    const Case cases[] = {
        {SAVE, 7, BGAMESAVE_NOMEDIA, YES, BGAMESAVE_NOMEDIA},
        {SAVE, 7, BGAMESAVE_NOMEDIA, NO, BGAMESAVE_SAVECANCELED},
        {LOAD, 7, BGAMESAVE_INVALIDMEDIA, NO, BGAMESAVE_LOADCANCELED},
        {SAVE, 7, BGAMESAVE_SELECTYN, YES, BGAMESAVE_READINGFILESYSTEM},
        {DEL, 7, BGAMESAVE_SELECTYN, NO, BGAMESAVE_DELETECANCELED},
        {SAVE, 7, BGAMESAVE_UNFORMATED, YES, BGAMESAVE_CHECKINGMEDIA},
        {SAVE, 7, BGAMESAVE_BROKENFORMATMEDIAYN, YES, BGAMESAVE_FORMATCONFIRMYN},
        {SAVE, 5, BGAMESAVE_FORMATMEDIAYN, YES, BGAMESAVE_FORMATINPROGRESS},
        {LOAD, 7, BGAMESAVE_BROKENFORMATMEDIAYN, NO, BGAMESAVE_LOADCANCELED},
        {DEL, 7, BGAMESAVE_BROKENFORMATMEDIAYN, NO, BGAMESAVE_DELETECANCELED},
        {DETECT, 7, BGAMESAVE_FORMATMEDIAYN, NO, BGAMESAVE_SAVECANCELED},
        {SAVE, 7, BGAMESAVE_FORMATCONFIRMYN, YES, BGAMESAVE_FORMATINPROGRESS},
        {SAVE, 7, BGAMESAVE_FORMATFAILED, YES, BGAMESAVE_CHECKINGMEDIA},
        {SAVE, 7, BGAMESAVE_MEDIAFULL, NO, BGAMESAVE_SAVECANCELED},
        {SAVE, 7, BGAMESAVE_SAVEFAILED, YES, BGAMESAVE_CHECKINGMEDIA},
        {SAVE, 7, BGAMESAVE_FORMATABORTED, YES, BGAMESAVE_CHECKINGMEDIA},
        {SAVE, 7, BGAMESAVE_MEDIAFULL_MANAGEYN, YES, BGAMESAVE_MEDIAFULL_MANAGE},
        {SAVE, 7, BGAMESAVE_NOSPACEFORNEWSAVES, NO, BGAMESAVE_SAVECANCELED},
        {SAVE, 7, BGAMESAVE_MAXSAVESPRESENT, YES, BGAMESAVE_MEDIAFULL_MANAGE},
        {SAVE, 7, BGAMESAVE_MEDIAFULL_MANAGE, NO, BGAMESAVE_SAVECANCELED},
        {SAVE, 7, BGAMESAVE_SAVEYN, YES, BGAMESAVE_SAVEINPROGRESS},
        {SAVE, 7, BGAMESAVE_SAVEYN, NO, BGAMESAVE_SAVECANCELED},
        {SAVE, 7, BGAMESAVE_DAMAGEDSAVE, YES, BGAMESAVE_SAVEINPROGRESS},
        {LOAD, 7, BGAMESAVE_LOADYN, YES, BGAMESAVE_LOADINPROGRESS},
        {LOAD, 7, BGAMESAVE_LOADYN, NO, BGAMESAVE_LOADCANCELED},
        {LOAD, 7, BGAMESAVE_LOADNOTFOUND, YES, BGAMESAVE_CHECKINGMEDIA},
        {LOAD, 7, BGAMESAVE_LOADFAILED, NO, BGAMESAVE_LOADCANCELED},
        {SAVE, 7, BGAMESAVE_DAMAGEDCARDRETRYYN, YES, BGAMESAVE_READINGFILESYSTEM},
        {LOAD, 7, BGAMESAVE_DAMAGEDCARDRETRYYN, NO, BGAMESAVE_LOADCANCELED},
        {LOAD, 7, BGAMESAVE_DELETEYN, YES, BGAMESAVE_DELETEINPROGRESS},
        {LOAD, 7, BGAMESAVE_DELETEYN, NO, BGAMESAVE_DELETECANCELED},
        {DEL, 7, BGAMESAVE_DELETENOTFOUND, YES, BGAMESAVE_CHECKINGMEDIA},
        {DEL, 7, BGAMESAVE_DELETEFAILED, NO, BGAMESAVE_DELETECANCELED},
        {SAVE, 7, BGAMESAVE_SAVEOK, YES, BGAMESAVE_SAVEOK},
        {SAVE, 7, BGAMESAVE_SAVEINPROGRESS, NO, BGAMESAVE_SAVEINPROGRESS},
        {SAVE, 7, BGAMESAVE_SAVEYN, NONE, BGAMESAVE_SAVEYN},
    };
    for (const Case& c : cases) {
        // No data is transferred, so a null buffer of size 0 will do.
        biGameSaveStart(c.mode, nullptr, u"ZRK5", 0, c.flags);
        // Set after the start, so that the answer meets this status whatever the start left there.
        bCurrentGameSaveStatus = c.at;
        // The null name and -1 mean that no file is picked along with the answer.
        biGameSaveSetStatus(c.response, nullptr, -1, &info);
        EXPECT_EQ(bCurrentGameSaveStatus, c.next) << c.mode << " at " << c.at << " answered " << c.response;
    }
}

TEST_F(GameSaveSession, TheFileIndexAndName)
{
    biGameSaveStart(BGAMESAVEMODE_SAVE, nullptr, u"ZRK5", 0, 7);
    // A new session has no file chosen, which -1 stands for.
    EXPECT_EQ(bDeleteFile, -1);
    bCurrentGameSaveStatus = BGAMESAVE_SAVEYN;
    // A yes at the save prompt takes over both the name and the index of the chosen file.
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, u"ZRK5B", 1, &info);
    EXPECT_EQ(bDeleteFile, 1);
    EXPECT_EQ(std::u16string(bSaveDataName), u"ZRK5B");
    biGameSaveSetStatus(BGAMESAVERESPONSE_NONE, nullptr, 2, &info);   // leaves the index alone
    EXPECT_EQ(bDeleteFile, 1);
    // The first yes moved the status on to BGAMESAVE_SAVEINPROGRESS, where answers are ignored, so
    // the prompt has to be put back before the second one.
    bCurrentGameSaveStatus = BGAMESAVE_SAVEYN;
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, nullptr, -1, &info);   // a new file
    EXPECT_EQ(bDeleteFile, -1);
    biGameSaveEnd();
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_NOSTATE);
    EXPECT_EQ(bCurrentGameSaveMode, BGAMESAVEMODE_NONE);
}

// Yes at a full card without flag bit 2 restarts into the console's menu
// and leaves the status as it was.
TEST_F(GameSaveSession, AFullCardWithoutTheManagerFlagRestartsIntoTheMenu)
{
    plSetResetHandler(CountReset);
    gResets = 0;
    // 3 is 7 without the value 4. With 7 the same yes leads to BGAMESAVE_MEDIAFULL_MANAGE, as the
    // table above has it.
    biGameSaveStart(BGAMESAVEMODE_SAVE, nullptr, u"ZRK5", 0, 3);
    bCurrentGameSaveStatus = BGAMESAVE_MEDIAFULL_MANAGEYN;
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, nullptr, -1, &info);
    EXPECT_EQ(gResets, 1);
    EXPECT_TRUE(gToMenu);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_MEDIAFULL_MANAGEYN);
    // The handler belongs to the platform layer, not to the session, so it is taken out here to
    // keep resets in later tests from reaching CountReset.
    plSetResetHandler(nullptr);
}

}   // namespace
