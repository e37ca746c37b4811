// The game's answers to disc errors and to the reset button, raised by the
// kernel as the events "_DiskError" and "_Reset".
//
// While the drive reports an error the kernel raises "_DiskError" over and
// over from its disc-error loop, which waits inside the frame's kernel tick
// until the drive recovers; each call draws and flips one frame of the
// error's three yellow lines in the console's boot-ROM font, in the console
// language's table (Latin-1 texts widened to 16 bits). The flip runs the
// kernel tick again, whose nested disc-error check returns at once.
//
// The reset button, in this order: ignored during a fatal disc error; ignored
// while the splash screen shows its opening pages; a return to the menu once
// the front end has loaded and more than 8 seconds have passed since start-up
// or the last disc error; otherwise a hot reset of the console.
#pragma once
#include <cstdint>

#include "bKernel/bKernel.h"

enum EDiskErrorCode : uint8_t {
    DISKERROR_NONE = 0,
    DISKERROR_COVEROPEN = 1,
    DISKERROR_NODISC = 2,
    DISKERROR_WRONGDISC = 3,
    DISKERROR_RETRY = 4,
    DISKERROR_FATAL = 5,
};
constexpr int DISKERROR_CODES = 5;
constexpr int DISKERROR_LINES = 3 * DISKERROR_CODES;
constexpr float DISKERROR_RESETDELAY = 8.0f;   // seconds after an error before reset goes to the menu

class CDiskError {
public:
    // "_DiskError": the text's first byte is the code; draws one frame of its screen.
    static void DiskErrorCallback(char* event, char* parameter, void* data, void* context);
    // "_Reset": the text names the button ("0") or the pad combination ("1").
    static void ResetButtonCallback(char* event, char* parameter, void* data, void* context);
    // Draws and flips one frame of the code's lines; a code outside 1 to 5 has none.
    static void DisplayDiskError(int code);

    uint8_t m_errorCode = DISKERROR_NONE;
    float m_timer = 0.0f;                  // seconds since the last disc error
    int32_t m_resetToMenuAllowed = 0;
    int32_t m_resetToMenuRequested = 0;
};

extern CDiskError g_diskError;

// The language's 15 lines (English for any language without a table of its own).
const char* const* DiskErrorTable(int language);
