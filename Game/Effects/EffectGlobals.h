// The effects' once-per-session set-up and release, made by the root game
// mode: the class-wide render-state blocks, tables and targets of the
// effect classes that keep any.
#pragma once

// Sets up every effect class's shared data, in the order the classes need.
void GlobalInitEffects();
// Releases what the crystal, the portal and the explosion keep.
void GlobalShutdownEffects();
