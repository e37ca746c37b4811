// Placeholder camera manager: its camera context.
#include "Cameras/CCameraManagerPlaceholder.h"

#include "feCore/CFCameraContext.h"
#include "feCore/CFModeStack.h"

CCameraManager::CCameraManager() : CManagerBase(MANAGERTYPE_CAMERA)
{
    m_pCameraContext = static_cast<CFCameraContext*>(feCreateClass("CFCameraContext"));
}

CCameraManager::~CCameraManager()
{
    // The root mode goes before the worlds beneath it when the stack is
    // flushed: a world still looking through the context lets go of it here.
    if (feModeStack)
        for (int i = 0; i < feModeStack->fModeCount; i++)
            if (feModeStack->fModes[i]->fCameraContext == m_pCameraContext)
                feModeStack->fModes[i]->SetCameraContext(nullptr);
    delete m_pCameraContext;
}
