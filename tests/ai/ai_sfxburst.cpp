// The burst of spark sprays made from an object's material and the target
// lists of effects, through the interpreter on effects the scripts create.

#include <gtest/gtest.h>

#include <cmath>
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
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
using V = MATH_tdst_Vector;
// Calls script functions by number through the interpreter, then reads the world's effect lists
// and the native effect records directly to see what each call left behind. The burst tests
// compare every spray with values worked out from the two scales and the position, and check that
// bad input makes no effect at all. The target test drives one effect through a table in which
// each row starts from the list the row before left. Effects live in lists of the world and take
// ids from global counters, so the fixture destroys them before the objects they refer to and puts
// the counters back.
constexpr uint32_t kMaterialKey = 0x3d0b0001u, kObjectKey = 0x3d0b0002u;
// The float nearest to -1e11, written out exactly; neighbouring floats are 8192 apart at this
// size. The third spray is expected to hold it, while the floors of the other two follow the
// position's z.
constexpr float kNoFloor = -99999997952.0f;

// Tests that never call KitShowing leave m_Shown and m_Content null. TearDown checks the two
// separately, because KitShowing can open the container and still fail to get an object.
class AISfxBurst : public AIVisualTest
{
protected:
    void SetUp() override
    {
        AIVisualTest::SetUp();
        // Saved before the test makes any effect, so TearDown can restore the ids as they were on
        // entry.
        m_SavedObjectId = FX_guw_NextObjectId;
        m_SavedUpperId = FX_guw_NextUpperId;
        m_Actor = ActorInWorld();
    }
    void TearDown() override
    {
        // The loop variable is a reference because FX_DestroyAll takes the address of the list
        // head; a copy would leave the world's own pointer on freed effects. This runs first,
        // while the owners and materials the effects point to still exist.
        for (FX_tdst_Effect*& list : m_World->apst_EffectLists) FX_DestroyAll(&list, 0);
        FX_guw_NextObjectId = m_SavedObjectId;
        FX_guw_NextUpperId = m_SavedUpperId;
        if (m_Shown) OBJ_GameObject_Remove(m_Shown, false);
        // The address tables are set up only in KitShowing, so they are cleared only when a
        // container was opened there. The object is removed before its content is closed.
        if (m_Content)
        {
            m_Content.reset();
            LOA_ClearAddressTables();
        }
        AIVisualTest::TearDown();
    }
    // These two hide the base versions that take an actor, hence the qualified calls. m_Actor is
    // the function object of every scripted call here, which is why the sprays must name it as
    // their owner.
    int Call(uint16_t id, const std::vector<AIArg>& args) { return AIVisualTest::Call(m_Actor, id, args); }
    int32_t Int(uint16_t id, const std::vector<AIArg>& args) { return AIVisualTest::Int(m_Actor, id, args); }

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
        // The object names its material by key alone, so both files have to be in the kit before
        // Build is called.
        gao.visual.materialKey = kMaterialKey;
        kit.AddFile(kObjectKey, contentkit::WriteGao(gao, false));
        LOA_InitAddressTables();
        m_Content = std::make_unique<bigtest::OpenContainer>(kit.Build());
        // Its address is handed over with the request and must stay valid until LOA_Resolve has
        // run. If it is still null after that, the function returns null and the tests stop on
        // their ASSERT.
        void* loaded = nullptr;
        LOA_AddPendingRef(kObjectKey, &loaded, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
        LOA_Resolve();
        m_Shown = static_cast<OBJ_tdst_GameObject*>(loaded);
        if (!m_Shown) return nullptr;
        // The world is set before the fix-up and the preparation, so both see an object that
        // already belongs to it.
        m_Shown->pst_World = m_World;
        OBJ_PostLoadFixUp(m_World, m_Shown, true);
        OBJ_PrepareLoadedObject(m_Shown);
        return m_Shown;
    }
    /// The effects of the object list, oldest first.
    std::vector<FX_tdst_Effect*> ObjectList() const
    {
        std::vector<FX_tdst_Effect*> l;
        // New effects sit at the head, so inserting each one at the front turns the order round: a
        // list C, B, A comes out as A, B, C. The burst test needs this to match l[0] with the
        // first spray made.
        for (FX_tdst_Effect* e = m_World->apst_EffectLists[FX_Cl_ObjectList]; e; e = e->pst_Next) l.insert(l.begin(), e);
        return l;
    }
    size_t EffectCount() const
    {
        // Counts across all lists, so a total equal to the size of ObjectList proves that the
        // other lists are empty.
        size_t n = 0;
        for (FX_tdst_Effect* list : m_World->apst_EffectLists)
            for (FX_tdst_Effect* e = list; e; e = e->pst_Next) ++n;
        return n;
    }
    static std::vector<std::pair<OBJ_tdst_GameObject*, int32_t>> Targets(const FX_tdst_Effect* e)
    {
        // A null effect, a missing list and a list of count 0 all give an empty result; a test
        // that cares which must look at pst_Targets itself. Entries beyond l_Count are not read.
        std::vector<std::pair<OBJ_tdst_GameObject*, int32_t>> t;
        if (!e || !e->pst_Targets) return t;
        for (int32_t i = 0; i < e->pst_Targets->l_Count; ++i)
            t.push_back({e->pst_Targets->ast_Targets[i].pst_Object, e->pst_Targets->ast_Targets[i].l_Value});
        return t;
    }

    OBJ_tdst_GameObject* m_Actor = nullptr;
    OBJ_tdst_GameObject* m_Shown = nullptr;
    std::unique_ptr<bigtest::OpenContainer> m_Content;
    uint16_t m_SavedObjectId = 0, m_SavedUpperId = 0;
};

TEST_F(AISfxBurst, ThreeSpraysScaledFromSizeAndTimeAroundThePosition)
{
    OBJ_tdst_GameObject* shown = KitShowing();
    ASSERT_NE(shown, nullptr);
    GFX_tdst_Object* material = VisualOf(shown)->pst_Material;
    ASSERT_NE(material, nullptr);
    // Three different coordinates, so a swapped axis would show.
    const V p{1.0f, 2.0f, 3.0f};

    struct Case
    {
        float a, b;
    } cases[] = {{2.0f, 0.5f}, {1.0f, 4.0f}, {0.5f, 0.0f}};  // b = 0: rates 0, never infinite
    for (const Case& c : cases)
    {
        // Without this the second case would find six effects instead of three.
        for (FX_tdst_Effect*& list : m_World->apst_EffectLists) FX_DestroyAll(&list, 0);
        EXPECT_EQ(Call(0x3c9a, {c.a, c.b, p, shown}), 0);
        const std::vector<FX_tdst_Effect*> l = ObjectList();
        ASSERT_EQ(l.size(), 3u) << c.a << " " << c.b;
        EXPECT_EQ(EffectCount(), 3u) << "nothing in the other lists";
        // Lengths scale with s, times with T, speeds with s * r and gravity with r * r alone. For
        // a = 2 and b = 0.5, r is 2, so the first spray grows by at least 0.8 * 2 * 2 = 3.2 and
        // has gravity 0.15 * 4 = 0.6.
        const float s = c.a, T = c.b, r = T != 0.0f ? 1.0f / T : 0.0f;
        // Per spray: count, material index, growth, spans, sizes, gravity,
        // speeds, floor, directions.
        struct Spray
        {
            int32_t n, m;
            float growth[2], spans[2], size[2], gravity, speed[2], floor;
            // Min and max follow the field names of the effect, not the size of the values: the
            // first spray runs from 1 down to -1 in x.
            V dirMin, dirMax;
        } sprays[3] = {
            {10, 1, {0.8f * s * r, 0.9f * s * r}, {0.03f * T, 0.03f * T}, {0.04f * s, 0.04f * s}, 0.15f * r * r,
             {0.5f * s * r, 0.6f * s * r}, p.z, {1, 1, 1}, {-1, -1, 0}},
            {80, 2, {0, 0}, {2 * T, 2 * T}, {0.002f * s, 0.005f * s}, -2.5f * r * r, {0.2f * s * r, 0.5f * s * r},
             p.z - 0.4f, {-1, -1, 0}, {1, 1, 2}},
            {30, 1, {0.1f * s * r, 0.13f * s * r}, {0.3f * T, 1.4f * T}, {0.05f * s, 0.06f * s}, 0.005f * r * r,
             {0.3f * s * r, 0.6f * s * r}, kNoFloor, {1, 1, 0}, {-1, -1, 0}},
        };
        for (int i = 0; i < 3; ++i)
        {
            const FX_tdst_Effect* e = l[size_t(i)];
            const Spray& w = sprays[i];
            EXPECT_EQ(e->uc_Type, 13);
            EXPECT_GE(e->uw_Id, 1024);
            EXPECT_LT(e->uw_Id, 2048);
            EXPECT_EQ(e->pst_Owner, m_Actor) << "owned by the function object";
            EXPECT_EQ(e->pst_Material, material);
            // Bits 0 and 2 must both be set; the other flags are left open.
            EXPECT_EQ(e->uw_Flags & 0x5, 0x5);
            const auto* q = static_cast<const FX_tdst_Sparks*>(e->p_Data);
            EXPECT_EQ(q->l_Count, w.n);
            // No effect update runs between the call and this check, so the whole count is still
            // to be emitted.
            EXPECT_EQ(q->l_EmissionsLeft, w.n);
            EXPECT_EQ(q->l_Material, w.m);
            // Both arrays must keep the same order, since they are compared by index and a failure
            // names only that index.
            const float got[] = {q->f_GrowthMin, q->f_GrowthMax, q->f_Span1, q->f_Span2, q->f_SizeMin,
                                 q->f_SizeMax, q->f_Gravity, q->f_SpeedMin, q->f_SpeedMax, q->f_Floor};
            const float want[] = {w.growth[0], w.growth[1], w.spans[0], w.spans[1], w.size[0],
                                  w.size[1],   w.gravity,   w.speed[0], w.speed[1], w.floor};
            for (size_t k = 0; k < std::size(got); ++k)
            {
                EXPECT_TRUE(std::isfinite(got[k])) << i << " " << k;
                EXPECT_FLOAT_EQ(got[k], want[k]) << "spray " << i << " value " << k << " a " << s << " b " << T;
            }
            EXPECT_EQ(q->f_AgeSpread, 0.0f) << "the impact preset's smoke spray is not part of the burst";
            EXPECT_FLOAT_EQ(q->st_Source.x, p.x);
            EXPECT_FLOAT_EQ(q->st_Source.y, p.y);
            // The source lies 0.1 above the position, but the floors are measured from the
            // position itself: here 3.1 against 3.0 and 2.6.
            EXPECT_FLOAT_EQ(q->st_Source.z, p.z + 0.1f);
            // Taken together, these three components are different for each of the three sprays.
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
    struct Case
    {
        float a, b;
        // The first three rows have good scales but no material to offer; the last three have a
        // good object and one scale that is not finite. A zero time is missing here because it
        // still makes a burst.
        OBJ_tdst_GameObject* object;
    } cases[] = {{1, 1, m_Actor}, {1, 1, bare}, {1, 1, nullptr}, {nan, 1, shown}, {1, inf, shown}, {inf, 1, shown}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Call(0x3c9a, {c.a, c.b, p, c.object}), 0);
        // Nothing is cleared between the rows, so a stray effect from an earlier row would show up
        // as well.
        EXPECT_EQ(EffectCount(), 0u) << c.a << " " << c.b;
    }
    // Called directly, because the scripted call passes a vector and has no way to give a null
    // position.
    FX_CreateBurst(1, 1, nullptr, m_Actor, VisualOf(shown)->pst_Material);
    EXPECT_EQ(EffectCount(), 0u) << "no position";
    WOR_gpst_CurrentWorld = nullptr;
    EXPECT_EQ(Call(0x3c9a, {1.0f, 1.0f, p, shown}), 0) << "no current world";
    // Put back before anything else uses the world. The EXPECT above does not leave the test, so
    // this line is reached even when it fails.
    WOR_gpst_CurrentWorld = m_World;
    EXPECT_EQ(EffectCount(), 0u);
}

TEST_F(AISfxBurst, TargetListsTakeFirstAppendAndRemoveModes)
{
    OBJ_tdst_GameObject* a = ActorInWorld();
    OBJ_tdst_GameObject* b = ActorInWorld();
    OBJ_tdst_GameObject* c = ActorInWorld();
    // One effect from each id range: an id chosen by the caller, one from 1024 up and one from
    // 2048 up.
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
    // The rows build on each other and cannot be reordered. Removal moves the last pair into the
    // gap: {b, c, a} without b becomes {a, c}. It looks only at the object, since b was stored
    // with 2 and is removed with 9.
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
    // The list starts with {a, 7}, so 15 of the 20 appends fit: values 100 to 114 are kept and 115
    // to 119 are dropped.
    const L full = Targets(e);
    ASSERT_EQ(full.size(), 16u);
    EXPECT_EQ(full.front(), (std::pair<OBJ_tdst_GameObject*, int32_t>{a, 7}));
    EXPECT_EQ(full.back(), (std::pair<OBJ_tdst_GameObject*, int32_t>{b, 114}));

    // Every list is reached by its id; unknown ids change nothing.
    for (int32_t id : {low, high})
    {
        // The id doubles as the value, so the pair found shows which effect received it.
        Call(0x3c9b, {id, c, id, 1});
        const int list = FX_l_ListOfId(id);
        EXPECT_EQ(Targets(FX_FindEffect(&m_World->apst_EffectLists[list], id)), (L{{c, id}})) << id;
    }
    for (int32_t id : {0, 1022, 1500, 3000}) EXPECT_EQ(Call(0x3c9b, {id, c, 1, 1}), 0);
    // Also shows that the appends to the low and high effects did not reach this list.
    EXPECT_EQ(Targets(e), full);

    // Deleting the effect frees its list (the leak check watches).
    Call(0x3c29, {mid});
    // The effect is looked up by id because e points to a deleted effect from here on.
    EXPECT_EQ(FX_FindEffect(&m_World->apst_EffectLists[FX_Cl_ObjectList], mid), nullptr);
}
}  // namespace
