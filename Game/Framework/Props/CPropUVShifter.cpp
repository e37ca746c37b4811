/*
 * Advances two scroll offsets and an angle by the entity class's speeds on each update and turns
 * them into one texture matrix. Both draw passes load that matrix into stage 0 around the base
 * draw, so they show the result of the latest Update.
 */
#include "Framework/Props/CPropUVShifter.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/PropScroll.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"

CPropUVShifter::~CPropUVShifter() = default;

void CPropUVShifter::PostLoadFixup(CFMode_World* world, int pass) { CFWorldNodeAdvanced::PostLoadFixup(world, pass); }

void CPropUVShifter::Update()
{
    CFWorldNodeProp::Update();
    const auto* shifterClass = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_UVSHIFTER)
                                   ? static_cast<const CECUVShifter*>(fEntityClass)
                                   : nullptr;
    if (shifterClass) {
        const float dt = CFSystem::deltaTSeconds;
        // With m_u at 0.98, a speed of 0.5 and dt 0.1, the sum 1.03 becomes 0.03.
        m_u = WrapScrollOnce(m_u + shifterClass->fUSpeed * dt);
        m_v = WrapScrollOnce(m_v + shifterClass->fVSpeed * dt);
        m_angle += BM_TWOPI * shifterClass->fRotationSpeed * dt;
    }
    bmMatYZXRotation(m_textureMatrix, 0.0f, 0.0f, m_angle);
    // Row 3 is filled after the rotation, so the offsets do not depend on what that call left
    // there.
    m_textureMatrix[3][0] = m_u;
    m_textureMatrix[3][1] = m_v;
    m_textureMatrix[3][2] = 0.0f;
    m_textureMatrix[3][3] = 1.0f;
}

void CPropUVShifter::Render_Midground(TFRoomViewInfo* view)
{
    bdEnableTextureMatrix(0, BTEXTUREMATRIX_TEXCOORD);
    bdSetTextureMatrix(0, m_textureMatrix, nullptr);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    CPropBase::Render_Midground(view);
    bdDisableTextureMatrix(0);
}

void CPropUVShifter::Render_Foreground(TFRoomViewInfo* view)
{
    bdEnableTextureMatrix(0, BTEXTUREMATRIX_TEXCOORD);
    bdSetTextureMatrix(0, m_textureMatrix, nullptr);
    CPropBase::Render_Foreground(view);
    bdDisableTextureMatrix(0);
}

// With a 1, WriteNodeRecord in CLoadSave.cpp keeps the record and adds the node's flags; a 0 would
// drop it.
int CPropUVShifter::SaveNode(char**) { return 1; }

CFWorldNode* NodeFactory_CPropUVShifter() { return new ("File", 0, BALLOC_GAME) CPropUVShifter; }
