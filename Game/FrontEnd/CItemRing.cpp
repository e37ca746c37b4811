// The item ring: layout, spin, bob and turns.
#include "FrontEnd/CItemRing.h"

#include <algorithm>
#include <cmath>

#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr float PI = 3.1415927f;
constexpr float RADIANS_PER_DEGREE = 0.017453292f;
// A turn with less than this left takes its steps unscaled.
constexpr float TURN_EASE_END = 0.01f;
// The poll bits the ring and its meshes switch: update, foreground and the visibility answer.
constexpr uint32_t RING_POLLED = FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_VISIBLE;
constexpr uint32_t TEXT_POLLED = FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND;

const CECFrontEnd_ItemRing* RingClassOf(const CFWorldNode* node)
{
    return FrontEndClassData<CECFrontEnd_ItemRing>(node, FRONTENDCLASS_ITEMRING);
}

// The system's time scale; 1 while it is unset.
float TimeScale() { return feSystem && feSystem->fTimeScale > 0.0f ? feSystem->fTimeScale : 1.0f; }

// fmod keeps the sign of its first argument, so a negative remainder is lifted by one period:
// Wrap(-90, 360) gives 270. The period must be above 0.
float Wrap(float value, float period)
{
    value = std::fmod(value, period);
    return value < 0.0f ? value + period : value;
}

// The cast is unchecked. It relies on the list holding nothing but CItemRingEntry objects, which
// is what AddItem puts in.
CItemRingEntry* Item(CListEntry* entry) { return static_cast<CItemRingEntry*>(entry); }

}   // namespace

// The list is made here and nowhere else in the class, so once Shutdown has deleted it AddItem
// returns null and the ring stays empty.
CItemRing::CItemRing() : m_pItems(new ("File", 0, BALLOC_GAME) CNewList) {}

// Shutdown returns at once when the list is already gone, so it may also be called by hand before
// destruction.
CItemRing::~CItemRing() { Shutdown(); }

// The tilt: about x, then about y (turned half round, so that place 0 is the
// nearest), then about z.
void CItemRing::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_ItemRing* data = RingClassOf(this);
    // On pass 0, or without a ring record, the members keep the values they had, which for a new
    // ring are the header's defaults with an untilted ring.
    if (pass == 0 || !data)
        return;
    m_turn = ITEMRING_STILL;
    m_turned = m_turnAmount = 0.0f;
    m_selectedIndex = 0;
    m_pSelected = nullptr;
    ShowNode(0);
    m_widgetId = data->fWidgetId;
    m_turnSpeed = data->fValue2;
    m_radius = data->fValue3;
    m_unread[0] = data->fValue4;
    m_unread[1] = data->fValue5;
    m_bobbing = data->fByte2;
    m_bobHeight = data->fValue6;
    m_bobSpeed = data->fValue7;
    const float x = data->fRotationX * RADIANS_PER_DEGREE;
    // With all three record angles at 0, the half turn takes local (0, 0, r) to (0, 0, -r). At
    // radius 100, place 0 then stands at depth 300 once RingPoint has added ITEMRING_DEPTH.
    const float y = (data->fRotationY + 180.0f) * RADIANS_PER_DEGREE;
    const float z = data->fRotationZ * RADIANS_PER_DEGREE;
    const float rx[3][3] = {{1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}};
    const float ry[3][3] = {{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}};
    const float rz[3][3] = {{std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}};
    float yx[3][3];
    // Matrix products do not commute. RingPoint multiplies the matrix by a column vector, so the
    // rightmost factor acts first: this is y times x, and the next loop puts z on the left.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            yx[r][c] = ry[r][0] * rx[0][c] + ry[r][1] * rx[1][c] + ry[r][2] * rx[2][c];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m_tilt[r][c] = rz[r][0] * yx[0][c] + rz[r][1] * yx[1][c] + rz[r][2] * yx[2][c];
}

void CItemRing::Init()
{
    UpdateItems();
    m_turn = ITEMRING_STILL;
    m_turned = 0.0f;
    // With no selection the getters answer 0 or null, and the next Rotate picks its entry from the
    // index instead of stepping from a pointer.
    m_pSelected = nullptr;
    m_selectedIndex = 0;
    m_bobOffset = 0.0f;
    m_resetByInit = 0.0f;
}

// Angle 0 gives local (0, bob, radius) and a quarter turn gives (radius, bob, 0). The bob goes in
// before the tilt, so items rise and sink along the ring's own tilted axis rather than straight up
// the screen.
void CItemRing::RingPoint(float angle, float bob, float point[3]) const
{
    const float local[3] = {std::sin(angle) * m_radius, bob, std::cos(angle) * m_radius};
    for (int r = 0; r < 3; r++)
        point[r] = m_tilt[r][0] * local[0] + m_tilt[r][1] * local[1] + m_tilt[r][2] * local[2];
    // Both offsets are added after the tilt, so they are not rotated and the centre of the ring
    // stays at the same depth whatever the record's angles.
    point[0] += fProperties[FOVERLAYPROP_X].value;
    point[2] += ITEMRING_DEPTH;
}

// The mesh draws at the origin of its camera's space, so a camera at the
// inverse of a move to the point shows it there.
void CItemRing::PlaceMesh(CItemRingEntry* item, const float point[3]) const
{
    CCollectibleMesh* mesh = item->m_pMesh;
    if (!mesh || !mesh->fCamera)
        return;
    // A ring point of (0, 0, 300) puts the camera at (0, 0, -300), which leaves the mesh 300 in
    // front of it.
    mesh->fCamera->GetTransform()->SetPosition(-point[0], -point[1], -point[2]);
    mesh->fCameraPlacedByOwner = 1;
}

// The text point is projected through the mesh's camera over the whole
// display, then brought to the mesh box's share of it.
void CItemRing::PlaceText(CItemRingEntry* item) const
{
    CCollectibleMesh* mesh = item->m_pMesh;
    // The display sizes are divisors below, so a missing system or a size of 0 leaves the text
    // where it was.
    if (!item->m_pCountText || !mesh || !mesh->fCamera || !feSystem || feSystem->fDisplayWidth <= 0 ||
        feSystem->fDisplayHeight <= 0)
        return;
    // The projection below uses the view set here, so the camera must already have been placed by
    // PlaceMesh. That camera remains the current view on return, which is why Update sets the
    // world's camera up again after its loop.
    mesh->fCamera->SetupView(nullptr);
    bdSetIdentityObjectMatrix();
    const float in[4] = {0.0f, ITEMRING_TEXT_DROP, 0.0f, 1.0f};
    float out[4] = {};
    bdProjectVertices(out, in, 1);
    // For example, a projected x of 320 on a display 640 wide, with a mesh box 512 wide, becomes
    // 320 * 512 / 640 = 256.
    item->m_pCountText->AlterToPosition(out[0] * mesh->fWidth / float(feSystem->fDisplayWidth),
                                        out[1] * mesh->fHeight / float(feSystem->fDisplayHeight), 0.0f, 0, 0);
}

void CItemRing::ScaleText(CItemRingEntry* item) const
{
    if (!item->m_pCountText)
        return;
    // The sine runs from -1 to 1, so the scale runs from 0.5 to 1.5. With four items the shift is
    // a quarter turn, giving 1.5 at the front, 1 at the sides and 0.5 at the back.
    const float scale = (std::sin(item->m_placeAngle + m_placeAngle) + 2.0f) * 0.5f;
    item->m_pCountText->AlterToScale(scale, scale, 0.0f, 0, 0);
}

void CItemRing::UpdateItems()
{
    if (!m_pItems || m_pItems->m_count == 0)
        return;
    // The early return above keeps the count from being 0 here. Four items stand 1.5708 radians
    // apart.
    m_placeAngle = TWO_PI / float(m_pItems->m_count);
    CListEntry* entry = m_pItems->GetFirst();
    for (int i = 0; i < m_pItems->m_count; i++, entry = m_pItems->GetNext(entry)) {
        CItemRingEntry* item = Item(entry);
        // The difference may be negative: with four items and index 1, item 0 gets -1.5708 and
        // item 1 gets 0. Sine and cosine take that as it is, and a later turn wraps it into 0 to
        // TWO_PI.
        item->m_placeAngle = float(i - int(m_selectedIndex)) * m_placeAngle;
        float point[3];
        // Items are laid out at rest height. When bobbing is on, the next Update puts each one
        // back at its own phase.
        RingPoint(item->m_placeAngle, 0.0f, point);
        PlaceMesh(item, point);
        PlaceText(item);
        ScaleText(item);
    }
}

// A turn: the first frame's step is whole; later ones are scaled by the sine
// of the share turned, which eases the turn out towards its end, until
// less than 0.01 radians remain.
void CItemRing::Update()
{
    CFWorldNodeTextureOverlay::Update();
    const float frame = CFSystem::deltaTSeconds;
    const float scale = TimeScale();
    float step = 0.0f;
    bool ends = false;
    if (m_turn != ITEMRING_STILL) {
        step = frame * m_turnSpeed / scale;
        const float left = m_turnAmount - m_turned;
        // Before anything is turned the sine would be 0 and the turn could never start, hence the
        // test on m_turned. On a quarter turn of 1.5708 the factor is 1 at the halfway point and
        // about 0.14 at 1.5, and it would keep shrinking without the cut-off at TURN_EASE_END.
        if (m_turned > 0.0f && left > TURN_EASE_END && m_turnAmount > 0.0f)
            step *= std::sin(PI * m_turned / m_turnAmount);
        // Cutting the last step to what is left makes the turn end exactly on a place, however
        // long the frame was. A turn of 0 steps has nothing left and so ends in its first frame.
        if (step >= left) {
            step = left;
            ends = true;
        }
    }
    const int count = m_pItems ? m_pItems->m_count : 0;
    CListEntry* entry = count ? m_pItems->GetFirst() : nullptr;
    for (int i = 0; i < count; i++, entry = m_pItems->GetNext(entry)) {
        CItemRingEntry* item = Item(entry);
        CCollectibleMesh* mesh = item->m_pMesh;
        // The spin counts frames, not seconds: at a time scale of 1 an item goes round once in 360
        // / 0.8 = 450 updates.
        item->m_spinAngle = Wrap(item->m_spinAngle + ITEMRING_SPIN_PER_FRAME / scale, 360.0f);
        if (mesh) {
            const float spin = item->m_spinAngle;
            mesh->AlterProperties(FOVERLAYPROP_ROTY, 1, &spin, FPROPERTYCHANGE_TO, 0.0f, 0, 0);
            mesh->DirtyMatrix();
        }
        if (m_bobbing) {
            // Each entry keeps its own phase, starting at 0 when it is made, so items added at
            // different times bob out of step.
            item->m_bobPhase = Wrap(item->m_bobPhase + m_bobSpeed * frame * scale, TWO_PI);
            // The member is shared by all items and overwritten for each one. The turn branch
            // below may read it because it was set for this same item in this same pass.
            m_bobOffset = std::sin(item->m_bobPhase) * m_bobHeight;
            float point[3];
            RingPoint(item->m_placeAngle, m_bobOffset, point);
            PlaceMesh(item, point);
            if (mesh && mesh->fCamera)
                mesh->fCamera->fFlags &= ~0xC0000000u;
            PlaceText(item);
        }
        if (m_turn != ITEMRING_STILL) {
            // The next entry in the list stands at plus one place angle, so a right turn has to
            // subtract to bring it to the front. This matches Rotate, where right adds 1 to the
            // index.
            const float moved = m_turn == ITEMRING_TURNINGLEFT ? step : -step;
            item->m_placeAngle = Wrap(item->m_placeAngle + moved, TWO_PI);
            float point[3];
            // The bob branch placed the item at its old angle, so the point is worked out again
            // from the new angle with the same bob.
            RingPoint(item->m_placeAngle, m_bobbing ? m_bobOffset : 0.0f, point);
            PlaceMesh(item, point);
            PlaceText(item);
            ScaleText(item);
        }
    }
    if (m_turn != ITEMRING_STILL) {
        m_turned += step;
        // The turn is marked as over only after the loop, because each item tests m_turn to take
        // this last step.
        if (ends)
            m_turn = ITEMRING_STILL;
    }
    // The world's own view back after the meshes' cameras.
    if (CGameMode_FrontEndWorld* world = dynamic_cast<CGameMode_FrontEndWorld*>(fGetWorld()))
        if (CFCamera* camera = world->GetCurrentCamera()) {
            camera->SetupView(world->fCameraContext);
            camera->Update(frame);
        }
}

// A call made while a turn is running is dropped, not queued, so callers that want another turn
// must ask again once m_turn is still.
void CItemRing::Rotate(uint8_t steps, bool right)
{
    const int count = m_pItems ? m_pItems->m_count : 0;
    if (count < 2 || m_turn != ITEMRING_STILL)
        return;
    m_turn = right ? ITEMRING_TURNINGRIGHT : ITEMRING_TURNINGLEFT;
    m_turned = 0.0f;
    m_turnAmount = float(steps) * m_placeAngle;
    // Going left from 0 is handled apart because -1 % count would be -1 in C++, not the last
    // index. With four entries, left from 0 gives 3 and right from 3 gives 0.
    m_selectedIndex = uint8_t(right ? (m_selectedIndex + 1) % count : (m_selectedIndex == 0 ? count - 1
                                                                                               : m_selectedIndex - 1));
    // From no selection the turn selects the entry it brings to the front.
    if (!m_pSelected)
        m_pSelected = GetItem(m_selectedIndex);
    else
        m_pSelected = Item(right ? m_pItems->GetNext(m_pSelected) : m_pItems->GetPrev(m_pSelected));
}

void CItemRing::RotateLeft(uint8_t steps) { Rotate(steps, false); }

void CItemRing::RotateRight(uint8_t steps) { Rotate(steps, true); }

// An id of 0 reads the same as no selection, so callers can tell the two apart only if their ids
// avoid 0.
int CItemRing::GetSelectedID() const { return GetTotalNumberOfItems() && m_pSelected ? m_pSelected->m_id : 0; }

CCollectibleMesh* CItemRing::GetSelectedOverlay() const
{
    return GetTotalNumberOfItems() && m_pSelected ? m_pSelected->m_pMesh : nullptr;
}

int CItemRing::GetNumberOfSelectedItem() const
{
    return GetTotalNumberOfItems() && m_pSelected ? m_pSelected->m_count : 0;
}

uint8_t CItemRing::GetTotalNumberOfItems() const { return m_pItems ? uint8_t(m_pItems->m_count) : 0; }

CItemRingEntry* CItemRing::GetItem(int index) const
{
    if (!m_pItems || index < 0 || index >= m_pItems->m_count)
        return nullptr;
    CListEntry* entry = m_pItems->GetFirst();
    for (int i = 0; i < index; i++)
        entry = m_pItems->GetNext(entry);
    return Item(entry);
}

// Whenever the selected entry leaves the ring the previous one becomes the
// selection, whatever the amount taken (a selection left on a released entry
// would be read after it is gone). The selected index is then the selected
// entry's place in the shortened list, so that the item at the front is the
// one the ring reports.
void CItemRing::RemoveItemFromRing(int type, uint8_t amount)
{
    // Entries without a mesh have no type to compare and are passed over. The search stops at the
    // first match, so a second entry of the same type is left alone.
    const int count = GetTotalNumberOfItems();
    CItemRingEntry* found = nullptr;
    CListEntry* entry = count ? m_pItems->GetFirst() : nullptr;
    for (int i = 0; i < count && !found; i++, entry = m_pItems->GetNext(entry))
        if (Item(entry)->m_pMesh && Item(entry)->m_pMesh->GetCollectibleType() == type)
            found = Item(entry);
    if (found) {
        // The sum is done in int so that taking more than there is goes negative instead of
        // wrapping: 3 less 5 is -2 and the item leaves, while 3 less 2 is 1 and it stays.
        const bool leaves = int(found->m_count) - int(amount) < 1;
        // The neighbour has to be fetched while the entry is still linked, before Destroy.
        if (found == m_pSelected && leaves)
            m_pSelected = Item(m_pItems->GetPrev(found));
        if (leaves) {
            if (found->m_pMesh) {
                found->m_pMesh->ShowNode(0);
                found->m_pMesh->SetPollingFlags(0, FNODEPOLL_FOREGROUND);
            }
            if (m_pSelected == found)
                m_pSelected = nullptr;   // it was the only entry
            found->Destroy();
            // The index is looked up again because places shift: with the entry at index 2
            // selected, removing the one at index 0 makes it 1. With no selection IndexOf gives
            // -1, which is raised to 0.
            m_selectedIndex = uint8_t(std::max(IndexOf(m_pSelected), 0));
        } else {
            found->m_count = uint8_t(found->m_count - amount);
        }
    }
    if (GetTotalNumberOfItems() == 0)
        m_pSelected = nullptr;
    // The spacing depends on the count, so the remaining items spread out: going from four to
    // three widens the gap from 90 to 120 degrees.
    UpdateItems();
}

// Only the pointers are compared and the argument is never read through, so null simply gives -1.
int CItemRing::IndexOf(const CItemRingEntry* item) const
{
    const int count = GetTotalNumberOfItems();
    CListEntry* entry = count ? m_pItems->GetFirst() : nullptr;
    for (int i = 0; i < count; i++, entry = m_pItems->GetNext(entry))
        if (Item(entry) == item)
            return i;
    return -1;
}

void CItemRing::SetRingAlpha(float alpha)
{
    // The clamp comes first because converting a float outside the range of uint8_t is undefined.
    // The fraction is dropped, so 0.5 gives 63.
    const uint8_t value = uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 127.0f);
    const int count = GetTotalNumberOfItems();
    CListEntry* entry = count ? m_pItems->GetFirst() : nullptr;
    for (int i = 0; i < count; i++, entry = m_pItems->GetNext(entry)) {
        CItemRingEntry* item = Item(entry);
        if (item->m_pMesh)
            item->m_pMesh->SetAlphaValue(value);
        if (item->m_pCountText)
            item->m_pCountText->AlterToColour(127, 127, 127, value, 0.0f, 0);
    }
}

void CItemRing::SetVisible(bool visible)
{
    EnableNode(visible);
    ShowNode(0);
    // The ring's own poll bits are set whether it is being shown or hidden, unlike those of its
    // meshes and texts below, which follow the flag.
    SetPollingFlags(RING_POLLED, RING_POLLED);
    const int count = GetTotalNumberOfItems();
    CListEntry* entry = count ? m_pItems->GetFirst() : nullptr;
    for (int i = 0; i < count; i++, entry = m_pItems->GetNext(entry)) {
        CItemRingEntry* item = Item(entry);
        if (item->m_pMesh) {
            item->m_pMesh->ShowNode(visible);
            item->m_pMesh->EnableNode(visible);
            item->m_pMesh->SetPollingFlags(visible ? RING_POLLED : 0, RING_POLLED);
        }
        if (item->m_pCountText) {
            FrontEndSetShownAndEnabled(item->m_pCountText, visible);
            item->m_pCountText->SetPollingFlags(visible ? TEXT_POLLED : 0, TEXT_POLLED);
        }
    }
}

uint8_t CItemRing::GetOrderKey() const
{
    const CECFrontEnd_ItemRing* data = RingClassOf(this);
    // The value is cut towards zero and then to 8 bits, so 2.9 gives 2 and 300 gives 44.
    return data ? uint8_t(int(data->fValue2)) : 0;
}

void CItemRing::Shutdown()
{
    if (!m_pItems)
        return;
    // An entry holds its mesh and count text as plain pointers and has no code to free them, so
    // they outlive the ring's list.
    m_pItems->Clear(1);
    delete m_pItems;
    m_pItems = nullptr;
    m_pSelected = nullptr;
}

CItemRingEntry* CItemRing::AddItem(CCollectibleMesh* mesh, CFWorldNodeStringOverlay* countText, int id, uint8_t count)
{
    if (!m_pItems)
        return nullptr;
    auto* item = new ("File", 0, BALLOC_GAME) CItemRingEntry;
    item->m_pMesh = mesh;
    item->m_pCountText = countText;
    item->m_id = id;
    item->m_count = count;
    m_pItems->AddEntry(item, true);
    // A larger count narrows the spacing, so every item moves, not just the new one. Adding does
    // not select: m_pSelected stays as it was, even for the first item.
    UpdateItems();
    return item;
}
