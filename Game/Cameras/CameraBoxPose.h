// The pose of a "camerabox" node: the intro and cutscene cameras look
// through the camera box that a scene object's animation moves.
#pragma once

class CCamera;
class CSimpleAnimObject;

// Puts the camera at the object's "camerabox" node, in orientation mode in
// its reset, current and wanted states, turned half round about y when
// turnAround is set, then prepares the actor for the next frame; the actor
// poses its nodes from then on though the object is hidden. False, and the
// camera keeps its pose, without an actor instance or that node.
bool ApplyCameraBoxPose(CCamera* camera, CSimpleAnimObject* object, bool turnAround);
