// The engine actions' fixture: the script handlers' fixture level, with the
// property pool running, a 640 by 448 display, overlays made in the level's
// World sector, and recording stand-ins of the level's sound and camera
// contexts (g_calls, in order).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"

extern std::vector<std::string> g_calls;

inline std::string Hex(unsigned int value)
{
    char text[16];
    snprintf(text, sizeof text, "%x", value);
    return text;
}

// Records the one-shot plays; its lasting sounds are the real ones, in its ring.
class RecordingSoundContext : public CFSoundContext {
public:
    RecordingSoundContext() : CFSoundContext("CFSoundContext") {}
    int PlaySound(unsigned int nameCrc, int volume, unsigned int flags) override;
    int PlaySoundPositional(unsigned int nameCrc, int volume, float* position, float nearRange, float farRange,
                            unsigned int flags) override;
};

class RecordingCameraContext : public CFCameraContext {
public:
    RecordingCameraContext() : CFCameraContext("CFCameraContext") {}
    void Wobble(float amplitude, float duration, int type, float frequency) override;
};

struct EngineActionTest : ScriptHandlerTest {
    void SetUp() override;
    void TearDown() override;

    // A node of the type and subtype as the level makes it, named, in the
    // World sector (under the parent, or at the top level).
    CFWorldNode* Add(EFWorldNodeType type, const char* name, CFWorldNode* parent = nullptr,
                     EFWorldNodeSubType subType = FWORLDNODESUBTYPE_DEFAULT);
    CFWorldNodeOverlay* AddOverlay(const char* name, CFWorldNode* parent);

    RecordingSoundContext* sound = nullptr;
    RecordingCameraContext* camera = nullptr;

private:
    CFSoundContext* savedSound = nullptr;
    CFCameraContext* savedCamera = nullptr;
    CFSystem* ownSystem = nullptr;
};
