// Solid oriented boxes: six untextured faces of one colour.
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

void bdDrawBox(const float* position, const float* orientation, const float* min, const float* max, int red, int green,
               int blue, int alpha)
{
    TBMatrix m;
    bmQuatToMatrix(m, orientation);
    m[3][0] = position[0];
    m[3][1] = position[1];
    m[3][2] = position[2];

    // Corners 0 to 3 on the max-y face, 4 to 7 on the min-y face, each face
    // as (min x, min z), (max x, min z), (max x, max z), (min x, max z).
    TBVector corners[8];
    for (int i = 0; i < 8; ++i) {
        const bool maxX = (i & 3) == 1 || (i & 3) == 2;
        const bool maxZ = (i & 3) >= 2;
        corners[i][0] = maxX ? max[0] : min[0];
        corners[i][1] = i < 4 ? max[1] : min[1];
        corners[i][2] = maxZ ? max[2] : min[2];
        corners[i][3] = 1.0f;
        bmMatMultiplyVector(m, corners[i]);
    }

    // Each face as a strip that runs clockwise on the screen seen from outside
    // the box (the view has x right, y up and z away from the eye), so that
    // culling back faces keeps the near side.
    static const int faces[6][4] = {{1, 0, 2, 3}, {6, 7, 5, 4}, {3, 0, 7, 4}, {1, 2, 5, 6}, {0, 1, 4, 5}, {2, 3, 6, 7}};
    static const float normals[6][3] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    bdSetTexture(0, nullptr);
    for (int f = 0; f < 6; ++f) {
        _TBPrimVertex strip[4];
        for (int k = 0; k < 4; ++k) {
            const float* c = corners[faces[f][k]];
            strip[k] = _TBPrimVertex{{c[0], c[1], c[2]},
                                     {normals[f][0], normals[f][1], normals[f][2]},
                                     {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)},
                                     0.0f,
                                     0.0f};
        }
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);
    }
}
