// The actor resource's frame: animation updates spread by level of detail,
// node and position preparation at most once a frame, and choosing levels.
#include <cmath>
#include <cstring>

#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFTransform.h"

// A level decision stands while the squared distance moves less than this.
constexpr float FACTOR_LEVEL_HYSTERESIS = 50.0f;
// Milliseconds of texture animation per sixtieth of a second.
constexpr float FACTOR_MS_PER_60TH = 16.666f;
// Actors loaded together start their update counters 0 to 4 frames apart.
constexpr int FACTOR_UPDATE_PHASES = 5;

// No root motion: position (0, 0, 0, 1) and the identity rotation.
static void fResetRootMotion(_TBActorInstance* instance)
{
    bmVectorZero(instance->rootTranslation);
    bmQuatCopy(instance->rootRotation, bIdentityQuaternion);
}

// Runs once a frame before the render passes: it advances the animation or skips it, picks the
// level of detail, then prepares the nodes if they are due. The prepared flags cleared here are
// what let PreparePosition and PrepareNodes do their work again.
void CFActorResource::Update(float dt)
{
    if (fActorFlags & (FACTOR_POSITIONDIRTY | FACTOR_POSITIONDIRTYALWAYS))
        fActorFlags &= ~FACTOR_POSITIONPREPARED;
    const uint32_t transformFlags = fTransform ? fTransform->fFlags : 0;
    const bool moving = transformFlags & FTRANSFORM_MOVING;
    const bool rootMotion = moving && (transformFlags & FTRANSFORM_ROOTMOTION);
    auto* motion = rootMotion ? static_cast<CFMovingTransform*>(fTransform) : nullptr;

    // The animation waits until the counter reaches the current level's interval. With an interval
    // of 2 the counter goes 0, 1, 2: two frames are skipped and the third updates. Marking the
    // nodes prepared keeps the render passes from preparing them in a skipped frame.
    if (fFramesSinceUpdate < fLevelIntervals[fCurrentLevel]) {
        fActorFlags |= FACTOR_NODESPREPARED;
    } else {
        if (fActorFlags & (FACTOR_NODESDIRTY | FACTOR_NODESDIRTYALWAYS))
            fActorFlags &= ~FACTOR_NODESPREPARED;
        if (fInstance && (fActorFlags & FACTOR_ANIMATING)) {
            const bool visible = fInstance->visibility != 0;
            if (!visible && (transformFlags & FTRANSFORM_ROOTMOTION))
                bmQuatCopy(fInstance->orientation, fTransform->fOrientation);
            if (!visible && (fActorFlags & FACTOR_SPAREINVISIBLE) && !(fActorFlags & FACTOR_FIRSTPREP))
                fInstance->flags |= BACTORINST_SPAREINVISIBLE;
            else
                fInstance->flags &= ~BACTORINST_SPAREINVISIBLE;
            // The time of the skipped frames is added, so the animation keeps its speed however
            // seldom it is updated. With root motion the displacement and spin are written
            // straight into the moving transform.
            baUpdateNodes(fInstance, dt + fSkippedTime, motion ? motion->fDisplacement : nullptr,
                          motion ? motion->fSpin : nullptr);
        } else if (fInstance && (transformFlags & FTRANSFORM_ROOTMOTION)) {
            fResetRootMotion(fInstance);
        }
        // The motion of the frames skipped is spread over the frames until the next update.
        if (motion && fCurrentLevel > 0)
            bmVectorCDiv(motion->fDisplacement, motion->fDisplacement, float(fCurrentLevel + 1));
    }
    // A moving transform that takes no root motion must not have the animation's root movement
    // left in the instance, so it is cleared even in skipped frames.
    if (fInstance && moving && !rootMotion)
        fResetRootMotion(fInstance);
    if ((fActorFlags & FACTOR_TEXTUREFRAMES) && (fActorFlags & FACTOR_FRAMESBYTIME))
        fTextureFrameTime += fTextureFrameSpeed * FACTOR_MS_PER_60TH * dt;
    if (fInstance && fLevelCount > 1) {
        int level = 0;
        if (fLevelChooser)
            level = fLevelChooser(this, fLevelChooserContext);
        else if (fTransform)
            level = GetLevelOfDetailByDist(fTransform->GetCameraSquaredDist());
        // Level 0 is asked for when there is neither a chooser nor a transform. SetLevelOfDetail
        // may refuse, and then the current level stays.
        if (level != fCurrentLevel)
            SetLevelOfDetail(level);
    }
    if (fActorFlags & FACTOR_POSTUPDATE)
        PostUpdate(dt);
    // These flags are not cleared again in Update, so once a transform has moved, position and
    // nodes count as dirty in later frames too. A teleport sets only the one-time flags, which the
    // preparation clears.
    if (transformFlags & FTRANSFORM_MOVING)
        fActorFlags |= FACTOR_NODESDIRTYALWAYS | FACTOR_POSITIONDIRTYALWAYS;
    if (transformFlags & FTRANSFORM_TELEPORTED)
        fActorFlags |= FACTOR_NODESDIRTY | FACTOR_POSITIONDIRTY;
    if (!fInstance)
        return;
    // The interval is read again because the level may have changed above.
    if (fFramesSinceUpdate >= fLevelIntervals[fCurrentLevel]) {
        // The first preparation is forced here. PrepareNodes then sets the counter to a random
        // phase, which is why this branch must not reset it.
        if (fActorFlags & FACTOR_FIRSTPREP) {
            fActorFlags &= ~FACTOR_NODESPREPARED;
            PrepareNodes();
        } else {
            if (!(fActorFlags & FACTOR_NODESPREPARED))
                PrepareNodes();
            // A counter of 5 already meets any interval up to 5, so such an actor updates again
            // next frame; 0 starts a full wait.
            fFramesSinceUpdate = (fActorFlags & FACTOR_NEVERSKIP) ? 5 : 0;
        }
        fSkippedTime = 0.0f;
    } else {
        fFramesSinceUpdate++;
        fSkippedTime += dt;
    }
}

void CFActorResource::PrepareNodes()
{
    // Set ahead of the early returns, so an unseen actor is not asked again this frame. Its dirty
    // flag stays set, and the nodes are prepared once it is visible and the prepared flag has been
    // cleared.
    fActorFlags |= FACTOR_NODESPREPARED;
    if (!fInstance)
        return;
    const bool first = fActorFlags & FACTOR_FIRSTPREP;
    if (!fInstance->visibility && !first)
        return;
    if (!(fActorFlags & (FACTOR_NODESDIRTY | FACTOR_NODESDIRTYALWAYS)))
        return;
    // The first preparation goes ahead even for an invisible actor and covers all nodes. The flag
    // is taken off again straight after the call, so later ones do not inherit it.
    if (first)
        fInstance->flags |= BACTORINST_ALLNODES;
    bPrepActorInstance_NodeList(fInstance);
    fActorFlags &= ~FACTOR_NODESDIRTY;
    if (first) {
        fInstance->flags &= ~BACTORINST_ALLNODES;
        fActorFlags &= ~FACTOR_FIRSTPREP;
        fFramesSinceUpdate = int8_t(bmRand() % FACTOR_UPDATE_PHASES);
    }
}

// Brings the instance up to date with its transform, then prepares the nodes if that is still due.
// Without a transform the instance's matrix stays as it is.
void CFActorResource::PreparePosition()
{
    if (!(fActorFlags & FACTOR_POSITIONPREPARED) && fTransform) {
        fActorFlags |= FACTOR_POSITIONPREPARED;
        if (fInstance && (fActorFlags & (FACTOR_POSITIONDIRTY | FACTOR_POSITIONDIRTYALWAYS))) {
            bmVectorCopy(fInstance->position, fTransform->fPosition);
            bmVectorCopy(fInstance->scale, fTransform->fScale);
            bmQuatCopy(fInstance->orientation, fTransform->fOrientation);
            fTransform->GetMatrix(fInstance->objectMatrix);
            std::memcpy(fInstance->positionOrientation, fInstance->objectMatrix, sizeof(TBMatrix));
            fActorFlags &= ~FACTOR_POSITIONDIRTY;
            fInstance->flags &= ~BACTORINST_PREPARED;
        }
    }
    if (!(fActorFlags & FACTOR_NODESPREPARED))
        PrepareNodes();
}

int CFActorResource::TestOwnVisibility()
{
    if (!fInstance)
        return 0;
    // Its transform is moved by its owner, not by a node's update: the matrix is taken from it afresh.
    fActorFlags = (fActorFlags | FACTOR_POSITIONDIRTY) & ~FACTOR_POSITIONPREPARED;
    // Must come before the box test, which uses the object matrix written here.
    PreparePosition();
    const float* b = fInstance->actor->bounds;
    fInstance->visibility = uint16_t(bdTestBBVisibility(fInstance->objectMatrix, b[0], b[1], b[2], b[3], b[4], b[5]));
    return fInstance->visibility;
}

// Appends a level after those already added. Only the crc is stored, not the actor itself. A value
// of 30 is kept as 900, while 0.25 stays 0.25.
int CFActorResource::AddLevelOfDetail(const char* actorName, float value)
{
    if (fLevelCount >= FACTOR_MAX_LEVELS) {
        bkPrintf("CFActorResource::AddLevelOfDetail: '%s' refused: %d levels at most\n", actorName,
                 FACTOR_MAX_LEVELS);
        return 0;
    }
    fLevelCrcs[fLevelCount] = bkStringLwrCRC(actorName, 0);
    // Distances are kept squared; values up to 1 are screen sizes.
    fLevelValues[fLevelCount] = value > 1.0f ? value * value : value;
    fLevelCount++;
    return 1;
}

// Returns 1 if the level is now current, including when it already was, and 0 if it was refused
// and nothing changed.
int CFActorResource::SetLevelOfDetail(int level)
{
    if (level < 0 || level >= fLevelCount || !fLevelActors[level])
        return 0;
    if (level == fCurrentLevel)
        return 1;
    // Only an actor of the same node layout can take the instance's nodes over.
    if (!fInstance || !fLevelActors[0] || fLevelActors[level]->nodeCount != fLevelActors[0]->nodeCount) {
        bkPrintf("CFActorResource::SetLevelOfDetail: level %d refused: %s\n", level,
                 fInstance ? "its actor's nodes differ from level 0's" : "no instance");
        return 0;
    }
    baRetargetActorMesh(fLevelActors[level], fInstance);
    if (fInstance->actor != fLevelActors[level])
        return 0;   // the actor layer found the nodes' shapes different, and said so
    fActorFlags |= FACTOR_NODESDIRTY | FACTOR_POSITIONDIRTY;
    const int old = fCurrentLevel;
    // The callback runs before fCurrentLevel changes, so code that reads the current level inside
    // it still sees the old one.
    if (fLevelCallback)
        fLevelCallback(this, level, old, fLevelCallbackContext);
    fCurrentLevel = int8_t(level);
    RefreshRenderPassFlags();
    return 1;
}

int CFActorResource::GetLevelOfDetailByDist(float squaredDistance)
{
    if (std::fabs(fLastLevelDistance - squaredDistance) < FACTOR_LEVEL_HYSTERESIS)
        return fCurrentLevel;
    // Stored only when a decision is made, so slow movement adds up until it passes the threshold
    // instead of being lost frame by frame.
    fLastLevelDistance = squaredDistance;
    // Searched from the last level down, so the highest level that matches wins. With levels 1 and
    // 2 at squared distances 900 and 3600, 2500 fails level 2 and gives level 1.
    for (int level = fLevelCount - 1; level >= 1; level--) {
        const float value = fLevelValues[level];
        if (value < 1.0f) {
            // The share of the screen the actor's radius covers; none at the camera itself.
            if (!fInstance || !(squaredDistance > 0.0f))
                continue;
            // With radius 1, distance 10 and a half-angle sine of 0.5 the size is 1 / (10 * 0.5) =
            // 0.2, which selects a level whose value is 0.25.
            const float size =
                fInstance->actor->radius / (std::sqrt(squaredDistance) * std::sin(bViewInfo.fovX * 0.5f));
            if (size < value)
                return level;
        } else if (squaredDistance > value) {
            return level;
        }
    }
    return 0;
}

// Replaces the actor of one level. The level count is not raised, so SetLevelOfDetail still
// refuses a level at or beyond it.
void CFActorResource::SetMesh(unsigned int actorCrc, int level)
{
    if (level < 0 || level >= FACTOR_MAX_LEVELS)
        return;
    fLevelCrcs[level] = actorCrc;
    if (!fIsRegistered())
        return;
    // The current level's actor is in use by the instance, so it takes a reload; for another
    // level, finding the new actor is enough.
    if (level == fCurrentLevel) {
        Reload();
        return;
    }
    const CFPackage* package = GetPackageHandle();
    if (package && package->fState == FPACKAGESTATE_LOADED && package->fPackageIndex)
        fLevelActors[level] = bkFindActorByCRC(actorCrc, package->fPackageIndex->packageId, BRESOURCEGROUP_DEFAULT,
                                               BFINDRESOURCE_THISPACKAGE);
}
