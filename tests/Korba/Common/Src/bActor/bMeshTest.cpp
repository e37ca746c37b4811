// Meshes at load: textures found by name, the batch and mesh flags the
// batches give, the pass flags, patch headers, vertex buffers, and the
// refusal of damaged mesh records.
#include "bActorDrawTestEnv.h"
#include "bMaths/bMathsVector.h"

namespace {

using MeshRecords = ActorDrawTest;

// Both batches go into pass 0 over one shared square of four vertices, and an empty name leaves
// that texture slot unused. The first batch has two strips and only the second strip carries
// wrapA, so a loader that looked at just the first primitive of a batch would miss the repeat.
ActrMesh TwoBatchMesh(std::string a1, std::string a2, std::string b1, std::string b2, uint8_t wrapA = 0,
                      uint8_t wrapB = 0)
{
    ActrMesh mesh;
    mesh.vertices = ActorDrawTest::Square(10);
    mesh.passes[0] = {ActorDrawTest::Batch({ActorDrawTest::Strip(0, 0), ActorDrawTest::Strip(0, wrapA)}, a1, a2),
                      ActorDrawTest::Batch({ActorDrawTest::Strip(0, wrapB)}, b1, b2)};
    return mesh;
}

TEST_F(MeshRecords, FlagsComeFromTheBatchesTextures)
{
    // flags is what the whole mesh must carry and batchFlags what each batch must: 1 where none of
    // its primitives repeats a texture, 0 where one does.
    struct Case {
        const char* what;
        ActrMesh mesh;
        uint32_t flags;
        uint32_t batchFlags[2];
    };
    // The mesh flags are gathered over all batches: one texture in slot 2 of the second batch is
    // enough to clear BMESHFLAG_NOTEXTURE2, and one repeating batch is enough to set
    // BMESHFLAG_COMPLEX. A mesh with no texture gets BMESHFLAG_NOTEXTURE alone, not both flags,
    // and a name that finds nothing counts as no texture. Wrap values 1 and 2 each count as
    // repeating.
    const Case cases[] = {
        {"no textures at all", TwoBatchMesh("", "", "", ""), BMESHFLAG_NOTEXTURE, {1, 1}},
        {"texture 1 only", TwoBatchMesh("red", "", "blue", ""), BMESHFLAG_NOTEXTURE2, {1, 1}},
        {"texture 2 in another batch", TwoBatchMesh("red", "", "", "blue"), 0, {1, 1}},
        {"a texture that is not loaded", TwoBatchMesh("missing", "", "", ""), BMESHFLAG_NOTEXTURE, {1, 1}},
        // Only a batch's own primitives decide its flag.
        {"the first batch repeats", TwoBatchMesh("red", "", "red", "", 1, 0), BMESHFLAG_COMPLEX | BMESHFLAG_NOTEXTURE2,
         {0, 1}},
        {"the second repeats in T", TwoBatchMesh("red", "", "red", "", 0, 2), BMESHFLAG_COMPLEX | BMESHFLAG_NOTEXTURE2,
         {1, 0}},
    };
    for (const Case& c : cases) {
        // Both textures are loaded in every case, so "missing" is the one name that cannot be
        // found.
        _TBActor* actor = LoadWith(MeshActor(c.mesh), {Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF)});
        ASSERT_NE(actor, nullptr) << c.what;
        const _TBMesh* mesh = MeshOf(actor);
        EXPECT_EQ(mesh->flags, c.flags) << c.what;
        for (int b = 0; b < 2; b++)
            EXPECT_EQ(mesh->batches[b].flags, c.batchFlags[b]) << c.what << " batch " << b;
    }
    // The loop above sees only flags; this load checks that each name ended in the right batch and
    // slot, with null where the name was empty.
    _TBActor* actor = LoadWith(MeshActor(TwoBatchMesh("red", "", "", "blue")),
                               {Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF)});
    const _TBMesh* mesh = MeshOf(actor);
    EXPECT_EQ(mesh->batches[0].texture[0], FindTexture("red"));
    EXPECT_EQ(mesh->batches[0].texture[1], nullptr);
    EXPECT_EQ(mesh->batches[1].texture[1], FindTexture("blue"));
}

TEST_F(MeshRecords, ThePassesWithBatchesMarkTheActor)
{
    ActrMesh mesh;
    // The three strips below all index these four vertices, but the vertex buffer holds a separate
    // run of four for each strip.
    mesh.vertices = Square(10);
    mesh.passes[1] = {Batch({Strip()})};
    mesh.passes[2] = {Batch({Strip()}), Batch({Strip()})};
    _TBActor* actor = LoadWith(MeshActor(mesh), {});
    ASSERT_NE(actor, nullptr);
    // Pass n has the bit 0x20 << n: passes 1 and 2 give 0x40 | 0x80 = 0xC0, and the empty pass 0
    // leaves 0x20 clear.
    EXPECT_EQ(actor->flags & BACTORFLAG_PASSES, 0xC0u);
    const _TBMesh* m = MeshOf(actor);
    EXPECT_EQ(m->passBatches[1], 1);
    EXPECT_EQ(m->passBatches[2], 2);
    // Primitives are numbered through the passes in order, so the single strip of pass 1 is number
    // 0 and pass 2 begins at 1.
    EXPECT_EQ(m->passFirstPrim[2], 1);
    EXPECT_EQ(m->passStart[2], 4);   // after the colour-key pass's four vertices
    ASSERT_NE(m->vertexBuffer, nullptr);
    // Four vertices for pass 1 and eight for pass 2.
    EXPECT_EQ(m->vertexBuffer->count, 12);
}

TEST_F(MeshRecords, AnEmptyPatchHeaderStillMarksTheSolidPass)
{
    // The mesh has no batches in any pass, so the solid pass's bit can come only from the patch
    // header added below.
    ActrSource source = MeshActor(ActrMesh{});
    std::vector<uint8_t> file = Build(source);
    // A patch header of no patches at the end of the file.
    const uint32_t header = uint32_t(file.size());
    file.resize(file.size() + BActrPatch::First, 0);
    // The mesh node is the second record of the node table, hence one whole node is skipped after
    // the file header; it loads as nodeTable[1].
    const uint32_t node = BActrHeader::Size + BActrNode::Size;
    // The field takes the header's offset from the start of the file, high byte first like the
    // file's other words.
    for (int i = 0; i < 4; i++)
        file[node + BActrNode::Patch + uint32_t(i)] = uint8_t(header >> (24 - 8 * i));
    _TBActor* actor = Load(file);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->flags & BACTORFLAG_PASSES, 0x20u);
    ASSERT_NE(actor->nodeTable[1]->patches, nullptr);
    EXPECT_EQ(actor->nodeTable[1]->patches->count, 0u);
}

TEST_F(MeshRecords, AMeshWithoutAVertexBufferDrawsNothing)
{
    // Closed, the display makes no vertex buffers: the mesh keeps its data,
    // marks no pass and is passed over when another mesh sets the passes.
    bdCloseDisplay();
    // Built and loaded only after the display is closed, because the vertex buffer is made during
    // the load.
    ActrSource source = MeshActor(TwoBatchMesh("", "", "", ""));
    _TBActor* actor = LoadWith(source, {});
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(Logged("bFixupMesh: Could not create vertex buffer")) << log;
    EXPECT_EQ(actor->flags & BACTORFLAG_PASSES, 0u);
    EXPECT_EQ(MeshOf(actor)->vertexBuffer, nullptr);
    // Without a pass bit the empty trace below could come from the actor having no pass to draw,
    // and would say nothing about the mesh being passed over.
    actor->flags |= 0x20;   // as another mesh of the actor would
    _TBActorInstance* instance = Placed(actor);
    // The counter is global and runs on between draws, so only its change is tested.
    const uint64_t drawn = bNoofMeshActorsDrawn;
    EXPECT_TRUE(Traced(instance).empty());
    EXPECT_EQ(bNoofMeshActorsDrawn, drawn);
}

TEST_F(MeshRecords, AnImageHeldInMemoryIsLeftAsItWasRead)
{
    ActrMesh mesh = TwoBatchMesh("", "", "", "");
    _TBActor* actor = LoadWith(MeshActor(mesh), {});
    ASSERT_NE(actor, nullptr);
    // Building the same source again gives the bytes to compare with.
    const std::vector<uint8_t> image = Build(MeshActor(mesh));
    // The sizes have to agree first, since the comparison below reads as many bytes from the
    // actor's image as this vector holds.
    ASSERT_EQ(actor->imageSize, image.size());
    // The mesh's own vertices are in host order; the image keeps its bytes.
    EXPECT_EQ(reinterpret_cast<const float*>(MeshOf(actor)->vertexData)[0], -10.0f);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), actor->image));
    // Deleted and loaded again from the same image: the same vertices.
    _TBPackageIndex* package = packages.back();
    // This ends the life of the actor, so the pointer is stale until it is looked up again by CRC.
    // Had the first load swapped the image in place, the second would swap it back and the first
    // coordinate would no longer read -10.
    bDeletePackageResources(package->packageId, 0xFFFFFFFF);
    bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    actor = bkFindActorByCRC(Crc("actor.act"), package->packageId, BRESOURCEGROUP_ANY, 0);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(reinterpret_cast<const float*>(MeshOf(actor)->vertexData)[0], -10.0f);
}

// Damaged mesh records, each refused with its reason.
TEST_F(MeshRecords, DamagedMeshesAreRefused)
{
    // File offsets of the mesh's node, the second in the table, and of the mesh record inside it.
    const uint32_t node = BActrHeader::Size + BActrNode::Size, mesh = node + BActrNode::Mesh;
    // Reads a big-endian word. The damages use it to follow a table offset stored in the mesh
    // record to the table itself, which lies elsewhere in the file.
    auto get = [](const std::vector<uint8_t>& f, uint32_t at) { return plDLReadBig(f.data() + at, 4); };
    auto put = [](std::vector<uint8_t>* f, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            (*f)[at + uint32_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // kind picks the mesh layout that has the damaged field, apply edits the built file in place,
    // and message is a part of the log line that must give the reason.
    struct Damage {
        const char* what;
        ActrMeshKind kind;
        std::function<void(std::vector<uint8_t>*)> apply;
        const char* message;
    };
    const Damage damages[] = {
        {"more pass batches than batches", ACTR_MESH_VERTEXBUFFER,
         [&](auto* f) { put(f, mesh + BActrMesh::PassBatches + 4, 1); }, "more batches than the batch table"},
        {"a negative batch count", ACTR_MESH_VERTEXBUFFER, [&](auto* f) { put(f, mesh + BActrMesh::BatchCount, ~0u); },
         "batch table lies past"},
        {"a batch's primitives past the table", ACTR_MESH_VERTEXBUFFER,
         [&](auto* f) { put(f, get(*f, mesh + BActrMesh::Batches), 0x10000); }, "primitive table"},
        {"the alpha pass starting past the vertices", ACTR_MESH_VERTEXBUFFER,
         [&](auto* f) {
             // Moves the second batch from the first pass to the third: the batch counts become 1,
             // 0, 1, which still fit the table of two. Its first primitive is 2, after the first
             // batch's two strips. Only the start is wrong, as 9 + 4 = 13 passes the 12 vertices
             // where 8 + 4 would just fit.
             put(f, mesh + BActrMesh::PassBatches, 1);
             put(f, mesh + BActrMesh::PassBatches + 8, 1);
             put(f, mesh + BActrMesh::PassFirstPrim + 4, 2);
             put(f, mesh + BActrMesh::PassStart + 4, 9);   // 9 + 4 of 12 vertices
         },
         "more vertices than the vertex data"},
        {"vertex data past the image", ACTR_MESH_VERTEXBUFFER,
         [&](auto* f) { put(f, mesh + BActrMesh::VertexCount, 0x100000); }, "vertex data lies past"},
        {"a segment outside the list", ACTR_MESH_DISPLAYLIST,
         [&](auto* f) { put(f, get(*f, mesh + BActrMesh::Table) + 4, 0x1000); }, "outside the display list"},
        {"a list index past the arrays", ACTR_MESH_DISPLAYLIST,
         [&](auto* f) { put(f, mesh + BActrMesh::VertexCount, 3); }, "index lies past its arrays"},
        {"an array past the image", ACTR_MESH_DISPLAYLIST,
         [&](auto* f) { put(f, mesh + BActrMesh::Positions, uint32_t(f->size()) - 8); }, "array lies past"},
        {"a texture patch outside the list", ACTR_MESH_ASYNC,
         [&](auto* f) { put(f, get(*f, mesh + BActrMesh::Table), 0x4000); }, "texture patch position"},
        {"a texture patch on a draw", ACTR_MESH_ASYNC,
         [&](auto* f) { put(f, get(*f, mesh + BActrMesh::Table), 5); }, "texture patch position"},
        {"a type-4 mesh without a list", ACTR_MESH_ASYNC,
         [&](auto* f) { put(f, mesh + BActrMesh::Flags, 0); }, "without a display list"},
    };
    for (const Damage& d : damages) {
        // The type-4 mesh needs a texture name so that its list has a texture patch to damage; the
        // name need not be loaded.
        ActrMesh m = TwoBatchMesh(d.kind == ACTR_MESH_ASYNC ? "red" : "", "", "", "");
        m.kind = d.kind;
        std::vector<uint8_t> file = Build(MeshActor(m, d.kind == ACTR_MESH_ASYNC ? BACTORNODE_ASYNCMESH : BACTORNODE_MESH));
        // Loading the file undamaged first shows that the refusal below is due to the edit alone.
        ASSERT_NE(Load(file), nullptr) << d.what << ": the undamaged file loads";
        d.apply(&file);
        // Cleared so that a message from an earlier load cannot satisfy the check.
        log.clear();
        EXPECT_EQ(Load(file), nullptr) << d.what;
        EXPECT_TRUE(Logged(d.message)) << d.what << ": " << log;
    }
    // A patch header whose patches run past the image.
    std::vector<uint8_t> file = Build(MeshActor(TwoBatchMesh("", "", "", "")));
    const uint32_t header = uint32_t(file.size());
    file.resize(file.size() + BActrPatch::First, 0);
    // The file ends with the header, so there is no room for even one of the three patches.
    put(&file, header, 3);
    put(&file, node + BActrNode::Patch, header);
    EXPECT_EQ(Load(file), nullptr);
    EXPECT_TRUE(Logged("patches lie past the image")) << log;
}

}   // namespace
