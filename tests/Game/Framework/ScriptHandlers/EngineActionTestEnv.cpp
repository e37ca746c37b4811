/*
 * Swaps the level's sound and camera contexts for doubles that append one line of text per call to
 * g_calls, so that a test can compare calls and their order as plain strings. SetUp extends the
 * base fixture and installs the doubles; TearDown undoes this in an order that leaves the level no
 * pointer to a deleted context. Add and AddOverlay build nodes in that same level, so they need
 * SetUp to have run.
 */
#include "Game/Framework/ScriptHandlers/EngineActionTestEnv.h"

#include "bKernel/bString.h"
#include "frRuntime/CFWorldSector.h"

std::vector<std::string> g_calls;

int RecordingSoundContext::PlaySound(unsigned int nameCrc, int volume, unsigned int flags)
{
    // The identifier and flags are in hex without a prefix, the volume in decimal: 0xABC at 200
    // with no flags gives "play abc 200 0".
    g_calls.push_back("play " + Hex(nameCrc) + " " + std::to_string(volume) + " " + Hex(flags));
    return 0;
}

int RecordingSoundContext::PlaySoundPositional(unsigned int nameCrc, int volume, float* position, float nearRange,
                                               float farRange, unsigned int flags)
{
    // The casts to int drop fractions toward zero, so 10.9 would read as 10.
    g_calls.push_back("play3d " + Hex(nameCrc) + " " + std::to_string(volume) + " at " +
                      std::to_string(int(position[0])) + "," + std::to_string(int(position[1])) + "," +
                      std::to_string(int(position[2])) + " range " + std::to_string(int(nearRange)) + "-" +
                      std::to_string(int(farRange)) + " " + Hex(flags));
    return 0;
}

void RecordingCameraContext::Wobble(float amplitude, float duration, int type, float frequency)
{
    g_calls.push_back("wobble " + std::to_string(amplitude) + " " + std::to_string(duration) + " " +
                      std::to_string(type) + " " + std::to_string(frequency));
}

void EngineActionTest::SetUp()
{
    ScriptHandlerTest::SetUp();
    // The list is global and outlives each fixture, so lines of an earlier test would otherwise
    // show up in this one.
    g_calls.clear();
    feInitPropertyHandler(64);
    // ownSystem stays null when a system already exists, so TearDown deletes only one made here.
    if (!feSystem)
        feSystem = ownSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
    feSystem->fDisplayWidth = 640;
    feSystem->fDisplayHeight = 448;
    savedSound = level->fSoundContext;
    savedCamera = level->fCameraContext;
    sound = new ("File", 0, BALLOC_ENGINE) RecordingSoundContext;
    camera = new ("File", 0, BALLOC_ENGINE) RecordingCameraContext;
    level->SetSoundContext(sound);
    level->SetCameraContext(camera);
}

void EngineActionTest::TearDown()
{
    // The saved contexts go back first, while the doubles still exist.
    level->SetSoundContext(savedSound);
    level->SetCameraContext(savedCamera);
    delete sound;
    delete camera;
    // The overlays go with the level; a task freed after the pool is gone is no task.
    feShutdownPropertyHandler();
    CFSystem::deltaTSeconds = 0;
    if (ownSystem) {
        delete ownSystem;
        feSystem = ownSystem = nullptr;
    }
    ScriptHandlerTest::TearDown();
}

CFWorldNode* EngineActionTest::Add(EFWorldNodeType type, const char* name, CFWorldNode* parent,
                                   EFWorldNodeSubType subType)
{
    CFWorldSector* world = Sector("World");
    CFWorldNode* node = level->ReturnParseNode(char(type), char(subType), name, nullptr);
    if (parent)
        world->AttachChildNode(node, parent);
    else
        world->AttachSiblingNode(node, nullptr);
    // The name is cut to fit the field, but the CRC below is taken from the whole name.
    bkStringNPrintf(node->fName, sizeof node->fName, "%s", name);
    node->fNameCRC = bkStringLwrCRC(name, 0);
    level->fAddNodeToTree(node);
    node->InitNode();
    return node;
}

CFWorldNodeOverlay* EngineActionTest::AddOverlay(const char* name, CFWorldNode* parent)
{
    auto* overlay = static_cast<CFWorldNodeOverlay*>(
        Add(FWORLDNODETYPE_OVERLAY, name, parent, FWORLDNODESUBTYPE_CONTAINEROVERLAY));
    overlay->fInitProperties(true);
    return overlay;
}
