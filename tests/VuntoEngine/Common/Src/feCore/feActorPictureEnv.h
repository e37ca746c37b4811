// Actor resources drawn for pictures: the actor packages of feActorTestEnv
// and a 512 x 448 NTSC display seen through one camera of 60 degrees at the
// origin, looking down +z.
#pragma once
#include "Platform/plVideo.h"
#include "feActorTestEnv.h"
#include "feCore/CFCameraContext.h"

class feActorPictureEnv : public feActorTestEnv {
public:
    CFCameraContext* cameras = nullptr;

    void SetUp() override
    {
        feActorTestEnv::SetUp();
        bdCloseDisplay();
        plVideoSetTvFormat(VI_NTSC);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        cameras = static_cast<CFCameraContext*>(feCreateClass("CFCameraContext"));
        auto* camera = static_cast<CFCamera*>(feCreateClass("CFCamera"));
        camera->SetFov(60.0f, 0.0f, FCHANGE_ATONCE, 0.0f);
        cameras->AddCamera(camera);
        camera->Release();
        cameras->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
        cameras->SetupView();
    }

    void TearDown() override
    {
        cameras->Release();
        feActorTestEnv::TearDown();
    }
};
