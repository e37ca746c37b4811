// Whole world scripts.
#include "worldscript/worldscriptWorld.h"

#include <algorithm>

namespace {

// Flattens a WsWorld into one run of tokens, which the caller encodes afterwards as binary or
// text. wsWorldScript drives the work, and its helpers append to the same vector without clearing
// it. Tokens carry no field names, so the order of the pushes is the layout itself, and moving one
// shifts the tokens after it. Counts come from the vectors being written. Node trees are written
// by wsNodeList and wsNodeRecord calling each other.
constexpr int32_t WS_HEADER_MAGIC = 2;
constexpr int32_t WS_NAMEDGROUP = 3;

void wsColour(WsTokens* out, const uint8_t* colour)
{
    for (int channel = 0; channel < 3; channel++)
        out->push_back(wsInt(colour[channel]));
}

// Takes the whole world, not just its block, because the sprite totals and the sector count are
// worked out from the sectors.
void wsWorldBlock(WsTokens* out, const WsWorld& world)
{
    const WsWorldBlock& block = world.world;
    wsFlags(out, {block.sectorPools, block.heapPool, block.streamed, block.perLanguage});
    out->push_back(wsInt(block.worldGroupKind));
    out->push_back(wsInt(block.sectorGroupKind));
    // The names are read only for kind 3; a token stands there whatever the kind.
    out->push_back(wsString(block.worldGroupKind == WS_NAMEDGROUP ? block.worldGroupName : ""));
    out->push_back(wsString(block.sectorGroupKind == WS_NAMEDGROUP ? block.sectorGroupName : ""));
    out->push_back(wsInt(block.sectorGroupBlocks));
    out->push_back(wsInt(block.worldGroupKilobytes));
    out->push_back(wsInt(block.sectorGroupKilobytes));
    // Totals run over the batches of all sectors: two batches of 3 and 5 sprites give batches 2,
    // sprites 8, largest 5.
    int32_t sprites = 0, batches = 0, largest = 0;
    for (const WsSector& sector : world.sectors)
        for (const WsSpriteBatch& batch : sector.spriteBatches) {
            batches++;
            sprites += int32_t(batch.sprites.size());
            largest = std::max(largest, int32_t(batch.sprites.size()));
        }
    // A pool is made only with a draw capacity: batches need one even without sprites.
    const int32_t capacity = block.spriteDrawCapacity.value_or(batches ? std::max(largest, 1) : 0);
    // A capacity set in the block wins as it stands, even 0 or one below the largest batch.
    // Otherwise a single empty batch gives 1, and no batches give 0.
    out->push_back(wsInt(capacity));
    out->push_back(wsInt(sprites));
    out->push_back(wsInt(batches));
    out->push_back(wsFloat(block.scale));
    out->push_back(wsInt(block.vertices2D));
    out->push_back(wsInt(block.vertices3D));
    out->push_back(wsInt(block.rigLights));
    out->push_back(wsInt(int32_t(block.callbacks.size())));
    for (const WsRenderCallback& callback : block.callbacks) {
        out->push_back(wsInt(callback.priority));
        wsFlags(out, {callback.after});
        out->push_back(wsInt(int32_t(callback.actions.size())));
        wsActionList(out, callback.actions);
    }
    // Fixed places in the layout: WsWorldBlock has no fields for them, but the sector count must
    // still come after six floats.
    for (int i = 0; i < 6; i++)
        out->push_back(wsFloat(0.0f));
    // wsWorldScript must follow this with exactly as many "sector" records, so both go by
    // world.sectors.
    out->push_back(wsInt(int32_t(world.sectors.size())));
}

void wsSpriteBatches(WsTokens* out, const std::vector<WsSpriteBatch>& batches)
{
    out->push_back(wsInt(int32_t(batches.size())));
    for (const WsSpriteBatch& batch : batches) {
        out->push_back(wsInt(int32_t(batch.sprites.size())));
        out->push_back(wsHex(batch.textureCrc));
        // Without a texture the value's token is left out, not written as zero, so batch.value is
        // dropped.
        if (batch.textureCrc)
            out->push_back(wsInt(batch.value));
        out->push_back(wsInt(batch.renderMode));
        for (const WsSprite& sprite : batch.sprites) {
            for (float coordinate : sprite.position)
                out->push_back(wsFloat(coordinate));
            for (float value : {sprite.width, sprite.height, sprite.value})
                out->push_back(wsFloat(value));
            for (uint8_t byte : sprite.bytes)
                out->push_back(wsInt(byte));
            for (uint8_t channel : sprite.colour)
                out->push_back(wsInt(channel));
            out->push_back(wsFloat(sprite.value2));
            out->push_back(wsHex(sprite.word));
        }
    }
}

// Writes a parent ahead of its children, depth first, so the recursion goes as deep as the tree.
void wsNodeRecord(WsTokens* out, const WsNodeRecord& node)
{
    // A dummy's class and data are skipped without an error even if they are filled in; its
    // factory and child flag are still written.
    const bool dummy = node.keyword == "dummy";
    out->push_back(wsString(node.keyword));
    out->push_back(wsString(node.name));
    if (!dummy)
        wsClassOrNone(out, node.entityClass);
    out->push_back(wsString(node.factory));
    // Copied as is with no length in front, so the data must already hold exactly the tokens this
    // kind of node needs.
    if (!dummy)
        out->insert(out->end(), node.data.begin(), node.data.end());
    wsFlags(out, {!node.children.empty()});
    if (!node.children.empty())
        wsNodeList(out, node.children);
}

}   // namespace

// Counts only the nodes of this level: a root with two children gives 1 here and 2 in the nested
// list.
void wsNodeList(WsTokens* out, const std::vector<WsNodeRecord>& nodes)
{
    out->push_back(wsInt(int32_t(nodes.size())));
    for (const WsNodeRecord& node : nodes)
        wsNodeRecord(out, node);
}

void wsSectorBlock(WsTokens* out, const WsSector& sector)
{
    out->push_back(wsString(sector.name));
    wsClassOrNone(out, sector.entityClass);
    out->push_back(wsString(sector.className));
    wsColour(out, sector.ambient);
    wsFlags(out, {sector.ownAmbient, sector.fog});
    wsColour(out, sector.fogColour);
    for (float value : {sector.fogNear, sector.fogFar, sector.fogTime})
        out->push_back(wsFloat(value));
    wsFlags(out, {sector.ownFog});
    wsColour(out, sector.flip);
    wsFlags(out, {sector.active, sector.visible, sector.packageNeeded, sector.alwaysLoaded, sector.outsideRooms,
                  sector.visibilityNeedsPackage, sector.updatesNeedPackage});
    out->push_back(wsInt(sector.privatePool));
    // The flag tells whether a group follows. Presence decides, not value, so an ownGroup holding
    // 0 is still written.
    wsFlags(out, {sector.reservedGroup, sector.ownGroup.has_value()});
    if (sector.ownGroup)
        out->push_back(wsHex(*sector.ownGroup));
    for (const float* vector : sector.vectors)
        for (int axis = 0; axis < 3; axis++)
            out->push_back(wsFloat(vector[axis]));
    wsSpriteBatches(out, sector.spriteBatches);
    // A sector without nodes ends at this flag, with no zero count after it.
    wsFlags(out, {!sector.nodes.empty()});
    if (!sector.nodes.empty())
        wsNodeList(out, sector.nodes);
}

void wsWorldScript(WsTokens* out, const WsWorld& world)
{
    out->push_back(wsInt(world.version));
    out->push_back(wsString(world.label));
    out->push_back(wsInt(WS_HEADER_MAGIC));
    out->push_back(wsInt(world.heapPoolSize));
    out->push_back(wsString("world"));
    wsWorldBlock(out, world);
    for (const WsSector& sector : world.sectors) {
        out->push_back(wsString("sector"));
        wsSectorBlock(out, sector);
    }
    // This section has no count: the no-class entry closes the list, and an empty list leaves out
    // keyword and closer alike.
    if (!world.globalClasses.empty()) {
        out->push_back(wsString("globalclasses"));
        for (const WsEntityClass& entityClass : world.globalClasses)
            wsEntityClass(out, entityClass);
        wsNoEntityClass(out);
    }
    if (!world.compoundFunctions.empty()) {
        out->push_back(wsString("compoundfunctions"));
        out->push_back(wsInt(int32_t(world.compoundFunctions.size())));
        for (const WsCompoundFunction& function : world.compoundFunctions) {
            // Built in a separate vector because its token count goes in front: an expression of 7
            // tokens is written as key, 7, then the 7 tokens.
            WsTokens expression;
            wsExpression(&expression, function.expression);
            out->push_back(wsHex(function.key));
            out->push_back(wsInt(int32_t(expression.size())));
            out->insert(out->end(), expression.begin(), expression.end());
        }
    }
    out->push_back(wsString("end"));
}
