// A demo disc's master package "allpaks.gcp" as bytes, for tests that damage
// a copy of it: its packages and their entries found by this reading of the
// package layout, not by the program's.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The master package "allpaks.gcp" as bytes. Every number is big-endian; a
// package starts with its header (block size at 4, entry count at 12, index
// at 16, tag table at 20 and its length at 28, name table at 40 and its
// length at 44, offsets in blocks), its index records are 32 bytes (data
// offset in blocks, CRC, size, name reference, tag count, tag offset).
struct Disc {
    std::vector<uint8_t> bytes;

    // One entry of a package: where it is in its package and in the disc.
    struct Entry {
        uint32_t index;    // position in its package's index
        size_t record;     // disc offset of its index record
        uint32_t offset;   // data offset in its package's file
        size_t data;       // disc offset of its data
        uint32_t size;
    };

    uint32_t Get(size_t at) const
    {
        return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 |
               bytes.at(at + 3);
    }
    void Put(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; i++)
            bytes.at(at + size_t(i)) = uint8_t(value >> (24 - 8 * i));
    }

    // The entry of that name of the package starting at `package` (0: the master).
    Entry Find(size_t package, const std::string& name) const
    {
        const uint32_t block = Get(package + 4);
        const size_t names = package + size_t(Get(package + 40)) * block;
        for (uint32_t i = 0; i < Get(package + 12); i++) {
            const size_t record = package + size_t(Get(package + 16)) * block + size_t(i) * 32;
            if (reinterpret_cast<const char*>(&bytes.at(names + Get(record + 12))) == name)
                return {i, record, Get(record) * block, package + size_t(Get(record)) * block, Get(record + 8)};
        }
        ADD_FAILURE() << "no entry '" << name << "'";
        return {};
    }
    // A package of the master, by its name without ".gcp".
    Entry Package(const std::string& name) const { return Find(0, name + ".gcp"); }
    // An entry of a package of the master.
    Entry In(const std::string& package, const std::string& name) const { return Find(Package(package).data, name); }
    // Takes the entry's record out of the master's index, which stays in order.
    void Drop(const Entry& entry)
    {
        const uint32_t count = Get(12);
        const size_t end = size_t(Get(16)) * Get(4) + size_t(count) * 32;
        std::copy(bytes.begin() + long(entry.record + 32), bytes.begin() + long(end), bytes.begin() + long(entry.record));
        Put(12, count - 1);
    }
    // The master file, read at once: a byte at a time, the tests' unoptimised code takes most of a minute.
    static Disc Read(const std::filesystem::path& master)
    {
        Disc disc;
        disc.bytes.resize(std::filesystem::file_size(master));
        std::ifstream(master, std::ios::binary)
            .read(reinterpret_cast<char*>(disc.bytes.data()), std::streamsize(disc.bytes.size()));
        return disc;
    }
    void Write(const std::filesystem::path& master) const
    {
        std::ofstream(master, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The bytes of an entry of a package of the master.
    std::string Text(const Entry& entry) const
    {
        return std::string(bytes.begin() + long(entry.data), bytes.begin() + long(entry.data + entry.size));
    }
};
