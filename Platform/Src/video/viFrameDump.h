// Frame dumps (--dump-frames): each frame shown is handed over as its XFB
// lines, and worker threads encode the picture the scan-out makes of them as
// a PNG file (viFramePNG.h); the files are written in the order the frames
// were shown. A few
// frames may wait for the workers; one more holds the video until a worker
// takes the first. Every frame handed over is written before the program
// ends, whatever way it ends through exit(), and before a video reset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct viDumpFrame {
    std::string path;
    std::vector<uint8_t> lines;   // XFB lines of `width` pixels, without padding
    int width, height, lineCount;   // as plXFBScanOut takes them
};

// Queues a frame for writing: its file's path, and the XFB lines and sizes as
// viDumpFrame keeps them (the lines are copied).
void viDumpFrameLater(std::string path, const std::vector<uint8_t>& lines, int width, int height, int lineCount);
// Returns once every frame queued has been written.
void viFinishFrameDumps();
