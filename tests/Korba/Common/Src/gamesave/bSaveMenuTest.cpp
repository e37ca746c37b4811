// The save menu driven by scripted buttons: the entries it shows, the classes
// it reports, its answers and its results in every mode.
#include "bGameSaveTestEnv.h"

#include "gamesave/bSaveMenu.h"

namespace {

class SaveMenu : public bGameSaveTestEnv {
protected:
    std::vector<int> classes;
    std::vector<int> reasons;
    _TBSaveMenuInfo menu{};
    std::vector<uint8_t> data = TestData(20000, 9);

    void SetUp() override
    {
        bGameSaveTestEnv::SetUp();
        prevSimpleStatus = 0;
        menu.fileName = "SAVE";
        menu.commentLines[0] = u"First line";
        menu.commentLines[1] = u"Second line";
        menu.commentLines[2] = u"Third line";
        menu.data = data.data();
        menu.dataSize = int(data.size());
        menu.description = u"Zarvos Pit";
        menu.fileDisplayCallback = Files;
        menu.fileDisplayContext = this;
        menu.textDisplayCallback = Texts;
        menu.textDisplayContext = this;
        menu.statusChangeCallback = Classes;
        menu.statusChangeContext = this;
        menu.banner = &banner;
        menu.icon = &icon;
        menu.gameName = "Gulpo";
        std::memcpy(menu.maker, "5D", 2);
    }

    static int Files(EBSaveMenuDisplayReason reason, _TBSaveMenuFileStatus*, int, void* context)
    {
        static_cast<SaveMenu*>(context)->reasons.push_back(reason);
        return 1;
    }
    struct Drawn {
        int slot;
        std::u16string text;
        float x;
        int highlight;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawn;
    static int Texts(int slot, _TBStringTableString* text, const _TBFontFormatting* format, int highlight, int,
                     void* context)
    {
        static_cast<SaveMenu*>(context)->drawn.push_back({slot, text->text, format->x, highlight});
        return 0;
    }
    static bool Classes(int statusClass, void* context)
    {
        static_cast<SaveMenu*>(context)->classes.push_back(statusClass);
        return false;
    }

    enum Button { NONE = 0, CONFIRM = 1, CANCEL = 2, RETRY = 4, NEXT = 8, PREVIOUS = 16 };
    // One frame of the menu with the buttons pressed: its result.
    int Poll(int buttons = NONE)
    {
        int result = biSaveMenuPoll(buttons & CONFIRM, buttons & CANCEL, buttons & RETRY, buttons & NEXT,
                                    buttons & PREVIOUS);
        plRetraceTick();
        return result;
    }
    // Polls without buttons until the status is reached (or a result).
    bool PollUntil(EBGameSaveStatus status)
    {
        for (int frame = 0; frame < 600; frame++) {
            if (bCurrentGameSaveStatus == status && bSaveMenu.prevStatus == status)
                return true;
            if (Poll() != 0)
                return bCurrentGameSaveStatus == status;
        }
        return false;
    }
    // The shown entries: main, confirm, cancel, retry.
    std::vector<int> Shown() const
    {
        const _TBGameSaveScreenText& t = bSaveMenu.screenText;
        return {t.main, t.confirm, t.cancel, t.retry};
    }
    std::vector<uint8_t> back = std::vector<uint8_t>(20000);
    // Saves SAVEA and SAVEC and flips a byte of SAVEA's header; the loads go
    // into `back`. SAVEA's bytes.
    std::string SaveTwoTheFirstDamaged()
    {
        SaveFile("SAVEA");
        SaveFile("SAVEC");
        std::string damaged = CardFile("SAVEA");
        damaged[100] ^= 1;
        PutCardFile("SAVEA", damaged);
        menu.data = back.data();
        return damaged;
    }
    // Runs a whole save of the data as the named single file.
    void SaveFile(const char* name)
    {
        menu.fileName = name;
        biSaveMenuStart(BSAVEMENU_SAVE, &menu, BSAVEMENUFLAG_QUIET);
        int result = 0;
        for (int frame = 0; frame < 600 && result == 0; frame++)
            result = Poll(bCurrentGameSaveStatus == BGAMESAVE_SAVEOK ? CONFIRM : NONE);
        ASSERT_EQ(result, 1) << name;
        menu.fileName = "SAVE";
    }
};

TEST_F(SaveMenu, SavesIntoOneOfThreeFilesChosenWithTheButtons)
{
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, BSAVEMENUFLAG_THREEFILES);
    EXPECT_EQ(std::u16string(bSaveMenu.multiSaveNames[0]), u"SAVEA");
    EXPECT_EQ(std::u16string(bSaveMenu.multiSaveNames[2]), u"SAVEC");
    ASSERT_TRUE(PollUntil(BGAMESAVE_SAVEYN));
    Poll();
    EXPECT_EQ(bSaveMenu.highlighted, 0);   // none valid
    EXPECT_EQ(reasons, (std::vector<int>{BSAVEMENUDISPLAY_FIRST, BSAVEMENUDISPLAY_AGAIN}));
    EXPECT_EQ(classes.back(), BSAVEMENUCLASS_CHOOSING);
    for (int i = 0; i < 3; i++)
        Poll(NEXT);
    EXPECT_EQ(bSaveMenu.highlighted, 2);   // no wrap: stays at the end
    Poll(PREVIOUS);
    Poll(CONFIRM);
    EXPECT_EQ(bSaveMenu.chosenFile, 1);
    EXPECT_EQ(std::u16string(bSaveMenu.saveName), u"SAVEB");
    EXPECT_STREQ(bSaveMenu.gameSaveInfo.comment, "Second line");
    EXPECT_EQ(reasons.back(), BSAVEMENUDISPLAY_OVER);
    EXPECT_EQ(classes.back(), BSAVEMENUCLASS_YES);
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{8, 22, 24, -1}));   // a new file
    Poll(CONFIRM);
    ASSERT_TRUE(PollUntil(BGAMESAVE_SAVEOK));
    EXPECT_EQ(Shown(), (std::vector<int>{11, 23, -1, -1}));
    EXPECT_EQ(Poll(CONFIRM), 1);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_NOSTATE);
    EXPECT_EQ(CardFile("SAVEB").size(), 32768u);   // 5,280 + 20,000 in four sectors
    EXPECT_EQ(CardFile("SAVEB").substr(32, 12), "Second line\n");

    // Again: the saved file is now the newest valid one and is highlighted;
    // with wrapping the third press comes back round.
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, BSAVEMENUFLAG_THREEFILES | BSAVEMENUFLAG_WRAP);
    ASSERT_TRUE(PollUntil(BGAMESAVE_SAVEYN));
    Poll();
    EXPECT_EQ(bSaveMenu.highlighted, 1);
    EXPECT_EQ(bSaveMenu.saveFiles[1].state, 1);
    EXPECT_EQ(std::u16string(bSaveMenu.saveFiles[1].entry.description), u"Zarvos Pit");
    for (int i = 0; i < 3; i++)
        Poll(NEXT);
    EXPECT_EQ(bSaveMenu.highlighted, 1);
    Poll(CONFIRM);
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{9, 22, 24, -1}));   // overwrite
    EXPECT_EQ(bSaveMenu.dirToDelete, 0);
    Poll(CANCEL);
    EXPECT_EQ(classes.back(), BSAVEMENUCLASS_NO);
    int result = 0;
    for (int frame = 0; frame < 10 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 2);
}

TEST_F(SaveMenu, LoadingSkipsEmptyFilesAndLoadsTheChosenOne)
{
    // A file of the base name but none of the three: all three empty, no
    // at once, then 2 at the cancel status.
    PutCardFile("SAVEX", std::string(8192, 'x'));
    biSaveMenuStart(BSAVEMENU_LOAD, &menu, BSAVEMENUFLAG_THREEFILES);
    int result = 0;
    for (int frame = 0; frame < 600 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 2);

    const std::string damaged = SaveTwoTheFirstDamaged();
    biSaveMenuStart(BSAVEMENU_LOAD, &menu, BSAVEMENUFLAG_THREEFILES);
    ASSERT_TRUE(PollUntil(BGAMESAVE_LOADYN));
    Poll();
    EXPECT_EQ(bSaveMenu.saveFiles[0].state, 2);   // corrupt
    EXPECT_EQ(bSaveMenu.saveFiles[2].state, 1);
    EXPECT_EQ(bSaveMenu.highlighted, 2);
    Poll(NEXT);   // the highlight skips the empty file, and stays at the end
    EXPECT_EQ(bSaveMenu.highlighted, 2);
    Poll(PREVIOUS);
    EXPECT_EQ(bSaveMenu.highlighted, 0);   // over the empty file B
    Poll(NEXT);
    Poll(CONFIRM);
    EXPECT_EQ(bSaveMenu.chosenFile, 2);
    ASSERT_TRUE(PollUntil(BGAMESAVE_LOADOK));
    EXPECT_EQ(Shown(), (std::vector<int>{16, 23, -1, -1}));
    EXPECT_EQ(Poll(CONFIRM), 1);
    EXPECT_EQ(back, data);
}

// Choosing a file the directory read found damaged brings up the damaged
// save's prompt: its message with delete, cancel and retry; delete takes that
// file alone away, and cancel leaves it.
TEST_F(SaveMenu, ChoosingADamagedFileOffersToDeleteIt)
{
    const std::string damaged = SaveTwoTheFirstDamaged();
    for (int button : {CANCEL, CONFIRM}) {
        biSaveMenuStart(BSAVEMENU_LOAD, &menu, BSAVEMENUFLAG_THREEFILES);
        ASSERT_TRUE(PollUntil(BGAMESAVE_LOADYN));
        Poll();
        Poll(PREVIOUS);
        ASSERT_EQ(bSaveMenu.highlighted, 0);
        ASSERT_EQ(bSaveMenu.saveFiles[0].state, 2);
        Poll(CONFIRM);
        EXPECT_EQ(bSaveMenu.chosenFile, 0);
        Poll();
        EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_LOADFAILEDCRC);
        EXPECT_EQ(Shown(), (std::vector<int>{37, 34, 26, 29}));
        int result = Poll(button);
        if (button == CANCEL) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(CardFile("SAVEA"), damaged);
            continue;
        }
        ASSERT_TRUE(PollUntil(BGAMESAVE_DELETEYN));
        Poll(CONFIRM);
        ASSERT_TRUE(PollUntil(BGAMESAVE_DELETEOK));
        EXPECT_EQ(Poll(CONFIRM), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(card.path() + "/SAVEA"));
    EXPECT_TRUE(std::filesystem::exists(card.path() + "/SAVEC"));
}

// The load of a damaged save offers deleting it: confirm replaces the load
// session by a delete session, which the load mode's rows take to the end.
TEST_F(SaveMenu, ADamagedSaveCanBeDeletedFromTheLoad)
{
    SaveFile("SAVE");
    std::string damaged = CardFile("SAVE");
    damaged[7000] ^= 1;   // data: the header stays sound
    PutCardFile("SAVE", damaged);
    std::vector<uint8_t> back(20000);
    menu.data = back.data();
    biSaveMenuStart(BSAVEMENU_LOAD, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_LOADFAILEDCRC));
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{37, 34, 26, 29}));
    Poll(CONFIRM);
    ASSERT_TRUE(PollUntil(BGAMESAVE_DELETEYN));
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{40, 34, 28, -1}));
    Poll(CONFIRM);
    ASSERT_TRUE(PollUntil(BGAMESAVE_DELETEOK));
    EXPECT_EQ(Shown(), (std::vector<int>{41, 23, -1, -1}));
    EXPECT_EQ(Poll(CONFIRM), 2);
    EXPECT_FALSE(std::filesystem::exists(card.path() + "/SAVE"));
}

TEST_F(SaveMenu, TheDeleteModeEndsAtEveryDeleteStatus)
{
    // None to delete: 31 ends with 2.
    biSaveMenuStart(BSAVEMENU_DELETE, &menu, 0);
    int result = 0;
    for (int frame = 0; frame < 600 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 2);

    SaveFile("SAVE");
    biSaveMenuStart(BSAVEMENU_DELETE, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_DELETEYN));
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{40, 34, 28, -1}));
    // A failing delete: 34 shows 42 and confirm ends with 2.
    Poll(CONFIRM);
    plCardInjectResult(0, PL_CARD_IOERROR);
    result = 0;
    for (int frame = 0; frame < 600 && bCurrentGameSaveStatus != BGAMESAVE_DELETEFAILED &&
                        bCurrentGameSaveStatus != BGAMESAVE_DAMAGEDCARDRETRYYN;
         frame++)
        Poll();
    // The injected error is the mount's (29, a damaged card); cancel ends.
    ASSERT_EQ(bCurrentGameSaveStatus, BGAMESAVE_DAMAGEDCARDRETRYYN);
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{14, -1, 24, 29}));
    Poll(CANCEL);
    result = 0;
    for (int frame = 0; frame < 10 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 2);

    // A delete that works: 33 ends with 1.
    biSaveMenuStart(BSAVEMENU_DELETE, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_DELETEYN));
    Poll(CONFIRM);
    result = 0;
    for (int frame = 0; frame < 600 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::filesystem::exists(card.path() + "/SAVE"));

    // The delete failed status itself.
    biSaveMenuStart(BSAVEMENU_DELETE, &menu, 0);
    bCurrentGameSaveStatus = BGAMESAVE_DELETEFAILED;
    bSaveMenu.prevStatus = BGAMESAVE_DELETEFAILED;
    EXPECT_EQ(biSaveMenuPoll(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{42, 23, -1, 29}));
    EXPECT_EQ(biSaveMenuPoll(1, 0, 0, 0, 0), 2);
}

TEST_F(SaveMenu, TheBootCheckWritesNothing)
{
    biSaveMenuStart(BSAVEMENU_BOOTCHECK, &menu, 0);
    int result = 0;
    for (int frame = 0; frame < 600 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_SAVECANCELED);   // the answered no
    EXPECT_FALSE(std::filesystem::exists(card.path() + "/SAVE"));

    // Without a card: 19 with the cancel label, cancel answers no (class 4).
    plCardRemove(0);
    biSaveMenuStart(BSAVEMENU_BOOTCHECK, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_NOMEDIA));
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{19, -1, 24, 29}));
    Poll(CANCEL);
    EXPECT_EQ(classes.back(), BSAVEMENUCLASS_YES);
    result = 0;
    for (int frame = 0; frame < 10 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 2);
}

TEST_F(SaveMenu, FormattingPromptsTradeTheirButtons)
{
    plCardDamageFormat(0, PL_CARD_BROKEN);
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_BROKENFORMATMEDIAYN));
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{3, 21, 24, 46}));
    // Confirm restarts the session (the retry), which comes back to 7.
    Poll(CONFIRM);
    EXPECT_EQ(bSaveMenu.prevStatus, -1);
    ASSERT_TRUE(PollUntil(BGAMESAVE_BROKENFORMATMEDIAYN));
    // Retry answers yes: the second confirmation, where confirm declines.
    Poll(RETRY);
    ASSERT_TRUE(PollUntil(BGAMESAVE_FORMATCONFIRMYN));
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{4, 44, 45, -1}));
    // Cancel formats.
    Poll(CANCEL);
    ASSERT_TRUE(PollUntil(BGAMESAVE_SAVEYN));

    // In the boot check, confirm at 9 abandons formatting (38).
    plCardDamageFormat(0, PL_CARD_BROKEN);
    biSaveMenuStart(BSAVEMENU_BOOTCHECK, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_BROKENFORMATMEDIAYN));
    Poll(RETRY);
    ASSERT_TRUE(PollUntil(BGAMESAVE_FORMATCONFIRMYN));
    Poll(CONFIRM);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_FORMATABORTED);
    Poll();
    EXPECT_EQ(Shown(), (std::vector<int>{43, -1, 24, 29}));
}

TEST_F(SaveMenu, QuietModeAsksNothing)
{
    SaveFile("SAVE");
    const std::string first = CardFile("SAVE");
    data[6000] ^= 0xFF;
    SaveFile("SAVE");   // overwrites file index 0 without a question
    EXPECT_NE(CardFile("SAVE"), first);
    EXPECT_EQ(CardFile("SAVE").size(), first.size());

    plCardRemove(0);
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, BSAVEMENUFLAG_QUIET);
    int result = 0;
    for (int frame = 0; frame < 10 && result == 0; frame++)
        result = Poll();
    EXPECT_EQ(result, 2);
}

TEST_F(SaveMenu, ClassesAreReportedOnChangeOnly)
{
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_SAVEYN));
    for (int i = 0; i < 3; i++)
        Poll();
    // 1 (busy) then 4 and 5 (busy, no change), 16 (busy, no change): one call.
    EXPECT_EQ(classes, std::vector<int>{BSAVEMENUCLASS_BUSY});
    EXPECT_EQ(prevSimpleStatus, BSAVEMENUCLASS_BUSY);
    // Kept across menus: a new menu reporting busy again says nothing.
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, 0);
    Poll();
    EXPECT_EQ(classes.size(), 1u);
    // Entries 25, 30 and 31 are shown by no status.
    for (int status = 0; status <= 38; status++) {
        for (int mode = BSAVEMENU_LOAD; mode <= BSAVEMENU_DELETE; mode++) {
            biSaveMenuStart(mode, &menu, 0);
            bCurrentGameSaveStatus = EBGameSaveStatus(status);
            bSaveMenu.prevStatus = status;
            biSaveMenuPoll(0, 0, 0, 0, 0);
            for (int entry : Shown())
                EXPECT_TRUE(entry != 25 && entry != 30 && entry != 31) << status << " " << mode;
        }
    }
}

// Each shown entry's text, found by its key's CRC, goes to the display
// callback with its slot's formatting, in the order main, confirm, cancel.
TEST_F(SaveMenu, ShownTextsGoToTheDisplayCallback)
{
    GcpPackage built;
    built.packageId = 0x701;
    built.blockSize = 32;
    built.entries = {{"strings.us", {bFourCC("STAB")},
                      BuildStab("MCARD_SAVENEWYN \"Save to a new file?\"\n"
                                "MCARD_BUTTON_SAVE \"Save\"\nMCARD_BUTTON_CANCEL \"Cancel\"\n")}};
    _TBPackageIndex* package = InMemory(BuildPackage(built));
    ASSERT_NE(package, nullptr);
    menu.stringTable = reinterpret_cast<_TBStringTable*>(
        bLoadResource(package, "strings", BRESOURCETYPE_STRINGTABLE, BRESOURCEGROUP_DEFAULT));
    ASSERT_NE(menu.stringTable, nullptr);
    menu.menuFormat.x = 100;
    menu.okFormat.x = 200;
    menu.cancelFormat.x = 300;
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, 0);
    ASSERT_TRUE(PollUntil(BGAMESAVE_SAVEYN));
    drawn.clear();
    Poll();
    EXPECT_EQ(drawn, (std::vector<Drawn>{{0, u"Save to a new file?", 100, 0}, {1, u"Save", 200, 0},
                                         {2, u"Cancel", 300, 0}}));
    biGameSaveEnd();
    bkClosePackage(package);
}

TEST_F(SaveMenu, AModeOutsideTheFiveStartsNothing)
{
    biSaveMenuStart(BSAVEMENU_SAVE, &menu, 0);
    biGameSaveEnd();
    EXPECT_EQ(biSaveMenuStart(5, &menu, 0), 1);
    EXPECT_EQ(bSaveMenu.saveMode, BSAVEMENU_SAVE);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_NOSTATE);
}

}   // namespace
