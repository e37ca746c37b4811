// The subtitle player: settings, the clock and the drawing over a movie frame.
#include "bDisplay/bSubtitle.h"

#include <cstring>

#include "bDisplay/bFont.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"

_TBSubtitleParams bSubtitleParams;
int bSubtitlesEnabled;
_TBSubtitle* bSubtitles;
_TBSubtitleEntry* bSubtitleNext;
int bSubtitleIndex;
_TBFont* bSubtitleFont;
TBSubtitleCallback bSubtitleCallback;
void* bSubtitleCBContext;
float bSubtitlesTimeElapsed;
float bSubtitleItemTimeRemaining;
uint8_t bSubtitleColour[4];
// These defaults are repeated in bResetSubtitles and must be changed in both places. The box runs
// from x -256 to 256, and as its height is subtracted when drawn, from y -64 down to -192.
float bSubtitleRectX = -256.0f, bSubtitleRectY = -64.0f, bSubtitleRectW = 512.0f, bSubtitleRectH = 128.0f;
uint8_t bSubtitleRectColour[4] = {0, 0, 0, 96};
uint8_t bSubtitleDefaultColour[4] = {127, 127, 127, 127};
int bSubtitlePersistentColour = 1;

void bResetSubtitles()
{
    bSubtitleParams = _TBSubtitleParams{};
    bSubtitlesEnabled = 0;
    bSubtitles = nullptr;
    bSubtitleNext = nullptr;
    bSubtitleIndex = 0;
    bSubtitleFont = nullptr;
    bSubtitleCallback = nullptr;
    bSubtitleCBContext = nullptr;
    bSubtitlesTimeElapsed = 0.0f;
    bSubtitleItemTimeRemaining = 0.0f;
    std::memset(bSubtitleColour, 0, sizeof bSubtitleColour);
    bdVideoSetSubtitlesRect(-256.0f, -64.0f, 512.0f, 128.0f, 0, 0, 0, 96);
    bdVideoSetSubtitlesColour(127, 127, 127, 127, 1);
}

int bdVideoInitSubtitles(_TBSubtitle* subtitles, _TBFont* font, TBSubtitleCallback callback, void* context)
{
    // Checked before anything is closed, so a refused call leaves running subtitles as they are.
    if (!subtitles || !font || !callback)
        return 0;
    bdVideoCloseSubtitles();
    bSubtitleFont = font;
    bSubtitleCallback = callback;
    bSubtitleCBContext = context;
    bSubtitles = subtitles;
    bSubtitleNext = subtitles->count > 0 ? subtitles->entries : nullptr;
    bSubtitleIndex = 0;
    bSubtitlesTimeElapsed = 0.0f;
    // No time remaining keeps a text left in bSubtitleParams by an earlier run off the screen
    // until an entry becomes due.
    bSubtitleItemTimeRemaining = 0.0f;
    std::memcpy(bSubtitleColour, bSubtitleDefaultColour, sizeof bSubtitleColour);
    bSubtitlesEnabled = 1;
    return 1;
}

// Only the flag is cleared. bSubtitles still points at the resource, which bDeleteSubtitle relies
// on to recognise it.
void bdVideoCloseSubtitles() { bSubtitlesEnabled = 0; }

void bdVideoSetSubtitlesRect(float x, float y, float width, float height, int red, int green, int blue, int alpha)
{
    bSubtitleRectX = x;
    bSubtitleRectY = y;
    bSubtitleRectW = width;
    bSubtitleRectH = height;
    const int colour[4] = {red, green, blue, alpha};
    // Only the low eight bits of a component are kept, so 256 would become 0.
    for (int i = 0; i < 4; ++i)
        if (colour[i] >= 0)
            bSubtitleRectColour[i] = uint8_t(colour[i]);
}

void bdVideoSetSubtitlesColour(int red, int green, int blue, int alpha, int persistent)
{
    // The text now showing keeps its colour; the new default is taken up when a later entry
    // without a colour becomes due, or at the next bdVideoInitSubtitles.
    bSubtitleDefaultColour[0] = uint8_t(red);
    bSubtitleDefaultColour[1] = uint8_t(green);
    bSubtitleDefaultColour[2] = uint8_t(blue);
    bSubtitleDefaultColour[3] = uint8_t(alpha);
    bSubtitlePersistentColour = persistent;
}

namespace {

// The entry that has become due: its colour, the callback's text.
void bSubtitleDue(_TBSubtitleEntry* entry)
{
    bSubtitleParams.time = bSubtitlesTimeElapsed;
    bSubtitleParams.key = entry->key;
    bSubtitleParams.second = entry->second;
    // Alpha 0 marks an entry without a colour. After a red entry, such an entry goes back to the
    // default when bSubtitlePersistentColour is set, and stays red when it is 0.
    if (entry->colour[3] != 0)
        std::memcpy(bSubtitleColour, entry->colour, sizeof bSubtitleColour);
    else if (bSubtitlePersistentColour)
        std::memcpy(bSubtitleColour, bSubtitleDefaultColour, sizeof bSubtitleColour);
    // The callback's text pointer is stored and read again at every draw, so the text must stay
    // valid for as long as the entry shows. A return of 0 uses up the entry without showing it,
    // and also ends the text before it.
    const int shown = bSubtitleCallback(BSUBTITLEREASON_DUE, &bSubtitleParams, bSubtitleCBContext);
    bSubtitleItemTimeRemaining = shown ? entry->duration : 0.0f;
    ++bSubtitleIndex;
    bSubtitleNext = bSubtitleIndex < bSubtitles->count ? entry + 1 : nullptr;
}

_TBPrimVertex bSubtitleCorner(float x, float y, float u, float v)
{
    _TBPrimVertex vertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = 0.1f;
    std::memcpy(vertex.colour, bSubtitleRectColour, sizeof vertex.colour);
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

void bSubtitleDraw()
{
    // Paired with the pop at the end of the function. The identity object matrix and the
    // orthographic projection set next are not put back here.
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LESS, 0);
    bdSetIdentityObjectMatrix();
    bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
    bdSetTexture(0, nullptr);
    const float x = bSubtitleRectX, y = bSubtitleRectY, w = bSubtitleRectW, h = bSubtitleRectH;
    _TBPrimVertex box[4] = {bSubtitleCorner(x, y, 0, 0), bSubtitleCorner(x, y - h, 0, 1),
                            bSubtitleCorner(x + w, y, 1, 0), bSubtitleCorner(x + w, y - h, 1, 1)};
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, box, 4, BVERTTYPE_SINGLE);
    // The text is laid out in the same rectangle as the box and printed after it, so that it lies
    // over the fill.
    const _TBFontFormatting format{x, y, w, h, 2, 2, 1, 0.0f};
    bdPrintFont(bSubtitleFont, bSubtitleParams.text, bkStringLength16(bSubtitleParams.text), &format,
                bSubtitleColour[0], bSubtitleColour[1], bSubtitleColour[2], bSubtitleColour[3], nullptr, nullptr);
    bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
}

}   // namespace

// Called once per frame, in a fixed order: take a due entry, draw, then count down and advance the
// clock. An entry starting at 0 therefore shows on the first call. While disabled the clock stands
// still.
int bVideoUpdateSubtitles(float elapsed, void*)
{
    if (!bSubtitlesEnabled)
        return 0;
    // With steps of 33 ms an entry that starts at 1000 is passed over at 990 and taken at 1023,
    // and still gets its full duration. Several overdue entries are taken one per call, each
    // replacing the one before.
    if (bSubtitleNext && bSubtitlesTimeElapsed >= bSubtitleNext->start)
        bSubtitleDue(bSubtitleNext);
    if (bSubtitleItemTimeRemaining > 0.0f && bSubtitleParams.text)
        bSubtitleDraw();
    // The time is taken off after drawing, so an entry of 10 ms is still drawn once in a frame of
    // 33 ms.
    if (bSubtitleItemTimeRemaining > 0.0f) {
        bSubtitleItemTimeRemaining -= elapsed;
        if (bSubtitleItemTimeRemaining < 0.0f)
            bSubtitleItemTimeRemaining = 0.0f;
    }
    bSubtitlesTimeElapsed += elapsed;
    return 1;
}
