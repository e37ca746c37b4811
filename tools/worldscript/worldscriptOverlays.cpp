// The records of overlay sets and overlays.
#include "worldscript/worldscriptOverlays.h"

namespace {

// Writes the records of overlay sets and of text, texture, box and mesh overlays as tokens whose
// order is the layout. The single overlays build on wsOverlay, which itself starts with the common
// node record, and then append their own values. A set starts from the advanced node record
// instead, and so takes its priorities and render state from there. The two textured kinds share a
// head, after which they differ in their closing floats.
void wsColour(WsTokens* out, const WsColour& colour)
{
    for (int value : {colour.red, colour.green, colour.blue, colour.alpha})
        out->push_back(wsInt(value));
}

void wsTextureHead(WsTokens* out, const WsTexturedOverlay& textured)
{
    // Takes the shared base by reference, so both derived overlays can be passed directly and
    // append their own floats afterwards.
    wsOverlay(out, textured.overlay);
    out->push_back(wsString(textured.texture));
    out->push_back(wsInt(textured.textureDeploy));
    wsColour(out, textured.colour);
    out->push_back(wsInt(textured.blendMode));
}

}   // namespace

void wsOverlay(WsTokens* out, const WsOverlay& overlay)
{
    wsNode(out, overlay.node);
    // Flag and value are both written: unset gives 0 0, and a priority of 'P' gives 1 80, the
    // character's number.
    out->push_back(wsInt(overlay.priority.has_value()));
    out->push_back(wsInt(overlay.priority.value_or(0)));
    if (overlay.renderState) {
        // The copy takes kind 1, whatever kind the caller's record has, and leaves that record
        // unchanged.
        WsEntityClass privateCopy = *overlay.renderState;
        privateCopy.kind = 1;
        wsEntityClass(out, privateCopy);
    } else {
        wsNoEntityClass(out);
    }
    for (float value : {overlay.width, overlay.height, overlay.pivotX, overlay.pivotY})
        out->push_back(wsFloat(value));
    out->push_back(wsInt(overlay.clip));
}

void wsOverlaySet(WsTokens* out, const WsOverlaySet& set)
{
    wsAdvancedNode(out, set.node);
    for (float value : {set.width, set.height, set.pivotX, set.pivotY})
        out->push_back(wsFloat(value));
    out->push_back(wsInt(set.clip));
    out->push_back(wsInt(set.mode));
}

void wsTextOverlay(WsTokens* out, const WsTextOverlay& text)
{
    wsOverlay(out, text.overlay);
    wsColour(out, text.colour);
    // The flags are cast because a braced list needs one type. Only whether a capacity is set goes
    // here; the number itself comes after the line spacing, as 0 when unset.
    for (int value : {text.blendMode, text.horzAlign, text.vertAlign, int(text.wrap), int(text.capacity.has_value()),
                      int(text.shadow)})
        out->push_back(wsInt(value));
    out->push_back(wsFloat(text.lineSpacing));
    out->push_back(wsInt(text.capacity.value_or(0)));
    out->push_back(wsFloat(text.shadowOffset));
    out->push_back(wsFloat(text.glyphScale));
    out->push_back(wsString(text.font));
    out->push_back(wsInt(text.fontDeploy));
    out->push_back(wsString(text.stringTable));
    out->push_back(wsInt(text.stringTableDeploy));
    out->push_back(wsString(text.key));
}

void wsTextureOverlay(WsTokens* out, const WsTextureOverlay& texture)
{
    wsTextureHead(out, texture);
    for (float value : {texture.leftU, texture.rightU, texture.topV, texture.bottomV})
        out->push_back(wsFloat(value));
}

void wsTextureBoxOverlay(WsTokens* out, const WsTextureBoxOverlay& box)
{
    wsTextureHead(out, box);
    out->push_back(wsFloat(box.border));
    out->push_back(wsFloat(box.textureBorder));
}

void wsMeshOverlay(WsTokens* out, const WsMeshOverlay& mesh)
{
    wsOverlay(out, mesh.overlay);
    out->push_back(wsInt(mesh.hasActor));
    // Without an actor a single 0 stands for this whole block, and any levels in the struct are
    // not written.
    if (mesh.hasActor) {
        out->push_back(wsInt(mesh.animationSlots));
        // A static actor, with 0 slots, leaves out both the tree flag and the default animation,
        // so the level count follows the slot count directly.
        if (mesh.animationSlots) {
            out->push_back(wsInt(mesh.animationTree));
            out->push_back(wsHex(mesh.defaultAnimation));
        }
        // The number of levels comes before the deploy value, and the mesh and distance pairs come
        // after it.
        out->push_back(wsInt(int32_t(mesh.levels.size())));
        out->push_back(wsInt(mesh.actorDeploy));
        for (const WsMeshLevel& level : mesh.levels) {
            out->push_back(wsString(level.mesh));
            out->push_back(wsFloat(level.distance));
        }
    }
    // Both floats are written with or without an actor.
    out->push_back(wsFloat(mesh.fov));
    out->push_back(wsFloat(mesh.cameraDistance));
}
