// The special-effects manager with a test effect type registered in its type
// table: ids and list order, the lookup cache, parameter descriptors, kill
// and destroy, the per-frame pass and the work geometry.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/FXmanager.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"
#include "render/PCVertexShaderState.h"

namespace
{

// Data of the test effect type. The descriptor tables below address its fields by byte offset, and
// Create clears it with memset, so it has to stay a plain struct.
struct Payload
{
    int32_t l_Int;
    int16_t w_Short;
    int8_t c_Byte;
    int8_t c_Pad;
    float f_Float;
    MATH_tdst_Vector st_Vector;
    uint32_t ul_FadeFlags;
    // Holds parameter, value and descriptor bits folded into one number by SetInt.
    int32_t l_SetterSeen;
    int32_t l_Result;  ///< what the render answers
};

// A snapshot taken during the draw call, because the pass puts the display's object flags back
// before it returns.
struct Drawn
{
    uint16_t id;
    uint32_t modeFlags;
    uint32_t shaderFlags;  ///< the renderer's vertex-shader state while the effect draws
};
std::vector<Drawn> g_Drawn;
int g_Freed = 0;

void* Create(OBJ_tdst_GameObject*)
{
    auto* p = static_cast<Payload*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(sizeof(Payload)));
    std::memset(p, 0, sizeof(*p));
    // Zero would tell the pass that the effect has finished, so a new payload starts with 1.
    p->l_Result = 1;
    return p;
}
// Counts the calls, which lets a test check that destroying one effect releases exactly one.
void Free(FX_tdst_Effect*)
{
    ++g_Freed;
}
// Records the state the manager set up for this effect, then answers whatever the test stored in
// l_Result; 0 marks the effect as finished.
int32_t Render(FX_tdst_Effect* e)
{
    g_Drawn.push_back({e->uw_Id, GDI_gpst_CurrentDisplay->ul_ObjectFlags, g_PCVertexShaderState.GetFlags()});
    return static_cast<Payload*>(e->p_Data)->l_Result;
}
// Folds all three arguments into one number, so a single comparison shows that each arrived.
// Parameter 10103 with value 5 and descriptor bits 7 gives 10103012, which fits an int32_t.
void SetInt(void* payload, int32_t param, int32_t value, uint16_t descriptor)
{
    static_cast<Payload*>(payload)->l_SetterSeen = param * 1000 + value + descriptor;
}
// Gives the manager access to the flags through which a flare allows fading and is marked for
// deletion afterwards.
uint32_t* FadeFlags(void* payload)
{
    return &static_cast<Payload*>(payload)->ul_FadeFlags;
}

// Type 10's ranges: floats 10000..10003, integers 10100..10103, vectors 10200..10201.
const uint16_t kFloatDesc[21] = {offsetof(Payload, f_Float), FX_Cuw_DescNone};
// A plain offset means a full 32-bit field; flag bits select a narrower field or the type's own
// setter. The unfilled entries are 0, which equals the descriptor of l_Int, so it is the range
// check that keeps parameter 10104 from overwriting l_Int.
const uint16_t kIntDesc[20] = {offsetof(Payload, l_Int), uint16_t(offsetof(Payload, w_Short) | FX_Cuw_DescInt16),
                               uint16_t(offsetof(Payload, c_Byte) | FX_Cuw_DescInt8), uint16_t(FX_Cuw_DescSetter | 7)};
const uint16_t kVectorDesc[20] = {offsetof(Payload, st_Vector), 0};
// The fourth entry, the overlay draw, is null here; the overlay test builds its own table with
// that entry filled.
const FX_tdst_TypeOps kOps = {&Create, &Free, &Render, nullptr, nullptr, &SetInt, nullptr, &FadeFlags, nullptr,
                              kFloatDesc, kIntDesc, kVectorDesc, nullptr};

class EffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGraphicTypes();
        GDI_gpst_CurrentDisplay = rd.display;
        // The type table is global, so each entry that a test replaces is saved here and restored
        // in TearDown. Type 5 is saved as well because the overlay test replaces it.
        for (int t : {4, 5, 10, 11, 23}) saved[t] = FX_gapst_TypeOps[t];
        for (int t : {4, 10, 23}) FX_gapst_TypeOps[t] = &kOps;
        // Type 11 stands for a type number inside the table that has no operations.
        FX_gapst_TypeOps[11] = nullptr;
        g_Drawn.clear();
        g_Freed = 0;
        FX_gst_Work.ppst_CurrentList = nullptr;
        // Half a second per frame: an effect with 0.25 left runs out in the next pass.
        TIM_gf_FrameTime = 0.5f;
    }
    void TearDown() override
    {
        // This must come before the table is restored, since payloads made by the test's Create
        // belong with the test's operations.
        FX_DestroyAll(&list, 0);
        FX_Close();
        for (int t : {4, 5, 10, 11, 23}) FX_gapst_TypeOps[t] = saved[t];
        GDI_gpst_CurrentDisplay = nullptr;
    }
    // Returns the ids in list order, so comparisons check the sorting as well as the contents.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (FX_tdst_Effect* n = list; n; n = n->pst_Next) ids.push_back(n->uw_Id);
        return ids;
    }
    // The id must be in the list, as the result of the search is used directly.
    Payload* Data(int id) { return static_cast<Payload*>(FX_FindEffect(&list, id)->p_Data); }
    RecordedDisplay rd;
    FX_tdst_Effect* list = nullptr;
    const FX_tdst_TypeOps* saved[FX_Cul_TypeCount] = {};
};

// Ids are added out of order, yet the list ends up descending. A used id and 1024, one past the
// explicit range, both answer -1 and leave the list as it was.
TEST_F(EffectsTest, ExplicitIdsKeepDescendingOrderAndRefuseDuplicates)
{
    for (int id : {5, 700, 0, 12, 1023}) EXPECT_EQ(FX_CreateEffectWithId(&list, 10, id, nullptr), id);
    EXPECT_EQ(Ids(), (std::vector<int>{1023, 700, 12, 5, 0}));
    EXPECT_EQ(FX_CreateEffectWithId(&list, 10, 12, nullptr), -1);
    EXPECT_EQ(FX_CreateEffectWithId(&list, 10, 1024, nullptr), -1);
    EXPECT_EQ(Ids(), (std::vector<int>{1023, 700, 12, 5, 0}));
    // The cache points to the last effect created, and the two refused creations did not disturb
    // it.
    EXPECT_EQ(FX_gst_Work.pst_LastEffect, FX_FindEffect(&list, 1023));
    // Creation made the work geometry: 4 points, 4 UVs, 1 element of 2 triangles, colours.
    ASSERT_NE(FX_gst_Work.pst_WorkGeometry, nullptr);
    EXPECT_EQ(FX_gst_Work.pst_WorkGeometry->l_NbPoints, 4);
    EXPECT_EQ(FX_gst_Work.pst_WorkGeometry->dst_Element[0].l_NbTriangles, 2);
    // The first entry of the colour array is its count; the colours follow it.
    EXPECT_EQ(FX_gst_Work.pul_Colors[0], 4u);
}

// Covers numbers outside the table, types that cannot be created, and the null entry of type 11.
// Type 23 fails only when the manager has to choose the id.
TEST_F(EffectsTest, TypesWithoutCreationAnswerMinusOne)
{
    struct Case
    {
        int type;
        bool withId;
    } cases[] = {{3, false}, {3, true}, {23, false}, {0, true}, {27, false}, {-1, true}, {11, false}, {11, true}};
    for (const Case& c : cases)
    {
        const int id = c.withId ? FX_CreateEffectWithId(&list, c.type, 3, nullptr) : FX_CreateEffect(&list, c.type, nullptr);
        EXPECT_EQ(id, -1) << c.type;
    }
    // Refused creations must not leave a half-made node behind.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(FX_CreateEffectWithId(&list, 23, 3, nullptr), 3);  // 23 only with an explicit id
    EXPECT_EQ(list->uw_Flags, 0);
    // A finite value just below the largest float. Subtracting a frame time from it changes
    // nothing at that size, so the effect does not expire.
    EXPECT_EQ(list->f_TimeLeft, std::bit_cast<float>(0x7F7FFFF8u));
}

TEST_F(EffectsTest, ObjectIdsWrapInsideTheirRangeAndPassOverIdsInUse)
{
    FX_guw_NextObjectId = 2046;
    EXPECT_EQ(FX_CreateEffect(&list, 10, nullptr), 2046);
    EXPECT_EQ(FX_CreateEffect(&list, 10, nullptr), 2047);
    EXPECT_EQ(FX_CreateEffect(&list, 10, nullptr), 1024);  // not 2048, the late range
    // Turning the counter back forces a collision: 2046, 2047 and 1024 are taken, so the search
    // wraps and settles on 1025.
    FX_guw_NextObjectId = 2046;
    EXPECT_EQ(FX_CreateEffect(&list, 10, nullptr), 1025);
    EXPECT_EQ(Ids(), (std::vector<int>{2047, 2046, 1025, 1024}));
    FX_guw_NextUpperId = 65535;
    EXPECT_EQ(FX_CreateEffectUpper(&list, 10, nullptr), 65535);
    // A 16-bit counter would go from 65535 to 0, which is a screen id; the upper range has to
    // restart at 2048 instead.
    EXPECT_EQ(FX_CreateEffectUpper(&list, 10, nullptr), 2048);
    // The three checks fix the borders: up to 1023 screen, 1024 to 2047 object, and from 2048
    // late.
    EXPECT_EQ(FX_l_ListOfId(2047), FX_Cl_ObjectList);
    EXPECT_EQ(FX_l_ListOfId(2048), FX_Cl_LateList);
    EXPECT_EQ(FX_l_ListOfId(1023), FX_Cl_ScreenList);
}

TEST_F(EffectsTest, ParametersGoThroughDescriptors)
{
    ASSERT_EQ(FX_CreateEffectWithId(&list, 10, 7, nullptr), 7);
    FX_SetEffectInt(list, 7, 10100, 0x12345678);
    // The low 16 bits are 0x8001, which reads back as -32767 because the getter extends the sign.
    FX_SetEffectInt(list, 7, 10101, 0x18001);  // 16-bit signed field keeps the low bits
    // The low byte 0xFF reads back as -1.
    FX_SetEffectInt(list, 7, 10102, 0x1FF);    // 8-bit signed field
    FX_SetEffectInt(list, 7, 10000, 99);       // a float id is outside the integer range
    FX_SetEffectInt(list, 7, 10104, 99);       // past the range
    EXPECT_EQ(Data(7)->l_Int, 0x12345678);
    EXPECT_EQ(Data(7)->w_Short, int16_t(0x8001));
    EXPECT_EQ(FX_GetEffectInt(list, 7, 10101), -32767);
    EXPECT_EQ(FX_GetEffectInt(list, 7, 10102), -1);
    EXPECT_EQ(FX_GetEffectInt(list, 7, 10000), 0);
    FX_SetEffectInt(list, 7, 10103, 5);  // own setter with the descriptor's low bits
    EXPECT_EQ(Data(7)->l_SetterSeen, 10103 * 1000 + 5 + 7);
    // A parameter served by a setter has no field to read, so the getter answers 0.
    EXPECT_EQ(FX_GetEffectInt(list, 7, 10103), 0);
    EXPECT_EQ(FX_SetEffectFloat(list, 7, 10000, 2.5f), FX_FindEffect(&list, 7));
    EXPECT_EQ(FX_GetEffectFloat(list, 7, 10000), 2.5f);
    // The descriptor says there is no field here, so the write is dropped and the read below gives
    // 0.
    FX_SetEffectFloat(list, 7, 10001, 9.0f);  // no field: nothing changes
    EXPECT_EQ(FX_GetEffectFloat(list, 7, 10001), 0.0f);
    const MATH_tdst_Vector v{1, 2, 3};
    FX_SetEffectVector(list, 7, 10200, &v);
    ASSERT_NE(FX_GetEffectVector(list, 7, 10200), nullptr);
    EXPECT_EQ(FX_GetEffectVector(list, 7, 10200)->z, 3.0f);
    EXPECT_EQ(FX_GetEffectVector(list, 7, 10202), nullptr);
    EXPECT_EQ(FX_GetEffectInt(list, 8, 10100), 0);  // unknown id
}

// The cache keeps the result of the last selection, including a failed one, which leaves it null.
TEST_F(EffectsTest, CacheFollowsLookupsAndDestroyEmptiesIt)
{
    FX_CreateEffectWithId(&list, 10, 1, nullptr);
    FX_CreateEffectWithId(&list, 10, 2, nullptr);
    FX_SelectEffect(list, 1);
    EXPECT_EQ(FX_gst_Work.pst_LastEffect, FX_FindEffect(&list, 1));
    FX_SelectEffect(list, 9);
    EXPECT_EQ(FX_gst_Work.pst_LastEffect, nullptr);
    FX_SelectEffect(list, 2);
    // Effect 2 is cached and effect 1 destroyed, yet the cache is emptied: any destruction clears
    // it, so it cannot point to a deleted node.
    FX_DestroyEffect(&list, 1);
    EXPECT_EQ(FX_gst_Work.pst_LastEffect, nullptr);
    EXPECT_EQ(Ids(), std::vector<int>{2});
    EXPECT_EQ(g_Freed, 1);
    FX_SelectEffect(list, 2);
    FX_DestroyAll(&list, 0);
    EXPECT_EQ(FX_gst_Work.pst_LastEffect, nullptr);
    EXPECT_EQ(list, nullptr);
}

TEST_F(EffectsTest, KillFadesAFlareThatMayFadeAndDeletesTheRest)
{
    FX_CreateEffectWithId(&list, 4, 1, nullptr);
    FX_CreateEffectWithId(&list, 10, 2, nullptr);
    Data(1)->ul_FadeFlags = FX_Cul_FlareFadeAllowed;
    // The answer 1 means the effect lives on and was only marked to be deleted after fading. The
    // plain effect below is removed at once and answers 0, as does a null effect.
    EXPECT_EQ(FX_KillEffect(&list, FX_FindEffect(&list, 1)), 1);
    EXPECT_EQ(Data(1)->ul_FadeFlags, FX_Cul_FlareFadeAllowed | FX_Cul_FlareDeleteWhenFaded);
    EXPECT_EQ(FX_KillEffect(&list, FX_FindEffect(&list, 2)), 0);
    EXPECT_EQ(Ids(), std::vector<int>{1});
    EXPECT_EQ(FX_KillEffect(&list, nullptr), 0);
}

TEST_F(EffectsTest, DestroyAllInModeTwentyKeepsEffectsOfActiveOwners)
{
    OBJ_tdst_GameObject* active = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* off = OBJ_GameObject_Create(0);
    // This control flag makes the owner count as inactive for mode 20.
    off->ul_ControlFlags |= 0x4000000;
    FX_CreateEffectWithId(&list, 10, 1, active);
    FX_CreateEffectWithId(&list, 10, 2, off);
    FX_CreateEffectWithId(&list, 10, 3, nullptr);
    // Effect 2 goes because its owner is off and effect 3 because it has none.
    FX_DestroyAll(&list, 20);
    EXPECT_EQ(Ids(), std::vector<int>{1});
    // The remaining effect was created for the active object, so it is destroyed before that
    // object is removed.
    FX_DestroyAll(&list, 0);
    OBJ_GameObject_Remove(active, false);
    OBJ_GameObject_Remove(off, false);
}

TEST_F(EffectsTest, FrameDeletesExpiredAndFinishedEffectsBeforeDrawing)
{
    for (int id : {1, 2, 3, 4}) FX_CreateEffectWithId(&list, 10, id, nullptr);
    // The flag argument is a bit number: bit 0 makes an effect visible, and bit 3, value 8, asks
    // for deletion once finished.
    for (int id : {1, 2, 3, 4}) FX_SetEffectFlag(list, id, 0, true);
    FX_FindEffect(&list, 4)->f_TimeLeft = 0.25f;  // runs out this frame
    Data(3)->l_Result = 0;                         // finishes, auto-delete (type 10 default flag 8)
    FX_SetEffectFlag(list, 2, 3, false);
    Data(2)->l_Result = 0;  // finishes, stays
    FX_RenderList(&list, 2);
    // Effect 4 is gone before drawing starts. Effects 2 and 3 still draw, since their answer of 0
    // is known only after the call.
    ASSERT_EQ(g_Drawn.size(), 3u);
    EXPECT_EQ(g_Drawn[0].id, 3);
    EXPECT_EQ(Ids(), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(FX_FindEffect(&list, 2)->uw_Flags & FX_Cuw_Finished);
    g_Drawn.clear();
    FX_RenderList(&list, 2);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 1}));  // 3 deleted one frame after finishing
    ASSERT_EQ(g_Drawn.size(), 1u);               // 2 stays undrawn
    EXPECT_EQ(g_Drawn[0].id, 1);
    // A flare allowed to fade stays when its time runs out.
    FX_CreateEffectWithId(&list, 4, 9, nullptr);
    Data(9)->ul_FadeFlags = FX_Cul_FlareFadeAllowed;
    FX_FindEffect(&list, 9)->f_TimeLeft = 0.1f;
    FX_RenderList(&list, 2);
    // The expired flare is marked rather than deleted, which leaves it time to fade.
    EXPECT_EQ(Data(9)->ul_FadeFlags & FX_Cul_FlareDeleteWhenFaded, FX_Cul_FlareDeleteWhenFaded);
}

// Starting from 0x200, mode 0 derives the flags from each effect's depth bits: 0x4 alone gives
// 0x208, 0x4 with 0x2 gives 0x20C, and neither gives 0x8, with 0x200 removed. Modes 1 and 2 give
// 0x204 whatever the bits.
TEST_F(EffectsTest, ModeFlagsByModeAndDepthBits)
{
    rd.display->ul_ObjectFlags = 0x200;
    FX_CreateEffectWithId(&list, 10, 1, nullptr);  // no depth bits
    FX_CreateEffectWithId(&list, 10, 2, nullptr);  // 0x4 and 0x2
    FX_CreateEffectWithId(&list, 10, 3, nullptr);  // 0x4 only
    for (int id : {1, 2, 3}) FX_SetEffectFlag(list, id, 0, true);
    FX_SetEffectFlag(list, 2, 1, true);
    FX_SetEffectFlag(list, 2, 2, true);
    FX_SetEffectFlag(list, 3, 2, true);
    struct Case
    {
        int mode;
        uint32_t f3, f2, f1;
    } cases[] = {{0, 0x208, 0x20C, 0x8}, {1, 0x204, 0x204, 0x204}, {2, 0x204, 0x204, 0x204}};
    for (const Case& c : cases)
    {
        g_Drawn.clear();
        FX_RenderList(&list, c.mode);
        ASSERT_EQ(g_Drawn.size(), 3u);
        // The list is in descending order, so the first draw is effect 3.
        EXPECT_EQ(g_Drawn[0].modeFlags, c.f3) << c.mode;
        EXPECT_EQ(g_Drawn[1].modeFlags, c.f2) << c.mode;
        EXPECT_EQ(g_Drawn[2].modeFlags, c.f1) << c.mode;
        // The flags set for the effects must not leak into later drawing.
        EXPECT_EQ(rd.display->ul_ObjectFlags, 0x200u);
        EXPECT_FALSE(GDI_gb_DepthListsForeground);
    }
}

TEST_F(EffectsTest, EffectsDrawWithTheVertexShaderStateInScreenMode)
{
    // Lit, skinned, shadow-mapped object drawing before the pass: the effects
    // draw transformed, one texture set, without lighting or skinning.
    g_PCVertexShaderState.SetLighting(true);
    g_PCVertexShaderState.SetSkinMatrixCount(3);
    g_PCVertexShaderState.SetTexCoordCount(2);
    FX_CreateEffectWithId(&list, 10, 1, nullptr);
    FX_SetEffectFlag(list, 1, 0, true);
    FX_RenderList(&list, 0);
    ASSERT_EQ(g_Drawn.size(), 1u);
    // None of the bits in the first mask may be set, while both bits of the second must be.
    EXPECT_EQ(g_Drawn[0].shaderFlags & 0x1060FFFFu, 0u) << std::hex << g_Drawn[0].shaderFlags;
    EXPECT_EQ(g_Drawn[0].shaderFlags & 0x140000u, 0x140000u) << std::hex << g_Drawn[0].shaderFlags;
    // The skinning count is still 0 after the pass: it is not put back to the 3 set above.
    EXPECT_EQ(g_PCVertexShaderState.GetSkinMatrixCount(), 0u);
    // The shader state is global, so lighting is switched off for the tests that follow.
    g_PCVertexShaderState.SetLighting(false);
}

TEST_F(EffectsTest, EmptyListLeavesTheDisplayUntouched)
{
    rd.display->ul_ObjectFlags = 0x40;
    rd.display->ul_CurrentDrawMask = 0x1234;
    // Earlier driver calls are dropped, so any call recorded from here on comes from the two empty
    // passes.
    rd.driver.Clear();
    // Lighting is on so that switching to the effects' shader state would show up in the flags.
    g_PCVertexShaderState.SetLighting(true);
    const uint32_t shaderFlags = g_PCVertexShaderState.GetFlags();
    FX_RenderList(&list, 0);
    FX_RenderList(&list, 1);
    EXPECT_TRUE(rd.driver.calls.empty());
    EXPECT_EQ(g_PCVertexShaderState.GetFlags(), shaderFlags);
    g_PCVertexShaderState.SetLighting(false);
    EXPECT_EQ(rd.display->ul_ObjectFlags, 0x40u);
    EXPECT_EQ(rd.display->ul_CurrentDrawMask, 0x1234u);
    EXPECT_EQ(FX_gst_Work.ppst_CurrentList, nullptr);
}

TEST_F(EffectsTest, WorkGeometryGrowsNeverShrinksAndKeepsTriangles)
{
    FX_WorkGeometry_Reserve(8, 6, 2, 3, true);
    GEO_tdst_Geometry* g = FX_gst_Work.pst_WorkGeometry;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->l_NbElements, 2);
    EXPECT_EQ(GEO_ul_ColourCount(g), 8u);
    FX_WorkGeometry_SetElementTriangles(1, 2);
    // A marker in an old triangle: it must still be there after growing from 2 to 50, which shows
    // that growth keeps the existing triangles.
    g->dst_Element[1].dst_Triangle[1].auw_Index[0] = 77;
    FX_WorkGeometry_SetElementTriangles(1, 50);
    EXPECT_EQ(g->dst_Element[1].dst_Triangle[1].auw_Index[0], 77);
    EXPECT_EQ(g->dst_Element[1].l_NbTriangles, 50);
    FX_WorkGeometry_SetElementTriangles(2, 5);  // past the element count: ignored
    // The last argument leaves out the colours, so the geometry's colour pointer becomes null.
    FX_WorkGeometry_Reserve(100, 100, 4, 10, false);
    EXPECT_EQ(g->l_NbPoints, 100);
    EXPECT_EQ(g->l_NbElements, 4);
    EXPECT_EQ(g->dul_PointColors, nullptr);
    // A smaller request lowers the counts in use but not the capacities, which stay at 100
    // vertices and 4 elements.
    FX_WorkGeometry_Reserve(4, 4, 1, 2, true);
    EXPECT_EQ(FX_gst_Work.ul_VertexCapacity, 100u);
    EXPECT_EQ(FX_gst_Work.ul_ElementCapacity, 4u);
    EXPECT_EQ(g->l_NbElements, 1);
    EXPECT_EQ(g->dst_Element[0].l_NbTriangles, 2);
    // The request is ignored as a whole, so the point count of 4 from the previous call remains.
    FX_WorkGeometry_Reserve(0, 4, 1, 2, true);  // no vertices: nothing
    EXPECT_EQ(g->l_NbPoints, 4);
    // Closing gives up the work geometry, so the last checks go through FX_gst_Work and not
    // through g.
    FX_Close();
    EXPECT_EQ(FX_gst_Work.pst_WorkObject, nullptr);
    EXPECT_EQ(FX_gst_Work.pul_Colors, nullptr);
}

std::vector<uint16_t> g_Overlays;
// The overlay callback receives only the effect, but destroying it needs the address of the list
// head, which the test leaves here.
FX_tdst_Effect** g_OverlayList = nullptr;
void Overlay(FX_tdst_Effect* e)
{
    // The id is recorded first, because the effect may be gone after the next statement.
    g_Overlays.push_back(e->uw_Id);
    // A flare that has faded out deletes itself during its overlay draw.
    if (static_cast<Payload*>(e->p_Data)->ul_FadeFlags & FX_Cul_FlareDeleteWhenFaded) FX_DestroyEffect(g_OverlayList, e->uw_Id);
}

TEST_F(EffectsTest, OverlayPassDrawsVisibleFlaresAndSurvivesASelfDeletion)
{
    // The table is static because the global type table keeps its address.
    static const FX_tdst_TypeOps flare = {&Create,  &Free,      &Render,   &Overlay, nullptr, nullptr, nullptr,
                                          &FadeFlags, nullptr, kFloatDesc, kIntDesc, kVectorDesc, nullptr};
    FX_gapst_TypeOps[5] = &flare;
    g_OverlayList = &list;
    for (int id : {1, 2, 3, 4}) FX_CreateEffectWithId(&list, id == 3 ? 10 : 5, id, nullptr);
    for (int id : {1, 2, 3}) FX_SetEffectFlag(list, id, 0, true);  // 4 stays invisible
    Data(2)->ul_FadeFlags = FX_Cul_FlareDeleteWhenFaded;
    g_Overlays.clear();
    FX_RenderOverlayList(list);
    // Effect 2 deletes its own node during its draw and effect 1 is still reached, so the pass
    // must not read the next pointer from a node it has already drawn.
    EXPECT_EQ(g_Overlays, (std::vector<uint16_t>{2, 1}));  // 4 invisible, 3 not a flare; 1 reached after 2 went
    EXPECT_EQ(Ids(), (std::vector<int>{4, 3, 1}));
    // The pass has to pop each matrix it pushes, even when an effect deletes itself.
    EXPECT_EQ(rd.display->st_MatrixStack.uw_Depth, 0);
    FX_gapst_TypeOps[5] = nullptr;
    FX_DestroyAll(&list, 0);
}

// The vector (3, 0, 4) has length 5, so scaling it to 10 doubles it to (6, 0, 8). A zero vector
// stays zero rather than being divided by its length, and -0 counts as zero.
TEST(EffectVectors, NormAndNullTests)
{
    MATH_tdst_Vector out;
    const MATH_tdst_Vector v{3, 0, 4};
    MATH_SetNormVector(&out, &v, 10.0f);
    EXPECT_FLOAT_EQ(out.x, 6.0f);
    EXPECT_FLOAT_EQ(out.z, 8.0f);
    const MATH_tdst_Vector zero{0, -0.0f, 0};
    MATH_SetNormVector(&out, &zero, 10.0f);
    EXPECT_TRUE(MATH_b_NullVector(&out));
    EXPECT_TRUE(MATH_b_NullVector(&zero));
    // Squaring this component underflows to 0, so a test based on the squared length would call
    // the vector null; the components have to be compared themselves.
    const MATH_tdst_Vector tiny{0, 1e-38f, 0};
    EXPECT_FALSE(MATH_b_NullVector(&tiny));
    EXPECT_EQ(FX_QueryReserved(1500, 1, 2, 3), 0);
}

}  // namespace
