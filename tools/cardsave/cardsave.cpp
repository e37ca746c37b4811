/*
 * Serialises two kinds of card image into a big-endian byte buffer. A save is checked first and
 * then written front to back in one pass, because its second checksum covers all the bytes written
 * before it. A folder image is a plain run of length-prefixed files. Both builders move the
 * finished bytes out only on success, so a refused source leaves the caller's vector as it was.
 */
#include "cardsave/cardsave.h"

#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

constexpr size_t SECTOR = 8192;
constexpr size_t LINE = 32;

void Line(BigEndianWriter& w, const std::string& text)
{
    const uint32_t start = w.position();
    w.raw(text.data(), text.size());
    w.u8('\n');
    // Fills the field with zeros up to its 32 bytes. Text of 32 bytes or more would lose its
    // newline here, so the caller checks lengths first.
    w.bytes.resize(start + LINE, 0);
}

bool Sized(const std::vector<uint8_t>& bytes, size_t size, const char* what, std::string* error)
{
    if (bytes.size() == size)
        return true;
    *error = std::string(what) + " must be " + std::to_string(size) + " bytes, not " + std::to_string(bytes.size());
    return false;
}

}   // namespace

bool cardSaveBuild(const CardSaveSource& source, std::vector<uint8_t>* file, std::string* error)
{
    if (!Sized(source.banner, 96 * 32, "the banner", error) ||
        !Sized(source.bannerPalette, 512, "the banner's palette", error) ||
        !Sized(source.icon, 32 * 32, "the icon", error) || !Sized(source.iconPalette, 512, "the icon's palette", error))
        return false;
    // The newline takes one of a line's 32 bytes, and the description keeps at least one zero unit
    // at its end.
    if (source.gameName.size() >= LINE || source.comment.size() >= LINE || source.description.size() >= 32) {
        *error = "a comment line or the description is too long";
        return false;
    }
    BigEndianWriter w;
    Line(w, source.gameName);
    Line(w, source.comment);
    w.raw(source.banner.data(), source.banner.size());
    w.raw(source.bannerPalette.data(), source.bannerPalette.size());
    w.raw(source.icon.data(), source.icon.size());
    w.raw(source.iconPalette.data(), source.iconPalette.size());
    w.u32(source.version);
    w.u32(uint32_t(source.data.size()));
    w.u32(bkCRC32(source.data.data(), int(source.data.size()), 0));
    // The argument is computed before the word is appended, so this checksum covers exactly the
    // 5,196 bytes so far, the data's checksum among them.
    w.u32(bkCRC32(w.bytes.data(), int(w.bytes.size()), 0));
    for (size_t i = 0; i < 32; i++)
        w.u16(i < source.description.size() ? uint16_t(source.description[i]) : 0);
    w.bytes.resize(w.bytes.size() + 16, 0);
    w.raw(source.data.data(), source.data.size());
    w.align(SECTOR);
    *file = std::move(w.bytes);
    return true;
}

bool cardFolderImage(const std::vector<CardFolderFile>& files, std::vector<uint8_t>* image, std::string* error)
{
    if (files.size() > 255) {
        *error = "a folder image holds at most 255 files";
        return false;
    }
    BigEndianWriter w;
    w.u8(uint8_t(files.size()));
    for (const CardFolderFile& f : files) {
        if (f.bytes.size() >= (size_t(1) << 24)) {
            *error = "a file of a folder image is under 16 MiB";
            return false;
        }
        // The length is split into a high byte and a low 16-bit word: 70,000 bytes are written as
        // 1 and 4,464.
        w.u8(f.name);
        w.u8(uint8_t(f.bytes.size() >> 16));
        w.u16(uint16_t(f.bytes.size()));
        w.raw(f.bytes.data(), f.bytes.size());
    }
    *image = std::move(w.bytes);
    return true;
}
