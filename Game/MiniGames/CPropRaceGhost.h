// A race ghost: a character that runs round a spline of its own at its
// class's speed, looking a tenth of its speed ahead and steering softly
// toward that point, tinted by its colour index through the maze ghosts'
// colour texture and carrying two attached props (the first shown, the
// second hidden). A racer with power eats it: it is hidden and disabled for
// the rest of the level.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropCharacter.h"

class CFWorldNodeProp;
class CWorldNodeSpline;
struct _TBResourceInfo;

extern float s_raceGhostSnapBackDist;

class CPropRaceGhost : public CPropCharacter {
public:
    // Drawn in the foreground pass, with render state 4 of its block set.
    CPropRaceGhost();
    // An animation-tree actor of 11 slots.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // Every pass but the first: spline, speed, flags and attachments from the class.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Initialised once, then the run round its spline.
    void Update() override;

    // The colour, the breathing default, the alpha and the attachments on the ghost.
    void Initialise();
    // Hidden and disabled.
    void GetEaten();

    // The texture frame of each colour index 0 to 5.
    static const int32_t ms_textureFrames[6];
    // The frame of a colour index; indices outside 0 to 5 read as 0.
    static int32_t TextureFrame(uint32_t colour) { return ms_textureFrames[colour < 6 ? colour : 0]; }

    CFWorldNodeProp* m_pAttachments[2] = {};
    CFWorldNode* m_pSecondNode = nullptr;
    CWorldNodeSpline* m_pSpline = nullptr;
    float m_speed = 0.0f;
    float m_velocityBlend = 0.015f;
    float m_lerpFactor = 0.9f;
    _TBResourceInfo* m_pColourTexture = nullptr;
    int32_t m_initialised = 0;
};
