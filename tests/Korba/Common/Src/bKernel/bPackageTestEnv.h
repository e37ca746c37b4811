// Packages and string tables built with the data tools, on a scratch disc
// with a started heap, registry and name-table mutex.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bDiscTestEnv.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "gcpack/gcpack.h"
#include "stab/stab.h"

class bPackageTestEnv : public bDiscTestEnv {
protected:
    void SetUp() override
    {
        bDiscTestEnv::SetUp();
        bkCreateMutex(&bFilenameTableMutex);
        bInitResources();
        bkSetLanguage(BLANGUAGE_US);
        startUsed = bHeap.usedBytes;
    }

    void TearDown() override
    {
        bShutdownResources();
        bkDeleteFilenameTable(0);
        bkDeleteMutex(&bFilenameTableMutex);
        bDiscTestEnv::TearDown();
    }

    // Heap bytes in use since the test started.
    uint32_t HeapGrowth() const { return bHeap.usedBytes - startUsed; }

    static std::vector<uint8_t> Data(const std::string& text) { return {text.begin(), text.end()}; }

    static std::vector<uint8_t> BuildPackage(const GcpPackage& package)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(gcpBuild(package, &file, &error)) << error;
        return file;
    }

    static std::vector<uint8_t> BuildStab(const std::string& source)
    {
        StabTable table;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(stabParseSource(source, &table, &error) && stabBuild(table, &file, &error)) << error;
        return file;
    }

    // Writes a package file onto the disc as <name>.gcp.
    void WriteToDisc(const std::string& name, const std::vector<uint8_t>& file)
    {
        disc.write(name + ".gcp", std::string(file.begin(), file.end()));
    }

    // A package held in memory: the file copied into a heap image and fixed up.
    static _TBPackageIndex* InMemory(const std::vector<uint8_t>& file, const char* name = "memory.gcp")
    {
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        if (!file.empty()) {
            std::memcpy(image, file.data(), file.size());
        }
        return bFixupPackage(image, uint32_t(file.size()), 0, name);
    }

    static uint32_t Crc(const char* name) { return bkStringCRC(name, 0); }

    uint32_t startUsed = 0;
};
