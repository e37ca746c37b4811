#include "Props/CMunDotSpline.h"

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CPropMunChainMachine.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr float kFixedStep = 200.0f;
// Steps summed along a segment may pass its end by a rounding error; a dot
// that close to the end still belongs to the segment.
constexpr float kEndTolerance = 1e-5f;
// The most dots one spline lays (a line of them some eight hundred thousand
// units long at the usual spacing): a walk in tiny steps along long segments
// ends there.
constexpr int kMaxDots = 4096;

CMunDotManager* DotsOf(CFWorldNodeRoom* room)
{
    auto* game = dynamic_cast<CRoom*>(room);
    return game ? game->m_pDotManager : nullptr;
}

// The step of an even spacing over the length: n = length / 200 rounded, length / n (the whole length for n 0).
float EvenStep(float length)
{
    const int n = int(length / kFixedStep + 0.5f);
    return n > 0 ? length / float(n) : length;
}

}   // namespace

CMunDotSpline::CMunDotSpline() = default;

CMunDotSpline::~CMunDotSpline() { delete[] m_pDots; }

CECMunDotSpline* CMunDotSpline::Class() const
{
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_MUNDOTSPLINE)
               ? static_cast<CECMunDotSpline*>(fEntityClass)
               : nullptr;
}

void CMunDotSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CWorldNodeSpline::PostLoadFixup(world, pass);
    if (segmentCount <= 0 || !segments)
        return;
    CECMunDotSpline* ec = Class();
    m_dotCount = 0;
    m_pickupRadius = (ec ? ec->fPickupRadius : 1.0f) * 100.0f;
    m_pickupRadiusSquared = m_pickupRadius * m_pickupRadius;
    const bool last = pass == 1;
    LayDots(last);
    if (!last) {
        CMunDotManager::RegisterDotCountFromSpline(m_dotCount);
        if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCollectiblesManager) {
            CCollectiblesManager* collectibles = game->m_pCollectiblesManager;
            collectibles->SetNoOfCollectibles(COLLECTIBLETYPE_DOT,
                                              m_dotCount + collectibles->m_totals[COLLECTIBLETYPE_DOT]);
        }
        return;
    }
    if (!m_pMachine)
        return;
    if (m_pMachine->m_state == MUNCHAIN_WAITING)
        Deactivate();
    FindChainDots();
}

void CMunDotSpline::LayDots(bool lay)
{
    CECMunDotSpline* ec = Class();
    const int mode = ec ? ec->fSpacingMode : 0;
    // A chain's dots stay where they are laid, for the machine slides them
    // along it. The class is left as it is: splines that share it (the
    // level's other lines of dots) still drop theirs onto the ground.
    const int snap = m_pMachine ? 0 : ec ? ec->fSnapToGround : 1;
    // A spline of no length lays nothing.
    if (mode == 1 && !(length > 0.0f))
        return;
    float step = mode == 1 ? EvenStep(length) : kFixedStep;
    CFWorldNodeRoom* room = fRoom;
    float previous[4] = {};
    bool havePrevious = false;
    bool newSegment = true;
    int u = 0;
    float d = 0.0f;
    int walked = 0;   // the points the walk has reached, laid or not
    while (u < segmentCount) {
        float segment = segments[u].segmentLength;
        if (mode == 2 && newSegment) {
            step = EvenStep(segment);
            if (u > 0)
                d = step;
        }
        newSegment = false;
        // A segment of no length lays no dot: the walk moves on.
        if (!(segment > 0.0f)) {
            u++;
            d = 0.0f;
            newSegment = true;
            continue;
        }
        float point[4];
        GetPointOnCurve(float(u) + d / segment, point, 1);
        point[3] = 1.0f;
        if (lay && havePrevious)
            if (CFWorldNodeRoom* beyond = room ? room->TestPortals(previous, point, nullptr) : nullptr)
                room = beyond;
        d += step;
        for (int axis = 0; axis < 4; axis++)
            previous[axis] = point[axis];
        havePrevious = true;
        bool drop = false;
        while (d > segment * (1.0f + kEndTolerance)) {
            d -= segment;
            u++;
            if (mode == 2) {
                d = 0.0f;
                newSegment = true;
            }
            if (u >= segmentCount) {
                // A closed spline's last point is its first.
                drop = m_closed != 0;
                break;
            }
            segment = segments[u].segmentLength;
        }
        if (drop)
            break;
        if (++walked > kMaxDots) {
            if (!lay)
                bkPrintf("CMunDotSpline: '%s' would lay more than %d dots: the rest are left out\n", fName, kMaxDots);
            break;
        }
        if (!lay) {
            m_dotCount++;
            continue;
        }
        CMunDotManager* dots = DotsOf(room);
        const int id = dots ? dots->AddMunDot(point, snap, m_dotCount == 0, m_pMachine != nullptr, this, 0) : -1;
        if (id < 0)
            continue;
        if (m_dotCount == 0)
            m_firstDotId = id;
        m_dotCount++;
    }
}

void CMunDotSpline::FindChainDots()
{
    delete[] m_pDots;
    m_pDots = m_dotCount > 0 ? new ("File", 0, BALLOC_GAME) CMunDotManager::SMunDot*[m_dotCount]() : nullptr;
    CFWorldNodeRoom* room = fRoom;
    for (int i = 0; i < m_dotCount; i++) {
        CMunDotManager* dots = DotsOf(room);
        CMunDotManager::SMunDot* dot = dots ? dots->GetDot(m_firstDotId + i) : nullptr;
        for (int p = 0; !dot && room && p < room->fPortalCount; p++) {
            CFWorldNodeRoom* other = room->fPortals[p] ? room->fPortals[p]->OtherRoom(room) : nullptr;
            CMunDotManager* beyond = DotsOf(other);
            if ((dot = beyond ? beyond->GetDot(m_firstDotId + i) : nullptr))
                room = other;
        }
        m_pDots[i] = dot;
    }
}

void CMunDotSpline::Deactivate()
{
    CMunDotManager* dots = DotsOf(fRoom);
    for (int i = 0; dots && i < m_dotCount; i++)
        dots->MoveToInactiveList(m_firstDotId + i, nullptr, nullptr);
}

void CMunDotSpline::PreShutdown(int pass)
{
    CWorldNodeSpline::PreShutdown(pass);
    if (pass == 0) {
        delete[] m_pDots;
        m_pDots = nullptr;
    }
}

CFWorldNode* NodeFactory_CMunDotSpline() { return new ("File", 0, BALLOC_GAME) CMunDotSpline; }
