// The overlay element's matrix: composition, anchoring and culling.
#include <cstring>

#include "Framework/Overlays/COverlay.h"
#include "Framework/Util/UtilMaths.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"

namespace {

// Below this an alpha rounds to nothing on the 0 to 127 scale.
constexpr float OVERLAY_MIN_ALPHA = 1.0f / 127.0f;

// The position moved so that it names the edges the anchoring bits say.
void AnchoredPosition(const COverlay& overlay, float scaleX, float scaleY, float* x, float* y)
{
    *x = overlay.m_info[OVERLAYINFO_POSITION].value[0];
    *y = overlay.m_info[OVERLAYINFO_POSITION].value[1];
    // The half width is unscaled, so the scale is applied here: with x 100, half width 50 and
    // scale 2, left alignment puts the centre at 200 and the left edge stays at 100.
    if (overlay.m_flags & OVERLAYFLAG_ALIGNLEFT)
        *x += overlay.m_halfWidth * scaleX;
    else if (overlay.m_flags & OVERLAYFLAG_ALIGNRIGHT)
        *x -= overlay.m_halfWidth * scaleX;
    if (overlay.m_flags & OVERLAYFLAG_ALIGNTOP)
        *y -= overlay.m_halfHeight * scaleY;
    else if (overlay.m_flags & OVERLAYFLAG_ALIGNBOTTOM)
        *y += overlay.m_halfHeight * scaleY;
}

// Culled as a member of a set: transparent, or scaled to nothing.
bool CulledInSet(const COverlay& overlay)
{
    const float alpha = overlay.m_info[OVERLAYINFO_COLOUR].value[3];
    const float alpha2 = overlay.m_info[OVERLAYINFO_COLOUR2].value[3];
    const bool gradient = (overlay.m_flags & (OVERLAYFLAG_HGRADIENT | OVERLAYFLAG_VGRADIENT)) != 0;
    // A gradient overlay is kept while either colour shows: alphas of 0 and 0.5 pass with a
    // gradient flag and are culled without one.
    if (alpha < OVERLAY_MIN_ALPHA && (!gradient || alpha2 < OVERLAY_MIN_ALPHA))
        return true;
    const float sx = overlay.m_info[OVERLAYINFO_SCALE].value[0], sy = overlay.m_info[OVERLAYINFO_SCALE].value[1];
    return (sx != 1.0f || sy != 1.0f) && (sx == 0.0f || sy == 0.0f);
}

}   // namespace

int COverlay::SetObjectMatrix()
{
    if (m_flags & OVERLAYFLAG_HIDDEN)
        return 0;
    // A changed root makes its members rebuild. The root's own call has already taken one off its
    // count, so a 2 reads 1 here; a count started at 1 would read 0 and the members would keep
    // matrices built on the old root.
    if (m_pRoot && m_pRoot->m_dirty > 0)
        m_dirty = 2;
    // Nothing changed, so the stored matrix and the stored culling result are used again.
    if (m_dirty <= 0) {
        if (m_visible)
            bdSetObjectMatrix(m_matrix);
        return m_visible;
    }
    --m_dirty;
    m_visible = 0;
    if (m_pRoot && CulledInSet(*this))
        return 0;
    const float* rotation = m_info[OVERLAYINFO_ROTATION].value;
    const float sx = m_info[OVERLAYINFO_SCALE].value[0], sy = m_info[OVERLAYINFO_SCALE].value[1];
    TBMatrix local;
    if (rotation[0] == 0.0f && rotation[1] == 0.0f && rotation[2] == 0.0f)
        std::memcpy(local, bIdentityMatrix, sizeof local);
    else
        bmMatXYZRotationApprox(local, Aabs(rotation[0]), Aabs(rotation[1]), Aabs(rotation[2]));
    for (int i = 0; i < 4; ++i) {
        local[0][i] *= sx;
        local[1][i] *= sy;
    }
    float x, y;
    AnchoredPosition(*this, sx, sy, &x, &y);
    local[3][0] = x;
    local[3][1] = y;
    local[3][2] = 0.0f;
    local[3][3] = 1.0f;
    if (m_pRoot) {
        bmMatMultiply(m_matrix, m_pRoot->m_matrix, local);
    } else {
        // Only an overlay without a root takes the screen scale. Members get it through the root's
        // matrix, and applying it here too would scale them twice.
        TBMatrix screen;
        bmMatScale(screen, ms_screenScaleX, ms_screenScaleY, 1.0f);
        bmMatMultiply(m_matrix, screen, local);
    }
    int width = 0, height = 0;
    bdGetDisplayInfo(&width, &height, nullptr, nullptr);
    // The matrix is finished before this test, so members can use that of a root outside the
    // screen. On a display 640 wide with a half width of 50, a centre at x 370 is kept and one at
    // 371 is culled.
    if (m_matrix[3][0] < -(float(width) / 2.0f + m_halfWidth) || m_matrix[3][0] > float(width) / 2.0f + m_halfWidth ||
        m_matrix[3][1] < -(float(height) / 2.0f + m_halfHeight) || m_matrix[3][1] > float(height) / 2.0f + m_halfHeight)
        return 0;
    bdSetObjectMatrix(m_matrix);
    m_visible = 1;
    return 1;
}

// Leaves m_matrix and the dirty count alone, so the next SetObjectMatrix can still use the stored
// matrix.
void COverlay::SetObjectMatrixTranslationOnly()
{
    float x, y;
    AnchoredPosition(*this, 1.0f, 1.0f, &x, &y);
    TBMatrix translation;
    bmMatTranslate(translation, x, y, 0.0f);
    bdSetObjectMatrix(translation);
}
