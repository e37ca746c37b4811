// Overlay sets.
#include "Framework/Overlays/COverlaySet.h"

#include "Framework/Util/UtilString.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Keeps overlays in a ring headed by a root overlay, whose matrix the members build on, so
// altering the root alters the whole set. Links to itself stand for an empty ring, which spares
// the linking code any null checks. Update runs the backdrop, then the root, then the members in
// ring order.
constexpr float OVERLAYSET_ROOTSIZE = 50.0f;
constexpr float OVERLAYSET_BACKDROPRATE = 1.0f / 60.0f;   // per sixtieth: 1.0 a second

}   // namespace

COverlaySet::COverlaySet(float backdropAlpha, const char* name, unsigned int flags)
{
    StringCopy(m_name, sizeof m_name, name ? name : "OverlaySet");
    m_pNextSet = m_pPrevSet = this;
    m_pRoot = new ("File", 0, BALLOC_GAME) COverlay;
    m_pRoot->SetSize(OVERLAYSET_ROOTSIZE, OVERLAYSET_ROOTSIZE);
    m_pRoot->m_flags |= OVERLAYFLAG_ALPHABLEND;
    m_pRoot->SetObjectMatrix();
    m_flags = flags;
    m_projection = OVERLAYPROJECTION_ORTHOGRAPHIC;
    m_backdropColour[0] = m_backdropColour[1] = m_backdropColour[2] = 0;
    m_backdropAlpha.Init(backdropAlpha, backdropAlpha, OVERLAYSET_BACKDROPRATE);
}

COverlaySet::~COverlaySet()
{
    // The loop relies on a deleted overlay leaving the ring. The root goes last because it marks
    // the ring's end.
    while (m_pRoot->m_pNext != m_pRoot)
        delete m_pRoot->m_pNext;
    delete m_pRoot;
    UnlinkSet();
}

void COverlaySet::UnlinkSet()
{
    m_pPrevSet->m_pNextSet = m_pNextSet;
    m_pNextSet->m_pPrevSet = m_pPrevSet;
    // Linking to itself makes a second unlink harmless.
    m_pNextSet = m_pPrevSet = this;
}

void COverlaySet::AddOverlay(COverlay* overlay, int atEnd)
{
    if (!overlay)
        return;
    // Unlinking first lets an overlay move here from another set, and keeps the root's m_pPrev
    // from naming the overlay itself below.
    overlay->Unlink();
    COverlay* before = atEnd ? m_pRoot->m_pPrev : m_pRoot;
    overlay->m_pPrev = before;
    overlay->m_pNext = before->m_pNext;
    before->m_pNext->m_pPrev = overlay;
    before->m_pNext = overlay;
    overlay->m_pRoot = m_pRoot;
    // The stored matrix was not built on this root, so it must be rebuilt.
    overlay->m_dirty = 2;
}

void COverlaySet::RemoveOverlay(COverlay* overlay)
{
    if (!overlay || overlay->m_pRoot != m_pRoot)
        return;
    overlay->Unlink();
    overlay->m_pRoot = nullptr;
}

void COverlaySet::Update()
{
    m_backdropAlpha.Update(OverlayFrameTime());
    m_pRoot->Update();
    for (COverlay* overlay = m_pRoot->m_pNext; overlay != m_pRoot;) {
        // Saved beforehand, so an overlay may leave the ring during its own Update.
        COverlay* next = overlay->m_pNext;
        overlay->Update();
        overlay = next;
    }
}

void COverlaySet::AlterTo(EOverlayInfoType type, float a, float b, float c, float d, float duration, float delay,
                          unsigned int mode, unsigned int flags)
{
    m_pRoot->AlterTo(type, a, b, c, d, duration, delay, mode, flags);
}
