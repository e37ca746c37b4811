// Animation trees: an instance created in tree mode is animated by a tree of
// nodes instead of its queue.
//
// ANIMATION nodes play one segment each at their own phase (0 to 1) and
// rate; STATE nodes blend their children (at most eight) with per-child
// weights that move toward targets at set rates, optionally per actor node
// (blend bytes that limit a child to part of the body), and a child marked as
// a layer is applied on top of its siblings' blend. Each update walks the
// tree depth first: weights move, ANIMATION nodes advance, wrap and finish
// (fading out or handing over to a successor), evaluate their segment into a
// pose array of one state per actor node, and STATE nodes blend their
// children's arrays into their own; the root's array then poses the node
// instances and its root motion becomes the instance's. Finished and faded
// nodes leave the tree by themselves; owners follow through per-node
// callbacks, whose results, or-ed together, run the update again at time 0.
//
// The nodes come from a pool in the instance's storage; the weight stacks of
// the blend live in the locked cache.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

enum : uint8_t {
    BANIMTREE_FREE = 0,
    BANIMTREE_ATTACHED = 1,
    BANIMTREE_ANIMATION = 2,
    BANIMTREE_STATE = 3,
};

// Node flags.
enum : uint16_t {
    BANIMTREEFLAG_PLAYTIME = 0x0001,      // ANIMATION set-up: speed is a play time in seconds
    BANIMTREEFLAG_STARTSECONDS = 0x0002,  // ANIMATION set-up: start is in seconds
    BANIMTREEFLAG_FADEREMOVE = 0x0004,    // removed at weight and target 0
    BANIMTREEFLAG_KEEP = 0x0008,          // never removed (the root)
    BANIMTREEFLAG_VARIANTS = 0x0010,      // a random variant on every wrap
    BANIMTREEFLAG_NOREPEAT = 0x0020,      // never the variant that just played
    BANIMTREEFLAG_BLENDALWAYS = 0x0040,   // STATE: blend at weight 0, keep the children's weights per actor node
    BANIMTREEFLAG_LAYER = 0x0080,         // applied on top of the siblings' blend
    BANIMTREEFLAG_WRAPPED = 0x0100,       // wrapped in the last update
    BANIMTREEFLAG_DEFAULTBLEND = 0x0200,  // no per-actor-node weight set
};

enum EBAnimTreeCallbackReason : int32_t {
    BANIMTREECALLBACK_FINISHED = 0,
    BANIMTREECALLBACK_SUCCEEDED = 2,   // raised on the successor that took over
    BANIMTREECALLBACK_WRAPPED = 3,
    BANIMTREECALLBACK_UPDATING = 4,
    BANIMTREECALLBACK_UPDATED = 5,
    BANIMTREECALLBACK_REACHED = 6,     // the weight reached its target
    BANIMTREECALLBACK_FADING = 7,      // a finished ANIMATION node became a fading STATE node
};

struct _TBAnimTreeNode;
using TBAnimTreeCallback = int (*)(EBAnimTreeCallbackReason reason, _TBActorInstance* instance,
                                   _TBAnimTreeNode* node, void* context);

// A pose for one actor node; in no-scale mode the scale is not used.
struct _TBAnimTreeAnimState {
    TBVector position;
    TBVector scale;
    TBQuaternion rotation;
};

constexpr int BANIMTREE_MAXCHILDREN = 8;   // the weight stacks blend no more

struct _TBAnimTreeNode {
    uint8_t kind;
    int8_t index;       // own index (0 unless the owner sets it)
    int8_t successor;   // -1 none: the node (successor - index) records away takes over
    _TBAnimTreeAnimState* states;   // one per actor node
    uint8_t* blend;     // one per actor node: 255 the parent actor node's, else weight x 254
    uint16_t* hints;    // two per actor node: the key searches' hints of position and rotation
    _TBAnimTreeNode* prev;   // siblings form a ring
    _TBAnimTreeNode* next;
    _TBAnimTreeNode* parent;
    _TBAnimTreeNode* firstChild;
    float target, weight, rate;   // the weight moves by rate per sixtieth toward the target
    float phase;                  // ANIMATION: 0 to 1 through the segment
    float phaseRate;              // per sixtieth
    _TBActorAnimSegment* segment; // ANIMATION
    uint32_t stateId;             // STATE
    int8_t plays;                 // left; bit 7 set plays for ever
    uint8_t callbackFlags;        // 1 << reason for each reason delivered
    uint16_t flags;
    TBAnimTreeCallback callback;
    void* context;
    TBVector rootTranslation;
    TBQuaternion rootRotation;
    float fadeOutTime;            // seconds a finished ANIMATION node fades out; 0 removes it
    float debugValue;
    uint64_t updateTime;          // timer ticks of the node's last update
    char debugName[20];
};
using TBAnimTreeNode = _TBAnimTreeNode;

struct TBAnimTreeDebugInfo {
    uint32_t animationNodes, actorNodesEvaluated, actorNodesBlended, blends;
    uint64_t blendTime, evaluateTime;
};
extern TBAnimTreeDebugInfo bAnimTreeDebugInfo;

// Re-runs of one update at time 0 at most; a callback asking for more is logged.
constexpr int BANIMTREE_MAXRERUNS = 8;

// ---------------------------------------------------------------- storage
// Bytes of tree storage an instance of `nodeCount` actor nodes with `count`
// tree nodes needs.
uint32_t bAnimTreeStorageSize(int count, int nodeCount, int noScale);
// Sets up the tree in the storage that follows the node instances: every
// node free, the first the root STATE node.
void InitActorAnimTree(_TBActorInstance* instance, uint8_t* storage);

// ---------------------------------------------------------------- building
// A new node attached as the last child of `parent` (the root when null);
// null when the pool is exhausted, the parent has eight children or the
// instance has no tree.
_TBAnimTreeNode* baAnimTreeAttachNode(_TBActorInstance* instance, _TBAnimTreeNode* parent);
// Makes the node play the segment: speed a multiple of its length (or a play
// time with 0x1), start a phase (or seconds with 0x2), `plays` times (for
// ever with bit 7).
void baAnimTreeSetNodeType_Animation(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBActorAnimSegment* segment,
                                     float speed, float start, unsigned char flags, int plays);
// Makes the node blend its children.
void baAnimTreeSetNodeType_State(_TBActorInstance* instance, _TBAnimTreeNode* node, unsigned int stateId,
                                 unsigned char flags);
// Moves the node's weight to `target` over `seconds` from `current` (the
// present weight when negative); at once for 0 seconds or less.
void baAnimTreeSetNodeBlend(_TBAnimTreeNode* node, float target, float seconds, float current);
// The node's weight for one actor node (0 to 1); negative: the parent actor node's.
void baAnimTreeSetActorNodeBlend(_TBAnimTreeNode* node, _TBActorNodeInstance* actorNode, float weight);
// The node's phase rate as `speed` x its segment's length / 60.
void baAnimTreeSetNodeAnimSpeed(_TBAnimTreeNode* node, float speed);
void baAnimTreeSetNodeCallback(_TBAnimTreeNode* node, TBAnimTreeCallback callback, void* context,
                               unsigned char callbackFlags);
// The first node from `start` (the root when null) down whose identifier is
// `id`: an ANIMATION node's segment CRC, a STATE node's state identifier.
_TBAnimTreeNode* baAnimTreeFindNode(_TBActorInstance* instance, unsigned int id, _TBAnimTreeNode* start);
// Frees the node (the root when null) and all below it; 1 when all were
// freed, 0 when something (the root) was kept.
int baAnimTreeFlush(_TBActorInstance* instance, _TBAnimTreeNode* node);
void baAnimTreeSetDebugName(_TBAnimTreeNode* node, const char* name);

// ---------------------------------------------------------------- updating
// Updates the tree by `timeStep` sixtieths and poses the node instances.
void bUpdateAnimTree(_TBActorInstance* instance, float timeStep);
void bUpdateAnimTreeHierarchy(_TBActorInstance* instance, float timeStep, _TBAnimTreeNode* node);
// Evaluates the node's segment at the frame into its states: every actor
// node, without scales, or only the motion node.
void bEvaluateAnimTreeAnimNode(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame);
void bEvaluateAnimTreeAnimNodeNoScale(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame);
void bEvaluateAnimTreeAnimNodeOffscreen(_TBActorInstance* instance, _TBAnimTreeNode* node, int frame);
// Blends the children's states into the STATE node's.
void bBlendAnimNodeChildrenHierarchy(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode** children,
                                     int count);
void bBlendAnimNodeChildrenOffscreen(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode** children,
                                     int count);
