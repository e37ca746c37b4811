// Writes "SAMP" resources.
#include "samp/samp.h"

#include "Platform/plADPCM.h"
#include "common/bigEndianWriter.h"

namespace {

// Assembles a sample resource front to back in one BigEndianWriter, so the order of the writes is
// the file layout. sampBuild writes the header, then either the encoder's parameter block and
// frames or the plain samples. Both paths end by padding the data with zero bytes, counted from
// where the data began.
void PadTo32(BigEndianWriter& out, uint32_t from)
{
    while ((out.position() - from) % 32)
        out.u8(0);
}

}   // namespace

void sampWriteAdpcmParams(BigEndianWriter& out, const plAdpcmEncoded& encoded, uint32_t start, uint32_t end,
                          uint32_t loop)
{
    const uint32_t from = out.position();
    for (int i = 0; i < 4; i++)
        out.u32(0);
    out.u32(start);
    out.u32(end);
    out.u32(loop);
    for (int16_t c : encoded.coefficients)
        out.u16(uint16_t(c));
    out.u16(0);   // gain
    out.u16(uint16_t(encoded.start.predictorScale));
    out.u16(uint16_t(encoded.start.history1));
    out.u16(uint16_t(encoded.start.history2));
    out.u16(uint16_t(encoded.loop.predictorScale));
    out.u16(uint16_t(encoded.loop.history1));
    out.u16(uint16_t(encoded.loop.history2));
    // Fills whatever the fields above leave of the 96 bytes. The count runs from the block's own
    // start, so bytes already in the writer do not matter.
    while (out.position() - from < 96)
        out.u8(0);
}

std::vector<uint8_t> sampBuild(const std::vector<int16_t>& samples, int rate, const SampOptions& options)
{
    BigEndianWriter out;
    out.u32(uint32_t(samples.size()));
    out.u32(uint32_t(rate));
    out.u16(options.format == SampFormat::PCM8 ? 8 : 16);
    out.u16(1);
    out.u32(options.flags);
    out.u16(0);
    out.u16(options.group);
    out.u32(options.format == SampFormat::ADPCM ? 1 : 0);
    out.u32(0);
    out.u32(0);
    if (options.format == SampFormat::ADPCM) {
        const plAdpcmEncoded encoded = plAdpcmEncode(samples.data(), samples.size(), options.loopStart);
        // The first two nibbles of a frame are its header, so sample 0 lies at nibble 2. With no
        // samples the end address equals the start address.
        const uint32_t last = samples.empty() ? 2 : plAdpcmNibbleOf(samples.size() - 1);
        sampWriteAdpcmParams(out, encoded, 2, last, plAdpcmNibbleOf(options.loopStart));
        const uint32_t from = out.position();
        out.raw(encoded.data.data(), encoded.data.size());
        PadTo32(out, from);
        return out.bytes;
    }
    const uint32_t from = out.position();
    for (int16_t s : samples) {
        // PCM8 keeps the high byte: 0x1234 becomes 0x12 and -256 becomes 0xFF.
        if (options.format == SampFormat::PCM8)
            out.u8(uint8_t(int8_t(s >> 8)));
        else
            out.u16(uint16_t(s));
    }
    PadTo32(out, from);
    return out.bytes;
}
