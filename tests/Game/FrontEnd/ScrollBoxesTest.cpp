// The text, briefing and mesh scroll boxes over the fixture world
// "tests\ringfixture" (screen 0's panel: a text box and a briefing box of 5
// rows over a briefing of three paragraphs, a one-column mesh box of cells 64
// in a box 200 high with a selector, and four collectible meshes to copy).
#include "FrontEndFixtureEnv.h"

#include <string>
#include <vector>

#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CTextScrollBox.h"
#include "bDisplay/bFont.h"

namespace {

struct Boxes : FrontEndFixture {
    Boxes() { worldName = "ringfixture"; }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        manager->StartPanel(FRONTEND_TEST);
        feModeStack->fRunActionQueue();
        Screen(FRONTEND_TEST)->EnablePanel(0, true);
        feModeStack->MoveMode(FMODEMOVE_TOP, world, nullptr);
        feModeStack->fRunActionQueue();
        Frame();
        text = WidgetOf<CTextScrollBox>(FRONTEND_TEST, 0, 521);
        briefing = WidgetOf<CBriefingScrollBox>(FRONTEND_TEST, 0, 522);
        meshes = WidgetOf<CMeshScrollBox>(FRONTEND_TEST, 0, 531);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(briefing, nullptr);
        ASSERT_NE(meshes, nullptr);
        ASSERT_NE(text->m_pFont, nullptr);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    // The lines the text box wraps the text into at the width, as Init starts them.
    std::vector<std::u16string> Wrap(const char16_t* source, float width)
    {
        text->m_totalLines = 0;
        text->AddBlankLine();
        text->DivideString(source, width, text->m_pFont);
        std::vector<std::u16string> lines;
        for (int i = 0; i < text->m_totalLines; i++)
            lines.emplace_back(text->m_lines[i]);
        return lines;
    }
    float Width(const std::u16string& line) const
    {
        float width = 0.0f;
        bdFontExtent(text->m_pFont, line.c_str(), int(line.size()), &width, nullptr, nullptr, nullptr);
        return width;
    }
    // A copy of a fixture mesh handed to the mesh box.
    CCollectibleMesh* AddCopy(float scale)
    {
        auto* source = Named<CCollectibleMesh>("ChromeMesh");
        auto* copy = static_cast<CCollectibleMesh*>(source->ReplicateNode(meshes, meshes->fSector, FATTACH_CHILD, "CopyOf%s", 0));
        meshes->AddMeshToScrollBox(copy, scale);
        return copy;
    }
    static float Y(const CFWorldNodeOverlay* node) { return node->fProperties[FOVERLAYPROP_Y].value; }

    CTextScrollBox* text = nullptr;
    CBriefingScrollBox* briefing = nullptr;
    CMeshScrollBox* meshes = nullptr;
};

TEST_F(Boxes, TextWrapsIntoParagraphsAndLines)
{
    using Lines = std::vector<std::u16string>;
    EXPECT_EQ(Wrap(u"Dots", 200.0f), (Lines{u"", u"Dots", u""}));
    EXPECT_EQ(Wrap(u"One@Two", 200.0f), (Lines{u"", u"One", u"", u"Two", u""}));
    EXPECT_EQ(Wrap(nullptr, 200.0f), (Lines{u""}));
    // Forty letters without a space, wider than the box: broken at the box's
    // edge, each line as many letters as fit, none lost.
    const std::u16string unbroken = u"abcdefghijabcdefghijabcdefghijabcdefghij";
    const Lines broken = Wrap(unbroken.c_str(), 100.0f);
    ASSERT_GE(broken.size(), 4u) << "the blank lines and at least two of text";
    EXPECT_EQ(broken.front(), u"");
    EXPECT_EQ(broken.back(), u"");
    std::u16string joined;
    for (size_t i = 1; i + 1 < broken.size(); i++) {
        const std::u16string& line = broken[i];
        ASSERT_FALSE(line.empty()) << i;
        EXPECT_LT(Width(line), 100.0f) << i;
        if (i + 2 < broken.size()) {
            EXPECT_GE(Width(line + unbroken[joined.size() + line.size()]), 100.0f) << "line " << i << " is full";
        }
        joined += line;
    }
    EXPECT_EQ(joined, unbroken);
    // A first word wider than the width leaves an empty line before it.
    const Lines wide = Wrap(u"abcdefghijabcdefghijabcdefghij is long", 100.0f);
    ASSERT_GE(wide.size(), 3u);
    EXPECT_EQ(wide[1], u"");
    EXPECT_EQ(wide[2].substr(0, 30), u"abcdefghijabcdefghijabcdefghij");
    // A hundred short words: no line passes 79 characters or reaches the width.
    std::u16string words;
    for (int i = 0; i < 100; i++)
        words += u"dot ";
    words.pop_back();
    const float width = 400.0f;
    const Lines wrapped = Wrap(words.c_str(), width);
    ASSERT_GT(wrapped.size(), 3u);
    int seen = 0;
    for (const std::u16string& line : wrapped) {
        EXPECT_LE(line.size(), 79u);
        EXPECT_LT(Width(line), width);
        for (size_t at = line.find(u"dot"); at != std::u16string::npos; at = line.find(u"dot", at + 1))
            seen++;
    }
    EXPECT_EQ(seen, 100) << "every word placed once";
}

// Texts past the table's limits are cut, never written past it.
TEST_F(Boxes, WrapLimitsCutLongTexts)
{
    std::u16string many;
    for (int i = 0; i < 60; i++)
        many += u"p@";
    EXPECT_EQ(Wrap(many.c_str(), 200.0f).size(), size_t(TEXTSCROLLBOX_LINES)) << "lines past 50 dropped";
    const std::u16string longWord(100, u'w');
    const std::u16string paragraph = longWord + u" " + std::u16string(700, u'x');
    for (const std::u16string& line : Wrap(paragraph.c_str(), 5000.0f))
        EXPECT_LE(line.size(), 79u);
    const auto lines = Wrap((longWord + u" end").c_str(), 5000.0f);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, TEXTSCROLLBOX_WORD_CHARS), std::u16string(TEXTSCROLLBOX_WORD_CHARS, u'w'));
    EXPECT_EQ(lines[1][TEXTSCROLLBOX_WORD_CHARS], u' ') << "the word cut at 63";
}

// Five rows over twelve lines: eleven steps down stop at line 7; each slide
// moves the rows one line height and ignores calls while it runs.
TEST_F(Boxes, ATextBoxSlidesOneLineAtATime)
{
    ASSERT_EQ(text->m_shownRows, 5);
    EXPECT_EQ(text->m_scrollBoxId, 521);
    text->m_totalLines = 12;
    text->SetCurrentLine(0);
    text->ScrollUp(1, 0);
    EXPECT_EQ(text->m_scrollDirection, SCROLL_NONE) << "already at the top";
    const float height = text->LineHeight();
    ASSERT_GT(height, 0.0f);
    const float before = Y(text->m_rows[1]);
    text->ScrollDown(1, 0);
    EXPECT_EQ(text->m_scrollDirection, SCROLL_DOWN);
    text->ScrollDown(1, 0);
    EXPECT_EQ(text->m_topLine, 1) << "ignored while sliding";
    Frames(40);
    EXPECT_EQ(text->m_scrollDirection, SCROLL_NONE);
    EXPECT_NEAR(Y(text->m_rows[1]), before + height, 0.01f) << "one line up";
    EXPECT_EQ(text->m_topRow, 1);
    for (int i = 0; i < 10; i++) {
        text->ScrollDown(1, 0);
        Frames(40);
    }
    EXPECT_EQ(text->m_topLine, 7);
    // Row 0 shows line 3 at once after SetCurrentLine(3); the ring indices stay.
    const uint8_t top = text->m_topRow;
    text->SetCurrentLine(3);
    EXPECT_EQ(std::u16string(text->m_rows[0]->fText), std::u16string(text->m_lines[3]));
    EXPECT_EQ(text->m_topRow, top);
}

// The briefing box makes seven copies of its picture and hides them all.
TEST_F(Boxes, ABriefingBoxKeepsItsPicturesHidden)
{
    int pictures = 0;
    for (const SBriefingPicture& slot : briefing->m_pictures)
        pictures += slot.node != nullptr;
    EXPECT_EQ(pictures, BRIEFINGSCROLLBOX_PICTURES);
    EXPECT_EQ(briefing->m_pStringTable, nullptr);
    Frame();
    for (const SBriefingPicture& slot : briefing->m_pictures)
        EXPECT_FALSE(slot.node->fFlags & FWORLDNODE_SHOWN);
    EXPECT_GT(briefing->m_totalLines, 5) << "three paragraphs wrapped";
}

// One column of cells 64 in a box 200 high: three rows shown, ten at most;
// the fifth mesh's row slides in as the selection passes the window.
TEST_F(Boxes, AMeshBoxSlidesByRows)
{
    EXPECT_EQ(meshes->m_shownRows, 3);
    EXPECT_EQ(meshes->m_maxRows, 10);
    EXPECT_EQ(meshes->m_shownColumns, 1);
    CCollectibleMesh* first = AddCopy(0.0f);
    EXPECT_FLOAT_EQ(first->m_scale, Named<CCollectibleMesh>("ChromeMesh")->m_scale) << "scale 0 keeps its own";
    for (int i = 0; i < 4; i++)
        AddCopy(0.5f);
    EXPECT_EQ(meshes->GetNumberOfIcons(), 5);
    EXPECT_EQ(meshes->m_totalLines, 5);
    // DecrementRow at row 0 stays.
    meshes->DecrementRow();
    EXPECT_EQ(meshes->GetSelectedRow(), 0);
    EXPECT_FALSE(meshes->Sliding());
    meshes->IncrementRow();
    meshes->IncrementRow();
    EXPECT_FALSE(meshes->Sliding());
    meshes->IncrementRow();
    EXPECT_TRUE(meshes->Sliding()) << "row 3 lies past the window";
    EXPECT_EQ(meshes->m_firstRow, 1);
    EXPECT_EQ(meshes->GetSelectedRow(), 3);
    meshes->IncrementRow();
    EXPECT_EQ(meshes->GetSelectedRow(), 3) << "ignored while sliding";
    Frames(40);
    EXPECT_FALSE(meshes->Sliding());
    // The fourth mesh stands in the window's bottom row, the first above the window.
    EXPECT_NEAR(meshes->GetMeshes()[3].position[1], meshes->HomeY(3), 0.01f);
    EXPECT_NEAR(meshes->GetMeshes()[0].position[1], meshes->HomeY(0), 0.01f);
    // Eleven are refused; Clear empties it and it fills again.
    for (int i = 0; i < 6; i++)
        AddCopy(0.5f);
    EXPECT_EQ(meshes->GetNumberOfIcons(), MESHSCROLLBOX_SLOTS);
    meshes->Clear();
    EXPECT_EQ(meshes->GetNumberOfIcons(), 0);
    EXPECT_EQ(meshes->GetMeshes()[0].mesh, nullptr);
    AddCopy(0.5f);
    EXPECT_EQ(meshes->GetNumberOfIcons(), 1);
}

// The text box mid-slide: rows between their places.
TEST_F(Boxes, ATextBoxMidSlideLooksAsStored)
{
    for (const char* name : {"ChromeMesh", "StompMesh", "RibbonMesh", "LifeMesh"})
        Named<CCollectibleMesh>(name)->ShowNode(0);
    text->ScrollDown(1, 0);
    Frames(15);
    // Half way: the text box's rows stand half a line above the briefing box's.
    const float lifted = Y(text->m_rows[1]) - Y(briefing->m_rows[1]);
    EXPECT_NEAR(lifted, text->LineHeight() / 2, text->LineHeight() / 8);
    const std::vector<uint8_t> shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(Dark(Pixel(shown, 256, 300))) << "nothing below the boxes";
    ExpectAsStored(shown, "text_box_sliding.png");
}

}   // namespace
