// The platform's own command-line options. They begin with "--" and are taken
// out of the argument vector before the system sees its name=value settings.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct plOptions {
    int frames = -1;          // --frames N: stop after N retraces (-1: run until quit)
    std::string disc = "disc";   // --disc DIR
    bool discNamed = false;      // --disc was given (else the default folder is checked and named)
    std::string hostDir;      // --hostdir DIR
    std::string dumpFrames;   // --dump-frames DIR
    std::string dumpSound;    // --dump-sound FILE: the sound output as a WAV file
    bool window = false;      // --window
    int language = -1;        // --language NAME (console setting)
    int soundMode = -1;       // --sound-mode mono|stereo|surround
    int resetPress = -1;      // --reset-button FROM:TO (retrace numbers)
    int resetRelease = -1;
    int driveError = 0;       // --drive-error CODE:FROM:TO: the disc-error code (1 to 5) held
    int driveErrorFrom = -1;  // from this retrace until the last one
    int driveErrorTo = -1;
    bool help = false;        // --help: print the usage text and stop
    std::string padScript;    // --pads FILE: scripted pads
    int rasterThreads = 1;    // --raster-threads N: draws split into bands over N threads (1 to 16)
    bool drawPixels = true;   // false: triangles set up but no pixel drawn (plGXSetDrawPixels), for
                              // test runs that read the game's state and no frame; no command-line option
    // --draw-frames LIST: only the frames made at these retraces (as --dump-frames numbers them)
    // are drawn and dumped; the others are set up but draw no pixel. Ranges of retraces, ends
    // included; none named: every frame is drawn.
    bool drawFramesNamed = false;
    std::vector<std::pair<int, int>> drawFrames;
    std::vector<std::pair<int, std::string>> recordDraws;   // --record-draws N:FILE, N a retrace, once for each
    std::string cardSlots[2];   // --card-slot N:DIR: the folder of memory-card slot N (none: no card)
};

// Parses and removes the platform options. Returns false and an error text on
// a bad option. The remaining arguments keep their order; argv[0] stays.
bool plParseOptions(std::vector<std::string>& args, plOptions& options, std::string& error);
// Checks before the run that the places the options name can be used: a
// disc folder (the default one too) is there, the frame-dump and card folders can be made
// and written, the sound file can be written. Returns false and an error text
// on the first that cannot.
bool plCheckOptions(const plOptions& options, std::string& error);
// Applies the options to the layer (disc root, host folder, settings, clock).
void plApplyOptions(const plOptions& options);
const plOptions& plCurrentOptions();
// Whether the frame shown at the number is to be drawn (--draw-frames).
bool plOptionsDrawFrame(const plOptions& options, int frame);
// Usage text for the README and --help.
const char* plOptionsUsage();
