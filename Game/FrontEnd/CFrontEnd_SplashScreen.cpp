#include "FrontEnd/CFrontEnd_SplashScreen.h"

#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"

namespace {

// The update, background, midground, foreground and extra passes and the
// visibility answer.
constexpr uint32_t SPLASH_POLLED = 0xBC800000;

}   // namespace

// The class's values after the picture's reference (its CRC and deploy
// location) are the width scale, the height scale and the aspect switch.
void CFrontEnd_SplashScreen::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass == 0)
        return;
    if (const auto* data = FrontEndClassData<CECFrontEnd_SplashScreen>(this, FRONTENDCLASS_SPLASHSCREEN)) {
        m_widthScale = data->fValue1;
        m_heightScale = data->fValue2;
        m_keepAspect = data->fByte1 != 0;
    }
    m_word0 = 0;
    SetVisible(false);
}

void CFrontEnd_SplashScreen::Update() { CFWorldNode::Update(); }

void CFrontEnd_SplashScreen::Render_Background(TFRoomViewInfo*)
{
    if (m_visible && fSplash)
        bdDrawSplash(fSplash, int(m_offsetX), int(m_offsetY), 1);
}

void CFrontEnd_SplashScreen::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetShownAndEnabled(this, visible);
    SetPollingFlags(visible ? SPLASH_POLLED : 0, SPLASH_POLLED);
}
