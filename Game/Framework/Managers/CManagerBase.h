// The manager registry.
//
// Every manager of the game (the root mode's global ones, a level world's
// per-world ones, a room's dot manager, a character's state manager) derives
// from CManagerBase. Constructing one while the root game mode exists
// registers it in the root mode's one CManagerList, by type; destroying it
// unregisters it, keeping the others in order.
//
// Type and id name a manager across a checkpoint. The id is 0 until the
// level world's last fix-up pass runs FixupManagerList, which gives the
// kinds that come several to a level an id from what they belong to (a
// sector, a room, an owner's name). SaveManagerList then writes one record
// per manager with something to save, in registration order:
//
//     u32 type, u32 id, u32 size, the manager's SaveNode data
//
// where size counts from the size word to the end of the data. The caller
// ends the list with a zero word. LoadManagerList reads the records back to
// that terminator, hands each to the manager of its type and id, and
// realigns on the recorded size when a manager read more or less than it
// should. It is given the end of the stream: a record that would run past
// it ends the load, and a record that matches no manager is skipped by its
// size, each with a message.
#pragma once
#include <cstdint>

enum EManagerType : int32_t {
    MANAGERTYPE_ENEMY = 1,
    MANAGERTYPE_AUDIO = 2,
    MANAGERTYPE_MUSIC = 3,
    MANAGERTYPE_CAMERA = 4,
    MANAGERTYPE_CAMERASPLINE = 5,
    MANAGERTYPE_EFFECT = 6,
    MANAGERTYPE_EXPLOSION = 7,
    MANAGERTYPE_CHARACTER = 9,
    MANAGERTYPE_COLLECTIBLES = 10,
    MANAGERTYPE_CONVERSATION = 11,
    MANAGERTYPE_FALLINGOBJECT = 12,
    MANAGERTYPE_MUNDOT = 14,
    MANAGERTYPE_PROJECTILE = 15,
    MANAGERTYPE_SPEECH = 16,
    MANAGERTYPE_STATE = 17,
    MANAGERTYPE_BROKENPARTS = 18,
};
constexpr int MANAGERTYPE_COUNT = 19;   // counters for the values 0 to 18

class CManagerBase {
public:
    // Registers with the root game mode's list when there is one.
    explicit CManagerBase(EManagerType type);
    // Unregisters from the root game mode's list when there is one.
    virtual ~CManagerBase();
    // Reads what SaveNode wrote; nothing here.
    virtual void LoadNode(char** cursor);
    // Writes the manager's state at the cursor; 0 when there is nothing to
    // save (nothing here).
    virtual int SaveNode(char** cursor);

    EManagerType m_type;
    uint32_t m_id;
};

constexpr int MANAGERLIST_CAPACITY = 250;

class CManagerList {
public:
    CManagerList();
    virtual ~CManagerList();

    // Appends the manager with the type and id 0; refused with a message
    // when the list is full.
    void RegisterManager(CManagerBase* manager, EManagerType type);
    // Takes the manager out, keeping the order of the rest; nothing when it is not listed.
    void UnRegisterManager(CManagerBase* manager);
    // The first manager in registration order with the type and id, or null.
    CManagerBase* FindManager(char** cursor, EManagerType type, unsigned int id);
    // Gives camera-spline, dot and state managers their ids.
    void FixupManagerList();
    // One record per manager with something to save; the bytes the cursor moved.
    int SaveManagerList(char** cursor);
    // The manager's record, or nothing when it has nothing to save; the bytes the cursor moved.
    static int SaveManagerRecord(char** cursor, CManagerBase* manager);
    // Reads records up to the terminator (not consumed), or until a record
    // would pass `end`.
    void LoadManagerList(char** cursor, const char* end);

    CManagerBase* m_managers[MANAGERLIST_CAPACITY];
    int32_t m_count;
    int32_t m_countByType[MANAGERTYPE_COUNT];
};
