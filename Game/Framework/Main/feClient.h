// The game's start-up hooks.
//
// The engine's fMain hands control to the game at five points: before the
// kernel starts (feClientInit, which changes nothing), after the engine's
// classes are registered (feRegisterClientClasses: the log is quietened, the
// game named, the kernel's disc-error, reset and pad-change events trapped,
// the game's modes and 211 node classes registered and the world runtime
// started with 366 entity classes), after the start-up commands
// (feClientEnterMainLoop: the master package, the sector-package blocks,
// the search path, the shared draw shapes, 60 frames a second and the
// pushes of the overlay and root game modes), after the frame loop
// (feClientExitMainLoop) and after the modes are flushed (feClientShutdown).
// Their declarations are the engine's (feCore/feClient.h); this header
// holds what the game keeps of them.
#pragma once
#include "feCore/feClient.h"

struct _TBEventClient;

constexpr int GAME_NODE_CLASS_COUNT = 211;

// The clients of the kernel events, null when they could not be made.
extern _TBEventClient* g_pDiskErrorClient;
extern _TBEventClient* g_pResetClient;
extern _TBEventClient* g_pPadChangeClient;

// "_PadChange": a pad plugged in or pulled out ("N 1" or "N 0") stops its rumble.
void PadRemovedCallback(char* event, char* parameter, void* data, void* context);
