// The simulated prop base: construction, fix-up, the shared environment
// maps, drawing, actors, breaking and cutscenes.
#include "Framework/Props/CPropObjectBase.h"

#include <cfloat>

#include "Framework/Managers/CBrokenPartsManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorShader.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

CNewList CPropObjectBase::ms_renderParmsList;
CPropObjectBase* g_pLastStandingOnNode = nullptr;

namespace {

constexpr int32_t kDefaultMaterial = 14;
constexpr float kPairTolerance = 0.15f;
constexpr uint32_t kPropCollisionGroup = 0x80000;
constexpr uint32_t kPropCollisionExclusion = 0x4000000;
constexpr int kStrengthScale = 127;

// The class's strength as the pass takes it: x 127 truncated, within 0 to 127.
int StrengthByte(float strength)
{
    const float scaled = strength * float(kStrengthScale);
    // The negated test sends a NaN to 0 along with zero and negative strengths. A strength of 0.5
    // gives 63.5 and is cut to 63.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= float(kStrengthScale) ? kStrengthScale : int(int64_t(scaled));
}

// The shared entry for the environment map's settings, or null.
CListedRenderParms* FindListedRenderParms(uint32_t textureCrc, int mode, int strength)
{
    CNewList& list = CPropObjectBase::ms_renderParmsList;
    CListEntry* entry = list.GetFirst();
    for (int i = 0; i < list.m_count; i++, entry = list.GetNext(entry)) {
        auto* listed = static_cast<CListedRenderParms*>(entry);
        const CFRenderParms* parms = listed->m_pRenderParms;
        // The mode is tested first, since the block's environment-map values mean something only
        // in that mode. Strengths are compared after conversion, so 0.5 and 0.502 both become 63
        // and share one entry.
        if (parms->fModes[0] == BACTRENDERMODE_ENVIRONMENT && listed->m_textureCrc == textureCrc &&
            parms->fBlocks[0].environmentMap.blend == mode && parms->fBlocks[0].environmentMap.alpha == strength)
            return listed;
    }
    return nullptr;
}

}   // namespace

CListedRenderParms::CListedRenderParms(CFRenderParms* parms, uint32_t textureCrc)
    : m_pRenderParms(parms), m_textureCrc(textureCrc)
{
}

CListedRenderParms::~CListedRenderParms()
{
    // Gives back the reference taken over at construction, so whoever makes an entry must not
    // release the parameters too.
    if (m_pRenderParms)
        m_pRenderParms->Release();
}

CPropObjectBase::CPropObjectBase()
{
    m_reportFlags &= ~PROPREPORT_CLEARED;
    SetPollingFlags(PROPPOLL_GHOSTLY, PROPPOLL_GHOSTLY);
}

CPropObjectBase::~CPropObjectBase()
{
    delete m_pGhostObject;
    // The global would otherwise keep pointing at a deleted prop.
    if (g_pLastStandingOnNode == this)
        g_pLastStandingOnNode = nullptr;
}

CECPropBodyBase* CPropObjectBase::PropClass() const
{
    // The class test is what makes the static cast valid; callers must handle null for props of
    // other classes.
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_PROPBODYBASE)
               ? static_cast<CECPropBodyBase*>(fEntityClass)
               : nullptr;
}

bool CPropObjectBase::IsClass(EFEntityClassId id) const { return fEntityClass && fEntityClass->HasClass(id); }

int CPropObjectBase::TriggerActivity() const { return 0; }

CMoxaPuzzle* CPropObjectBase::FindPuzzleNode() const
{
    const CECPropBodyBase* propClass = PropClass();
    // A puzzle named by the class wins, and the search through the ancestors runs only when none
    // is named. The ancestor test wants the exact class id, not a derived one. If the named node
    // is not a CMoxaPuzzle, the final cast gives null without trying the ancestors.
    CFWorldNode* puzzle = propClass ? propClass->fGhostPuzzle.node : nullptr;
    for (CFWorldNode* node = fParent; !puzzle && node; node = node->fParent)
        if (node->fEntityClass && node->fEntityClass->fId == FENTITYCLASSID_MOXAPUZZLE)
            puzzle = node;
    return dynamic_cast<CMoxaPuzzle*>(puzzle);
}

void CPropObjectBase::FindPuzzle(int pass)
{
    CMoxaPuzzle* puzzle = FindPuzzleNode();
    if (!puzzle) {
        DebugMessage("Ghostly Node %s didnt have a moxa puzzle specified and didnt descend from one", fName);
        return;
    }
    // PostLoadFixup calls this on each pass once the ghost object exists, so the puzzle hears of
    // the same node several times and is given the pass to tell the calls apart.
    puzzle->InformMoxaPuzzleOfNode(this, pass);
    m_pPuzzleNode = puzzle;
}

void CPropObjectBase::PostLoadFixup(CFMode_World* world, int pass)
{
    CSimulationBody::PostLoadFixup(world, pass);
    _TBBody* const body = fGetBody();
    if (body)
        bmVectorSet(body->lastVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
    // The ghost object gets its own fix-up on the last pass only. A prop that is not real from the
    // start is then hidden.
    if (pass == fLastFixupPassNumber && m_pGhostObject) {
        m_pGhostObject->PostLoadFixup(world);
        if (!m_pGhostObject->IsRealFromTheStart())
            ShowNode(0);
    }
    const CECPropBodyBase* propClass = PropClass();
    // The ghost object is made once, on the first pass and only if the class names ghost
    // information. It comes before the puzzle search, so the puzzle is told from this same pass
    // on.
    if (pass == fFirstFixupPassNumber && propClass && propClass->fGhostObjectInfo.crc && !m_pGhostObject)
        m_pGhostObject = new ("File", 0, BALLOC_GAME) CGhostObject(this);
    if (m_pGhostObject && !m_pGhostObject->IsRealFromTheStart())
        FindPuzzle(pass);
    if (pass == fFirstFixupPassNumber) {
        // The report flags are read here, on the first pass. A derived class must set them before
        // calling this method, or no callback is installed. Post-updates are switched on too,
        // because PostUpdate runs the standing and contact timers down.
        if (m_reportFlags & PROPREPORT_CONTACTS) {
            SetPollingFlags(FNODEPOLL_POSTUPDATE, FNODEPOLL_POSTUPDATE);
            if (body)
                body->contactCallback = BodyContactCallback;
        }
        if (m_reportFlags & PROPREPORT_COLLISIONS) {
            SetPollingFlags(FNODEPOLL_POSTUPDATE, FNODEPOLL_POSTUPDATE);
            if (body)
                body->collisionCallback = BodyCollisionCallback;
        }
        if (body) {
            // Only a material of 0, meaning unset, is replaced; a body that has its own keeps it.
            if (body->material == 0)
                body->material = kDefaultMaterial;
            body->collisionTolerance = kPairTolerance;
            // The exclusion bit given here has the same value as the one RayCastCheck adds to its
            // ray's flags.
            if (body->collisionNode)
                bcCollisionNodeSetCollisionGroups(body->collisionNode, int(kPropCollisionGroup),
                                                  int(kPropCollisionGroup), int(kPropCollisionExclusion),
                                                  int(kPropCollisionExclusion), 1, 1);
        }
    }
    // A prop placed nowhere (a level's collision rig) has its bounds in world space.
    if (auto* gameWorld = dynamic_cast<CBaseWorld*>(world)) {
        // The lowest height only ever goes down here, so running on every pass does no harm. A
        // prop at height 100 whose bounds start at -20 has its bottom at 80, and replaces a lowest
        // height of 95.
        const float bottom = (fTransform ? fTransform->fPosition[1] : 0.0f) + fBounds.min[1];
        if (bottom < gameWorld->m_lowestHeight)
            gameWorld->m_lowestHeight = bottom;
    }
}

void CPropObjectBase::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                              unsigned int sectorPackageCrc)
{
    CSimulationBody::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    const CECPropBodyBase* propClass = PropClass();
    // Without a class, a map or a positive strength the prop keeps its ordinary render parameters.
    if (!propClass || !propClass->fEnvironmentMap.crc || !(propClass->fEnvironmentMapStrength > 0.0f))
        return;
    const int mode = int(propClass->fEnvironmentMapBlend);
    // Blend 0 at exactly full strength also sets the level's own parameters to no render mode in
    // slot 0. This happens for each such prop, whether or not a shared entry already exists.
    if (mode == 0 && propClass->fEnvironmentMapStrength == 1.0f)
        if (auto* level = dynamic_cast<CGameMode_World*>(world); level && level->m_pRenderParms)
            level->m_pRenderParms->SetRenderMode_None(0);
    const uint32_t textureCrc = propClass->fEnvironmentMap.crc;
    const int strength = StrengthByte(propClass->fEnvironmentMapStrength);
    // The search must use the converted strength and the same blend that
    // SetRenderMode_EnvironmentMap receives below. If the two differed, no entry would match and
    // each prop would add another.
    CListedRenderParms* listed = FindListedRenderParms(textureCrc, mode, strength);
    if (!listed) {
        auto* parms = new ("File", 0, BALLOC_GAME) CFRenderParms;
        parms->SetRenderMode_EnvironmentMap(0, dynamic_cast<CFTextureResource*>(propClass->fEnvironmentMap.client),
                                            mode, strength, 0, 0);
        listed = new ("File", 0, BALLOC_GAME) CListedRenderParms(parms, textureCrc);
        ms_renderParmsList.AddEntry(listed, true);
    }
    // The actor is handed the entry's parameters, shared with other props, so changing them for
    // one prop changes them for all.
    if (fActorResource)
        fActorResource->SetRenderParms(listed->m_pRenderParms);
}

void CPropObjectBase::GlobalShutdownAtLevelEnd()
{
    bkPushVerboseLevel(BDVERBOSE_NONE, BDVERBOSEMODULE_DISPLAY, 0);
    // The list is static and outlives the props. Entries left in it would still be found by
    // FindListedRenderParms in the next level.
    ms_renderParmsList.Clear(1);
    bkPopVerboseLevel();
}

void CPropObjectBase::Update()
{
    CSimulationBody::Update();
    if (m_pGhostObject)
        m_pGhostObject->Update();
}

void CPropObjectBase::Render_Background(TFRoomViewInfo*) {}

void CPropObjectBase::RenderPass(TFRoomViewInfo* view, bool foreground)
{
    // Resets the environment texture matrix before any of the branches below draws, so that this
    // prop does not inherit one set earlier.
    const CECPropBodyBase* propClass = PropClass();
    if (propClass && propClass->fEnvironmentMap.crc)
        baResetEnvTextureMatrix();
    // The ghost object draws in place of the prop, not on top of it. It does so for a prop not
    // real from the start, and for one real from the start only while both of CGhostObject's
    // static switches are on.
    if (m_pGhostObject && (!m_pGhostObject->IsRealFromTheStart() ||
                           (CGhostObject::ms_dorranActive && CGhostObject::ms_allowDorranObjectEffectRender))) {
        m_pGhostObject->Render(view);
    } else if (foreground) {
        // The engine's foreground draw starts from blend mode 0, whatever was drawn before.
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        CFWorldNodeProp::Render_Foreground(view);
    } else {
        CFWorldNodeProp::Render_Midground(view);
    }
}

void CPropObjectBase::Render_Midground(TFRoomViewInfo* view)
{
    RenderPass(view, false);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CPropObjectBase::Render_Foreground(TFRoomViewInfo* view) { RenderPass(view, true); }

CFActorResource* CPropObjectBase::CreateActorResource(unsigned int packageCrc, char* name)
{
    if (fAnimationCount)
        return new ("File", 0, BALLOC_GAME)
            CAnimatingActorResource(packageCrc, name, fAnimationCount, 0, ACTORRESOURCE_ANIMATEDFLAGS);
    return new ("File", 0, BALLOC_GAME) CFActorResource(packageCrc, name, 0, ACTORRESOURCE_PLAINFLAGS);
}

// Keep the choice here in step with CreateActorResource. CPropCharacter overrides only the version
// that takes a name, so this one still gives it a plain actor when its animation count is 0.
CFActorResource* CPropObjectBase::CreateActorResourceByCRC(unsigned int packageCrc, unsigned int nameCrc)
{
    if (fAnimationCount)
        return new ("File", 0, BALLOC_GAME)
            CAnimatingActorResource(packageCrc, nameCrc, fAnimationCount, 0, ACTORRESOURCE_ANIMATEDFLAGS);
    return new ("File", 0, BALLOC_GAME) CFActorResource(packageCrc, nameCrc, 0, ACTORRESOURCE_PLAINFLAGS);
}

int CPropObjectBase::LoadBody(_TBPackageIndex* package)
{
    // The body has to be loaded before it can be fetched and flagged.
    const int loaded = CFWorldNodeSimulationObject::LoadBody(package);
    _TBBody* const body = fGetBody();
    // The test is whether a ghost object exists, not whether the prop is real from the start, so
    // both kinds begin without collision. Destructible objects keep theirs.
    if (body && m_pGhostObject && !IsClass(FENTITYCLASSID_DESTRUCTABLEOBJECT))
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
    return loaded;
}

int CPropObjectBase::LoadSystem(_TBPackageIndex* package) { return CSimulationBody::LoadSystem(package); }

int CPropObjectBase::BreakIntoParts(float (*origin)[4])
{
    const CECPropBodyBase* propClass = PropClass();
    // The cast gives null when the class names no manager or the node is of another type, and the
    // prop then does not break.
    auto* manager = propClass ? dynamic_cast<CBrokenPartsManager*>(propClass->fBrokenPartsManager.node) : nullptr;
    if (!manager || !manager->BreakApart(this, origin))
        return 0;
    // The prop is hidden and disabled only after the manager has broken it apart. On failure the
    // flags stay as they were, so the prop remains in place and the caller gets 0.
    fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    return 1;
}

void CPropObjectBase::EnterCutScene(sCutsceneSaveData* record, const float*, int)
{
    // Callers may pass no record, in which case nothing is saved. Only position, sector and room
    // are filled here, and the position stays untouched when the prop has no transform.
    if (!record)
        return;
    if (fTransform)
        bmVectorCopy(record->position, fTransform->fPosition);
    record->sector = fSector;
    record->room = fRoom;
}

void CPropObjectBase::ExitCutScene(sCutsceneSaveData*) {}

// The default ignores damage and answers 0; props that can be hurt override it.
int CPropObjectBase::Damage(SDamage*) { return 0; }
