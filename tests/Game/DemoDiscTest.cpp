// The demo disc through the game's hooks: the master package "allpaks", the
// "sectorpackages" blocks beside it, and the generic package with a texture,
// a splash screen, a "us" string table, the collision mesh of a floor and a
// ramp, and the hero's move sounds.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "bCollision/bCollisionMesh.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSample.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "DemoDiscEnv.h"

namespace {

struct DemoDisc : DemoDiscEnv {};

uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

TEST_F(DemoDisc, TheGenericPackageLoadsFromTheMasterBesideTheSectorBlocks)
{
    feClientEnterMainLoop();
    ASSERT_NE(fePackageHandler->fMasterPackage, nullptr) << "allpaks.gcp";
    ASSERT_NE(fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0)), nullptr);
    bkSetLanguage(BLANGUAGE_US);
    auto* texture = new ("File", 0, BALLOC_ENGINE) CFTextureResource(Crc("s_generic"), "gulpo.tex");
    auto* splash = new ("File", 0, BALLOC_ENGINE) CFSplashResource(Crc("s_generic"), "title.spl");
    auto* strings = new ("File", 0, BALLOC_ENGINE) CFStringTableResource(Crc("s_generic"), "strings");
    for (CFResourceClient* client : {static_cast<CFResourceClient*>(texture), static_cast<CFResourceClient*>(splash),
                                     static_cast<CFResourceClient*>(strings)})
        feResourceHandler->RegisterClient(client, nullptr, 0);
    CFPackage* generic = fePackageHandler->SetPackagePriority("s_generic", FPACKAGEPRIORITY_TOP, nullptr, 0);
    for (int frame = 0; frame < 20 && generic->fState != FPACKAGESTATE_LOADED; frame++) {
        fePackageHandler->fUpdate();
        bdFlip(0, 0, 0, 127, 1);
        // The loader reads one chunk a tick on its own thread: wait for it,
        // so the frame count does not depend on how busy the machine is.
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }
    ASSERT_EQ(generic->fState, FPACKAGESTATE_LOADED);
    EXPECT_EQ(texture->fWidth, 32);
    EXPECT_EQ(splash->fSplash->width, 64);
    EXPECT_EQ(std::u16string(strings->FindString("GET_READY_GO", 0)), u"Ready? Go!");
    auto* floor = reinterpret_cast<_TBCollisionMesh*>(bkFindResourceByCRC(
        BRESOURCETYPE_COLLISIONMESH, bkStringCRC("floorramp.cms", 0), 0, BRESOURCEGROUP_ANY, 0));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->triangleCount, 4u);
    EXPECT_EQ(floor->boundsMax[1], 2.0f);
    // The hero's move sounds and others, ADPCM at 11,025 Hz; only the loops loop.
    const std::pair<const char*, bool> sounds[] = {
        {"s_ge_gulpo_rev_loop.wav", true},       {"s_ge_rev_rolling_loop.wav", true},
        {"s_ge_gulpo_revactivate.wav", false},   {"s_ge_gulpo_rev_cancel.wav", false},
        {"s_ge_gulpo_skid.wav", false},          {"s_ge_gulpo_bounce.wav", false},
        {"s_ge_hitfloor_big.wav", false},        {"s_ge_stomp_attack.wav", false},
        {"s_ge_stomp_attack_flip.wav", false},   {"s_ge_wall_jump.wav", false},
        {"s_ge_power_pellet_warning.wav", false}, {"s_ge_gulpo_spin_loop.wav", true},
        {"s_ge_pole_slide_loop.wav", true},      {"s_ge_climb_loop.wav", true},
        {"s_ge_gulpo_bar_jump.wav", false},      {"s_ge_bdoing_bounce.wav", false},
        // The dot-chain machine's and the ride's, and the arcade token's.
        {"s_ge_mun_chain_loop.wav", true},       {"s_ge_mun_fly_loop.wav", true},
        {"s_ge_mun_chain_start.wav", false},     {"s_ge_starwisp_use.wav", false}};
    for (const auto& [name, loops] : sounds) {
        auto* sample = reinterpret_cast<_TBSample*>(
            bkFindResourceByCRC(BRESOURCETYPE_SAMPLE, bkStringCRC(name, 0), 0, BRESOURCEGROUP_ANY, 0));
        ASSERT_NE(sample, nullptr) << name;
        EXPECT_EQ(sample->format, BSAMPLEFORMAT_ADPCM) << name;
        EXPECT_EQ(sample->frequency, 11025) << name;
        EXPECT_EQ((sample->flags & BSAMPLEFLAG_LOOP) != 0, loops) << name;
    }
    for (CFResourceClient* client : {static_cast<CFResourceClient*>(texture), static_cast<CFResourceClient*>(splash),
                                     static_cast<CFResourceClient*>(strings)})
        client->Release();
}

}   // namespace
