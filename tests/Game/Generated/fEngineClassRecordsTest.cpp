// The world and engine classes as world scripts carry them: a fragment with
// a record of every class read in both forms, the tokens each record takes,
// the classes' keys, and a record of another layout.
#include <fstream>
#include <sstream>

#include "bKernel/bString.h"
#include "fGameClassesTestSupport.h"
#include "TestPaths.h"

namespace {

using ClassRecords = GameClasses;

// All the records go into one stream, so a class that took one token too many or too few would
// throw off every record after it. The values checked at the end come from records far apart in
// that stream.
TEST_F(ClassRecords, AFragmentWithARecordOfEveryClassReadsIntoInstancesWithTheRecordsValues)
{
    // Stops the test if the list of classes grows or shrinks, so that a new class is not passed
    // over unnoticed.
    ASSERT_EQ(kEngineClassDisplays.size(), 105u);
    // A few values; one record of another layout, which is defaulted and read in the class's order.
    const WsValues camera = {{"fMinDistance", 250.0}, {"fMaxElevation", 45.0}};
    const WsValues block = {{"fBlendModeOn", 1}, {"fBlendMode", 3}, {"fAlphaBlend", 200}};
    const WsValues particles = {{"fMaxParticles", 7}, {"fAcceleration", {1, 2, 3}}, {"fStartColour", {1, 2, 3, 4}}};
    const WsValues sector = {{"fSectorText1", "hall of mirrors"}, {"fSectorShort", -2}};
    WsTokens tokens;
    for (const std::string& name : kEngineClassDisplays) {
        // Four classes get values of their own. The others get an empty set, which leaves their
        // records with the schema's defaults.
        WsEntityClass record = ClassRecord(name, name == "CinematicCamera"            ? camera
                                                 : name == "GlossMappedRenderStateBlock" ? block
                                                 : name == "SmokeEffect"              ? particles
                                                 : name == "WorldSector"              ? sector
                                                                                      : WsValues{});
        // Flipping the lowest bit makes the signature differ from the class's own. The single
        // field is then written by hand, as the class reads just one token.
        if (name == "Counter") {
            record.signature ^= 1;
            record.fields = {wsInt(-300)};
        }
        wsEntityClass(&tokens, record);
    }
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        CFWorldFileParser& stream = Stream(tokens, form);
        std::vector<CFEntityClass*> read;
        // Records are read in the order they were written, so read[i] belongs to
        // kEngineClassDisplays[i]. The find function below depends on this.
        for (const std::string& display : kEngineClassDisplays) {
            read.push_back(stream.fGetNextEntityClass(1));
            ASSERT_NE(read.back(), nullptr) << display;
            EXPECT_EQ(read.back()->fName, display);
            EXPECT_EQ(read.back()->fFlags & (FENTITYCLASS_SHARED | FENTITYCLASS_KEPT), 0u) << display;   // private
        }
        EXPECT_TRUE(AtEnd());
        // One error in each form, and yet the counter is returned like the others: a signature
        // that differs is counted but does not stop the stream.
        EXPECT_EQ(stream.fErrorCount, 1);   // the counter's layout

        auto find = [&](const char* display) {
            for (size_t i = 0; i < read.size(); i++)
                if (kEngineClassDisplays[i] == display)
                    return read[i];
            // The cast gives this return the same type as the one in the loop, without which the
            // lambda's return type could not be deduced.
            return static_cast<CFEntityClass*>(nullptr);
        };
        auto* cinematic = static_cast<CECCinematicCamera*>(find("CinematicCamera"));
        EXPECT_EQ(cinematic->fMinDistance, 250.0f);
        // Not among the values given, so this is the default carried by the record.
        EXPECT_EQ(cinematic->fMaxDistance, -1.0f);
        EXPECT_EQ(cinematic->fMaxElevation, 45.0f);
        EXPECT_EQ(cinematic->fCinematicScale, 1.0f);
        auto* gloss = static_cast<CECGlossMappedRenderStateBlock*>(find("GlossMappedRenderStateBlock"));
        EXPECT_EQ(gloss->fOverrides, 0x78A00000u);
        EXPECT_EQ(gloss->fBlendMode, 3);
        // 200 does not fit a signed byte, and 200 - 256 gives -56.
        EXPECT_EQ(gloss->fAlphaBlend, -56);   // 200 as a byte
        auto* smoke = static_cast<CECSmokeEffect*>(find("SmokeEffect"));
        EXPECT_EQ(smoke->fMaxParticles, 7);
        EXPECT_EQ(smoke->fAcceleration[1], 2.0f);
        // The record gave three numbers for the acceleration; the fourth stays 1.
        EXPECT_EQ(smoke->fAcceleration[3], 1.0f);
        EXPECT_EQ(smoke->fStartColour[3], 4);
        EXPECT_EQ(smoke->fDamages, 0);
        EXPECT_EQ(smoke->fCullParticles, 1);
        auto* worldSector = static_cast<CECWorldSector*>(find("WorldSector"));
        EXPECT_STREQ(worldSector->fSectorText1, "hall of mirrors");
        // 65536 - 2 gives 65534.
        EXPECT_EQ(worldSector->fSectorShort, 65534);   // -2 at sixteen bits, unsigned
        EXPECT_EQ(worldSector->fSectorNode.crc, 0u);
        auto* counter = static_cast<CECCounter*>(find("Counter"));
        // The value arrives although the record's signature was wrong, because the fields are
        // still read in the class's own order.
        EXPECT_EQ(counter->fStartValue, -300);

        for (CFEntityClass* c : read)
            c->Release();
    }
}

// Token counts are fixed by hand here, so a field added to or lost from a class fails the test
// even if writer and reader change together.
TEST_F(ClassRecords, EachRecordTakesTheTokensItsClassStates)
{
    struct Case {
        const char* display;
        size_t tokens;
    };
    const Case cases[] = {
        {"Camera", 4}, {"FollowCamera", 4}, {"IntroCamera", 4}, {"SplineCamera", 6}, {"SlideCamera", 6},
        {"FixedCamera", 6}, {"CutsceneCamera", 6}, {"ConversationCamera", 8}, {"CinematicCamera", 15},
        {"Light Matrix Group", 0}, {"Light Mat Ptr", 1}, {"Directional Light", 1}, {"Specular Light", 1},
        {"Ambient Manager", 4}, {"Ambient Box", 4}, {"MovingPlatformAudio", 10}, {"MovingPlatformAudioRef", 10},
        {"Sound Emitter", 9}, {"Music Emitter", 4}, {"Dir Merge Light", 7},
        {"AvoidanceAreaSpline", 2}, {"AvoidanceObstacleSpline", 2}, {"Mun Dot Spline", 3},
        {"CameraPositionSpline", 6}, {"CameraPositionSplineKnot", 5}, {"CameraTargetSpline", 7},
        {"CameraTargetSplineKnot", 3}, {"CameraTargetSplineSegment", 2}, {"WallSplineSegment", 1}, {"Counter", 1},
        {"Timer", 1}, {"CountDown", 3}, {"WorldSector", 8}, {"WallSpline", 0}, {"Patrol Spline", 0},
        {"Reset Point", 0},
        {"BaseLightGroups", 12}, {"WorldNode", 12}, {"WorldNodeAdvanced", 22},
        {"DefaultSoundEmitter", 0}, {"GameSoundEmitter", 0}, {"DefaultAudioStreamEmitter", 0},
    };
    // Two checks in one: the record as written has the stated number of fields, and reading it
    // back uses them all without an error. The render-state blocks go through it too, chosen by
    // "Render" in the name, with ClampedNoLighting named apart because it lacks the word.
    auto check = [&](const std::string& display, size_t tokens) {
        const WsEntityClass record = ClassRecord(display);
        EXPECT_EQ(record.fields.size(), tokens) << display;
        CFEntityClass* read = Read<CFEntityClass>(display);   // takes exactly the record's tokens
        EXPECT_EQ(parser.fErrorCount, 0) << display;
        read->Release();
    };
    for (const Case& c : cases)
        check(c.display, c.tokens);
    // Thirty for every render-state block.
    for (const std::string& display : kEngineClassDisplays)
        if (display.find("Render") != std::string::npos || display == "ClampedNoLighting")
            check(display, 30);
}

TEST_F(ClassRecords, EveryListedKeyIsItsNamesButTheRollerBalls)
{
    // The report names each listed key that is not the CRC of its class's display name.
    std::ifstream in(GAME_SCHEMA_REPORT);
    // Without the report the loop would find nothing, so the path is printed and the test stops
    // here.
    ASSERT_TRUE(in) << GAME_SCHEMA_REPORT;
    std::vector<std::string> differing;
    // The display name is matched with its quotes, so that "WorldNode" does not also match a line
    // about "WorldNodeAdvanced".
    for (std::string line; std::getline(in, line);)
        for (const std::string& display : kEngineClassDisplays)
            if (line.find(": key listed as ") != std::string::npos && line.find("\"" + display + "\"") != std::string::npos)
                differing.push_back(line);
    // The whole list is compared, so a second differing key fails the test just as the loss of
    // this one does.
    EXPECT_EQ(differing, std::vector<std::string>{
                             "class VaziRollerBall: key listed as 0xBD579BA7, the CRC of \"VaziRollerBall\" is 0xC8A512DE"});

    // A record naming the class finds it by the CRC of its name, not by the listed key.
    EXPECT_EQ(frGetEntityClass(0xBD579BA7, 1), nullptr);
    CFEntityClass* ball = frGetEntityClass(bkStringLwrCRC("VaziRollerBall", 0), 1);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->fId, FENTITYCLASSID_VAZIROLLERBALL);
    // The key held by the instance is the CRC of the name, the same value that found it.
    EXPECT_EQ(ball->fKey, 0xC8A512DEu);
    ball->Release();
}

}   // namespace
