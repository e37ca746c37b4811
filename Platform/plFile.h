// Whole files of the host read into memory with a bound on their length, for
// the readers of text and data that the host hands in (pad scripts, the data
// tools' sources). A folder, a read error or an endless device is an error
// like any other: never an exception, never all of memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file of at most `limit` bytes. False, with the reason
// ("cannot be read (No such file or directory)", "longer than N bytes"),
// for anything else.
bool plReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, std::string& error);
