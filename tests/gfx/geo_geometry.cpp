// Geometry loading in every version and form: flags, normals, colours,
// index clamping, skin blocks, strips, sprite elements, prebuilt buffers, and
// bad content.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/TextureTestSupport.h"
#include "pc/GameSettingsMgr.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/TestSupport.h"

namespace
{

using contentkit::GeoElement;
using contentkit::Geometry;

// Base mesh that the tests copy and then change: three points, three normals, three UVs and one
// element with a single triangle. Point and UV indices are equal, so a mix-up of the two only
// shows in tests that set them apart. hasNormals is left at its default, so a test that needs the
// normals in the file sets it.
Geometry Triangle()
{
    Geometry g;
    g.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    g.uvs = {{0, 0}, {1, 0}, {0, 1}};
    GeoElement e;
    e.materialId = 1;
    // Point indices, UV indices, then the flag word. 0x55 is not zero, so a reader that dropped
    // the flags would fail the first test.
    e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0x55});
    g.elements.push_back(e);
    return g;
}

// Each test starts with the graphic types installed and ends with its objects released. Whatever a
// test loads goes into loaded with one reference, so the tests need no cleanup of their own, even
// when an ASSERT returns early.
class GeometryTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallGraphicTypes(); }
    // The references are dropped first, while the types installed by SetUp are still in place;
    // only then are the types initialised again.
    void TearDown() override
    {
        for (GFX_tdst_Object* o : loaded) GFX_Release(o);
        GFX_InitObjectTypes();
    }
    // Returns null for refused content, so callers assert on the result before reading it. A wrong
    // type is reported by EXPECT but does not stop the cast. The cast works because the geometry
    // starts with its graphic header. The pointer stays valid until TearDown drops the reference
    // taken here.
    GEO_tdst_Geometry* Load(const std::string& bytes)
    {
        GFX_tdst_Object* o = LoadGraphic(bytes);
        if (!o) return nullptr;
        EXPECT_EQ(GFX_ul_Type(o), GFX_C_Type_Geometry);
        loaded.push_back(GFX_Retain(o));
        return reinterpret_cast<GEO_tdst_Geometry*>(o);
    }
    // One reference is owed for each entry. Tests that get a geometry without Load push it here
    // themselves, already retained.
    std::vector<GFX_tdst_Object*> loaded;
};

// Writes one mesh in versions 0 to 7 and expects the same contents from each; the normals are the
// one part that depends on the version.
TEST_F(GeometryTest, EveryVersionLoadsTheSameMesh)
{
    Geometry g = Triangle();
    g.hasNormals = true;
    g.hasColours = true;
    g.colourCount = 3;
    // Three different words, so that a shifted or reordered read cannot pass the check of entry 1
    // below.
    g.colours = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    for (uint32_t version = 0; version <= 7; ++version)
    {
        SCOPED_TRACE(version);
        GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, version));
        ASSERT_NE(geo, nullptr);
        ASSERT_EQ(geo->l_NbPoints, 3);
        EXPECT_EQ(geo->dst_Point[1].x, 1.0f);
        EXPECT_EQ(geo->dst_Point[2].y, 1.0f);
        ASSERT_EQ(geo->l_NbUVs, 3);
        EXPECT_EQ(geo->dst_UV[2].fV, 1.0f);
        ASSERT_EQ(geo->l_NbElements, 1);
        EXPECT_EQ(geo->dst_Element[0].l_MaterialId, 1);
        ASSERT_EQ(geo->dst_Element[0].l_NbTriangles, 1);
        EXPECT_EQ(geo->dst_Element[0].dst_Triangle[0].auw_Index[2], 2);
        EXPECT_EQ(geo->dst_Element[0].dst_Triangle[0].ul_Flags, 0x55u);
        // The array holds one record more than l_NbTriangles. With one triangle, entry 1 is the
        // end mark with all flag bits set, so code that copies or resizes the array must keep room
        // for it.
        EXPECT_EQ(geo->dst_Element[0].dst_Triangle[1].ul_Flags, 0xFFFFFFFFu) << "terminator";
        // Normals are kept from version 3 on.
        EXPECT_EQ(geo->dst_PointNormal != nullptr, version >= 3);
        ASSERT_NE(geo->dul_PointColors, nullptr);
        EXPECT_EQ(GEO_ul_ColourCount(geo), 3u);
        EXPECT_EQ(GEO_pul_Colours(geo)[1], 0xFF00FF00u);
        // The load alone attaches no buffers, so the flag is 1 for each version.
        // PrebuiltBuffersAndBoneCapacity shows it dropping to 0 after GEO_ReadPrebuiltBuffers.
        EXPECT_EQ(geo->ul_NoPrebuilt, 1u);
    }
}

// Versions 2 and 3 lie on either side of the limit: the same mesh with hasNormals set loses its
// normals in one and keeps them in the other.
TEST_F(GeometryTest, VersionTwoWithHasNormalsKeepsNoNormals)
{
    Geometry g = Triangle();
    g.hasNormals = true;
    GEO_tdst_Geometry* v2 = Load(contentkit::WriteGeometry(g, 2));
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->dst_PointNormal, nullptr);
    EXPECT_EQ(v2->dst_Element[0].l_NbTriangles, 1) << "the skipped normals were stepped over";
    GEO_tdst_Geometry* v3 = Load(contentkit::WriteGeometry(g, 3));
    ASSERT_NE(v3, nullptr);
    ASSERT_NE(v3->dst_PointNormal, nullptr);
    EXPECT_EQ(v3->dst_PointNormal[0].z, 1.0f);
}

// The file holds three colour words but does not claim colours. The geometry must end up without a
// colour array, and what follows must still be read from the right place.
TEST_F(GeometryTest, ColourWordsWithoutHasColoursAreSkipped)
{
    Geometry g = Triangle();
    g.colourCount = 3;
    g.colours = {1, 2, 3};
    g.hasColours = false;
    GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 5));
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(geo->dul_PointColors, nullptr);
    // If the three words had not been stepped over, the UVs would be read from the wrong position
    // and this value would not be 1.
    EXPECT_EQ(geo->dst_UV[1].fU, 1.0f);
}

TEST_F(GeometryTest, OldColourCountAboveThePointsKeepsOnePerPoint)
{
    Geometry g = Triangle();
    // The count is far above the three points, and multiplied by 4 bytes in 32 bits it wraps:
    // 0x40000001 * 4 = 0x100000004, which leaves 4. A reader that sized the array that way would
    // get room for one colour. Limiting the count to the three points first avoids this.
    g.colourCount = 0x40000001;  // version 2 keeps the count as read
    g.colours = {7, 8, 9};
    GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 2));
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(GEO_ul_ColourCount(geo), 3u);
    EXPECT_EQ(GEO_pul_Colours(geo)[2], 9u);
}

TEST_F(GeometryTest, RenderFlagsAreNormalised)
{
    struct Case
    {
        // The flag word as written in the file, and the word the geometry must hold after loading.
        uint32_t read, expected;
    };
    // The first rows add a bit, the later ones remove one. 0x2000 gains 0x1000 and becomes 0x3000,
    // while 0x6000 also has 0x4000 set and stays as it is. 0x280 is 0x200 with 0x80, and loses
    // 0x80. 0x180 has neither 0x200 nor 0x400, so both of its bits survive.
    const Case cases[] = {
        {0x2000, 0x3000},          // 0x1000 from 0x3000
        {0x6000, 0x6000},          // ... but not with 0x4000
        {0x10000, 0x18000},        // 0x8000 from 0x18000
        {0x40, 0x50},              // 0x10 from 0x50, and 0x4 not with 0x50 read
        {0x20, 0x24},              // 0x4 from 0x24
        {0x280, 0x200},            // 0x80 needs 0x200 clear
        {0x500, 0x400},            // 0x100 needs 0x400 clear
        {0x180, 0x180},
    };
    for (const Case& c : cases)
    {
        // The rule is checked by itself first and then through a full load, so a failure tells
        // whether the rule changed or the reader stopped applying it.
        EXPECT_EQ(GEO_ul_NormaliseRenderFlags(c.read), c.expected) << std::hex << c.read;
        Geometry g = Triangle();
        g.renderFlags = c.read;
        GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 4));
        ASSERT_NE(geo, nullptr);
        EXPECT_EQ(geo->ul_RenderFlags, c.expected);
    }
}

// Triangle indices beyond the arrays do not make the load fail; they are pulled back to the last
// entry. A skin weight that names a missing point is treated differently: BadContentIsRefused
// expects the whole geometry to be rejected.
TEST_F(GeometryTest, OutOfRangeIndexesAreClamped)
{
    Geometry g = Triangle();
    // With three points and three UVs the last valid index is 2. Points 0, 3, 70 load as 0, 2, 2
    // and UVs 3, 9, 1 load as 2, 2, 1. The 3 is the edge case, equal to the count, and the 1 shows
    // that a valid index is left alone.
    g.elements[0].triangles[0] = {{0, 3, 70}, {3, 9, 1}, 0};
    GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 5));
    ASSERT_NE(geo, nullptr);
    const GEO_tdst_Triangle& t = geo->dst_Element[0].dst_Triangle[0];
    EXPECT_EQ(t.auw_Index[1], 2) << "an index equal to the point count loads as count - 1";
    EXPECT_EQ(t.auw_Index[2], 2);
    EXPECT_EQ(t.auw_UV[0], 2);
    EXPECT_EQ(t.auw_UV[1], 2);
    EXPECT_EQ(t.auw_UV[2], 1);
}

// Reads two strips of different file layouts followed by a sprite element. Each later check
// depends on the reader having consumed exactly the right number of words before it.
TEST_F(GeometryTest, StripsWithAndWithoutSkippedWords)
{
    Geometry g = Triangle();
    g.flags = 1;
    contentkit::GeoStrip a, b;
    a.countOnly = true;
    a.pairs = {{0, 0}, {1, 1}, {2, 2}};
    b.countOnly = false;  // three skipped words before its pairs
    // The last pair names point 7 and UV 5, both past the end, so the strips must clamp just as
    // the triangles do; both load as 2. The first pair starts with point 2 to show that the pairs
    // begin after the skipped words.
    b.pairs = {{2, 0}, {1, 1}, {7, 5}};
    g.elements[0].strips = {a, b};
    g.sprites.push_back({0x11, 0x22, 0, {{1, 1}}});
    for (bool stream : {false})
    {
        GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 5, stream));
        ASSERT_NE(geo, nullptr);
        const GEO_tdst_Element& e = geo->dst_Element[0];
        // The element still had a triangle in the file. Code that walks the triangles therefore
        // has to test this pointer as well as the count, as Describe does.
        EXPECT_EQ(e.dst_Triangle, nullptr) << "triangles are freed for strips";
        ASSERT_NE(e.pst_Strips, nullptr);
        ASSERT_EQ(e.pst_Strips->ul_StripCount, 2u);
        EXPECT_EQ(e.pst_Strips->dst_Strips[0].ul_VertexCount, 3u);
        EXPECT_EQ(e.pst_Strips->dst_Strips[1].pst_Pairs[0].uw_Point, 2);
        EXPECT_EQ(e.pst_Strips->dst_Strips[1].pst_Pairs[2].uw_Point, 2) << "clamped to the points";
        EXPECT_EQ(e.pst_Strips->dst_Strips[1].pst_Pairs[2].uw_UV, 2) << "clamped to the UVs";
        ASSERT_EQ(geo->l_NbSpritesElements, 1) << "the sprite after the strips is read in step";
        EXPECT_EQ(geo->dst_SpritesElements[0].ul_Size, 0x22u);
    }
}

// Elements must come out in the order of g.sprites, whatever order the file keeps them in. The two
// sprites differ in each field, so a swap would be noticed.
TEST_F(GeometryTest, SpriteElementsStoredLastFirstAndTooManyReadNone)
{
    Geometry g = Triangle();
    g.sprites.push_back({1, 2, 0, {{0, 0}, {1, 1}}});
    // The fields are ratio, size, material and pairs. Point 9 is past the three points and loads
    // as 2, while UV 2 is valid.
    g.sprites.push_back({3, 4, 1, {{9, 2}}});
    GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 5));
    ASSERT_NE(geo, nullptr);
    ASSERT_EQ(geo->l_NbSpritesElements, 2);
    EXPECT_EQ(geo->dst_SpritesElements[0].ul_Ratio, 1u);
    EXPECT_EQ(geo->dst_SpritesElements[0].ul_VertexCount, 2u);
    EXPECT_EQ(geo->dst_SpritesElements[1].ul_MaterialId, 1u);
    EXPECT_EQ(geo->dst_SpritesElements[1].dst_Pairs[0].uw_Point, 2) << "clamped";

    Geometry many = Triangle();
    // Sets the count word alone; no sprite data stands behind it. The expected result is a
    // geometry that loads with no sprite elements, not a failed load.
    many.spriteCountWord = 300;
    GEO_tdst_Geometry* none = Load(contentkit::WriteGeometry(many, 5));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->l_NbSpritesElements, 0);
}

// Bones must come out in the order of g.bones: index 4 first, then index 7. The two differ in
// index, reference and number of weights, so reversed or mixed records would show.
TEST_F(GeometryTest, SkinBlockIsStoredLastBoneFirst)
{
    Geometry g = Triangle();
    contentkit::GeoBone b0, b1;
    b0.index = 4;
    b0.weights = {{0, 1.0f}, {1, 0.5f}};
    b1.index = 7;
    b1.reference.t[0] = 3.0f;
    b1.weights = {{1, 0.5f}};
    g.bones = {b0, b1};
    GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 5));
    ASSERT_NE(geo, nullptr);
    ASSERT_NE(geo->pst_SkinBlock, nullptr);
    ASSERT_EQ(geo->pst_SkinBlock->uw_BoneCount, 2);
    EXPECT_EQ(geo->pst_SkinBlock->dpst_Bones[0]->uw_BoneIndex, 4);
    EXPECT_EQ(geo->pst_SkinBlock->dpst_Bones[1]->uw_BoneIndex, 7);
    EXPECT_EQ(geo->pst_SkinBlock->dpst_Bones[1]->st_Reference.T.x, 3.0f);
    ASSERT_EQ(geo->pst_SkinBlock->dpst_Bones[0]->uw_WeightCount, 2);
    EXPECT_EQ(GEO_uw_WeightPoint(geo->pst_SkinBlock->dpst_Bones[0]->dst_Weights[1]), 1);
    // The weight shares its word with the index of its point, which takes the low bits, so the
    // value read back is close to 0.5 but need not equal it.
    EXPECT_NEAR(geo->pst_SkinBlock->dpst_Bones[0]->dst_Weights[1].f_Weight, 0.5f, 1e-3f);
}

// Each case must give null, not a partly filled geometry. LoadGraphic is called directly because
// there is no object to retain or to check the type of.
TEST_F(GeometryTest, BadContentIsRefused)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    Geometry weightBeyond = Triangle();
    contentkit::GeoBone bone;
    bone.weights = {{3, 1.0f}};  // point 3 of 3
    weightBeyond.bones = {bone};
    Geometry tooMany = Triangle();
    // 0x10001 is 65,537 points. A 16-bit index goes up to 65,535 and so reaches 65,536 of them,
    // one fewer than the mesh has.
    tooMany.points.resize(0x10000 + 1);  // more than 16-bit indices can name
    tooMany.normals.clear();
    std::string truncated = contentkit::WriteGeometry(Triangle(), 5);
    // The counts earlier in the data still promise the ten bytes that are cut off, so the reader
    // has to compare them with what is left.
    truncated.resize(truncated.size() - 10);
    std::string hugeCount = contentkit::WriteGeometry(Triangle(), 5);
    // Bytes 12 and 15 are the lowest and highest of the little-endian count. With 0xFF and 0x0F in
    // place of zero-extended 3, the word reads 0x0F0000FF, about 251 million points.
    hugeCount[8 + 4] = char(0xFF);  // point count 0xFF000003... beyond the data
    hugeCount[8 + 7] = char(0x0F);
    const Case cases[] = {
        {"skin weight beyond the points", contentkit::WriteGeometry(weightBeyond, 5)},
        {"points beyond 16-bit indices", contentkit::WriteGeometry(tooMany, 5)},
        {"truncated", truncated},
        {"count beyond the data", hugeCount},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadGraphic(c.bytes), nullptr);
    }
}

// Runs GEO_ReadPrebuiltBuffers through three outcomes: buffers accepted, buffers dropped because
// there are too many bones, and buffers dropped because the data is too short. In the dropped
// cases the geometry must remain usable without them.
TEST_F(GeometryTest, PrebuiltBuffersAndBoneCapacity)
{
    Geometry g = Triangle();
    g.prebuilt.format = 1;
    g.prebuilt.vertexCount = 3;
    g.prebuilt.stride = 8;
    // 3 vertices of 8 bytes each make the 24 bytes the block must hold.
    g.prebuilt.vertices.assign(24, 'v');
    g.prebuilt.indexes = true;
    GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 7));
    ASSERT_NE(geo, nullptr);
    const std::string file = contentkit::WritePrebuiltBuffers(g);
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 9);
    // The buffers are attached to a geometry that is already loaded, because each index buffer is
    // stored on its element.
    GEO_ReadPrebuiltBuffers(geo, &c);
    ASSERT_NE(geo->pst_VertexBuffer, nullptr);
    EXPECT_EQ(geo->pst_VertexBuffer->ul_Count, 3u);
    EXPECT_EQ(geo->ul_VertexFormat, 1u);
    EXPECT_EQ(geo->ul_NoPrebuilt, 0u);
    ASSERT_NE(geo->dst_Element[0].pst_IndexBuffer, nullptr);
    // The count is in triangles, not indices: one triangle gives 1, and the two-triangle element
    // in the stream test gives 2.
    EXPECT_EQ(geo->dst_Element[0].pst_IndexBuffer->ul_Count, 1u);

    // Skinned on the vertex shader without the constants for its bones: no
    // buffers, skinned on the processor.
    Geometry skinned = g;
    skinned.prebuilt.format = 3;
    contentkit::GeoBone bone;
    bone.weights = {{0, 1.0f}};
    skinned.bones = {bone, bone};
    GEO_tdst_Geometry* s = Load(contentkit::WriteGeometry(skinned, 7));
    ASSERT_NE(s, nullptr);
    // Precondition for this part: the two bones above must exceed the capacity, otherwise the
    // buffers would rightly be kept and the checks below would test nothing.
    ASSERT_LT(GEO_l_BoneCapacity(), 2);
    const std::string sfile = contentkit::WritePrebuiltBuffers(skinned);
    c = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(sfile.data()), uint32_t(sfile.size()), 9);
    GEO_ReadPrebuiltBuffers(s, &c);
    // The buffers, the format and the flag go back together. A format of 3 left behind without a
    // vertex buffer would describe vertices that are not there.
    EXPECT_EQ(s->pst_VertexBuffer, nullptr);
    EXPECT_EQ(s->dst_Element[0].pst_IndexBuffer, nullptr);
    EXPECT_EQ(s->ul_VertexFormat, 0u);
    EXPECT_EQ(s->ul_NoPrebuilt, 1u);

    // A vertex block claiming more than the file holds leaves no buffers.
    std::string bad = file;
    // 0x40 is 64 vertices; at stride 8 they need 512 bytes, but the block holds 24.
    bad[8] = char(0x40);  // vertex count 0x40 x stride 8 beyond the block
    c = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(bad.data()), uint32_t(bad.size()), 9);
    // A freshly loaded geometry, so that the buffers attached to the first one cannot be mistaken
    // for a result of this read.
    GEO_tdst_Geometry* b = Load(contentkit::WriteGeometry(g, 7));
    GEO_ReadPrebuiltBuffers(b, &c);
    EXPECT_EQ(b->pst_VertexBuffer, nullptr);
    EXPECT_EQ(b->ul_NoPrebuilt, 1u);
}

/// Everything a loaded geometry holds, written out for comparison.
std::string Describe(const GEO_tdst_Geometry* g)
{
    // Two geometries count as equal when their texts match. The stream prints floats with six
    // significant digits by default, so smaller differences do not show.
    std::ostringstream o;
    o << "points " << g->l_NbPoints << " uvs " << g->l_NbUVs << " flags " << g->ul_Flags << " render "
      << g->ul_RenderFlags << " format " << g->ul_VertexFormat << " noprebuilt " << g->ul_NoPrebuilt << "\n";
    for (int32_t i = 0; i < g->l_NbPoints; ++i)
    {
        o << g->dst_Point[i].x << "," << g->dst_Point[i].y << "," << g->dst_Point[i].z;
        if (g->dst_PointNormal) o << " n " << g->dst_PointNormal[i].z;
        o << "\n";
    }
    // The accessors take a non-const geometry, hence the casts. A geometry without colours writes
    // no colour lines at all.
    if (const uint32_t* c = GEO_pul_Colours(const_cast<GEO_tdst_Geometry*>(g)))
        for (uint32_t i = 0; i < GEO_ul_ColourCount(const_cast<GEO_tdst_Geometry*>(g)); ++i) o << "c " << c[i] << "\n";
    for (int32_t i = 0; i < g->l_NbUVs; ++i) o << "uv " << g->dst_UV[i].fU << "," << g->dst_UV[i].fV << "\n";
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        const GEO_tdst_Element& el = g->dst_Element[e];
        // A missing index buffer is written as 0.
        o << "element " << el.l_MaterialId << " triangles " << el.l_NbTriangles << " index "
          << (el.pst_IndexBuffer ? el.pst_IndexBuffer->ul_Count : 0) << "\n";
        // The pointer is tested in the loop condition because an element with strips has its
        // triangle array freed.
        for (int32_t t = 0; t < el.l_NbTriangles && el.dst_Triangle; ++t)
            for (int k = 0; k < 3; ++k) o << el.dst_Triangle[t].auw_Index[k] << "/" << el.dst_Triangle[t].auw_UV[k] << " ";
        if (el.pst_Strips)
            for (uint32_t s = 0; s < el.pst_Strips->ul_StripCount; ++s)
            {
                o << "strip";
                for (uint32_t v = 0; v < el.pst_Strips->dst_Strips[s].ul_VertexCount; ++v)
                    o << " " << el.pst_Strips->dst_Strips[s].pst_Pairs[v].uw_Point << "/"
                      << el.pst_Strips->dst_Strips[s].pst_Pairs[v].uw_UV;
                o << "\n";
            }
    }
    for (int32_t s = 0; s < g->l_NbSpritesElements; ++s)
        o << "sprite " << g->dst_SpritesElements[s].ul_MaterialId << " " << g->dst_SpritesElements[s].ul_Size << " "
          << g->dst_SpritesElements[s].ul_VertexCount << "\n";
    if (g->pst_SkinBlock)
        for (uint32_t b = 0; b < g->pst_SkinBlock->uw_BoneCount; ++b)
        {
            const GEO_tdst_Bone* bone = g->pst_SkinBlock->dpst_Bones[b];
            o << "bone " << bone->uw_BoneIndex << " " << bone->st_Reference.T.x << " weights " << bone->uw_WeightCount
              << "\n";
        }
    if (g->pst_VertexBuffer) o << "vertices " << g->pst_VertexBuffer->ul_Count << "\n";
    return o.str();
}

// Loads each geometry twice, first from its container file and then from a speed mode stream, and
// compares the two descriptions. The direct checks inside the loop make sure that both loads hold
// the interesting blocks, since two equally empty results would also compare equal.
TEST_F(GeometryTest, SpeedModeStreamReadsTheSameGeometry)
{
    constexpr uint32_t kGeometry = 0x0B000010, kBuffers = 0x0B000011;
    Geometry g = Triangle();
    g.renderFlags = 0x3000;
    g.hasNormals = true;
    g.hasColours = true;
    g.colourCount = 3;
    g.colours = {0x11223344, 0x55667788, 0x99AABBCC};
    GeoElement second;
    second.materialId = 4;
    second.triangles.push_back({{2, 1, 0}, {2, 1, 0}, 0});
    second.triangles.push_back({{0, 2, 1}, {0, 2, 1}, 0});
    g.elements.push_back(second);
    contentkit::GeoBone bone;
    bone.index = 3;
    bone.reference.t[0] = 2.5f;
    bone.weights = {{0, 0.5f}, {2, 1.0f}};
    // The second bone has no weights, which covers an empty weight list between the skin block and
    // the sprites.
    g.bones = {bone, contentkit::GeoBone{}};
    g.sprites.push_back({7, 8, 1, {{0, 0}, {2, 1}}});
    g.options = 0x4;
    // Ties the geometry to its buffer file: resolving the geometry must bring in the buffers
    // stored under this key.
    g.prebuiltKey = kBuffers;
    g.prebuilt.format = 1;
    g.prebuilt.vertexCount = 3;
    g.prebuilt.stride = 12;
    g.prebuilt.vertices.assign(36, 'v');
    g.prebuilt.indexes = true;
    // Strips in a second geometry: the stream leaves out the skipped words.
    Geometry stripped = Triangle();
    stripped.flags = 1;
    contentkit::GeoStrip counted, skipped;
    counted.pairs = {{0, 0}, {1, 1}, {2, 2}};
    skipped.countOnly = false;
    skipped.pairs = {{2, 2}, {1, 0}, {0, 1}, {2, 2}};
    stripped.elements[0].strips = {counted, skipped};

    // Two meshes are needed because strips replace the triangles of an element, so one element
    // cannot cover both forms.
    for (const Geometry* geometry : {&g, &stripped})
    {
        std::string seen[2];
        for (bool stream : {false, true})
        {
            SCOPED_TRACE(stream);
            contentkit::ContainerWriter w;
            w.AddFile(kGeometry, contentkit::WriteGeometry(*geometry, 7));
            w.AddFile(kBuffers, contentkit::WritePrebuiltBuffers(*geometry));
            // The stream is filed under 0xFF000000 combined with the index part of the geometry's
            // key. Its content is written with the stream argument set, a layout that differs from
            // the plain file added above.
            w.AddStream(0xFF000000u | BIG_KeyIndex(kGeometry),
                        {{kGeometry, contentkit::WriteGeometry(*geometry, 7, true)}});
            textest::OpenContainer open(w.Build(), stream);
            if (stream) BIG_SpeedMode_Start(kGeometry, 0);
            // Without this check a speed mode that failed to start would compare the file with
            // itself and pass.
            ASSERT_EQ(BIG_IsSpeedModeActive(), stream);
            void* out = nullptr;
            // Each container starts with empty address tables (positions repeat).
            LOA_InitAddressTables();
            // Registers the address of out; LOA_Resolve does the load and fills it in.
            LOA_AddPendingRef(kGeometry, &out, GFX_ul_CallbackLoadObject, 1);
            LOA_Resolve();
            // Stopped before the next ASSERT, so a failed load does not leave speed mode on for
            // later tests.
            BIG_SpeedMode_Stop();
            LOA_ClearAddressTables();
            ASSERT_NE(out, nullptr);
            auto* geo = static_cast<GEO_tdst_Geometry*>(out);
            loaded.push_back(GFX_Retain(&geo->st_Header));
            // The bool serves as the index: 0 holds the text from the file, 1 the text from the
            // stream.
            seen[stream] = Describe(geo);
            if (geometry == &g)
            {
                ASSERT_NE(geo->pst_VertexBuffer, nullptr) << "from the file, or inline in the stream";
                EXPECT_EQ(geo->pst_VertexBuffer->ul_Count, 3u);
                ASSERT_NE(geo->dst_Element[1].pst_IndexBuffer, nullptr);
                EXPECT_EQ(geo->dst_Element[1].pst_IndexBuffer->ul_Count, 2u);
                ASSERT_NE(geo->pst_SkinBlock, nullptr);
                EXPECT_EQ(geo->pst_SkinBlock->dpst_Bones[0]->uw_BoneIndex, 3);
                ASSERT_EQ(geo->l_NbSpritesElements, 1);
                ASSERT_NE(geo->dst_PointNormal, nullptr);
            }
            else
            {
                ASSERT_NE(geo->dst_Element[0].pst_Strips, nullptr);
                ASSERT_EQ(geo->dst_Element[0].pst_Strips->ul_StripCount, 2u);
                EXPECT_EQ(geo->dst_Element[0].pst_Strips->dst_Strips[1].ul_VertexCount, 4u);
                // The second pair is {1, 0}. A stream reader that still expected the skipped words
                // would take pairs for them and find something else here.
                EXPECT_EQ(geo->dst_Element[0].pst_Strips->dst_Strips[1].pst_Pairs[1].uw_Point, 1);
            }
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

TEST_F(GeometryTest, CreateAllocatesWhatTheCountsAsk)
{
    GEO_tdst_Geometry* g = GEO_Create(4, 2, 1, 4);
    loaded.push_back(GFX_Retain(&g->st_Header));
    EXPECT_EQ(g->ul_NoPrebuilt, 1u);
    EXPECT_NE(g->dst_Point, nullptr);
    EXPECT_EQ(g->dst_PointNormal, nullptr);
    EXPECT_NE(g->dst_UV, nullptr);
    EXPECT_EQ(GEO_ul_ColourCount(g), 4u);
    // The count has to be set before the call, which sizes the array from it. Two triangles give
    // three records, and the end mark is at index 2.
    g->dst_Element[0].l_NbTriangles = 2;
    GEO_AllocElementTriangles(&g->dst_Element[0]);
    EXPECT_EQ(g->dst_Element[0].dst_Triangle[2].ul_Flags, 0xFFFFFFFFu);
}

}  // namespace

// Tests the capacity limit from both sides: 50 bones keep their buffers and 51 lose them, although
// the settings would allow 63.
TEST_F(GeometryTest, ShaderSkinningHoldsFiftyBonesAndMoreAreSkinnedOnTheProcessor)
{
    // Hardware.INI allowing 63 bone matrices: the vertex shader's constant
    // block ends after 50 (c42 to c191).
    kootest::TempDir dir;
    // 231 constants are 42 reserved ones plus 63 matrices of 3 constants each (63 * 3 = 189). The
    // fixed block from c42 to c191 has 150 constants, which is room for 50 matrices.
    kootest::WriteFile(dir / "Hardware.INI", "[CAPS]\r\nMaxVertexShaderConst=231\r\n");
    GameSettingsMgr settings;
    settings.LoadHardwareINI((dir / "Hardware.INI").c_str());
    // Shows that the settings really ask for 63, so the 50 below comes from the shader's limit and
    // not from the file.
    ASSERT_EQ((settings.GetCapabilities() >> 3) & 63, 63u);
    PC_gpst_GameSettingsMgr = &settings;
    EXPECT_EQ(GEO_l_BoneCapacity(), 50);
    for (uint32_t bones : {50u, 51u})
    {
        SCOPED_TRACE(bones);
        Geometry g = Triangle();
        g.prebuilt.format = 3;
        g.prebuilt.vertexCount = 3;
        g.prebuilt.stride = 52;
        g.prebuilt.vertices.assign(3 * 52, '\0');
        g.prebuilt.indexes = true;
        contentkit::GeoBone bone;
        bone.weights = {{0, 1.0f}};
        g.bones.assign(bones, bone);
        GEO_tdst_Geometry* geo = Load(contentkit::WriteGeometry(g, 7));
        ASSERT_NE(geo, nullptr);
        const std::string file = contentkit::WritePrebuiltBuffers(g);
        OBJ_tdst_LoadCursor c =
            OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 9);
        GEO_ReadPrebuiltBuffers(geo, &c);
        // At 51 bones the buffer is missing and the format returns to 0, the same fallback as in
        // PrebuiltBuffersAndBoneCapacity.
        EXPECT_EQ(geo->pst_VertexBuffer != nullptr, bones <= 50);
        EXPECT_EQ(geo->ul_VertexFormat, bones <= 50 ? 3u : 0u);
    }
    // settings is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    PC_gpst_GameSettingsMgr = nullptr;
}
