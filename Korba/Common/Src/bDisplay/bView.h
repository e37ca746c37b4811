// The view: camera position and rotation, fields of view, clip planes,
// viewport and clip rectangle, the object matrix, the three projection modes
// and the matrices derived from them; visibility tests and projection of
// points to and from the screen.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"

enum EBViewportRotationOrder : int {
    BVIEWPORT_ZYX = 0,
    BVIEWPORT_YZX = 1,
    BVIEWPORT_ZXY = 2,
    BVIEWPORT_XZY = 3,
    BVIEWPORT_YXZ = 4,
    BVIEWPORT_XYZ = 5,
};

enum EBScreenToWorldMethod : int {
    BSCREENTOWORLD_VIEWZ = 0,
    BSCREENTOWORLD_SCALEDFROMNEAR = 1,
    BSCREENTOWORLD_DISTANCE = 2,
};

enum : uint32_t {
    BDPROJECTION_ORTHO = 0,
    BDPROJECTION_PERSPECTIVE = 1,
    BDPROJECTION_SPRITE = 2,
};

// Box-test results.
enum : int { BDBOX_OUTSIDE = 0, BDBOX_INSIDE = 1, BDBOX_PARTIAL = 2 };

constexpr int BDPROJECTION_STACK = 15;

struct _TBViewInfo {
    TBVector position;
    TBMatrix rotation;
    float nearZ, farZ;
    float fovX, fovY;
    float sinHalfFovX, sinHalfFovY, cosHalfFovX, cosHalfFovY, invTanHalfFovX, invTanHalfFovY;
    float viewportWidth, viewportHeight, viewportHalfWidth, viewportHalfHeight;
    float viewportCentreX, viewportCentreY, viewportLeft, viewportTop;
    TBMatrix objectMatrix;
    TBMatrix viewMatrix;
    TBMatrix viewProjection;
    TBMatrix objectToView;
    TBMatrix objectToClip;
    TBMatrix objectToScreen;
    TBMatrix screenMatrix;   // the device range to the display's pixels, as the hardware viewport
    float aspectWidth, aspectHeight, aspectRatio;
    uint32_t projectionMode;
    float zBias;
    float viewportRatioX, viewportRatioY, screenRatioX, screenRatioY;
    int32_t objectIsIdentity;
    int32_t totalDirty;
    float zoom;
    float zoomCentreX, zoomCentreY;
    int32_t objectToScreenValid;
    int32_t viewProjectionValid;
    TBMatrix totalMatrix;
    TBMatrix environmentMatrix;
    float hardwarePosition[3][4];
    float hardwareNormal[3][4];
};
extern _TBViewInfo bViewInfo;

// The projection matrices: orthographic, perspective and (in the hardware's
// layout) sprite; projectionMatrix points at the first or second.
extern TBMatrix bOrthoMatrix;
extern TBMatrix bPerspMatrix;
extern float bSpriteMatrix[4][4];
extern float (*projectionMatrix)[4];

// ---------------------------------------------------------- view and camera
void bdSetViewPosition(float x, float y, float z);
void bdSetViewOrientation(float a, float b, float c, EBViewportRotationOrder order);
void bdSetViewMatrix(const float m[4][4]);
void bdSetViewIdentity();
void bdSetViewLookAt(const float* position, const float* target, float roll);
void bdSetFOV(float horizontal, float vertical);
float bdCalcVerticalFOV(float horizontal, float aspectWidth, float aspectHeight);
void bdSetAspectRatio(int width, int height);
void bdSetViewClipPlanes(float nearZ, float farZ);
void bdSetupView();
// The view defaults of the display start-up, and an empty projection stack.
void bInitView();
void bResetProjectionStack();

// ---------------------------------------------------------------- viewport
void bdSetViewport(int x, int y, int w, int h);
void bdSetClipRectangle(int x, int y, int w, int h);
void bApplyViewZoom(int& x, int& y, int& w, int& h);

// -------------------------------------------------------------- projection
void bdSetProjectionMode(unsigned int mode, int force);
void bdPushProjectionMode(unsigned int mode);
void bdPopProjectionMode();
void bdSetZBias(float bias);
void bCalcOrthoProjectionMatrix();
void bCalcPerspProjectionMatrix();
void bCalcSpriteProjectionMatrix();

// ----------------------------------------------------------- object matrix
void bdSetObjectMatrix(const float m[4][4]);
void bdSetIdentityObjectMatrix();
void bdGetObjectMatrix(float m[4][4]);
void bCalcTotalMatrix();
// The view matrix times the projection, kept until the view changes.
const float (*bViewProjectionMatrix())[4];
void bUpdateObjectToScreen();
// Recomputes object-to-view and object-to-clip and clears both valid flags.
void bUpdateObjectToClip();

// ------------------------------------------------ points and visibility
void bdProjectVertices(float* out, const float* in, int count);
void bdProjectClipVertices(float* out, const float* in, int count, int* andCodes, int* orCodes);
void bdXFormWorldToView(float* out, const float* in, int count);
float bdWorldToScreenSizeXY(const float* point, float sizeX, float sizeY, float* outX, float* outY);
float bdWorldToScreenSizeX(const float* point, float size, float* outX);
void bdScreenToWorldPoint(float x, float y, float* out);
void bdScreenToWorldPointOffset(float x, float y, float distance, float* out, EBScreenToWorldMethod method);
int bdTestSphereVisibility(float* centre, float radius);
int bdTestBBVisibility(const float m[4][4], float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
int bdTestBBVisibility(const float m[4][4], const float* min, const float* max);

// The view follows the current actor camera: 1, or 0 without one.
int bUpdateViewFromCamera();
// The lights follow the view.
void bUpdateAllLights();
