// The pick-up base: fix-up, per-frame spin, bob and fades, touches,
// collection, respawn, the ghosted look and the checkpoint record.
#include "Props/CCollectible.h"

#include <cmath>

#include "Effects/CEffectManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CFruitCollectible.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Runs one pick-up through its life as a state machine: Update counts the timers down and moves
// the state on, while touches, scripts and checkpoint loads change the state from outside.
// Collected and EnableAndReset set a state and its timers, and the following Update calls turn
// these into opacity and the next state. m_pWantedSimulation remembers where the body belongs even
// while it is out of play, and IntoWantedSimulation puts it there. PostLoadFixup has to finish its
// last pass first, because it fills in the type, start position and simulations that the other
// methods use.
TBRenderStateBlock CCollectible::ms_RenderStateBlock_CullCCW;
TBRenderStateBlock CCollectible::ms_RenderStateBlock_AlphaBlend;

namespace {

constexpr uint32_t kPollPostUpdate = 0x40000000;
constexpr uint32_t kBodyDynamic = 1;
constexpr uint32_t kBodyOutOfSpace = 2;
constexpr uint32_t kBodyFlag100 = 0x100;
constexpr uint32_t kMethodTrigger = 0x20000000;
constexpr uint32_t kCollectibleGroup = 0x100000;
constexpr uint32_t kScaleInUse = 0x80000000;
constexpr float kFadeTime = 0.35f;
constexpr float kGhostFadeTime = 0.25f;
// The reciprocal of kGhostFadeTime, so a ghost timer times this rate runs from 1 down to 0. Change
// the two together.
constexpr float kGhostFadeRate = 4.0f;
constexpr float kBobHeight = 25.0f;
// Radians a second: half a turn, so a full turn and its bob take two seconds.
constexpr float kSpinRate = 3.14159265f;
constexpr float kHeliumRespawn = 15.0f;
// 175 units squared (175 x 175 = 30625), compared with a squared distance to avoid a square root.
constexpr float kWatchDistanceSquared = 30625.0f;
constexpr int kEffectNodeType = 5;

// Null while there is no game mode, so callers test the result before use.
CCollectiblesManager* Manager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCollectiblesManager : nullptr;
}

// Types that can be taken again and again: the collected flag never sets.
bool TakenAgain(int type) { return type == 6 || (type >= 11 && type <= 13); }

// The siblings form a ring, so the walk ends on coming back to the first child; a null link ends
// it too. The next link is read after the call, so f must not unlink or delete the child.
void ForEachChild(CFWorldNode* node, void (*f)(CFWorldNode*, int), int arg)
{
    CFWorldNode* first = node->fFirstChild;
    for (CFWorldNode* child = first; child;) {
        f(child, arg);
        child = child->fNextSibling;
        if (child == first)
            break;
    }
}

// A fruit's shine on or off; nothing for other pick-ups.
void FruitRenderModes(CCollectible* pickUp, int on)
{
    if (auto* fruit = dynamic_cast<CFruitCollectible*>(pickUp))
        fruit->SetRenderModes(on);
}

}   // namespace

bool NodeClassIs(const CFWorldNode* node, EFEntityClassId id)
{
    return node && node->fEntityClass && node->fEntityClass->fId == id;
}

CCollectible::CCollectible()
{
    fPollingFlags |= kPollPostUpdate;
    m_reportFlags |= PROPREPORT_COLLISIONS;
}

// A pick-up leaves the manager's files as it goes with its world, so that none is
// shown again or counted after it.
CCollectible::~CCollectible() { CCollectible::RemoveCollectible(); }

void CCollectible::InitRenderStateBlocks()
{
    bdInitRenderStateBlock(&ms_RenderStateBlock_CullCCW);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_CullCCW, 4, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_CullCCW, 8, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_CullCCW, 10, 0, 0);
    bdInitRenderStateBlock(&ms_RenderStateBlock_AlphaBlend);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_AlphaBlend, 10, 0, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_AlphaBlend, 6, 1, 0);
}

const CECCollectible* CCollectible::Class() const { return dynamic_cast<const CECCollectible*>(fEntityClass); }

int CCollectible::FruitKind() const
{
    const auto* fruit = dynamic_cast<const CECFruitCollectible*>(fEntityClass);
    return fruit ? int(fruit->fFruitKind) : -1;
}

void CCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    _TBBody* body = GetMainBody();
    const CECCollectible* ec = Class();
    if (pass == 0) {
        if (body) {
            // Contacts go first, while the body still has its simulation and its old flags.
            if (body->simulation)
                bcSimulationRemoveBodyContacts(body->simulation, body);
            bcBodySetFlags(body, kBodyDynamic | kBodyOutOfSpace, 0);
            bcBodySetMethodFlags(body, kMethodTrigger, kMethodTrigger);
            // The home simulation is what Reset goes back to; the wanted one can be changed later
            // by SetSimulation.
            m_pHomeSimulation = m_pWantedSimulation = body->simulation;
        }
        if (ec)
            m_type = int32_t(ec->fCollectibleType);
        // Called after m_type is set, so the manager sees the class's type and not the default 9.
        AddCollectible(pass);
        if (ec && ec->fCarrier.node && ec->fCarrier.node->fTransform && fTransform) {
            m_pParentNode = ec->fCarrier.node;
            float inverse[4], offset[4];
            // Turns the world offset into the parent's own frame, which PostUpdate reverses each
            // frame. With the parent at x 100 and turned 180 degrees about Y, a pick-up at x 130
            // has a world offset of 30 and a relative x of -30; rotating by the parent's
            // orientation gives 30 again.
            bmQuatInverse(inverse, m_pParentNode->fTransform->fOrientation);
            bmVectorSub(offset, fTransform->fPosition, m_pParentNode->fTransform->fPosition);
            bmQuatRotateVector2(m_relativePosition, inverse, offset);
            bmQuatMultiply(m_relativeOrientation, inverse, fTransform->fOrientation);
            // The bob rewrites the relative height each frame, so the unbobbed offset is kept
            // apart as its base.
            bmVectorCopy(m_baseRelativePosition, m_relativePosition);
        }
    }
    if (pass != fLastFixupPassNumber)
        return;
    // Without a body the pick-up stays out of play.
    m_enabled = m_startEnabled = body && ec && ec->fActiveAtStart ? 1 : 0;
    if (fTransform)
        bmVectorCopy(m_startPosition, fTransform->fPosition);
    EnableNode(m_enabled);
    ShowNode(m_enabled);
    if (!m_enabled) {
        m_state = COLLECTIBLE_HIDDEN;
        // Only the body leaves its simulation; the wanted one stays recorded, so EnableAndReset
        // can bring it back.
        if (body)
            ChangeSimulation(nullptr);
    } else
        m_state = COLLECTIBLE_COLLECTIBLE;
    AddCollectible(pass);
    if (!body)
        return;
    if (body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kCollectibleGroup, kCollectibleGroup, 0, 0, 1, 1);
    bcBodySetFlags(body, kBodyFlag100, kBodyFlag100);
    if (m_enabled && fFirstChild)
        ShowChildren(1);
}

void CCollectible::PreShutdown(int pass)
{
    CPropObjectBase::PreShutdown(pass);
    if (pass == 0)
        m_pHomeSimulation = m_pWantedSimulation = nullptr;
}

void CCollectible::AddCollectible(int pass)
{
    if (CCollectiblesManager* manager = Manager())
        manager->AddCollectible(pass, this);
}

void CCollectible::RemoveCollectible()
{
    if (CCollectiblesManager* manager = Manager())
        manager->RemoveCollectible(this);
}

void CCollectible::SetOpacity(float opacity)
{
    if (!fActorResource)
        return;
    fActorResource->fAlpha = opacity;
    fActorResource->RefreshRenderPassFlags();
}

// Without an actor the pick-up reads as fully opaque, and SaveNode then writes 1.
float CCollectible::Opacity() const { return fActorResource ? fActorResource->fAlpha : 1.0f; }

void CCollectible::MoveBody(const float* position, bool copyToTransform)
{
    if (_TBBody* body = GetMainBody()) {
        bcBodyEnable(body, 0);
        bBodyStop(body);
        bBodySetPosition(body, position, BBODYPOSREF_ROTATION, 0);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
    }
    // Reset passes false and places the body alone; the bob and SetCollectiblePosition move the
    // transform in the same call.
    if (copyToTransform && fNextTransform)
        fNextTransform->SetPosition(position);
}

void CCollectible::IntoWantedSimulation()
{
    _TBBody* body = GetMainBody();
    if (body && body->simulation != m_pWantedSimulation)
        ChangeSimulation(m_pWantedSimulation);
}

void CCollectible::FullScale()
{
    if (!fNextTransform)
        return;
    fNextTransform->SetScale(1.0f, 1.0f, 1.0f);
    fNextTransform->fScale[3] = 1.0f;
    fNextTransform->fFlags |= kScaleInUse;
}

void CCollectible::ShowChildren(int on)
{
    ForEachChild(
        this,
        [](CFWorldNode* child, int show) {
            child->ShowNode(show);
            child->EnableNode(show);
        },
        on);
}

// The height is worked out afresh from a fixed base, so the bob cannot drift. At a quarter turn
// the sine is 1, and a pick-up that starts at height 100 stands at 125. With a parent only the
// relative height changes, and PostUpdate turns it into a world position; otherwise the body keeps
// its x and z and gets the new y.
void CCollectible::SetHeightByRotation()
{
    const CECCollectible* ec = Class();
    if (!ec || !ec->fBob)
        return;
    const float bob = std::sin(m_spinAngle) * kBobHeight;
    if (m_pParentNode) {
        m_relativePosition[1] = bob + m_baseRelativePosition[1];
        return;
    }
    _TBBody* body = GetMainBody();
    if (!body)
        return;
    float position[4];
    bcBodyGetPosition(body, position, BBODYPOSREF_ROTATION);
    position[1] = bob + m_startPosition[1];
    position[3] = 1.0f;
    MoveBody(position, true);
}

// The state step comes before the spin angle advances, so the bob uses the angle of the frame
// before.
void CCollectible::Update()
{
    CPropObjectBase::Update();
    const float dt = CFSystem::deltaTSeconds;
    switch (m_state) {
    case COLLECTIBLE_WAITING:
        m_respawnTimer -= dt;
        if (m_respawnTimer < 0.0f) {
            m_fadeLength = m_fadeTimer = kFadeTime;
            SetStateSpawning();
        }
        break;
    case COLLECTIBLE_SPAWNING:
        m_fadeTimer -= dt;
        SetHeightByRotation();
        if (m_fadeTimer <= 0.0f) {
            // Cleared at the end of the fade so that CollidedWith accepts a touch again.
            m_collected = 0;
            if (_TBBody* body = GetMainBody()) {
                if (body->simulation)
                    bcSimulationRemoveBodyContacts(body->simulation, body);
                // Undoes the dynamic flag that EnableAndReset sets for the length of the fade.
                bcBodySetFlags(body, kBodyDynamic, 0);
                bcBodySetMethodFlags(body, kMethodTrigger, kMethodTrigger);
            }
            m_state = COLLECTIBLE_COLLECTIBLE;
            SetOpacity(1.0f);
            FruitRenderModes(this, 1);
        } else
            SetOpacity(1.0f - m_fadeTimer / m_fadeLength);
        break;
    case COLLECTIBLE_COLLECTIBLE:
        SetHeightByRotation();
        break;
    case COLLECTIBLE_COLLECTED:
        m_fadeTimer -= dt;
        if (m_fadeTimer <= 0.0f)
            FinishFadingOut();
        else
            SetOpacity(m_fadeTimer / m_fadeLength);
        break;
    case COLLECTIBLE_UNCOLLECTIBLE: {
        SetHeightByRotation();
        // The span between the ghosted and the full opacity, which both ghost fades cross.
        const float g = 1.0f - m_ghostOpacity;
        if (m_ghostFadeOutTimer > 0.0f) {
            m_ghostFadeOutTimer -= dt;
            // With a ghost opacity of 0.3 and 0.125 seconds left this gives 0.7 x 0.125 x 4 + 0.3
            // = 0.65. The last step can take the timer below zero, and the floor then keeps the
            // opacity from going negative.
            SetOpacity(std::fmax(g * m_ghostFadeOutTimer * kGhostFadeRate + m_ghostOpacity, 0.0f));
        } else if (m_fadeBackInTimer > 0.0f) {
            m_fadeBackInTimer -= dt;
            if (m_fadeBackInTimer <= 0.0f)
                FadeBackIn();
            else
                SetOpacity(g * (1.0f - m_fadeBackInTimer * kGhostFadeRate) + m_ghostOpacity);
        } else {
            // Both ghost timers have run out, so the pick-up waits for the character to move off.
            // Once a character of the matching class is more than 175 units away, the fade back
            // starts by itself, without a call to ShowCollectible.
            CPropCharacter* c = CCharacterManager::CurrentCharacter();
            const bool heroTakes = NodeClassIs(c, FENTITYCLASSID_GULPO) && m_type >= COLLECTIBLETYPE_HEALTH &&
                                   m_type <= COLLECTIBLETYPE_EXTRALIFE;
            const bool ghostTakes = NodeClassIs(c, FENTITYCLASSID_GHOST) && m_type == COLLECTIBLETYPE_COIN;
            if ((heroTakes || ghostTakes) && c->fTransform && fTransform) {
                float d[4];
                bmVectorSub(d, c->fTransform->fPosition, fTransform->fPosition);
                if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kWatchDistanceSquared)
                    m_fadeBackInTimer = kGhostFadeTime;
            }
        }
        break;
    }
    default:
        break;
    }
    const bool spinning = m_state == COLLECTIBLE_SPAWNING || m_state == COLLECTIBLE_COLLECTIBLE ||
                          m_state == COLLECTIBLE_COLLECTED || m_state == COLLECTIBLE_UNCOLLECTIBLE;
    // In the other states the rate is 0 and the angle holds. It advances even when the class does
    // not spin, because the bob is driven by it as well.
    m_spinAngle = Aabs(m_spinAngle + (spinning ? kSpinRate : 0.0f) * dt);
    const CECCollectible* ec = Class();
    _TBBody* body = GetMainBody();
    if (ec && ec->fSpin && body) {
        float q[4];
        bmQuatYRotation(q, m_spinAngle);
        bcBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
    }
}

// The place is the parent's position plus the stored offset turned by the parent's orientation,
// with any bob from Update already in it. Only the node's second transform is written here, before
// the base's PostUpdate runs.
void CCollectible::PostUpdate()
{
    if (m_followParent && m_pParentNode && fNextTransform) {
        float position[4], orientation[4], offset[4];
        _TBBody* parentBody = nullptr;
        // A parent can be any world node; one with a body is read from the body, others from their
        // transform, and one with neither counts as the origin, unturned.
        if (auto* simulated = dynamic_cast<CFWorldNodeSimulationObject*>(m_pParentNode))
            parentBody = simulated->GetMainBody();
        if (parentBody) {
            bcBodyGetPosition(parentBody, position, BBODYPOSREF_ROTATION);
            bcBodyGetOrientation(parentBody, orientation, BBODYPOSREF_ROTATION);
        } else if (m_pParentNode->fTransform) {
            bmVectorCopy(position, m_pParentNode->fTransform->fPosition);
            bmVectorCopy(orientation, m_pParentNode->fTransform->fOrientation);
        } else {
            bmVectorSet(position, 0.0f, 0.0f, 0.0f, 1.0f);
            bmVectorSet(orientation, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        bmQuatRotateVector2(offset, orientation, m_relativePosition);
        bmVectorAdd(position, position, offset);
        position[3] = 1.0f;
        fNextTransform->SetPosition(position);
    }
    CPropObjectBase::PostUpdate();
}

// Collected moves the state on, so later contacts of the same touch are ignored. For the types in
// TakenAgain the state is the only guard, since m_collected stays 0.
int CCollectible::CollidedWith(EFEntityClassId, CPropObjectBase* other, _TBSimulationCollision*, int)
{
    if (m_enabled && !m_collected && m_state == COLLECTIBLE_COLLECTIBLE && other &&
        other == CCharacterManager::CurrentCharacter())
        Collected(1);
    return 1;
}

// No current character means no, as NodeClassIs is false for null. The last class takes type 2
// only, not full health (type 3).
bool CCollectible::TakesPickUp(const CPropCharacter* c, int type)
{
    return NodeClassIs(c, FENTITYCLASSID_GULPO) || NodeClassIs(c, FENTITYCLASSID_MAZEGULPO) ||
           NodeClassIs(c, FENTITYCLASSID_MAZEGHOST) ||
           (NodeClassIs(c, FENTITYCLASSID_MEKKOPLAYABLE) && type == COLLECTIBLETYPE_HEALTH);
}

void CCollectible::Collected(int reason)
{
    if (!TakesPickUp(CCharacterManager::CurrentCharacter(), m_type))
        return;
    // Set before the manager is told, so the flag is already right during its call.
    if (!TakenAgain(m_type))
        m_collected = 1;
    if (CCollectiblesManager* manager = Manager())
        manager->CollectibleCollected(this, reason);
    // A pick-up taken while out of play is still counted by the manager, but gets no effects and
    // stays hidden; a power pellet goes on through the whole sequence.
    if (m_state == COLLECTIBLE_HIDDEN && !IsClass(FENTITYCLASSID_POWERPELLET))
        return;
    m_state = COLLECTIBLE_COLLECTED;
    // With the timer at 0, the next Update goes straight to FinishFadingOut.
    m_fadeTimer = 0.0f;
    m_fadeLength = kFadeTime;
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pEffectManager && fTransform) {
        const float down[4] = {0.0f, -1.0f, 0.0f, 1.0f};
        float q[4];
        bmDirectionToQuat(q, down, 0.0f);
        for (const char* name : {"FX_CollectPickup1", "FX_PickupGlow"})
            game->m_pEffectManager->StartEffect(name, fTransform->fPosition, q, nullptr, fSector);
    }
    ShowChildren(0);
}

void CCollectible::FinishFadingOut()
{
    SetOpacity(0.0f);
    FruitRenderModes(this, 0);
    const CECCollectible* ec = Class();
    _TBBody* body = GetMainBody();
    // A helium pellet's class holds no collectible fields: it always comes back, after its own delay.
    const bool helium = IsClass(FENTITYCLASSID_HELIUMPOWERPELLET);
    // The helium test has to come first: such a pellet has a null ec, which is then never read,
    // here or for the delay below.
    if (helium || (ec && ec->fRespawns)) {
        m_state = COLLECTIBLE_WAITING;
        m_respawnTimer = helium ? kHeliumRespawn : ec->fRespawnDelay;
        FullScale();
        // The body is back in its simulation during the wait, but CollidedWith refuses touches
        // until state 2.
        IntoWantedSimulation();
        return;
    }
    m_state = COLLECTIBLE_HIDDEN;
    // From here SetSimulation only records a new simulation and does not move the body.
    m_enabled = 0;
    if (m_disableWhenGone)
        fFlags &= ~FWORLDNODE_ENABLED;
    if (m_hideWhenGone)
        fFlags &= ~FWORLDNODE_SHOWN;
    if (body)
        bcBodySetFlags(body, kBodyOutOfSpace, kBodyOutOfSpace);
}

// The manager is told while m_collected is still set, so a pick-up that was never marked collected
// is not uncounted.
void CCollectible::EnableAndReset(float fadeTime)
{
    if (m_collected)
        if (CCollectiblesManager* manager = Manager())
            manager->CollectableUnCollected(this);
    _TBBody* body = GetMainBody();
    if (!body)
        return;
    m_enabled = 1;
    m_collected = 0;
    EnableNode(1);
    ShowNode(1);
    FruitRenderModes(this, 0);
    // Exactly 0 skips the spawning state, so the pick-up can be touched at once; otherwise it
    // cannot be taken until the fade ends.
    if (fadeTime == 0.0f) {
        m_state = COLLECTIBLE_COLLECTIBLE;
        SetOpacity(1.0f);
    } else {
        m_fadeLength = m_fadeTimer = fadeTime;
        SetStateSpawning();
        bcBodySetFlags(body, kBodyDynamic, kBodyDynamic);
        bcBodySetMethodFlags(body, kMethodTrigger, kMethodTrigger);
    }
    FullScale();
    IntoWantedSimulation();
}

// Leaves the fade timers to the caller: both callers set m_fadeTimer and m_fadeLength first, and
// Update divides by the length.
void CCollectible::SetStateSpawning()
{
    m_state = COLLECTIBLE_SPAWNING;
    ForEachChild(
        this,
        [](CFWorldNode* child, int) {
            if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(child))
                effect->Restart();
        },
        0);
}

void CCollectible::Reset()
{
    m_collected = 0;
    m_enabled = m_startEnabled;
    _TBBody* body = GetMainBody();
    if (body)
        MoveBody(m_startPosition, false);
    // Drops whatever SetSimulation asked for since loading.
    m_pWantedSimulation = m_pHomeSimulation;
    if (m_enabled && body) {
        m_state = COLLECTIBLE_COLLECTIBLE;
        fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        SetOpacity(1.0f);
        FullScale();
        IntoWantedSimulation();
        FruitRenderModes(this, 0);
        return;
    }
    m_state = COLLECTIBLE_HIDDEN;
    fFlags &= ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
    if (body)
        ChangeSimulation(nullptr);
}

// The new ghost opacity is taken even when the fade is not restarted. A pick-up on its way back to
// full starts fading out again; one already fading out or fully ghosted is left alone.
void CCollectible::ShowUncollectible(float opacity)
{
    m_ghostOpacity = opacity;
    if (m_state == COLLECTIBLE_UNCOLLECTIBLE && (m_ghostFadeOutTimer > 0.0f || m_fadeBackInTimer <= 0.0f))
        return;
    m_state = COLLECTIBLE_UNCOLLECTIBLE;
    m_fadeBackInTimer = -1.0f;
    m_ghostFadeOutTimer = kGhostFadeTime;
}

// Every call sets the fade back to its full 0.25 seconds, so calling it each frame would keep the
// fade from ending.
void CCollectible::ShowCollectible()
{
    if (m_state != COLLECTIBLE_UNCOLLECTIBLE)
        return;
    m_fadeBackInTimer = kGhostFadeTime;
    // Update looks at the fade-out timer first, so it must be spent or the fade back would have to
    // wait for it.
    m_ghostFadeOutTimer = -1.0f;
}

void CCollectible::FadeBackIn()
{
    SetOpacity(1.0f);
    m_state = COLLECTIBLE_COLLECTIBLE;
}

void CCollectible::ApplyVelocity(float* velocity)
{
    if (_TBBody* body = GetMainBody()) {
        bcBodySetFlags(body, kBodyDynamic, kBodyDynamic);
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
}

// While out of play the choice is only stored; EnableAndReset applies it later.
void CCollectible::SetSimulation(_TBSimulation* simulation)
{
    if (simulation == m_pWantedSimulation)
        return;
    m_pWantedSimulation = simulation;
    if (m_enabled)
        IntoWantedSimulation();
}

void CCollectible::SetCollectiblePosition(float* position)
{
    // The start position moves too, because the bob takes its base height from it and Reset
    // returns to it.
    for (int i = 0; i < 4; i++)
        m_startPosition[i] = position[i];
    MoveBody(m_startPosition, true);
}

void CCollectible::EnableNode(int enable)
{
    CPropObjectBase::EnableNode(enable);
    // Only the first child is looked at, so an effect further along the list is not switched here.
    if (fFirstChild && fFirstChild->fType == kEffectNodeType)
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(fFirstChild))
            enable ? effect->SwitchOn() : effect->SwitchOff();
}

bool CCollectible::KeptOverRestart() const
{
    for (EFEntityClassId id : {FENTITYCLASSID_FRUITCOLLECTIBLE, FENTITYCLASSID_GULPOTROPHY,
                               FENTITYCLASSID_STARWISPCOLLECTIBLE, FENTITYCLASSID_REDCRYSTAL,
                               FENTITYCLASSID_BLUECRYSTAL, FENTITYCLASSID_YELLOWCRYSTAL})
        if (IsClass(id))
            return true;
    return false;
}

// The order and sizes written here must match the reads in LoadNode, and its extent count as well:
// three chars, four floats and a vector.
int CCollectible::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteChar(cursor, char(m_collected));
    UtilWriteChar(cursor, char(m_state));
    UtilWriteChar(cursor, char(m_enabled));
    for (float value : {Opacity(), m_ghostFadeOutTimer, m_fadeBackInTimer, m_ghostOpacity})
        UtilWriteFloat(cursor, value);
    UtilWriteVector(cursor, m_startPosition, 0);
    return 1;
}

void CCollectible::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CStreamExtent extent(*cursor);
    // Adds up the record before reading it: three chars, then seven words for the four floats and
    // the three parts of the vector. If fewer bytes are left, nothing more is read and the fields
    // keep their values.
    extent.Char(), extent.Char(), extent.Char();
    for (int i = 0; i < 4 + 3; i++)
        extent.Word();
    if (CheckpointBytesLeft(*cursor) < extent.Size())
        return;
    // Held in locals because the classes in KeptOverRestart may refuse them; the ghost timers and
    // the start position go straight into the members for every class.
    char collected, state, enabled;
    float opacity;
    UtilReadChar(cursor, &collected);
    UtilReadChar(cursor, &state);
    UtilReadChar(cursor, &enabled);
    UtilReadFloat(cursor, &opacity);
    UtilReadFloat(cursor, &m_ghostFadeOutTimer);
    UtilReadFloat(cursor, &m_fadeBackInTimer);
    UtilReadFloat(cursor, &m_ghostOpacity);
    UtilReadVector(cursor, m_startPosition, 0);
    const CMode_Game* game = CMode_Game::Get();
    // The whole record has been read by now, so the cursor stands at the next one even on this
    // early return. The kept classes take the saved flags only when a saved game is being loaded,
    // not on a checkpoint restart.
    if (KeptOverRestart() && !(game && (game->m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME)))
        return;
    m_collected = collected;
    m_state = ECollectibleState(state);
    m_enabled = enabled;
    SetOpacity(opacity);
}

void CCollectible::NodeLoaded()
{
    CPropObjectBase::NodeLoaded();
    // Health and full health stay shown even when marked collected.
    if (m_collected && !TakenAgain(m_type) && m_type != COLLECTIBLETYPE_HEALTH &&
        m_type != COLLECTIBLETYPE_FULLHEALTH)
        ShowNode(0);
}

CFWorldNode* NodeFactory_CCollectible() { return new ("File", 0, BALLOC_GAME) CCollectible; }
