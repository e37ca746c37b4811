// The resource registry: registration, look-up with package, group and
// language fallback, the look-up cache, deleting, loading a package's
// resources.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bPackageTestEnv.h"

namespace {

// These tests register resources and check which record a look-up returns, what each kind of
// deletion removes and what remains. The registry links the caller's own records instead of
// copying them, so a record made in a test has to be removed before it goes out of scope. The
// first group of tests uses such bare records with a made-up package id; the second loads string
// tables from real packages through bLoadPackageResources and bLoadResource. Both rely on the same
// order of look-up: the package first, then the group, then any record with that CRC.
class Registry : public bPackageTestEnv {
protected:
    // Registers a record built here, as a caller that makes its own does.
    static void Add(_TBResourceInfo* record, uint32_t crc, uint32_t packageId, unsigned int group,
                    int type = BRESOURCETYPE_MATERIAL)
    {
        *record = _TBResourceInfo{};
        // The CRC has to be set before the record is added, since it decides the record's place in
        // the registry. The package is a temporary that only lends its id.
        record->crc = crc;
        _TBPackageIndex package{};
        package.packageId = packageId;
        bAddGlobalResource(record, &package, type, int(group));
    }
    static _TBResourceInfo* Find(uint32_t crc, uint32_t package, unsigned int group = BRESOURCEGROUP_ANY,
                                 unsigned int flags = 0, EBResourceType type = BRESOURCETYPE_MATERIAL)
    {
        return bkFindResourceByCRC(type, crc, package, group, flags);
    }
};

// Package 0x201 finds b, registered under 0x200, because bit 0 is ignored. No record belongs to
// 0x300, so the look-up falls back to the first one inserted, or to b when group 2 is asked for;
// BFINDRESOURCE_THISPACKAGE turns the fallback off.
TEST_F(Registry, SameNameFromTwoPackagesIsFoundPerPackageOrFirstInserted)
{
    _TBResourceInfo a, b;
    Add(&a, 0x1234, 0x100, 1);
    Add(&b, 0x1234, 0x200, 2);
    EXPECT_EQ(Find(0x1234, 0x201), &b);
    EXPECT_EQ(Find(0x1234, 0x100), &a);
    EXPECT_EQ(Find(0x1234, 0x300), &a);
    EXPECT_EQ(Find(0x1234, 0x300, 2), &b);
    EXPECT_EQ(Find(0x1234, 0x300, BRESOURCEGROUP_ANY, BFINDRESOURCE_THISPACKAGE), nullptr);
    EXPECT_EQ(Find(0x1234, 0x100, BRESOURCEGROUP_ANY, 0, BRESOURCETYPE_TEXTURE), nullptr);
    EXPECT_EQ(Find(0x1234, 0x100, BRESOURCEGROUP_ANY, 0, BRESOURCETYPE_ANY), &a);
    // Without a package there is nothing to load from, so the call can only return a record that
    // is already registered, and the type still has to match.
    EXPECT_EQ(bLoadResourceByCRC(nullptr, 0x1234, BRESOURCETYPE_ANY, 0), &a);
    EXPECT_EQ(bLoadResourceByCRC(nullptr, 0x1234, BRESOURCETYPE_FONT, 0), nullptr);
    EXPECT_EQ(Find(0x40000000, 0), nullptr);   // the registry's own records are never found
    bDeleteGlobalResource(&a);
    bDeleteGlobalResource(&b);
}

TEST_F(Registry, TheLanguageSuffixIsTriedAfterTheBareName)
{
    _TBResourceInfo localized;
    // Passing the CRC of hud as the start value gives the CRC of hud_us. A look-up can therefore
    // try the suffix although it knows only the CRC and not the name.
    Add(&localized, bkStringCRC("_us", Crc("hud")), 0x100, 0);
    EXPECT_EQ(Find(Crc("hud"), 0x100), &localized);
    bkSetLanguage(BLANGUAGE_FRENCH);
    EXPECT_EQ(Find(Crc("hud"), 0x100), nullptr);
    bDeleteGlobalResource(&localized);
}

// The fixed seed makes each run use the same 300 CRCs. Records 9, 19 and so on repeat the CRC of
// the one before, so removals also happen among equal keys.
TEST_F(Registry, DeletingKeepsEveryOtherRecordFindable)
{
    std::mt19937 random(7);
    std::vector<_TBResourceInfo> records(300);
    for (size_t i = 0; i < records.size(); i++) {
        // Every tenth shares its CRC with the one before it.
        uint32_t crc = i % 10 == 9 ? records[i - 1].crc : uint32_t(random());
        // Ids go up in steps of 2 because bit 0 does not count; that gives each record a package
        // of its own, and twins with one CRC can be told apart.
        Add(&records[i], crc, uint32_t(i) * 2, 0);
    }
    for (size_t i = 0; i < records.size(); i += 3) {
        bDeleteGlobalResource(&records[i]);
        EXPECT_EQ(records[i].parent, nullptr);
    }
    for (size_t i = 0; i < records.size(); i++) {
        _TBResourceInfo* found = Find(records[i].crc, uint32_t(i) * 2, BRESOURCEGROUP_ANY, BFINDRESOURCE_THISPACKAGE);
        EXPECT_EQ(found, i % 3 ? &records[i] : nullptr) << i;
    }
    bDeletePackageResources(0, 0xFFFFFFFF);
    for (size_t i = 1; i < records.size(); i++) {
        if (i % 3) {
            bDeleteGlobalResource(&records[i]);
        }
    }
    EXPECT_EQ(bResourcesRemain(), 0);
}

// Each way of removing a record must drop it from the look-up cache, or a
// later look-up hands out the removed record.
TEST_F(Registry, ARemovedRecordNeverComesBackFromTheCache)
{
    using Remove = void (*)(_TBResourceInfo*);
    // The record is registered with package 0x100 and group 5 so that the removals by package and
    // by group match it as well.
    const Remove removals[] = {
        [](_TBResourceInfo* r) { bDeleteGlobalResource(r); },
        [](_TBResourceInfo* r) { bDeleteResource(r); },
        [](_TBResourceInfo*) { bDeletePackageResources(0x100, 0xFFFFFFFF); },
        [](_TBResourceInfo*) { bDeleteResourceGroup(1u << BRESOURCETYPE_MATERIAL, 5); },
        [](_TBResourceInfo* r) { bDeleteAllResources(r); },
    };
    for (Remove remove : removals) {
        _TBResourceInfo gone, other;
        Add(&gone, 0x77, 0x100, 5);
        // This look-up is what puts the record into the cache; without it the checks after the
        // removal would not touch the cache at all.
        ASSERT_EQ(Find(0x77, 0x100), &gone);
        remove(&gone);
        EXPECT_EQ(Find(0x77, 0x100), nullptr);
        // A second record with the same CRC but another package shows that the look-up goes on to
        // the fallback and does not stop at a stale result.
        Add(&other, 0x77, 0x300, 6);
        EXPECT_EQ(Find(0x77, 0x100), &other);
        bDeleteGlobalResource(&other);
    }
}

// The CRCs lie on both sides of 0x80000000, so a deletion has to go through both halves of the
// registry.
TEST_F(Registry, DeletingByPackageOrGroupTakesOnlyWhatMatches)
{
    _TBResourceInfo records[6];
    Add(&records[0], 10, 0x100, 1);
    Add(&records[1], 20, 0x101, 2);
    Add(&records[2], 30, 0x100, 2, BRESOURCETYPE_BLDR);
    Add(&records[3], 40, 0x200, 1);
    Add(&records[4], 0x90000000, 0x200, 2);
    Add(&records[5], 0x90000001, 0x300, 3);
    // Id 0x101 takes the records of 0x100 too, but the mask limits it to materials, so record 30
    // stays until its group is deleted.
    bDeletePackageResources(0x101, 1u << BRESOURCETYPE_MATERIAL);
    for (uint32_t crc : {10u, 20u}) {
        EXPECT_EQ(Find(crc, 0, BRESOURCEGROUP_ANY, 0, BRESOURCETYPE_ANY), nullptr) << crc;
    }
    EXPECT_NE(Find(30, 0, BRESOURCEGROUP_ANY, 0, BRESOURCETYPE_ANY), nullptr);
    bDeleteResourceGroup(0xFFFFFFFF, 2);
    EXPECT_EQ(Find(30, 0, BRESOURCEGROUP_ANY, 0, BRESOURCETYPE_ANY), nullptr);
    EXPECT_EQ(Find(0x90000000, 0), nullptr);
    EXPECT_EQ(Find(40, 0x200), &records[3]);
    EXPECT_EQ(Find(0x90000001, 0x300), &records[5]);
    bDeleteResourceGroup(0xFFFFFFFF, BRESOURCEGROUP_ANY);
    EXPECT_EQ(bResourcesRemain(), 0);
    // The registry's own records stay and it still works.
    Add(&records[0], 10, 0x100, 1);
    EXPECT_EQ(Find(10, 0x100), &records[0]);
    bDeleteGlobalResource(&records[0]);
}

// Fixture whose package mixes entries that have a loader, one that has none and one without a tag,
// so that the counts returned show which were really loaded.
class PackageResources : public bPackageTestEnv {
protected:
    // Two string tables (one also carrying the tag 99), a texture entry whose
    // loader is not there yet and an untagged file, in 32-byte blocks.
    static GcpPackage Package()
    {
        GcpPackage package;
        package.packageId = 0x5000;
        package.blockSize = 32;
        package.entries = {
            {"menu.us", {bFourCC("STAB")}, BuildStab("TITLE \"Menu\"\n")},
            {"hud.us", {bFourCC("STAB"), 99}, BuildStab("@group 9\nSCORE \"Score\"\n")},
            {"logo.tex", {bFourCC("TEXR")}, Data("texture")},
            {"notes.txt", {}, Data("notes")},
        };
        return package;
    }
};

TEST_F(PackageResources, LoadsEachTaggedEntryThroughItsTypesLoader)
{
    for (bool inMemory : {false, true}) {
        _TBPackageIndex* package = nullptr;
        if (inMemory) {
            package = InMemory(BuildPackage(Package()));
        } else {
            WriteToDisc("level", BuildPackage(Package()));
            package = bkOpenPackage("level");
        }
        ASSERT_NE(package, nullptr);
        // The tag 99 narrows the load to hud.us, so the result is 1 and menu.us is not registered
        // yet.
        EXPECT_EQ(bLoadPackageResources(package, 1u << BRESOURCETYPE_STRINGTABLE, BRESOURCEGROUP_DEFAULT, 99), 1);
        EXPECT_EQ(bkFindStringTableByCRC(Crc("menu.us"), 0x5000, BRESOURCEGROUP_ANY, 0), nullptr);
        // A tag of 0 sets no condition. The result of 2 counts both tables, hud.us again included,
        // but not the texture or the notes.
        EXPECT_EQ(bLoadPackageResources(package, 0xFFFFFFFF, 7, 0), 2);

        auto* menu = bkFindStringTableByCRC(Crc("menu"), 0x5000, BRESOURCEGROUP_ANY, 0);
        EXPECT_EQ(menu, nullptr);   // the suffix of string tables is ".us", not "_us"
        menu = bkFindStringTableByCRC(Crc("menu.us"), 0x5000, 7, BFINDRESOURCE_THISPACKAGE);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->info.packageId, package->packageId);
        EXPECT_EQ(menu->info.group, 7);
        EXPECT_EQ(menu->info.type, BRESOURCETYPE_STRINGTABLE);
        EXPECT_NE(bkFindString(menu, "TITLE", 0), nullptr);

        // bLoadResource adds the language suffix for string tables, so hud loads hud.us. The
        // default group lets the file's own @group 9 apply.
        _TBResourceInfo* hud = bLoadResource(package, "hud", BRESOURCETYPE_STRINGTABLE, BRESOURCEGROUP_DEFAULT);
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->crc, Crc("hud.us"));
        EXPECT_EQ(hud->group, 9);   // the file's own group
        EXPECT_EQ(bLoadResource(package, "logo.tex", BRESOURCETYPE_TEXTURE, 0), nullptr);
        EXPECT_TRUE(LastErrorHas("bLoadResource: Could not load 'logo.tex' from '"));

        bkClosePackage(package);
        // A package held in memory takes its resources with it; one on the
        // disc leaves them.
        EXPECT_EQ(bResourcesRemain(), inMemory ? 0 : 1);
        bDeletePackageResources(0x5000, 0xFFFFFFFF);
        EXPECT_EQ(bResourcesRemain(), 0);
        EXPECT_EQ(HeapGrowth(), 0u);
    }
}

TEST_F(PackageResources, DeletingAGroupFreesItsTables)
{
    _TBPackageIndex* package = InMemory(BuildPackage(Package()));
    ASSERT_NE(package, nullptr);
    // Measured with the package open, so that only the memory of the tables loaded below is
    // compared.
    uint32_t before = bHeap.usedBytes;
    ASSERT_NE(bLoadResource(package, "menu", BRESOURCETYPE_STRINGTABLE, 3), nullptr);
    // An explicit group wins over the file's @group 9: deleting group 4 further down frees this
    // table.
    ASSERT_NE(bLoadResource(package, "hud", BRESOURCETYPE_STRINGTABLE, 4), nullptr);
    bDeleteResourceGroup(1u << BRESOURCETYPE_STRINGTABLE, 3);
    EXPECT_EQ(bkFindStringTableByCRC(Crc("menu.us"), 0, 3, 0), nullptr);
    EXPECT_NE(bkFindStringTableByCRC(Crc("hud.us"), 0, 4, 0), nullptr);
    bDeleteResourceGroup(1u << BRESOURCETYPE_STRINGTABLE, 4);
    EXPECT_EQ(bHeap.usedBytes, before);
    bkClosePackage(package);
}

TEST_F(PackageResources, TheKernelShutdownDeletesWhatIsLeft)
{
    _TBPackageIndex* package = InMemory(BuildPackage(Package()));
    ASSERT_NE(package, nullptr);
    uint32_t before = bHeap.usedBytes;
    EXPECT_EQ(bLoadPackageResources(package, 0xFFFFFFFF, 0, 0), 2);
    EXPECT_EQ(bResourcesRemain(), 1);
    // TearDown shuts the registry down once more, so a second shutdown has to work on a registry
    // that is already empty. The package is closed only afterwards, when its resources are gone.
    bShutdownResources();
    EXPECT_EQ(bResourcesRemain(), 0);
    EXPECT_EQ(bHeap.usedBytes, before);
    bkClosePackage(package);
}

}   // namespace
