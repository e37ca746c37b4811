// The world the speech and conversation tests load: one sector of the world
// class with one node, so that the level world and its managers exist.
#pragma once

inline const char* const kDialogueEmptyWorld = R"(
sector World class WorldSector
  node refpoint Nothing
  end
end
)";
