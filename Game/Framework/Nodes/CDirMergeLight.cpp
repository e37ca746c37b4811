/*
 * Bends the world's two named directional lights towards a blend of the sub-lights placed as this
 * node's children. SetUpDirLight asks Blend for a colour and direction at a given position and
 * writes them to the light sources; RestoreDirLight writes the light nodes' own values back. The
 * blend goes to the sources alone, never to the nodes, so the nodes stay the record to restore
 * from and no copy is kept here.
 */
#include "Framework/Nodes/CDirMergeLight.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/ChildRing.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bLight.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr const char* kLights[] = {"Directional 1", "SpecularLight"};
constexpr float kNear = 0.01f;
constexpr float kFullWeight = 0.99f;

}   // namespace

// Looks the light up by name on each call and gives null unless it is directional and has a
// source, so callers can pass over a missing light.
CFWorldNodeLight* CDirMergeLight::DirectionalLight(const char* name)
{
    CFMode_World* world = fSector ? fSector->fWorld : nullptr;
    auto* light = world ? dynamic_cast<CFWorldNodeLight*>(world->FindNode(name, nullptr, 1)) : nullptr;
    return light && light->fLightType == FLIGHTTYPE_DIRECTIONAL && light->fLightSource ? light : nullptr;
}

void CDirMergeLight::Blend(const float* position, int* colour, float* direction)
{
    float dirSum[3] = {}, colourSum[3] = {}, weightSum = 0.0f, largest = 0.0f;
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child)) {
        if (child->fType != FWORLDNODETYPE_REFPOINT || !child->fTransform || !child->fEntityClass ||
            child->fEntityClass->fId != FENTITYCLASSID_DIRMERGESUBLIGHT)
            continue;
        const auto* sub = static_cast<const CECDirMergeSubLight*>(child->fEntityClass);
        float v[3];
        for (int i = 0; i < 3; i++)
            v[i] = child->fTransform->fPosition[i] - position[i];
        const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // Comparing squares rejects children out of range before the square root is taken.
        if (d2 > sub->fOuterRadius * sub->fOuterRadius)
            continue;
        const float d = std::sqrt(d2);
        // Closer than 0.01 the offset is too short to give a direction, so +z is used and the
        // division avoided.
        for (int i = 0; i < 3; i++)
            v[i] = d < kNear ? (i == 2 ? 1.0f : 0.0f) : v[i] / d;
        // An outer radius not above the inner weighs 1 inside it.
        const float band = sub->fOuterRadius - sub->fInnerRadius;
        // The weight falls in a straight line from 1 at the inner radius to 0 at the outer. With
        // radii 2 and 6, a distance of 3 gives 1 - 1/4 = 0.75.
        const float w = d < sub->fInnerRadius || band <= 0.0f ? 1.0f : 1.0f - (d - sub->fInnerRadius) / band;
        for (int i = 0; i < 3; i++) {
            dirSum[i] += v[i] * w;
            colourSum[i] += float(sub->fColour[i]) * w;
        }
        weightSum += w;
        largest = std::fmax(largest, w);
    }
    TBVector forward = {0.0f, 0.0f, 1.0f, 0.0f};
    if (fTransform)
        bmQuatToForwardVector(forward, fTransform->fOrientation);
    // The node's own colour and forward fill what the strongest sub-light leaves: a largest weight
    // of 0.75 gives them 0.25. This also keeps weightSum from being zero when no child is in
    // range.
    if (largest < kFullWeight) {
        const float w = 1.0f - largest;
        const auto* own = fEntityClass && fEntityClass->fId == FENTITYCLASSID_DIRMERGELIGHT
                              ? static_cast<const CECDirMergeLight*>(fEntityClass)
                              : nullptr;
        for (int i = 0; i < 3; i++) {
            dirSum[i] += forward[i] * w;
            colourSum[i] += (own ? float(own->fColour[i]) : 0.0f) * w;
        }
        weightSum += w;
    }
    const float length = std::sqrt(dirSum[0] * dirSum[0] + dirSum[1] * dirSum[1] + dirSum[2] * dirSum[2]);
    for (int i = 0; i < 3; i++) {
        // The weighted average is halved. Red 200 at weight 0.75 with an own red of 100 at 0.25
        // averages 175 and comes out as 87.
        colour[i] = int(colourSum[i] / weightSum) / 2;
        // A direction sum of no length keeps the node's forward.
        direction[i] = length > 0.0f ? dirSum[i] / length : forward[i];
    }
}

void CDirMergeLight::SetUpDirLight(const float* position, int)
{
    int colour[3];
    TBVector direction = {0.0f, 0.0f, 1.0f, 0.0f};
    Blend(position, colour, direction);
    // Both lights get the same colour and direction.
    for (const char* name : kLights) {
        if (CFWorldNodeLight* light = DirectionalLight(name)) {
            baSetLightColour(&light->fLightSource->fLight, colour[0], colour[1], colour[2]);
            baSetDirectionalLight(&light->fLightSource->fLight, direction);
        }
    }
}

// Since the values come from the light nodes themselves, this works without an earlier
// SetUpDirLight and may be repeated.
void CDirMergeLight::RestoreDirLight()
{
    for (const char* name : kLights) {
        CFWorldNodeLight* light = DirectionalLight(name);
        if (!light)
            continue;
        baSetLightColour(&light->fLightSource->fLight, light->fColour[0], light->fColour[1], light->fColour[2]);
        TBVector forward = {0.0f, 0.0f, 1.0f, 0.0f};
        if (light->fTransform)
            bmQuatToForwardVector(forward, light->fTransform->fOrientation);
        baSetDirectionalLight(&light->fLightSource->fLight, forward);
    }
}

CFWorldNode* NodeFactory_CDirMergeLight() { return new ("File", 0, BALLOC_GAME) CDirMergeLight; }
