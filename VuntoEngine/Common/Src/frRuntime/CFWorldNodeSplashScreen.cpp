// The splash-screen node: a splash resource client that draws its picture.
#include "frRuntime/CFWorldNodeSplashScreen.h"

#include "bDisplay/bTexture.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"

// Draws one full-screen picture behind the world, with the node acting as its own resource client.
// ParseNode takes the picture's name CRC and deploy location from the world file,
// RegisterResourceClients hands the node to the resource system, and Render_Background draws once
// fSplash is set. Parsing must therefore come before registration. The node leaves the handler in
// UnregisterResourceClients or, if it is still registered then, in its destructor.
CFWorldNodeSplashScreen::CFWorldNodeSplashScreen()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_SCREEN, FWORLDNODESUBTYPE_SPLASH), CFSplashResource(0, "dummy")
{
    SetPollingFlags(FNODEPOLL_BACKGROUND | FNODEPOLL_VISIBLE,
                    FNODEPOLL_BACKGROUND | FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE);
}

CFWorldNodeSplashScreen::~CFWorldNodeSplashScreen()
{
    // A node still registered here has to leave, or the handler would be left with a client that
    // no longer exists.
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
}

void CFWorldNodeSplashScreen::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    // Named after the node first: the record's CRC is the picture's name and
    // must stand, or the node would look for a picture of its own name.
    SetClientName(fName);
    CFResourceClient::fNameCRC = parser.fGetNextHex8(0);
    fDeployLocation = parser.fGetNextInt();
}

void CFWorldNodeSplashScreen::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                      unsigned int sectorPackageCrc)
{
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // The test makes a repeated call harmless: a node already registered is not handed over twice.
    if (!fIsRegistered() && feResourceHandler)
        fRegisterResourceClientEx(this, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fDeployLocation),
                                  0);
}

void CFWorldNodeSplashScreen::UnregisterResourceClients()
{
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    CFWorldNodeAdvanced::UnregisterResourceClients();
}

void CFWorldNodeSplashScreen::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    auto* splash = dynamic_cast<CFWorldNodeSplashScreen*>(copy);
    if (!splash)
        return;
    // The copy takes only what identifies the picture, not the loaded picture or the registration,
    // so it has to be registered itself before it draws.
    splash->CFResourceClient::fNameCRC = CFResourceClient::fNameCRC;
    splash->fDeployLocation = fDeployLocation;
}

void CFWorldNodeSplashScreen::Render_Background(TFRoomViewInfo*)
{
    if (fSplash)
        bdDrawSplash(fSplash, -1, -1, 1);
}
