// The script actions and conditions on platforms: pausing, starting,
// turning round and re-routing the spline and axis-aligned platforms,
// setting the spline platforms' runs anew, pausing, resuming, re-axing and reversing the rotating platform, enabling
// the rev-roll platforms, and asking where they are.
//
// Each handler works on the kinds of platform its operation belongs to,
// found by the node's class; a platform of any other kind, or a reference
// that did not resolve, does nothing (an action) or answers false (a
// condition).
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropAxisAlignedPlatform.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "Props/CPropRevRollRotatingPlatform.h"
#include "Props/CPropRotatingPlatform.h"
#include "Props/CPropSplinePlatform.h"
#include "Props/CWorldNodeSpline.h"

void PausePlatform(CFPausePlatform* parms)
{
    if (auto* spline = ScriptNode<CPropSplinePlatform>(parms->fPlatform))
        spline->PausePlatform(parms->fKnots, parms->fPauseTime);
    else if (auto* rotating = ScriptNode<CPropRotatingPlatform>(parms->fPlatform))
        rotating->PausePlatform(parms->fPauseTime);   // it pauses for its own pause time
}

void StartPlatform(CFStartPlatform* parms)
{
    if (auto* spline = ScriptNode<CPropSplinePlatform>(parms->fPlatform))
        spline->StartPlatform();
    else if (auto* axis = ScriptNode<CPropAxisAlignedPlatform>(parms->fPlatform))
        axis->StartPlatform();
}

void ChangePlatformDirection(CFChangePlatformDirection* parms)
{
    if (auto* spline = ScriptNode<CPropSplinePlatform>(parms->fPlatform))
        spline->ChangeDirection();
    else if (auto* axis = ScriptNode<CPropAxisAlignedPlatform>(parms->fPlatform))
        axis->ChangeDirection();
}

void SetMovingPlatform(CFSetMovingPlatform* parms)
{
    // The settings wait for the end of the run the platform names.
    if (auto* platform = ScriptNode<CPropSplinePlatform>(parms->fPlatform))
        platform->SetMovingPlatform(parms->fPingPong, parms->fRepeat, parms->fOrient, parms->fRunTime,
                                    parms->fAcceleration, parms->fDeceleration, parms->fTurnSpeed, parms->fTurnBack,
                                    EPSEMovingPlatformChangeInfoTimes(parms->fWhen));
}

void PlatformSetNewSpline(CFPlatformSetNewSpline* parms)
{
    auto* spline = ScriptNode<CWorldNodeSpline>(parms->fSpline);
    if (!spline)
        return;
    if (auto* platform = ScriptNode<CPropSplinePlatform>(parms->fPlatform))
        platform->ChangeSpline(spline);   // taken at its next knot
    else if (auto* revRoll = ScriptNode<CPropRevRollPlatform>(parms->fPlatform))
        revRoll->ChangeSpline(spline);    // taken at once, only at either end
}

void ResumeRotatingPlatform(CFResumeRotatingPlatform* parms)
{
    if (auto* rotating = ScriptNode<CPropRotatingPlatform>(parms->fPlatform))
        rotating->ResumeRotatingPlatform();
    else if (auto* advanced = ScriptNode<CPropAdvancedMovingPlatform>(parms->fPlatform))
        advanced->ResumeRotation(EPSERotationAxes(parms->fAxis));
}

void SetRotatingPlatformAxis(CFSetRotatingPlatformAxis* parms)
{
    if (auto* rotating = ScriptNode<CPropRotatingPlatform>(parms->fPlatform))
        rotating->SetRotationAxis(EPSEAxes(parms->fAxis));
}

void ChangeRotatingPlatformRotDirection(CFChangeRotatingPlatformRotDirection* parms)
{
    if (auto* rotating = ScriptNode<CPropRotatingPlatform>(parms->fPlatform))
        rotating->ChangeDirection(parms->fSpeed);
}

void RevRollPlatformSetEnabled(CFRevRollPlatformSetEnabled* parms)
{
    if (auto* revRoll = ScriptNode<CPropRevRollPlatform>(parms->fPlatform))
        revRoll->SetPlatformEnabled(parms->fEnable);
    else if (auto* rotating = ScriptNode<CPropRevRollRotatingPlatform>(parms->fPlatform))
        rotating->m_enabled = parms->fEnable;   // the flag alone: no sound, the body as it is
}

unsigned int IsPlatformPausedAtKnot(CFIsPlatformPausedAtKnot* parms)
{
    const auto* platform = ScriptNode<CPropSplinePlatform>(parms->fPlatform);
    return platform && platform->IsPlatformPausedAtKnot(int(parms->fKnotIndex)) ? 1 : 0;
}

unsigned int IsPlatformOnSpline(CFIsPlatformOnSpline* parms)
{
    const auto* platform = ScriptNode<CPropSplinePlatform>(parms->fPlatform);
    const auto* spline = ScriptNode<CWorldNodeSpline>(parms->fSpline);
    return platform && spline && platform->m_pSpline == spline ? 1 : 0;
}

unsigned int IsRotatingPlatformPaused(CFIsRotatingPlatformPaused* parms)
{
    const auto* rotating = ScriptNode<CPropRotatingPlatform>(parms->fPlatform);
    return rotating && (rotating->m_state == ROTATING_PAUSING || rotating->m_state == ROTATING_PAUSED_BY_SCRIPT) ? 1
                                                                                                                : 0;
}

unsigned int IsRevRollPlatformAtKnot(CFIsRevRollPlatformAtKnot* parms)
{
    const auto* revRoll = ScriptNode<CPropRevRollPlatform>(parms->fPlatform);
    return revRoll && revRoll->IsPlatformAtKnot(int(parms->fKnotIndex)) ? 1 : 0;
}

unsigned int IsRevRollPlatformAtEnd(CFIsRevRollPlatformAtEnd* parms)
{
    const auto end = EPSEMovingPlatformChangeInfoTimes(parms->fEnd);
    if (const auto* revRoll = ScriptNode<CPropRevRollPlatform>(parms->fPlatform))
        return revRoll->IsPlatformAtEnd(end) ? 1 : 0;
    const auto* rotating = ScriptNode<CPropRevRollRotatingPlatform>(parms->fPlatform);
    return rotating && rotating->IsPlatformAtEnd(end) ? 1 : 0;
}

unsigned int IsRevPlateSpinning(CFIsRevPlateSpinning* parms)
{
    const auto* plate = ScriptNode<CPropRevRollPlate>(parms->fRevPlate);
    return plate && plate->m_driven ? 1 : 0;
}
