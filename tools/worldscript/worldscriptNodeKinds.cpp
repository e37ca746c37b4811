// The records of the simple node kinds.
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// An element's own class data: its default node class, signature, token count and tokens.
void wsElementClass(WsTokens* out, const std::optional<WsElementClass>& element)
{
    // Nothing marks the absence in the script, so the reader has to know from the class header
    // written earlier whether this data follows. Callers must keep the two in agreement.
    if (!element)
        return;
    out->push_back(wsHex(element->nodeClassCrc));
    out->push_back(wsHex(element->signature));
    // The count tells the reader where the class's tokens end and the owner's record goes on.
    out->push_back(wsInt(int32_t(element->fields.size())));
    out->insert(out->end(), element->fields.begin(), element->fields.end());
}

}   // namespace

// Writes a record whose length depends on its modes: fields that a mode does not use are left out,
// not written as zero. Changing a mode's test here shifts every token after it for the reader.
void wsCondition(WsTokens* out, const WsCondition& condition)
{
    wsNode(out, condition.node);
    out->push_back(wsInt(condition.group));
    out->push_back(wsInt(condition.priority));
    out->push_back(wsInt(condition.pollMode));
    // An interval set under another poll mode is not written.
    if (condition.pollMode == 1 || condition.pollMode == 2)
        out->push_back(wsInt(condition.pollInterval));
    out->push_back(wsInt(condition.repeatMode));
    // Only mode 2 adds these four fields; a count, delay or test-again flag set with another mode
    // is dropped.
    if (condition.repeatMode == 2) {
        out->push_back(wsInt(condition.repeatCount));
        out->push_back(wsInt(condition.rearmUnit));
        out->push_back(wsInt(condition.rearmDelay));
        wsFlags(out, {condition.testAgainWhenDone});
    }
    wsFlags(out, {condition.deleteWhenDone});
    wsExpression(out, condition.expression);
    // wsActionList writes the records alone, so their number has to go first.
    out->push_back(wsInt(int32_t(condition.actions.size())));
    wsActionList(out, condition.actions);
    out->push_back(wsInt(int32_t(condition.watched.size())));
    for (const WsWatchedNode& watched : condition.watched) {
        // The script holds a hex word made from the node's name, not the name itself.
        out->push_back(wsHex(wsNodeName(watched.name)));
        wsFlags(out, {watched.enabled});
    }
}

// Writes the capacity and then the member count, as two separate numbers. Three members without a
// capacity give 3 and 3; with a capacity of 10 they give 10 and 3. Nothing here compares the two.
void wsGroup(WsTokens* out, const WsGroup& group)
{
    wsAdvancedNode(out, group.node);
    out->push_back(wsInt(group.capacity.value_or(int32_t(group.members.size()))));
    out->push_back(wsInt(int32_t(group.members.size())));
    for (const std::string& member : group.members)
        out->push_back(wsHex(wsNodeName(member)));
}

void wsDataTable(WsTokens* out, const WsDataTable& table)
{
    wsNode(out, table.node);
    out->push_back(wsInt(int32_t(table.entries.size())));
    // An entry without a class still gets a record, so the count stays right and later entries
    // keep their positions.
    for (const std::optional<WsEntityClass>& entry : table.entries)
        wsClassOrNone(out, entry);
}

// Writes the channels, each with its own bindings nested inside it, and then the sticks. Both
// lists carry a count, which may be 0.
void wsController(WsTokens* out, const WsController& controller)
{
    wsNode(out, controller.node);
    out->push_back(wsInt(controller.pad));
    out->push_back(wsInt(int32_t(controller.channels.size())));
    for (const WsChannel& channel : controller.channels) {
        out->push_back(wsString(channel.name));
        wsFlags(out, {channel.autoRepeat});
        out->push_back(wsFloat(channel.delay));
        out->push_back(wsFloat(channel.rate));
        out->push_back(wsInt(channel.kind));
        out->push_back(wsInt(int32_t(channel.bindings.size())));
        for (const WsBinding& binding : channel.bindings) {
            out->push_back(wsInt(binding.input));
            out->push_back(wsInt(binding.second));
            out->push_back(wsInt(binding.third));
            wsFlags(out, {binding.invert});
        }
    }
    // No count is written for the sticks: the array's fixed size of two is part of the record's
    // layout.
    for (const WsStick& stick : controller.sticks) {
        out->push_back(wsInt(stick.x));
        out->push_back(wsInt(stick.y));
        out->push_back(wsFloat(stick.deadZone));
    }
}

// Writes two corners, the minimum first. They are written as given, with no sorting when a minimum
// exceeds its maximum.
void wsTriggerBox(WsTokens* out, const WsTriggerBox& box)
{
    wsNode(out, box.node);
    wsFloats(out, box.min, 3);
    wsFloats(out, box.max, 3);
}

void wsTriggerSphere(WsTokens* out, const WsTriggerSphere& sphere)
{
    wsNode(out, sphere.node);
    out->push_back(wsFloat(sphere.radius));
}

void wsTriggerPlane(WsTokens* out, const WsTriggerPlane& plane)
{
    wsNode(out, plane.node);
    out->push_back(wsFloat(plane.width));
    out->push_back(wsFloat(plane.height));
    // The axis is written as an integer token after the two float sizes, and its value is not
    // checked here.
    out->push_back(wsInt(plane.axis));
}

void wsTriggerBeam(WsTokens* out, const WsTriggerBeam& beam)
{
    wsNode(out, beam.node);
    // Only the end point is written here; the node record before it is the common one.
    wsFloats(out, beam.end, 3);
    out->push_back(wsFloat(beam.radius));
}

void wsSoundEmitter(WsTokens* out, const WsSoundEmitter& emitter)
{
    wsNode(out, emitter.node);
    out->push_back(wsInt(emitter.volume));
    out->push_back(wsFloat(emitter.nearRange));
    out->push_back(wsFloat(emitter.farRange));
    out->push_back(wsFloat(emitter.minDelay));
    out->push_back(wsFloat(emitter.maxDelay));
    out->push_back(wsInt(emitter.repeat));
    out->push_back(wsString(emitter.sound));
    out->push_back(wsInt(emitter.positionMode));
    // An integer field, so it is written as it stands and not through wsFlags.
    out->push_back(wsInt(emitter.noReverb));
}

void wsAudioStreamEmitter(WsTokens* out, const WsAudioStreamEmitter& emitter)
{
    wsNode(out, emitter.node);
    out->push_back(wsInt(emitter.first));
    out->push_back(wsInt(emitter.flags));
    out->push_back(wsFloat(emitter.nearRange));
    out->push_back(wsFloat(emitter.farRange));
    // The two extra floats sit between the ranges and the names, so the reader meets four floats
    // in a row.
    out->push_back(wsFloat(emitter.extra[0]));
    out->push_back(wsFloat(emitter.extra[1]));
    out->push_back(wsString(emitter.stream));
    out->push_back(wsString(emitter.group));
    out->push_back(wsInt(emitter.mode));
}

// Writes both class headers once, ahead of the lists, because the reader needs them to tell
// whether each knot or segment brings class data of its own. Whether the elements agree with their
// header is the caller's to ensure.
void wsSpline(WsTokens* out, const WsSpline& spline)
{
    wsAdvancedNode(out, spline.node);
    out->push_back(wsFloat(spline.length));
    wsClassOrNone(out, spline.knotClass);
    wsClassOrNone(out, spline.segmentClass);
    out->push_back(wsInt(int32_t(spline.knots.size())));
    for (const WsKnot& knot : spline.knots) {
        wsFloats(out, knot.position, 3);
        wsElementClass(out, knot.entityClass);
    }
    out->push_back(wsInt(int32_t(spline.segments.size())));
    for (const WsSegment& segment : spline.segments) {
        out->push_back(wsInt(segment.kind));
        out->push_back(wsInt(segment.start));
        out->push_back(wsInt(segment.end));
        wsFloats(out, segment.controlA, 3);
        // A linear segment carries one control point and a Bezier one two, so controlB is ignored
        // for kind 0. Without class data that makes 9 tokens against 12.
        if (segment.kind != 0)
            wsFloats(out, segment.controlB, 3);
        out->push_back(wsFloat(segment.length));
        out->push_back(wsFloat(segment.roll));
        out->push_back(wsFloat(segment.speed));
        wsElementClass(out, segment.entityClass);
    }
}

// Writes no cell count: the reader can only derive it from the bounds, which are inclusive.
// Columns 0 to 3 and rows 0 to 1 call for 4 * 2 = 8 cells, and the default bounds for one. The
// list must match, as it is not compared with the bounds here.
void wsCellArray(WsTokens* out, const WsCellArray& cells)
{
    wsNode(out, cells.node);
    out->push_back(wsFloat(cells.cellSize));
    out->push_back(wsFloat(cells.secondValue));
    for (int32_t bound : {cells.firstColumn, cells.lastColumn, cells.firstRow, cells.lastRow})
        out->push_back(wsInt(bound));
    wsClassOrNone(out, cells.cellClass);
    for (const WsCell& cell : cells.cells) {
        for (bool flag : cell.flags)
            out->push_back(wsInt(flag ? 1 : 0));
        wsElementClass(out, cell.entityClass);
    }
}

// Writes all the counts but the links' ahead of the lists. A count that is set replaces only the
// number written; the lists still go out in full.
void wsNavMesh(WsTokens* out, const WsNavMesh& mesh)
{
    wsNode(out, mesh.node);
    int32_t quads = 0;
    for (const WsNavZone& zone : mesh.zones)
        quads += zone.points.size() == 4 ? 1 : 0;
    out->push_back(wsInt(mesh.pointCount.value_or(int32_t(mesh.points.size()))));
    out->push_back(wsInt(mesh.connectedEdges));
    // The edges after the connected ones are the hard ones: 10 edges with 4 connected give 6. The
    // size is made signed before the subtraction.
    out->push_back(wsInt(mesh.hardEdgeCount.value_or(int32_t(mesh.edges.size()) - mesh.connectedEdges)));
    out->push_back(wsInt(mesh.quadCount.value_or(quads)));
    out->push_back(wsInt(mesh.triangleCount.value_or(int32_t(mesh.zones.size()) - quads)));
    for (float value : mesh.values)
        out->push_back(wsFloat(value));
    out->push_back(wsInt(mesh.worldSpace ? 1 : 0));
    wsClassOrNone(out, mesh.zoneClass);
    wsClassOrNone(out, mesh.edgeClass);
    for (const auto& point : mesh.points) {
        out->push_back(wsFloat(point[0]));
        out->push_back(wsFloat(point[1]));
    }
    for (const WsNavEdge& edge : mesh.edges) {
        out->push_back(wsInt(edge.points[0]));
        out->push_back(wsInt(edge.points[1]));
        out->push_back(wsInt(edge.type));
        out->push_back(wsFloat(edge.value));
        wsElementClass(out, edge.entityClass);
    }
    // Zones go out in list order without a point count of their own. The reader can only tell
    // quads from triangles by the two counts above, so the quads have to come first in the list.
    for (const WsNavZone& zone : mesh.zones) {
        for (int32_t point : zone.points)
            out->push_back(wsInt(point));
        out->push_back(wsFloat(zone.values[0]));
        out->push_back(wsFloat(zone.values[1]));
        for (const std::vector<int32_t>& side : zone.sides) {
            // Each side carries its own count, as a side may border several edges or none.
            out->push_back(wsInt(int32_t(side.size())));
            for (int32_t edge : side)
                out->push_back(wsInt(edge));
        }
        wsElementClass(out, zone.entityClass);
    }
    out->push_back(wsInt(mesh.linkCount.value_or(int32_t(mesh.links.size()))));
    for (const WsNavLink& link : mesh.links) {
        out->push_back(wsInt(link.edge));
        out->push_back(wsInt(link.zone));
        out->push_back(wsHex(link.meshCrc));
    }
}

void wsEffect(WsTokens* out, const WsEffect& effect)
{
    wsAdvancedNode(out, effect.node);
    wsFlags(out, {effect.noTimeout, effect.repeat, effect.deleteWhenFinished});
    out->push_back(wsFloat(effect.duration));
    out->push_back(wsFloat(effect.repeatDelay));
    // One keyframe, unless a count is given: the node's own class and its timer.
    const bool single = effect.keyframes.size() < 2 && !effect.count;
    out->push_back(wsInt(effect.count.value_or(single ? 1 : int32_t(effect.keyframes.size()))));
    if (single) {
        // Here the timer takes the place of a blend time; a lone keyframe's own blend time and
        // class are not written.
        out->push_back(wsFloat(effect.keyframeTime));
        return;
    }
    // Two keyframes give the count 2, a blend time, a second blend time and the second one's
    // class. The index test leaves out the class of keyframe 0, which the node record already
    // holds.
    for (size_t i = 0; i < effect.keyframes.size(); i++) {
        out->push_back(wsFloat(effect.keyframes[i].blendTime));
        if (i)
            wsClassOrNone(out, effect.keyframes[i].entityClass);
    }
}

void wsDecalSystem(WsTokens* out, const WsDecalSystem& decals)
{
    wsAdvancedNode(out, decals.node);
    // The order of the names in these lists is the order in the record.
    for (int32_t value : {decals.vertexCount, decals.decalLimit, decals.movingLimit})
        out->push_back(wsInt(value));
    // Written as a hex word even when it is 0, so the token's type does not vary with the value as
    // it would through wsInt.
    out->push_back(wsHex(decals.textureCrc));
    for (int32_t value : {decals.textureDeploy, decals.slotSize, decals.secondSize})
        out->push_back(wsInt(value));
    out->push_back(wsFloat(decals.zBias));
    out->push_back(wsInt(decals.facingLimit));
    out->push_back(wsInt(decals.facingUpdatesPerSecond));
    out->push_back(wsFloat(decals.facingAngle));
    out->push_back(wsFloat(decals.facingDistance));
    wsFlags(out, {decals.replaceOldest, decals.blending, decals.lighting, decals.depthWrite});
}
