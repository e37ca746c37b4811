// The museum's timeline.
#include "FrontEnd/CComponent_Timeline.h"

#include <cstdio>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/FrontEndInput.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Draws a long strip of picture tiles that scrolls sideways, using just two pages of geometry.
// Pushed registers the textures, Start rewinds to the first page, and Update turns CONTROL_X1 into
// Scroll calls. Scroll moves two values together: `m_position`, the place along the whole strip,
// and `m_offset`, where page A sits on screen, with page B one page width to its right.
// SetActivePages then reuses the page that has left the view once the position crosses a page
// boundary. Render draws both pages after the world.
constexpr const char* TIMELINE_SET = "museummenus_timeline1";
constexpr const char* TIMELINE_TRIGGER = "TimeLineTrigger";
constexpr float TILE_WIDTH = 256.0f;
constexpr float TILE_HEIGHT = 224.0f;
constexpr uint32_t CHILD_OPAQUE = 0xffffffc4;

CFrontEnd_Manager* TimelineManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

void SetTileVertex(_TBPrimVertex& v, float x, float y, float u, float tv)
{
    v = _TBPrimVertex{};
    v.position[0] = x;
    v.position[1] = y;
    v.u = u;
    v.v = tv;
    v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 127;
}

}   // namespace

CComponent_Timeline::CComponent_Timeline(CFWorldNode* rootNode)
    : CFrontEnd_Component("Timeline", rootNode, 500)
{
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 0x10000000);
}

void CComponent_Timeline::Pushed(void* parameter)
{
    m_componentId = FRONTEND_TIMELINE;
    CFrontEnd_Component::Pushed(parameter);
    m_scrollLimit = TIMELINE_SCROLL_LIMIT;
    const unsigned int set = bkStringLwrCRC(TIMELINE_SET, 0);
    for (int i = 0; i < TIMELINE_TILES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Time line%d", i + 1);
        auto* texture = new ("File", 0, BALLOC_GAME) CFTextureResource(set, name);
        // The pointer kept is the one RegisterClient returns, not the one just built.
        m_pTiles[i] = feResourceHandler
                          ? static_cast<CFTextureResource*>(feResourceHandler->RegisterClient(texture, this, 0))
                          : texture;
    }
    m_slotA = 0;
    m_slotB = 1;
    m_firstTileA = 0;
    m_firstTileB = TIMELINE_PAGE_TILES;
    CreateGridScreen(PageA(), uint8_t(m_firstTileA), 0.0f, 0.0f);
    CreateGridScreen(PageB(), uint8_t(m_firstTileB), TIMELINE_PAGE_WIDTH, 0.0f);
}

void CComponent_Timeline::CreateGridScreen(STimeLineGridScreen* page, uint8_t firstTile, float x, float y)
{
    for (int k = 0; k < TIMELINE_PAGE_TILES; ++k) {
        STimeLineTile& tile = page->tiles[k];
        // Tiles fill two columns, row by row downwards, with `x` on the line between the columns.
        // At x = 0 and y = 0, k = 0 spans -256 to 0 across and 224 down to 0, while k = 3 gives
        // left 0 and top 0.
        const float left = x - TILE_WIDTH + float(k % 2) * TILE_WIDTH;
        const float top = y + TILE_HEIGHT - float(k / 2) * TILE_HEIGHT;
        SetTileVertex(tile.vertices[0], left, top, 0.0f, 0.0f);
        SetTileVertex(tile.vertices[1], left, top - TILE_HEIGHT, 0.0f, 1.0f);
        SetTileVertex(tile.vertices[2], left + TILE_WIDTH, top, 1.0f, 0.0f);
        SetTileVertex(tile.vertices[3], left + TILE_WIDTH, top - TILE_HEIGHT, 1.0f, 1.0f);
        const int index = firstTile + k;
        // An index past the last tile gets no texture, so RenderGridScreen leaves that place
        // empty.
        tile.texture = index < TIMELINE_TILES ? m_pTiles[index] : nullptr;
        // A rebuild shows the tiles again, so hiding a page has to come after this call.
        tile.visible = 1;
    }
}

void CComponent_Timeline::SetGridScreenVisible(STimeLineGridScreen* page, bool visible)
{
    for (STimeLineTile& tile : page->tiles)
        tile.visible = visible ? 1 : 0;
}

void CComponent_Timeline::RenderGridScreen(STimeLineGridScreen* page)
{
    for (STimeLineTile& tile : page->tiles) {
        // A tile whose picture is not in is not drawn.
        if (!tile.visible || !tile.texture || !tile.texture->fIsLoaded() || !tile.texture->fTexture)
            continue;
        bdSetTexture(0, tile.texture->fTexture);
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, tile.vertices, 4);
    }
}

void CComponent_Timeline::SetActivePages()
{
    // The position runs from 0 down to minus the scroll limit; the negation makes pages count up
    // from 0 and the cast drops the part page.
    m_currentPage = int32_t(-m_position / TIMELINE_PAGE_WIDTH);
    if (m_currentPage > m_lastPage) {
        // Page B holds the last tiles from page 5 on: the ring goes no further.
        if (m_currentPage > TIMELINE_LAST_PAGE)
            return;
        // Page B becomes page A as it stands, and the freed slot takes the next tiles: slots A =
        // 0, B = 1 turn into A = 1, B = 0. The ring turns once per call, so a scroll step must
        // stay shorter than a page.
        m_slotA = m_slotB;
        m_slotB = (m_slotB + 1) % 2;
        m_firstTileA = m_firstTileB;
        m_firstTileB += TIMELINE_PAGE_TILES;
        CreateGridScreen(PageB(), uint8_t(m_firstTileB), TIMELINE_PAGE_WIDTH, 0.0f);
        SetGridScreenVisible(PageB(), true);
        m_offset = 0.0f;
    } else if (m_currentPage < m_lastPage && m_currentPage >= 0) {
        m_slotB = m_slotA;
        m_slotA = (m_slotA + 1) % 2;
        m_firstTileB = m_firstTileA;
        m_firstTileA -= TIMELINE_PAGE_TILES;
        CreateGridScreen(PageA(), uint8_t(m_firstTileA), -TIMELINE_PAGE_WIDTH, 0.0f);
        SetGridScreenVisible(PageA(), true);
        // The old page A, now page B, sits near 0, so the new page A starts one width to its left.
        m_offset = -TIMELINE_PAGE_WIDTH;
    } else {
        return;
    }
    m_lastPage = m_currentPage;
}

void CComponent_Timeline::Scroll(int direction)
{
    if (direction < 0) {
        m_position += TIMELINE_SCROLL_SPEED;
        m_offset += TIMELINE_SCROLL_SPEED;
        if (m_position > 0.0f)
            m_position = m_offset = 0.0f;
    } else if (direction > 0) {
        m_position -= TIMELINE_SCROLL_SPEED;
        m_offset -= TIMELINE_SCROLL_SPEED;
        if (m_position < -m_scrollLimit) {
            m_position = -m_scrollLimit;
            // At the far end this puts page B at 0, fully in view.
            m_offset = -TIMELINE_PAGE_WIDTH;
        }
    } else {
        return;
    }
    // Both pages are rebuilt before the ring may turn, because SetActivePages builds only the
    // incoming page and leaves the other where it is put here.
    CreateGridScreen(PageA(), uint8_t(m_firstTileA), m_offset, 0.0f);
    CreateGridScreen(PageB(), uint8_t(m_firstTileB), m_offset + TIMELINE_PAGE_WIDTH, 0.0f);
    SetActivePages();
}

void CComponent_Timeline::Start()
{
    if (GetPanel(TIMELINE_PANEL))
        EnablePanel(TIMELINE_PANEL, true);
    SetPollFlags(0x10000000, 0x10000000);
    m_position = m_offset = 0.0f;
    m_slotA = 0;
    m_slotB = 1;
    m_firstTileA = 0;
    m_firstTileB = TIMELINE_PAGE_TILES;
    // The last page must be zero before SetActivePages runs: a leftover 3 would look like a step
    // back to page 0 and take `m_firstTileA` below zero.
    m_currentPage = m_lastPage = 0;
    CreateGridScreen(PageA(), uint8_t(m_firstTileA), 0.0f, 0.0f);
    CreateGridScreen(PageB(), uint8_t(m_firstTileB), TIMELINE_PAGE_WIDTH, 0.0f);
    SetActivePages();
}

void CComponent_Timeline::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    if (m_channelState[CONTROL_CIRCLE] & FRONTENDCHANNEL_DOWN) {
        if (CFrontEnd_Manager* manager = TimelineManager()) {
            manager->SaveSettings(FRONTEND_TIMELINE);
            manager->ClosePanel(FRONTEND_TIMELINE);
        }
        // Members are still read after ClosePanel, so this object has to outlive that call.
        FrontEndPlaySound(m_soundBack, 255, 0);
        CMode_Game* game = CMode_Game::Get();
        if (CFWorldNode* trigger =
                game && game->m_pLevelWorld ? game->m_pLevelWorld->FindNode(TIMELINE_TRIGGER, nullptr, 0) : nullptr) {
            trigger->EnableNode(1);
            trigger->EnableActionList(1);
        }
        return;
    }
    // Only the sign of the input counts. The step is fixed and not scaled by time, so the scroll
    // speed follows the update rate.
    if (m_channelState[CONTROL_X1] & FRONTENDCHANNEL_DOWN)
        Scroll(m_channelState[CONTROL_X1] & FRONTENDCHANNEL_NEGATIVE ? -1 : 1);
}

void CComponent_Timeline::Render()
{
    CFMode_World::Render();
    TBRenderStateBlock block;
    bdInitRenderStateBlock(&block);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZCOMPARE, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_TEXTUREENABLE, 0, 1);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdPushProjectionMode(0);
    bdSetRenderStateBlock(&block);
    // The vertices already include the scroll offset, so the object matrix must add nothing.
    bdSetIdentityObjectMatrix();
    RenderGridScreen(PageA());
    RenderGridScreen(PageB());
    // Pairs with the push above; a return between the two would leave the projection changed for
    // later drawing.
    bdPopProjectionMode();
}

void CComponent_Timeline::Stop()
{
    if (GetPanel(TIMELINE_PANEL))
        EnablePanel(TIMELINE_PANEL, false);
    SetPollFlags(0, 0x10000000);
}

void CComponent_Timeline::PostChildUpdate(int child)
{
    if (child != 15)
        return;
    BlockInputChannelUntilZero(CONTROL_START);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    // Update closes the timeline while circle is down, so a press still held from the child would
    // close this screen too.
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    SetOpaqueFlags(CHILD_OPAQUE, CHILD_OPAQUE);
}
