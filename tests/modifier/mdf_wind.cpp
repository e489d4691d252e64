// Wind sources, the gust and noise primitives, the shelter test and the two
// receivers.

#include <cmath>

#include "modifier/support/ModifierFixture.h"
#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJload.h"
#include "modifier/MDFwind.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

using namespace mdftest;

namespace
{

/// Segments the fake ray cast was asked about, and whether it reports a hit.
bool g_Wall = false;
// Counts the casts so that a test can prove a repeated query made none.
int g_Casts = 0;
// Ignores the segment and answers g_Wall, so a test raises or removes the wall between source and
// receiver without building any geometry.
bool FakeCast(OBJ_tdst_GameObject*, const MATH_tdst_Vector*, const MATH_tdst_Vector*, float)
{
    ++g_Casts;
    return g_Wall;
}

// Fixture for the wind tests. It holds the game clock and the ray cast in its own hands, so that
// every wind value follows from the source fields and the time a test chooses.
class Wind : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        MDF_Wind_Init();
        // Must come after the base SetUp, which resets the service table and would drop this fake.
        MDF_gst_Services.pfn_RayCastObjects = FakeCast;
        g_Wall = false;
        g_Casts = 0;
        m_SavedTime = TIM_gf_Time;
        TIM_gf_Time = 1.0f;
    }
    void TearDown() override
    {
        // The base class removes the test's objects, and their modifiers with them, so it has to
        // run before the table is checked for leftovers and freed.
        ModifierTest::TearDown();
        EXPECT_EQ(MDF_Wind_GetSourceTable()->ul_NbUsed, 0u) << "a source outlived its modifier";
        MDF_Wind_FreeSourceTable();
        TIM_gf_Time = m_SavedTime;
    }

    /// A source object at origin facing +Y (its local Y along the world axis
    /// given), strength fixed at s.
    MDF_tdst_WindSource* Source(float s, float x = 0, float y = 0, float z = 0)
    {
        OBJ_tdst_GameObject* o = NewObject(0, x, y, z);
        contentkit::WindFields f;
        // Equal limits take the gust out of the result: strength is min + (max - min) * gust, so
        // it stays s at any time.
        f.minStrength = f.maxStrength = s;
        MDF_tdst_Modifier* m = LoadOne(o, 27, contentkit::WindSourceBlock(f, kLE));
        // Gives the source its owner; without this step it has no direction and blows no wind.
        MDF_ReinitAll(o);
        // The modifier's data is a cell holding the pointer to the source, not the source itself,
        // hence the double indirection.
        return *static_cast<MDF_tdst_WindSource**>(m->p_Data);
    }

    OBJ_tdst_GameObject* Receiver(float x, float y, float z)
    {
        OBJ_tdst_GameObject* o = NewObject(0, x, y, z);
        MDF_WindReceiver_CreateSampled(o);
        return o;
    }

    // Runs one frame: moves the clock, refreshes the vector of each source in the table, then asks
    // for the object's wind. The answer is whether the object has any.
    bool Step(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out)
    {
        // A receiver tests one source per game-time value, so a step that left the clock alone
        // would test nothing new.
        TIM_gf_Time += 0.1f;
        // The table can have free entries between used ones, so the walk goes to p_End and skips
        // them instead of counting to ul_NbUsed.
        for (void** p = MDF_Wind_GetSourceTable()->p_Base; p < MDF_Wind_GetSourceTable()->p_End; ++p)
            if (!ARR_IsFreeEntry(*p)) MDF_WindSource_Update(static_cast<MDF_tdst_WindSource*>(*p));
        return MDF_Wind_GetObjectWind(o, out);
    }

    float m_SavedTime = 0;
};

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with a flat slope at both ends.
float Smoothstep(float x) { return x * x * (3 - 2 * x); }

TEST_F(Wind, GustWithoutJitterBiasOrLevelIsTheSmoothedTriangleWave)
{
    for (int i = 0; i < 1000; ++i)
    {
        // The samples run from -4.997 to 4.993; the extra 0.003 keeps them off the whole numbers,
        // which are checked separately below.
        float a = -5.0f + 0.01f * float(i) + 0.003f;
        float f = std::floor(a);
        float frac = a - f;
        // The lowest bit also tells odd from even below zero: -4.997 has the floor -5, which
        // counts as odd.
        bool odd = (int(f) & 1) != 0;
        // The wave rises through even cells and falls through odd ones. For a = 1.25 the floor is
        // 1 and the fraction 0.25, so the expected value is Smoothstep(0.75) = 0.84375.
        float expected = Smoothstep(odd ? 1 - frac : frac);
        EXPECT_NEAR(MDF_Wind_Gust(a, 0, 0, 0), expected, 1e-5f) << a;
    }
    for (int k = -4; k <= 4; ++k) EXPECT_FLOAT_EQ(MDF_Wind_Gust(float(k), 0, 0, 0), (k & 1) ? 1.0f : 0.0f) << k;
}

TEST_F(Wind, HashAgainstHandComputedValues)
{
    // INT32_MIN gives the same hash as 0, and negative keys give positive hashes, which the
    // division by 2^31 below relies on to land between 0 and 1.
    struct
    {
        int32_t k;
        int32_t h;
    } cases[] = {{0, 1376312589},   {1, 1316808037},         {-1, 107238581},        {17, 1327014469},
                 {-34, 501959307}, {123456789, 894613773}, {INT32_MIN, 1376312589}};
    for (auto c : cases)
    {
        EXPECT_EQ(MDF_Wind_Hash(c.k), c.h) << c.k;
        EXPECT_FLOAT_EQ(MDF_Wind_Random01(c.k), float(c.h) / 2147483648.0f);
    }
    // Smooth noise of 0 from its neighbours' hashes.
    auto n = [](int32_t h) { return 1.0f - float(h) / 1073741824.0f; };
    // The point itself weighs a half and each neighbour a quarter: -0.2818 / 2 + 0.9001 / 4 -
    // 0.2264 / 4 is about 0.0275.
    EXPECT_FLOAT_EQ(MDF_Wind_SmoothNoise(0), n(1376312589) / 2 + n(107238581) / 4 + n(1316808037) / 4);
    // The noise interpolates between whole points, also below zero.
    EXPECT_FLOAT_EQ(MDF_Wind_Noise(-1.0f), MDF_Wind_SmoothNoise(-1));
    // -0.25 lies three quarters of the way from -1 to 0, so the right-hand point weighs 0.75.
    // Truncating toward zero instead of taking the floor would pick the wrong pair.
    EXPECT_NEAR(MDF_Wind_Noise(-0.25f), 0.25f * MDF_Wind_SmoothNoise(-1) + 0.75f * MDF_Wind_SmoothNoise(0), 1e-6f);
    // Huge and NaN inputs convert to integers without undefined behaviour.
    EXPECT_FALSE(std::isinf(MDF_Wind_Noise(NAN)));
    EXPECT_FALSE(std::isinf(MDF_Wind_Gust(3e38f, 0.5f, 0.5f, 0.5f)));
}

TEST_F(Wind, GustStaysInItsRangeWithJitterBiasAndLevels)
{
    for (float b : {-0.5f, 0.0f, 0.7f})
        for (int i = 0; i < 400; ++i)
        {
            float g = MDF_Wind_Gust(-10.0f + 0.05f * float(i), b, 0.8f, 0.6f);
            EXPECT_GE(g, 0.0f);
            EXPECT_LE(g, 1.0f);
        }
    // Levels: the curve runs from A at a trough; continuous across cells.
    float before = MDF_Wind_Gust(2.0f - 1e-4f, 0, 0, 0.6f), after = MDF_Wind_Gust(2.0f + 1e-4f, 0, 0, 0.6f);
    // The two samples lie on either side of 2, where a falling cell meets a rising one. A level
    // chosen differently by the two cells would show up here as a jump.
    EXPECT_NEAR(before, after, 1e-3f);
}

TEST_F(Wind, EmptyTableGivesNoWindButTimeAdvances)
{
    OBJ_tdst_GameObject* o = Receiver(0, 5, 0);
    // Filled with sevens so that the zeros below prove the call wrote the vector even though it
    // found no wind.
    MATH_tdst_Vector out{7, 7, 7};
    EXPECT_FALSE(Step(o, &out));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    auto* r = static_cast<MDF_tdst_SampledWindReceiver*>(MDF_Wind_GetReceiver(o));
    EXPECT_EQ(r->f_LastTime, TIM_gf_Time);
    EXPECT_FALSE(MDF_Wind_UpdateReceiver(MDF_Wind_GetSourceTable(), o, nullptr, &out));
}

TEST_F(Wind, TwoSourcesGiveTheirMeanAndAThirdTakesSlotOne)
{
    MDF_tdst_WindSource* a = Source(2.0f);
    MDF_tdst_WindSource* b = Source(4.0f);
    OBJ_tdst_GameObject* o = Receiver(0, 5, 0);
    MATH_tdst_Vector out;
    // One source tested per game-time value.
    EXPECT_TRUE(Step(o, &out));
    // The second source is only reached on the second step; the mean (2 + 4) / 2 = 3 needs both
    // slots filled.
    EXPECT_TRUE(Step(o, &out));
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    // Same game time: no further test.
    int casts = g_Casts;
    MDF_Wind_GetObjectWind(o, &out);
    EXPECT_EQ(g_Casts, casts);
    auto* r = static_cast<MDF_tdst_SampledWindReceiver*>(MDF_Wind_GetReceiver(o));
    MDF_tdst_WindSource* first = r->apst_Slots[0];
    int32_t before = first->l_RefCount;
    MDF_tdst_WindSource* c = Source(10.0f);
    // Each step tests a single source, so with three in the table it can take up to three steps
    // before the new one has its turn.
    for (int i = 0; i < 3 && r->apst_Slots[0] != c; ++i) Step(o, &out);
    EXPECT_EQ(r->apst_Slots[0], c);
    EXPECT_EQ(first->l_RefCount, before - 1) << "the displaced source is released";
    // One reference belongs to the modifier and one to the receiver's slot.
    EXPECT_EQ(c->l_RefCount, 2);
    EXPECT_TRUE(r->apst_Slots[1] == a || r->apst_Slots[1] == b);
}

TEST_F(Wind, BehindThePlaneOrOutsideTheExtentsNeverReached)
{
    MDF_tdst_WindSource* s = Source(1.0f);
    // The volume starts at the source's plane and reaches 10 to each side, so 9.9 is in and 10.5
    // is out. Along the wind even a distance of 1e6 still counts as inside.
    struct
    {
        float x, y, z;
        bool inside;
    } cases[] = {{0, -0.01f, 0, false}, {0, -100, 0, false}, {0, 0.5f, 0, true},  {9.9f, 50, 0, true},
                 {10.5f, 5, 0, false},   {0, 5, -10.5f, false}, {0, 1e6f, 9.9f, true}};
    for (auto c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject(0, c.x, c.y, c.z);
        float d = 0;
        EXPECT_EQ(MDF_Wind_IsInside(s, o, &d), c.inside) << c.x << " " << c.y << " " << c.z;
        if (c.inside)
        {
            // The distance is measured along the wind, not to the source's centre: the point (9.9,
            // 50, 0) gives 50.
            EXPECT_FLOAT_EQ(d, c.y);
        }
    }
}

TEST_F(Wind, AWallBetweenDetachesAtTheNextTest)
{
    Source(3.0f);
    OBJ_tdst_GameObject* o = Receiver(0, 5, 0);
    MATH_tdst_Vector out;
    EXPECT_TRUE(Step(o, &out));
    g_Wall = true;
    // With a single source in the table each step tests that same source again, so the wall takes
    // effect on the very next one, and so does its removal.
    EXPECT_FALSE(Step(o, &out));
    g_Wall = false;
    EXPECT_TRUE(Step(o, &out));
}

TEST_F(Wind, TheShelterSegmentStartsBehindTheObjectsHalfThickness)
{
    MDF_tdst_WindSource* s = Source(1.0f);
    OBJ_tdst_GameObject* o = NewObject(0, 0, 6, 0);
    OBJ_tdst_BV bv{};
    // Half the box's thickness along the wind is 1. For an object at y = 6 the cast therefore
    // starts at 5 and runs 5 units back to the plane, which keeps it from starting inside the
    // object.
    bv.st_GMin = MATH_tdst_Vector{-1, -1, -1};
    bv.st_GMax = MATH_tdst_Vector{1, 1, 1};
    OBJ_tdst_BV* saved = o->pst_BV;
    o->pst_BV = &bv;
    // Static because only a lambda without captures converts to the service's function pointer,
    // and such a lambda can still write to statics.
    static MATH_tdst_Vector s_Start, s_Dir;
    static float s_Range;
    MDF_gst_Services.pfn_RayCastObjects = [](OBJ_tdst_GameObject*, const MATH_tdst_Vector* a,
                                             const MATH_tdst_Vector* d, float r) {
        s_Start = *a;
        s_Dir = *d;
        s_Range = r;
        return false;
    };
    EXPECT_TRUE(MDF_Wind_IsInside(s, o, nullptr));
    // The box lives on this test's stack, so the object must have its own back before TearDown
    // removes it.
    o->pst_BV = saved;
    EXPECT_FLOAT_EQ(s_Start.y, 5.0f);
    EXPECT_FLOAT_EQ(s_Dir.y, -1.0f);
    EXPECT_FLOAT_EQ(s_Range, 5.0f);
}

TEST_F(Wind, ADestroyedSourceKeepsItsLastVectorUntilRefresh)
{
    OBJ_tdst_GameObject* owner = NewObject(0, 0, 0, 0);
    contentkit::WindFields f;
    f.minStrength = f.maxStrength = 6.0f;
    MDF_tdst_Modifier* m = LoadOne(owner, 27, contentkit::WindSourceBlock(f, kLE));
    MDF_ReinitAll(owner);
    OBJ_tdst_GameObject* o = Receiver(0, 5, 0);
    MATH_tdst_Vector out;
    EXPECT_TRUE(Step(o, &out));
    MDF_RemoveFromList(owner, m);
    MDF_Destroy(m);
    // The table entry goes with the modifier, but the receiver's reference keeps the record itself
    // alive, so the next step still reads the last vector of 6.
    EXPECT_EQ(MDF_Wind_GetSourceTable()->ul_NbUsed, 0u);
    EXPECT_TRUE(Step(o, &out));
    EXPECT_NEAR(out.y, 6.0f, 1e-5f);
    MDF_Wind_GetReceiver(o)->Reset();  // frees the record (ASan sees a late use)
    EXPECT_FALSE(Step(o, &out));
}

TEST_F(Wind, AmplitudeZeroBlowsAlongTheOwnersLocalY)
{
    OBJ_tdst_GameObject* owner = NewObject(0, 0, 0, 0);
    // Local Y is world -X.
    MATH_tdst_Matrix* g = owner->pst_Matrices;
    g->I = MATH_tdst_Vector{0, 1, 0};
    g->J = MATH_tdst_Vector{-1, 0, 0};
    g->K = MATH_tdst_Vector{0, 0, 1};
    g->lType |= MATH_Cul_TypeRotation;
    contentkit::WindFields f;
    f.minStrength = 1.0f;
    f.maxStrength = 3.0f;
    MDF_tdst_Modifier* m = LoadOne(owner, 27, contentkit::WindSourceBlock(f, kLE));
    MDF_ReinitAll(owner);
    auto* s = *static_cast<MDF_tdst_WindSource**>(m->p_Data);
    for (float t : {0.25f, 1.5f, 7.75f})
    {
        TIM_gf_Time = t;
        MDF_WindSource_Update(s);
        // At 0.25 and 7.75 the gust is 0.15625 and the strength 1.3125; at 1.5 the gust is 0.5 and
        // the strength 2. The wind's x is the negative of that.
        float strength = 1.0f + 2.0f * MDF_Wind_Gust(t, 0, 0, 0);
        EXPECT_NEAR(s->st_Wind.x, -strength, 1e-5f);
        EXPECT_NEAR(s->st_Wind.y, 0.0f, 1e-6f);
        EXPECT_NEAR(s->st_Wind.z, 0.0f, 1e-6f);
    }
    // A source never reinitialised has no owner and no wind.
    MDF_tdst_WindSource bare;
    MDF_WindSource_Init(&bare);
    MDF_WindSource_Update(&bare);
    EXPECT_EQ(MATH_f_NormVector(&bare.st_Wind), 0.0f);
}

TEST_F(Wind, SourceBlockInBothByteOrdersAndTheEmptyForm)
{
    for (bool big : {false, true})
    {
        // LoadOne takes the byte order of the list around the block from this flag, so it has to
        // agree with the order the block is written in.
        BIG_gb_BigEndian = big;
        OBJ_tdst_GameObject* o = NewObject();
        contentkit::WindFields f;
        f.minStrength = 0.5f;
        f.halfWidth = 3.0f;
        f.noiseFrequency = 2.5f;
        MDF_tdst_Modifier* m = LoadOne(o, 27, contentkit::WindSourceBlock(f, big ? kBE : kLE));
        auto* s = *static_cast<MDF_tdst_WindSource**>(m->p_Data);
        EXPECT_EQ(s->f_MinStrength, 0.5f);
        EXPECT_EQ(s->f_HalfWidth, 3.0f);
        EXPECT_EQ(s->f_NoiseFrequency, 2.5f);
        // This field was not set above, so it shows the writer's default arriving intact next to
        // the changed ones.
        EXPECT_EQ(s->f_HalfDepth, 10.0f);
        contentkit::WindFields none;
        // The block then carries no parameters, and the source must keep the defaults of its own
        // initialisation.
        none.noParameters = 1;
        OBJ_tdst_GameObject* p = NewObject();
        m = LoadOne(p, 27, contentkit::WindSourceBlock(none, big ? kBE : kLE));
        s = *static_cast<MDF_tdst_WindSource**>(m->p_Data);
        EXPECT_EQ(s->f_MaxStrength, 1.0f);
        EXPECT_EQ(s->l_RefCount, 1);
        // The cut block below is written little-endian, so the flag must not stay set from the
        // last round.
        BIG_gb_BigEndian = 0;
    }
    // A cut block refuses the object and leaves no source in the table.
    OBJ_tdst_GameObject* o = NewObject();
    std::string cut = contentkit::WindSourceBlock({}, kLE).substr(0, 20);
    // Calls LoadList directly because LoadOne expects the read to succeed.
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{27, 0, cut}}, kLE)), -1);
    // The sources loaded in the loop still exist, yet the count is zero: reading alone enters
    // nothing in the table, only reinitialising does.
    EXPECT_EQ(MDF_Wind_GetSourceTable()->ul_NbUsed, 0u);
}

TEST_F(Wind, ObjectReaderMakesBothReceivers)
{
    // Flag 0x20: a sampled receiver, no file data.
    contentkit::Gao g;
    g.identity = OBJ_C_IdentityFlag_ExtendedObject;
    g.stateByte = 0x20;
    std::string file = contentkit::WriteGao(g, false);
    OBJ_tdst_GameObject* o =
        OBJ_ReadGameObject(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0x777);
    ASSERT_NE(o, nullptr);
    // Objects made by the reader bypass NewObject, so they are added by hand for TearDown to
    // remove.
    m_Objects.push_back(o);
    ASSERT_NE(MDF_Wind_GetReceiver(o), nullptr);
    EXPECT_EQ(MDF_Wind_GetReceiver(o)->GetKind(), 2u);

    // Flag 0x10: a linked receiver reading its 8 bytes.
    g.stateByte = 0x10;
    g.ext.windBlock = contentkit::LinkedWindBlock(0xFFFFFFFFu, kLE);
    file = contentkit::WriteGao(g, false);
    o = OBJ_ReadGameObject(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0x778);
    ASSERT_NE(o, nullptr);
    m_Objects.push_back(o);
    ASSERT_NE(MDF_Wind_GetReceiver(o), nullptr);
    EXPECT_EQ(MDF_Wind_GetReceiver(o)->GetKind(), 1u);

    // A block cut short refuses the file.
    g.ext.windBlock = "1234";
    file = contentkit::WriteGao(g, false);
    // Four bytes stand where eight are needed. The refusal yields no object, so there is nothing
    // to hand to m_Objects.
    EXPECT_EQ(OBJ_ReadGameObject(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0x779),
              nullptr);
}

TEST_F(Wind, LinkedReceiverFollowsTheLinkedObjectsSource)
{
    OBJ_tdst_GameObject* owner = NewObject(0, 0, 0, 0);
    contentkit::WindFields f;
    f.minStrength = f.maxStrength = 2.0f;
    MDF_tdst_Modifier* m = LoadOne(owner, 27, contentkit::WindSourceBlock(f, kLE));
    MDF_ReinitAll(owner);
    auto* s = *static_cast<MDF_tdst_WindSource**>(m->p_Data);
    OBJ_tdst_GameObject* o = NewObject(0, 100, -100, 100);  // far outside: linking ignores the volume
    auto* r = new MDF_tdst_LinkedWindReceiver;
    // The object holds the receiver from here on; the test never deletes it.
    o->pst_Extended->pst_SubStructure = r;
    MATH_tdst_Vector out{1, 1, 1};
    EXPECT_FALSE(Step(o, &out)) << "no source before the reset";
    // Unlike the sampled receiver, which writes zeros, a linked receiver without a source leaves
    // the caller's vector as it was.
    EXPECT_EQ(out.x, 1.0f);
    r->pst_Linked = owner;
    // Setting pst_Linked changes nothing by itself; Reset looks up the linked object's source and
    // takes a reference, which raises the count from 1 to 2.
    r->Reset();
    EXPECT_EQ(s->l_RefCount, 2);
    EXPECT_TRUE(Step(o, &out));
    EXPECT_NEAR(out.y, 2.0f, 1e-5f);
    // A linked object whose first modifier is no wind source gives no wind.
    OBJ_tdst_GameObject* plain = NewObject();
    LoadOne(plain, 26, contentkit::NoiseScaleBlock(std::array<float, 3>{1, 1, 1}.data(),
                                                   std::array<float, 3>{1, 1, 1}.data(),
                                                   std::array<float, 3>{0, 0, 0}.data(), kLE));
    r->pst_Linked = plain;
    r->Reset();
    // Reset gives up the old source even when the new object offers none, leaving just the
    // modifier's reference.
    EXPECT_EQ(s->l_RefCount, 1);
    EXPECT_FALSE(Step(o, &out));
}
}  // namespace
