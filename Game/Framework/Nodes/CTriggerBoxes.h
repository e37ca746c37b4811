// The game's trigger boxes. The prompt box shows a prompt while the current
// character stands in it and lets the player run its condition node, which
// never evaluates by itself. FP_CTriggerBoxBase is the base of the
// hint-camera boxes: it answers whether a point lies inside it, or inside
// any trigger box below it, each level of children seeing the point raised
// by one unit more than its parent.
#pragma once
#include <cstdint>

#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/CNewList.h"
#include "frRuntime/CFWorldNodeTrigger.h"

class CFStringTableResource;
class FP_CPropPlayer;

// The prompt text's buffer: longer texts are cut to fit with their terminator.
constexpr int kPromptTextSize = 128;

class CPromptAndTriggerBox : public CFWorldNodeTriggerBox {
public:
    // Every pass: updated every frame; after the first, takes the condition node and the key from a
    // prompt class (none from a class of another kind) and disables the condition.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // While a character is current, keeps the prompt's text from the class's string table, and shows
    // it while that character is inside.
    void Update() override;

    // Runs the condition once (enabled for the evaluation only) and hides the prompt.
    void ExecuteCondition();

    CFWorldNode* m_pCondition = nullptr;
    uint32_t m_promptKey = 0;
    CFStringTableResource* m_pStringTable = nullptr;
    char m_promptText[kPromptTextSize] = {};
    uint8_t m_colour[4] = {255, 255, 255, 255};
};

class FP_CTriggerBoxBase : public CFWorldNodeTriggerBox, public CSaveableNode {
public:
    // The bounding radius from the box's maximum corner and the node's scale.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Hooks of derived boxes; nothing here.
    virtual void AfterParsed();
    virtual void PlayerInBox(FP_CPropPlayer* player);
    int SaveNode(char** cursor) override;
    void LoadNode(char** cursor) override;

    // Whether the point lies strictly inside the box; its local point into `local` when given.
    bool ContainsPoint(const float* point, float* local);
    // Whether the box, or a trigger box below it, holds the point (raised by 1 a level when `raise`).
    bool ContainsPointRecursive(const float* point, bool raise);

    CListEntry m_listEntry;   // a manager's list of boxes
    float m_boundingRadius = 0.0f;
};

class FP_CHintBoxEntry;

// A hint-camera box: it joins the level world's hint-camera manager on the last pass.
class CHintCameraBox : public FP_CTriggerBoxBase {
public:
    // Leaves the hint-camera manager's list.
    ~CHintCameraBox() override;
    // The base's; on the last pass, joins the level world's hint-camera manager (once).
    void PostLoadFixup(CFMode_World* world, int pass) override;

    FP_CHintBoxEntry* m_pHintEntry = nullptr;   // its entry in that list, while both live
};
