// Placeholder until the HVQM4 player and texture mode are built: no HVQM4
// movie opens, so the front end answers 6.
#include "bDisplay/bHVQM4Player.h"
#include "bDisplay/bVideo.h"

// Answers the player's calls without any thread, buffer or file behind them. Setting up succeeds,
// since HVQM4Init and HVQM4PlayerCreate return 0, and the refusal comes only at HVQM4PlayerOpen,
// whose 1 means failure. The player object is never touched, so these calls need no order.
int HVQM4Init() { return 0; }
void HVQM4Shutdown() {}
int HVQM4PlayerCreate(void**, int) { return 0; }
void HVQM4PlayerRelease() {}
int HVQM4PlayerOpen(char*, HVQM4PlayerObj*) { return 1; }
unsigned int HVQM4PlayerGetBufferSize(HVQM4PlayerObj*) { return 0; }
int HVQM4PlayerSetBuffer(HVQM4PlayerObj*, unsigned char*) { return 1; }
int HVQM4PlayerGetWidth(HVQM4PlayerObj*) { return 0; }
int HVQM4PlayerGetHeight(HVQM4PlayerObj*) { return 0; }
int HVQM4PlayerPlay(HVQM4PlayerObj*, unsigned char) { return 1; }
int HVQM4PlayerStop(HVQM4PlayerObj*) { return 1; }
int HVQM4PlayerClose(HVQM4PlayerObj*) { return 1; }
// Only the stopped bit, so a caller polling it sees neither a missing player nor a read error.
uint32_t HVQM4PlayerStatus(HVQM4PlayerObj*) { return HVQM4_STATUS_STOPPED; }
void HVQM4PlayerDrawPicture() {}
void HVQM4PlayerAudioNextFrame(HVQM4PlayerObj*, unsigned short*, unsigned long, unsigned char) {}
void HVQM4PlayerSetBeforeDraw(void (*)(void**)) {}
void HVQM4PlayerSetDoneDraw(void (*)(void*, int)) {}
int bVideoTextureSetUp() { return 0; }
void bVideoTextureTearDown() {}
void bVideoBeforeDraw(void**) {}
void bVideoDoneDraw(void*, int) {}
