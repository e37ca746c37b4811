// The disc-error screens and the reset button.
#include "Framework/Modes/CDiskError.h"

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CComponent_SplashScreen.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bFile.h"

CDiskError g_diskError;

namespace {

// Lines from the screen's centre, y up.
constexpr int DISKERROR_X = -200;
constexpr int DISKERROR_Y[3] = {16, 0, -16};
constexpr int DISKERROR_SIZE = 16;
constexpr int DISKERROR_LINE_SIZE = 128;

// The splash screen shows its opening pages in these states.
bool SplashScreenShowing()
{
    const CMode_Game* game = CMode_Game::Get();
    const auto* splash = static_cast<const CComponent_SplashScreen*>(
        game && game->m_pFrontEndManager ? game->m_pFrontEndManager->GetComponent(FRONTEND_SPLASH) : nullptr);
    return splash && (splash->m_splashState == SPLASH_LICENCE || splash->m_splashState == SPLASH_LICENCEFADE);
}

// Latin-1 widened, cut to the buffer.
int Widen(char16_t* out, int size, const char* text)
{
    int n = 0;
    for (; text[n] && n < size - 1; ++n)
        out[n] = char16_t(uint8_t(text[n]));
    out[n] = 0;
    return n;
}

}   // namespace

void CDiskError::DiskErrorCallback(char*, char* parameter, void*, void*)
{
    g_diskError.m_errorCode = parameter ? uint8_t(parameter[0]) : uint8_t(DISKERROR_NONE);
    DisplayDiskError(g_diskError.m_errorCode);
    g_diskError.m_timer = 0.0f;
}

void CDiskError::ResetButtonCallback(char*, char*, void*, void*)
{
    // The text names the button, not the error: the error is the kernel's.
    g_diskError.m_errorCode = uint8_t(bDiskErrorString[0]);
    if (g_diskError.m_errorCode == DISKERROR_FATAL)
        return;
    if (SplashScreenShowing())
        return;
    if (g_diskError.m_resetToMenuAllowed && g_diskError.m_timer > DISKERROR_RESETDELAY) {
        g_diskError.m_resetToMenuRequested = 1;
        return;
    }
    OSResetSystem(false);
}

void CDiskError::DisplayDiskError(int code)
{
    // The boot-ROM font prints in screen positions, from the top-left corner down.
    int width = 0, height = 0;
    bdGetDisplayInfo(&width, &height, nullptr, nullptr);
    bdSetIdentityObjectMatrix();
    bdPushProjectionMode(BDPROJECTION_SPRITE);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    // Over whatever depth the interrupted frame left.
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    if (code >= DISKERROR_COVEROPEN && code <= DISKERROR_FATAL) {
        const char* const* table = DiskErrorTable(bLanguage);
        for (int line = 0; line < 3; ++line) {
            char16_t text[DISKERROR_LINE_SIZE];
            const int length = Widen(text, DISKERROR_LINE_SIZE, table[3 * (code - 1) + line]);
            if (length > 0)
                bdPrintROMFont(text, length, width / 2 + DISKERROR_X, height / 2 - DISKERROR_Y[line], 127, 127, 0,
                               127, DISKERROR_SIZE, nullptr);
        }
        bdFreeROMFont();
    }
    bdPopRenderState(BDRENDERSTATE_LIGHTING);
    bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
    bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopProjectionMode();
    bdFlip(0, 0, 0, 128, 1);
}
