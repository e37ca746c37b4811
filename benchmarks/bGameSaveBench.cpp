// A 61,632-byte game file saved and loaded through the save menu, the session
// and the engine on a host-folder card, against writing and reading the same
// bytes with plain host-file calls and one CRC each. "vs_plain" is how many
// times longer the card's way takes, both timed on the same machine at the
// same time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plCard.h"
#include "Platform/plOS.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bBenchPlatform.h"
#include "gamesave/bGameSave.h"
#include "gamesave/bSaveMenu.h"

namespace {

constexpr int kDataBytes = 61632;

// A fresh platform, the engine over a scratch folder in slot 0, and a save
// description with a hand-made icon and banner.
class BenchCard {
public:
    BenchCard() : platform_(16u * 1024 * 1024)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cardbenchXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        plCardSetFolder(0, folder_);
        bInitTimer();
        bInitHeap(nullptr, 4 * 1024 * 1024);
        bInitEvents();
        bkCreateEvent("_MemCardChange");
        bInitGameSave();
        Picture(&icon_, 32, iconTexels_);
        Picture(&banner_, 96, bannerTexels_);
        data_.assign(kDataBytes, 0);
        for (int i = 0; i < kDataBytes; i++)
            data_[i] = uint8_t(i * 13 + (i >> 8));
        back_.assign(kDataBytes, 0);
        menu_.fileName = "ZRK5";
        menu_.commentLines[0] = u"Zarvos Pit";
        menu_.gameName = "Gulpo";
        menu_.banner = &banner_;
        menu_.icon = &icon_;
        std::memcpy(menu_.maker, "5D", 2);
        menu_.dataSize = kDataBytes;
    }
    ~BenchCard()
    {
        bShutdownGameSave();
        plCardReset();
        std::filesystem::remove_all(folder_);
    }

    // Saves (quiet, overwriting) and loads back through the menu; false on
    // a failure or different bytes.
    bool ThroughTheMenu()
    {
        menu_.data = data_.data();
        if (Run(BSAVEMENU_SAVE) != 1)
            return false;
        menu_.data = back_.data();
        return Run(BSAVEMENU_LOAD) == 1 && back_ == data_;
    }

    // Writes the bytes to a host file with a CRC, reads them back with one.
    bool Plainly()
    {
        const std::string path = folder_ + "/PLAIN";
        const uint32_t crc = bkCRC32(data_.data(), kDataBytes, 0);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && ::write(fd, &crc, 4) == 4 && ::write(fd, data_.data(), kDataBytes) == kDataBytes;
        if (fd >= 0)
            ::close(fd);
        uint32_t stored = 0;
        fd = ::open(path.c_str(), O_RDONLY);
        ok = ok && fd >= 0 && ::read(fd, &stored, 4) == 4 && ::read(fd, back_.data(), kDataBytes) == kDataBytes;
        if (fd >= 0)
            ::close(fd);
        return ok && bkCRC32(back_.data(), kDataBytes, 0) == stored;
    }

private:
    // Polls the menu a frame at a time, confirming its final prompt.
    int Run(int mode)
    {
        biSaveMenuStart(mode, &menu_, BSAVEMENUFLAG_QUIET);
        for (int frame = 0; frame < 1000; frame++) {
            const bool done = bCurrentGameSaveStatus == BGAMESAVE_SAVEOK || bCurrentGameSaveStatus == BGAMESAVE_LOADOK;
            int result = biSaveMenuPoll(done, 0, 0, 0, 0);
            plRetraceTick();
            if (result != 0)
                return result;
        }
        return 0;
    }

    void Picture(_TBTexture* texture, int width, std::vector<uint8_t>& texels)
    {
        texels.assign(size_t(width) * 32, 7);
        palette_.assign(512, 3);
        texture->width = width;
        texture->height = 32;
        texture->format = BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3;
        texture->frames = 1;
        texture->mipLevels = 1;
        texture->texelsPerFrame = width * 32;
        texture->image = texels.data();
        texture->palette = palette_.data();
        texture->stamp = 0xFFFFFFFFu;
    }

    BenchPlatform platform_;
    std::string folder_;
    _TBTexture icon_{};
    _TBTexture banner_{};
    std::vector<uint8_t> iconTexels_, bannerTexels_, palette_, data_, back_;
    _TBSaveMenuInfo menu_{};
};

template <typename Work>
double SaveSeconds(Work work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GameSaveThroughTheMenu(benchmark::State& state)
{
    BenchCard card;
    double menu = 0, plain = 0;
    for (auto _ : state) {
        bool ok = false;
        state.PauseTiming();
        plain += SaveSeconds([&card] { return card.Plainly(); }, ok);
        state.ResumeTiming();
        if (ok)
            menu += SaveSeconds([&card] { return card.ThroughTheMenu(); }, ok);
        if (!ok) {
            state.SkipWithError("the save, the load or the plain files failed");
            break;
        }
    }
    state.counters["vs_plain"] = plain > 0 ? menu / plain : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kDataBytes);
}
BENCHMARK(BM_GameSaveThroughTheMenu)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}   // namespace
