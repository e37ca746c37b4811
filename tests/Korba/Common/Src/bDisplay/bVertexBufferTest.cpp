// Vertex buffers: creation, the ring, ranges, frame stamps and the waits for
// the graphics processor.
#include "bDisplay/bFont.h"
#include "bDisplay/bVertexBuffer.h"
#include "bPrimitiveTestSupport.h"

namespace {

class VertexBuffers : public PrimitiveTest {
protected:
    // The ring starts empty: without the text buffer the display's open made.
    void SetUp() override
    {
        PrimitiveTest::SetUp();
        // This must come after the base SetUp, which creates vbText. Left in the ring, it would
        // add one to RingLength and take the head position the tests expect for their own first
        // buffer.
        bdVertexBufferDestroy(vbText);
        EXPECT_EQ(vbText, nullptr);
    }
};

// The counter is cumulative, so tests compare it with an earlier reading rather than with a fixed
// number.
uint64_t Waits() { return plGXGetCounters().drawDoneWaits; }

_TBVertexBuffer* Create(int count, unsigned int type = BVERTTYPE_SINGLE)
{
    _TBVertexBuffer* vb = nullptr;
    EXPECT_EQ(bdVertexBufferCreate(&vb, count, type, 0x55, 0), 1);
    return vb;
}

// Follows the next links until they return to bVertexBufferList, the sentinel, which is not
// counted; an empty ring points at itself and gives 0.
int RingLength()
{
    int n = 0;
    for (_TBVertexBuffer* vb = bVertexBufferList.next; vb != &bVertexBufferList; vb = vb->next)
        ++n;
    return n;
}

// A rectangle written into the buffer through lock and unlock.
void Fill(_TBVertexBuffer* vb)
{
    // Built for the buffer's own vertex type so the bytes match its stride. The copy has no bounds
    // check, so the buffer must hold the whole rectangle.
    const std::vector<uint8_t> quad = MakeRectangle(vb->vertexType, -40, 40, 40, -40, 0xFF0000FF);
    std::memcpy(bdVertexBufferLock(vb, 0), quad.data(), quad.size());
    bdVertexBufferUnlock(vb);
}

TEST_F(DisplayTest, NoVertexBufferBeforeTheDisplayStarts)
{
    // A marker that is never dereferenced: finding it unchanged shows that a failed creation
    // leaves the caller's pointer alone.
    _TBVertexBuffer* vb = reinterpret_cast<_TBVertexBuffer*>(0x1234);
    EXPECT_EQ(bdVertexBufferCreate(&vb, 4, BVERTTYPE_SINGLE, 0, 0), 0);
    uint8_t memory[64];
    EXPECT_EQ(bVertexBufferCreateCopy(&vb, 1, BVERTTYPE_SINGLE, 0, memory, 0), 0);
    EXPECT_EQ(vb, reinterpret_cast<_TBVertexBuffer*>(0x1234));
}

TEST_F(VertexBuffers, CreationFillsTheRecordAndLinksItAtTheTail)
{
    bFlipCount = 10;
    _TBVertexBuffer* a = Create(4);
    _TBVertexBuffer* b = Create(0, BVERTTYPE_BLENDEDSINGLE);
    EXPECT_EQ(a->count, 4);
    EXPECT_EQ(a->stride, 36u);
    EXPECT_EQ(a->flags, 0x55u);
    EXPECT_EQ(a->vertexType, uint32_t(BVERTTYPE_SINGLE));
    // A new buffer is stamped one frame back (10 - 1 = 9), so it does not count as in use this
    // frame.
    EXPECT_EQ(a->stamp, 9u);
    EXPECT_EQ(a->data, static_cast<void*>(a + 1));   // record and data in one block
    EXPECT_EQ(b->count, 1);                          // a count of 0 makes one vertex
    EXPECT_EQ(b->stride, 52u);
    EXPECT_EQ(bVertexBufferList.next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(bVertexBufferList.previous, b);
    EXPECT_EQ(b->next, &bVertexBufferList);

    uint8_t memory[3 * 36];
    _TBVertexBuffer* c = nullptr;
    ASSERT_EQ(bVertexBufferCreateCopy(&c, 3, BVERTTYPE_SINGLE, 0, memory, 0), 1);
    // The record points at the caller's array instead of its own block, so that array must outlive
    // the buffer.
    EXPECT_EQ(c->data, static_cast<void*>(memory));
    EXPECT_EQ(RingLength(), 3);

    bdVertexBufferDestroy(a);
    EXPECT_EQ(bVertexBufferList.next, b);
    EXPECT_EQ(b->previous, &bVertexBufferList);
    bDestroyAllVertexBuffers();
    EXPECT_EQ(RingLength(), 0);
}

TEST_F(VertexBuffers, CreationFailsWhenMemoryRunsOut)
{
    _TBVertexBuffer* vb = reinterpret_cast<_TBVertexBuffer*>(0x1234);
    // At 36 bytes a vertex this asks for 603,979,776 bytes. The negative count below must fail
    // too, unlike 0, which makes one vertex.
    EXPECT_EQ(bdVertexBufferCreate(&vb, 1 << 24, BVERTTYPE_SINGLE, 0, 0), 0);
    EXPECT_EQ(bdVertexBufferCreate(&vb, -5, BVERTTYPE_SINGLE, 0, 0), 0);
    EXPECT_EQ(vb, reinterpret_cast<_TBVertexBuffer*>(0x1234));
    EXPECT_EQ(RingLength(), 0);
}

TEST_F(VertexBuffers, ARangeBeyondTheBufferIsNotDrawn)
{
    bFlipCount = 5;
    _TBVertexBuffer* vb = Create(6);
    Fill(vb);
    // Neither the flip count 5 nor 5 - 1 gives 77, so a refused draw that still stamped the buffer
    // would show.
    vb->stamp = 77;
    const uint64_t before = Triangles();
    // 3 + 4 = 7 passes the 6 vertices; the later calls try a negative start and 0 + 7.
    bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, vb, 3, 4);
    bDrawPrimitiveVBIndexed(BDPRIMTYPE_QUADLIST, vb, 3, 4);
    bDrawPrimitiveVBLineDraw(BDPRIMTYPE_QUADLIST, vb, -1, 4);
    bDrawPrimitiveVBNormalVector(BDPRIMTYPE_QUADLIST, vb, 0, 7);
    EXPECT_EQ(Triangles(), before);
    EXPECT_EQ(vb->stamp, 77u);

    bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, vb, 0, 4);   // first + count below the count
    EXPECT_EQ(At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(vb->stamp, 4u);
    bdDrawPrimitiveVB(BDPRIMTYPE_POINTLIST, vb, 2, 4);   // equal to it
    EXPECT_GT(Triangles(), before + 2);
    bdVertexBufferDestroy(vb);
}

TEST_F(VertexBuffers, OnlyAnIndexedDrawThisFrameMakesLockAndDestroyWait)
{
    _TBVertexBuffer* vb = Create(4);
    Fill(vb);
    uint64_t waits = Waits();
    bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, vb, 0, 4);
    bDrawPrimitiveVBLineDraw(BDPRIMTYPE_QUADLIST, vb, 0, 4);
    bdVertexBufferLock(vb, 0);
    EXPECT_EQ(Waits(), waits);

    bDrawPrimitiveVBIndexed(BDPRIMTYPE_QUADLIST, vb, 0, 4);
    // An indexed draw stamps the current frame, not the one before, because the graphics processor
    // fetches the vertices from the buffer after the call returns. Lock and destroy compare this
    // stamp to decide whether to wait.
    EXPECT_EQ(vb->stamp, bFlipCount);
    bdVertexBufferLock(vb, 0);
    EXPECT_EQ(Waits(), waits + 1);

    // Once the frame is flipped the processor is done with it.
    bdFlip(0, 0, 0, 128, 0);
    // Read again so that waits made by the flip itself are not counted against the lock.
    waits = Waits();
    bdVertexBufferLock(vb, 0);
    EXPECT_EQ(Waits(), waits);

    bDrawPrimitiveVBIndexed(BDPRIMTYPE_QUADLIST, vb, 0, 4);
    // Destroying must wait as well, or the memory could be reused while the processor still reads
    // it.
    bdVertexBufferDestroy(vb);
    EXPECT_EQ(Waits(), waits + 1);
}

TEST_F(VertexBuffers, TheActorDrawersStartAsTheBufferDraws)
{
    EXPECT_EQ(bDrawPrimitiveActor, &bdDrawPrimitiveVB);
    EXPECT_EQ(bDrawPrimitiveActorIndexed, &bDrawPrimitiveVBIndexed);
}

}   // namespace
