// Graphic-object rows, reference counts, drawing one game object through its
// visual, and the load header.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// Checks the table of graphic object types and the code that dispatches through it: drawing,
// selection, reference counts, header reading and texture marking. Tests put callbacks into the
// global rows, and these write what they see to g_Render or g_Marks for the test to compare.
// GFX_InitObjectTypes restores the defaults, so it has to run before callbacks are installed, and
// again afterwards to keep them out of other tests. The drawing fixture builds one game object
// with a visual of the test type and a display whose driver records its calls.
constexpr uint32_t kTestType = 3;  // a row no module installs

// State seen from inside the render callback. The depth list and the matrix stack are put back
// once the object is drawn, so they can't be checked from outside afterwards.
struct RenderLog
{
    int calls = 0;
    GDI_tdst_DepthList* list = nullptr;
    uint16_t depth = 0;
    uint32_t drawMask = 0;
    std::vector<float> placedX;  ///< x of the matrix on top of the stack, per render
};
RenderLog g_Render;
// Result that Select gives; 0 keeps the object from being rendered.
int32_t g_Selection = 1;

// The callback gets only the game object, so everything else is taken from the current display and
// depth list globals.
void RecordRender(OBJ_tdst_GameObject*)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    ++g_Render.calls;
    g_Render.list = GDI_gpst_CurrentDepthList;
    g_Render.depth = d->st_MatrixStack.uw_Depth;
    g_Render.drawMask = d->ul_CurrentDrawMask;
    // The depth is also the index of the top matrix: at depth 1 the pushed matrix is in slot 1.
    g_Render.placedX.push_back(d->st_MatrixStack.ast_Matrices[d->st_MatrixStack.uw_Depth].T.x);
}

// Reports no replacement object. With a result of 1 the draw still goes ahead although out is
// null.
int32_t Select(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    return g_Selection;
}

class DrawObjectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        GFX_InitObjectTypes();
        GDI_DepthLists_Init();
        // Installed after GFX_InitObjectTypes, which would otherwise clear it.
        GFX_gast_ObjectTypes[kTestType].pfn_Render = &RecordRender;
        GFX_gast_ObjectTypes[kTestType].pfn_SelectForDisplay = &Select;
        g_Render = {};
        g_Selection = 1;
        GDI_gpst_CurrentDisplay = rd.display;
        // Both flags are needed: the visual used below hangs off the object's base.
        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        visual = static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
        visual->pst_GO = GFX_Retain(GFX_Object_Create(kTestType));
        GFX_Object_Init(visual->pst_GO, kTestType);
        // Set after Init, so the visual holds exactly one reference whatever the steps before left
        // in the count.
        visual->pst_GO->l_RefCount = 1;
    }
    void TearDown() override
    {
        OBJ_GameObject_Remove(object, false);
        GFX_InitObjectTypes();
    }
    // The layer is the signed top byte of the display word, and the lower 24 bits are kept. Going
    // through uint8_t stops sign extension: -4 becomes 0xFC and then 0xFC000000.
    void SetLayer(int8_t layer)
    {
        visual->ul_DisplayWord = (visual->ul_DisplayWord & 0x00FFFFFFu) | (uint32_t(uint8_t(layer)) << 24);
    }

    RecordedDisplay rd;
    OBJ_tdst_GameObject* object = nullptr;
    OBJ_tdst_Visual* visual = nullptr;
};

TEST_F(DrawObjectTest, DrawMaskCombinesDisplayAndVisualMasks)
{
    const uint32_t global = rd.display->ul_DisplayDrawMask;
    // Inside 0xF2DDAA00 a bit is set if either mask has it, elsewhere only if both do. A visual
    // mask of 0x0000FFFF therefore forces 0x0000AA00 on and otherwise keeps just the display's low
    // 16 bits; this row relies on the display mask having none of 0xF2DD0000.
    const struct
    {
        uint32_t visualMask, expected;
    } cases[] = {
        {0, global & 0xF2DDAA00u},
        {0xFFFFFFFFu, global | 0xF2DDAA00u},
        {0x0000FFFFu, (global & 0x0000FFFFu) | 0x0000AA00u},
    };
    for (const auto& c : cases)
    {
        visual->ul_DrawMask = c.visualMask;
        GFX_DisplayObject(object);
        EXPECT_EQ(g_Render.drawMask, c.expected) << std::hex << c.visualMask;
        EXPECT_EQ(rd.display->ul_CurrentDrawMask, c.expected);
    }
}

TEST_F(DrawObjectTest, LayerSelectsTheDepthListAndListFourIsCurrentAfterwards)
{
    // The list index is the layer plus 4, held to 0 through 7: -4 gives 0 and 3 gives 7, while 100
    // would give 104 and ends at 7, and -128 ends at 0.
    const struct
    {
        int8_t layer;
        int list;
    } cases[] = {{-4, 0}, {0, 4}, {3, 7}, {4, 7}, {100, 7}, {-5, 0}, {-128, 0}};
    for (const auto& c : cases)
    {
        SetLayer(c.layer);
        GFX_DisplayObject(object);
        EXPECT_EQ(g_Render.list, &GDI_gast_DepthLists[c.list]) << "layer " << int(c.layer);
        EXPECT_EQ(GDI_gpst_CurrentDepthList, &GDI_gast_DepthLists[4]);
    }
}

TEST_F(DrawObjectTest, DrawVisualDrawsOnceAtTheMatrixTheObjectHasNow)
{
    MATH_tdst_Matrix m = {};
    MATH_SetIdentityMatrix(&m);
    m.lType = MATH_Cul_TypeTranslation;
    // Starts the stack at depth 0, so the depth check below shows that each draw popped what it
    // pushed.
    GDI_ResetMatrixStack(&rd.display->st_MatrixStack, nullptr);
    for (float x : {1.0f, 2.5f})
    {
        m.T = {x, 0.0f, 0.0f};
        OBJ_SetGlobalMatrix(object, &m);
        OBJ_DrawVisual(object);
    }
    // Both values are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(g_Render.placedX, (std::vector<float>{1.0f, 2.5f})) << "one draw per call, each at its placement";
    EXPECT_EQ(rd.display->st_MatrixStack.uw_Depth, 0);
    // A null object is ignored, so the number of renders stays at 2.
    OBJ_DrawVisual(nullptr);
    EXPECT_EQ(g_Render.calls, 2);
}

TEST_F(DrawObjectTest, RenderRunsOnThePushedMatrixWhichIsDroppedAfterwards)
{
    MATH_tdst_Matrix m = {};
    MATH_SetIdentityMatrix(&m);
    m.T = {5.0f, 6.0f, 7.0f};
    m.lType = MATH_Cul_TypeTranslation;
    OBJ_SetGlobalMatrix(object, &m);
    GDI_ResetMatrixStack(&rd.display->st_MatrixStack, nullptr);
    // All bits start set, so each bit the draw clears shows up in the final value.
    rd.display->ul_ObjectFlags = 0xFFFFFFFFu;
    GFX_DisplayObject(object);
    EXPECT_EQ(g_Render.calls, 1);
    EXPECT_EQ(g_Render.depth, 1);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"SetMatrix()"}));
    // The driver is given the address of the stack slot itself, so the slot's content can still be
    // read after the pop.
    EXPECT_EQ(rd.driver.pointers[0], reinterpret_cast<uintptr_t>(&rd.display->st_MatrixStack.ast_Matrices[1]));
    EXPECT_EQ(rd.display->st_MatrixStack.ast_Matrices[1].T.z, 7.0f);
    EXPECT_EQ(rd.display->st_MatrixStack.uw_Depth, 0);
    EXPECT_EQ(rd.display->pst_CurrentGameObject, object);
    // Only the bits 0x10804 survive the object's start, and 0x400 its end.
    EXPECT_EQ(rd.display->ul_ObjectFlags, 0x10804u & ~0x400u);
}

TEST_F(DrawObjectTest, NoRenderMeansNothingPushedAndSelectionZeroMeansPushedButNotRendered)
{
    // A row without a render function ends the draw before the matrix is pushed, so the driver
    // sees no call.
    GFX_gast_ObjectTypes[kTestType].pfn_Render = nullptr;
    GFX_DisplayObject(object);
    EXPECT_TRUE(rd.driver.calls.empty());

    GFX_gast_ObjectTypes[kTestType].pfn_Render = &RecordRender;
    // Selection is asked after the push, so the matrix reaches the driver even when nothing is
    // rendered, and the pop must still happen.
    g_Selection = 0;
    GFX_DisplayObject(object);
    EXPECT_EQ(g_Render.calls, 0);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"SetMatrix()"}));
    EXPECT_EQ(rd.display->st_MatrixStack.uw_Depth, 0) << "restored";

    // A frozen frame places selected objects without rendering them.
    g_Selection = 1;
    rd.display->ul_StateFlags = GDI_Cul_SF_Frozen;
    GFX_DisplayObject(object);
    EXPECT_EQ(g_Render.calls, 0);
    // One call from the unselected draw above and one from the frozen draw; the draw without a
    // render function added none.
    EXPECT_EQ(rd.driver.Count("SetMatrix"), 2u);
}

TEST_F(DrawObjectTest, FacingMatrixLooksAlongTheSightFromTheCamera)
{
    MATH_tdst_Matrix m = {};
    MATH_SetIdentityMatrix(&m);
    m.T = {0.0f, 10.0f, 0.0f};
    m.lType = MATH_Cul_TypeTranslation;
    OBJ_SetGlobalMatrix(object, &m);
    // Asks for the facing matrix instead of the object's own rotation.
    object->ul_ControlFlags |= 0x800000u;
    MATH_tdst_Matrix camera = {};
    MATH_SetIdentityMatrix(&camera);
    camera.lType = MATH_Cul_TypeRotation;
    // The camera sits at the origin and the object at (0, 10, 0), which makes the sight (0, 1, 0).
    rd.display->st_Camera.st_Matrix = camera;
    GDI_ResetMatrixStack(&rd.display->st_MatrixStack, nullptr);
    GFX_DisplayObject(object);
    const MATH_tdst_Matrix& pushed = rd.display->st_MatrixStack.ast_Matrices[1];
    EXPECT_EQ(pushed.T.y, 10.0f);
    // The frame is orthonormal and one of its axes lies along the sight (0, 1, 0).
    float along = std::fabs(pushed.I.y) + std::fabs(pushed.J.y) + std::fabs(pushed.K.y);
    EXPECT_NEAR(along, 1.0f, 1e-4f);
}

TEST(GfxObject, ReleaseFreesWhenTheCountBeforeWasOneOrLess)
{
    GFX_InitObjectTypes();
    LOA_InitAddressTables();
    for (int32_t count : {0, 1, 2})
    {
        SCOPED_TRACE(count);
        GFX_tdst_Object* o = GFX_Object_Create(1);
        EXPECT_EQ(GFX_ul_Type(o), 0u) << "the default create makes type 0";
        o->l_RefCount = count;
        // Taken while the object is alive, so a count one lower after the release means that it
        // was freed.
        const uint32_t live = MEM_GetDefaultAllocator()->GetLiveCount();
        LOA_RegisterAddress(100, o);
        // Returns the count after the decrement, which is -1 for an object nobody had retained.
        EXPECT_EQ(GFX_Object_Release(o), count - 1);
        if (count <= 1)
        {
            // A freed object must also leave the address table, or a later lookup of position 100
            // would return a dangling pointer.
            EXPECT_EQ(LOA_FindAddressOfPos(100), LOA_pv_NotFound) << "unregistered";
            EXPECT_EQ(MEM_GetDefaultAllocator()->GetLiveCount(), live - 1) << "freed";
        }
        else
        {
            EXPECT_EQ(LOA_FindAddressOfPos(100), o);
            // The count is now 1, so the next release frees the object. Position 100 is used again
            // by each pass and has to be empty by then.
            LOA_UnregisterAddress(o);
            GFX_Object_Release(o);
        }
    }
    LOA_ClearAddressTables();
}

TEST(GfxObject, InitObjectTypesGivesEveryRowItsIdAndTheDefaults)
{
    // Dirties one row, to show that initialising also clears callbacks that were set before.
    GFX_gast_ObjectTypes[5].pfn_Render = &RecordRender;
    GFX_InitObjectTypes();
    // The end pointer is one past row 13, the last valid type.
    EXPECT_EQ(GFX_gpst_ObjectTypesEnd, GFX_gast_ObjectTypes + 14);
    for (uint32_t t = 0; t < GFX_C_TypeCount; ++t)
    {
        const GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[t];
        EXPECT_EQ(row.ul_Type, t);
        // Render and MarkTextures are null by default, so callers have to test them first.
        // Duplicate and GetMaterialFlags have default functions that can be called directly, even
        // with a null object.
        EXPECT_EQ(row.pfn_Render, nullptr);
        EXPECT_EQ(row.pfn_MarkTextures, nullptr);
        EXPECT_EQ(row.pfn_Duplicate(nullptr), nullptr);
        EXPECT_EQ(row.pfn_GetMaterialFlags(nullptr, 0), 0u);
    }
}

TEST(GfxObject, DefaultSelectionFollowsStateFlag0x20)
{
    RecordedDisplay rd;
    GDI_gpst_CurrentDisplay = rd.display;
    // A non-null start value shows that a successful selection writes null to out.
    GFX_tdst_Object* out = reinterpret_cast<GFX_tdst_Object*>(uintptr_t{8});
    EXPECT_EQ(GFX_Object_SelectDefault(nullptr, &out), 0);
    rd.display->ul_StateFlags = GDI_Cul_SF_DefaultSelected;
    EXPECT_EQ(GFX_Object_SelectDefault(nullptr, &out), 1);
    EXPECT_EQ(out, nullptr);
}

TEST(GfxObject, ReadHeaderTakesTypesFrom14AsType0InEitherByteOrder)
{
    const struct
    {
        uint32_t type;
        uint32_t expected;
        bool bigEndian;
    } cases[] = {{1, 1, false}, {13, 13, false}, {14, 0, false}, {0xFFFFFFFFu, 0, false}, {5, 5, true}, {20, 0, true}};
    for (const auto& c : cases)
    {
        std::string bytes;
        // Writes the type and then the version 7 by hand, the low byte first for little-endian and
        // the high byte first for big-endian; type 5 becomes 00 00 00 05 in the latter.
        for (uint32_t w : {c.type, 7u})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char(c.bigEndian ? (w >> (24 - 8 * i)) : (w >> (8 * i))));
        BIG_gb_BigEndian = c.bigEndian;
        OBJ_tdst_LoadCursor cursor =
            OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), 0x1234);
        GFX_tdst_Object header{};
        // A leftover count, to show that reading the header resets it to 0.
        header.l_RefCount = 9;
        uint32_t version = 0;
        // The result is the number of bytes read: 8 for a whole header, 0 if the data is too short
        // for one.
        EXPECT_EQ(GFX_Object_ReadHeader(&header, &cursor, &version), 8u);
        EXPECT_EQ(GFX_ul_Type(&header), c.expected) << c.type;
        EXPECT_EQ(header.l_RefCount, 0);
        EXPECT_EQ(version, 7u);
    }
    BIG_gb_BigEndian = 0;
    OBJ_tdst_LoadCursor shortCursor = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>("abc"), 3, 0x1234);
    GFX_tdst_Object header{};
    uint32_t version = 0;
    EXPECT_EQ(GFX_Object_ReadHeader(&header, &shortCursor, &version), 0u);
}

}  // namespace

namespace
{

struct MarkCall
{
    GFX_tdst_Object* object;
    GFX_tdst_Object* material;
};
std::vector<MarkCall> g_Marks;

// Sets entry 1 so that the test can tell that the array given to the callback is the one returned.
void RecordMark(GFX_tdst_Object* object, uint8_t* used, GFX_tdst_Object* material)
{
    g_Marks.push_back({object, material});
    used[1] = 1;
}

TEST(GfxTextures, MarkingCallsTypesWithAMaterialAndType13Without)
{
    GFX_InitObjectTypes();
    // The Empty type keeps its null MarkTextures, which is what its case below relies on.
    for (uint32_t t : {GFX_C_Type_Geometry, GFX_C_Type_TwoTexture})
        GFX_gast_ObjectTypes[t].pfn_MarkTextures = &RecordMark;
    struct Case
    {
        uint32_t type;
        bool material;
        bool visualFlags;
        bool marked;
    } cases[] = {
        {GFX_C_Type_Geometry, true, true, true},
        {GFX_C_Type_Geometry, false, true, false},
        {GFX_C_Type_TwoTexture, false, true, true},
        {GFX_C_Type_Empty, true, true, false},  // no MarkTextures
        {GFX_C_Type_Geometry, true, false, false},  // not a visual
    };
    WOR_tdst_World world{};
    ARR_PtrValueTable_Init(&world.st_AllWorldObjects, 8, ARR_Cf_NoCompaction);
    std::vector<OBJ_tdst_GameObject*> objects;
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(GFX_Object_Create(0));
        // The default create makes type 0 for any row, so the case's type is given here.
        GFX_Object_Init(v->pst_GO, c.type);
        v->pst_GO->l_RefCount = 1;
        if (c.material) v->pst_Material = GFX_Retain(GFX_Object_Create(0));
        // Cleared only now, since the visual was reached through the base above. Without this flag
        // the object no longer counts as having a visual.
        if (!c.visualFlags) o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_BaseObject;
        ARR_PtrValueTable_Add(&world.st_AllWorldObjects, o, 0);
        objects.push_back(o);
    }
    ARR_PtrValueTable_Add(&world.st_AllWorldObjects, ARR_p_FreeMark(), 0);  // a free-list link
    g_Marks.clear();
    // With no array passed in, one is allocated with 4 entries that start at 0, and the caller has
    // to free it.
    uint8_t* used = GFX_MarkWorldTextures(nullptr, 4, &world);
    ASSERT_EQ(g_Marks.size(), 2u);
    auto visualOf = [](OBJ_tdst_GameObject* o) { return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim); };
    EXPECT_EQ(g_Marks[0].object, visualOf(objects[0])->pst_GO);
    EXPECT_EQ(g_Marks[0].material, visualOf(objects[0])->pst_Material);
    // The object of type 13 is marked although it has no material, while the Geometry object
    // without one was passed over.
    EXPECT_EQ(g_Marks[1].object, visualOf(objects[2])->pst_GO);
    EXPECT_EQ(used[0], 0);
    EXPECT_EQ(used[1], 1);
    EXPECT_EQ(used[3], 0);
    MEM_Free(used);
    // The flag goes back before removal, so that the base and visual created with the object are
    // removed with it.
    objects[4]->ul_IdentityFlags |= OBJ_C_IdentityFlag_BaseObject;
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
    ARR_Table_Free(&world.st_AllWorldObjects);
    GFX_InitObjectTypes();
}

}  // namespace
