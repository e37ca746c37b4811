// The 2D maze: a playing frame (the hero on the demo route, four ghosts
// steering and meeting him, the schedule, fruit and pills, the texts)
// against a loop placing the same five sprites with AlterToPosition.
#include <benchmark/benchmark.h>

#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "gBenchFrontEnd.h"

namespace {

struct BenchMaze2D {
    BenchFrontEnd bench{"hudfixture", "tests"};   // the engine started, as the game has it
    BenchMaze2D()
    {
        maze = new ("File", 0, BALLOC_GAME) C2DMazeManager;
        maze->m_frameTime = 1.0f / 60.0f;
        maze->SetCellGeometry(384.0f, 384.0f, 0.0f, 0.0f);
        for (auto*& sprite : sprites)
            sprite = new ("File", 0, BALLOC_GAME) CFWorldNodeTextureOverlay;
        maze->m_pGulpo = new ("File", 0, BALLOC_GAME) C2DGulpo(maze, sprites[0]);
        for (int i = 0; i < MAZE2D_GHOSTS; i++)
            maze->m_pGhosts[i] = new ("File", 0, BALLOC_GAME) C2DGhost(maze, sprites[i + 1], EGhostType(i));
        Restart();
    }
    ~BenchMaze2D()
    {
        delete maze;
        for (auto* sprite : sprites)
            delete sprite;
    }
    // A demo game in play from the start of its route.
    void Restart()
    {
        maze->PrepareDemo();
        maze->InitialiseGame(0);
        maze->m_readyTimer = 0.0f;
        maze->m_state = MAZE2D_PLAYING;
    }

    C2DMazeManager* maze = nullptr;
    CFWorldNodeTextureOverlay* sprites[5] = {};
};

void BM_Maze2DPlayingFrame(benchmark::State& state)
{
    BenchMaze2D bench;
    for (auto _ : state) {
        bench.maze->UpdateGame();
        if (bench.maze->m_state != MAZE2D_PLAYING)
            bench.Restart();
    }
}
BENCHMARK(BM_Maze2DPlayingFrame);

void BM_Maze2DPlaceFiveSprites(benchmark::State& state)
{
    BenchMaze2D bench;
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.125f;
        if (x > 27.0f)
            x = 0.0f;
        for (int i = 0; i < 5; i++) {
            float sx, sy;
            bench.maze->MazeToScreen(x, float(i * 5), &sx, &sy);
            bench.sprites[i]->AlterToPosition(sx, sy, 0.0f, 0, 0);
        }
        benchmark::DoNotOptimize(bench.sprites[4]->fProperties[FOVERLAYPROP_X].value);
    }
}
BENCHMARK(BM_Maze2DPlaceFiveSprites);

}   // namespace
