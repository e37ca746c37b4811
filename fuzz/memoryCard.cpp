// Memory-card folders. The input is a card-folder image: a count byte, then
// for each file a name byte and a 24-bit big-endian length before its bytes
// (cut at the input's end). The name byte's low two bits pick ZRK5A, ZRK5B,
// ZRK5C or OPTZRK5, and its bit 2 makes the file that one's status record.
// The folder is laid out afresh as the card in slot 0, and the save menu
// works on it as the game's card work does: the options file loaded and
// saved over; each of the three game files chosen in the load (a damaged
// one deleted from its prompt the last time round) and saved over. Every
// operation ends; a save is never refused by the card once begun (a full
// card is told before), and what it saved loads back as it was.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plCard.h"
#include "Platform/plOS.h"
#include "bDisplay/bTexture.h"
#include "fuzzSupport.h"
#include "gamesave/bGameSaveSession.h"
#include "gamesave/bSaveMenu.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* NAMES[4] = {"ZRK5A", "ZRK5B", "ZRK5C", "OPTZRK5"};
constexpr int GAME_SIZE = 61632;
constexpr int OPTIONS_SIZE = 3680;
constexpr int MOST_FRAMES = 2000;   // an operation still running then never ends

// The buttons of a poll, as bits.
constexpr int NONE = 0, CONFIRM = 1, CANCEL = 2, NEXT = 4, PREVIOUS = 8;

// Fails the run with the input.
[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "memoryCard: %s\n", what);
    std::abort();
}

std::string& Folder()
{
    static std::string folder;
    if (folder.empty()) {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "gulpocardXXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::atexit([] { fs::remove_all(Folder()); });
    }
    return folder;
}

// Lays the image's files out as the card's folder.
void LayOut(const uint8_t* data, size_t size)
{
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    size_t at = 1;
    for (int file = 0; size > 0 && file < data[0] && at + 4 <= size; file++) {
        const uint8_t name = data[at];
        size_t length = size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        length = std::min(length, size - at);
        const std::string base = NAMES[name & 3];
        const std::string path = Folder() + "/" + ((name & 4) ? "." + base + ".stat" : base);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data + at, 1, length, out);
            std::fclose(out);
        }
        at += length;
    }
    plCardSetFolder(0, Folder());
}

int FileDisplay(EBSaveMenuDisplayReason, _TBSaveMenuFileStatus* files, int, void*)
{
    volatile size_t sum = 0;
    for (int i = 0; i < 3; i++)
        sum = sum + fzTouch(files[i].entry.name) + fzTouch(files[i].entry.description);
    return 1;
}

// The picture the save's header takes: 8-bit palette indices.
struct Picture {
    _TBTexture texture{};
    std::vector<uint8_t> texels, palette = std::vector<uint8_t>(512, 0x5A);
    Picture(int width, int height) : texels(size_t(width * height), 3)
    {
        texture.width = width;
        texture.height = height;
        texture.format = BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3;
        texture.frames = 1;
        texture.mipLevels = 1;
        texture.texelsPerFrame = width * height;
        texture.image = texels.data();
        texture.palette = palette.data();
        texture.stamp = 0xFFFFFFFFu;
    }
};

// A status the card moves on from by itself: a button pressed for it would
// reach the prompt that follows.
bool Working(EBGameSaveStatus status)
{
    switch (status) {
    case BGAMESAVE_NOSTATE:
    case BGAMESAVE_CHECKINGMEDIA:
    case BGAMESAVE_SELECTYN:
    case BGAMESAVE_READINGFILESYSTEM:
    case BGAMESAVE_FORMATINPROGRESS:
    case BGAMESAVE_FORMATSUCCESSFUL:
    case BGAMESAVE_SAVEINPROGRESS:
    case BGAMESAVE_LOADINPROGRESS:
    case BGAMESAVE_DELETEINPROGRESS:
        return true;
    default:
        return false;
    }
}

struct Card {
    Picture icon{32, 32}, banner{96, 32};
    std::vector<uint8_t> game = std::vector<uint8_t>(GAME_SIZE), options = std::vector<uint8_t>(OPTIONS_SIZE);
    std::vector<uint8_t> into = std::vector<uint8_t>(GAME_SIZE);
    _TBSaveMenuInfo info{};

    Card()
    {
        for (size_t i = 0; i < game.size(); i++)
            game[i] = uint8_t(i * 7 + (i >> 9));
        for (size_t i = 0; i < options.size(); i++)
            options[i] = uint8_t(i * 3 + 1);
        info.commentLines[0] = u"Game A";
        info.commentLines[1] = u"Game B";
        info.commentLines[2] = u"Game C";
        info.description = u"Zarvos Pit";
        info.fileDisplayCallback = FileDisplay;
        info.banner = &banner.texture;
        info.icon = &icon.texture;
        info.gameName = "Gulpo";
        std::memcpy(info.maker, "5D", 2);
    }

    // Runs the menu in the mode over the file (or the three game files) with
    // the buttons `press` gives for each prompt: its result.
    template <class Press> int Run(int mode, bool options, void* data, int dataSize, Press press)
    {
        info.fileName = options ? "OPTZRK5" : "ZRK5";
        info.data = data;
        info.dataSize = dataSize;
        biSaveMenuStart(mode, &info, options ? 0u : uint32_t(BSAVEMENUFLAG_THREEFILES));
        int buttons = NONE;
        for (int frame = 0; frame < MOST_FRAMES; frame++) {
            const int result = biSaveMenuPoll(buttons & CONFIRM, buttons & CANCEL, 0, buttons & NEXT,
                                              buttons & PREVIOUS);
            plRetraceTick();
            if (result != 0)
                return result;
            const auto status = EBGameSaveStatus(bSaveMenu.prevStatus);
            buttons = Working(status) ? NONE : press(status);
        }
        std::fprintf(stderr, "memoryCard: mode %d, file %s, stuck at status %d\n", int(mode), info.fileName,
                     int(bSaveMenu.prevStatus));
        Fault("the save menu never ended");
    }

    // While the three-file choice is open: moves the highlight to the file
    // (to the lowest it can reach, then on), then confirms; cancels when the
    // choice stays open (an empty slot cannot be loaded).
    static int Choose(int file)
    {
        const int step = bSaveMenu.bGameSaveStatusCount;
        return step < 2 ? PREVIOUS : step < 2 + file ? NEXT : step < 4 + file ? CONFIRM : CANCEL;
    }

    // The load of a file: answers confirm where it finishes or deletes, and
    // cancel at the other prompts (the damaged save's too, unless deleting).
    int Load(bool options, int file, bool deleteDamaged)
    {
        return Run(BSAVEMENU_LOAD, options, into.data(), options ? OPTIONS_SIZE : GAME_SIZE,
                   [&](EBGameSaveStatus status) -> int {
                       switch (status) {
                       case BGAMESAVE_LOADYN:
                           return bSaveMenu.chosenFile == -1 ? Choose(file) : NONE;
                       case BGAMESAVE_LOADOK:
                       case BGAMESAVE_DELETEYN:
                       case BGAMESAVE_DELETEOK:
                       case BGAMESAVE_DELETEFAILED:
                           return CONFIRM;
                       case BGAMESAVE_LOADFAILEDCRC:
                           return deleteDamaged ? CONFIRM : CANCEL;
                       default:
                           return CANCEL;
                       }
                   });
    }

    // The save over a file (or into a new one); the status it ended at.
    EBGameSaveStatus Save(bool options, int file)
    {
        EBGameSaveStatus last = BGAMESAVE_NOSTATE;
        std::vector<uint8_t>& data = options ? this->options : game;
        Run(BSAVEMENU_SAVE, options, data.data(), int(data.size()), [&](EBGameSaveStatus status) -> int {
            last = status;
            switch (status) {
            case BGAMESAVE_SAVEYN:
                return !options && bSaveMenu.chosenFile == -1 ? Choose(file) : CONFIRM;
            case BGAMESAVE_SAVEOK:
                return CONFIRM;
            default:
                return CANCEL;
            }
        });
        return last;
    }

    // Loads the named file through a session of its own: whether it holds the data.
    bool HoldsSaved(const char* name, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> back(data.size() + 1, 0);
        std::u16string prefix(name, name + std::strlen(name));
        biGameSaveStart(BGAMESAVEMODE_LOAD, back.data(), prefix.c_str(), int(back.size()), 7);
        EBGameSaveStatus status = BGAMESAVE_NOSTATE;
        for (int frame = 0; frame < MOST_FRAMES; frame++) {
            status = biGameSaveGetStatus(nullptr, 0, nullptr, &bSaveMenu.gameSaveInfo);
            plRetraceTick();
            if (status == BGAMESAVE_SELECTYN || status == BGAMESAVE_LOADYN)
                biGameSaveSetStatus(BGAMESAVERESPONSE_YES, prefix.c_str(), -1, &bSaveMenu.gameSaveInfo);
            else if (status != BGAMESAVE_CHECKINGMEDIA && status != BGAMESAVE_READINGFILESYSTEM &&
                     status != BGAMESAVE_LOADINPROGRESS)
                break;
        }
        biGameSaveEnd();
        return status == BGAMESAVE_LOADOK && std::equal(data.begin(), data.end(), back.begin());
    }
};

// A save ended at the status: its file must be whole.
void CheckSave(Card& card, EBGameSaveStatus status, const char* name, const std::vector<uint8_t>& data)
{
    if (status == BGAMESAVE_SAVEFAILED)
        Fault("a save failed");
    if (status == BGAMESAVE_SAVEOK && !card.HoldsSaved(name, data))
        Fault("a saved file does not load back as saved");
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    static Card card;
    fzHeapCheck heap;
    LayOut(data, size);
    card.Load(true, 0, false);
    CheckSave(card, card.Save(true, 0), "OPTZRK5", card.options);
    for (int file = 0; file < 3; file++) {
        card.Load(false, file, file == 2);
        CheckSave(card, card.Save(false, file), NAMES[file], card.game);
    }
    plCardSetFolder(0, "");
    return 0;
}
