// The engine over the demo disc with the overlay mode made and its resident
// package loaded: the main font, the master strings, the A-button glyph and
// the loading screen's sprites. The frame is a sixtieth of a second, the
// screen scale 1.
#pragma once
#include <algorithm>

#include "../../DemoDiscEnv.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlay.h"
#include "Platform/plGraphics.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"

struct ResidentEnv : DemoDiscEnv {
    void SetUp() override
    {
        DemoDiscEnv::SetUp();
        bkSetLanguage(BLANGUAGE_US);
        ASSERT_TRUE(fePackageHandler->SetMasterPackage("allpaks"));
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        overlays = new ("File", 0, BALLOC_GAME) CMode_Overlays;
        COverlay::ms_screenScaleX = COverlay::ms_screenScaleY = 1.0f;
        ASSERT_TRUE(LoadPackage(CMode_Overlays::s_pResidentPackageName));
        bSetTexture(0, nullptr, bMainColourChannel, 1);
    }
    void TearDown() override
    {
        delete overlays;
        DemoDiscEnv::TearDown();
    }

    // Steps the package handler until the package (wanted by the overlay mode) is in.
    static bool LoadPackage(const char* name)
    {
        CFPackage* package = fePackageHandler->GetPackageHandle(name);
        for (int frame = 0; package && frame < 60 && package->fState != FPACKAGESTATE_LOADED; frame++) {
            fePackageHandler->fUpdate();
            bdFlip(0, 0, 0, 127, 1);
            while (!bIsBkgWorkerIdle())
                OSYieldThread();
        }
        return package && package->fState == FPACKAGESTATE_LOADED;
    }
    static void ClearTo(int r, int g, int b)
    {
        // The clear draws through the render states: the defaults, whatever was drawn last.
        TBRenderStateBlock defaults;
        bdInitRenderStateBlock(&defaults);
        bdSetRenderStateBlock(&defaults);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdClear(r, g, b, 128, 1.0f, 0, 0x1F);
    }
    static void Pixel(int x, int y, uint8_t (&rgba)[4]) { plGXReadEFB(x, y, 1, 1, rgba); }
    // A pixel from the top left worked out by hand, as the EFB's six bits a
    // channel keep it, within 2.
    static void ExpectPixel(int x, int y, int r, int g, int b)
    {
        uint8_t rgba[4];
        Pixel(x, y, rgba);
        const int hand[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) {
            const int value = std::clamp(hand[k], 0, 255);
            EXPECT_NEAR(rgba[k], (value >> 2) << 2 | value >> 6, 2) << "pixel " << x << ", " << y << " channel " << k;
        }
    }

    CMode_Overlays* overlays = nullptr;
};
