// Lights one character from the point lights placed around it. Before the
// character is drawn, its sub-light children near the character are blended,
// with the node's own default light, into one direction and colour that
// replace the level's main directional light "Directional 1" and its
// "SpecularLight"; afterwards both lights are put back.
#pragma once

#include "Framework/Nodes/CRefPoint.h"

class CFWorldNodeLight;

class CDirMergeLight : public CRefPoint {
public:
    // The two lights take the blend of the sub-lights in reach of the position and the default light;
    // the integer is not read.
    void SetUpDirLight(const float* position, int);
    // The two lights take their own colours and directions again.
    void RestoreDirLight();

    // The blend SetUpDirLight hands the lights: the halved colour and the unit direction.
    void Blend(const float* position, int* colour, float* direction);

private:
    // The directional light of the name in the node's world, else null.
    CFWorldNodeLight* DirectionalLight(const char* name);
};
