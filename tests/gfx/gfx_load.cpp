// Loading graphic objects by key and reading a visual's colour buffer from
// container files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "base/memory/Allocator.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/TestSupport.h"

namespace
{

// Writes small container files into a temporary directory, opens them through the BIG and LOA
// layers, and checks what the graphic loaders hand back. The fixture's Open and TearDown bracket
// each use of a container, because the byte order, the address tables and the type rows are
// globals shared with other tests. Reference tests queue keys, resolve them and then look at the
// out pointers, in one case also at g_Loads, which the load callback RecordLoad fills. The colour
// buffer test calls the visual's reader with a key, the copy test needs no container, and the last
// test reads through a world's stream.
constexpr uint32_t kTestType = 9;  // a row no module installs

struct LoadCall
{
    // Type as the load callback sees it, after the resolver has turned out-of-range types into 0.
    uint32_t headerType;
    uint32_t version;
    uint32_t left;
    uint32_t firstWord;
};
std::vector<LoadCall> g_Loads;

// Installed as a row's load function; it logs its arguments and returns a fresh object for the
// resolver to hand out. The bytes left are measured before the first word is taken, so they count
// the whole payload.
GFX_tdst_Object* RecordLoad(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t, uint32_t version)
{
    uint32_t left = OBJ_Cursor_Left(cursor);
    uint32_t first = left >= 4 ? OBJ_Cursor_U32(cursor) : 0;
    g_Loads.push_back({GFX_ul_Type(header), version, left, first});
    GFX_tdst_Object* o = GFX_Object_Create(kTestType);
    // The default create leaves the object at type 0, so the wanted type is set here.
    GFX_Object_Init(o, kTestType);
    return o;
}

class ContainerTest : public ::testing::Test
{
protected:
    // The flag must match the byte order w was built with, and it is set before BIG_Open so that
    // the container is read in that order.
    void Open(const contentkit::ContainerWriter& w, bool bigEndian)
    {
        const std::string path = dir / "Kaelor.BF";
        kootest::WriteFile(path, w.Build());
        BIG_gb_BigEndian = bigEndian;
        BIG_Open(path.c_str());
        LOA_InitAddressTables();
        opened = true;
    }
    void TearDown() override
    {
        if (!opened) return;
        LOA_ClearAddressTables();
        BIG_Close();
        BIG_gb_BigEndian = 0;
        // Puts the default rows back, so that RecordLoad is not called from a later test.
        GFX_InitObjectTypes();
    }
    kootest::TempDir dir;
    bool opened = false;
};

TEST_F(ContainerTest, ResolverReadsTheHeaderAndCallsTheRowsLoad)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        GFX_InitObjectTypes();
        GFX_gast_ObjectTypes[kTestType].pfn_Load = &RecordLoad;
        // Row 0 needs the callback too, because the file of type 14 is loaded through it.
        GFX_gast_ObjectTypes[0].pfn_Load = &RecordLoad;
        g_Loads.clear();
        contentkit::ContainerWriter w(big);
        std::string payload;
        contentkit::PutU32(payload, 0xC0FFEE, big);
        w.AddFile(0x00050001u, contentkit::WriteGraphicObject(kTestType, 3, payload, big));
        w.AddFile(0x00050002u, contentkit::WriteGraphicObject(14, 4, {}, big));
        Open(w, big);
        void* a = nullptr;
        void* b = nullptr;
        void* again = nullptr;
        LOA_AddPendingRef(0x00050001u, &a, GFX_ul_CallbackLoadObject, 1);
        LOA_AddPendingRef(0x00050002u, &b, GFX_ul_CallbackLoadObject, 1);
        // Same key as the first reference: three references, but only two files to load.
        LOA_AddPendingRef(0x00050001u, &again, GFX_ul_CallbackLoadObject, 1);
        LOA_Resolve();
        ASSERT_EQ(g_Loads.size(), 2u) << "a key already loaded is not read again";
        EXPECT_EQ(g_Loads[0].headerType, kTestType);
        EXPECT_EQ(g_Loads[0].version, 3u);
        EXPECT_EQ(g_Loads[0].left, 4u) << "the cursor starts after the 8-byte header";
        EXPECT_EQ(g_Loads[0].firstWord, 0xC0FFEEu);
        EXPECT_EQ(g_Loads[1].headerType, 0u) << "type 14 is read as type 0";
        EXPECT_EQ(g_Loads[1].version, 4u);
        // This equals the size of the second file alone, an 8-byte header with no payload, not the
        // 20 bytes of both files.
        EXPECT_EQ(GFX_gul_LoadedDataSize, 8u);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(again, a);
        EXPECT_EQ(static_cast<GFX_tdst_Object*>(a)->l_RefCount, 0);
        // Resolving leaves the count at 0, so this one release frees the object. The pointer in
        // again is the same object and must not be released as well.
        GFX_Release(static_cast<GFX_tdst_Object*>(a));
        GFX_Release(static_cast<GFX_tdst_Object*>(b));
        // The next pass writes the same file name in the other byte order, so this container is
        // closed first.
        TearDown();
    }
}

TEST_F(ContainerTest, ShortGraphicObjectFileGivesNull)
{
    contentkit::ContainerWriter w;
    w.AddFile(0x00050003u, "abc");
    Open(w, false);
    // Starts non-null, so the check shows that the resolver stores null for a file too short for
    // the 8-byte header.
    void* out = reinterpret_cast<void*>(uintptr_t{8});
    LOA_AddPendingRef(0x00050003u, &out, GFX_ul_CallbackLoadObject, 1);
    LOA_Resolve();
    EXPECT_EQ(out, nullptr);
}

struct ColourCase
{
    const char* name;
    std::string file;
    // Expected return value. True with a count of 0 means a valid file without a buffer; false
    // means a damaged one, and the visual's pointer stays null in both.
    bool ok;
    uint32_t count;  ///< 0: no buffer
};

TEST_F(ContainerTest, ColourBufferFromItsFile)
{
    using namespace contentkit;
    const std::string eight(8, '\x7F');
    // Claims 400 bytes of vertices, far more than follow it in the file.
    std::string sizeBeyond;
    PutU32(sizeBeyond, 1, false);
    PutU32(sizeBeyond, 400, false);
    sizeBeyond += WriteColourVertices(2, 4, eight);
    // Three vertices of 4 bytes need 12 bytes, but only 8 are given. The huge count times 0x10 is
    // 0x400000000, which is 0 in 32 bits, so a 32-bit product would seem to fit.
    const std::vector<ColourCase> cases = {
        {"two vertices", WriteColourBufferFile(WriteColourVertices(2, 4, eight)), true, 2},
        {"not present", WriteColourBufferFile({}), true, 0},
        {"size 0", std::string("\1\0\0\0\0\0\0\0", 8), true, 0},
        {"count 0", WriteColourBufferFile(WriteColourVertices(0, 4, {})), true, 0},
        {"stride 0", WriteColourBufferFile(WriteColourVertices(3, 0, {})), true, 0},
        {"vertices beyond the size", WriteColourBufferFile(WriteColourVertices(3, 4, eight)), false, 0},
        {"huge count", WriteColourBufferFile(WriteColourVertices(0x40000000u, 0x10, eight)), false, 0},
        {"size beyond the file", sizeBeyond, false, 0},
        {"cut in the size word", std::string("\1\0\0", 3), false, 0},
    };
    ContainerWriter w;
    for (size_t i = 0; i < cases.size(); ++i) w.AddFile(0x00070001u + uint32_t(i), cases[i].file);
    Open(w, false);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const ColourCase& c = cases[i];
        SCOPED_TRACE(c.name);
        OBJ_tdst_Visual v{};
        // The cursor is empty, so the vertices can only come from the file under the key.
        OBJ_tdst_LoadCursor unused = OBJ_Cursor_Make(nullptr, 0, 0);
        EXPECT_EQ(GFX_Visual_ReadColourBuffer(&v, &unused, 0x00070001u + uint32_t(i)), c.ok);
        if (c.count)
        {
            ASSERT_NE(v.pst_ColourBuffer, nullptr);
            EXPECT_EQ(v.pst_ColourBuffer->ul_Count, c.count);
            EXPECT_EQ(v.pst_ColourBuffer->ul_Stride, 4u);
            EXPECT_EQ(v.pst_ColourBuffer->l_RefCount, 1);
        }
        else
        {
            EXPECT_EQ(v.pst_ColourBuffer, nullptr);
        }
        GFX_Visual_FreeExtras(&v);
    }
    OBJ_tdst_Visual v{};
    OBJ_tdst_LoadCursor unused = OBJ_Cursor_Make(nullptr, 0, 0);
    EXPECT_TRUE(GFX_Visual_ReadColourBuffer(&v, &unused, 0x00079999u)) << "a key without a file";
    EXPECT_EQ(v.pst_ColourBuffer, nullptr);
}

TEST(GfxVisual, CopySharesTheColourBufferAndOwnsItsColours)
{
    GFX_InitObjectTypes();
    OBJ_tdst_Visual src{};
    src.pst_GO = GFX_Retain(GFX_Object_Create(1));
    // Room for three words: the leading 2 matches the number of values after it, and the check on
    // index 2 covers the last one.
    src.pul_Values = static_cast<uint32_t*>(MEM_GetDefaultAllocator()->MallocOrThrow(12));
    src.pul_Values[0] = 2;
    src.pul_Values[1] = 0x11;
    src.pul_Values[2] = 0x22;
    src.pst_ColourBuffer = PCBufferMgr_CreateColourBuffer(1, 4, reinterpret_cast<const uint8_t*>("abcd"));
    src.aul_InstanceWords[0] = 5;
    OBJ_tdst_Visual dst{};
    GFX_Visual_Copy(&src, &dst);
    EXPECT_EQ(dst.pst_ColourBuffer, src.pst_ColourBuffer);
    EXPECT_EQ(src.pst_ColourBuffer->l_RefCount, 2);
    EXPECT_EQ(dst.pst_GO, src.pst_GO);
    EXPECT_EQ(src.pst_GO->l_RefCount, 2);
    ASSERT_NE(dst.pul_Values, src.pul_Values);
    EXPECT_EQ(dst.pul_Values[2], 0x22u);
    // The instance words belong to one visual: the 5 in src is not carried over.
    EXPECT_EQ(dst.aul_InstanceWords[0], 0u);
    // The graphic object is released separately; FreeExtras then gives up the copy's share of the
    // colour buffer, taking its count from 2 to 1.
    GFX_Release(dst.pst_GO);
    GFX_Visual_FreeExtras(&dst);
    EXPECT_EQ(src.pst_ColourBuffer->l_RefCount, 1);
    GFX_Release(src.pst_GO);
    GFX_Visual_FreeExtras(&src);
}

}  // namespace

namespace
{

TEST_F(ContainerTest, WorldWithoutPendingTexturesStillEndsTheStreamsTextureSection)
{
    constexpr uint32_t kWorld = 0x00010011u;
    std::string marker;
    contentkit::PutU32(marker, 0x0FF7C0DEu, false);
    contentkit::ContainerWriter w;
    w.AddFile(kWorld, "world");
    // The stream is filed under the world's key index with 0xFF in the top byte. Its marker stands
    // between the textures and the file that must be read next.
    w.AddStream(0xFF000000u | BIG_KeyIndex(kWorld),
                {{0x00020001u, "texture"}, {0x00020002u, "tex2"}, {0x00020003u, marker}, {0x00020004u, "after"}});
    Open(w, false);
    ENG_gb_DynamicLoading = 1;
    BIG_SpeedMode_Start(kWorld, 0);
    ASSERT_TRUE(BIG_IsSpeedModeActive());
    RecordedDisplay rd;
    WOR_tdst_World world{};
    GDI_LoadWorldTextures(rd.display, &world);
    EXPECT_TRUE(rd.driver.calls.empty()) << "the renderer's textures are left alone";
    // With this set, the read with key 0 takes whatever file comes next in the stream. Getting
    // "after" proves that both textures and the marker were passed, although no texture was
    // pending.
    LOA_SetFetchAnyFile(1);
    uint32_t size = 0;
    const uint8_t* next = BIG_ReadFileToTemp(0, &size, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(next), size), "after");
    LOA_SetFetchAnyFile(0);
    BIG_SpeedMode_Stop();
    ENG_gb_DynamicLoading = 0;
}

}  // namespace
