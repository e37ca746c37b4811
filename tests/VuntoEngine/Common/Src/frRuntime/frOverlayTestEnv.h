// Overlays in a world of the test schema, on a 512 by 448 display, with the
// property pool running; a hand-made font of known glyph widths for text
// layouts worked out by hand.
#pragma once
#include <string>
#include <vector>

#include "bDisplay/bFont.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frWorldNodeTestEnv.h"

class OverlayTest : public WorldNodeTest {
protected:
    // The property pool and the system belong to the kernel's time, outside
    // the heap check of each test.
    void StartKernel() override
    {
        WorldNodeTest::StartKernel();
        StartEngine();
    }

    void StopKernel() override
    {
        StopEngine();
        WorldNodeTest::StopKernel();
    }

    // The property pool and a system of a 512 by 448 display.
    static void StartEngine()
    {
        feInitPropertyHandler(64);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feSystem->fDisplayWidth = 512;
        feSystem->fDisplayHeight = 448;
        feSystem->fHalfWidth = 256;
        feSystem->fHalfHeight = 224;
    }

    static void StopEngine()
    {
        delete feSystem;
        feSystem = nullptr;
        feShutdownPropertyHandler();
    }

    void SetUp() override
    {
        WorldNodeTest::SetUp();
        // Space 4, A 8, b 6, W 12 and U+00A0 5 wide on a 64 by 32 page, 10 high.
        page.width = 64;
        page.height = 32;
        glyphs = {{u' ', 14, 0, 4, 10}, {u'A', 0, 0, 8, 10}, {u'W', 39, 0, 12, 10}, {u'b', 8, 0, 6, 10},
                  {0xA0, 18, 0, 5, 10}};
        font.type = BFONTTYPE_UNICODE;
        font.texture = &page;
        font.lineHeight = 10;
        font.glyphCount = int32_t(glyphs.size());
        font.glyphs = glyphs.data();
    }


    // An overlay of the subtype with a transform, under the parent.
    template <class Overlay = CFWorldNodeOverlay>
    Overlay* MakeOverlay(const std::string& name, CFWorldNode* parent = nullptr,
                         EFWorldNodeSubType subType = FWORLDNODESUBTYPE_CONTAINEROVERLAY)
    {
        CFWorldNode* node = Make(FWORLDNODETYPE_OVERLAY, name, parent, subType);
        node->InitNode();
        static_cast<CFWorldNodeOverlay*>(node)->fInitProperties(true);
        return static_cast<Overlay*>(node);
    }

    CFWorldNodeOverlaySet* MakeSet(const std::string& name, CFWorldNode* parent = nullptr)
    {
        CFWorldNode* node = Make(FWORLDNODETYPE_OVERLAYSET, name, parent);
        node->InitNode();
        return static_cast<CFWorldNodeOverlaySet*>(node);
    }

    // An overlay of a variant class, in the sector or under the parent.
    template <class Variant> Variant* MakeVariant(const std::string& name, CFWorldNode* parent = nullptr)
    {
        auto* node = new ("File", 0, FALLOC_RUNTIME) Variant;
        if (parent)
            sector->AttachChildNode(node, parent);
        else
            sector->AttachSiblingNode(node, nullptr);
        Name(node, name);
        node->InitNode();
        node->fInitProperties(true);
        return node;
    }

    // A text overlay of the rectangle (or `into`) with the text, for layouts in the hand-made font.
    CFWorldNodeStringOverlay* Text(const std::u16string& text, float width, float height, int wrap = 0,
                                   int horz = FSTRINGALIGN_LEFT, int vert = FSTRINGALIGN_TOP,
                                   CFWorldNodeStringOverlay* into = nullptr)
    {
        auto* overlay = into ? into
                             : MakeOverlay<CFWorldNodeStringOverlay>("text" + std::to_string(texts++), nullptr,
                                                                     FWORLDNODESUBTYPE_STRINGOVERLAY);
        overlay->fWidth = width;
        overlay->fHeight = height;
        overlay->fWrap = uint8_t(wrap);
        overlay->fHorzAlign = horz;
        overlay->fVertAlign = vert;
        overlay->fColour[0] = overlay->fColour[1] = overlay->fColour[2] = overlay->fColour[3] = 127;
        overlay->fCapacity = int(text.size());
        overlay->SetString(text.c_str());
        return overlay;
    }

    // Gives the overlay an entry whose control records are the links.
    void Controls(CFWorldNodeStringOverlay* overlay, std::vector<_TBStringTableLink> links)
    {
        controls.push_back(std::move(links));
        entries.push_back(_TBStringTableString{});
        entries.back().controls = controls.back().data();
        entries.back().controlCount = uint32_t(controls.back().size());
        overlay->fEntry = &entries.back();
    }

    // Lays the overlay out and builds its positions; their count.
    int Lay(CFWorldNodeStringOverlay* overlay)
    {
        overlay->fLayoutGlyphs(&font);
        return overlay->fBuildPositions(CFWorldNodeStringOverlay::positions, FSTRINGOVERLAY_POSITIONS);
    }

    static const _TFGlyphPosColour& Position(int i) { return CFWorldNodeStringOverlay::positions[i]; }

    _TBTexture page{};
    std::vector<_TBFontGlyph> glyphs;
    _TBFont font{};
    std::vector<std::vector<_TBStringTableLink>> controls;
    std::vector<_TBStringTableString> entries = std::vector<_TBStringTableString>();
    int texts = 0;

    OverlayTest() { entries.reserve(16); controls.reserve(16); }
};

// A control record of a kind with its four parameters.
inline _TBStringTableLink Control(uint8_t kind, int p0 = 0, int p1 = 0, int p2 = 0, int p3 = 0)
{
    return _TBStringTableLink{kind, uint32_t(p0) << 24 | uint32_t(p1) << 16 | uint32_t(p2) << 8 | uint32_t(p3),
                              nullptr};
}
