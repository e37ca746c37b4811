// The electricity effect: a bolt between two transforms, by default those
// of the two nodes its class names (its own where the class names none).
// Each update lays the bolt's points on the straight line between the ends,
// bends the inner ones by travelling sine waves and shakes them by a random
// jitter, and gives each a width running from the start width through the
// middle width to the end width; the bolt is drawn as one camera-facing
// strip. The effect holds a counted reference to both end transforms, so
// an end node deleted first leaves the bolt where the end last was.
//
// Settings come from the effect's current class, a CECDefaultSingleElectricityEffect.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

class CECDefaultSingleElectricityEffect;
class CFTransform;

class CFWorldNodeElectricityEffect : public CFWorldNodeEffect {
public:
    // Updated and drawn in the foreground pass; culled by its bounds.
    CFWorldNodeElectricityEffect();
    // Releases both end transforms and frees the bolt.
    ~CFWorldNodeElectricityEffect() override;
    // The effect's fix-up; on pass 0 the ends and the bolt's points.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Lays out the bolt's points and widths, then the effect's update.
    void Update() override;
    // The box about both ends in the node's space; 1.
    int CalculateBounds() override;
    // The bolt as one strip facing the camera.
    void Render_Foreground(TFRoomViewInfo* view) override;

    float* fBoltData = nullptr;   // the points (4 floats each), then the widths
    CFTransform* fStartTransform = nullptr;
    CFTransform* fEndTransform = nullptr;
    float* fWidths = nullptr;     // inside the bolt data
    int32_t fPointCount = 0;      // the points the bolt data holds

private:
    // The current class when it is an electricity class; null otherwise.
    const CECDefaultSingleElectricityEffect* fClass() const;
    // The points drawn: the class's count within the bolt data; 0 below 2.
    int fPointsInUse() const;
};
