// The node factories of the game's camera nodes and camera splines.
#include "Cameras/CCameraSpline.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Framework/Main/GameNodeFactories.h"
#include "bKernel/heap/bHeap.h"

// Makes one camera spline, camera node or focus reference for each call, allocated from the game
// heap and handed back as a plain CFWorldNode pointer that nothing here keeps. Only the class's
// constructor has run by then: a camera node gets its camera, field of view and placement later,
// when it is parsed and fixed up.
CFWorldNode* NodeFactory_CCameraTargetSpline() { return new ("File", 0, BALLOC_GAME) CCameraTargetSpline; }

CFWorldNode* NodeFactory_CCameraPositionSpline() { return new ("File", 0, BALLOC_GAME) CCameraPositionSpline; }

CFWorldNode* NodeFactory_CWorldNodeSplineCamera() { return new ("File", 0, BALLOC_GAME) CWorldNodeSplineCamera; }

CFWorldNode* NodeFactory_CWorldNodeFixedCamera() { return new ("File", 0, BALLOC_GAME) CWorldNodeFixedCamera; }

CFWorldNode* NodeFactory_CWorldNodeSlideCamera() { return new ("File", 0, BALLOC_GAME) CWorldNodeSlideCamera; }

// Making this node already has an effect: its constructor sets the camera manager's focus height
// to 0.
CFWorldNode* NodeFactory_CCameraFocusRef() { return new ("File", 0, BALLOC_GAME) CCameraFocusRef; }

CFWorldNode* NodeFactory_CCutsceneCamera() { return new ("File", 0, BALLOC_GAME) CCutsceneCamera; }

CFWorldNode* NodeFactory_CConversationCamera() { return new ("File", 0, BALLOC_GAME) CConversationCamera; }

CFWorldNode* NodeFactory_CCinematicCamera() { return new ("File", 0, BALLOC_GAME) CCinematicCamera; }

CFWorldNode* NodeFactory_CWorldNodeIntroCamera() { return new ("File", 0, BALLOC_GAME) CWorldNodeIntroCamera; }
