// A sound context that records what it is asked, as text, and hands out a
// sound it owns; for the tests of the sound users.
#pragma once
#include <string>
#include <vector>

#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"

// Stands in for a real sound context: each overridden call appends one line to a shared list, in
// call order, with its arguments as numbers separated by spaces. A test compares that list with
// the calls it expects. Both create calls hand back the same member sound, so callers get a usable
// pointer while nothing is played.
class CRecordingContext : public CFSoundContext {
public:
    CRecordingContext() : CFSoundContext("CRecordingContext") {}
    CFSoundResource* CreateSound(unsigned int id, unsigned int sample, unsigned int name, int volume,
                                 unsigned int flags) override
    {
        calls.push_back("create " + std::to_string(id) + " " + std::to_string(sample) + " " + std::to_string(name) +
                        " " + std::to_string(volume) + " " + std::to_string(flags));
        return &sound;
    }
    CFSoundResource* CreateSoundPositional(unsigned int id, unsigned int sample, unsigned int name,
                                           CFTransform* transform, int volume, unsigned int flags) override
    {
        // The transform shows only as a trailing word when it isn't null, as in "positional 1 2 3
        // 100 0 tracked".
        calls.push_back("positional " + std::to_string(id) + " " + std::to_string(sample) + " " +
                        std::to_string(name) + " " + std::to_string(volume) + " " + std::to_string(flags) +
                        (transform ? " tracked" : ""));
        return &sound;
    }
    int PlaySound(unsigned int name, int id, unsigned int flags) override
    {
        calls.push_back("play " + std::to_string(name) + " " + std::to_string(id) + " " + std::to_string(flags));
        return 7;
    }
    int PlaySoundPositional(unsigned int name, int volume, float* position, float minRange, float maxRange,
                            unsigned int flags) override
    {
        // Only x of the position is recorded, and fractions are cut: x 12.9 with ranges 100 and
        // 800 reads "12 100 800". The position must not be null.
        calls.push_back("play at " + std::to_string(name) + " " + std::to_string(volume) + " " +
                        std::to_string(int(position[0])) + " " + std::to_string(int(minRange)) + " " +
                        std::to_string(int(maxRange)) + " " + std::to_string(flags));
        // Differs from PlaySound's 7, so a caller's stored result shows which call it came from.
        return 8;
    }
    int StopSound(unsigned int name) override
    {
        calls.push_back("stop " + std::to_string(name));
        return 0;
    }

    std::vector<std::string> calls;
    // Lives inside the context, so pointers to it end with the context and must not be deleted.
    CFSoundResource sound{0, 0};
};

