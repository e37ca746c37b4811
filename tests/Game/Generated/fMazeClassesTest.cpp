// The maze classes: the cell array's default node names, the maze room's
// blend, the maze sector's string table, the maze character's empty record,
// their ancestry, and shared and private instances of all six.
#include "bKernel/bString.h"
#include "feCore/CFResource.h"
#include "fGameClassesTestSupport.h"

namespace {

using MazeClasses = GameClasses;

const char* const kMazeDisplays[] = {"Maze Cell Array", "2DMazeManager", "MazeRoom",
                                     "Maze Cell",       "Maze Sector",   "MazeCharacter"};
const EFEntityClassId kMazeIds[] = {FENTITYCLASSID_MAZECELLARRAY, FENTITYCLASSID_2DMAZEMANAGER,
                                    FENTITYCLASSID_MAZEROOM,      FENTITYCLASSID_MAZECELL,
                                    FENTITYCLASSID_MAZESECTOR,    FENTITYCLASSID_MAZECHARACTER};

// Without a record the cell array names its standard nodes, three of them by their node names.
TEST_F(MazeClasses, ACellArrayWithoutARecordNamesItsStandardNodes)
{
    auto* cells = Made<CECMazeCellArray>("Maze Cell Array");
    EXPECT_EQ(cells->fFruitRegistrations, 1);
    EXPECT_EQ(cells->fPillRegistrations, 4);
    EXPECT_EQ(cells->fNoExtras, 0);
    EXPECT_EQ(cells->fMazeNumber, -1);
    EXPECT_EQ(cells->fHero.crc, bkStringLwrCRC("MazeGulpo", 0));
    EXPECT_EQ(cells->fHomePortalEffect.crc, bkStringLwrCRC("PortalEffect", 0));
    EXPECT_EQ(cells->fPillTemplate.crc, bkStringLwrCRC("PowerPill", 0));
    EXPECT_EQ(cells->fMazeCamera.crc, 0xC06EC405u);
    EXPECT_EQ(cells->fCellNode1.crc, 0u);
    EXPECT_EQ(cells->fFruit3.crc, 0x0FD02568u);
    EXPECT_EQ(cells->fPowerUp4.crc, 0x380C52C8u);
    // Its two counts blend; the rest is copied from neither.
    auto* a = Read<CECMazeCellArray>("Maze Cell Array", {{"fFruitRegistrations", 2u}, {"fPillRegistrations", 4u},
                                                         {"fMazeNumber", 7}});
    auto* b = Read<CECMazeCellArray>("Maze Cell Array", {{"fFruitRegistrations", 4u}, {"fPillRegistrations", 8u},
                                                         {"fMazeNumber", 9}});
    cells->BlendValues(a, b, 0.5f);
    EXPECT_EQ(cells->fFruitRegistrations, 3);
    EXPECT_EQ(cells->fPillRegistrations, 6);
    EXPECT_EQ(cells->fMazeNumber, -1);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, cells})
        c->Release();
}

TEST_F(MazeClasses, TwoMazeRoomsBlendHalfWay)
{
    auto* a = Read<CECMazeRoom>("MazeRoom");
    auto* b = Read<CECMazeRoom>("MazeRoom", {{"fDotCount", 200u}});
    auto* room = Made<CECMazeRoom>("MazeRoom");
    EXPECT_EQ(a->fDotCount, 100);
    room->BlendValues(a, b, 0.5f);
    EXPECT_EQ(room->fDotCount, 150);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, room})
        c->Release();
}

TEST_F(MazeClasses, AMazeSectorMakesAStringTableClientUnlessItsCrcIsZero)
{
    auto* named = Read<CECMazeSector>("Maze Sector");
    auto* none = Read<CECMazeSector>("Maze Sector", {{"fMazeText", 0u}});
    EXPECT_EQ(named->fMazeText.crc, 0x1775F944u);
    named->RegisterResourceClients(world, 1, 2);
    none->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(named->fMazeText.client, nullptr);
    EXPECT_EQ(named->fMazeText.client->fType, FRESOURCECLIENT_STRINGTABLE);
    EXPECT_EQ(none->fMazeText.client, nullptr);
    named->UnregisterResourceClients();
    EXPECT_EQ(named->fMazeText.client, nullptr);
    named->Release();
    none->Release();
}

// The maze cell reads its tile type; the maze character reads no token at all.
TEST_F(MazeClasses, ACellReadsItsTypeAndACharacterReadsNothing)
{
    auto* cell = Read<CECMazeCell>("Maze Cell", {{"fTileType", 13}});
    EXPECT_EQ(cell->fTileType, 13);
    auto* fresh = Made<CECMazeCell>("Maze Cell");
    EXPECT_EQ(fresh->fTileType, 2);
    EXPECT_TRUE(GameClassFields("MazeCharacter").empty());
    auto* character = Made<CECMazeCharacter>("MazeCharacter");
    EXPECT_EQ(character->Parse(&Stream({})), 0);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{cell, fresh, character})
        c->Release();
}

TEST_F(MazeClasses, TheManagersFourteenNodesAreFixedUpOnPassZeroOnly)
{
    auto* manager = Read<CEC2DMazeManager>("2DMazeManager", {{"fMazeNode1", "Board"}, {"fMazeNode14", "Lives"}});
    EXPECT_EQ(manager->fMazeNode1.crc, bkStringLwrCRC("Board", 0));
    EXPECT_EQ(manager->fMazeNode7.crc, 0u);
    ExpectNodesFixedUpOnPassZeroOnly({manager}, {&manager->fMazeNode1, &manager->fMazeNode14});
    manager->Release();
}

// None of the six has a parent; each has a shared instance from the table
// and makes private copies, the cell array's larger than a pool slot.
TEST_F(MazeClasses, EachIsAParentlessSharedClassWithPrivateCopies)
{
    for (size_t i = 0; i < std::size(kMazeDisplays); i++) {
        SCOPED_TRACE(kMazeDisplays[i]);
        CFEntityClass* shared = fGlobalEntityClasses[kMazeIds[i]];
        ASSERT_NE(shared, nullptr);
        EXPECT_TRUE(shared->fFlags & FENTITYCLASS_SHARED);
        EXPECT_EQ(shared->fKey, bkStringLwrCRC(kMazeDisplays[i], 0));
        for (EFEntityClassId probe : kMazeIds)
            EXPECT_EQ(shared->HasParentClass(probe), 0);
        EXPECT_EQ(shared->HasParentClass(EFEntityClassId(73)), 0);
        CFEntityClass* copy = frGetEntityClass(shared->fKey, 1);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, shared);
        EXPECT_EQ(copy->fId, kMazeIds[i]);
        copy->Release();
    }
    EXPECT_GT(sizeof(CECMazeCellArray), size_t(FENTITYCLASS_POOLROOM));
}

}   // namespace
