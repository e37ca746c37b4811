// The loading screen.
#include "Framework/Modes/CLoadingScreen.h"

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Modes/GameResourceClients.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

// Turns elapsed time into a fade level and a muncher position, rebuilds a fixed vertex array from
// them and draws it in three batches. Start and Stop set the state, the controllers and the
// loading text; Update moves the fade and the offset and has GenerateVertices build the quads, and
// Render draws what was built last. A Start or Stop thus reaches the quads with the next Update.
// Positions lie in a 640 by 480 space centred on the origin, with y upwards.
constexpr const char* LOADING_DOT = "loadingscreensprites\\loadscreen_dot.tga";
constexpr const char* LOADING_MUNCHER = "loadingscreensprites\\loadscreen_gulpo.gif";
constexpr float LOADING_WIDTH = 280.0f;
constexpr float LOADING_LEFT = -140.0f;
constexpr float LOADING_START = 8.0f;       // the muncher's offset at the row's start
constexpr float LOADING_SPEED = 64.0f;      // units a second
constexpr float LOADING_DOTGAP = 24.0f;
constexpr float LOADING_FIRSTDOT = 40.0f;
constexpr float LOADING_DOTSIZE = 16.0f;
constexpr float LOADING_MUNCHERSIZE = 32.0f;
constexpr int LOADING_FULL = 127;
constexpr int BACKGROUND = 0;
constexpr int FIRST_DOT = 4;
constexpr int MUNCHER = 4 + 4 * LOADINGSCREEN_DOTS;

// A quad in strip order (top-left, bottom-left, top-right, bottom-right).
void SetQuad(_TBPrimVertex* quad, float left, float bottom, float right, float top, int rgb, int alpha)
{
    const float corners[4][4] = {{left, top, 0.0f, 0.0f},
                                 {left, bottom, 0.0f, 1.0f},
                                 {right, top, 1.0f, 0.0f},
                                 {right, bottom, 1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        quad[i] = _TBPrimVertex{};
        quad[i].position[0] = corners[i][0];
        quad[i].position[1] = corners[i][1];
        quad[i].u = corners[i][2];
        quad[i].v = corners[i][3];
        quad[i].colour[0] = quad[i].colour[1] = quad[i].colour[2] = uint8_t(rgb);
        quad[i].colour[3] = uint8_t(alpha);
    }
}

// Null until the texture is in; the sprite's quads are still drawn then, with no texture bound.
_TBTexture* LoadedTexture(CFTextureResource* resource)
{
    return resource && resource->fIsLoaded() ? resource->fTexture : nullptr;
}

void SetControllers(bool enable)
{
    if (CControllers::ms_pControllers)
        CControllers::ms_pControllers->Enable(enable);
}

}   // namespace

CLoadingScreen::CLoadingScreen()
{
    const unsigned int resident = bkStringCRC(CMode_Overlays::s_pResidentPackageName, 0);
    m_pDotTexture = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(resident, LOADING_DOT), nullptr);
    m_pMuncherTexture =
        RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(resident, LOADING_MUNCHER), nullptr);
    // Set before Reset, because Reset builds the vertices and the background's alpha depends on
    // the state.
    m_state = LOADINGSCREEN_IDLE;
    m_animTime = 0.0f;
    Reset();
}

CLoadingScreen::~CLoadingScreen()
{
    ReleaseGameClient(m_pMuncherTexture);
    ReleaseGameClient(m_pDotTexture);
}

void CLoadingScreen::Reset()
{
    m_width = LOADING_WIDTH;
    m_fade = 0.0f;
    m_left = LOADING_LEFT;
    m_offset = 0.0f;
    m_height = 0.0f;
    GenerateVertices();
}

// This class turns the controllers back on only when a fade-out ends, so a Start needs a later
// Stop and enough Updates to finish it. Called during a fade-out, it drops the fade to 0 and
// begins again.
void CLoadingScreen::Start(int)
{
    m_state = LOADINGSCREEN_FADEIN;
    m_offset = LOADING_START;
    m_fade = 0.0f;
    if (m_pMuncherTexture)
        m_pMuncherTexture->SetFrame(0);
    m_animTime = 0.0f;
    SetControllers(false);
    if (CMode_Game* game = CMode_Game::Get())
        game->SetLoadingTextVisible(1);
}

// The fade falls from whatever level it had reached, so stopping halfway through the fade-in
// halves the fade-out.
void CLoadingScreen::Stop()
{
    if (CMode_Game* game = CMode_Game::Get())
        game->SetLoadingTextVisible(0);
    m_state = LOADINGSCREEN_FADEOUT;
}

void CLoadingScreen::Animate(float dt)
{
    // Undoes the time scale: at a scale of 0.5 a step of 0.01 counts as 0.02 here, while the fade
    // and the offset use the step as it comes. No system, or a scale of zero or less, counts as 1,
    // which avoids a division by zero.
    const float scale = feSystem && feSystem->fTimeScale > 0.0f ? feSystem->fTimeScale : 1.0f;
    m_animTime += dt / scale;
    if (m_pMuncherTexture)
        m_pMuncherTexture->SetFrameByTime(m_animTime);
}

void CLoadingScreen::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    switch (m_state) {
    case LOADINGSCREEN_FADEIN:
        m_fade += LOADING_SCREEN_FADE_SPEED * dt;
        Animate(dt);
        if (m_fade > 1.0f) {
            m_fade = 1.0f;
            m_state = LOADINGSCREEN_RUNNING;
        }
        break;
    case LOADINGSCREEN_RUNNING:
        m_offset += LOADING_SPEED * dt;
        Animate(dt);
        // From 8 to 280 at 64 units a second, one crossing takes 4.25 seconds. Any overshoot is
        // dropped, not carried into the next crossing.
        if (m_offset >= m_width) {
            m_offset = LOADING_START;
            if (m_pMuncherTexture)
                m_pMuncherTexture->SetFrame(0);
            m_animTime = 0.0f;
        }
        break;
    case LOADINGSCREEN_FADEOUT:
        m_fade -= LOADING_SCREEN_FADE_SPEED * dt;
        Animate(dt);
        if (m_fade < 0.0f) {
            m_fade = 0.0f;
            m_state = LOADINGSCREEN_IDLE;
            SetControllers(true);
        }
        break;
    default:
        return;
    }
    GenerateVertices();
}

void CLoadingScreen::GenerateVertices()
{
    // Between 0 and 127, since Update clamps the fade first; the fraction is cut off, so a fade of
    // 0.5 gives 63.
    const int fadeAlpha = int(int64_t(m_fade * float(LOADING_FULL)));
    SetQuad(&m_vertices[BACKGROUND], -320.0f, -240.0f, 320.0f, 240.0f, 0,
            m_state == LOADINGSCREEN_FADEOUT ? LOADING_FULL : fadeAlpha);
    // A dot vanishes once its left edge is 8 units inside the muncher's, where the 16-wide dot
    // sits centred under the 32-wide sprite. The first dot, at -100, goes at offset 32 and the
    // last, at 116, at offset 248.
    const float eatenUpTo = m_left + m_offset + LOADING_START;
    for (int i = 0; i < LOADINGSCREEN_DOTS; ++i) {
        const float x = m_left + LOADING_FIRSTDOT + LOADING_DOTGAP * float(i);
        const int alpha = x <= eatenUpTo ? 0 : fadeAlpha;
        SetQuad(&m_vertices[FIRST_DOT + 4 * i], x, m_height - LOADING_DOTSIZE / 2.0f, x + LOADING_DOTSIZE,
                m_height + LOADING_DOTSIZE / 2.0f, LOADING_FULL, alpha);
    }
    const float x = m_left + m_offset;
    SetQuad(&m_vertices[MUNCHER], x, m_height - LOADING_MUNCHERSIZE / 2.0f, x + LOADING_MUNCHERSIZE,
            m_height + LOADING_MUNCHERSIZE / 2.0f, LOADING_FULL, fadeAlpha);
}

void CLoadingScreen::Render()
{
    if (m_state == LOADINGSCREEN_IDLE)
        return;
    TBRenderStateBlock block;
    bdInitRenderStateBlock(&block);
    // Depth is neither tested nor written, so draw order alone layers the quads: background, dots,
    // then the muncher over the dot it is eating.
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_TEXTUREENABLE, 0, 1);
    bdSetRenderStateBlock(&block);
    bdPushProjectionMode(0);
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, nullptr);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, &m_vertices[BACKGROUND], 4);
    bdSetTexture(0, LoadedTexture(m_pDotTexture));
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, &m_vertices[FIRST_DOT], 4 * LOADINGSCREEN_DOTS);
    bdSetTexture(0, LoadedTexture(m_pMuncherTexture));
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, &m_vertices[MUNCHER], 4);
    bdPopProjectionMode();
}
