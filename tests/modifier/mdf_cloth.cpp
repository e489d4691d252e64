// Particle cloth (type 18) and the two-dimensional noise.

#include <cmath>
#include <cstring>

#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "gfx/GEOobject.h"
#include "gfx/pending/GFXpending.h"
#include "modifier/MDFcloth.h"
#include "modifier/support/ModifierFixture.h"
#include "pc/TIMframe.h"

using namespace mdftest;

namespace
{

/// Perlin's published two-dimensional noise (single precision, as published),
/// over the same tables.
float ReferenceNoise2(const MATH_tdst_NoiseTables& T, float x, float y)
{
    auto setup = [](float v, int& b0, int& b1, float& r0, float& r1) {
        // The shift keeps t positive down to -4096, so the cast to int rounds down for negative
        // input too. For v = -0.25, t is 4095.75, the cell is 4095 & 255 = 255, its neighbour
        // wraps to 0, r0 is 0.75 and r1 is -0.25. From 4096 up a float moves in steps of about
        // 0.0005, a loss that the tested function has to share to stay within 1e-6.
        float t = v + 4096.0f;
        b0 = int(t) & 255;
        b1 = (b0 + 1) & 255;
        r0 = t - float(int(t));
        r1 = r0 - 1.0f;
    };
    // Flat at 0 and 1, so neighbouring cells join without a crease. An input of 0.25 gives 0.15625
    // and 0.5 stays 0.5.
    auto s_curve = [](float t) { return t * t * (3.0f - 2.0f * t); };
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    int bx0, bx1, by0, by1;
    float rx0, rx1, ry0, ry1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    int i = T.p[bx0], j = T.p[bx1];
    // The x cell picks a table entry and the y cell is added to it for a second lookup. The index
    // can go past 255, so the table has to be longer than one period.
    int b00 = T.p[i + by0], b10 = T.p[j + by0], b01 = T.p[i + by1], b11 = T.p[j + by1];
    float sx = s_curve(rx0), sy = s_curve(ry0);
    auto at2 = [&](int b, float rx, float ry) { return rx * T.g2[b][0] + ry * T.g2[b][1]; };
    // Blends along x on the lower edge of the cell, then on the upper edge, and last between the
    // two along y.
    float u = at2(b00, rx0, ry0), v = at2(b10, rx1, ry0);
    float a = lerp(sx, u, v);
    u = at2(b01, rx0, ry1);
    v = at2(b11, rx1, ry1);
    float b = lerp(sx, u, v);
    return lerp(sy, a, b);
}

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Holds the frame time at a sixtieth of a second for the tests that step, and builds cloth whose
// particles are the owner's extra matrices. Results are therefore read from the bones, not from
// the modifier.
class Cloth : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_Frame = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        TIM_gf_FrameTime = m_Frame;
        ModifierTest::TearDown();
    }
    /// An owner whose bone matrices hold an n x n grid (spacing 0.5) lying
    /// flat at z 0, top row (y 0) pinned, with structural sticks.
    OBJ_tdst_GameObject* Grid(int n, contentkit::ClothFields f, MDF_tdst_Modifier** out)
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_BaseObject);
        // The matrices must exist before the block is loaded and reinitialised, since every
        // particle is bound to one of them by index.
        OBJ_SetAddMatrixCount(o, n * n, false);
        auto* bones = static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
            {
                bones[r * n + c].T = MATH_tdst_Vector{0.5f * float(c), 0.5f * float(r), 0.0f};
                contentkit::ClothParticle p;
                // Flag 1 pins a particle; the rest are free to move.
                p.flags = r == 0 ? 1 : 0;
                p.binding = uint32_t(r * n + c);
                p.u = float(c);
                p.v = float(r);
                f.particles.push_back(p);
                // Joining each particle only to its left and upper neighbour makes every edge
                // once: a 10 by 10 grid gets 2 * 10 * 9 = 180 sticks. The rest length equals the
                // spacing, so the cloth starts unstretched.
                if (c > 0) f.sticks.push_back({uint32_t(r * n + c - 1), uint32_t(r * n + c), 0.5f});
                if (r > 0) f.sticks.push_back({uint32_t((r - 1) * n + c), uint32_t(r * n + c), 0.5f});
            }
        *out = LoadOne(o, 18, contentkit::ClothBlock(f, kLE));
        MDF_ReinitAll(o);
        return o;
    }
    MATH_tdst_Matrix* Bones(OBJ_tdst_GameObject* o)
    {
        // This cast holds only while the entries are matrices themselves, not references to
        // matrices.
        return static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries);
    }
    float m_Frame = 0;
};

// The frame time is limited to the range from 0.005 to about 0.0333 before smoothing. Smoothing 1
// takes the limited value as it is, so 0.1 gives 0.0333 and a negative time gives 0.005.
TEST_F(Cloth, SmoothedStepClampsTheFrameTime)
{
    MDF_tdst_Cloth d{};
    struct
    {
        float frame, expected;
    } cases[] = {{0.1f, 0.0333333f}, {0.001f, 0.005f}, {0.02f, 0.02f}, {-1.0f, 0.005f}};
    for (auto c : cases)
    {
        d.f_DtSmoothing = 1.0f;
        d.f_SmoothedStep = 0.033333335f;
        EXPECT_NEAR(MDF_Cloth_StepTime(&d, c.frame), c.expected, 1e-7f) << c.frame;
    }
    // Smoothing 0.5 goes half way.
    d.f_DtSmoothing = 0.5f;
    d.f_SmoothedStep = 0.02f;
    // From 0.02 half way towards 0.01 is 0.02 + 0.5 * (0.01 - 0.02) = 0.015.
    EXPECT_NEAR(MDF_Cloth_StepTime(&d, 0.01f), 0.015f, 1e-7f);
}

TEST_F(Cloth, Noise2MatchesThePublishedReference)
{
    for (int i = 0; i < 2000; ++i)
    {
        // The samples run from about -40 to 106 in x and from 17 down to -86 in y, so cells on
        // both sides of zero are covered.
        float pt[2] = {-40.0f + 0.0731f * float(i), 17.3f - 0.0519f * float(i)};
        EXPECT_NEAR(MDF_Noise2(&MATH_gst_Noise, pt), ReferenceNoise2(MATH_gst_Noise, pt[0], pt[1]), 1e-6) << i;
    }
    // Neither value fits an int, and converting such a float is undefined in C++, so the function
    // has to answer 0 before it picks a cell.
    float huge[2] = {3e9f, 0.5f}, nan[2] = {NAN, 1.0f};
    EXPECT_EQ(MDF_Noise2(&MATH_gst_Noise, huge), 0.0f);
    EXPECT_EQ(MDF_Noise2(&MATH_gst_Noise, nan), 0.0f);
}

// A plane keeps the side where the dot product of normal and position is at least D. For the wall,
// -x >= -4.75 means x <= 4.75. The cloth is 4.5 long and pinned at z 0, so it meets the floor at z
// -3 before it can hang straight.
TEST_F(Cloth, HangingClothKeepsItsSticksAndStaysOnThePlanes)
{
    contentkit::ClothFields f;
    f.planes.push_back({{0, 0, 1}, -3.0f});           // floor below the hanging cloth's reach
    f.planes.push_back({{0, 0.6f, 0.8f}, -4.0f});     // a slope
    f.planes.push_back({{-1, 0, 0}, -4.75f});         // a wall at x = 4.75
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* o = Grid(10, f, &m);
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    ASSERT_EQ(d->ul_ParticleCount, 100u);
    ASSERT_EQ(d->ul_StickCount, 180u);
    MATH_tdst_Matrix* bones = Bones(o);
    // A copy of bone 3, which lies in the pinned top row.
    MATH_tdst_Vector pinned = bones[3].T;
    for (int frame = 0; frame < 600; ++frame) MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    for (uint32_t s = 0; s < d->ul_StickCount; ++s)
    {
        const MDF_tdst_ClothStick& st = d->pst_Sticks[s];
        EXPECT_NEAR(Distance(bones[st.ul_A].T, bones[st.ul_B].T), 0.5f, 0.01f) << s;
    }
    for (int i = 0; i < 100; ++i)
        for (uint32_t k = 0; k < d->ul_PlaneCount; ++k)
        {
            const MDF_tdst_ClothPlane& pl = d->pst_Planes[k];
            // The small slack allows for float rounding when a particle rests on a plane.
            EXPECT_GE(MATH_f_DotProduct(&pl.st_Normal, &bones[i].T) - pl.f_D, -1e-4f) << i << " plane " << k;
        }
    EXPECT_LT(bones[95].T.z, -1.0f) << "the free rows hang";
    EXPECT_EQ(bones[3].T.x, pinned.x) << "pinned particles stay";
    EXPECT_EQ(bones[3].T.z, pinned.z);
}

TEST_F(Cloth, FrozenClothAndWindOffsets)
{
    contentkit::ClothFields f;
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* o = Grid(3, f, &m);
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    MDF_FreezeAll(o, false);
    // Any object would do as a marker. A live step clears the last hit, so finding it unchanged
    // shows that the frozen cloth did no work.
    d->pst_LastHit = o;
    MATH_tdst_Vector before = Bones(o)[7].T;
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    // Calling the apply function directly shows that freezing holds on this path as well as on the
    // flagged one.
    m->pst_Desc->pfn_Apply(m, nullptr);
    EXPECT_EQ(Bones(o)[7].T.z, before.z);
    EXPECT_EQ(d->pst_LastHit, o) << "frozen: the last hit stays";
    MDF_UnfreezeAll(o, false);
    // No wind and equal minimum and maximum: the noise offsets stay.
    m->pst_Desc->pfn_Apply(m, nullptr);
    EXPECT_EQ(d->f_NoiseOffsetU, 0.0f);
    EXPECT_EQ(d->pst_LastHit, nullptr);
    // A maximum above the minimum is what makes the wind vary, and only then does the noise offset
    // advance.
    MATH_tdst_Vector lo{0, 0, 0}, hi{0, 3, 0};
    MDF_Cloth_SetWindRange(o, &lo, &hi);
    m->pst_Desc->pfn_Apply(m, nullptr);
    EXPECT_GT(d->f_NoiseOffsetU, 0.0f);
    EXPECT_GT(MDF_Type18_GetMeanMotion(o), 0.0f);
    EXPECT_EQ(MDF_Cloth_GetLastHit(o), nullptr);
    // An object without a cloth answers 0.
    EXPECT_EQ(MDF_Type18_GetMeanMotion(NewObject()), 0.0f);
}

// A copy must bind its particles to the bones of its new owner. Positions are pointers into the
// bone array, so pointers taken over unchanged would make the copy move the source.
TEST_F(Cloth, CopiesOwnTheirArraysAndUnboundParticlesAreLeftOut)
{
    contentkit::ClothFields f;
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* o = Grid(3, f, &m);
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    OBJ_tdst_GameObject* copy = NewObject(OBJ_C_IdentityFlag_BaseObject);
    OBJ_SetAddMatrixCount(copy, 5, false);  // fewer bones: particles 5..8 unbound
    MDF_CopyList(copy, m);
    auto* c = static_cast<MDF_tdst_Cloth*>(copy->pst_Extended->pst_Modifiers->p_Data);
    EXPECT_NE(c->pst_Particles, d->pst_Particles);
    EXPECT_NE(c->pst_Sticks, d->pst_Sticks);
    EXPECT_EQ(c->pst_Particles[2].pst_Position, &Bones(copy)[2].T);
    // Bone 7 does not exist on the copy, so the particle has no position. The steps below must
    // pass over it and over the sticks that touch it.
    EXPECT_EQ(c->pst_Particles[7].pst_Position, nullptr);
    for (int i = 0; i < 30; ++i) MDF_ApplyFlagged(copy, MDF_Cul_DisplayPass);
    EXPECT_LT(Bones(copy)[4].T.z, 0.0f);
    EXPECT_EQ(Bones(o)[4].T.z, 0.0f) << "the source's bones are not the copy's";
}

// Particle 4 starts 0.1 above the centre of a ball of radius 0.4. Straight out from the centre, it
// has 0.3 to go before it lies on the surface. Gravity is off, so before the ball is live nothing
// else moves it.
TEST_F(Cloth, ParticlesArePushedOutOfASphereThatTouchesTheOwner)
{
    contentkit::ClothFields f;
    f.gravity[2] = 0;
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* o = Grid(3, f, &m);
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    // The owner's bounding sphere and its overlap list.
    OBJ_tdst_BV* bv = o->pst_BV;
    bv->st_GMin = MATH_tdst_Vector{0, 0, 0};
    // A bounding volume is marked as a sphere by a bit pattern in the z of its maximum, with the
    // centre in the minimum and the radius in the maximum's x. Copying the bytes keeps the pattern
    // exact, where an assignment would convert the number.
    std::memcpy(&bv->st_GMax.z, &OBJ_Cul_BVSphereWord, 4);
    bv->st_GMax.x = 10.0f;
    OBJ_tdst_GameObject* overlapping[2] = {};
    COL_tdst_OverlapList list{overlapping, 0};
    COL_tdst_ObjectCollision ownCol{&list, nullptr, nullptr};
    o->pst_Extended->pst_Collision = &ownCol;
    // A sphere of radius 0.4 around the centre particle (0.5, 0.5, 0), slightly off.
    OBJ_tdst_GameObject* ball = NewObject(OBJ_C_IdentityFlag_ColMap, 0.5f, 0.5f, -0.1f);
    ball->pst_BV->st_GMin = MATH_tdst_Vector{0, 0, 0};
    std::memcpy(&ball->pst_BV->st_GMax.z, &OBJ_Cul_BVSphereWord, 4);
    ball->pst_BV->st_GMax.x = 0.4f;
    COL_tdst_Sphere sphere{{0, 0, 0}, 0.4f};
    COL_tdst_Volume volume{&sphere, 0};
    COL_tdst_Cob cob{};
    cob.uc_Kind = COL_C_Kind_Sphere;
    cob.p_KindData = &volume;
    COL_tdst_Cob* cobs[1] = {&cob};
    COL_tdst_CobSet set{1, 0xFF, 0, 0, cobs, nullptr};
    COL_tdst_ObjectCollision ballCol{nullptr, nullptr, &set};
    COL_tdst_ObjectCollision* savedBall = ball->pst_Extended->pst_Collision;
    ball->pst_Extended->pst_Collision = &ballCol;
    overlapping[0] = o;  // the owner itself is skipped
    overlapping[1] = ball;
    list.ul_Count = 2;
    // The collision switch byte: objects whose collision objects are not live are left alone.
    const MATH_tdst_Vector before = Bones(o)[4].T;
    // The byte is read as signed: 127 is positive and switches the ball off, while 0x80 is -128
    // and makes it live.
    ball->pst_Extended->uc_Byte44 = 127;
    m->pst_Desc->pfn_Apply(m, nullptr);
    EXPECT_EQ(Distance(Bones(o)[4].T, before), 0.0f) << "switch not negative";
    EXPECT_EQ(d->pst_LastHit, nullptr);
    ball->pst_Extended->uc_Byte44 = 0x80;
    m->pst_Desc->pfn_Apply(m, nullptr);
    float dist = Distance(Bones(o)[4].T, MATH_tdst_Vector{0.5f, 0.5f, -0.1f});
    EXPECT_NEAR(dist, 0.4f, 1e-4f) << "put on the sphere";
    EXPECT_EQ(d->pst_LastHit, ball);
    // The collision structures and the overlap list are locals, so both objects must drop them
    // before this test returns.
    o->pst_Extended->pst_Collision = nullptr;
    ball->pst_Extended->pst_Collision = savedBall;
}

// The reinit first gives each bone named by the skin its reference translation, then negates the
// translations of all bones. Bone 1 goes from (1, 2, 3) to (5, 0, -4) and ends at (-5, 0, 4);
// bones 0 and 2 are just negated.
TEST_F(Cloth, ReinitPlacesTheSkinsBonesAndNegatesEveryTranslation)
{
    GEO_InitGeometryType();
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    OBJ_SetAddMatrixCount(o, 3, false);
    MATH_tdst_Matrix* bones = Bones(o);
    for (int i = 0; i < 3; ++i)
    {
        MATH_SetIdentityMatrix(&bones[i]);
        bones[i].T = MATH_tdst_Vector{1, 2, 3};
    }
    GEO_tdst_Geometry* g = GEO_Create(3, 0, 1, 0);
    GEO_tdst_Bone named{}, beyond{};
    named.uw_BoneIndex = 1;
    named.st_Reference.T = MATH_tdst_Vector{5, 0, -4};
    // One past the last valid index, so the record must be skipped instead of being written behind
    // the array.
    beyond.uw_BoneIndex = 3;  // the skeleton has three bones
    beyond.st_Reference.T = MATH_tdst_Vector{9, 9, 9};
    GEO_tdst_Bone* records[2] = {&named, &beyond};
    GEO_tdst_SkinBlock skin{0, 2, records};
    g->pst_SkinBlock = &skin;
    static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO = &g->st_Header;

    contentkit::ClothFields f;
    f.particles = {{1, 0, 0, 0}};
    MDF_tdst_Modifier* m = LoadOne(o, 18, contentkit::ClothBlock(f, kLE));
    MDF_ReinitAll(o);
    EXPECT_EQ(bones[1].T.x, -5.0f);
    EXPECT_EQ(bones[1].T.z, 4.0f);
    EXPECT_TRUE(bones[1].lType & MATH_Cul_TypeTranslation);
    for (int i : {0, 2})
    {
        EXPECT_EQ(bones[i].T.x, -1.0f) << i << ": every translation is negated";
        EXPECT_EQ(bones[i].T.z, -3.0f) << i;
    }
    (void)m;

    // Bone references instead of matrices: nothing is placed.
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_AddMatArePointer;
    MDF_Cloth_PlaceSkinBones(o);
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_AddMatArePointer;
    EXPECT_EQ(bones[1].T.x, -5.0f);
    // Without a skin block nothing changes either.
    g->pst_SkinBlock = nullptr;
    MDF_Cloth_PlaceSkinBones(o);
    // Another negation would have turned this back to 1.
    EXPECT_EQ(bones[0].T.x, -1.0f);
    // The visual lets go of the geometry before it is released. The skin block, a local, was
    // already taken off above.
    static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO = nullptr;
    GEO_Release(&g->st_Header);
}

TEST_F(Cloth, BlockFormsAndBadCounts)
{
    for (bool big : {false, true})
        for (uint32_t format : {1u, 2u, 3u})
        {
            BIG_gb_BigEndian = big;
            contentkit::ClothFields f;
            f.format = format;
            f.flags = 4;
            f.restFriction = 0.25f;
            f.particles = {{1, 0, 1, 2}, {0, 1, 3, 4}};
            f.sticks = {{0, 1, 2.0f}};
            f.planes = {{{0, 1, 0}, 7.0f}};
            MDF_tdst_Modifier* m = LoadOne(NewObject(), 18, contentkit::ClothBlock(f, big ? kBE : kLE));
            auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
            // Flags are read from format 3 on and the rest friction from format 2 on. An older
            // block leaves flag 4 clear and the friction at 0.5, whatever the fields said.
            EXPECT_EQ(d->ul_Flags & 0x4u, format == 3 ? 4u : 0u);
            EXPECT_EQ(d->f_RestFriction, format > 1 ? 0.25f : 0.5f);
            EXPECT_EQ(d->pst_Particles[1].f_V, 4.0f);
            EXPECT_EQ(d->pst_Sticks[0].f_Rest, 2.0f);
            EXPECT_EQ(d->pst_Planes[0].f_D, 7.0f);
            BIG_gb_BigEndian = 0;
        }
    contentkit::ClothFields f;
    f.particles = {{0, 0, 0, 0}};
    f.sticks = {{0, 1, 1.0f}};  // particle 1 does not exist
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{18, 0, contentkit::ClothBlock(f, kLE)}}, kLE)), -1);
    // Each fault is removed before the next one is set, so every refusal has a single cause.
    f.sticks.clear();
    f.iterations = 0xFFFFFFFF;  // would never end a frame
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{18, 0, contentkit::ClothBlock(f, kLE)}}, kLE)), -1);
    f.iterations = 2;
    f.stickIterations = 65;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{18, 0, contentkit::ClothBlock(f, kLE)}}, kLE)), -1);
    // The largest count accepted, right below the 65 refused above.
    f.stickIterations = 64;
    LoadOne(NewObject(), 18, contentkit::ClothBlock(f, kLE));
    // At 16 bytes a particle this count comes to 2^32 bytes, which wraps to 0 in 32 bits, so a
    // size check done in 32 bits would let it through.
    f.particleCountOverride = 0x10000000;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{18, 0, contentkit::ClothBlock(f, kLE)}}, kLE)), -1);
    contentkit::ClothFields empty;
    empty.format = 0;
    LoadOne(NewObject(), 18, contentkit::ClothBlock(empty, kLE));
}
}  // namespace
