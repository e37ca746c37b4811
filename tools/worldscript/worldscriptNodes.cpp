// The records of world nodes.
#include "worldscript/worldscriptNodes.h"

#include <initializer_list>

#include "bKernel/bString.h"

// Writes the common and the advanced node record as tokens appended to the caller's list. No token
// carries a field name, so the order of the statements is the record's layout, and moving one
// changes what each later value means. wsNode writes the common part, and wsAdvancedNode calls it
// first, then adds drawing and attachment values. An optional value either leaves out its tokens
// after a 0 flag, as the transform does, or keeps its place with a 0, as the priorities do.
void wsFloats(WsTokens* out, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        out->push_back(wsFloat(values[i]));
}

void wsFlags(WsTokens* out, std::initializer_list<bool> flags)
{
    for (bool flag : flags)
        out->push_back(wsInt(flag ? 1 : 0));
}

uint32_t wsNodeName(const std::string& name) { return bkStringLwrCRC(name.c_str(), 0); }

void wsClassOrNone(WsTokens* out, const std::optional<WsEntityClass>& entityClass)
{
    if (entityClass)
        wsEntityClass(out, *entityClass);
    else
        wsNoEntityClass(out);
}

namespace {

void wsPlacement(WsTokens* out, const WsPlacement& placement)
{
    // Ten floats in all, with no flag of their own; a caller with an optional placement writes the
    // flag first.
    wsFloats(out, placement.position, 3);
    wsFloats(out, placement.scale, 3);
    wsFloats(out, placement.orientation, 4);
}

}   // namespace

void wsNode(WsTokens* out, const WsNode& node)
{
    wsFlags(out, {node.transform.has_value()});
    if (node.transform)
        wsPlacement(out, *node.transform);
    // The six bounds floats follow even when the flag is 0, so the record's length does not depend
    // on it.
    wsFlags(out, {node.boundsGiven});
    wsFloats(out, node.boundsMin, 3);
    wsFloats(out, node.boundsMax, 3);
    wsFlags(out, {node.enabled, node.shown, node.isStatic, node.actionListRunning});
    out->push_back(wsHex(node.userFlags));
    wsFlags(out, {node.timerRunning});
    out->push_back(wsFloat(node.timer));
    out->push_back(wsInt(node.counter));
    wsFlags(out, {node.checksPortals});
    out->push_back(wsHex(wsNodeName(node.target)));
    wsFlags(out, {node.pausedWhileHidden, node.pausedWhileRoomHidden, node.pausedWhileSectorHidden,
                  node.pausedOutsideRoom, node.pausedOutsideSector, node.updatedWithPackageOnly});
    // The count has to come from here, since wsActionList writes the actions without one.
    out->push_back(wsInt(int32_t(node.actions.size())));
    wsActionList(out, node.actions);
}

void wsAdvancedNode(WsTokens* out, const WsAdvancedNode& node)
{
    wsNode(out, node.node);
    // Two tokens for each of the four passes: unset gives 0 0, while a set priority of 0 gives 1
    // 0.
    for (const std::optional<int8_t>& priority : node.priorities) {
        wsFlags(out, {priority.has_value()});
        out->push_back(wsInt(priority.value_or(0)));
    }
    out->push_back(wsHex(node.lightMask));
    out->push_back(wsHex(node.viewMask));
    wsFlags(out, {node.drawDistance.has_value()});
    out->push_back(wsFloat(node.drawDistance.value_or(0.0f)));
    if (node.renderState) {
        // The kind is forced to 1 on a copy, so the caller's record keeps its own.
        WsEntityClass privateCopy = *node.renderState;
        privateCopy.kind = 1;
        wsEntityClass(out, privateCopy);
    } else {
        wsNoEntityClass(out);
    }
    wsFlags(out, {node.attachment.has_value()});
    // Without an attachment the record ends at the 0 flag just written.
    if (!node.attachment)
        return;
    const WsAttachment& attachment = *node.attachment;
    out->push_back(wsString(attachment.target));
    out->push_back(wsString(attachment.actorNode));
    wsFlags(out, {attachment.copyPosition, attachment.copyOrientation, attachment.copyScale,
                  attachment.offset.has_value()});
    if (attachment.offset)
        wsPlacement(out, *attachment.offset);
}
