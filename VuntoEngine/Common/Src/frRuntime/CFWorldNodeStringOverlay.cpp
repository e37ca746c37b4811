// The text overlay: its record, its text sources and resources, and drawing
// the laid-out glyphs.
#include "frRuntime/CFWorldNodeStringOverlay.h"

#include <cstdio>
#include <cstring>

#include "bDisplay/bFont.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/frOverlayVertices.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"

// Turns a keyed, directly set, formatted or callback-written string into textured quads. The
// setters store the text or the key and raise two flags: fFetch makes Render copy the keyed
// entry's text into the glyph block, and fRebuild makes it lay the glyphs out again. Render keeps
// a fixed order: check the resources, fetch, call the callback, lay out, build positions,
// PostProcessGlyphs, fDrawPositions. These static arrays hold one draw at a time, so an overlay
// must build and draw its records before another overlay builds.
_TFGlyphPosColour CFWorldNodeStringOverlay::positions[FSTRINGOVERLAY_POSITIONS];
// Entry i belongs to positions[i] and points into the glyph block of the overlay being drawn, so
// it must not be used once that block is freed.
const _TFGlyph* CFWorldNodeStringOverlay::positionGlyphs[FSTRINGOVERLAY_POSITIONS];

namespace {

constexpr EFResourceClientType FRESOURCECLIENT_FONT = EFResourceClientType(3);
// The longest int, "-2147483648", takes 11 characters, so any int fits. It is also the capacity an
// unsized overlay gets for its first number.
constexpr int FSTRINGOVERLAY_NUMBER_CAPACITY = 12;
constexpr int FSTRINGOVERLAY_TOKEN_SIZE = 256;
constexpr int FSTRINGOVERLAY_SCRATCH = 1024;

int fLength16(const char16_t* text) { return text ? bkStringLength16(text) : 0; }

// An entry's text length: its length word, but never past its terminator.
int fEntryLength(const _TBStringTableString* entry)
{
    // A null text counts as length 0. The comparison is unsigned, so a huge length word cannot
    // turn negative: a word of 5 on a text of 3 characters gives 3.
    const int length = fLength16(entry->text);
    return entry->word < uint32_t(length) ? int(entry->word) : length;
}

// Shares a shareable client with a reference, or copies it for the mode.
template <typename Client> Client* fReplicateClient(Client* client, CFMode* mode)
{
    if (!client)
        return nullptr;
    // Either way the copy ends up with a reference of its own, which its UnregisterResourceClients
    // gives back with one Release.
    if (client->fFlags & FRESOURCECLIENT_SHARED) {
        client->AddRef();
        return client;
    }
    return static_cast<Client*>(client->ReplicateResourceClient(nullptr, mode));
}

}   // namespace

// Both flags start raised, so the first Render fetches a keyed text and lays it out. A capacity of
// 0 means not sized yet: the first text to arrive sets it.
CFWorldNodeStringOverlay::CFWorldNodeStringOverlay()
    : CFWorldNodeOverlay(FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_STRINGOVERLAY), fText(nullptr),
      fGlyphBlock(nullptr), fFontClient(nullptr), fFontDeploy(0), fFontName(0), fStringTable(nullptr),
      fEntry(nullptr), fStringTableDeploy(0), fStringTableName(0), fKey(0), fEntryOffset(0), fCallback(nullptr),
      fUserWord(0), fBlendMode(4), fHorzAlign(0), fVertAlign(0), fWrap(0), fFixedCapacity(0),
      fLineOffsetsPending(0), fLineSpacing(0), fCapacity(0), fRebuild(1), fFetch(1), fTextOriginX(0),
      fTextOriginY(0), fShadow(0), fShadowOffset(0), fGlyphScale(1.0f), fTextWidth(0), fTextHeight(0),
      fLineWidths{}
{
}

// Frees the glyph block alone; the resource clients are given back in UnregisterResourceClients.
CFWorldNodeStringOverlay::~CFWorldNodeStringOverlay() { fFreeGlyphData(); }

// Each parser call takes the next value, so the order of these statements is the file format: the
// base's fields first, then these. Moving one line shifts every value after it.
void CFWorldNodeStringOverlay::ParseNode(CFMode_World* world)
{
    CFWorldNodeOverlay::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fParseColour(world);
    fBlendMode = parser.fGetNextInt();
    fHorzAlign = parser.fGetNextInt();
    fVertAlign = parser.fGetNextInt();
    fWrap = uint8_t(parser.fGetNextInt());
    fFixedCapacity = uint8_t(parser.fGetNextInt());
    fShadow = parser.fGetNextInt();
    fLineSpacing = parser.fGetNextFloat();
    const int capacity = parser.fGetNextInt();
    // A capacity counts only with the fixed flag and above zero. A flag of 0 with a capacity of 40
    // still gives 0, leaving the first text to size the block.
    fCapacity = fFixedCapacity && capacity > 0 ? capacity : 0;
    fShadowOffset = parser.fGetNextFloat();
    fGlyphScale = parser.fGetNextFloat();
    char token[FSTRINGOVERLAY_TOKEN_SIZE];
    parser.fGetNextToken(token, sizeof token);
    fFontName = bkStringLwrCRC(token, 0);
    fFontDeploy = parser.fGetNextInt();
    parser.fGetNextToken(token, sizeof token);
    fStringTableName = bkStringLwrCRC(token, 0);
    fStringTableDeploy = parser.fGetNextInt();
    parser.fGetNextToken(token, sizeof token);
    // Key 0 stands for no keyed text throughout the class. The key goes through bkStringCRC, not
    // the bkStringLwrCRC used for the two names, so code that passes keys to SetString must hash
    // them the same way.
    fKey = token[0] ? bkStringCRC(token, 0) : 0;
    if (fCapacity)
        AllocateGlyphData();
}

// fText points inside fGlyphBlock, so both go together. fCapacity stays, which lets
// AllocateGlyphData make a block of the same size again.
void CFWorldNodeStringOverlay::fFreeGlyphData()
{
    if (fGlyphBlock)
        bkHeapFree(fGlyphBlock);
    fGlyphBlock = nullptr;
    fText = nullptr;
}

// Drops the old block and its text first. For a capacity outside the range, or when the heap has
// no room, both pointers stay null, so callers test fText before writing.
void CFWorldNodeStringOverlay::AllocateGlyphData()
{
    fFreeGlyphData();
    if (fCapacity <= 0 || fCapacity > FSTRINGOVERLAY_MAX_CAPACITY)
        return;
    // One block holds the records and then the text with one extra character for the terminator: a
    // capacity of 10 takes 10 records and 22 bytes of text. The limit on the capacity keeps the
    // sum inside 32 bits.
    const uint32_t bytes = uint32_t(fCapacity) * sizeof(_TFGlyph) + uint32_t(fCapacity + 1) * sizeof(char16_t);
    fGlyphBlock = bkHeapAlloc(bytes, "File", __LINE__, FALLOC_RUNTIME_HEAP);
    if (!fGlyphBlock)
        return;
    // The records come first because they need the stricter alignment; 16-bit characters can
    // follow them without padding.
    fText = reinterpret_cast<char16_t*>(fGlyphs() + fCapacity);
    fText[0] = 0;
}

void CFWorldNodeStringOverlay::PostProcessGlyphs(_TFGlyphPosColour*, int) {}

void CFWorldNodeStringOverlay::fCornerColours(const _TFGlyph& glyph, const _TFGlyphPosColour& p,
                                             uint32_t colours[4]) const
{
    // Packed with red in the top byte and alpha in the lowest, as fDrawPositions unpacks it: 255,
    // 128, 0 with alpha 64 gives 0xFF800040. A picture ignores the text's colour and the colour
    // part of a tint, but still fades with the alpha.
    const uint32_t colour = (glyph.flags & FGLYPH_PICTURE)
                                ? 0x7F7F7F00u | p.alpha
                                : uint32_t(p.red) << 24 | uint32_t(p.green) << 16 | uint32_t(p.blue) << 8 | p.alpha;
    for (int k = 0; k < 4; ++k)
        colours[k] = colour;
}

// Without a block the text is dropped, and a null text is stored as an empty one.
void CFWorldNodeStringOverlay::fCopyText(const char16_t* text)
{
    if (!fText)
        return;
    int n = 0;
    // Stops at the capacity, so the terminator lands at index fCapacity at the furthest, the extra
    // character in the block. With a capacity of 4, "SCORE" is kept as "SCOR".
    for (; text && n < fCapacity && text[n]; ++n)
        fText[n] = text[n];
    fText[n] = 0;
}

void CFWorldNodeStringOverlay::SetString(const char16_t* text)
{
    if (!fGlyphBlock) {
        // The first text with any length fixes the size: after "GO" a later "STOP" is cut to "ST".
        // An empty first text leaves the capacity at 0 and makes no block, so the next text can
        // still set it.
        if (fCapacity == 0)
            fCapacity = fLength16(text);
        AllocateGlyphData();
    }
    fCopyText(text);
    // With the key gone, a reload of the table or font only lays this text out again and cannot
    // overwrite it.
    fKey = 0;
    fFetch = 0;
    fRebuild = 1;
}

// Records what to show and leaves the copying to Render, as the table may not be loaded yet.
void CFWorldNodeStringOverlay::SetString(unsigned int key, int offset)
{
    if (key == 0) {
        SetString(u"");
        return;
    }
    // Asking for the same entry again costs nothing, so this can be called every frame without a
    // new lookup or layout.
    if (key == fKey && offset == fEntryOffset)
        return;
    fKey = key;
    fEntryOffset = offset;
    fFetch = 1;
    fRebuild = 1;
}

// A number's text replaces any keyed text; an overlay without glyphs gets
// room for a number first.
void CFWorldNodeStringOverlay::fSetNumberText(const char16_t* text)
{
    if (!fGlyphBlock) {
        // An overlay that already has a capacity keeps it and longer numbers are cut. In the
        // default 12 characters, 1234567 with 6 decimals, "1234567.000000", becomes
        // "1234567.0000".
        if (fCapacity == 0)
            fCapacity = FSTRINGOVERLAY_NUMBER_CAPACITY;
        AllocateGlyphData();
    }
    fCopyText(text);
    fFetch = 0;
    fRebuild = 1;
    fKey = 0;
}

void CFWorldNodeStringOverlay::SetIntAsString(int value)
{
    char16_t text[FSTRINGOVERLAY_NUMBER_CAPACITY + 1];
    bkStringSprintf16(text, "%d", value);
    fSetNumberText(text);
}

void CFWorldNodeStringOverlay::SetFloatAsString(float value, int decimals)
{
    char format[16];
    // Builds the format first: 2 decimals give "%.2f", which prints 3.14159 as "3.14". Clamping to
    // 0 to 9 keeps the format valid, so -1 acts as 0 and 12 as 9.
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals);
    // Large enough for any float: a sign, 39 digits, the point and 9 decimals make 50 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, double(value));
    char16_t wide[64];
    int n = 0;
    for (; text[n]; ++n)
        wide[n] = char16_t(text[n]);
    wide[n] = 0;
    fSetNumberText(wide);
}

void CFWorldNodeStringOverlay::SetStringTable(CFStringTableResource* table)
{
    const CFStringTableResource* held = fStringTable;
    // The held client is this node's own copy, so the given pointer normally differs from it even
    // for the same table. Comparing the name and package spares a new client and a new fetch on
    // repeated calls.
    if (table == held || (table && held && table->fNameCRC == held->fNameCRC && table->fPackageCRC == held->fPackageCRC))
        return;
    // A copy of the client, registered for this world, loads from the same package and goes with this node.
    auto* own = table ? static_cast<CFStringTableResource*>(table->ReplicateResourceClient(nullptr, fGetWorld()))
                      : nullptr;
    if (fStringTable)
        fStringTable->Release();
    fStringTable = own;
    // The entry belonged to the table just released, so it must not outlive it.
    fEntry = nullptr;
    fTableHandle.Invalidate();
    // With a key but no table, Render now stops at its fetch step and the old text is not drawn; a
    // text without a key is unaffected.
    fFetch = fRebuild = 1;
}

// The user word is handed back to the callback unchanged. Passing null ends the calls, and the
// last text written stays in the block.
void CFWorldNodeStringOverlay::SetTextCallback(TFStringOverlayCallback callback, intptr_t user)
{
    fCallback = callback;
    fUserWord = user;
    fRebuild = 1;
}

void CFWorldNodeStringOverlay::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                       unsigned int sectorPackageCrc)
{
    // A copy arrives holding its source's clients, shared or copied; it
    // registers its own in their place, so it gives those back first.
    UnregisterResourceClients();
    auto* font = new ("File", 0, FALLOC_RUNTIME) CFResource(0, fFontName, FRESOURCECLIENT_FONT);
    // The field keeps the client this call returns, which need not be the one passed in.
    fFontClient = static_cast<CFResource*>(fRegisterResourceClientEx(
        font, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fFontDeploy), 1));
    if (fStringTableName) {
        auto* table = new ("File", 0, FALLOC_RUNTIME) CFStringTableResource(0, fStringTableName);
        fStringTable = static_cast<CFStringTableResource*>(fRegisterResourceClientEx(
            table, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fStringTableDeploy), 1));
    }
    // Marked as the node base marks it, so that the world's teardown releases
    // the clients, a refused (never registered) one among them.
    fFlags |= FWORLDNODE_REGISTERED;
}

// Clearing the pointers makes a second call harmless. The text and its block stay, but fFont now
// gives null, so Render draws nothing until clients are registered again.
void CFWorldNodeStringOverlay::UnregisterResourceClients()
{
    if (fFontClient)
        fFontClient->Release();
    if (fStringTable)
        fStringTable->Release();
    fFontClient = nullptr;
    fStringTable = nullptr;
    fEntry = nullptr;
    fFlags &= ~FWORLDNODE_REGISTERED;
}

// Sizes the block early and copies no text; Render does that while fFetch is set.
void CFWorldNodeStringOverlay::GlobalPackageLoaded()
{
    if (!fKey || !fStringTable || !fStringTable->fTable)
        return;
    fEntry = fStringTable->FindStringTableEntryByCRC(fKey, fEntryOffset);
    if (!fEntry)
        return;
    const int length = fEntryLength(fEntry);
    if (fCapacity == 0)
        fCapacity = length;
    // An entry longer than a capacity already set gets no block here. With a capacity of 8 and an
    // entry of 20, Render raises the capacity to 20 and allocates then.
    if (length <= fCapacity && !fGlyphBlock)
        AllocateGlyphData();
}

// The copy must already be in its world, because clients that cannot be shared are copied for that
// world. The glyph block is never shared: each overlay frees its own.
void CFWorldNodeStringOverlay::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeOverlay::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeStringOverlay*>(copy);
    CFMode* mode = copy->fGetWorld();
    to->fFontName = fFontName;
    to->fFontDeploy = fFontDeploy;
    to->fStringTableName = fStringTableName;
    to->fStringTableDeploy = fStringTableDeploy;
    to->fFontClient = fReplicateClient(fFontClient, mode);
    to->fStringTable = fReplicateClient(fStringTable, mode);
    to->fKey = fKey;
    to->fEntryOffset = fEntryOffset;
    to->fCallback = fCallback;
    to->fUserWord = fUserWord;
    to->fBlendMode = fBlendMode;
    to->fHorzAlign = fHorzAlign;
    to->fVertAlign = fVertAlign;
    to->fWrap = fWrap;
    to->fFixedCapacity = fFixedCapacity;
    to->fLineSpacing = fLineSpacing;
    to->fCapacity = fCapacity;
    to->fTextOriginX = fTextOriginX;
    to->fTextOriginY = fTextOriginY;
    to->fShadow = fShadow;
    to->fShadowOffset = fShadowOffset;
    to->fGlyphScale = fGlyphScale;
    // The handles are not copied, so the copy checks its own clients from the start.
    to->fTableHandle.Invalidate();
    to->fFontHandle.Invalidate();
    // A keyed text is fetched again from the copy's own table. A text without a key has no other
    // source, so it is copied, after fCapacity above so that the new block gets the same size.
    if (fKey) {
        to->fFreeGlyphData();
        to->fRebuild = to->fFetch = 1;
    } else if (fText) {
        to->SetString(fText);
    }
}

const _TBFont* CFWorldNodeStringOverlay::fFont() const
{
    return fFontClient ? static_cast<const _TBFont*>(fFontClient->fResource) : nullptr;
}

// ---------------------------------------------------------------- drawing

void CFWorldNodeStringOverlay::Render()
{
    // Until the font has loaded nothing is fetched and the callback is not called; the flags stay
    // raised for a later frame.
    const _TBFont* font = fFont();
    if (!font)
        return;
    // The glyph records hold the font's texture and sizes, and fEntry points into the table, so a
    // change in either calls for a new fetch and layout. The table matters only while a key is
    // set.
    if ((fKey && fStringTable && !fStringTable->CheckValid(fTableHandle)) || !fFontClient->CheckValid(fFontHandle))
        fRebuild = fFetch = 1;
    if (fFetch && fKey) {
        // Returning with fFetch still set makes the next frame try again, here and at the two
        // returns below.
        if (!fStringTable || !fStringTable->fTable)
            return;
        fEntry = fStringTable->FindStringTableEntryByCRC(fKey, fEntryOffset);
        if (!fEntry)
            return;
        const int length = fEntryLength(fEntry);
        if (fCapacity == 0)
            fCapacity = length;
        // A keyed text is never cut: unlike SetString with a text, it raises the capacity, even a
        // fixed one, and the old block makes way for a larger one.
        if (length > fCapacity) {
            fCapacity = length;
            fFreeGlyphData();
        }
        if (!fGlyphBlock)
            AllocateGlyphData();
        // Still null when the entry is empty and no capacity was set, when the length is above the
        // limit, or when the heap is full.
        if (!fText)
            return;
        std::memcpy(fText, fEntry->text, size_t(length) * sizeof(char16_t));
        fText[length] = 0;
        fFetch = 0;
        fRebuild = 1;
    }
    if (fCallback) {
        // The callback writes into the text, or a scratch buffer until there
        // is one; it is told how much it may write.
        static char16_t scratch[FSTRINGOVERLAY_SCRATCH + 1];
        if (fText) {
            fCallback(this, fUserWord, fEntry, fText, fCapacity);
        } else {
            // The buffer is shared and keeps its contents between calls, so a callback that writes
            // nothing would otherwise show another overlay's text.
            scratch[0] = 0;
            fCallback(this, fUserWord, fEntry, scratch, FSTRINGOVERLAY_SCRATCH);
            scratch[FSTRINGOVERLAY_SCRATCH] = 0;
            // The first text written sets the limit: after 5 characters, later calls write
            // straight into the block and are told 5. While nothing is written no block is made
            // and the scratch buffer is used again.
            fCapacity = fLength16(scratch);
            AllocateGlyphData();
            fCopyText(scratch);
        }
        // The callback may have changed the text without saying so, hence a layout on every frame
        // while one is set.
        fRebuild = 1;
    }
    // The text is a copy and can still be drawn, but fEntry points into the table's data. Without
    // it fControl finds no records, so pictures and effects are left out.
    if (fStringTable && !fStringTable->fTable)
        fEntry = nullptr;
    if (!fText || !fText[0])
        return;
    bdSetProjectionMode(fIn3DSet() ? BDPROJECTION_PERSPECTIVE : BDPROJECTION_ORTHO, 0);
    bdSetObjectMatrix(fObjectMatrix);
    // A render state class replaces the defaults entirely. With FWORLDNODE_PROPUSER and no class,
    // the states stay as they were set before.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(fFlags & FWORLDNODE_PROPUSER)) {
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        // Mode 4, the constructor's default, is the one drawn without blending.
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, fBlendMode == 4 ? 0 : 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(fBlendMode), 0);
    }
    if (fRebuild || fSizeChanged) {
        fLayoutGlyphs(font);
        fRebuild = 0;
        fSizeChanged = 0;
        // fBuildPositions adds the line offsets to the records themselves, so it may do so only
        // once per layout. The flag is raised here for wrapped text and lowered after the
        // positions pass; otherwise the lines would drift further every frame.
        fLineOffsetsPending = fWrap;
    }
    const int count = fBuildPositions(positions, FSTRINGOVERLAY_POSITIONS);
    PostProcessGlyphs(positions, count);
    fDrawPositions(positions, count);
    fLineOffsetsPending = 0;
}

// The records must come from the latest fBuildPositions, since record i takes its texture and
// coordinates from positionGlyphs[i].
void CFWorldNodeStringOverlay::fDrawPositions(const _TFGlyphPosColour* records, int count)
{
    CFMode_World* world = fGetWorld();
    _TBTexture* current = CFWorldNodeOverlaySet::lastTexture;
    bool changed = false;
    _TBPrimVertex* verts = nullptr;
    int free = 0, pending = 0;
    auto vertex = [](_TBPrimVertex* v, float x, float y, uint32_t colour, float u, float vv) {
        *v = _TBPrimVertex{{x, y, 0.0f},
                           {0.0f, 0.0f, 1.0f},
                           {uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)},
                           u,
                           vv};
    };
    auto flush = [&]() {
        bdSetTextureUnchanged(0, current);
        frUnlockAndDrawOverlayVertices(world, pending, BDPRIMTYPE_QUADLIST);
        verts = nullptr;
        pending = 0;
    };
    for (int i = 0; i < count; ++i) {
        const _TFGlyph& glyph = *positionGlyphs[i];
        const _TFGlyphPosColour& p = records[i];
        if (glyph.texture != current) {
            // The vertices written so far belong to the old texture, so they are drawn before
            // current changes.
            if (pending)
                flush();
            current = glyph.texture;
            changed = true;
        }
        // Hidden glyphs, such as those scrolled out of the rectangle, take no room in the vertex
        // buffer.
        if (p.alpha == 0)
            continue;
        // Locks only once there is something visible to write. Eight vertices are the most one
        // glyph needs: four for its shadow and four for itself.
        if (!verts) {
            verts = frLockOverlayVertices(world, &free, 8);
            if (!verts)
                break;
        }
        // When the room runs out the remaining glyphs are skipped for this frame, and those
        // already written are still drawn below. With room for 20 vertices and shadows on, two
        // glyphs take 16 and the third no longer fits.
        if (free - pending < 8)
            break;
        const float us[4] = {glyph.leftU, glyph.rightU, glyph.leftU, glyph.rightU};
        const float vs[4] = {glyph.topV, glyph.topV, glyph.bottomV, glyph.bottomV};
        if (fShadow) {
            // Written before the glyph so that it lies underneath. Passing the alpha alone as the
            // colour gives black with the glyph's alpha; as y grows upwards here, a positive
            // offset moves the shadow right and down.
            for (int k = 0; k < 4; ++k)
                vertex(&verts[pending + k], p.x[k] + fShadowOffset, p.y[k] - fShadowOffset, p.alpha, us[k], vs[k]);
            pending += 4;
        }
        uint32_t colours[4];
        fCornerColours(glyph, p, colours);
        for (int k = 0; k < 4; ++k)
            vertex(&verts[pending + k], p.x[k], p.y[k], colours[k], us[k], vs[k]);
        pending += 4;
    }
    if (!pending) {
        // A lock that gave too little room for even one glyph still has to be closed, with no
        // vertices to draw.
        if (verts)
            frUnlockAndDrawOverlayVertices(world, 0, BDPRIMTYPE_QUADLIST);
        return;
    }
    if (changed)
        CFWorldNodeOverlaySet::lastTexture = current;
    flush();
}
