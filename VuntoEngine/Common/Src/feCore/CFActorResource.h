// Actor resources: a placed, animated, drawn actor from a package.
//
// The resource client of an actor file: when the package arrives it finds
// the actor (or, with a level-of-detail list, each level's actor, all of one
// node layout) and makes an instance of level 0's actor, switched to the
// level in use; when the package goes the instance goes, and the level list,
// transform, render parameters and node handles stay for the next load.
//
// Each frame the owner calls Update: the animation advances (on far levels
// only every few frames, with the time of the frames skipped, and the root
// motion gathered spread over the frames until the next update), the level
// is chosen by the squared camera distance (or a chooser), and the node
// matrices are prepared. Preparation of the position and of the nodes runs
// at most once a frame (flag bits 12 and 13), whichever of the update and
// the render passes comes first; the last pass of the frame clears the bits
// again when the transform moves. The owner stores its visibility test's
// result in the instance before the render passes: the solid and colour-key
// passes in its mid-ground phase, the alpha pass (which also draws a faded
// actor whole at its alpha) in its foreground phase.
//
// Node handles (_TFNodeInstancePtr) name nodes by CRC and are resolved at
// every load and cleared at every unload, so holders keep them for good.
#pragma once
#include <cstdint>

#include "bActor/bActor.h"
#include "feCore/CFResourceClient.h"

class CFActorNodeTransform;
class CFActorResource;
class CFRenderParms;
class CFTransform;

// Flag bits. Callers pass whole initial words, so the positions are fixed;
// "state" bits are the resource's own bookkeeping.
enum : uint32_t {
    FACTOR_ANIMATING = 0x80000000,           // state: the queue or tree runs
    FACTOR_NEVERSKIP = 0x40000000,           // animate every frame on every level
    FACTOR_NODESDIRTY = 0x20000000,          // state: prepare the nodes again
    FACTOR_NODESDIRTYALWAYS = 0x10000000,    // state: the transform moves
    FACTOR_POSITIONDIRTY = 0x08000000,       // state: set the instance matrix again
    FACTOR_POSITIONDIRTYALWAYS = 0x04000000, // state: the transform moves
    FACTOR_SOLIDPASS = 0x01000000,           // state
    FACTOR_CKEYPASS = 0x00800000,            // state
    FACTOR_ALPHAPASS = 0x00400000,           // state
    FACTOR_OWNTRANSFORM = 0x00200000,        // make a moving transform at construction
    FACTOR_SETINACTOR = 0x00100000,          // the animation set is the actor's own file
    FACTOR_TEXTUREFRAMES = 0x00080000,       // state: the actor has animated textures
    FACTOR_FRAMESBYTIME = 0x00040000,        // run the texture frames by time
    FACTOR_HIDDEN = 0x00020000,              // the passes draw nothing
    FACTOR_FIRSTPREP = 0x00010000,           // state: the first preparation is pending
    FACTOR_POSTUPDATE = 0x00008000,          // call PostUpdate at the end of Update
    FACTOR_NODESPREPARED = 0x00002000,       // state: this frame
    FACTOR_POSITIONPREPARED = 0x00001000,    // state: this frame
    FACTOR_HASANIMSET = 0x00000800,          // bound to an animation resource
    FACTOR_ANIMTREE = 0x00000200,            // the instance is made in tree mode
    FACTOR_PENDING = 0x00000100,             // keep requests made before the animations arrive
    FACTOR_NOSCALE = 0x00000080,             // animation states without scale
    FACTOR_MORPHS = 0x00000040,              // state: the instance has morph targets
    FACTOR_SPAREINVISIBLE = 0x00000020,      // advance an invisible instance without evaluating its nodes
};

// Actor flags the resource reads.
enum : uint32_t {
    BACTORFLAG_SOLID = 0x20,
    BACTORFLAG_CKEY = 0x40,
    BACTORFLAG_ALPHA = 0x80,
    BACTORFLAG_FADEDALPHA = 0x2000,   // the alpha pass of a faded actor; animated textures to look for
    BACTORFLAG_LIGHTMAPPED = 0x4000,
    BACTORFLAG_VERTEXALPHABLEND = 0x10000,
};

constexpr int FACTOR_MAX_LEVELS = 5;

// A named node of an actor resource: null while the actor is not loaded or lacks the node.
struct _TFNodeInstancePtr {
    _TBActorNodeInstance* node;
    uint32_t crc;
    CFActorResource* owner;
    _TFNodeInstancePtr* next;
};
using TFNodeInstancePtr = _TFNodeInstancePtr;

using TFLevelOfDetailCallback = void (*)(CFActorResource* resource, int newLevel, int oldLevel, unsigned int context);
using TFLevelOfDetailChooser = int (*)(CFActorResource* resource, unsigned int context);

class CFActorResource : public CFResourceClient {
public:
    // A client of the actor of that name in the package, its instance with a
    // queue (or tree) of that length; FACTOR_OWNTRANSFORM gives it a moving transform.
    CFActorResource(unsigned int packageCrc, const char* name, int queueLength, int flags);
    CFActorResource(unsigned int packageCrc, unsigned int nameCrc, int queueLength, int flags);
    // Releases the render parameters and the transform and frees the handles.
    ~CFActorResource() override;
    // Finds the actors and makes the instance; 0 when no actor is in the package.
    int Load(_TBPackageIndex* package) override;
    // Frees the instance; the level list, handles and transform stay.
    void Unload() override;
    // A copy with the levels, alpha, render parameters and transform, registered for the mode.
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    // Whether the queue plays something.
    virtual int IsAnimPlaying();
    // The frame's work, dt in sixtieths of a second.
    virtual void Update(float dt);
    // Called at the end of Update with FACTOR_POSTUPDATE; nothing here.
    virtual void PostUpdate(float dt);
    // Sets the instance's matrix from the transform when it changed, then prepares the nodes; once a frame.
    virtual void PreparePosition();
    // The position prepared and the actor's box tested against the view, for an actor no world node draws
    // (whose node's test would set its visibility); the visibility, 0 without an instance.
    int TestOwnVisibility();
    // The pass bits from the actor's geometry and the alpha.
    virtual void RefreshRenderPassFlags();
    // Draw one pass: solid, colour key, and the alpha pass (a faded actor whole).
    virtual void fRenderSolid();
    virtual void fRenderCKey();
    virtual void fRenderAlpha();
    // Takes over another resource's pose, node by index or by name.
    virtual void CopyStateFrom(CFActorResource* source, int matchByName);

    // Holds the transform (a reference), letting the old one go.
    void SetTransform(CFTransform* transform);
    // Holds the render parameters (a reference; null allowed) and applies them.
    void SetRenderParms(CFRenderParms* parms);
    // The render parameters' modes, or normal solid drawing without them.
    void PrepareRenderModes();

    // Appends a level (a distance above 1, kept squared, or a screen size); 0 past five levels.
    int AddLevelOfDetail(const char* actorName, float value);
    // Switches the instance to the level's actor; 0 for an unknown or unloaded level or another node layout.
    int SetLevelOfDetail(int level);
    // The level for a squared camera distance.
    int GetLevelOfDetailByDist(float squaredDistance);
    // Names the level's actor; looked up at once, or the client reloaded for the level in use.
    void SetMesh(unsigned int actorCrc, int level);
    // Told of every switch of level.
    void SetLevelOfDetailCallback(TFLevelOfDetailCallback callback, unsigned int context);
    // Picks the level each frame instead of the distance rule (none when null).
    void SetLevelOfDetailChooser(TFLevelOfDetailChooser chooser, unsigned int context);

    // Prepares the node matrices when something changed; at most once a frame.
    void PrepareNodes();
    // The overall opacity 0 to 1; below 1 only the alpha pass draws.
    void SetActorAlpha(float alpha);
    // The passes, unless hidden or without geometry for them.
    void RenderSolidPass();
    void RenderCKeyPass();
    void RenderAlphaPass();
    // The second texture stage multiplies by the lightmap (doubled, clamped); the restore undoes it.
    void SetupForLightmapRendering();
    void RestoreFromLightmapRendering();
    // Hooks for vertex-alpha texture blending; nothing here.
    void SetupForVertAlphaTexBlendRendering();
    void RestoreFromVertAlphaTexBlendRendering();

    // The node instance of that name CRC, or null without an instance.
    _TBActorNodeInstance* FindNode(unsigned int nodeCrc);
    // The handle for that node CRC, made when new.
    _TFNodeInstancePtr* GetNewNodeInstancePtr(unsigned int nodeCrc);
    // The existing handle for that CRC, or null.
    _TFNodeInstancePtr* FindNodeInstancePtr(unsigned int nodeCrc);
    // The node's world position (of the offset, when given) and orientation; 0
    // and nothing written without an instance or node.
    int GetNodeInfo(_TFNodeInstancePtr* handle, float* worldPosition, float* localOffset, float* worldOrientation);
    int GetNodeInfo(_TBActorNodeInstance* node, float* worldPosition, float* localOffset, float* worldOrientation);
    // Every handle's node looked up again, set to null, or every handle freed.
    void LoadNodeInstances();
    void UnloadNodeInstances();
    void DeleteNodeInstances();

    TFLevelOfDetailCallback fLevelCallback;
    uint32_t fLevelCallbackContext;
    TFLevelOfDetailChooser fLevelChooser;
    uint32_t fLevelChooserContext;
    CFRenderParms* fRenderParms;
    TFValidationHandle fRenderParmsHandle;
    _TFNodeInstancePtr* fNodeHandles;
    uint32_t fLevelCrcs[FACTOR_MAX_LEVELS];
    _TBActor* fLevelActors[FACTOR_MAX_LEVELS];
    float fLevelValues[FACTOR_MAX_LEVELS];
    int8_t fLevelIntervals[FACTOR_MAX_LEVELS];
    int8_t fLevelCount;
    int8_t fCurrentLevel;
    int8_t fFramesSinceUpdate;
    float fSkippedTime;   // sixtieths
    float fLastLevelDistance;
    int32_t fQueueLength;
    uint32_t fActorFlags;
    float fAlpha;
    CFTransform* fTransform;
    _TBActorInstance* fInstance;
    int32_t fTextureFrame;        // -1: by time
    float fTextureFrameTime;      // milliseconds
    float fTextureFrameSpeed;
    CFActorNodeTransform* fFollowers;   // node transforms that follow this resource

private:
    void fConstruct(int queueLength, int flags);
    // The actor layer's instance flags for the resource's flags.
    uint32_t fInstanceFlags() const;
    // Whether the per-frame work is left to be done again next frame, given
    // which passes follow this one.
    void fEndOfPasses(uint32_t followingPasses);
    // The first steps of every pass: position and nodes prepared, the frame's
    // bits cleared after the last pass, the render parameters applied. False
    // when the instance is not visible.
    bool fBeginPass(uint32_t followingPasses);
    // Prepares the position and nodes of an actor that has no pass to draw (no mesh).
    void fPrepareUndrawn();
    // The texture frames and the texture pointers before a draw.
    void fSetTextureFrames();
};
