// The save engine over a card folder in slot 0: a started heap, event
// list and registry, the engine, a hand-made icon and banner, and helpers that poll a
// session frame by frame, completing the card's calls at each retrace.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../bKernel/bPackageTestEnv.h"
#include "Platform/plCard.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bString.h"
#include "gamesave/bGameSave.h"
#include "gamesave/bGameSaveSession.h"

// Drives whole sessions of the save engine and hands tests the status each one stops at. Save and
// Load go through StartSession, which answers the slot question and polls on to the next prompt;
// they then answer that prompt with a file name and poll to a result. All polling runs through
// Frame, so entries and entryCount hold what the latest poll left there. SetUp must run first,
// because info points at the pictures it makes. CardFile and PutCardFile bypass the engine and
// touch the folder directly.
class bGameSaveTestEnv : public bPackageTestEnv {
protected:
    plTestFolder card;
    std::vector<std::string> cardEvents;
    _TBTexture icon{};
    _TBTexture banner{};
    std::vector<uint8_t> iconTexels = std::vector<uint8_t>(32 * 32);
    std::vector<uint8_t> bannerTexels = std::vector<uint8_t>(96 * 32);
    // 256 colours of two bytes each, shared by both pictures, whose texels are one-byte indices
    // into it.
    std::vector<uint8_t> palette = std::vector<uint8_t>(512);
    _TBGameSaveInfo info{};
    _TBGameSaveDirEntry entries[80]{};
    // The engine is told this room rather than the array's size, so a test that raises it must
    // stay within 80.
    int entryRoom = 16;   // the entries the polls offer
    int entryCount = 0;

    void SetUp() override
    {
        bPackageTestEnv::SetUp();
        plCalendarSetStart(2026, 12, 13, 9, 30, 0);
        plCardSetFolder(0, card.path());
        bkCreateEvent("_MemCardChange");
        // Trapped before the engine starts, so an event sent during its start is recorded too.
        bkTrapEventCallback("_MemCardChange", RecordEvent, this);
        ASSERT_EQ(bInitGameSave(), 1);
        for (size_t i = 0; i < iconTexels.size(); i++)
            iconTexels[i] = uint8_t(i * 3);
        for (size_t i = 0; i < bannerTexels.size(); i++)
            bannerTexels[i] = uint8_t(i * 5 + 1);
        for (size_t i = 0; i < palette.size(); i++)
            palette[i] = uint8_t(255 - i);
        MakePicture(&icon, 32, 32, iconTexels);
        MakePicture(&banner, 96, 32, bannerTexels);
        std::strcpy(info.gameName, "Gulpo");
        std::strcpy(info.comment, "Zarvos Pit");
        info.banner = &banner;
        info.icon = &icon;
        // Just the two characters, with no terminating zero.
        std::memcpy(info.maker, "5D", 2);
    }

    void TearDown() override
    {
        // Ends a session that a test left open, before the engine under it shuts down.
        biGameSaveEnd();
        bShutdownGameSave();
        bkDeleteEvent("_MemCardChange");
        plCardReset();
        bPackageTestEnv::TearDown();
    }

    void MakePicture(_TBTexture* texture, int width, int height, std::vector<uint8_t>& texels)
    {
        texture->width = width;
        texture->height = height;
        texture->format = BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3;
        texture->frames = 1;
        texture->mipLevels = 1;
        texture->texelsPerFrame = width * height;
        // The texture borrows the vector's memory, so the vector must not be resized while the
        // picture is in use.
        texture->image = texels.data();
        texture->palette = palette.data();
        texture->stamp = 0xFFFFFFFFu;
    }

    static void RecordEvent(char*, char* text, void*, void* context)
    {
        static_cast<bGameSaveTestEnv*>(context)->cardEvents.push_back(text);
    }

    // One frame: a poll, then the retrace that completes the card's calls.
    EBGameSaveStatus Frame()
    {
        // Read before the retrace, so what the completed calls change shows in the next frame's
        // status.
        EBGameSaveStatus status = biGameSaveGetStatus(entries, entryRoom, &entryCount, &info);
        plRetraceTick();
        return status;
    }

    // Polls until the status is one of those given (or 600 frames pass).
    EBGameSaveStatus RunUntil(std::initializer_list<EBGameSaveStatus> stops)
    {
        // The limit turns a stuck session into a wrong status instead of a hang.
        for (int frame = 0; frame < 600; frame++) {
            EBGameSaveStatus status = Frame();
            for (EBGameSaveStatus stop : stops)
                if (status == stop)
                    return status;
        }
        return bCurrentGameSaveStatus;
    }

    static std::u16string Wide(const char* text)
    {
        std::u16string wide;
        // Going through uint8_t stops a signed char from extending: 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        for (const char* at = text; *at; at++)
            wide.push_back(char16_t(uint8_t(*at)));
        return wide;
    }

    // A session of the mode with the name prefix, answered yes at the slot
    // choice, up to its first prompt or final status.
    EBGameSaveStatus StartSession(EBGameSaveMode mode, void* data, int size, const char* prefix, int flags = 7)
    {
        std::u16string name = Wide(prefix);
        biGameSaveStart(mode, data, name.c_str(), size, flags);
        EBGameSaveStatus status = RunUntil({BGAMESAVE_SELECTYN, BGAMESAVE_NOMEDIA, BGAMESAVE_INVALIDMEDIA});
        if (status != BGAMESAVE_SELECTYN)
            return status;
        // No file is chosen at the slot question, hence the null name and index -1.
        biGameSaveSetStatus(BGAMESAVERESPONSE_YES, nullptr, -1, &info);
        return RunUntil({BGAMESAVE_SAVEYN, BGAMESAVE_LOADYN, BGAMESAVE_LOADNOTFOUND, BGAMESAVE_DELETEYN,
                         BGAMESAVE_DELETENOTFOUND, BGAMESAVE_MEDIAFULL_MANAGEYN, BGAMESAVE_NOSPACEFORNEWSAVES,
                         BGAMESAVE_MAXSAVESPRESENT, BGAMESAVE_SAVEOK, BGAMESAVE_NOMEDIA, BGAMESAVE_BROKENFORMATMEDIAYN,
                         BGAMESAVE_FORMATMEDIAYN, BGAMESAVE_DAMAGEDCARDRETRYYN, BGAMESAVE_SAVEFAILED,
                         BGAMESAVE_SAVECANCELED, BGAMESAVE_LOADFAILED, BGAMESAVE_DELETEFAILED});
    }

    // Saves the data as the named file (a new one, or the found file `index`).
    EBGameSaveStatus Save(const std::vector<uint8_t>& data, const char* prefix, const char* name, int index = -1)
    {
        EBGameSaveStatus status =
            StartSession(BGAMESAVEMODE_SAVE, const_cast<uint8_t*>(data.data()), int(data.size()), prefix);
        // The session stays open here, so a test can go on to answer the prompt it stopped at.
        if (status != BGAMESAVE_SAVEYN)
            return status;
        std::u16string wide = Wide(name);
        biGameSaveSetStatus(BGAMESAVERESPONSE_YES, wide.c_str(), index, &info);
        status = RunUntil({BGAMESAVE_SAVEOK, BGAMESAVE_SAVEFAILED, BGAMESAVE_NOMEDIA, BGAMESAVE_MEDIAFULL_MANAGEYN,
                           BGAMESAVE_DAMAGEDCARDRETRYYN});
        // Ending the session resets bCurrentGameSaveStatus, so the result is already held in
        // status.
        biGameSaveEnd();
        return status;
    }

    // Loads the named file into the buffer: the final status.
    EBGameSaveStatus Load(std::vector<uint8_t>& into, const char* prefix, const char* name)
    {
        // The vector's size is the size asked for, so the caller must size it beforehand.
        EBGameSaveStatus status = StartSession(BGAMESAVEMODE_LOAD, into.data(), int(into.size()), prefix);
        if (status != BGAMESAVE_LOADYN)
            return status;
        std::u16string wide = Wide(name);
        biGameSaveSetStatus(BGAMESAVERESPONSE_YES, wide.c_str(), -1, &info);
        status = RunUntil({BGAMESAVE_LOADOK, BGAMESAVE_LOADFAILED, BGAMESAVE_LOADFAILEDCRC, BGAMESAVE_LOADNOTFOUND,
                           BGAMESAVE_NOMEDIA, BGAMESAVE_DAMAGEDCARDRETRYYN});
        biGameSaveEnd();
        return status;
    }

    std::string CardFile(const std::string& name) const
    {
        std::stringstream bytes;
        // A missing file gives an empty string, the same as an empty file.
        bytes << std::ifstream(card.path() + "/" + name, std::ios::binary).rdbuf();
        return bytes.str();
    }
    void PutCardFile(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes with this statement, so the bytes are in the file on return.
        std::ofstream(card.path() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
};

inline std::vector<uint8_t> TestData(size_t size, uint8_t seed)
{
    std::vector<uint8_t> data(size);
    // 13 x 256 is a multiple of 256, so without the i >> 8 term every 256-byte block would be the
    // same. With seed 9, byte 0 is 9 and byte 256 is 10.
    for (size_t i = 0; i < size; i++)
        data[i] = uint8_t(seed + i * 13 + (i >> 8));
    return data;
}

inline uint32_t Get32(const std::string& bytes, size_t at)
{
    // Big-endian: 00 00 01 02 gives 258. All four bytes from `at` must lie within the string.
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}
