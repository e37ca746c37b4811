// A ghost's eyes (entity class 302): two eye whites and two pupils, copied
// from template nodes named by the class into the current world's global
// sector, and fixed to the ghost's actor nodes the class names. The eyes
// look left or right for Dorran or Moxa, and follow their ghost through
// portals. Without a ghost attached every operation on it does nothing.
#pragma once
#include <cstdint>

#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Nodes/CRefPoint.h"

class CPropAttachment;
class CPropCharacter;

class CGhostAttachmentManager : public CRefPoint {
public:
    // Polled for its update (following the ghost).
    CGhostAttachmentManager();

    // On the first pass, takes the class's CRCs and copies the four templates found.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Each part left in another sector or room than its ghost is brought back to it, pupils first.
    void Update() override;
    // On the first pass, parts still worn come back: their actors go with this world.
    void PreShutdown(int pass) override;

    // Fixes the parts, enabled, shown and drawn translucent, to the ghost's actor nodes (nothing for null).
    void Attach(CPropCharacter* character);
    // The parts stop following, come back beside the manager and the ghost is forgotten.
    void Detach();
    // The four parts' meshes (see EGhostEyesShapes); another value only is kept.
    void SetEyeShapes(int eyes);
    // Hides or shows every part.
    void SetAllAttachmentsVisible(int visible);

    CPropAttachment* m_pParts[GHOSTPART_COUNT] = {};
    CPropCharacter* m_pCharacter = nullptr;
    uint32_t m_templateCrcs[GHOSTPART_COUNT] = {};
    uint32_t m_attachNodeCrcs[GHOSTPART_COUNT] = {};
    int32_t m_eyeShape = GHOSTEYES_DORRAN_LEFT;
};
