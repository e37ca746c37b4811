// What these handlers' blocks read from their records: the 512-byte message
// of "OutputDebugMessage" through the bounded reader (a longer token cut to
// 511 characters, the parser in step for what follows), and records cut
// short or of another layout, which run nothing that they name.
#include <gtest/gtest.h>

#include "Framework/Movies.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frExpression.h"

namespace {

// Each test runs once per file form, given as the parameter. The parser and its bytes are members
// so that they outlive the call to Stream that fills them. A second call reuses both, so a stream
// opened earlier must be finished with by then.
struct HandlerRecords : ScriptHandlerTest, testing::WithParamInterface<WsForm> {
    CFWorldFileParser parser;
    std::vector<uint8_t> bytes;

    static WsAction Action(const std::string& identifier, const WsValues& values)
    {
        WsAction action;
        std::string error;
        // This function returns a value, so it cannot use ASSERT; a refused record is reported and
        // the action is returned as it stands.
        EXPECT_TRUE(wsActionRecord(wsGameSchema, identifier, values, &action, &error)) << error;
        return action;
    }
    CFWorldFileParser& Stream(const WsTokens& tokens) { return OpenScript(parser, bytes, tokens, GetParam(), level); }
};

TEST_P(HandlerRecords, ALongMessageIsCutTo511CharactersAndTheRecordsAfterItAreRead)
{
    // The field holds 512 bytes, 511 characters and the terminator, so the last 189 of these 700
    // are dropped.
    const std::string text(700, 'm');
    WsTokens tokens;
    wsActionList(&tokens, {Action("OutputDebugMessage", {{"fMessage", text}, {"fValues", {1, 2, 3, 4}}}),
                           Action("ShowNode", {{"fNode", "Walker"}, {"fShow", 0}})});
    // A marker after the last record. It reads back as 4242 only if the parser consumed the whole
    // long token, not just the part that was kept.
    tokens.push_back(wsInt(4242));
    CFWorldFileParser& stream = Stream(tokens);
    CFActionListEntry* list = stream.fParseActionList(2);
    ASSERT_NE(list, nullptr);
    auto* message = dynamic_cast<CFOutputDebugMessage*>(list);
    auto* show = dynamic_cast<CFShowNode*>(list->fNext);
    ASSERT_TRUE(message && show);
    EXPECT_EQ(std::string(message->fMessage), text.substr(0, 511));
    EXPECT_EQ(std::vector<uint8_t>(message->fValues, message->fValues + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Before the fixup the reference is known by the CRC of the node's name.
    EXPECT_EQ(show->fNode.crc, bkStringLwrCRC("Walker", 0));
    EXPECT_EQ(stream.fGetNextInt(), 4242) << "the parser is in step";
    fPostLoadFixupActionList(list, level);
    frExecCompleteActionList(list);
    EXPECT_FALSE(Flag("Walker", FWORLDNODE_SHOWN));
    list->DeleteActionList();
}

TEST_P(HandlerRecords, ARecordCutShortOrOfAnotherLayoutRunsNothingItNames)
{
    // A record cut short at the end of the data is refused; one of another
    // layout leaves its block unparsed, at the zeros a block starts with,
    // and a zero CRC names no node: either way Walker and the global sector
    // stay as they are.
    const std::pair<const char*, WsValues> records[] = {
        {"ShowNode", {{"fNode", "Walker"}, {"fShow", 0}, {"fAllDescendants", 1}}},
        {"EnableNode", {{"fNode", "Walker"}, {"fEnable", 0}}},
        {"ActivateNode", {{"fNode", "Walker"}, {"fActivate", 0}}},
        {"SetSectorsForRoom", {{"fRoom", "Hall"}, {"fFirstSector", "Attic"}}},
        {"Set Sector Visibility", {{"fSector", "World"}, {"fVisible", 0}}},
    };
    for (const auto& [identifier, values] : records) {
        SCOPED_TRACE(identifier);
        WsAction shortened = Action(identifier, values);
        // Only the first parameter is kept. Each record above has at least two, so each one ends
        // too early, and the parser returns null with no list to delete.
        shortened.parameters.resize(1);
        WsTokens tokens;
        wsActionList(&tokens, {shortened});
        EXPECT_EQ(Stream(tokens).fParseActionList(1), nullptr);

        WsAction other = Action(identifier, values);
        // Flipping the lowest bit is enough to make the signature differ from the handler's own.
        other.signature ^= 1;
        tokens.clear();
        wsActionList(&tokens, {other});
        CFActionListEntry* list = Stream(tokens).fParseActionList(1);
        ASSERT_NE(list, nullptr);
        // The entry is still created, and it carries the handler's own signature, not the one in
        // the record. Flipping the same bit again gives the record's value.
        EXPECT_EQ(list->fLayoutSignature ^ 1, other.signature);
        fPostLoadFixupActionList(list, level);
        frExecCompleteActionList(list);
        list->DeleteActionList();
    }
    // Checked once after all five records. These rest on the fixture starting with Walker shown
    // and enabled, the global sector visible and Hall holding two sectors, so a record that took
    // effect would show.
    EXPECT_TRUE(Flag("Walker", FWORLDNODE_SHOWN));
    EXPECT_TRUE(Flag("Walker", FWORLDNODE_ENABLED));
    EXPECT_TRUE(level->fGlobalSector->fSectorFlags & FSECTOR_VISIBLE);
    EXPECT_EQ(Get<CFWorldNodeRoom>("Hall")->fSectorCount, 2);
}

TEST_P(HandlerRecords, LongMovieAndSoundPackageNamesAreCutTo31CharactersInStep)
{
    // Each name is 40 characters long; the movie is 6 and 34, and its cut form is "intro_" with 25
    // of the m's. The packages use different letters so that a field filled from its neighbour's
    // token would be noticed.
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c'), movie = "intro_" + std::string(34, 'm');
    WsTokens tokens;
    wsActionList(&tokens, {Action("SetNeededSoundPaks", {{"fFirstPackage", a}, {"fSecondPackage", b},
                                                         {"fThirdPackage", c}}),
                           Action("PlayVideo", {{"fMovie", movie}})});
    tokens.push_back(wsInt(4242));
    CFWorldFileParser& stream = Stream(tokens);
    CFActionListEntry* list = stream.fParseActionList(2);
    ASSERT_NE(list, nullptr);
    auto* packages = dynamic_cast<CFSetNeededSoundPaks*>(list);
    auto* video = dynamic_cast<CFPlayVideo*>(list->fNext);
    ASSERT_TRUE(packages && video);
    EXPECT_EQ(std::string(packages->fFirstPackage), a.substr(0, 31));
    EXPECT_EQ(std::string(packages->fSecondPackage), b.substr(0, 31));
    EXPECT_EQ(std::string(packages->fThirdPackage), c.substr(0, 31));
    EXPECT_EQ(std::string(video->fMovie), movie.substr(0, 31));
    EXPECT_EQ(stream.fGetNextInt(), 4242) << "the parser is in step";
    fPostLoadFixupActionList(list, level);
    // The counter is global and may already have been raised, for instance by this test's run in
    // the other form, so the check is on the increase.
    const int played = g_videosPlayed;
    // The movie name is cut while parsing, so the action can only pass on the 31 characters its
    // block holds.
    frExecCompleteActionList(list);
    EXPECT_EQ(g_videosPlayed, played + 1);
    EXPECT_EQ(g_lastVideo, movie.substr(0, 31)) << "the movie asked for by its cut name";
    list->DeleteActionList();
}

INSTANTIATE_TEST_SUITE_P(Forms, HandlerRecords, testing::Values(WsForm::Text, WsForm::Binary),
                         [](const testing::TestParamInfo<WsForm>& info) {
                             // The returned text becomes part of each test's name, so it must
                             // differ between the forms and use only letters, digits or
                             // underscores.
                             return info.param == WsForm::Text ? "Text" : "Binary";
                         });

}   // namespace
