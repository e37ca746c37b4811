// The window that shows the frames (SDL2), and PNG pictures. SDL2 is only
// started when a window is opened; headless runs never touch it.
#pragma once
#include <cstdint>
#include <vector>

// Opens the window (scaled frames fill it whatever its size). False when no
// window can be had.
bool plWindowOpen(const char* title, int width, int height);
bool plWindowIsOpen();
// Shows a frame of bytes R, G, B, A per pixel.
void plWindowPresent(const uint8_t* rgba, int width, int height);
// Handles the window's events; closing it requests the quit.
void plWindowPoll();
void plWindowClose();

// Set when the user closes the window; the frame loop stops on it.
bool plQuitRequested();
void plRequestQuit(bool quit);

// PNG files of bytes R, G, B, A per pixel. False (with nothing written or read)
// on any error.
bool plWritePNG(const char* path, int width, int height, const uint8_t* rgba);
// The PNG file's bytes in memory; false (and none) on any error.
bool plEncodePNG(int width, int height, const uint8_t* rgba, std::vector<uint8_t>* png);
// Writes bytes as a whole file; false (with no file left) when it could not.
bool plWriteFileBytes(const char* path, const std::vector<uint8_t>& bytes);
bool plReadPNG(const char* path, int* width, int* height, std::vector<uint8_t>* rgba);
