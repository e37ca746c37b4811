/*
 * Checks that host files are created only as plain names directly inside the configured folder,
 * and that successive writes through a handle append.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/plHost.h"
#include "plTestFolder.h"

namespace {

TEST(plHost, WritesSingleNamedFilesInTheFolderOnly)
{
    plHostSetFolder("");
    // An empty folder setting turns file creation off.
    EXPECT_EQ(plHostCreateFile("debugLog.txt"), -1);

    plTestFolder folder;
    plHostSetFolder(folder.path());
    // Both kinds of slash count as separators, whatever the host's own convention is.
    for (const char* bad : {"", ".", "..", "../x.txt", "sub/x.txt", "sub\\x.txt", "/tmp/x.txt"}) {
        EXPECT_EQ(plHostCreateFile(bad), -1) << bad;
    }
    int handle = plHostCreateFile("debugLog.txt");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(plHostWriteFile(handle, "hello ", 6), 6);
    EXPECT_EQ(plHostWriteFile(handle, "host", 4), 4);
    plHostCloseFile(handle);
    // A handle is dead once closed, so a late write gets -1.
    EXPECT_EQ(plHostWriteFile(handle, "x", 1), -1);
    std::stringstream text;
    text << std::ifstream(folder.path() + "/debugLog.txt").rdbuf();
    EXPECT_EQ(text.str(), "hello host");

    // A link in the folder is not followed out of it.
    plTestFolder outside;
    std::string target = outside.write("target.txt", "keep");
    std::filesystem::create_symlink(target, folder.path() + "/link.txt");
    EXPECT_EQ(plHostCreateFile("link.txt"), -1);
    plHostCloseAll();
    plHostSetFolder("");
}

}   // namespace
