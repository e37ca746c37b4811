// The records of props, simulation nodes and simulation objects. A prop's
// record follows the advanced node record; a simulation node's the common
// one; a simulation object's is a prop's without the prop's last int, then
// its kind and the body or system record, whose entity class a caller
// writes from the schema's rows (wsClassRecord).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "worldscript/worldscriptNodes.h"

// A level of detail: an actor's name ("<nomesh>" for none; with light-map
// variants, ".lmp" in the name adds the light-map actor) and the switch
// value: a camera distance above 1, a projected size below it.
struct WsPropLevel {
    std::string mesh;
    float distance = 0.0f;
};

struct WsProp {
    WsAdvancedNode node;
    bool lightMapVariants = false;
    bool animationTree = false;
    int32_t animationCount = 0;           // 0: a static actor
    std::optional<float> drawDistance;    // none: the node's own
    std::optional<int32_t> levelCount;    // none: the number of levels
    int32_t actorDeploy = 1;
    std::vector<WsPropLevel> levels;
    std::string animationSet = "<nomesh>";
    int32_t animationDeploy = 1;
    uint32_t defaultAnimation = 0;        // a segment's CRC
    bool stencilShadow = false;
    std::string shadowActor = "<nomesh>";
    int32_t shadowDeploy = 1;
    int32_t lightCount = 3;
    bool ownRig = false;
    bool animationMovesNode = false;
    bool noScaleAnimation = false;
    std::string collisionMesh = "<nomesh>";   // "<merged>": merged into a root's body
    int32_t collisionDeploy = 1;
    // A plain prop's last word: an outline's red, green, blue (bits 31 to 8)
    // and thickness in tenths of a unit (bits 7 to 0); 0 none.
    uint32_t outline = 0;
};

struct WsSimulation {
    WsNode node;
    float gravity[3] = {0.0f, -980.0f, 0.0f};
    float methodParameter = 1.0f;
    float subStepRate = 240.0f;   // sub-steps a second
    float minStepRate = 20.0f;    // frames a second below which a frame is cut short; 0 none
    int32_t method = 1;
    int32_t maxContacts = 200;
    int32_t pairOrder = 2;        // 0, 1 or another
    bool flag10 = false;
    bool flag20 = false;
    int32_t solver = 1;           // 0 sets the solver's flag 0x10
    int32_t maxBodies = 100;
    int32_t maxJoints = 20;
    int32_t pointsPerContact = 0;
    float maxSpeed = 0.0f;
    float maxAngularSpeed = 0.0f;
    float airViscosity = 0.0f;
    float springFactor = 1.0f;
    float sleep[4] = {1.0f, 0.1f, 1.0f, 0.1f};   // linear and angular speed, then the two others
    bool restTest = false;
    bool unscaledThresholds = false;
    float restTime = 0.0f;
    float restDistance = 0.0f;
    float restAngle = 0.0f;
    int32_t jointsPerGroup = 0;
    int32_t rows = 0;             // below 1: from the joints
};

struct WsSimulationObject {
    WsProp prop;
    int32_t kind = 0;   // 0 a body, 1 a system, 2 none
    // Kind 0 and 1: the body or system class (none: "<noentclass>").
    std::optional<WsEntityClass> entityClass;
    uint32_t collisionGroup = 0;
    uint32_t collisionExclusion = 0;
    bool mergeRoot = false;   // kind 0
    std::string data;         // kind 1: the simulation data's name
    int32_t dataDeploy = 1;
};

// A collision node's flags, in the record's order, and its division size.
struct WsCollisionNode {
    WsNode node;
    bool dynamic = false;       // 0x1
    bool autoBounds = false;    // 0x40
    bool noSelfTest = false;    // 0x4
    bool neverPaired = false;   // 0x80
    bool noSiblings = false;    // 0x100
    bool noDescent = false;     // 0x200
    int32_t divisionSize = 0;   // 0 or 1: never divided
};

// A joint between two simulation objects (an empty name: the world).
struct WsJoint {
    WsNode node;
    int32_t kind = 0;
    std::string object1, object2;   // node names, written as their CRCs
    uint32_t bodyId1 = 0, bodyId2 = 0;
    float secondAnchor[3] = {0.0f, 0.0f, 0.0f};
    bool active = true;
    bool solved = true;
    bool createFlag29 = false;
    bool breakable = false;
    bool worldAxes = false;
    bool movementSphere = false;
    float springFactor = 1.0f;
    float limitSpringFactor = 1.0f;
    float dampingFactor = 1.0f;
    float jointSize = 0.0f;
    float linearFriction = 0.0f;
    float angularFriction = 0.0f;
    float breakingThreshold = 0.0f;   // written only for a breakable joint
    int32_t axes[3] = {0, 1, 2};
    float limits[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // degrees
    float parameters[9] = {};
    float torque = 0.0f;
};

// The prop record alone, as a prop and a simulation object share it.
void wsPropRecord(WsTokens* out, const WsProp& prop);
// The advanced record, the prop record and the prop's last int.
void wsProp(WsTokens* out, const WsProp& prop);
void wsSimulation(WsTokens* out, const WsSimulation& simulation);
void wsSimulationObject(WsTokens* out, const WsSimulationObject& object);
void wsCollisionNode(WsTokens* out, const WsCollisionNode& node);
void wsJoint(WsTokens* out, const WsJoint& joint);
