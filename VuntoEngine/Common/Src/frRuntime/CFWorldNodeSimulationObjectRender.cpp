// A system object shows the generated shapes of its bodies (a system built
// showing its shapes), translucent, over the prop's own art.
#include <cstring>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// Draws the body's generated mesh, which lies in the frame its shape's
// record was given in: the body's pose less its centre of mass there.
void fDrawGeneratedShape(const _TBBody* body)
{
    const _TBRenderGeometry* render = body->renderGeometry;
    if (!render || !bRenderGeometryIsGenerated(render->type) || !render->data || !body->geometry)
        return;
    const auto* mesh = static_cast<const _TBGeneratedMesh*>(render->data);
    TBMatrix object;
    bmQuatToMatrix(object, body->orientation);
    TBVector centre = {body->geometry->centreOfMass[0], body->geometry->centreOfMass[1],
                       body->geometry->centreOfMass[2], 0.0f};
    bmMatMultiplyVector(object, centre);   // the turn alone: w 0
    for (int axis = 0; axis < 3; axis++)
        object[3][axis] = body->position[axis] - centre[axis];
    object[3][3] = 1.0f;
    bdSetObjectMatrix(object);
    bdDrawPrimitive(unsigned(mesh->primitiveType), mesh->vertices, mesh->vertexCount);
}

}   // namespace

void CFWorldNodeSimulationObject::Render_Foreground(TFRoomViewInfo* view)
{
    CFWorldNodeProp::Render_Foreground(view);
    const _TBSimulationSystem* system = fGetSystem();
    if (!system || !(system->flags & BSYSTEMFLAG_RENDERSHAPES))
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetTexture(0, nullptr);
    for (int i = 0; i < system->bodyCount; i++)
        if (system->bodies[i])
            fDrawGeneratedShape(system->bodies[i]);
    const _TBBody* torso = system->torsoBody;
    for (int i = 0; i < system->bodyCount && torso; i++)
        if (system->bodies[i] == torso)
            torso = nullptr;   // drawn among the bodies
    if (torso)
        fDrawGeneratedShape(torso);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
}
