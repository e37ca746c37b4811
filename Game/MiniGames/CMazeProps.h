// The small props of the 3D maze's grid: the speed strips laid on dash-strip
// tiles, the power pills laid on pill tiles, and the maze's walls and floor.
#pragma once
#include "Framework/Props/CPropObjectBase.h"
#include "Props/CPropPowerPellet.h"
#include "bDisplay/bRenderState.h"

class CFWorldSector;
class CPropCharacter;

// A speed strip: no behaviour of its own; the maze hero dashes across it once.
class CPropMazeDashStrip : public CPropObjectBase {
public:
    // A copy of the template in the sector ("CopyOf%s"), enabled and shown as asked; null when none is made.
    static CPropMazeDashStrip* Replicate(CFWorldNode* stripTemplate, CFWorldSector* sector, int enable);
    // Turned to the yaw and put (both transforms) at the position, teleported.
    void PlaceOnTile(const float* position, float yaw);
};

// The maze's power pill: a power pellet with half the glow that only the maze hero takes.
class CPropMazeClassicPowerPellet : public CPropPowerPellet {
public:
    CPropMazeClassicPowerPellet();
    // The collectible update; an idle pill tries the current maze hero.
    void Update() override;
    // The pellet's own collection, the maze's EatPowerPill, and the pill back home, gone.
    void Collected(int reason) override;
    // Taken (1) when the character is within 2400 squared horizontally and neither respawning nor dead.
    int AttemptPickUp(CPropCharacter* character);
    // A copy of the template in the sector at the position, enabled as asked; null when none is made.
    static CPropMazeClassicPowerPellet* Replicate(CFWorldNode* pillTemplate, CFWorldSector* sector, float* position,
                                                  int enable);
};

// The maze's walls and floor, drawn with the maze render states.
class CPropMazeMesh : public CPropObjectBase {
public:
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The two blocks; once, before the first draw.
    static void InitRenderStateBlocks();

    static TBRenderStateBlock ms_RenderStateBlock_MazeMesh;
    static TBRenderStateBlock ms_RenderStateBlock_MazeMeshOverlay;

private:
    // The block by the class's overlay flag, the environment matrix; true when the ghost object drew instead.
    bool BeginDraw(TFRoomViewInfo* view);
};
