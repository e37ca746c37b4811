// The overlay manager: the ring of sets, updated and drawn once a frame.
#include <cmath>

#include "Framework/Overlays/COverlaySet.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"

// Heads a ring of overlay sets, updating the active ones and drawing the visible ones in ring
// order, so later sets cover earlier ones. For each drawn set, the projection is chosen first,
// then the backdrop goes up, then the overlays. The drawing helpers share one static render-state
// block: they change entries in it and pass it to bdSetRenderStateBlock before the draw call. The
// manager is itself a set, but its loops start at the next set and stop at itself, so its own root
// and backdrop are not visited.
TBRenderStateBlock COverlayManager::ms_RenderStateBlock_Overlay;

namespace {

constexpr float OVERLAY_MIN_BACKDROP = 1.0f / 127.0f;
constexpr float OVERLAY_ECHO_ALPHA = 0.5f;
constexpr float SCREEN_HALFWIDTH = 320.0f;
constexpr float SCREEN_HALFHEIGHT = 240.0f;

void SetOverlayState(unsigned int key, unsigned int value)
{
    bdSetRenderStateBlockState(&COverlayManager::ms_RenderStateBlock_Overlay, key, value, 0);
}

// The block's 2D defaults: screen view, no depth, opaque, no fog.
void SetOverlayDefaults()
{
    SetOverlayState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 1);
    SetOverlayState(BDRENDERSTATE_ZWRITE, 0);
    SetOverlayState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS);
    SetOverlayState(BDRENDERSTATE_ALPHABLEND, 0);
    SetOverlayState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL);
}

// The blending of an overlay's flags, first match.
void SetOverlayBlending(uint32_t flags)
{
    uint32_t mode = BDBLEND_NORMAL;
    bool blend = true;
    // Subtractive and additive turn blending on without OVERLAYFLAG_ALPHABLEND, and subtractive
    // wins if both are set. With none of the three, blending goes off and the old blend mode stays
    // in the block.
    if (flags & OVERLAYFLAG_SUBTRACTIVE)
        mode = BDBLEND_SUBTRACT;
    else if (flags & OVERLAYFLAG_ADDITIVE)
        mode = BDBLEND_ADDITIVE;
    else if (!(flags & OVERLAYFLAG_ALPHABLEND))
        blend = false;
    SetOverlayState(BDRENDERSTATE_ALPHABLEND, blend ? 1 : 0);
    if (blend)
        SetOverlayState(BDRENDERSTATE_BLENDMODE, mode);
}

// The projection of a set, made current.
void SetSetProjection(uint32_t projection)
{
    bdSetProjectionMode(projection, 0);
    SetOverlayState(BDRENDERSTATE_ORTHOOBJECTMATRIX, projection == OVERLAYPROJECTION_PERSPECTIVE ? 0 : 1);
    if (projection == OVERLAYPROJECTION_PERSPECTIVE) {
        const float from[4] = {0.0f, 0.0f, 0.0f, 1.0f}, to[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        bdSetViewLookAt(from, to, 0.0f);
        bdSetupView();
    }
}

void DrawBackdrop(const COverlaySet& set, _TBPrimVertex (&quad)[4])
{
    const float alpha = set.m_backdropAlpha.m_value;
    if (alpha <= OVERLAY_MIN_BACKDROP)
        return;
    for (_TBPrimVertex& vertex : quad) {
        vertex.colour[0] = uint8_t(set.m_backdropColour[0]);
        vertex.colour[1] = uint8_t(set.m_backdropColour[1]);
        vertex.colour[2] = uint8_t(set.m_backdropColour[2]);
        // The fraction is cut off: an opacity of 0.5 gives 63.5, stored as 63.
        vertex.colour[3] = uint8_t(int64_t(alpha * 127.0f));
    }
    SetOverlayState(BDRENDERSTATE_ALPHABLEND, 1);
    bdSetRenderStateBlock(&COverlayManager::ms_RenderStateBlock_Overlay);
    // The corners already carry the screen scale, so the quad must not pick up the matrix of an
    // overlay drawn before it.
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, nullptr);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
}

void DrawOverlays(const COverlaySet& set)
{
    COverlay* root = set.m_pRoot;
    root->m_drawAlpha = 1.0f;
    // The root goes first because its members multiply by its matrix and read its dirty count. Its
    // result is ignored: members of a root outside the screen are still tested one by one.
    root->SetObjectMatrix();
    for (COverlay* overlay = root->m_pNext; overlay != root; overlay = overlay->m_pNext) {
        overlay->m_drawAlpha = 1.0f;
        if (!overlay->SetObjectMatrix())
            continue;
        SetOverlayBlending(overlay->m_flags);
        bdSetRenderStateBlock(&COverlayManager::ms_RenderStateBlock_Overlay);
        overlay->Draw();
        // The echo is a second draw at half opacity, placed without rotation, scale or root. It
        // overwrites the blending and m_drawAlpha, so the loop must set both again for the next
        // overlay.
        if (overlay->m_flags & OVERLAYFLAG_ECHO) {
            overlay->SetObjectMatrixTranslationOnly();
            SetOverlayState(BDRENDERSTATE_ALPHABLEND, 1);
            SetOverlayState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL);
            bdSetRenderStateBlock(&COverlayManager::ms_RenderStateBlock_Overlay);
            overlay->m_drawAlpha = OVERLAY_ECHO_ALPHA;
            overlay->Draw();
        }
    }
}

}   // namespace

COverlayManager::COverlayManager() : COverlaySet(0.0f, nullptr, OVERLAYSET_SHOWN)
{
    bdInitRenderStateBlock(&ms_RenderStateBlock_Overlay);
    SetOverlayDefaults();
    SetOverlayState(BDRENDERSTATE_FOG, 1);
}

COverlayManager::~COverlayManager()
{
    // Each set unlinks itself in its destructor, which moves m_pNextSet on and ends the loop. Sets
    // left in the ring must come from new.
    while (m_pNextSet != this)
        delete m_pNextSet;
}

void COverlayManager::AddOverlaySet(COverlaySet* set, int atEnd)
{
    if (!set || set == this)
        return;
    set->UnlinkSet();
    // Read this only after the unlink. If the set were still last, m_pPrevSet would be the set
    // itself and it would be linked to itself, outside the ring.
    COverlaySet* before = atEnd ? m_pPrevSet : this;
    set->m_pPrevSet = before;
    set->m_pNextSet = before->m_pNextSet;
    before->m_pNextSet->m_pPrevSet = set;
    before->m_pNextSet = set;
}

void COverlayManager::RemoveOverlaySet(COverlaySet* set)
{
    if (set && set != this)
        set->UnlinkSet();
}

void COverlayManager::ForceSetToFront(COverlaySet* set)
{
    RemoveOverlaySet(set);
    AddOverlaySet(set, 1);
}

void COverlayManager::Update()
{
    // The next link is read after the set's Update, so a set must not leave the ring during it: an
    // unlinked set points to itself.
    for (COverlaySet* set = m_pNextSet; set != this; set = set->m_pNextSet)
        if (set->m_flags & OVERLAYSET_ACTIVE)
            set->Update();
}

void COverlayManager::Draw()
{
    bool started = false;
    uint32_t projection = OVERLAYPROJECTION_ORTHOGRAPHIC;
    _TBPrimVertex quad[4] = {};
    for (COverlaySet* set = m_pNextSet; set != this; set = set->m_pNextSet) {
        if (!(set->m_flags & OVERLAYSET_VISIBLE))
            continue;
        // The projection is pushed at the first visible set and popped under the same flag, so a
        // frame without one pushes nothing. The defaults also undo what the last frame left in the
        // block and match the orthographic start of the local projection.
        if (!started) {
            started = true;
            bdPushProjectionMode(OVERLAYPROJECTION_ORTHOGRAPHIC);
            SetOverlayDefaults();
            const float sx = COverlay::ms_screenScaleX, sy = COverlay::ms_screenScaleY;
            const float corners[4][2] = {{-SCREEN_HALFWIDTH * sx, -SCREEN_HALFHEIGHT * sy},
                                         {-SCREEN_HALFWIDTH * sx, SCREEN_HALFHEIGHT * sy},
                                         {SCREEN_HALFWIDTH * sx, -SCREEN_HALFHEIGHT * sy},
                                         {SCREEN_HALFWIDTH * sx, SCREEN_HALFHEIGHT * sy}};
            for (int i = 0; i < 4; ++i) {
                quad[i].position[0] = corners[i][0];
                quad[i].position[1] = corners[i][1];
                quad[i].position[2] = 0.0f;
            }
        }
        if (set->m_projection != projection) {
            projection = set->m_projection;
            SetSetProjection(projection);
        }
        DrawBackdrop(*set, quad);
        DrawOverlays(*set);
    }
    if (started)
        bdPopProjectionMode();
}
