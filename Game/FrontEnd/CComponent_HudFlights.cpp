// The HUD's flying pick-up meshes: copies of the object bank's collectible
// meshes queued as they are made, let go one every queue spacing, and landed
// (counted as collected) halfway through their position change.
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float MESH_WIDTH = 128.0f;
constexpr float MESH_HEIGHT = 96.0f;
// The flying copy's camera stands this far from it.
constexpr float MESH_CAMERA_DISTANCE = 60.0f;
constexpr float MESH_TURN = 180.0f;
constexpr float MESH_TURN_SECONDS = 1.0f;
// Treasure types land without being counted.
constexpr int TREASURE_FIRST = 18;
constexpr int TREASURE_LAST = 22;
constexpr int FRUIT_NONE = 3;
// The power-pill item's place.
constexpr float PILL_TARGET_X = 232.0f;
constexpr float PILL_TARGET_Y = 172.0f;
constexpr float PILL_FLIGHT_SECONDS = 1.0f;
constexpr float PILL_QUEUE_SPACING = 0.5f;
constexpr float STATUS_ITEM_SECONDS = 2.0f;

// Frame time multiplied by the front-end system's time scale, or by 1 when there is no system. The
// queue timer and the flights both count on this, so a time scale of 0 holds them still, unlike
// the item slides, which run on unscaled time.
float ScaledFrameTime() { return CFSystem::deltaTSeconds * (feSystem ? feSystem->fTimeScale : 1.0f); }

// The links live in the record itself, so a record can be on one list at a time; both links are
// overwritten here.
void Append(SHudMeshList& list, SHudMovingMesh* record)
{
    record->next = nullptr;
    record->previous = list.last;
    if (list.last)
        list.last->next = record;
    else
        list.first = record;
    list.last = record;
    list.count++;
}

// A null neighbour means the record is that end of the list, so the list's own first or last
// pointer moves instead. The record must be on this very list, because the count drops without a
// check.
void Unlink(SHudMeshList& list, SHudMovingMesh* record)
{
    (record->previous ? record->previous->next : list.first) = record->next;
    (record->next ? record->next->previous : list.last) = record->previous;
    record->next = record->previous = nullptr;
    list.count--;
}

// The last record of the slots without a node, or null.
SHudMovingMesh* LastFree(SHudMovingMesh* slots)
{
    for (int i = HUD_MESH_SLOTS - 1; i >= 0; i--)
        if (!slots[i].node)
            return &slots[i];
    return nullptr;
}

}   // namespace

// Queues a hidden copy; LaunchQueuedMesh shows it and sets it moving. Four floats are read through
// `from` but just two through `to`, which is why AddPowerPillToHUD can pass a two-float target.
void CComponent_Hud::CreateMovingMesh(int type, float* from, float* to, float duration, float scale, int running)
{
    if (m_queue.count >= HUD_MESH_QUEUE_MAX || !from || !to || !m_pMainPanel)
        return;
    CFrontEnd_Manager* const manager = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pFrontEndManager : nullptr;
    auto* bank = manager ? dynamic_cast<CFrontEnd_Mesh*>(manager->GetMeshFromObjectBank(type)) : nullptr;
    if (!bank)
        return;
    auto* copy = dynamic_cast<CFrontEnd_Mesh*>(
        bank->ReplicateNode(m_pMainPanel, m_pMainPanel->fSector, FATTACH_CHILD, "CopyOf%s", 0));
    // The copy already hangs under the main panel when the slot is looked for, so if no slot is
    // free it has to be deleted again.
    SHudMovingMesh* const record = LastFree(m_queueSlots);
    if (!copy || !record) {
        delete copy;
        return;
    }
    copy->SetSize(MESH_WIDTH, MESH_HEIGHT);
    copy->SetScale(scale);
    copy->Init();
    copy->SetVisible(false);
    copy->SetPollingFlags(FNODEPOLL_TESTVISIBILITY, FNODEPOLL_TESTVISIBILITY);
    // The camera stands in front of the mesh, placed by the HUD rather than by the actor's size.
    if (copy->fCamera)
        copy->fCamera->GetTransform()->SetPosition(0.0f, 0.0f, -MESH_CAMERA_DISTANCE);
    copy->fCameraPlacedByOwner = 1;
    *record = {copy, {from[0], from[1], from[2], from[3]}, {to[0], to[1], 0.0f, 1.0f}, type, duration, running,
               nullptr, nullptr};
    // The world may delete the copy first (going with its panel): that clears the record.
    copy->fWatcher = reinterpret_cast<CFWorldNode**>(&record->node);
    // The first mesh into an empty queue need not wait out the spacing. With a spacing of 0.5,
    // three meshes queued in one frame leave at about 0, 0.5 and 1 second.
    if (m_queue.count == 0)
        m_queueTimer = 0.0f;
    Append(m_queue, record);
}

// Called when a pill mesh sets off and again when it lands. Types other than these four return
// without touching the item.
void CComponent_Hud::ShowPillOfType(int type)
{
    EPowerPills pill;
    switch (type) {
    case COLLECTIBLETYPE_CHROMEPILL: pill = POWERPILL_CHROME; break;
    case COLLECTIBLETYPE_ELECTRICPILL: pill = POWERPILL_ELECTRICITY; break;
    case COLLECTIBLETYPE_STOMPPILL: pill = POWERPILL_STOMP; break;
    case COLLECTIBLETYPE_RIBBONPILL: pill = POWERPILL_RIBBON; break;
    default: return;
    }
    CCollectiblesManager* const collectibles =
        CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pCollectiblesManager : nullptr;
    SetActivePowerPill(pill, uint8_t(collectibles ? collectibles->m_collected[type] : 0), false);
}

// A mesh that finds every flight slot taken stays first in the queue until one frees.
void CComponent_Hud::LaunchQueuedMesh()
{
    // Handles at most one record per call. The early returns leave the timer at or below zero, so
    // the next update tries again without waiting out another spacing.
    SHudMovingMesh* const queued = m_queue.first;
    if (queued && !queued->node) {
        Unlink(m_queue, queued);   // its copy went with the world
        return;
    }
    SHudMovingMesh* const flight = m_flights.count < HUD_MESH_SLOTS ? LastFree(m_flightSlots) : nullptr;
    if (!queued || !flight)
        return;
    CFrontEnd_Mesh* const node = queued->node;
    node->fProperties[FOVERLAYPROP_ROTY].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
    // The movement is given the full duration, while the flight record below keeps half of it. A
    // one-second flight therefore has 0.5 seconds left on its record when it sets off.
    node->AlterPosition(queued->from[0], queued->from[1], queued->to[0], queued->to[1], queued->duration, 0.0f, 0, 0,
                        0);
    // The goal is half the present scale, reached over the full duration; a running flight is
    // removed before that.
    node->AlterToScale(node->fProperties[FOVERLAYPROP_SCALEX].value / 2, node->fProperties[FOVERLAYPROP_SCALEY].value / 2,
                       queued->duration, 0, 0);
    const float turn = MESH_TURN;
    node->AlterProperties(FOVERLAYPROP_ROTY, 1, &turn, FPROPERTYCHANGE_TO, MESH_TURN_SECONDS, 0, 1);
    node->SetVisible(true);
    *flight = {node, {}, {}, queued->type, queued->duration / 2, queued->running, nullptr, nullptr};
    // The watcher must move from the queue record to the flight record; otherwise deletion of the
    // node by the world would clear the wrong slot and leave the flight with a dangling pointer.
    node->fWatcher = reinterpret_cast<CFWorldNode**>(&flight->node);
    ShowPillOfType(queued->type);
    Append(m_flights, flight);
    Unlink(m_queue, queued);
    // Clearing the node is what frees the queue slot for LastFree. The flight record now holds the
    // copy.
    queued->node = nullptr;
    m_queueTimer = m_queueSpacing;
}

// The flight must still have its node, which UpdateMovingMeshes checks before calling.
void CComponent_Hud::LandMesh(SHudMovingMesh* flight)
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    if (flight->type < TREASURE_FIRST || flight->type > TREASURE_LAST) {
        // Counting comes before ShowPillOfType, so the number shown on the item is read after this
        // pick-up has been reported.
        if (game && game->m_pCollectiblesManager)
            game->m_pCollectiblesManager->CollectibleCollected(flight->type, 0, FRUIT_NONE, nullptr, 0);
        if (auto* status = dynamic_cast<CComponent_Zovudezorez*>(game ? game->m_pStatusScreen : nullptr))
            status->AddItemToPowerPelletList(flight->type, 1, STATUS_ITEM_SECONDS);
        ShowPillOfType(flight->type);
    }
    flight->duration = 0.0f;
    flight->running = 1;
    // The node is taken out of its owning set before deletion, so that the set is not left holding
    // a deleted overlay.
    if (flight->node->fOwningSet)
        flight->node->fOwningSet->RemoveOverlay(flight->node);
    flight->node->Delete();
    flight->node = nullptr;
    Unlink(m_flights, flight);
}

// Meshes in flight land and count even after the queue has emptied.
void CComponent_Hud::UpdateMovingMeshes()
{
    if (m_queue.count == 0 && m_flights.count == 0)
        return;
    const float dt = ScaledFrameTime();
    if (m_queue.count >= 1) {
        m_queueTimer -= dt;
        if (m_queueTimer <= 0.0f)
            LaunchQueuedMesh();
    }
    // Walks the slots rather than the linked list, so LandMesh can unlink a record without
    // upsetting the loop. It runs after the launch, so a mesh let go in this update is already
    // counted down here.
    for (int i = HUD_MESH_SLOTS - 1; i >= 0; i--) {
        SHudMovingMesh& flight = m_flightSlots[i];
        if (!flight.node)
            continue;
        // The test comes before the subtraction, so a flight lands one update after its time runs
        // out. With 0.5 left and frames of 0.25, the launching update leaves 0.25, the next 0, and
        // the third lands it. A flight that is not running keeps its time and waits.
        if (flight.duration <= 0.0f)
            LandMesh(&flight);
        else if (flight.running)
            flight.duration -= dt;
    }
}

// Only marks the records; the landing itself happens in UpdateMovingMeshes. Meshes in flight land
// at its next call, while queued ones still leave one per spacing, each landing in the same update
// it is launched. Writing to free slots does no harm, since a record is filled in whole when it is
// taken.
void CComponent_Hud::ExpireMovingMeshes()
{
    for (SHudMovingMesh* slots : {m_queueSlots, m_flightSlots})
        for (int i = 0; i < HUD_MESH_SLOTS; i++) {
            slots[i].running = 1;
            slots[i].duration = 0.0f;
        }
}

// The running timer is left alone, so a new spacing counts from the next launch.
void CComponent_Hud::SetMovingQueueSpeed(float spacing) { m_queueSpacing = spacing; }

void CComponent_Hud::AddPowerPillToHUD(int type, float* from, float scale)
{
    float target[2] = {PILL_TARGET_X, PILL_TARGET_Y};
    if (SHudItemRecord* pill = Bound(HUDITEM_POWERPILL)) {
        // An item already in or on its way in is left alone, so its slide does not start over. One
        // that is off or leaving is called back, so that the pill has something to fly to.
        if (pill->state == HUDSLIDE_OFF || pill->state == HUDSLIDE_OUTREQUESTED || pill->state == HUDSLIDE_SLIDINGOUT) {
            StartSlideIn(HUDITEM_POWERPILL);
            pill->shownTime = 0.0f;
        }
    }
    CreateMovingMesh(type, from, target, PILL_FLIGHT_SECONDS, scale, 1);
    // The spacing is shared by the whole queue and stays at this value for later meshes of other
    // types too.
    SetMovingQueueSpeed(PILL_QUEUE_SPACING);
}
