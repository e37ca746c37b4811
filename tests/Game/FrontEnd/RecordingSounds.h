// A sound context that plays nothing and notes the name CRC of each sound
// asked for, put in place of a front-end world's own.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "bKernel/bString.h"
#include "feCore/CFSoundContext.h"

class RecordingSounds : public CFSoundContext {
public:
    RecordingSounds() : CFSoundContext("CFSoundContext") {}
    int PlaySound(unsigned int nameCrc, int, unsigned int) override
    {
        played.push_back(nameCrc);
        return 0;
    }
    // How many times the sound of the name was asked for.
    int Count(const char* name) const
    {
        return int(std::count(played.begin(), played.end(), bkStringCRC(name, 0)));
    }
    std::vector<uint32_t> played;
};
