// moviebuild's text source (the format is in movieFile.h).
#include <cmath>
#include <sstream>

#include "common/bigEndianWriter.h"
#include "movie/movieFile.h"
#include "samp/samp.h"
#include "texture/texture.h"

namespace {

// Reads the text source line by line into a MovieStream and a list of cards, one for each picture
// line. Only after the last line are the cards expanded into frames and the sound loaded, so size,
// soundrate and the other settings may stand anywhere in the text. The stream is filled in along
// the way, so after a failure it can be partly set. Errors go through movieFail, which adds the
// line number.
struct MovieCard {
    TexImage image;
    int hold = 0, fade = 0;
};

bool movieFail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// Drops the alpha byte of each pixel; transparent pixels keep their colour.
std::vector<uint8_t> movieRgb(const TexImage& image)
{
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = image.rgba[4 * i + c];
    return rgb;
}

// Linear resampling of each side to `rate`; mono goes to both sides.
std::vector<int16_t> movieResample(const std::vector<std::vector<int16_t>>& channels, int from, int to)
{
    const std::vector<int16_t>& left = channels[0];
    const std::vector<int16_t>& right = channels.size() > 1 ? channels[1] : channels[0];
    // An empty side gives no output, so the size() - 1 below is never taken of an empty vector.
    // The left side sets the length, and the right must be as long.
    const size_t count = left.empty() ? 0 : size_t(double(left.size()) * to / from + 0.5);
    std::vector<int16_t> out(2 * count);
    for (size_t i = 0; i < count; ++i) {
        const double at = double(i) * from / to;
        // Past the last sample both neighbours are that sample, which holds its value. Three
        // samples going from 24,000 to 48,000 Hz give six, read at 0, 0.5, 1, 1.5, 2 and 2.5.
        const size_t a = std::min(size_t(at), left.size() - 1), b = std::min(a + 1, left.size() - 1);
        const double t = at - double(a);
        out[2 * i] = int16_t(std::lround(left[a] + (left[b] - left[a]) * t));
        out[2 * i + 1] = int16_t(std::lround(right[a] + (right[b] - right[a]) * t));
    }
    return out;
}

}   // namespace

bool movieParseSource(const std::string& text, const std::string& folder, MovieRange range, MovieStream* stream,
                      std::string* error)
{
    std::vector<MovieCard> cards;
    std::istringstream lines(text);
    std::string line;
    std::string soundFile;
    int soundLine = 0;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#' find returns npos and the whole line stays. The cut comes before the words
        // are read, so a file name cannot hold a '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "size") {
            if (!(words >> stream->width >> stream->height))
                return movieFail(error, number, "size needs a width and a height");
        } else if (word == "rate") {
            if (!(words >> stream->rate) || !(stream->rate > 0.0f && stream->rate <= 120.0f))
                return movieFail(error, number, "rate needs frames a second, above 0 and at most 120");
        } else if (word == "picture") {
            MovieCard card;
            std::string file, fade;
            // The fade is optional, but any word after the hold must be "fade" with a number. A
            // hold of 0 is allowed and leaves just the fade's frames.
            if (!(words >> file >> card.hold) || card.hold < 0 ||
                ((words >> fade) && (fade != "fade" || !(words >> card.fade) || card.fade < 0)))
                return movieFail(error, number, "picture needs a file, frames held and optionally 'fade N'");
            if (!texReadPNG(folder + "/" + file, &card.image, error, 4096, 4096))
                return movieFail(error, number, *error);
            cards.push_back(std::move(card));
        } else if (word == "sound") {
            // Only the name is kept here, so a later sound line replaces an earlier one.
            if (!(words >> soundFile))
                return movieFail(error, number, "sound needs a WAV file");
            soundLine = number;
        } else if (word == "soundrate") {
            if (!(words >> stream->soundRate) || (stream->soundRate != 48000 && stream->soundRate != 32000))
                return movieFail(error, number, "soundrate is 48000 or 32000");
        } else if (word == "offsets") {
            stream->offsetTable = true;
        } else if (word == "pattern") {
            if (!(words >> stream->pattern))
                return movieFail(error, number, "pattern needs the picture kinds");
        } else {
            return movieFail(error, number, "unknown item '" + word + "'");
        }
    }
    // The lowest bit of the two sizes or'ed together is set when either is odd.
    if (stream->width <= 0 || stream->height <= 0 || (stream->width | stream->height) & 1)
        return movieFail(error, 0, "the source needs an even size");
    for (size_t c = 0; c < cards.size(); ++c) {
        const MovieCard& card = cards[c];
        if (card.image.width != stream->width || card.image.height != stream->height)
            return movieFail(error, 0, "picture " + std::to_string(c + 1) + " is not of the movie's size");
        const std::vector<uint8_t> from = movieRgb(card.image);
        // The last card takes itself as the next one, so its fade shows the same picture.
        const std::vector<uint8_t> to = movieRgb(cards[std::min(c + 1, cards.size() - 1)].image);
        for (int f = 0; f < card.hold; ++f)
            stream->pictures.push_back(movieFromRgb(from.data(), stream->width, stream->height, range));
        std::vector<uint8_t> mixed(from.size());
        for (int f = 1; f <= card.fade; ++f) {
            // The weights run from 1 to fade out of fade + 1, so the mixed frames repeat neither
            // end; half the divisor is added to round. A fade of 3 from 0 to 200 gives 50, 100 and
            // 150.
            for (size_t i = 0; i < from.size(); ++i)
                mixed[i] = uint8_t((from[i] * (card.fade + 1 - f) + to[i] * f + (card.fade + 1) / 2) / (card.fade + 1));
            stream->pictures.push_back(movieFromRgb(mixed.data(), stream->width, stream->height, range));
        }
    }
    if (!soundFile.empty()) {
        std::vector<uint8_t> wav;
        std::vector<std::vector<int16_t>> channels;
        int rate = 0;
        if (!readWholeFile(folder + "/" + soundFile, &wav, error) ||
            !sampReadWavChannels(wav, &channels, &rate, error) || channels.empty() || rate <= 0)
            return movieFail(error, soundLine, *error);
        // Done last, when soundRate has its final value.
        stream->sound = movieResample(channels, rate, stream->soundRate);
    }
    return true;
}
