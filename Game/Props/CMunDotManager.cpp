// The room's dots: adding, grounding, eating and switching them.
#include "Props/CMunDotManager.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CMunDotSpline.h"
#include "Props/CPropMunChainMachine.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

float g_MUNDOT_MAX_SHADOW_HEIGHT = 1000.0f;
float g_afSinLookUpTable[100];

// One counter serves the dots of all rooms, fountain dots included, which is what lets a dot be
// looked for by id across rooms.
int32_t CMunDotManager::ms_MunDotIndex = 0;
int32_t CMunDotManager::ms_TotalMunDotsInLevel = 0;
int32_t CMunDotManager::ms_TotalMunDotsInMaze = 0;
int32_t CMunDotManager::ms_ManagerIndex = 0;
// One array holds the placed dots of all rooms; the managers only link its records into their
// lists. It is made and deleted together with the shared buffers.
CMunDotManager::SMunDot* CMunDotManager::ms_pMunDot = nullptr;
int32_t CMunDotManager::ms_MunDotArraySize = 0;
int32_t CMunDotManager::ms_currMunDot = 0;
_TBVertexBuffer* CMunDotManager::ms_pVertexBuffer = nullptr;
_TBVertexBuffer* CMunDotManager::ms_pShadowVertexBuffer = nullptr;
// How many managers hold the shared dot buffer; the last one to let go destroys it.
int32_t CMunDotManager::ms_VertexBufferRef = 0;
int32_t CMunDotManager::ms_ShadowVertexBufferRef = 0;
int32_t CMunDotManager::ms_TotalVerts = 0;
int32_t CMunDotManager::ms_firstFreeVert = 0;
int32_t CMunDotManager::ms_firstFreeShadowVert = 0;
_TBPrimVertex2D* CMunDotManager::ms_pDotVertex = nullptr;
_TBPrimVertex* CMunDotManager::ms_pShadowVertex = nullptr;
uint32_t CMunDotManager::ms_frameFlip = MUNDOT_NO_FRAME;
CFTextureResource* CMunDotManager::ms_pTextureResource[2] = {};
CFTextureResource* CMunDotManager::ms_pShadowTextureResource = nullptr;
TBRenderStateBlock CMunDotManager::ms_RenderStateBlock_Gulpo;
TBRenderStateBlock CMunDotManager::ms_RenderStateBlock_Ghost;
TBRenderStateBlock CMunDotManager::ms_RenderStateBlock_Shadow;

namespace {

bool g_boSinLookUpTableSetup = false;

constexpr const char* kTexturePackage = "s1_world";
constexpr const char* kTextureNames[2] = {"t_mundot", "t_ghostmundot"};
constexpr const char* kShadowTextureName = "t_blobshadow";
constexpr float kDefaultRadius = 100.0f;
// The square of kDefaultRadius; the two must change together, as one sizes the bounds and the
// other decides the pick-up.
constexpr float kDefaultRadiusSquared = 10000.0f;
constexpr float kBoundsMargin = 50.0f;
constexpr float kSnapHeight = 50.0f;
constexpr float kHeadHeight = 50.0f;
// A pulled dot has arrived once it is within 10 units of its target.
constexpr float kPullArrivedSquared = 100.0f;
constexpr float kFountainLifetime = 10.0f;
constexpr float kFountainRaise = 15.000001f;
constexpr float kRayLength = 1000.0f;
constexpr int kRayFlags = 0x107;
constexpr int kRayMaxHits = 8;
constexpr int kRayExclusion = 0x4000000;
// Rooms a switch by id visits at most: every room of a level fits.
constexpr int kSearchRooms = 256;

// Takes the dot out of the list headed at *head; whether it was there.
bool Unlink(CMunDotManager::SMunDot** head, CMunDotManager::SMunDot* dot)
{
    // Walks the links and not the dots, so taking out the head needs no case of its own.
    for (CMunDotManager::SMunDot** at = head; *at; at = &(*at)->next)
        if (*at == dot) {
            *at = dot->next;
            dot->next = nullptr;
            return true;
        }
    return false;
}

void Push(CMunDotManager::SMunDot** head, CMunDotManager::SMunDot* dot)
{
    // Overwrites the dot's next link, so the dot must already be out of whichever list it was in.
    dot->next = *head;
    *head = dot;
}

}   // namespace

CFTextureResource* MunDotTexture(const char* name)
{
    // The client is the caller's until it releases it: registered for no mode.
    return RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC(kTexturePackage, 0), name),
                              nullptr);
}

CMunDotManager::CMunDotManager(CRoom* room)
    : CManagerBase(MANAGERTYPE_MUNDOT), m_managerIndex(ms_ManagerIndex++), m_pRoom(room)
{
    if (!g_boSinLookUpTableSetup) {
        // One full turn in 100 steps: entry 25 is sin(pi / 2) = 1 and entry 50 is about 0. The
        // table is filled once, by the first manager built.
        for (int i = 0; i < 100; i++)
            g_afSinLookUpTable[i] = std::sin(float(i) / 100.0f * BM_TWOPI);
        g_boSinLookUpTableSetup = true;
    }
    // The blocks are static, so each further manager sets them up again with the same values.
    bdInitRenderStateBlock(&ms_RenderStateBlock_Gulpo);
    bdInitRenderStateBlock(&ms_RenderStateBlock_Ghost);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Ghost, BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Ghost, BDRENDERSTATE_ZWRITE, 0, 0);
    bdInitRenderStateBlock(&ms_RenderStateBlock_Shadow);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_BLENDMODE, BDBLEND_SUBTRACT, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_ZWRITE, 0, 0);
}

CMunDotManager::~CMunDotManager()
{
    // A manager deleted without DeInit still lets its records and buffers go.
    if (m_pFountainDots || m_pVertexBuffer || m_pShadowVertexBuffer)
        DeInit();
}

int CMunDotManager::Init()
{
    m_grounded = 0;
    m_placementAngle = 0.0f;
    m_pAllDots = m_pActive = m_pPulled = m_pInactive = nullptr;
    m_dotCount = 0;
    for (int axis = 0; axis < 3; axis++)
        m_boundsMin[axis] = m_boundsMax[axis] = 0.0f;
    // The textures are shared by all managers, so only those not yet there are made.
    for (int i = 0; i < 2; i++)
        if (!ms_pTextureResource[i])
            ms_pTextureResource[i] = MunDotTexture(kTextureNames[i]);
    if (!ms_pShadowTextureResource)
        ms_pShadowTextureResource = MunDotTexture(kShadowTextureName);
    // Dots cannot do without their two textures, while a missing shadow texture does not fail the
    // set-up.
    if (!ms_pTextureResource[0] || !ms_pTextureResource[1]) {
        bkPrintf("CMunDotManager::Init - Could not create texture resource for mundots\n");
        return 0;
    }
    if (!m_pFountainDots) {
        m_pFountainDots = new ("File", 0, BALLOC_GAME) SMunDotFountain[MUNDOT_FOUNTAIN_RECORDS];
        m_pFountainDotsEnd = m_pFountainDots + MUNDOT_FOUNTAIN_RECORDS;
    }
    // Runs for a kept array too, so a repeated Init hands back every record. The special lifetime
    // value, not the list links, marks a record as free.
    for (SMunDotFountain* dot = m_pFountainDots; dot < m_pFountainDotsEnd; dot++) {
        *dot = SMunDotFountain{};
        dot->lifetime = MUNDOT_FOUNTAIN_FREE;
    }
    m_nextFountainDot = 0;
    return 1;
}

void CMunDotManager::DeInit()
{
    for (CFTextureResource*& texture : ms_pTextureResource)
        ReleaseGameClient(texture);
    ReleaseGameClient(ms_pShadowTextureResource);
    delete[] m_pFountainDots;
    m_pFountainDots = m_pFountainDotsEnd = nullptr;
    // The lists may point into the fountain records just deleted and into the shared array that
    // DropSharedBuffers may delete, so they are emptied before that call.
    m_pAllDots = m_pActive = m_pPulled = m_pInactive = nullptr;
    m_dotCount = 0;
    DropSharedBuffers();
    for (int axis = 0; axis < 3; axis++)
        m_boundsMin[axis] = m_boundsMax[axis] = 0.0f;
}

void CMunDotManager::TakeSharedBuffers()
{
    // Each manager takes its reference once; later calls skip both halves. The work waits for the
    // first dot, by which time the splines and mazes should have registered their counts.
    if (!m_pVertexBuffer) {
        if (!ms_pVertexBuffer) {
            const int total = ms_TotalMunDotsInLevel > ms_TotalMunDotsInMaze ? ms_TotalMunDotsInLevel
                                                                             : ms_TotalMunDotsInMaze;
            // Room for every live dot: the placed ones and a full fountain
            // ring for each room built so far. Sized for the placed dots
            // alone, a level with few or none would leave the dots its
            // fountains and dying enemies drop undrawn, though edible.
            const int rooms = ms_ManagerIndex > 0 ? ms_ManagerIndex : 1;
            // Four vertices to a dot. With 300 dots in the level and 200 in the maze the larger
            // count, 300, is used, plus one fountain ring for each manager built.
            ms_TotalVerts = 4 * (total + MUNDOT_FOUNTAIN_RECORDS * rooms);
            if (!bdVertexBufferCreate(&ms_pVertexBuffer, ms_TotalVerts, BVERTTYPE_SINGLE2D, 4, 3) ||
                !ms_pVertexBuffer) {
                // With the pointer left null this manager takes no reference, so its next added
                // dot tries again.
                ms_pVertexBuffer = nullptr;
                bkPrintf("CMunDotManager::Init - Could not create render buffer for mundots\n");
            }
            ms_VertexBufferRef = 0;
            // The array is made once a level, even when the buffer could not be.
            if (!ms_pMunDot) {
                // The sum and not the larger count: the maze's dots have their own stretch behind
                // the level's.
                ms_MunDotArraySize = ms_TotalMunDotsInLevel + ms_TotalMunDotsInMaze;
                ms_pMunDot = new ("File", 0, BALLOC_GAME) SMunDot[ms_MunDotArraySize > 0 ? ms_MunDotArraySize : 1];
                for (int i = 0; i < ms_MunDotArraySize; i++) {
                    // Cleared links mark a record that has not been used, which is how AddMunDot
                    // knows to give it an id.
                    ms_pMunDot[i].spline = nullptr;
                    ms_pMunDot[i].nextDot = ms_pMunDot[i].next = nullptr;
                }
                ms_currMunDot = 0;
            }
        }
        // The count goes up only when there is a buffer, so it matches the decrement in
        // DropSharedBuffers, which asks for the same pointer.
        if ((m_pVertexBuffer = ms_pVertexBuffer))
            ms_VertexBufferRef++;
    }
    if (!m_pShadowVertexBuffer) {
        if (!ms_pShadowVertexBuffer) {
            // Uses the vertex total worked out for the dot buffer, so the dot half has to run
            // first.
            if (!bdVertexBufferCreate(&ms_pShadowVertexBuffer, ms_TotalVerts, BVERTTYPE_SINGLE, 4, 3) ||
                !ms_pShadowVertexBuffer) {
                ms_pShadowVertexBuffer = nullptr;
                bkPrintf("CMunDotManager::Init - Could not create shadow render buffer for mundots\n");
            }
            ms_ShadowVertexBufferRef = 0;
        }
        if ((m_pShadowVertexBuffer = ms_pShadowVertexBuffer))
            ms_ShadowVertexBufferRef++;
    }
}

void CMunDotManager::DropSharedBuffers()
{
    // The pointer is tested before the count is lowered, so a manager that never took the buffer
    // does not give up another's reference.
    if (m_pVertexBuffer && --ms_VertexBufferRef <= 0) {
        bdVertexBufferDestroy(ms_pVertexBuffer);
        ms_pVertexBuffer = nullptr;
        ms_pDotVertex = nullptr;
        ms_VertexBufferRef = 0;
    }
    if (m_pShadowVertexBuffer && --ms_ShadowVertexBufferRef <= 0) {
        bdVertexBufferDestroy(ms_pShadowVertexBuffer);
        ms_pShadowVertexBuffer = nullptr;
        ms_pShadowVertex = nullptr;
        ms_ShadowVertexBufferRef = 0;
        ms_firstFreeShadowVert = 0;
    }
    m_pVertexBuffer = m_pShadowVertexBuffer = nullptr;
    // The array goes with the last dot buffer (or at once when none could be made).
    if (!ms_pVertexBuffer && ms_pMunDot) {
        delete[] ms_pMunDot;
        ms_pMunDot = nullptr;
        ms_MunDotArraySize = 0;
        ms_firstFreeVert = 0;
        ms_frameFlip = MUNDOT_NO_FRAME;
        ms_TotalVerts = 0;
        ms_currMunDot = 0;
    }
}

// Spline counts add up, since all the level's splines keep their dots at once. They must be in
// before the first dot is added, because the array is sized then and does not grow.
void CMunDotManager::RegisterDotCountFromSpline(int n) { ms_TotalMunDotsInLevel += n; }

void CMunDotManager::RegisterDotCountFromMaze(int n)
{
    // Mazes reuse the same stretch of the array, so the largest one decides: counts of 120, 180
    // and 90 leave 180.
    if (n > ms_TotalMunDotsInMaze)
        ms_TotalMunDotsInMaze = n;
}

// Takes the next record of the shared array, fills it and links it into this room's lists. Returns
// the dot's id, or -1 when the array is missing or used up.
int CMunDotManager::AddMunDot(float* position, int snap, int first, int chain, CMunDotSpline* spline, int restart)
{
    TakeSharedBuffers();
    if (restart) {
        m_dotCount = 0;
        m_pAllDots = m_pActive = m_pPulled = m_pInactive = nullptr;
        // Filling starts again just behind the level's dots, so a restart overwrites the earlier
        // maze's records and leaves those of the splines alone. The lists can simply be dropped,
        // as the array owns the records.
        ms_currMunDot = ms_TotalMunDotsInLevel;
    }
    // A sector streamed in later may announce more dots than the array was sized for.
    if (!ms_pMunDot || ms_currMunDot < 0 || ms_currMunDot >= ms_MunDotArraySize) {
        bkPrintf("CMunDotManager::AddMunDot - Could not add new mundot\n");
        return -1;
    }
    SMunDot* dot = &ms_pMunDot[ms_currMunDot++];
    // A record with both links null gets a new id; one with a link left from an earlier filling
    // keeps the id it had.
    if (!dot->nextDot && !dot->next)
        dot->id = ms_MunDotIndex++;
    bmVectorCopy(dot->position, position);
    bmVectorCopy(dot->basePosition, position);
    dot->currentGroundHeight = dot->finalGroundHeight = 0.0f;
    // Assigned and not merged, which also clears MUNDOT_GROUNDED on a reused record.
    dot->flags = (snap ? uint32_t(MUNDOT_SNAP) : 0u) | (first ? uint32_t(MUNDOT_FIRST) : 0u) | (chain ? uint32_t(MUNDOT_CHAIN) : 0u);
    dot->bobPhase = std::sin(m_placementAngle);
    dot->spline = spline;
    dot->pullTime = 0.0f;
    // A quarter turn per dot makes the phases run 0, 1, 0, -1, so neighbours do not bob in step.
    m_placementAngle += BM_PI * 0.5f;
    // Two separate links: nextDot chains all the room's placed dots for good, while next belongs
    // to whichever of the active, pulled and inactive lists holds the dot.
    dot->nextDot = m_pAllDots;
    m_pAllDots = dot;
    Push(&m_pActive, dot);
    m_dotCount++;
    // Must follow the count's increment, because UpdateBounds starts a new box when the count is
    // 1.
    UpdateBounds(dot, 0);
    return dot->id;
}

// Drops a short-lived dot from the room's own ring of records. It joins the active list but not
// m_pAllDots, so GetDot does not find it.
void CMunDotManager::AddMundotFountainDot(float* position)
{
    if (!m_pFountainDots)
        return;
    SMunDotFountain* dot = &m_pFountainDots[m_nextFountainDot];
    // Records are handed out in turn, so this is the one given out longest ago. While it is still
    // in use the new dot is dropped, not put in its place.
    if (dot->lifetime != MUNDOT_FOUNTAIN_FREE) {
        DebugMessage("Ran out of space for mundots - reduce number of mundot fountains here!!");
        return;
    }
    TakeSharedBuffers();
    bmVectorCopy(dot->position, position);
    bmVectorCopy(dot->basePosition, position);
    dot->basePosition[1] += kFountainRaise;
    dot->bobPhase = BM_PI * 0.5f;
    dot->flags &= ~(MUNDOT_GROUNDED | MUNDOT_SNAP | MUNDOT_FIRST | MUNDOT_CHAIN);
    // A new id each time, so an id kept from the record's earlier use cannot match this dot.
    dot->id = ms_MunDotIndex++;
    dot->spline = nullptr;
    dot->pullTime = 0.0f;
    m_placementAngle += BM_PI * 0.5f;
    Push(&m_pActive, dot);
    m_dotCount++;
    UpdateBounds(dot, 0);
    // Setting the lifetime is what marks the record as taken.
    dot->lifetime = kFountainLifetime;
    m_nextFountainDot = (m_nextFountainDot + 1) % MUNDOT_FOUNTAIN_RECORDS;
}

void CMunDotManager::UpdateBounds(SMunDot* dot, int force)
{
    // A snapped dot has yet to drop to the ground, so its height is not final; GroundDots adds it
    // later with force set.
    if (!force && (dot->flags & MUNDOT_SNAP))
        return;
    const float r = dot->spline ? dot->spline->m_pickupRadius : kDefaultRadius;
    for (int axis = 0; axis < 3; axis++) {
        const float low = dot->position[axis] - r, high = dot->position[axis] + r;
        // The first dot replaces the zeroed box, which would otherwise stretch to the origin. With
        // a radius of 100, a dot at x = 500 gives 400 to 600, and a second at 800 widens it to 400
        // to 900. The box does not shrink when dots are eaten.
        if (m_dotCount == 1) {
            m_boundsMin[axis] = low;
            m_boundsMax[axis] = high;
        } else {
            m_boundsMin[axis] = low < m_boundsMin[axis] ? low : m_boundsMin[axis];
            m_boundsMax[axis] = high > m_boundsMax[axis] ? high : m_boundsMax[axis];
        }
    }
}

int CMunDotManager::IsPointInsideBoundingBox(float* point)
{
    // The margin widens the box by 50 on each side, and a point exactly on the widened edge counts
    // as outside.
    for (int axis = 0; axis < 3; axis++)
        if (!(point[axis] > m_boundsMin[axis] - kBoundsMargin && point[axis] < m_boundsMax[axis] + kBoundsMargin))
            return 0;
    return 1;
}

bool CMunDotManager::IsFountainDot(const SMunDot* dot) const
{
    // Fountain records are told apart by address alone: placed dots lie in the shared array,
    // outside this range.
    return m_pFountainDots && dot >= m_pFountainDots && dot < m_pFountainDotsEnd;
}

void CMunDotManager::FreeFountainDot(SMunDot* dot)
{
    // The cast holds only for a record of the fountain ring, so callers must be sure of that
    // first.
    static_cast<SMunDotFountain*>(dot)->lifetime = MUNDOT_FOUNTAIN_FREE;
    dot->next = nullptr;
}

void CMunDotManager::Update()
{
    // The count covers dots added since the last reset and is not lowered by eating, so this skips
    // only rooms that were given none.
    if (m_dotCount == 0)
        return;
    const float dt = CFSystem::deltaTSeconds;
    for (SMunDotFountain* dot = m_pFountainDots; dot && dot < m_pFountainDotsEnd; dot++) {
        if (dot->lifetime == MUNDOT_FOUNTAIN_FREE)
            continue;
        dot->lifetime -= dt;
        // A dot being pulled is freed by the pull when it arrives.
        if (dot->lifetime < 0.0f && Unlink(&m_pActive, dot))
            FreeFountainDot(dot);
    }
    m_advancePhases = 1;
    m_spriteRotation += 0.01f;
    // Done before the pick-up test, so that snapped dots are tested where they come to rest.
    if (!m_grounded)
        GroundDots();

    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    CFTransform* transform = character ? character->GetSafeTransform() : nullptr;
    if (!transform)
        return;
    if (NodeClassIs(character, FENTITYCLASSID_GULPO) || NodeClassIs(character, FENTITYCLASSID_MAZEGULPO))
        AttemptPickUp(character, transform->fPosition);
    // The maze hero's mirrored twin eats too while the mirror power-up runs.
    if (auto* maze = dynamic_cast<CPropMazeGulpo*>(character); maze && maze->m_powerUpType == MAZEPOWERUP_MIRROR)
        AttemptPickUp(character, maze->m_mirrorPosition);
}

// Casts a ray down from each active dot not yet grounded, once the room's package is loaded. Each
// early return leaves m_grounded at 0, which makes Update call again.
void CMunDotManager::GroundDots()
{
    CFWorldSector* sector = m_pRoom ? m_pRoom->fSector : nullptr;
    if (!sector)
        return;
    m_pPackage = fePackageHandler && sector->fPackageNameCRC
                     ? fePackageHandler->GetPackageHandleByCRC(sector->fPackageNameCRC)
                     : nullptr;
    // A room whose package is not in yet tries again next frame.
    if (!m_pPackage || m_pPackage->fState != FPACKAGESTATE_LOADED)
        return;
    if (CFWorldNodeSimulation* simulation = UtilSectorSimulation(sector))
        for (SMunDot* dot = m_pActive; dot; dot = dot->next) {
            if (dot->flags & MUNDOT_GROUNDED)
                continue;
            float down[4] = {0.0f, -kRayLength, 0.0f, 0.0f};
            bcSimulationCheckRayCollisions(&simulation->fSimulation, dot->basePosition, down, kRayFlags, RayCallback,
                                           dot, kRayMaxHits, 0, kRayExclusion, nullptr, nullptr);
            // Forced, because snapped dots have been kept out of the box until now.
            UpdateBounds(dot, 1);
        }
    // Set even when a ray found nothing, so rays are not cast each frame. Such a dot gets another
    // try when MoveBetweenLists clears the flag.
    m_grounded = 1;
}

int CMunDotManager::RayCallback(_TBSimulation*, _TBBody*, const float*, const float*, _TBCollision* hits, int count,
                                void* user)
{
    auto* dot = static_cast<SMunDot*>(user);
    // A miss leaves the dot ungrounded, at the place it was given.
    if (count < 1 || !dot)
        return 0;
    const _TBCollision& hit = hits[0];
    bmVectorCopy(dot->groundNormal, hit.normal);
    dot->currentGroundHeight = dot->finalGroundHeight = hit.point[1];
    dot->flags |= MUNDOT_GROUNDED;
    // Snapped dots move to 50 above the hit, so ground at 200 puts the dot at 250. Others keep
    // their place and only learn the ground's height for later use.
    if (dot->flags & MUNDOT_SNAP) {
        bmVectorCopy(dot->basePosition, hit.point);
        dot->basePosition[1] += kSnapHeight;
        dot->basePosition[3] = 1.0f;
        bmVectorCopy(dot->position, dot->basePosition);
    }
    return 0;
}

// Moves the dots in reach from the active list to the pulled one, then carries the pulled ones
// toward the character. Both happen in one call, so a dot starts moving in the frame it is taken.
void CMunDotManager::AttemptPickUp(CFWorldNode* character, float* position)
{
    CFTransform* transform = character ? character->GetSafeTransform() : nullptr;
    if (!transform)
        return;
    const bool hero = NodeClassIs(character, FENTITYCLASSID_GULPO);
    auto* gulpo = hero ? dynamic_cast<CPropGulpo*>(character) : nullptr;
    const bool onChain = gulpo && gulpo->IsFollowingMunChain(nullptr);
    float mazeRadiusSquared = 0.0f;
    if (!hero) {
        CMode_Game* game = CMode_Game::Get();
        // Without a maze manager the radius is 0, and since no squared distance is below 0 nothing
        // is eaten.
        const float tile = game && game->m_pMazeManager ? game->m_pMazeManager->GetMazeTileSize() : 0.0f;
        mazeRadiusSquared = tile * tile;
    }
    float test[4];
    if (onChain) {
        // On a chain the test point turns with the character; otherwise it is simply 50 above the
        // position.
        float offset[4] = {0.0f, 25.0f, -50.0f, 1.0f};
        VectorQuatMultiply(offset, transform->fOrientation);
        bmVectorAdd(test, position, offset);
    } else {
        bmVectorCopy(test, position);
        test[1] += kHeadHeight;
    }
    test[3] = 1.0f;
    // One test for the whole room saves walking its list when the character is nowhere near.
    if (!IsPointInsideBoundingBox(test))
        return;

    CCollectiblesManager* collectibles = CMode_Game::Get() ? CMode_Game::Get()->m_pCollectiblesManager : nullptr;
    for (SMunDot** at = &m_pActive; *at;) {
        SMunDot* dot = *at;
        const bool chainDot = dot->flags & MUNDOT_CHAIN;
        const bool firstDot = dot->flags & MUNDOT_FIRST;
        float radiusSquared = mazeRadiusSquared;
        // The hero's reach comes from the dot's spline, or is 100 without one; the maze hero's is
        // one tile for every dot.
        if (hero)
            radiusSquared = dot->spline ? dot->spline->m_pickupRadiusSquared : kDefaultRadiusSquared;
        // A chain's later dots can be taken only while the hero is already following a chain. Its
        // first dot can be reached on foot, which is how a chain is begun.
        if ((chainDot && !firstDot && !onChain) || bmVectorSquaredDistance(dot->position, test) >= radiusSquared) {
            at = &dot->next;
            continue;
        }
        dot->pullTime = 0.0f;
        if (chainDot && firstDot)
            InformChainMachines(dot);
        // Dots of a chain whose spline is marked spent are still pulled in but are not reported as
        // collected.
        if (collectibles && !(chainDot && dot->spline && dot->spline->m_spent))
            collectibles->MunDotCollected(dot->position, 1);
        *at = dot->next;
        // The dot is cut out of the active list first, since Push overwrites the link the walk
        // needs. `at` stays put and now leads to the following dot.
        Push(&m_pPulled, dot);
    }

    float target[4];
    bmVectorCopy(target, test);
    // On a chain the test point already holds the turned offset, so it serves as the target
    // unchanged.
    if (!onChain) {
        float offset[4] = {0.0f, 0.0f, -50.0f, 1.0f};
        VectorQuatMultiply(offset, transform->fOrientation);
        bmVectorAdd(target, test, offset);
    }
    target[3] = 1.0f;
    const float dt = CFSystem::deltaTSeconds;
    for (SMunDot** at = &m_pPulled; *at;) {
        SMunDot* dot = *at;
        // For the maze hero there is no flight: his dots leave the pulled list in the same call.
        if (hero) {
            dot->pullTime += 2.0f * dt;
            // The share of the remaining way covered each frame starts above 0.2 and grows by 2
            // per second. It reaches 1 after 0.4 seconds, which puts the dot on the target, so no
            // dot can trail a running hero for longer.
            float t = dot->pullTime + 0.2f;
            t = t > 1.0f ? 1.0f : t;
            for (int axis = 0; axis < 3; axis++)
                dot->position[axis] += (target[axis] - dot->position[axis]) * t;
            dot->position[3] = 1.0f;
            if (bmVectorSquaredDistance(dot->position, target) >= kPullArrivedSquared) {
                at = &dot->next;
                continue;
            }
        }
        *at = dot->next;
        // A fountain record returns to its ring for reuse; a placed dot goes to the inactive list,
        // from which MoveToActiveList can bring it back.
        if (IsFountainDot(dot))
            FreeFountainDot(dot);
        else
            Push(&m_pInactive, dot);
    }
}

void CMunDotManager::InformChainMachines(SMunDot* dot)
{
    CFWorldSector* sector = m_pRoom ? m_pRoom->fSector : nullptr;
    if (!sector)
        return;
    bool told = false;
    sector->fWalkType(FWORLDNODETYPE_SIMULATIONOBJECT, [&](CFWorldNode* node) {
        // Once a machine has accepted the dot the walk still goes on, but the remaining nodes are
        // passed over.
        if (auto* machine = told ? nullptr : dynamic_cast<CPropMunChainMachine*>(node))
            told = machine->FirstDotCollected(dot->id) != 0;
    });
}

int CMunDotManager::MoveToInactiveList(int id, CRoom* excluded1, CRoom* excluded2)
{
    // The room itself and the two excluded ones count as visited from the start. Null entries do
    // no harm, as only existing rooms are compared with them.
    CRoom* visited[kSearchRooms] = {m_pRoom, excluded1, excluded2};
    int count = 3;
    return MoveBetweenLists(id, false, visited, &count, kSearchRooms);
}

int CMunDotManager::MoveToActiveList(int id, CRoom* excluded1, CRoom* excluded2)
{
    CRoom* visited[kSearchRooms] = {m_pRoom, excluded1, excluded2};
    int count = 3;
    return MoveBetweenLists(id, true, visited, &count, kSearchRooms);
}

int CMunDotManager::MoveBetweenLists(int id, bool activate, CRoom** visited, int* count, int capacity)
{
    SMunDot** from = activate ? &m_pInactive : &m_pActive;
    for (SMunDot* dot = *from; dot; dot = dot->next)
        if (dot->id == id) {
            // Changing the dot's link inside the loop is fine because the method returns before
            // the loop reads it again.
            Unlink(from, dot);
            if (activate) {
                Push(&m_pActive, dot);
                // Clearing both flags makes the next Update cast this dot's ray again, and with it
                // the ray of any other active dot still ungrounded.
                dot->flags &= ~MUNDOT_GROUNDED;
                m_grounded = 0;
            } else {
                Push(&m_pInactive, dot);
            }
            return 1;
        }
    // The dot is this room's but not in the source list: it is already where it should go, or is
    // being pulled. That counts as found and ends the search without a change.
    if (GetDot(id))
        return 1;
    // Each room is asked once: a loop of rooms would otherwise be walked without end.
    CRoom* neighbours[FROOM_MAX_PORTALS];
    int found = 0;
    for (int i = 0; m_pRoom && i < m_pRoom->fPortalCount; i++) {
        CFWorldNodePortal* portal = m_pRoom->fPortals[i];
        auto* other = portal ? dynamic_cast<CRoom*>(portal->OtherRoom(m_pRoom)) : nullptr;
        // A room without a dot manager counts as seen, so the search does not pass through it to
        // the rooms behind.
        bool seen = !other || !other->m_pDotManager;
        for (int v = 0; v < *count && !seen; v++)
            seen = visited[v] == other;
        if (seen || *count == capacity)
            continue;
        // All neighbours are marked before any is searched, so the search of the first does not
        // enter the second by another door. The list and count are shared by the whole recursion.
        visited[(*count)++] = other;
        neighbours[found++] = other;
    }
    for (int i = 0; i < found; i++)
        if (neighbours[i]->m_pDotManager->MoveBetweenLists(id, activate, visited, count, capacity))
            return 1;
    return 0;
}

int CMunDotManager::IsDotInActiveList(int id)
{
    // A dot being pulled is in neither the active nor the inactive list, so this and
    // IsDotInDisabledList can both answer 0 for the same id.
    for (SMunDot* dot = m_pActive; dot; dot = dot->next)
        if (dot->id == id)
            return 1;
    return 0;
}

int CMunDotManager::IsDotInDisabledList(int id)
{
    for (SMunDot* dot = m_pInactive; dot; dot = dot->next)
        if (dot->id == id)
            return 1;
    return 0;
}

CMunDotManager::SMunDot* CMunDotManager::GetDot(int id)
{
    // Follows nextDot, so it finds a placed dot whether it is active, pulled or eaten.
    for (SMunDot* dot = m_pAllDots; dot; dot = dot->nextDot)
        if (dot->id == id)
            return dot;
    return nullptr;
}
