// A dot spline: a designer curve that lays dots along itself at an even
// spacing when the level loads, into the dot managers of the rooms it passes
// through (it follows portals between rooms as it walks).
//
// The first fix-up pass only counts the dots and announces them, so that the
// level's shared dot array can be sized; the last pass lays them. Spacing
// mode 1 spreads the dots evenly over the whole spline, mode 2 evenly over
// each segment, and any other mode steps 200 units, carrying the remainder
// from one segment into the next. A spline that belongs to a dot-chain
// machine is a chain the hero can ride: it keeps its dots' records in order.
#pragma once
#include <cstdint>

#include "Props/CMunDotManager.h"
#include "Props/CWorldNodeSpline.h"

class CECMunDotSpline;
class CPropMunChainMachine;

class CMunDotSpline : public CWorldNodeSpline {
public:
    CMunDotSpline();
    ~CMunDotSpline() override;

    // The spline's fix-up, then the dots counted (first pass) or laid (last pass).
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Frees the chain's dot array at the first pass.
    void PreShutdown(int pass) override;
    // Switches every dot of the spline off.
    void Deactivate();

    int32_t m_dotCount = 0;
    CPropMunChainMachine* m_pMachine = nullptr;
    CMunDotManager::SMunDot** m_pDots = nullptr;
    int32_t m_firstDotId = -1;
    int32_t m_chainLeft = 0;   // set by the hero leaving the chain; read and cleared by the machine
    int32_t m_spent = 0;       // set at the same moment, never cleared: the dots no longer count
    float m_pickupRadius = 100.0f;
    float m_pickupRadiusSquared = 10000.0f;

private:
    CECMunDotSpline* Class() const;
    // Walks the spline, counting its dots (and laying them on the last pass).
    void LayDots(bool lay);
    // Fills the chain's records in order, following the dots from room to room.
    void FindChainDots();
};
