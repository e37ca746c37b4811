// HVQM4 movies: the header checks at 48 kHz, then every group and record in
// file order as the decode thread takes them, each checked against the
// header and decoded into a picture slot or the sound ring.
#include <vector>

#include "bDisplay/bHVQM4File.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HVQM4Header header;
    if (size < HVQM4_HEADER_SIZE || size > UINT32_MAX || !HVQM4ReadHeader(data, &header) ||
        !HVQM4CheckHeader(header, 48000))
        return 0;
    std::vector<uint8_t> picture(size_t(header.width) * header.height * 3 / 2);
    std::vector<int16_t> sound;
    size_t at = HVQM4_HEADER_SIZE;
    for (uint32_t g = 0; g < header.groups && g < 64; ++g) {
        if (size - at < HVQM4_GROUP_SIZE)
            return 0;
        HVQM4Group group;
        HVQM4ReadGroup(data + at, &group);
        at += HVQM4_GROUP_SIZE;
        for (uint64_t r = 0; r < uint64_t(group.videoRecords) + group.audioRecords && r < 256; ++r) {
            if (size - at < HVQM4_RECORD_SIZE)
                return 0;
            HVQM4Record record;
            HVQM4ReadRecordHeader(data + at, &record);
            at += HVQM4_RECORD_SIZE;
            if (record.size > size - at)
                return 0;
            // An exact copy of the record, so that any read past it is caught.
            const std::vector<uint8_t> bytes(data + at, data + at + record.size);
            at += record.size;
            if (!HVQM4CheckRecord(header, group, record, bytes.data()))
                return 0;
            if (record.type == HVQM4_VIDEO)
                HVQM4DecodePicture(header, bytes.data() + 4, record.size - 4, picture.data());
            else {
                // The record's samples, which the check keeps inside its data and the ring.
                sound.resize((record.size - 4) / 2);
                HVQM4ADPCMDecode(bytes.data() + 4, record.size - 4, sound.data(), uint32_t(sound.size() / 2));
            }
        }
    }
    return 0;
}
