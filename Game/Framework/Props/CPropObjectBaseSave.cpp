// The simulated prop's checkpoint record (the byte-stream helpers; the short
// unaligned, every other value aligned to 4):
//
//     u16  flags: bit 0 enabled, bit 1 shown, bit 2 the body out of collision
//     u32  the attachment parent's name CRC, 0 when not attached; when attached:
//          u32 attach flags, u32 actor-node CRC, the offset's position (three
//          floats) and orientation (packed), u32 the offset's flags (0: none)
//     with a ghost object: i32 state, f32 opacity, and in state 2 f32 transmute value
//
// Enemies keep records of their own and write none here. A record cut short
// is read as far as it holds.
#include <iterator>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"

namespace {

enum : uint16_t {
    SAVEDPROP_ENABLED = 0x1,
    SAVEDPROP_SHOWN = 0x2,
    SAVEDPROP_NOCOLLISION = 0x4,
};

// The pick-ups whose state a restored checkpoint leaves alone unless a saved game is being loaded.
constexpr EFEntityClassId kKeptPickUps[] = {FENTITYCLASSID_FRUITCOLLECTIBLE,    FENTITYCLASSID_GULPOTROPHY,
                                            FENTITYCLASSID_STARWISPCOLLECTIBLE, FENTITYCLASSID_REDCRYSTAL,
                                            FENTITYCLASSID_BLUECRYSTAL,         FENTITYCLASSID_YELLOWCRYSTAL};
// Of those, the ones that also keep their attachment.
constexpr int kKeptAttachments = 3;

bool LoadingSavedGame()
{
    // With no game mode running the answer is false, so the kept pick-ups stay as they are.
    const CMode_Game* game = CMode_Game::Get();
    return game && (game->m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME);
}

void SetCollision(_TBBody* body, bool off)
{
    // A prop may have no body, in which case there is nothing to switch. The mask limits the
    // change to the one bit.
    if (body)
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, off ? uint32_t(BBODYFLAG_NOCOLLISION) : 0u);
}

}   // namespace

int CPropObjectBase::SaveNode(char** cursor)
{
    // LoadNode leaves on the same class test before it touches the cursor, so both sides agree
    // that nothing is in the stream.
    if (IsClass(FENTITYCLASSID_MASTERENEMY))
        return 0;
    const _TBBody* body = fGetBody();
    uint16_t flags = 0;
    if (fFlags & FWORLDNODE_ENABLED)
        flags |= SAVEDPROP_ENABLED;
    if (fFlags & FWORLDNODE_SHOWN)
        flags |= SAVEDPROP_SHOWN;
    // A prop without a body saves this bit clear, the same as one that collides.
    if (body && (body->flags & BBODYFLAG_NOCOLLISION))
        flags |= SAVEDPROP_NOCOLLISION;
    UtilWriteShort(cursor, short(flags));
    UtilWriteUint32(cursor, fAttachedTo ? fAttachedTo->fNameCRC : 0);
    if (fAttachedTo) {
        static const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
        static const TBQuaternion unturned = {0.0f, 0.0f, 0.0f, 1.0f};
        const CFTransform* offset = fAttachmentOffset;
        UtilWriteUint32(cursor, fAttachmentFlags);
        UtilWriteUint32(cursor, fActorNodeCRC);
        // A missing offset still writes a position and an orientation, which keeps the block the
        // same size in both cases. The zero flags after them tell LoadNode to build no offset.
        UtilWriteVector(cursor, offset ? offset->fPosition : origin, 0);
        UtilWriteQuaternion(cursor, offset ? offset->fOrientation : unturned);
        UtilWriteUint32(cursor, offset ? offset->fFlags : 0);
    }
    // Nothing in the record marks this block, so the prop that loads it must have a ghost object
    // exactly when the one that saved it did.
    if (m_pGhostObject) {
        UtilWriteInt(cursor, m_pGhostObject->m_state);
        UtilWriteFloat(cursor, m_pGhostObject->m_opacity);
        if (m_pGhostObject->m_state == GHOSTSTATE_TURNINGREAL)
            UtilWriteFloat(cursor, m_pGhostObject->m_transmuteValue);
    }
    return 1;
}

void CPropObjectBase::LoadNode(char** cursor)
{
    // The extent is measured before anything is read, so a record too short for the flags leaves
    // both cursor and prop unchanged.
    if (IsClass(FENTITYCLASSID_MASTERENEMY) || !RecordHolds(*cursor, [](CStreamExtent& e) { e.Short(); }))
        return;
    bool keptPickUp = false, keptAttachment = false;
    // The order of the table matters: indices 0 to 2 keep their attachment too, while the red
    // crystal at index 3 sets only keptPickUp.
    for (int i = 0; i < int(std::size(kKeptPickUps)); i++)
        if (IsClass(kKeptPickUps[i])) {
            keptPickUp = true;
            keptAttachment |= i < kKeptAttachments;
        }
    const bool savedGame = LoadingSavedGame();
    const auto aWord = [](CStreamExtent& e) { e.Word(); };
    short word;
    UtilReadShort(cursor, &word);
    const uint16_t flags = uint16_t(word);
    if (!keptPickUp || savedGame) {
        uint32_t state = 0;
        if (flags & SAVEDPROP_ENABLED)
            state |= FWORLDNODE_ENABLED;
        if (flags & SAVEDPROP_SHOWN)
            state |= FWORLDNODE_SHOWN;
        // Only the enabled and shown bits are replaced. The node's other flags survive the load.
        fFlags = (fFlags & ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN)) | state;
        SetCollision(fGetBody(), flags & SAVEDPROP_NOCOLLISION);
    }
    if (!RecordHolds(*cursor, aWord))
        return;
    unsigned int parentCrc;
    UtilReadUint32(cursor, &parentCrc);
    if (parentCrc) {
        // Measures the whole attachment block in the order SaveNode writes it, so it is read
        // entirely or not at all. Five words, three shorts for the packed orientation and a last
        // word come to 20 + 6 + 2 of padding + 4 = 32 bytes. A change to either side must be made
        // here as well.
        if (!RecordHolds(*cursor, [](CStreamExtent& e) {
                e.Word(), e.Word(), e.Word(), e.Word(), e.Word(), e.Short(), e.Short(), e.Short(), e.Word();
            }))
            return;
        unsigned int attachFlags, nodeCrc, offsetFlags;
        TBVector position;
        TBQuaternion orientation;
        UtilReadUint32(cursor, &attachFlags);
        UtilReadUint32(cursor, &nodeCrc);
        UtilReadVector(cursor, position, 0);
        UtilReadQuaternion(cursor, orientation);
        UtilReadUint32(cursor, &offsetFlags);
        // The values above are read even when the attachment will not be remade, since the cursor
        // must reach the ghost block. No world, a kept attachment or an unknown parent each leave
        // the prop attached as it is.
        CGameMode_World* world = CGameMode_World::Current();
        auto* parent = world && (!keptAttachment || savedGame)
                           ? dynamic_cast<CFWorldNodeAdvanced*>(world->FindNodeByCrc(parentCrc, nullptr, 1))
                           : nullptr;
        if (parent) {
            MakeAttachment(parent, nodeCrc, attachFlags);
            if (offsetFlags) {
                auto* offset = new ("File", 0, BALLOC_GAME) CFTransform(position, offsetFlags);
                offset->SetOrientation(orientation);
                // The orientation is set before the offset is handed over, and the pointer must
                // not be used here after Release.
                SetAttachmentOffset(offset);
                offset->Release();
            }
        }
    }
    // Each value is checked on its own, so a record that ends early leaves the later fields with
    // the values they had.
    if (m_pGhostObject && RecordHolds(*cursor, aWord)) {
        UtilReadInt(cursor, &m_pGhostObject->m_state);
        if (RecordHolds(*cursor, aWord))
            UtilReadFloat(cursor, &m_pGhostObject->m_opacity);
        // Tests the state just read, not the one the prop had before, because the saved state
        // decided whether this value was written.
        if (m_pGhostObject->m_state == GHOSTSTATE_TURNINGREAL && RecordHolds(*cursor, aWord))
            UtilReadFloat(cursor, &m_pGhostObject->m_transmuteValue);
    }
    // Collectibles also go through the show and enable calls, after the attachment is settled. A
    // record that ends before the parent's CRC or inside the attachment block returns earlier and
    // never gets here.
    if (IsClass(FENTITYCLASSID_COLLECTIBLE) && (!keptPickUp || savedGame)) {
        ShowNode((flags & SAVEDPROP_SHOWN) ? 1 : 0);
        EnableNode((flags & SAVEDPROP_ENABLED) ? 1 : 0);
    }
}

// Brings the prop into line with the ghost object's state and opacity, which LoadNode may have
// just replaced, so it has to run after the record is read.
void CPropObjectBase::NodeLoaded()
{
    if (!m_pGhostObject || m_pGhostObject->IsRealFromTheStart())
        return;
    if (fActorResource && fActorResource->fInstance) {
        // The alpha goes in first, because the render pass flags are refreshed from the actor as
        // it then stands.
        fActorResource->fAlpha = m_pGhostObject->m_opacity;
        fActorResource->RefreshRenderPassFlags();
    }
    _TBBody* const body = fGetBody();
    switch (m_pGhostObject->m_state) {
    case GHOSTSTATE_GHOSTLY:
        // The mask covers both bits, so setting one clears the other and the prop is never polled
        // as ghostly and made real at once.
        SetPollingFlags(PROPPOLL_GHOSTLY, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
        ShowNode(0);
        SetCollision(body, true);
        break;
    case GHOSTSTATE_REAL:
        SetPollingFlags(PROPPOLL_MADEREAL, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
        m_pGhostObject->m_opacity = 1.0f;
        ShowNode(1);
        SetCollision(body, false);
        break;
    // The two turning states take the visibility and collision of the state they are heading for,
    // but leave the polling flags alone.
    case GHOSTSTATE_TURNINGREAL:
        ShowNode(1);
        SetCollision(body, false);
        break;
    case GHOSTSTATE_TURNINGGHOSTLY:
        ShowNode(0);
        SetCollision(body, true);
        break;
    default:
        break;
    }
}
