// Frame dumps (--dump-frames): each frame shown is handed over as its XFB
// lines, and worker threads convert it to R, G, B, A and encode it as a PNG
// file; the files are written in the order the frames were shown. A few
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

// Queues a frame for writing.
void viDumpFrameLater(viDumpFrame frame);
// Returns once every frame queued has been written.
void viFinishFrameDumps();
