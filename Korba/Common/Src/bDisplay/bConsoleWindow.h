// The console window: an on-screen copy of the log. The log writer feeds it
// through bdConsoleWindowPrintf when its stream asks for the window; the text
// is formatted into cbuf and split into a ring of 50 lines of up to 127
// characters; the end of every scene draws the lines before the one being
// written, oldest first, with the window's font. One window at most, made
// and destroyed by bdEnableConsoleWindow. Appending (on the thread that logs)
// and drawing (on the main thread) take the log's mutex.
#pragma once
#include <cstdarg>
#include <cstdint>

struct _TBFont;

class CBConsoleWindow {
public:
    static constexpr int LINES = 50;
    static constexpr int LINE_CHARS = 128;   // 127 characters and the terminating 0
    static constexpr int BUFFER = 2048;

    _TBFont* font;
    char16_t* lines[LINES];   // lines[0] is also the one block that holds them all
    int32_t currentLine;
    int32_t currentColumn;
    int32_t red, green, blue, alpha;
    int32_t x, y, width, height;   // y is the top; lines go toward smaller y
    int32_t visible;
    float scale;                   // 0 counts as 1

    // The formatted text waiting to be appended.
    static char cbuf[BUFFER];

    // Appends the text in cbuf (a backslash escapes the next character;
    // "\n" or a newline ends the line).
    void Print();
    // Empties every line.
    void Clear();
    // Sets the rectangle; -1 keeps a value.
    void SetRect(int x, int y, int width, int height);
    // Sets font and scale, and each colour component that is not -1.
    void SetFont(_TBFont* font, float scale, int red, int green, int blue, int alpha);
    // Draws the window (with a font only).
    void Render();
};

// The window, or null.
extern CBConsoleWindow* consoleWindow;

// Formats into cbuf (cut to its size) and appends it; nothing without a window.
void bdConsoleWindowVPrintf(const char* format, va_list args);
// Draws the window when it exists and is visible (the scene end).
void bRenderConsoleWindow();
