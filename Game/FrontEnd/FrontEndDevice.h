// The pause device the in-level pause screens share (the level's pause
// screen and the museum's): the 3D device placed before its own camera over
// the level, the level's pause screen's play of its "open" and "close"
// animations (the museum plays its own by hand), the game's sound paused
// while it shows, and the title and yes/no questions of its hint panel.
#pragma once

class CComponent_Confirm;
class CFrontEnd_Component;
class CFrontEnd_Mesh;

// Places the device before its own camera as the pause screens show it
// (640 by 480, scale 0.3, field of view 35), flags the level's camera and shows the device.
void FrontEndPlaceDevice(CFrontEnd_Mesh* device);
// Clears the level camera's flag the placing set.
void FrontEndReleaseLevelCamera();
// Plays the device's animation segment once.
void FrontEndPlayDevice(CFrontEnd_Mesh* device, const char* segment);
// Whether the device's animation has played; a device without an animated actor has nothing to wait for.
bool FrontEndDeviceStill(const CFrontEnd_Mesh* device);
// Pauses or resumes the game's sound: the 3D maze's own sound in a maze, else the sound, the
// speech and the conversation manager's paused flag; the music in both.
void FrontEndPauseGameSound(bool pause);
// The confirm screen, or null.
CComponent_Confirm* FrontEndConfirmScreen();
// The screen's title (its hint widget in the title slot) shows the entry of its string table.
void FrontEndSetTitle(CFrontEnd_Component* screen, int entry);
// The text of the entry, or of the key, in the title's string table; null without one.
const char16_t* FrontEndTitleText(CFrontEnd_Component* screen, int entry);
const char16_t* FrontEndTitleText(CFrontEnd_Component* screen, const char* key);
// Opens the confirm screen as the screen's child asking the question, which the hidden message holds too.
void FrontEndAsk(CFrontEnd_Component* screen, const char16_t* question);