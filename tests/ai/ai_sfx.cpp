// Special-effect functions: list routing by id, creation and deletion rules,
// the flash effect, graphics from an object's material, post effects, the
// screen-colour request, the burst of spark sprays made from a kit-loaded
// object's material and the target lists of effects.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "ai/functions/AIFsfx.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJload.h"
#include "gfx/FXmanager.h"
#include "gfx/FXsprays.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/MATmaterial.h"
#include "render/PCPostFXMgr.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
using V = MATH_tdst_Vector;

// Calls the effect functions by id, as a script would, and checks the effects they leave in the
// lists of the current test world. An effect's id decides its list: ids below 1024 are chosen by
// the script and go to the screen list, 1024 to 2047 come from a counter and go to the object
// list, and those from 2048 come from a second counter and go to the late list. The fixture
// supplies the object the functions run on, keeps the materials alive and puts both counters back.
// A derived fixture adds an object loaded from kit content for the spark bursts and target lists.
class AISfx : public AIVisualTest
{
protected:
    void SetUp() override
    {
        AIVisualTest::SetUp();
        // The id counters are global and some tests set them to a chosen value, so they are kept
        // here and restored in TearDown.
        m_SavedObjectId = FX_guw_NextObjectId;
        m_SavedUpperId = FX_guw_NextUpperId;
        m_Actor = ActorInWorld();
    }
    void TearDown() override
    {
        // The effects go before the materials they may show, and both go before the base class
        // takes the world down. The loop works on references because FX_DestroyAll is given the
        // address of the list head itself.
        for (FX_tdst_Effect*& list : m_World->apst_EffectLists) FX_DestroyAll(&list, 0);
        FX_guw_NextObjectId = m_SavedObjectId;
        FX_guw_NextUpperId = m_SavedUpperId;
        for (GFX_tdst_Object* m : m_Materials) GFX_Release(m);
        AIVisualTest::TearDown();
    }
    // These three run on m_Actor. They hide the base versions of the same name, which take the
    // object as their first argument and must be named with their class.
    int Call(uint16_t id, const std::vector<AIArg>& args) { return AIVisualTest::Call(m_Actor, id, args); }
    int32_t Int(uint16_t id, const std::vector<AIArg>& args) { return AIVisualTest::Int(m_Actor, id, args); }
    float Float(uint16_t id, const std::vector<AIArg>& args) { return AIVisualTest::Float(m_Actor, id, args); }
    // Searches one list only, so an effect that landed in the wrong list comes back as null.
    FX_tdst_Effect* InList(int list, int32_t id)
    {
        return FX_FindEffect(&m_World->apst_EffectLists[list], id);
    }
    int Count(int list, int type)
    {
        int n = 0;
        for (FX_tdst_Effect* e = m_World->apst_EffectLists[list]; e; e = e->pst_Next) n += e->uc_Type == type;
        return n;
    }
    /// A layered material held by the test.
    GFX_tdst_Object* Layered()
    {
        // The reference taken here is the test's own; TearDown releases it.
        m_Materials.push_back(GFX_Retain(GFX_Object_Create(GFX_C_Type_Material)));
        return m_Materials.back();
    }
    /// A multi-material of count layered sub-materials, held by the test.
    GFX_tdst_Object* Multi(int32_t count)
    {
        GFX_tdst_Object* m = GFX_Object_Create(GFX_C_Type_MultiMaterial);
        // The count must be set before the loop, which writes straight into the sub-material
        // array. Only the multi-material itself is entered in m_Materials.
        MAT_SetSubMaterialCount(m, count);
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(m);
        for (int32_t i = 0; i < count; ++i) multi->dpst_SubMaterial[i] = GFX_Object_Create(GFX_C_Type_Material);
        m_Materials.push_back(GFX_Retain(m));
        return m;
    }
    /// An object whose visual shows material.
    OBJ_tdst_GameObject* Showing(GFX_tdst_Object* material)
    {
        OBJ_tdst_GameObject* o = VisualActor();
        // The visual gets a reference of its own besides the one the test holds.
        VisualOf(o)->pst_Material = GFX_Retain(material);
        return o;
    }

    OBJ_tdst_GameObject* m_Actor = nullptr;
    uint16_t m_SavedObjectId = 0, m_SavedUpperId = 0;
    std::vector<GFX_tdst_Object*> m_Materials;
};

TEST_F(AISfx, EveryIdReachesItsListInEveryFunction)
{
    // Beams (type 1): float 1000, integer 1100, vector 1200, all readable.
    ASSERT_EQ(Int(0x3c2b, {1, 1023}), 1023);
    // Starting at the last id of the range makes two creations cover both its ends: 2047, then
    // 1024.
    FX_guw_NextObjectId = 2047;
    ASSERT_EQ(Int(0x3c28, {1}), 2047);
    ASSERT_EQ(Int(0x3c28, {1}), 1024) << "the object counter wraps inside its range";
    ASSERT_EQ(Int(0x3c3f, {1}), 2048);
    // Both sides of each border between the lists: 1023 and 1024, 2047 and 2048.
    const struct
    {
        int32_t id;
        int list;
    } cases[] = {{1023, FX_Cl_ScreenList}, {1024, FX_Cl_ObjectList}, {2047, FX_Cl_ObjectList}, {2048, FX_Cl_LateList}};
    for (const auto& c : cases)
    {
        FX_tdst_Effect* e = InList(c.list, c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->pst_Owner, m_Actor) << c.id;
        // A different value for each id, so a write that reached another effect would show.
        // Dividing by 8 is exact in a float, 1023 giving 127.875, which allows the comparison for
        // equality.
        const float f = float(c.id) / 8.0f;
        EXPECT_EQ(Call(0x3c38, {c.id, 1000, f}), 0);
        EXPECT_EQ(Float(0x3c37, {c.id, 1000}), f) << c.id;
        EXPECT_EQ(Call(0x3c3a, {c.id, 1100, c.id + 5}), 0);
        EXPECT_EQ(Int(0x3c39, {c.id, 1100}), c.id + 5) << c.id;
        const V v{f, 2.0f, -f};
        EXPECT_EQ(Call(0x3c3c, {c.id, 1200, v}), 0);
        // Call answers how many values the function left on the stack. The vector is still there
        // and has to be taken off.
        EXPECT_EQ(Call(0x3c3b, {c.id, 1200}), 1);
        V got;
        AI_TakeVector(&got.x);
        EXPECT_EQ(got.x, v.x) << c.id;
        EXPECT_EQ(got.z, v.z) << c.id;
        Call(0x3c32, {c.id, 36, 1});
        EXPECT_TRUE(e->uw_Flags & 0x10) << "bit 36 is bit 4 of the flags: " << c.id;
        Call(0x3c3e, {c.id, 2.5f});
        EXPECT_EQ(e->f_TimeLeft, 2.5f) << c.id;
    }
    // Deletion has its own loop, so all four effects exist together while their parameters are
    // written and read.
    for (const auto& c : cases)
    {
        Call(0x3c29, {c.id});
        EXPECT_EQ(InList(c.list, c.id), nullptr) << c.id;
    }
}

TEST_F(AISfx, UnknownIdsAndParametersAnswerZeroAndChangeNothing)
{
    ASSERT_EQ(Int(0x3c2b, {1, 5}), 5);
    const float width = Float(0x3c37, {5, 1000});
    // The first two rows name effects that do not exist; the others name parameters that the
    // existing beam 5 lacks, on both sides of its ranges.
    const struct
    {
        int32_t id, param;
    } cases[] = {{6, 1000}, {1030, 1000}, {5, 1005}, {5, 999}, {5, 1101}};
    for (const auto& c : cases)
    {
        Call(0x3c38, {c.id, c.param, 9.0f});
        EXPECT_EQ(Float(0x3c37, {c.id, c.param}), 0.0f) << c.id << " " << c.param;
        EXPECT_EQ(Int(0x3c39, {c.id, c.param}), 0) << c.id << " " << c.param;
        // Adding 200 moves the parameter to the vector range: 1000 becomes 1200, which a beam has
        // but ids 6 and 1030 do not, while 1005, 999 and 1101 become 1205, 1199 and 1301, missing
        // on beam 5.
        EXPECT_EQ(Call(0x3c3b, {c.id, c.param + 200}), 1);
        // Starts at ones, so the zeros must have been written by the function.
        V got{1, 1, 1};
        AI_TakeVector(&got.x);
        EXPECT_EQ(got.x + got.y + got.z, 0.0f) << "the zero vector for a missing one";
        Call(0x3c3e, {c.id, 1.0f});
        // The ids 13, 1037 and 12 are all unused, so beam 5 must survive these deletions.
        Call(0x3c29, {c.id + 7});
    }
    EXPECT_EQ(Float(0x3c37, {5, 1000}), width) << "the beam's own width stays";
    EXPECT_NE(InList(FX_Cl_ScreenList, 5), nullptr);
    EXPECT_EQ(Int(0x3c2b, {1, 1024}), -1) << "a script id of 1024 or more";
    EXPECT_EQ(Int(0x3c2b, {1, -3}), -1);
    EXPECT_EQ(Int(0x3c2b, {1, 5}), -1) << "an id in use";
    // None of the refused creations fell back to an id from the object counter.
    EXPECT_EQ(m_World->apst_EffectLists[FX_Cl_ObjectList], nullptr);
    EXPECT_EQ(Int(0x3c36, {1, 2, 3, 4}), 0);
    EXPECT_EQ(Int(0x3c36, {-1, 0, 1023, 2048}), 0);
    EXPECT_EQ(Call(0x3c3d, {1, 2.0f, V{1, 2, 3}}), 0) << "the shared handler takes three values";
}

TEST_F(AISfx, TheFlashIsReplacedNotAdded)
{
    // The flash has the fixed id 1023 and no owner, although it is requested from m_Actor.
    Call(0x3c9c, {0x00ffffff, 0.0f, 0.2f, 0.3f});
    FX_tdst_Effect* first = InList(FX_Cl_ScreenList, 1023);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pst_Owner, nullptr);
    AI_EvalFunc_SFXCreateType25_C(7, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Count(FX_Cl_ScreenList, 25), 1);
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(m_Actor, 1023, 25100), 7) << "the newer one";
    // For type 25 the floats start at parameter 25000 in the order they were passed, and the
    // integer is at 25100.
    const float expected[] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AI_EvalFunc_SFXGetFloat_C(m_Actor, 1023, 25000 + i), expected[i]);
    // An id 1023 of another type gives way too.
    Call(0x3c29, {1023});
    ASSERT_EQ(Int(0x3c2b, {1, 1023}), 1023);
    AI_EvalFunc_SFXCreateType25_C(1, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Count(FX_Cl_ScreenList, 1), 0);
    EXPECT_EQ(Count(FX_Cl_ScreenList, 25), 1);
}

TEST_F(AISfx, DeleteAllDynamicTakesEveryType26AboveTheScriptIds)
{
    // Three effects must outlive the call: this one has the right type but a script id, while 1030
    // and the last late one lie in the cleared ranges but have other types.
    ASSERT_EQ(Int(0x3c2b, {26, 3}), 3);
    FX_guw_NextObjectId = 1030;
    ASSERT_EQ(Int(0x3c28, {13}), 1030);
    for (int i = 0; i < 40; ++i) ASSERT_GE(Int(0x3c28, {26}), 1024);
    for (int i = 0; i < 35; ++i) ASSERT_GE(Int(0x3c3f, {26}), 2048);
    // The 35 effects before it took 2048 to 2082, so this one gets 2083.
    ASSERT_EQ(Int(0x3c3f, {1}), 2048 + 35);
    // The call also switches off post effects 17 and 4; 5 is there to show that others stay on.
    PCPostFXMgr_EnableEffect(17, 1);
    PCPostFXMgr_EnableEffect(4, 1);
    PCPostFXMgr_EnableEffect(5, 1);
    Call(0x3c41, {});
    EXPECT_EQ(Count(FX_Cl_ObjectList, 26), 0) << "more than 32 in one list";
    EXPECT_EQ(Count(FX_Cl_LateList, 26), 0);
    EXPECT_NE(InList(FX_Cl_ObjectList, 1030), nullptr);
    EXPECT_NE(InList(FX_Cl_LateList, 2048 + 35), nullptr);
    EXPECT_NE(InList(FX_Cl_ScreenList, 3), nullptr);
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(17));
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(4));
    EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(5));
    // The deletion leaves 5 on, so the test switches it off itself.
    PCPostFXMgr_EnableEffect(5, 0);
}

TEST_F(AISfx, GraphicFromAnObjectMaterial)
{
    GFX_tdst_Object* multi = Multi(3);
    auto* subs = reinterpret_cast<MAT_tdst_MultiMaterial*>(multi)->dpst_SubMaterial;
    OBJ_tdst_GameObject* shown = Showing(multi);
    OBJ_tdst_GameObject* plain = InWorld(OBJ_C_IdentityFlag_BaseObject);
    ASSERT_EQ(Int(0x3c2b, {1, 9}), 9);
    FX_tdst_Effect* e = InList(FX_Cl_ScreenList, 9);
    // -1 gives the multi-material as a whole. Other numbers wrap around the three sub-materials: 5
    // mod 3 is 2 and 4 mod 3 is 1.
    const struct
    {
        int32_t n;
        GFX_tdst_Object* expected;
    } cases[] = {{-1, multi}, {0, subs[0]}, {5, subs[2]}, {4, subs[1]}};
    for (const auto& c : cases)
    {
        Call(0x3c34, {9, shown, c.n});
        EXPECT_EQ(e->pst_Material, c.expected) << c.n;
    }
    Call(0x3c34, {9, plain, 0});
    // The last row of the table left sub-material 1 in place, and it must still be there.
    EXPECT_EQ(e->pst_Material, subs[1]) << "an object without a visual changes nothing";
    GFX_tdst_Object* single = Layered();
    Call(0x3c34, {9, Showing(single), 5});
    EXPECT_EQ(e->pst_Material, single) << "a plain material whatever n";
}

TEST_F(AISfx, PostEffectsOutsideTheTableAreRefusedQuietly)
{
    for (int32_t n : {-1, 25, 40})
    {
        EXPECT_EQ(Int(0x3cf2, {n}), 0) << n;
        EXPECT_EQ(Call(0x3cf0, {n, 1, 0, 1.0f}), 0) << n;
        EXPECT_EQ(Float(0x3cf1, {n, 0}), 0.0f) << n;
    }
    // The second argument is the switch: 1 turns the effect on and 0 turns it off again, so
    // nothing stays enabled after the test.
    Call(0x3cf0, {17, 1, 0, 0.5f});
    EXPECT_EQ(Int(0x3cf2, {17}), 1);
    Call(0x3cf0, {17, 0, 0, 0.5f});
    EXPECT_EQ(Int(0x3cf2, {17}), 0);
}

// The screen-colour request's driver calls, in order.
struct DriverCall
{
    int slot;  // 9 SetView, 8 SetMatrix, 11 Request
    uint32_t id;
    float lead;
    uint32_t colour;
};
// Global because the driver's entries are plain function pointers, whose lambdas cannot capture a
// local. It has to be cleared before each run that is checked.
std::vector<DriverCall> s_Calls;

TEST_F(AISfx, ScreenColorRequestAsksTwiceAndClearsDepthOnly)
{
    GDI_tdst_DisplayData* display = GDI_CreateDisplayData();
    // A copy of the null driver in which only the three entries to be watched are replaced.
    GDI_tdst_Driver driver = GDI_gst_NullDriver;
    driver.pfn_SetView = [](CAM_tdst_Camera*) { s_Calls.push_back({9, 0, 0, 0}); };
    driver.pfn_SetMatrix = [](const MATH_tdst_Matrix* m) {
        const float expected[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        // The fourth value of each row is filled in by the test and not read from the matrix. The
        // comparison is by bytes, so even a negative zero would fail.
        const float got[12] = {m->I.x, m->I.y, m->I.z, 0, m->J.x, m->J.y, m->J.z, 0, m->K.x, m->K.y, m->K.z, 0};
        EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << "the identity";
        EXPECT_EQ(m->T.x + m->T.y + m->T.z, 0.0f);
        s_Calls.push_back({8, 0, 0, 0});
        return int32_t(0);
    };
    driver.pfn_Request = [](uint32_t id, uintptr_t data) {
        // The request's data begins with a float, followed by the 32-bit colour, whose bits are
        // copied out unchanged.
        const auto* r = reinterpret_cast<const float*>(data);
        uint32_t colour;
        std::memcpy(&colour, r + 1, 4);
        s_Calls.push_back({11, id, r[0], colour});
        return uintptr_t(0);
    };
    ASSERT_EQ(GDI_InstallDriver(display, &driver, GDI_Cul_DriverVersion), 1);
    // Both display pointers are global. They are put back before the test's display is destroyed,
    // so neither is left leading to it.
    GDI_tdst_DisplayData* savedMain = GDI_gpst_MainDisplay;
    GDI_tdst_DisplayData* savedCurrent = GDI_gpst_CurrentDisplay;
    GDI_gpst_MainDisplay = display;
    GDI_gpst_CurrentDisplay = nullptr;
    s_Calls.clear();
    // The second argument ends up in the top byte of the colour, 0x80 becoming 0x80000000. The
    // answer is -1 here and also below, where nothing is drawn.
    EXPECT_EQ(Int(0x3c2a, {99, 0x80}), -1);
    // One view, one matrix, then two requests that differ only in their leading float, first -1
    // and then 1.
    ASSERT_EQ(s_Calls.size(), 4u);
    EXPECT_EQ(s_Calls[0].slot, 9);
    EXPECT_EQ(s_Calls[1].slot, 8);
    for (int i : {2, 3})
    {
        EXPECT_EQ(s_Calls[i].slot, 11);
        EXPECT_EQ(s_Calls[i].id, 23u);
        EXPECT_EQ(s_Calls[i].colour, 0x80000000u);
    }
    EXPECT_EQ(s_Calls[2].lead, -1.0f);
    EXPECT_EQ(s_Calls[3].lead, 1.0f);
    EXPECT_TRUE(display->ul_StateFlags & GDI_Cul_SF_ClearDepthOnly);
    EXPECT_EQ(GDI_gpst_CurrentDisplay, nullptr) << "the current display is given back";
    GDI_gpst_MainDisplay = nullptr;
    s_Calls.clear();
    EXPECT_EQ(Int(0x3c2a, {0, 0xff}), -1);
    EXPECT_TRUE(s_Calls.empty()) << "no main display: nothing";
    GDI_gpst_MainDisplay = savedMain;
    GDI_gpst_CurrentDisplay = savedCurrent;
    GDI_DestroyDisplayData(display);
}
constexpr uint32_t kMaterialKey = 0x3d0b0001u, kObjectKey = 0x3d0b0002u;
constexpr float kNoFloor = -99999997952.0f;

/// Effects made from kit-loaded objects and the target lists of effects.
class AISfxBurst : public AISfx
{
protected:
    void TearDown() override
    {
        // The object leaves first, while the world and its content still exist. The tables are
        // cleared only if a container was opened, and the base class then destroys the effects and
        // the world.
        if (m_Shown) OBJ_GameObject_Remove(m_Shown, false);
        if (m_Content)
        {
            m_Content.reset();
            LOA_ClearAddressTables();
        }
        AISfx::TearDown();
    }

    /// An object read from kit content whose visual shows a layered
    /// material, entered into the world as a level load does.
    OBJ_tdst_GameObject* KitShowing()
    {
        contentkit::ContainerWriter kit;
        contentkit::LayeredMaterial material;
        material.layers.push_back({});
        kit.AddFile(kMaterialKey, contentkit::WriteLayeredMaterial(material, 4));
        contentkit::Gao gao;
        gao.identity = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu;
        gao.matrix.type = 2;
        gao.visual.materialKey = kMaterialKey;
        kit.AddFile(kObjectKey, contentkit::WriteGao(gao, false));
        LOA_InitAddressTables();
        m_Content = std::make_unique<bigtest::OpenContainer>(kit.Build());
        void* loaded = nullptr;
        // The reference only queues the load. LOA_Resolve carries it out and writes the object
        // through the address of the local, which must therefore still be in scope.
        LOA_AddPendingRef(kObjectKey, &loaded, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
        LOA_Resolve();
        m_Shown = static_cast<OBJ_tdst_GameObject*>(loaded);
        // Callers have to test for null before they use the visual.
        if (!m_Shown) return nullptr;
        // The world is set before the two preparation calls, which complete the object for use in
        // it.
        m_Shown->pst_World = m_World;
        OBJ_PostLoadFixUp(m_World, m_Shown, true);
        OBJ_PrepareLoadedObject(m_Shown);
        return m_Shown;
    }
    /// The effects of the object list, oldest first.
    std::vector<FX_tdst_Effect*> ObjectList() const
    {
        // New effects are put at the head of the list, so inserting each one at the front gives
        // the order of creation.
        std::vector<FX_tdst_Effect*> l;
        for (FX_tdst_Effect* e = m_World->apst_EffectLists[FX_Cl_ObjectList]; e; e = e->pst_Next) l.insert(l.begin(), e);
        return l;
    }
    size_t EffectCount() const
    {
        // Counts over all lists, so an effect created in the wrong one is noticed too.
        size_t n = 0;
        for (FX_tdst_Effect* list : m_World->apst_EffectLists)
            for (FX_tdst_Effect* e = list; e; e = e->pst_Next) ++n;
        return n;
    }
    static std::vector<std::pair<OBJ_tdst_GameObject*, int32_t>> Targets(const FX_tdst_Effect* e)
    {
        std::vector<std::pair<OBJ_tdst_GameObject*, int32_t>> t;
        // A missing effect, a missing target list and an empty one all give an empty result; a
        // test that must tell them apart looks at pst_Targets itself.
        if (!e || !e->pst_Targets) return t;
        for (int32_t i = 0; i < e->pst_Targets->l_Count; ++i)
            t.push_back({e->pst_Targets->ast_Targets[i].pst_Object, e->pst_Targets->ast_Targets[i].l_Value});
        return t;
    }

    OBJ_tdst_GameObject* m_Shown = nullptr;
    std::unique_ptr<bigtest::OpenContainer> m_Content;
};

TEST_F(AISfxBurst, ThreeSpraysScaledFromSizeAndTimeAroundThePosition)
{
    OBJ_tdst_GameObject* shown = KitShowing();
    ASSERT_NE(shown, nullptr);
    GFX_tdst_Object* material = VisualOf(shown)->pst_Material;
    ASSERT_NE(material, nullptr);
    const V p{1.0f, 2.0f, 3.0f};

    struct Case
    {
        float a, b;
    } cases[] = {{2.0f, 0.5f}, {1.0f, 4.0f}, {0.5f, 0.0f}};  // b = 0: rates 0, never infinite
    for (const Case& c : cases)
    {
        // Effects of the previous case are removed first, so the count of three belongs to this
        // call alone.
        for (FX_tdst_Effect*& list : m_World->apst_EffectLists) FX_DestroyAll(&list, 0);
        EXPECT_EQ(Call(0x3c9a, {c.a, c.b, p, shown}), 0);
        const std::vector<FX_tdst_Effect*> l = ObjectList();
        ASSERT_EQ(l.size(), 3u) << c.a << " " << c.b;
        EXPECT_EQ(EffectCount(), 3u) << "nothing in the other lists";
        // Sizes grow with s, spans with T, growth and speeds with s x r, and gravity with r
        // squared. For s = 2 and T = 0.5, r is 2: the first spray has growth 3.2 to 3.6, spans
        // 0.015, size 0.08 and gravity 0.6, and the second has gravity -10. With T = 0 the rates
        // become 0 instead of a division by zero.
        const float s = c.a, T = c.b, r = T != 0.0f ? 1.0f / T : 0.0f;
        // Per spray: count, material index, growth, spans, sizes, gravity,
        // speeds, floor, directions.
        struct Spray
        {
            int32_t n, m;
            float growth[2], spans[2], size[2], gravity, speed[2], floor;
            // These are the two stored ends, not sorted bounds: the first spray goes from {1, 1,
            // 1} to {-1, -1, 0}, so its minimum is the larger one.
            V dirMin, dirMax;
        } sprays[3] = {
            {10, 1, {0.8f * s * r, 0.9f * s * r}, {0.03f * T, 0.03f * T}, {0.04f * s, 0.04f * s}, 0.15f * r * r,
             {0.5f * s * r, 0.6f * s * r}, p.z, {1, 1, 1}, {-1, -1, 0}},
            {80, 2, {0, 0}, {2 * T, 2 * T}, {0.002f * s, 0.005f * s}, -2.5f * r * r, {0.2f * s * r, 0.5f * s * r},
             p.z - 0.4f, {-1, -1, 0}, {1, 1, 2}},
            {30, 1, {0.1f * s * r, 0.13f * s * r}, {0.3f * T, 1.4f * T}, {0.05f * s, 0.06f * s}, 0.005f * r * r,
             {0.3f * s * r, 0.6f * s * r}, kNoFloor, {1, 1, 0}, {-1, -1, 0}},
        };
        // ObjectList gives the oldest first, so index i pairs each effect with the spray made at
        // that step.
        for (int i = 0; i < 3; ++i)
        {
            const FX_tdst_Effect* e = l[size_t(i)];
            const Spray& w = sprays[i];
            EXPECT_EQ(e->uc_Type, 13);
            EXPECT_GE(e->uw_Id, 1024);
            EXPECT_LT(e->uw_Id, 2048);
            EXPECT_EQ(e->pst_Owner, m_Actor) << "owned by the function object";
            EXPECT_EQ(e->pst_Material, material);
            // Both bits must be set; other flags are left open.
            EXPECT_EQ(e->uw_Flags & 0x5, 0x5);
            const auto* q = static_cast<const FX_tdst_Sparks*>(e->p_Data);
            EXPECT_EQ(q->l_Count, w.n);
            // No frame has run yet, so the full count is still to be emitted.
            EXPECT_EQ(q->l_EmissionsLeft, w.n);
            EXPECT_EQ(q->l_Material, w.m);
            const float got[] = {q->f_GrowthMin, q->f_GrowthMax, q->f_Span1, q->f_Span2, q->f_SizeMin,
                                 q->f_SizeMax, q->f_Gravity, q->f_SpeedMin, q->f_SpeedMax, q->f_Floor};
            const float want[] = {w.growth[0], w.growth[1], w.spans[0], w.spans[1], w.size[0],
                                  w.size[1],   w.gravity,   w.speed[0], w.speed[1], w.floor};
            for (size_t k = 0; k < std::size(got); ++k)
            {
                // Two equal infinities would pass the float comparison, so being finite is checked
                // separately.
                EXPECT_TRUE(std::isfinite(got[k])) << i << " " << k;
                EXPECT_FLOAT_EQ(got[k], want[k]) << "spray " << i << " value " << k << " a " << s << " b " << T;
            }
            EXPECT_EQ(q->f_AgeSpread, 0.0f) << "the impact preset's smoke spray is not part of the burst";
            EXPECT_FLOAT_EQ(q->st_Source.x, p.x);
            EXPECT_FLOAT_EQ(q->st_Source.y, p.y);
            // The sparks start 0.1 above the given position, at 3.1 here, while the first spray's
            // floor is the position itself and the second's lies 0.4 below it.
            EXPECT_FLOAT_EQ(q->st_Source.z, p.z + 0.1f);
            EXPECT_EQ(q->st_DirectionMin.z, w.dirMin.z);
            EXPECT_EQ(q->st_DirectionMax.z, w.dirMax.z);
            EXPECT_EQ(q->st_DirectionMax.x, w.dirMax.x);
        }
    }
}

TEST_F(AISfxBurst, NoBurstWithoutAMaterialOrWithNonFiniteScales)
{
    OBJ_tdst_GameObject* shown = KitShowing();
    ASSERT_NE(shown, nullptr);
    const V p{0, 0, 0};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    OBJ_tdst_GameObject* bare = VisualActor();  // a visual without material
    // The first three rows have good numbers but no usable object; the last three use the object
    // with a material, so only the number can be the reason for refusal.
    struct Case
    {
        float a, b;
        OBJ_tdst_GameObject* object;
    } cases[] = {{1, 1, m_Actor}, {1, 1, bare}, {1, 1, nullptr}, {nan, 1, shown}, {1, inf, shown}, {inf, 1, shown}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Call(0x3c9a, {c.a, c.b, p, c.object}), 0);
        EXPECT_EQ(EffectCount(), 0u) << c.a << " " << c.b;
    }
    // Called directly, since a vector passed through the interpreter could not be a null position.
    FX_CreateBurst(1, 1, nullptr, m_Actor, VisualOf(shown)->pst_Material);
    EXPECT_EQ(EffectCount(), 0u) << "no position";
    WOR_gpst_CurrentWorld = nullptr;
    EXPECT_EQ(Call(0x3c9a, {1.0f, 1.0f, p, shown}), 0) << "no current world";
    // Restored before the checks and the teardown go on.
    WOR_gpst_CurrentWorld = m_World;
    EXPECT_EQ(EffectCount(), 0u);
}

TEST_F(AISfxBurst, TargetListsTakeFirstAppendAndRemoveModes)
{
    OBJ_tdst_GameObject* a = ActorInWorld();
    OBJ_tdst_GameObject* b = ActorInWorld();
    OBJ_tdst_GameObject* c = ActorInWorld();
    // One effect in each of the three lists; the table below works on the middle one only.
    const int32_t low = Int(0x3c2b, {13, 1023});
    const int32_t mid = Int(0x3c28, {13});
    const int32_t high = Int(0x3c3f, {13});
    ASSERT_EQ(low, 1023);
    ASSERT_GE(mid, 1024);
    ASSERT_GE(high, 2048);
    FX_tdst_Effect* e = FX_FindEffect(&m_World->apst_EffectLists[FX_Cl_ObjectList], mid);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pst_Targets, nullptr) << "no list before a target is given";

    using L = std::vector<std::pair<OBJ_tdst_GameObject*, int32_t>>;
    // The rows build on each other: each starts from the list the previous row left, so their
    // order matters. Mode 1 appends, 0 overwrites the first pair and -1 removes the object's first
    // pair whatever the value given. Removal does not keep the order: taking b out of b, c, a
    // moves a to the front and leaves a, c.
    struct Case
    {
        OBJ_tdst_GameObject* object;
        int32_t value, mode;
        L after;
    } cases[] = {
        {a, 1, 1, {{a, 1}}},                     // append to an empty list
        {b, 2, 0, {{b, 2}}},                     // the first pair replaced
        {c, 3, 1, {{b, 2}, {c, 3}}},             //
        {a, 4, 1, {{b, 2}, {c, 3}, {a, 4}}},     //
        {b, 9, -1, {{a, 4}, {c, 3}}},            // the last pair takes its place
        {b, 9, -1, {{a, 4}, {c, 3}}},            // not held: nothing
        {c, 5, 0, {{c, 5}, {c, 3}}},             // first pair, the count kept
        {a, 6, 2, {{c, 5}, {c, 3}}},             // other modes nothing
        {a, 6, -2, {{c, 5}, {c, 3}}},            //
        {c, 0, -1, {{c, 3}}},                    // the first pair of the object
        {c, 0, -1, {}},                          //
        {c, 0, -1, {}},                          //
        {a, 7, 0, {{a, 7}}},                     // first pair of an empty list: count 1
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(Call(0x3c9b, {mid, k.object, k.value, k.mode}), 0);
        EXPECT_EQ(Targets(e), k.after) << "mode " << k.mode << " value " << k.value;
    }

    // At most 16 pairs.
    for (int32_t i = 0; i < 20; ++i) Call(0x3c9b, {mid, b, 100 + i, 1});
    // The list already held {a, 7}, so only 15 of the 20 appended pairs fit, the values 100 to
    // 114; the last five are dropped.
    const L full = Targets(e);
    ASSERT_EQ(full.size(), 16u);
    EXPECT_EQ(full.front(), (std::pair<OBJ_tdst_GameObject*, int32_t>{a, 7}));
    EXPECT_EQ(full.back(), (std::pair<OBJ_tdst_GameObject*, int32_t>{b, 114}));

    // Every list is reached by its id; unknown ids change nothing.
    for (int32_t id : {low, high})
    {
        // The id is also passed as the value, so a pair that reached the wrong effect would show.
        Call(0x3c9b, {id, c, id, 1});
        const int list = FX_l_ListOfId(id);
        EXPECT_EQ(Targets(FX_FindEffect(&m_World->apst_EffectLists[list], id)), (L{{c, id}})) << id;
    }
    // Unused ids from all three ranges: 0 and 1022, then 1500, then 3000.
    for (int32_t id : {0, 1022, 1500, 3000}) EXPECT_EQ(Call(0x3c9b, {id, c, 1, 1}), 0);
    EXPECT_EQ(Targets(e), full);

    // Deleting the effect frees its list (the leak check watches).
    Call(0x3c29, {mid});
    EXPECT_EQ(FX_FindEffect(&m_World->apst_EffectLists[FX_Cl_ObjectList], mid), nullptr);
}
}  // namespace
