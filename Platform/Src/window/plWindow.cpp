// The SDL2 window: a streaming texture stretched over the window each frame.
// SDL2 is started by the first open and nowhere else.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>

#include "Platform/plWindow.h"

namespace {

// Shows RGBA frames in one SDL window. Opening builds the window and renderer; each present
// uploads the pixels, draws them over the whole window and then polls events, which may raise the
// quit flag. The handles live in one shared state that plWindowClose resets, so presenting or
// polling without a window does nothing.
struct plWindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
};

plWindowState& plWindowGet()
{
    static plWindowState state;
    return state;
}

// Kept apart from the window state, so a close request outlives plWindowClose until
// plRequestQuit(false) clears it.
std::atomic<bool> plQuit{false};

}   // namespace

bool plWindowOpen(const char* title, int width, int height)
{
    plWindowState& w = plWindowGet();
    if (w.window)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    if (w.window)
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    // Also catches a failed window creation, since the renderer then stays null.
    if (!w.renderer) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        plWindowClose();
        return false;
    }
    // SDL reads this hint when a texture is created, so it must be set before the first present.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderPresent(w.renderer);
    return true;
}

bool plWindowIsOpen() { return plWindowGet().window != nullptr; }

void plWindowPresent(const uint8_t* rgba, int width, int height)
{
    plWindowState& w = plWindowGet();
    if (!w.renderer)
        return;
    if (!w.texture || w.textureWidth != width || w.textureHeight != height) {
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        w.textureWidth = width;
        w.textureHeight = height;
        // The null texture makes the next present try again, even at the same size.
        if (!w.texture)
            return;
    }
    // Rows must be tightly packed: a width of 640 gives a pitch of 2560 bytes.
    SDL_UpdateTexture(w.texture, nullptr, rgba, width * 4);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
    plWindowPoll();
}

void plWindowPoll()
{
    if (!plWindowGet().window)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Only the flag is set; the window stays until plWindowClose.
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            plQuit = true;
    }
}

void plWindowClose()
{
    plWindowState& w = plWindowGet();
    // The texture goes first because destroying the renderer would free it too.
    if (w.texture)
        SDL_DestroyTexture(w.texture);
    if (w.renderer)
        SDL_DestroyRenderer(w.renderer);
    if (w.window) {
        SDL_DestroyWindow(w.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Null handles make a second close harmless and let plWindowOpen build a new window.
    w = plWindowState{};
}

bool plQuitRequested() { return plQuit; }
void plRequestQuit(bool quit) { plQuit = quit; }
