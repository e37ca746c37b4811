// The game's answers to disc errors and the reset button, raised by the
// kernel as the events "_DiskError" and "_Reset".
#pragma once

class CDiskError {
public:
    // The text's first byte is the error code: 1 cover open, 2 no disc, 3
    // wrong disc, 4 read error, 5 fatal.
    static void DiskErrorCallback(char* name, char* text, void* data, void* context);
    // The text's first byte is the disc error under way (5 during a fatal one).
    static void ResetButtonCallback(char* name, char* text, void* data, void* context);
};
