// Command line, language, interrupt-safe mutexes and scratch memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "bKernel/bKernel.h"

namespace {

// Covers small kernel services that need no started kernel: the stored command line, the language
// lookup, mutexes and copies to and from the locked cache. The tests that depend on operating
// system state set it up themselves through OSInit or plOSReset. The mutex tests use a second
// thread, since ownership only shows from outside the owner.
TEST(CommandLine, LeavesOutTheProgramName)
{
    char program[] = "gulpovia", setting[] = "hs=100";
    char* vector[] = {program, setting, nullptr};
    int count;
    char** arguments;

    EXPECT_EQ(bInitCommandLine(1, vector), 0);
    bkGetCommandLine(&count, &arguments);
    EXPECT_EQ(count, 0);

    // Two entries become one argument, and the first argument returned is the entry after the
    // program name.
    bInitCommandLine(2, vector);
    bkGetCommandLine(&count, &arguments);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(arguments[0], "hs=100");
}

TEST(Language, MapsTheConsoleSetting)
{
    plOSReset();
    const struct {
        uint8_t console;
        EBLanguageID expected;
    } cases[] = {
        {OS_LANG_ENGLISH, BLANGUAGE_US},     {OS_LANG_GERMAN, BLANGUAGE_GERMAN}, {OS_LANG_FRENCH, BLANGUAGE_FRENCH},
        {OS_LANG_SPANISH, BLANGUAGE_SPANISH}, {OS_LANG_ITALIAN, BLANGUAGE_ITALIAN}, {OS_LANG_DUTCH, BLANGUAGE_DUTCH},
        {6, BLANGUAGE_UNKNOWN},
    };
    // The row with 6 lies outside the named console languages and has to come back as unknown.
    for (const auto& c : cases) {
        plSetLanguage(c.console);
        EXPECT_EQ(bkGetSystemLanguage(), c.expected) << int(c.console);
    }
    EXPECT_STREQ(bLanguageCode[BLANGUAGE_US], "us");
    EXPECT_STREQ(bLanguageCode[BLANGUAGE_HAWAIIAN], "hw");
}

TEST(KernelMutex, DoesNothingWithInterruptsDisabled)
{
    OSInit();
    OSMutex mutex;
    bkCreateMutex(&mutex);
    const int level = OSDisableInterrupts();
    EXPECT_EQ(bkWaitMutex(&mutex), 1);
    OSRestoreInterrupts(level);
    // Not locked above, so another thread can take it.
    bool taken = false;
    // The owner of an OSMutex may lock it again, so a try from this thread would succeed either
    // way and prove nothing.
    std::thread other([&] {
        taken = OSTryLockMutex(&mutex);
        if (taken)
            OSUnlockMutex(&mutex);
    });
    other.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(bkDeleteMutex(&mutex), 1);
}

TEST(KernelMutex, RefusesToDeleteAMutexHeldElsewhere)
{
    OSInit();
    OSMutex mutex;
    bkCreateMutex(&mutex);
    // The flags fix the order: the delete is tried only once the holder has the lock, and the
    // holder keeps it until that attempt is over.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        bkWaitMutex(&mutex);
        held = true;
        while (!release)
            std::this_thread::yield();
        bkReleaseMutex(&mutex);
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(bkDeleteMutex(&mutex), 0);
    release = true;
    holder.join();
    // The same call succeeds once the holder has released the mutex and been joined.
    EXPECT_EQ(bkDeleteMutex(&mutex), 1);
}

TEST(Scratch, RoundTripsThroughTheLockedCache)
{
    OSInit();
    LCEnable();
    alignas(32) unsigned char source[64], back[64] = {};
    // The values run from 0 to 189 without wrapping, so each byte differs from the others and a
    // misplaced block would show.
    for (int i = 0; i < 64; i++)
        source[i] = (unsigned char)(i * 3);
    void* scratch = plLCBase();
    bkSRAMWriteFromCachedMemory(source, scratch, sizeof source);
    // The copy out must be complete before the same scratch memory is read back, and the copy back
    // before the comparison.
    bkSRAMWait();
    bkSRAMReadToCachedMemory(back, scratch, sizeof back);
    bkSRAMWait();
    EXPECT_EQ(std::memcmp(source, back, sizeof source), 0);
}

} // namespace
