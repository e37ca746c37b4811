// The console window: a ring of log lines drawn over the picture (see
// bConsoleWindow.h).
#include "bDisplay/bConsoleWindow.h"

#include <cstdio>
#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"

// Text is formatted into the one shared cbuf, split by Print into the ring of lines and drawn by
// Render. bdEnableConsoleWindow fills in a new window before publishing it in consoleWindow, and
// unpublishes an old one before freeing it; writers and the scene end test that pointer under the
// log's lock. They call Print and Render with the lock held and these take it again, so it must
// allow nested locking by one thread.
CBConsoleWindow* consoleWindow;
char CBConsoleWindow::cbuf[CBConsoleWindow::BUFFER];

namespace {

constexpr int BCONSOLE_BLOCK = CBConsoleWindow::LINES * CBConsoleWindow::LINE_CHARS * 2;   // 12,800 bytes

// Holds the log's mutex for a scope: the window is written by the thread
// that logs and drawn by the main thread.
struct TBLogLock {
    TBLogLock() { bLockDebugOutput(); }
    ~TBLogLock() { bUnlockDebugOutput(); }
    TBLogLock(const TBLogLock&) = delete;
    TBLogLock& operator=(const TBLogLock&) = delete;
};

}   // namespace

void CBConsoleWindow::Print()
{
    TBLogLock lock;
    if (!lines[0])
        return;
    // Local to the call, so a backslash that ends one text doesn't escape the start of the next.
    bool escaped = false;
    for (const char* at = cbuf; *at; ++at) {
        const char c = *at;
        // A second backslash arrives with escaped set and is stored as one backslash; before
        // letters other than n the backslash just vanishes.
        if (c == '\\' && !escaped) {
            escaped = true;
            continue;
        }
        if ((escaped && c == 'n') || c == '\n') {
            // currentColumn stops at 127, so the terminator fits; further characters are dropped
            // until the line ends, not wrapped.
            lines[currentLine][currentColumn] = 0;
            currentColumn = 0;
            currentLine = (currentLine + 1) % LINES;
        } else if (currentColumn < LINE_CHARS - 1) {
            // Widened with its sign: bytes 0x80 to 0xFF become 0xFF80 to 0xFFFF.
            lines[currentLine][currentColumn++] = char16_t(int16_t(static_cast<signed char>(c)));
        }
        escaped = false;
    }
    // After a final newline the column is 0, and this empties the reused line of its old text.
    lines[currentLine][currentColumn] = 0;
}

void CBConsoleWindow::Clear()
{
    TBLogLock lock;
    if (!lines[0])
        return;
    currentLine = 0;
    currentColumn = 0;
    for (char16_t* line : lines)
        line[0] = 0;
    cbuf[0] = 0;
}

void CBConsoleWindow::SetRect(int newX, int newY, int newWidth, int newHeight)
{
    TBLogLock lock;
    if (newX != -1)
        x = newX;
    if (newY != -1)
        y = newY;
    if (newWidth != -1)
        width = newWidth;
    if (newHeight != -1)
        height = newHeight;
}

void CBConsoleWindow::SetFont(_TBFont* newFont, float newScale, int newRed, int newGreen, int newBlue, int newAlpha)
{
    TBLogLock lock;
    font = newFont;
    scale = newScale;
    if (newRed != -1)
        red = newRed;
    if (newGreen != -1)
        green = newGreen;
    if (newBlue != -1)
        blue = newBlue;
    if (newAlpha != -1)
        alpha = newAlpha;
}

void CBConsoleWindow::Render()
{
    TBLogLock lock;
    if (!font || !lines[0])
        return;
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LEQUAL, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);

    const float s = scale == 0.0f ? 1.0f : scale;
    TBMatrix matrix;
    bmMatScale(matrix, s, s, 1.0f);
    bdSetObjectMatrix(matrix);
    // The matrix scales positions too: x = 100 at scale 2 gives 50 here and lands on 100.
    const float originX = float(x) / s;
    float originY = float(y) / s;
    const int lineHeight = int(font->lineHeight);
    // A height of 200 at scale 1 with 16-unit lines shows 12; a line height below 1 shows none and
    // avoids dividing by 0.
    int shown = lineHeight > 0 ? int(float(height) / s) / lineHeight : 0;
    // Only the lines before the one being written can be shown.
    if (shown > LINES - 1)
        shown = LINES - 1;
    for (int i = shown; i > 0; --i) {
        // Adding LINES keeps the index from going negative: currentLine 2 and i 12 give 40.
        const char16_t* line = lines[(currentLine - i + LINES) % LINES];
        if (line[0])
            bdPrintFontLite(font, line, -1, originX, originY, red, green, blue, alpha, nullptr, nullptr);
        originY -= font->lineHeight;
    }

    bdPopRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopProjectionMode();
}

void bdEnableConsoleWindow(int enable)
{
    if ((consoleWindow != nullptr) == (enable != 0))
        return;
    if (!enable) {
        CBConsoleWindow* window = consoleWindow;
        {
            // Waits for a Print or Render in progress; once the pointer is null, no new one can
            // reach the window through it.
            TBLogLock lock;
            consoleWindow = nullptr;
        }
        bkHeapFree(window->lines[0]);
        delete window;
        return;
    }
    CBConsoleWindow* window = new ("File", __LINE__, 0x1003) CBConsoleWindow;
    if (!window)
        return;
    bkHeapGroupPush("ConsoleWindow");
    auto* block = static_cast<char16_t*>(bkHeapAlloc(BCONSOLE_BLOCK, "File", __LINE__, 0x2001));
    bkHeapGroupPop();
    // Without the block lines[0] is null, which makes Print, Clear and Render return at once.
    for (int i = 0; i < CBConsoleWindow::LINES; ++i)
        window->lines[i] = block ? block + i * CBConsoleWindow::LINE_CHARS : nullptr;
    if (!block)
        bkPrintf("bdEnableConsoleWindow: OUT OF MEMORY, console window not enabled\n");
    // No constructor sets the fields, so each is set here; the values passed to SetFont and
    // SetRect avoid -1, which would keep an indeterminate value.
    window->currentLine = window->currentColumn = 0;
    window->font = nullptr;
    window->Clear();
    window->SetFont(nullptr, 1.0f, 127, 127, 127, 127);
    window->SetRect(-100, 100, 200, 200);
    window->visible = 1;
    TBLogLock lock;
    consoleWindow = window;
}

void bdConsoleWindowVPrintf(const char* format, va_list args)
{
    // Held from formatting through Print, since cbuf is shared by every caller.
    TBLogLock lock;
    if (!consoleWindow)
        return;
    // Longer text is cut to the buffer, its terminating 0 included.
    std::vsnprintf(CBConsoleWindow::cbuf, sizeof CBConsoleWindow::cbuf, format, args);
    consoleWindow->Print();
}

void bdConsoleWindowPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bdConsoleWindowVPrintf(format, args);
    va_end(args);
}

void bRenderConsoleWindow()
{
    TBLogLock lock;
    if (consoleWindow && consoleWindow->visible)
        consoleWindow->Render();
}
