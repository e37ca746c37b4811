// The engine over the demo disc with the overlay mode made and its resident
// package loaded: the main font, the master strings, the A-button glyph and
// the loading screen's sprites. The frame is a sixtieth of a second, the
// screen scale 1.
#pragma once
#include <algorithm>

#include "../../DemoDiscEnv.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlay.h"
#include "PixelCheck.h"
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
    static void ClearTo(int r, int g, int b) { ClearFrameTo(r, g, b); }
    static void ExpectPixel(int x, int y, int r, int g, int b) { ExpectPixelByHand(x, y, r, g, b); }
    static void Pixel(int x, int y, uint8_t (&rgba)[4]) { plGXReadEFB(x, y, 1, 1, rgba); }

    CMode_Overlays* overlays = nullptr;
};
