// Actors: the input is an actor file ("ACTR"), loaded from a package held in
// memory beside the demo hero's textures, which its meshes may name. An
// actor that loads gets an instance, which is prepared (its matrices built)
// and drawn in every pass, unlit and then lit by a directional light: where
// it is made, round the eye at the origin, and then in front of the view.
// The actor's textures then move to their next frame, and it goes with its
// package.
#include <string>
#include <vector>

#include "bActor/bActorInstance.h"
#include "bActor/bLight.h"
#include "bActor/bMesh.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "fuzzSupport.h"
#include "hero/hero.h"

namespace {

// The hero's textures as package entries, a view from the origin along +z and
// a directional light: made once.
const std::vector<GcpEntry>& Setting()
{
    static const std::vector<GcpEntry> textures = [] {
        ActrSource hero;
        std::vector<HeroTexture> pictures;
        heroMake(&hero, &pictures);
        std::vector<GcpEntry> entries;
        for (const HeroTexture& picture : pictures) {
            std::vector<uint8_t> file;
            std::string error;
            if (texBuild(picture.source, &file, &error))
                entries.push_back({picture.entry, {bFourCC("TEXR")}, file});
        }
        bdSetViewIdentity();
        bdSetupView();
        baSetAmbientLight(40, 40, 40);
        float direction[4] = {-1, 1, -1, 0};
        _TBLightsource* light = baCreateLight(nullptr, 0);
        baSetDirectionalLight(light, direction);
        baEnableLight(light, 1);
        return entries;
    }();
    return textures;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    const std::vector<GcpEntry>& textures = Setting();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.act", "ACTR", data, size, textures);
    if (!package)
        return 0;
    bLoadPackageResources(package, 0xFFFFFFFFu, BRESOURCEGROUP_DEFAULT, 0);
    _TBActor* actor = bkFindActorByCRC(bkStringCRC("fuzz.act", 0), package->packageId, BRESOURCEGROUP_ANY, 0);
    if (_TBActorInstance* instance = actor ? bInitActorInstance(nullptr, actor, 1, 0, "File", __LINE__) : nullptr) {
        for (int lit : {0, 1}) {
            if (lit)
                bmVectorSet(instance->position, 0, 0, 200, 1);
            bdSetRenderState(BDRENDERSTATE_LIGHTING, lit, 0);
            baPrepActorInstance(instance, 1);
            baDrawActorInstance(instance, 7);
        }
        baSetActorTextureFrames(actor, 1);
        baFreeActorInstance(instance);
    }
    bDeletePackageResources(package->packageId, 0xFFFFFFFFu);
    bkClosePackage(package);
    return 0;
}
