// Dynamic bones (types 22, 33 and 34) and the spring-hung object (type 19).

#include <cmath>

#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFdynbone.h"
#include "modifier/MDFspring.h"
#include "modifier/MDFwind.h"
#include "modifier/support/ModifierFixture.h"
#include "pc/TIMframe.h"

using namespace mdftest;

namespace
{

// Checks the swinging-bone and spring modifiers by stepping them with a fixed frame time and
// comparing positions, rod lengths and stored fields with expected values. The first tests drive
// one bone directly through init, reinit and update on plain matrices. The later ones load a
// written block onto an object, call MDF_ReinitAll so that the modifier takes its rest state from
// the current matrices, then apply it in the display pass. Frame time, the main actor, the
// rewinding flag and the byte order are globals shared by the tests, so a change to one has to be
// undone before the next test runs.
MATH_tdst_Matrix At(float x, float y, float z)
{
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.T = MATH_tdst_Vector{x, y, z};
    // The type flag goes with the translation: writing T alone would leave the matrix marked as
    // the identity that the call above made it.
    m.lType |= MATH_Cul_TypeTranslation;
    return m;
}
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const MATH_tdst_Vector& v) { return std::sqrt(Dot(v, v)); }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return MATH_tdst_Vector{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Pins the frame time to 1/60 s, so 60 applies make one second, and starts without a main actor,
// because the type-34 activity test depends on that actor's distance. Both are put back before the
// base fixture is torn down.
class Bones : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_Frame = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        AI_gpst_MainActors[0] = nullptr;
    }
    void TearDown() override
    {
        AI_gpst_MainActors[0] = nullptr;
        TIM_gf_FrameTime = m_Frame;
        ModifierTest::TearDown();
    }
    // Links o to father and rebuilds its global matrix from the local one. The object must have
    // been created with the hierarchy flag, since its hierarchy record is written without a check.
    // Modifiers that hang from a father need this done before MDF_ReinitAll.
    void Attach(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father, MATH_tdst_Vector local)
    {
        OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
        h->pst_Father = h->pst_InitialFather = father;
        MATH_SetIdentityMatrix(&h->st_LocalMatrix);
        h->st_LocalMatrix.T = local;
        h->st_LocalMatrix.lType |= MATH_Cul_TypeTranslation;
        OBJ_ComputeGlobalMatrixRecursive(o);
    }
    /// An object hung at local under father by a type-19 modifier without
    /// gravity, reinitialised so that its rest is local.
    MDF_tdst_Modifier* HangWithoutGravity(OBJ_tdst_GameObject* father, MATH_tdst_Vector local,
                                          OBJ_tdst_GameObject** hung)
    {
        *hung = NewObject(OBJ_C_IdentityFlag_Hierarchy);
        Attach(*hung, father, local);
        contentkit::SpringFields f;
        f.gravity[2] = 0;
        // The order matters: the object is already attached when the modifier is loaded, and the
        // reinit comes last so that it sees both the father and the local position.
        MDF_tdst_Modifier* m = LoadOne(*hung, 19, contentkit::SpringBlock(f, kLE));
        MDF_ReinitAll(*hung);
        return m;
    }
    float m_Frame = 0;
};

TEST_F(Bones, RodKeepsItsRestLengthWithAMovingPivotAndWind)
{
    // Wind from a source linked to the receiving object.
    OBJ_tdst_GameObject* source = NewObject();
    // Strength runs from 1 to 6 with noise on top, so the wind differs from frame to frame and the
    // rod length is tested under a changing force.
    contentkit::WindFields wf;
    wf.minStrength = 1.0f;
    wf.maxStrength = 6.0f;
    wf.noiseAmplitude = 0.8f;
    MDF_tdst_Modifier* sm = LoadOne(source, 27, contentkit::WindSourceBlock(wf, kLE));
    MDF_ReinitAll(source);
    OBJ_tdst_GameObject* W = NewObject();
    auto* r = new MDF_tdst_LinkedWindReceiver;
    W->pst_Extended->pst_SubStructure = r;
    r->pst_Linked = source;
    r->Reset();

    MDF_tdst_DynamicBone b;
    MDF_DynamicBone_Init(&b);
    MATH_tdst_Matrix R = At(0, 0, 10);
    MATH_tdst_Matrix L = At(1.5f, 0, 0);
    // The bone's global matrix has to agree with pivot and local offset: (0, 0, 10) + (1.5, 0, 0)
    // = (1.5, 0, 10). The rest length of 1.5 follows from that offset.
    MATH_tdst_Matrix M = At(1.5f, 0, 10);
    MDF_DynamicBone_Reinit(&b, &M, &L, &R);
    EXPECT_FLOAT_EQ(b.f_RestLength, 1.5f);
    EXPECT_EQ(b.ul_Flags & 0xFu, 0x2u | 0x1u) << "axis I, pointing away from the pivot";
    MATH_tdst_Matrix S = At(1.5f, 0, 0);
    // The update writes its result into O, so O carries the bone from frame to frame while S keeps
    // the rest placement unchanged.
    MATH_tdst_Matrix O = M;
    float savedTime = TIM_gf_Time;
    for (int f = 0; f < 600; ++f)
    {
        TIM_gf_Time = float(f) / 60.0f;
        // The wind source is stepped by hand, after the time is set and before the bone reads the
        // wind. For type 27, p_Data holds a pointer to the source, hence the extra dereference.
        MDF_WindSource_Update(*static_cast<MDF_tdst_WindSource**>(sm->p_Data));
        // At f = 0 the cosine is 1, so the pivot jumps from y = 0 to y = 2 in the very first step,
        // further than the rod is long. The length must survive that as well as the smooth motion
        // that follows.
        R.T = MATH_tdst_Vector{3.0f * std::sin(float(f) * 0.05f), 2.0f * std::cos(float(f) * 0.031f), 10.0f};
        MDF_DynamicBone_Update(&b, &O, &S, &R, W, nullptr, false);
        ASSERT_NEAR(Length(b.st_TipOffset), 1.5f, 1e-5f) << f;
        MATH_tdst_Vector rod = Sub(O.T, R.T);
        // The tolerance is ten times wider than for the stored offset, because this length comes
        // from subtracting global coordinates near 10, which costs float precision.
        ASSERT_NEAR(Length(rod), 1.5f, 1e-4f) << f;
        // The bone's axis follows the rod while the rod lies within a quarter
        // turn of the rest axis (the turn is the arc sine of the cross product).
        if (rod.x > 0.0f)
        {
            // With a unit axis, the dot product divided by the rod length is the cosine of the
            // angle between them, so 1 means that the axis lies along the rod.
            ASSERT_NEAR(Dot(O.I, rod) / 1.5f, 1.0f, 1e-3f) << f;
        }
    }
    TIM_gf_Time = savedTime;
}

TEST_F(Bones, StillPivotWithoutWindHangsTheTipBelow)
{
    // Both starts give a rod of length 1: x0 = 1 begins level with the pivot, and x0 = 0.02 begins
    // almost straight down, at z = -0.9998.
    for (float x0 : {1.0f, 0.02f})
    {
        MDF_tdst_DynamicBone b;
        MDF_DynamicBone_Init(&b);
        MATH_tdst_Matrix R = At(0, 0, 10);
        MATH_tdst_Matrix L = At(x0, 0, -std::sqrt(1.0f - x0 * x0));
        MATH_tdst_Matrix M = L;
        M.T.z += 10;
        MDF_DynamicBone_Reinit(&b, &M, &L, &R);
        MATH_tdst_Matrix O = M, S = L;
        // The offset's z stays within -1 and 1 for a rod of length 1, so starting the minimum at 1
        // lets the first frame replace it.
        float lowest = 1, maxX = 0;
        for (int f = 0; f < 600; ++f)
        {
            MDF_DynamicBone_Update(&b, &O, &S, &R, nullptr, nullptr, false);
            ASSERT_LE(O.T.z, 10.0f + 1e-3f) << "never above the pivot";
            lowest = std::min(lowest, b.st_TipOffset.z);
            maxX = std::max(maxX, std::fabs(b.st_TipOffset.x));
        }
        // Frames only sample the swing, so an exact -1 can't be expected. A height within 0.002 of
        // it means that some frame lies within about 0.063 rad of straight down, as cos 0.063 =
        // 0.998.
        EXPECT_NEAR(lowest, -1.0f, 2e-3f) << "passes straight below";
        if (x0 < 0.5f)
        {
            // The tip starts 0.02 off centre. The bound of 0.05 leaves room for a small swing but
            // catches one that gains energy.
            EXPECT_LT(maxX, 0.05f) << "a tip near the bottom stays there";
        }
    }
}

TEST_F(Bones, RewindingTurnsTheInertiaAround)
{
    float lag[2] = {};
    for (int rewinding = 0; rewinding < 2; ++rewinding)
    {
        g_Rewinding = rewinding != 0;
        MDF_tdst_DynamicBone b;
        MDF_DynamicBone_Init(&b);
        // Without gravity or wind, the pivot's move is the only cause of a sideways offset, so the
        // two runs can be compared by sign and size.
        b.st_Gravity = {0, 0, 0};
        MATH_tdst_Matrix R = At(0, 0, 10), L = At(0, 0, -1), M = At(0, 0, 9);
        MDF_DynamicBone_Reinit(&b, &M, &L, &R);
        MATH_tdst_Matrix O = M, S = L;
        R.T.x = 0.1f;  // the pivot moves along +x
        MDF_DynamicBone_Update(&b, &O, &S, &R, nullptr, nullptr, false);
        lag[rewinding] = b.st_TipOffset.x;
    }
    // The flag is global and would reverse the inertia in later tests if it stayed set.
    g_Rewinding = false;
    EXPECT_LT(lag[0], 0.0f) << "forward: the tip lags behind";
    EXPECT_NEAR(lag[1], -lag[0], 1e-6f) << "rewinding: the same lag the other way";
}

// A bone sitting exactly on its pivot has rest length 0 and no direction. Normalising that offset
// would divide zero by zero, so the offset must stay zero, the bone must stay on the pivot and its
// axes must remain numbers, even with the default gravity.
TEST_F(Bones, ZeroTipOffsetStays)
{
    MDF_tdst_DynamicBone b;
    MDF_DynamicBone_Init(&b);
    MATH_tdst_Matrix R = At(2, 3, 4), L = At(0, 0, 0), M = At(2, 3, 4);
    MDF_DynamicBone_Reinit(&b, &M, &L, &R);
    MATH_tdst_Matrix O = M, S = L;
    for (int f = 0; f < 10; ++f)
    {
        MDF_DynamicBone_Update(&b, &O, &S, &R, nullptr, nullptr, false);
        EXPECT_EQ(b.st_TipOffset.x, 0.0f);
        EXPECT_EQ(b.st_TipOffset.z, 0.0f);
        EXPECT_FLOAT_EQ(O.T.z, 4.0f);
        EXPECT_FALSE(std::isnan(O.I.x) || std::isnan(O.K.z));
    }
}

TEST_F(Bones, LimitRegionsAsATable)
{
    // A and B are the hard limits, along x and y. C and D are the soft ones, tilted towards z. A
    // limit counts as crossed when the dot product of n with it is negative: n = (1, -1, 0) gives
    // n.A = 1 and n.B = -1, so only B is crossed and the region is 2.
    MDF_tdst_BoneLimit l{};
    l.A = {1, 0, 0};
    l.B = {0, 1, 0};
    l.C = {0, -1, 0.5f};
    l.D = {-1, 0, 0.5f};
    struct
    {
        MATH_tdst_Vector n, v, expected;
        int32_t region;
        float ratio;
    } cases[] = {
        {{-1, -1, 0}, {-2, -3, 1}, {0, 0, 1}, 5, 0},     // both hard limits crossed: both components go
        {{-1, -1, 0}, {2, 3, 1}, {2, 3, 1}, 5, 0},       // moving back in: kept
        {{1, -1, 0}, {-2, -3, 1}, {-2, 0, 1}, 2, 0},     // B only
        {{-1, 1, 0}, {-2, -3, 1}, {0, -3, 1}, 1, 0},     // A only
        {{1, 2, 0}, {0, 2, -1}, {0, 4, -1}, 4, 2},       // soft C, v.C = -2.5 < 0: B part times 2
        {{1.5f, 1, 2}, {2, 0, -1}, {1, 0, -1}, 3, 0.5f},  // soft D, v.D = -2.5 < 0: A part times 0.5
        {{1, 1, 5}, {-2, -3, 1}, {-2, -3, 1}, 0, 0},     // free
    };
    for (auto& c : cases)
    {
        float ratio = 0;
        EXPECT_EQ(MDF_BoneLimit_Classify(&l, &c.n, &ratio), c.region);
        // A ratio is only compared for the two soft regions; the hard and free rows carry 0 as a
        // filler.
        if (c.region == 3 || c.region == 4)
        {
            EXPECT_FLOAT_EQ(ratio, c.ratio);
        }
        // Apply changes the vector in place, so it works on a copy of the table's entry.
        MATH_tdst_Vector v = c.v;
        MDF_BoneLimit_Apply(&l, &c.n, &v);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.region;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.region;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.region;
    }
}

TEST_F(Bones, BoneBlockVersionsByteOrdersAndBadCounts)
{
    for (bool big : {false, true})
        for (uint32_t version : {0u, 1u})
        {
            // The loader reads by this global, so it must match the order in which the block is
            // written below.
            BIG_gb_BigEndian = big;
            contentkit::DynamicBoneFields f;
            f.version = version;
            f.wind = 7.0f;
            f.inertia = 0.5f;
            f.limits.resize(2);
            // The marked values sit in the second limit, so they come out right only if the first
            // record is read with its full size. C and D get different components to show up a
            // swap.
            f.limits[1].c[2] = 3.0f;
            f.limits[1].d[0] = -4.0f;
            OBJ_tdst_GameObject* o = NewObject();
            MDF_tdst_Modifier* m = LoadOne(o, 22, contentkit::DynamicBoneBlock(f, big ? kBE : kLE));
            ASSERT_NE(m, nullptr);
            auto* b = static_cast<MDF_tdst_DynamicBone*>(m->p_Data);
            // Only version 1 carries the wind factor. Version 0 leaves the default 2, although the
            // field was set to 7.
            EXPECT_EQ(b->f_WindFactor, version == 1 ? 7.0f : 2.0f);
            EXPECT_EQ(b->f_Inertia, 0.5f);
            ASSERT_EQ(b->ul_LimitCount, 2u);
            EXPECT_EQ(b->pst_Limits[1].C.z, 3.0f) << "file order A, B, D, C";
            EXPECT_EQ(b->pst_Limits[1].D.x, -4.0f);
            // A copy owns its limits.
            MDF_CopyList(NewObject(), m);
            BIG_gb_BigEndian = 0;
        }
    contentkit::DynamicBoneFields bad;
    // The block claims 1000 limits but holds none, so the load must fail with -1 rather than read
    // past its end. The second value, 0xFFFFFFFF, does the same with a count whose product with a
    // record size no longer fits 32 bits.
    bad.countOverride = 1000;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{22, 0, contentkit::DynamicBoneBlock(bad, kLE)}}, kLE)),
              -1);
    bad.countOverride = 0xFFFFFFFF;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{22, 0, contentkit::DynamicBoneBlock(bad, kLE)}}, kLE)),
              -1);
}

TEST_F(Bones, Type22SwingsAroundItsFatherAndNeedsOne)
{
    OBJ_tdst_GameObject* father = NewObject(0, 0, 0, 10);
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Hierarchy);
    Attach(o, father, {1, 0, 0});
    MDF_tdst_Modifier* m = LoadOne(o, 22, contentkit::DynamicBoneBlock({}, kLE));
    MDF_ReinitAll(o);
    EXPECT_FALSE(m->ul_Flags & MDF_Cul_Disabled);
    for (int f = 0; f < 30; ++f) MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    EXPECT_LT(o->pst_Matrices->T.z, 10.0f) << "falls";
    EXPECT_NEAR(Length(Sub(o->pst_Matrices->T, father->pst_Matrices->T)), 1.0f, 1e-4f);
    MATH_tdst_Vector local = OBJ_GetLocalMatrix(o)->T;
    // The father is only translated, by 10 along z, so local z is global z minus 10. This fails if
    // the step moves the global matrix alone.
    EXPECT_NEAR(local.z, o->pst_Matrices->T.z - 10.0f, 1e-4f) << "local matrix brought in line";

    // Losing the father after reinit: not stepped.
    MATH_tdst_Vector before = o->pst_Matrices->T;
    o->pst_Base->pst_Hierarchy->pst_Father = nullptr;
    // The descriptor's apply is called directly and without another reinit, so the modifier isn't
    // marked disabled and the apply itself has to notice that the father is gone.
    m->pst_Desc->pfn_Apply(m, nullptr);
    EXPECT_EQ(o->pst_Matrices->T.z, before.z);

    // Without father at reinit: disabled.
    OBJ_tdst_GameObject* lone = NewObject();
    MDF_tdst_Modifier* n = LoadOne(lone, 22, contentkit::DynamicBoneBlock({}, kLE));
    MDF_ReinitAll(lone);
    EXPECT_TRUE(n->ul_Flags & MDF_Cul_Disabled);
}

TEST_F(Bones, Type33SwingsTheListedBones)
{
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_BaseObject, 0, 0, 5);
    // Three matrices make bones 0 to 2 valid: bone 2 below is the last one allowed, and bone 3
    // further down is the first to be refused.
    OBJ_SetAddMatrixCount(o, 3, false);
    contentkit::BoneSetEntry e;
    e.bone = 2;
    e.rest.t[0] = 2.0f;
    e.rest.type = MATH_Cul_TypeTranslation;
    std::string block = contentkit::BoneSetBlock(1, 4.0f, {e}, kLE);
    MDF_tdst_Modifier* m = LoadOne(o, 33, block);
    auto* d = static_cast<MDF_tdst_Type33*>(m->p_Data);
    EXPECT_EQ(d->f_Stored, 4.0f);
    MDF_ReinitAll(o);
    auto* bones = static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries);
    // The reinit puts the listed bone at the rest placement from the block, before any step is
    // made.
    EXPECT_EQ(bones[2].T.x, 2.0f);
    for (int f = 0; f < 20; ++f) MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    // The object stands at z = 5, so a negative z here shows that the bone's matrix is relative to
    // the object and not global.
    EXPECT_LT(bones[2].T.z, 0.0f) << "the bone sags in object space";
    EXPECT_NEAR(Length(bones[2].T), 2.0f, 1e-4f);
    EXPECT_EQ(bones[0].T.x, 0.0f) << "unlisted bones untouched";

    // A bone index beyond the matrix set is refused; so is a count beyond the bytes.
    e.bone = 3;
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{33, 0, contentkit::BoneSetBlock(1, 1, {e}, kLE)}}, kLE)), -1);
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{33, 0, contentkit::BoneSetBlock(1, 1, {}, kLE, 5)}}, kLE)), -1);
    // Another version keeps the defaults.
    OBJ_tdst_GameObject* p = NewObject();
    m = LoadOne(p, 33, contentkit::BoneSetBlock(2, 1, {}, kLE));
    // The block passes 1 as the stored value, so reading 2 shows that the default was kept and the
    // field skipped.
    EXPECT_EQ(static_cast<MDF_tdst_Type33*>(m->p_Data)->f_Stored, 2.0f);
    // Without a bone matrix set nothing happens.
    MDF_ReinitAll(p);
    MDF_ApplyFlagged(p, MDF_Cul_DisplayPass);
}

int g_Playing = 0;
// Instances count up from 10, so each sound gets its own handle and none equals -1, the value that
// marks a free impact slot.
int32_t g_NextSound = 10;
int32_t FakePlay(OBJ_tdst_GameObject*, int32_t category, uint32_t id, int32_t)
{
    g_Calls.push_back("play " + std::to_string(category) + " " + std::to_string(id));
    return g_NextSound++;
}
bool FakeIsPlaying(int32_t) { return g_Playing != 0; }

TEST_F(Bones, Type34ImpactSlotsAndActivity)
{
    MDF_gst_Services.pfn_PlaySound = FakePlay;
    MDF_gst_Services.pfn_IsPlaying = FakeIsPlaying;
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
    contentkit::BoneCopiesFields f;
    f.impactSound = 0x1234;
    contentkit::BoneCopy c;
    c.placement.t[0] = 100.0f;
    c.placement.type = MATH_Cul_TypeTranslation;
    c.restLocal.t[2] = 1.0f;
    c.restLocal.type = MATH_Cul_TypeTranslation;
    f.copies = {c, c};
    MDF_tdst_Modifier* m = LoadOne(o, 34, contentkit::BoneCopiesBlock(f, kLE));
    auto* d = static_cast<MDF_tdst_Type34*>(m->p_Data);
    ASSERT_EQ(d->ul_Count, 2u);
    EXPECT_EQ(d->ul_ImpactSound, 0x1234u);
    MDF_ReinitAll(o);

    g_Playing = 1;
    // Four pushers compete for three impact slots, with every sound reported as still playing so
    // that no slot comes free.
    OBJ_tdst_GameObject* pushers[4] = {NewObject(), NewObject(), NewObject(), NewObject()};
    EXPECT_TRUE(MDF_Type34_PlayImpact(d, pushers[0]));
    EXPECT_FALSE(MDF_Type34_PlayImpact(d, pushers[0])) << "one sound per object";
    EXPECT_TRUE(MDF_Type34_PlayImpact(d, pushers[1]));
    EXPECT_TRUE(MDF_Type34_PlayImpact(d, pushers[2]));
    EXPECT_FALSE(MDF_Type34_PlayImpact(d, pushers[3])) << "a fourth pusher is silent";
    EXPECT_EQ(g_Calls.size(), 3u);
    // The id is logged in decimal: 0x1234 is 4660. The 2 before it is the sound category.
    EXPECT_EQ(g_Calls[0], "play 2 4660");
    MDF_Type34_FreeFinishedImpacts(d);
    // Freeing changes nothing while the sounds play. Slots fill from the last to the first, so the
    // third pusher ends up in slot 0.
    EXPECT_EQ(d->ast_Impacts[0].pst_Object, pushers[2]) << "the last free slot is taken first";
    g_Playing = 0;
    MDF_Type34_FreeFinishedImpacts(d);
    // Once nothing plays, all slots return to -1, and the pusher that was refused before gets its
    // sound.
    for (auto& s : d->ast_Impacts) EXPECT_EQ(s.l_Instance, -1);
    EXPECT_TRUE(MDF_Type34_PlayImpact(d, pushers[3]));

    // No hero: every instance is near (activity 1).
    MDF_tdst_Type34Instance& in = d->pst_Instances[0];
    EXPECT_EQ(MDF_Type34_TestActivity(&in), 1);
    // A far hero: at rest, frozen (0); slightly bent, stepped without wind (2).
    OBJ_tdst_GameObject* hero = NewObject(0, -500, 0, 0);
    // The copies stand at x = 100, so this hero is 600 away. Moving it to x = 101 later brings it
    // within 1.
    AI_gpst_MainActors[0] = hero;
    // The velocity is set before each call so that the check after it can tell whether the
    // activity test cleared it.
    in.st_Bone.st_Velocity = {1, 1, 1};
    EXPECT_EQ(MDF_Type34_TestActivity(&in), 0);
    EXPECT_EQ(in.st_Bone.st_Velocity.x, 0.0f);
    float a = 0.2f;  // cos 0.2 = 0.980
    in.st_Local.K = {std::sin(a), 0, std::cos(a)};
    in.st_Bone.st_Velocity = {1, 1, 1};
    EXPECT_EQ(MDF_Type34_TestActivity(&in), 2);
    EXPECT_EQ(in.st_Bone.st_Velocity.x, 0.0f);
    // Both bends give activity 2, but the velocity is treated differently. At 0.2 rad (cosine
    // 0.980) it is cleared, at 0.5 rad (cosine 0.878) it is kept, so the limit lies between the
    // two.
    a = 0.5f;
    in.st_Local.K = {std::sin(a), 0, std::cos(a)};
    in.st_Bone.st_Velocity = {1, 1, 1};
    EXPECT_EQ(MDF_Type34_TestActivity(&in), 2);
    EXPECT_EQ(in.st_Bone.st_Velocity.x, 1.0f);
    // Near the hero: 1 again.
    hero->pst_Matrices->T = {101, 0, 0};
    EXPECT_EQ(MDF_Type34_TestActivity(&in), 1);

    // The apply draws every instance and leaves the owner's matrix and mask as they were.
    static int s_Draws;
    s_Draws = 0;
    // A lambda must capture nothing to become a plain function pointer, which is why the counter
    // is static and is reset by hand.
    MDF_gst_Services.pfn_DrawVisual = [](OBJ_tdst_GameObject* obj) {
        ++s_Draws;
        // While an instance is drawn, the owner's own matrix stands at the copy's placement, x =
        // 100. The checks after the apply confirm that it was put back.
        EXPECT_NEAR(obj->pst_Matrices->T.x, 100.0f, 1e-4f);
    };
    MATH_tdst_Matrix saved = *o->pst_Matrices;
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    EXPECT_EQ(s_Draws, 2);
    EXPECT_EQ(o->pst_Matrices->T.x, saved.T.x);
}

TEST_F(Bones, Type34VersionsAndBadCounts)
{
    contentkit::BoneCopiesFields f;
    f.version = 3;
    MDF_tdst_Modifier* m = LoadOne(NewObject(), 34, contentkit::BoneCopiesBlock(f, kLE));
    // A block of version 3 is just its four-byte version, so the load succeeds with every field at
    // its default.
    EXPECT_EQ(contentkit::BoneCopiesBlock(f, kLE).size(), 4u);
    EXPECT_EQ(static_cast<MDF_tdst_Type34*>(m->p_Data)->f_PushFactor, 2.0f);
    f.version = 1;
    f.pushFactor = 5.0f;
    m = LoadOne(NewObject(), 34, contentkit::BoneCopiesBlock(f, kLE));
    EXPECT_EQ(static_cast<MDF_tdst_Type34*>(m->p_Data)->f_PushFactor, 5.0f);
    // Version 1 has the push factor but no impact sound, which stays at 0xFFFFFFFF.
    EXPECT_EQ(static_cast<MDF_tdst_Type34*>(m->p_Data)->ul_ImpactSound, 0xFFFFFFFFu);
    f.countOverride = 3;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{34, 0, contentkit::BoneCopiesBlock(f, kLE)}}, kLE)),
              -1);
}

TEST_F(Bones, SpringDefaultBoxStopsAFall)
{
    OBJ_tdst_GameObject* father = NewObject(0, 0, 0, 10);
    struct
    {
        // The sideways pull decides which wall is reached: 1000 ends at x = 2, -1000 at x = -2.
        // With no pull, only the range is checked.
        float gx;
        float expectX;
    } cases[] = {{0, 1.0f}, {1000, 2.0f}, {-1000, -2.0f}};
    for (auto c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Hierarchy);
        Attach(o, father, {1, 0.5f, 0.5f});
        contentkit::SpringFields f;
        f.gravity[0] = c.gx;
        f.gravity[1] = -1000;
        f.gravity[2] = -1000;
        LoadOne(o, 19, contentkit::SpringBlock(f, kLE));
        MDF_ReinitAll(o);
        for (int i = 0; i < 300; ++i) MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        MATH_tdst_Vector local = OBJ_GetLocalMatrix(o)->T;
        // Exact equality is meant: the box sets the coordinate to its limit, so the object rests
        // at 0 and not merely near it, despite the strong pull along -y and -z.
        EXPECT_EQ(local.y, 0.0f);
        EXPECT_EQ(local.z, 0.0f);
        EXPECT_GE(local.x, -2.0f);
        EXPECT_LE(local.x, 2.0f);
        if (c.gx != 0)
        {
            EXPECT_EQ(local.x, c.expectX);
        }
        EXPECT_FLOAT_EQ(o->pst_Matrices->T.z, 10.0f + local.z);
    }
}

// Two steps worked by hand. Rest (0, 1, 1) under a father at the origin, the
// object let go 0.5 above it along y, dt 0.1, stiffness 10, damping 0.1, no
// gravity or wind.
// Step 1: the anchor moved by l = (0, -0.5, 0) from the stored start, t = 0,
// so w = (t - l) / dt = (0, 5, 0); r = (0, 1, 0), k = 0.5;
// a = -(0.1 x 5 + 10 x 0.5) r = (0, -5.5, 0); y = 1.5 - 5.5 x 0.01 = 1.445.
// Step 2: l = 0, t = (0, -0.055, 0), w = (0, -0.55, 0), k = 0.445;
// a = -(0.1 x -0.55 + 10 x 0.445) = -4.395; y = 1.445 - 0.055 - 0.04395.
TEST_F(Bones, SpringAndDampingTermsOverTwoSteps)
{
    OBJ_tdst_GameObject* father = NewObject(0, 0, 0, 0);
    OBJ_tdst_GameObject* o = nullptr;
    HangWithoutGravity(father, {0, 1, 1}, &o);
    // Attaching again after the reinit moves the object but leaves the stored rest at (0, 1, 1),
    // which gives the stretch of 0.5 that the first step starts from.
    Attach(o, father, {0, 1.5f, 1});
    // Set after the fixture's 1/60 s to keep the hand-worked numbers short; TearDown restores the
    // real value.
    TIM_gf_FrameTime = 0.1f;
    const float expected[] = {1.445f, 1.34605f};
    for (float y : expected)
    {
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        EXPECT_NEAR(o->pst_Matrices->T.y, y, 1e-5f);
        EXPECT_FLOAT_EQ(o->pst_Matrices->T.x, 0.0f);
        EXPECT_FLOAT_EQ(o->pst_Matrices->T.z, 1.0f);
        EXPECT_NEAR(OBJ_GetLocalMatrix(o)->T.y, y, 1e-5f);
    }
}

TEST_F(Bones, SpringAtItsAnchorWithoutForcesStaysAndVersionsRead)
{
    OBJ_tdst_GameObject* father = NewObject(0, 3, 0, 10);
    OBJ_tdst_GameObject* o = nullptr;
    MDF_tdst_Modifier* m = HangWithoutGravity(father, {0, 1, 1}, &o);
    for (int i = 0; i < 50; ++i) MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    // The anchor in global space is father plus rest: (3, 0, 10) + (0, 1, 1) = (3, 1, 11). Fifty
    // steps without any force must not drift from it.
    EXPECT_FLOAT_EQ(o->pst_Matrices->T.x, 3.0f);
    EXPECT_FLOAT_EQ(o->pst_Matrices->T.y, 1.0f);
    EXPECT_FLOAT_EQ(o->pst_Matrices->T.z, 11.0f);
    EXPECT_EQ(static_cast<MDF_tdst_Spring*>(m->p_Data)->f_WindFactor, 5.0f);
    contentkit::SpringFields f;
    f.version = 1;
    // A wind of 9 differs from the default 5, so the check below can tell a skipped field from one
    // that was read.
    f.wind = 9;
    f.stiffness = 3;
    for (bool big : {false, true})
    {
        BIG_gb_BigEndian = big;
        m = LoadOne(NewObject(), 19, contentkit::SpringBlock(f, big ? kBE : kLE));
        EXPECT_EQ(static_cast<MDF_tdst_Spring*>(m->p_Data)->f_WindFactor, 5.0f) << "version 1 keeps the default";
        EXPECT_EQ(static_cast<MDF_tdst_Spring*>(m->p_Data)->f_Stiffness, 3.0f);
        BIG_gb_BigEndian = 0;
    }
    // Without father: never moves.
    OBJ_tdst_GameObject* lone = NewObject(0, 1, 2, 3);
    LoadOne(lone, 19, contentkit::SpringBlock({}, kLE));
    MDF_ReinitAll(lone);
    MDF_ApplyFlagged(lone, MDF_Cul_DisplayPass);
    EXPECT_EQ(lone->pst_Matrices->T.z, 3.0f);
}
}  // namespace
