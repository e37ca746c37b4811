// Palettes for the colour-index formats: the pictures' colours as the palette
// format stores them, cut down to the entry count by median cut.
#include <algorithm>
#include <map>

#include "texture/texture.h"

namespace {

// Reduces the colours of a set of images to a palette of a fixed size. texMakePalette counts the
// distinct colours after a round trip through the storage format, puts them in one box and keeps
// splitting the box with the widest channel range. Each box then yields its average, weighted by
// the pixel counts gathered at the start.
struct TexColourCount {
    uint32_t colour;
    uint32_t count;
};

// The widest channel of a box of colours and its range.
int texWidestChannel(const std::vector<TexColourCount>& box, int* range)
{
    int best = 0;
    *range = -1;
    for (int k = 0; k < 4; ++k) {
        int lo = 255, hi = 0;
        for (const TexColourCount& c : box) {
            lo = std::min(lo, texChannel(c.colour, k));
            hi = std::max(hi, texChannel(c.colour, k));
        }
        // An empty box gives 0 - 255, which never beats -1, so its range stays -1 and it is not
        // chosen for a split. On a tie the earlier channel wins.
        if (hi - lo > *range) {
            *range = hi - lo;
            best = k;
        }
    }
    return best;
}

uint32_t texAverage(const std::vector<TexColourCount>& box)
{
    uint64_t sum[4] = {}, total = 0;
    for (const TexColourCount& c : box) {
        for (int k = 0; k < 4; ++k)
            sum[k] += uint64_t(texChannel(c.colour, k)) * c.count;
        total += c.count;
    }
    uint32_t colour = 0;
    // Adding half the total rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
    // total must not be 0, so the caller skips empty boxes.
    for (int k = 0; k < 4; ++k)
        colour |= uint32_t((sum[k] + total / 2) / total) << (24 - 8 * k);
    return colour;
}

}   // namespace

std::vector<uint32_t> texMakePalette(const std::vector<const TexImage*>& images, int entries, bool rgb5a3)
{
    // Colours as the palette format will give them back.
    std::map<uint32_t, uint32_t> counts;
    for (const TexImage* image : images)
        for (size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
            const uint32_t rgba = texPixelColour(&image->rgba[i]);
            ++counts[rgb5a3 ? texUnpack5A3(texPack5A3(rgba)) : texUnpack565(texPack565(rgba))];
        }
    std::vector<std::vector<TexColourCount>> boxes(1);
    for (const auto& [colour, count] : counts)
        boxes[0].push_back({colour, count});
    // Split the box with the widest range at the median of that channel.
    while (int(boxes.size()) < entries) {
        int chosen = -1, chosenRange = 0, chosenChannel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            int range;
            const int channel = texWidestChannel(boxes[b], &range);
            if (boxes[b].size() > 1 && range > chosenRange) {
                chosen = int(b);
                chosenRange = range;
                chosenChannel = channel;
            }
        }
        // No box has two differing colours left, so there are fewer colours than entries.
        if (chosen < 0)
            break;
        std::vector<TexColourCount>& box = boxes[size_t(chosen)];
        std::sort(box.begin(), box.end(), [&](const TexColourCount& a, const TexColourCount& b) {
            return texChannel(a.colour, chosenChannel) < texChannel(b.colour, chosenChannel);
        });
        // The median counts distinct colours, not pixels: five colours split into 2 and 3.
        const size_t half = box.size() / 2;
        std::vector<TexColourCount> upper(box.begin() + long(half), box.end());
        box.resize(half);
        // This may reallocate boxes and leave the reference box dangling, so it comes after the
        // last use of it.
        boxes.push_back(std::move(upper));
    }
    std::vector<uint32_t> palette;
    for (const std::vector<TexColourCount>& box : boxes)
        if (!box.empty()) {
            const uint32_t average = texAverage(box);
            // An average need not be a colour the format can hold, so it makes the round trip too.
            palette.push_back(rgb5a3 ? texUnpack5A3(texPack5A3(average)) : texUnpack565(texPack565(average)));
        }
    // Spare entries repeat the last colour, or are 0 when the images had no pixels.
    palette.resize(size_t(entries), palette.empty() ? 0 : palette.back());
    return palette;
}
