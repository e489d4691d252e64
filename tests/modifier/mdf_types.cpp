// Noise scale, camera facing, shadows and instance copies.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "gfx/pending/GFXpending.h"
#include "modifier/MDFcamera.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFnoise.h"
#include "modifier/MDFshadow.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/EngineFixture.h"
#include "support/ModifierFixture.h"
#include "support/RecordedRun.h"

using namespace mdftest;

namespace
{

// Perlin's reference one-dimensional noise as published (float working
// variables, double argument and result), over the engine's tables.
double ReferenceNoise1(double arg)
{
    const int BM = 0xff;
    // Added to the argument so that the sum is positive for arguments above -4096, where int()
    // then rounds down instead of toward zero. For -0.25, t is 4095.75, bx0 is 255, bx1 wraps to
    // 0, rx0 is 0.75 and rx1 is -0.25.
    const int N = 0x1000;
    int bx0, bx1;
    float rx0, rx1, sx, t, u, v, vec[1];
    vec[0] = float(arg);
    t = vec[0] + N;
    bx0 = int(t) & BM;
    bx1 = (bx0 + 1) & BM;
    // Taken from the float sum, not from the argument: just above 4096 a float moves in steps of
    // 1/2048, so the fraction is rounded to those. The engine's function has to round the same way
    // to agree within 1e-6.
    rx0 = t - int(t);
    rx1 = rx0 - 1.0f;
    // Smooth blend weight, 0 at one lattice point and 1 at the next with no slope at either end;
    // at 0.5 it is 0.25 x 2 = 0.5.
    sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    u = rx0 * MATH_gst_Noise.g1[MATH_gst_Noise.p[bx0]];
    v = rx1 * MATH_gst_Noise.g1[MATH_gst_Noise.p[bx1]];
    // On a whole number rx0 and sx are both 0, so the result is 0 whatever the tables hold.
    return u + sx * (v - u);
}

using NoiseScale = ModifierTest;

TEST_F(NoiseScale, Noise1MatchesTheReference)
{
    // A fixed seed makes a failure repeatable. The range takes in negative arguments and goes past
    // 256, where the lattice index wraps.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(-300.0f, 300.0f);
    for (int i = 0; i < 10000; ++i)
    {
        float v = x(rng);
        ASSERT_NEAR(MDF_Noise1(&MATH_gst_Noise, v), ReferenceNoise1(v), 1e-6) << v;
    }
}


class NoiseScaleApply : public ModifierTest
{
protected:
    // Loads a type 26 modifier. The three arrays hold one value for each of x, y and z.
    MDF_tdst_Modifier* Load(OBJ_tdst_GameObject* o, const float min[3], const float max[3], const float speed[3])
    {
        return LoadOne(o, 26, contentkit::NoiseScaleBlock(min, max, speed, kLE), 0xFFFFFFFFu);
    }
};

TEST_F(NoiseScaleApply, EqualLimitsGiveThatScaleAndUnapplyRestores)
{
    OBJ_tdst_GameObject* o = NewObject();
    MATH_tdst_Vector two{2, 2, 2};
    MATH_SetMatrixScale(o->pst_Matrices, &two);
    // The same array serves as lower and upper limit, so the noise has no room to act and the
    // result must not depend on the time.
    float lim[3] = {0.5f, 3.0f, 1.25f}, speed[3] = {2, 3, 4};
    MDF_tdst_Modifier* m = Load(o, lim, lim, speed);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
    for (float time : {0.0f, 1.7f, 33.3f})
    {
        TIM_gf_Time = time;
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        MATH_tdst_Vector s;
        MATH_GetMatrixScale(&s, o->pst_Matrices);
        EXPECT_FLOAT_EQ(s.x, 0.5f);
        EXPECT_FLOAT_EQ(s.y, 3.0f);
        EXPECT_FLOAT_EQ(s.z, 1.25f);
        // The pass writes the scale into the object's matrix, so it has to be undone after
        // drawing. Repeating this at three times shows that the saved 2 is not replaced by the
        // modifier's own scale.
        MDF_UnapplyDisplayPass(o);
        MATH_GetMatrixScale(&s, o->pst_Matrices);
        EXPECT_FLOAT_EQ(s.x, 2.0f);
        EXPECT_FLOAT_EQ(s.z, 2.0f);
    }
    TIM_gf_Time = 0;
}

TEST_F(NoiseScaleApply, UnitScaleClearsTheFlagAndUnapplyPutsTheOldBack)
{
    OBJ_tdst_GameObject* o = NewObject();
    MATH_tdst_Vector old{1.5f, 2.5f, 3.5f};
    MATH_SetMatrixScale(o->pst_Matrices, &old);
    float one[3] = {1, 1, 1}, speed[3] = {1, 1, 1};
    Load(o, one, one, speed);
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    // A scale of 1, 1, 1 is stored as no scale, with the type flag cleared. Unapplying therefore
    // has to bring back the flag as well as the values.
    EXPECT_FALSE(MATH_b_TestScaleType(o->pst_Matrices));
    MDF_UnapplyDisplayPass(o);
    ASSERT_TRUE(MATH_b_TestScaleType(o->pst_Matrices));
    MATH_tdst_Vector s;
    MATH_GetMatrixScale(&s, o->pst_Matrices);
    EXPECT_FLOAT_EQ(s.y, 2.5f);
}

// Each axis is min + (noise + 1) / 2 x (max - min), with the noise taken at time x speed plus an
// offset of its own. The time counts from the AI's mark: 12 - 2 = 10. For y the argument is 10 x 2
// + 22 = 42, a whole number, so the noise is 0 and the scale is 2 + 0.5 x 4 = 4. With speed 0, z
// depends on its offset alone.
TEST_F(NoiseScaleApply, ScaleFollowsTheNoiseOfTheAITime)
{
    OBJ_tdst_GameObject* o = NewObject();
    float min[3] = {1, 2, 3}, max[3] = {3, 6, 4}, speed[3] = {0.5f, 2, 0};
    MDF_tdst_Modifier* m = Load(o, min, max, speed);
    TIM_gf_Time = 12.0f;
    AI_gf_TimeMark = 2.0f;
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    auto* d = static_cast<MDF_tdst_NoiseScale*>(m->p_Data);
    float tau = 10.0f;
    EXPECT_FLOAT_EQ(d->st_Current.x, 1 + (MDF_Noise1(&MATH_gst_Noise, tau * 0.5f + 6.11f) + 1) * 0.5f * 2);
    EXPECT_FLOAT_EQ(d->st_Current.y, 2 + (MDF_Noise1(&MATH_gst_Noise, tau * 2 + 22.0f) + 1) * 0.5f * 4);
    EXPECT_FLOAT_EQ(d->st_Current.z, 3 + (MDF_Noise1(&MATH_gst_Noise, 16.34f) + 1) * 0.5f * 1);
    EXPECT_GE(d->st_Current.y, 2.0f);
    EXPECT_LE(d->st_Current.y, 6.0f);
    MDF_UnapplyDisplayPass(o);
    // Both clocks are globals and would carry over into later tests.
    TIM_gf_Time = 0;
    AI_gf_TimeMark = 0;
}

class CameraFacing : public ModifierTest
{
protected:
    void Camera(float x, float y, float z)
    {
        m_Display.st_Camera.st_Matrix.T = {x, y, z};
        // The type word has to announce the translation, or code that goes by the type could take
        // the matrix as having none.
        m_Display.st_Camera.st_Matrix.lType |= MATH_Cul_TypeTranslation;
    }
};

// The object turns about its upright axis only. Its sight is -J, so -J must match the direction to
// the camera once the height is dropped, while K stays upright. The modifier carries no data, as
// its block is just a word to skip.
TEST_F(CameraFacing, FaceCameraTurnsTheSightTowardItAndKeepsK)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-20.0f, 20.0f);
    OBJ_tdst_GameObject* o = NewObject(0, 1, 2, 3);
    MDF_tdst_Modifier* m = LoadOne(o, 5, contentkit::SkipWordBlock(kLE));
    EXPECT_EQ(m->p_Data, nullptr);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
    for (int i = 0; i < 100; ++i)
    {
        Camera(u(rng), u(rng), u(rng));
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        const MATH_tdst_Matrix& g = *o->pst_Matrices;
        EXPECT_EQ(g.K.z, 1.0f);
        MATH_tdst_Vector toCam;
        MATH_SubVector(&toCam, &m_Display.st_Camera.st_Matrix.T, &g.T);
        toCam.z = 0;
        MATH_NormalizeVector(&toCam, &toCam);
        EXPECT_NEAR(-g.J.x, toCam.x, 1e-4f);
        EXPECT_NEAR(-g.J.y, toCam.y, 1e-4f);
        EXPECT_NEAR(g.J.z, 0.0f, 1e-6f);
    }
    // The camera is at (1, 2, 50) over an object at (1, 2, 3). Without the height the direction
    // has length 0 and cannot be normalised, so the matrix must stay as it was, byte for byte.
    Camera(1, 2, 50);  // straight above: no horizontal direction
    MATH_tdst_Matrix before = *o->pst_Matrices;
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    EXPECT_EQ(std::memcmp(&before, o->pst_Matrices, sizeof before), 0);
}

// The first word picks the layout. At 28 the target is a number, here 4, and no object reference
// is recorded. The other layouts record one reference and leave the number at -1. The 16-byte
// layout has no first value, so it gets 1000. The mode is the low byte of 0x301.
TEST_F(CameraFacing, CameraBoundLoadsEachFormat)
{
    struct Case
    {
        uint32_t w;
        uint32_t bytes;
        int32_t number;
        float v1;
    } cases[] = {{28, 28, 4, 7.0f}, {4, 16, -1, 1000.0f}, {24, 24, -1, 7.0f}, {0, 24, -1, 7.0f}};
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject();
        std::string block = contentkit::CameraBoundBlock(c.w, 0x301, 9.0f, 4, 0x00C0FFEEu, 7.0f, 8.0f, kLE);
        ASSERT_EQ(block.size(), c.bytes);
        size_t refs = m_Refs.size();
        MDF_tdst_Modifier* m = LoadOne(o, 7, block);
        auto* d = static_cast<MDF_tdst_CameraBound*>(m->p_Data);
        EXPECT_EQ(d->uc_Mode, 1);
        EXPECT_EQ(d->f_Distance, 9.0f);
        EXPECT_EQ(d->l_TargetNumber, c.number);
        EXPECT_EQ(d->f_Value1, c.v1);
        EXPECT_EQ(m_Refs.size() - refs, c.w == 28 ? 0u : 1u) << c.w;
        EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
        // The list is emptied between cases, so references from one block do not pile up behind
        // the next.
        m_Refs.clear();
    }
}

// Modes 1 and 2 are computed from a target. Without one they must leave the matrix exactly as it
// was.
TEST_F(CameraFacing, HaloAndTurnNeedATarget)
{
    for (uint32_t mode : {1u, 2u})
    {
        OBJ_tdst_GameObject* o = NewObject(0, 1, 2, 3);
        LoadOne(o, 7, contentkit::CameraBoundBlock(24, mode, 5.0f, 0, 0, 1, 1, kLE));
        Camera(0, -10, 0);
        MATH_tdst_Matrix before = *o->pst_Matrices;
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        EXPECT_EQ(std::memcmp(&before, o->pst_Matrices, sizeof before), 0) << mode;
    }
}

// The block names its target by its place in the owner's group, here 1. Swapping the member
// between two applies must change the result, so the object found the first time may not be kept.
// The empty slot 0 must do no harm.
TEST_F(CameraFacing, TargetNumberIsResolvedAtEveryApply)
{
    OBJ_tdst_GameObject* o = NewObject(0, 0, 0, 0);
    OBJ_tdst_GameObject* a = NewObject(0, 0, 5, 0);
    OBJ_tdst_GameObject* b = NewObject(0, 5, 0, 0);
    OBJ_tdst_GameObject* members[2] = {nullptr, a};
    GRP_tdst_Group group{members, 2};
    o->pst_Extended->pst_Group = &group;
    LoadOne(o, 7, contentkit::CameraBoundBlock(28, 2, 5.0f, 1, 0, 1, 1, kLE));
    Camera(0, 0, 10);
    m_Display.st_Camera.st_Matrix.I = {1, 0, 0};
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    EXPECT_NEAR(o->pst_Matrices->J.y, -1.0f, 1e-6f);  // away from a
    members[1] = b;
    m_Display.st_Camera.st_Matrix.I = {0, 1, 0};
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    EXPECT_NEAR(o->pst_Matrices->J.x, -1.0f, 1e-6f);  // away from b
    // The group is a local variable, so the object must stop pointing at it before the test
    // returns.
    o->pst_Extended->pst_Group = nullptr;
}

// Mode 0 puts the object 10 units in front of the camera and stretches it to fill the view. The
// camera looks along its K, which is +x here, so from x 1 the plane lands at x 11.
TEST_F(CameraFacing, ScreenPlaneCoversTheView)
{
    OBJ_tdst_GameObject* o = NewObject();
    o->pst_BV->st_GMin = {-5, 0, -3};
    LoadOne(o, 7, contentkit::CameraBoundBlock(24, 0, 10.0f, 0, 0, 1, 1, kLE));
    CAM_tdst_Camera& cam = m_Display.st_Camera;
    cam.ul_Flags = CAM_Cul_Perspective;
    cam.f_CenterX = 320;
    cam.f_CenterY = 240;
    // With this scale the view corner lies 320 / 320 x 10 = 10 units sideways and 240 / 320 x 10 =
    // 7.5 units up or down at distance 10. Dividing by the box corner's 5 and 3 gives the scales 2
    // and 2.5.
    cam.f_XScale = cam.f_YScale = 320;
    cam.st_Matrix.I = {0, 1, 0};
    cam.st_Matrix.J = {0, 0, 1};
    cam.st_Matrix.K = {1, 0, 0};
    Camera(1, 2, 3);
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    const MATH_tdst_Matrix& g = *o->pst_Matrices;
    EXPECT_FLOAT_EQ(g.T.x, 11.0f);
    EXPECT_FLOAT_EQ(g.T.y, 2.0f);
    EXPECT_EQ(g.I.y, 1.0f);
    EXPECT_EQ(g.J.x, -1.0f);
    EXPECT_EQ(g.K.z, -1.0f);
    ASSERT_TRUE(MATH_b_TestScaleType(&g));
    EXPECT_FLOAT_EQ(g.Sx, 2.0f);   // corner x -10 over -5
    EXPECT_FLOAT_EQ(g.Sz, 2.5f);   // corner y 7.5 over -3, negated
    EXPECT_FLOAT_EQ(g.Sy, 1.0f);
}

// A sphere of radius 3 at the origin is seen from distance 5. The circle where the sight lines
// touch it lies 9 / 5 = 1.8 toward the camera, and its radius is sqrt(9 - 1.8 x 1.8) = 2.4. The
// scale is that radius over 100, so 0.024. J points away from the camera.
TEST_F(CameraFacing, HaloSitsOnTheTangentCircle)
{
    OBJ_tdst_GameObject* o = NewObject();
    OBJ_tdst_GameObject* t = NewObject(0, 0, 0, 0);
    MDF_tdst_Modifier* m = LoadOne(o, 7, contentkit::CameraBoundBlock(24, 1, 3.0f, 0, 0, 1, 1, kLE));
    // The target is set directly, in place of resolving an object reference from the block.
    static_cast<MDF_tdst_CameraBound*>(m->p_Data)->pst_Target = t;
    Camera(0, -5, 0);
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    const MATH_tdst_Matrix& g = *o->pst_Matrices;
    EXPECT_NEAR(g.T.y, -9.0f / 5.0f, 1e-5f);  // r^2 / |C|
    float t2 = 9.0f - (9.0f / 5.0f) * (9.0f / 5.0f);
    EXPECT_NEAR(g.Sx, std::sqrt(t2) / 100.0f, 1e-4f);
    EXPECT_NEAR(g.J.y, 1.0f, 1e-6f);
}

using ShadowModifier = ModifierTest;

// Keys 0 and 0xFFFFFFFF mean no texture, giving index -1 and no retain. A texture that is not
// there yet is added before it is retained. The load also drops bit 0x40: 0x40043 goes in and
// 0x40003 comes out.
TEST_F(ShadowModifier, LoadReadsItsBytesAndFindsTheTexture)
{
    struct Case
    {
        uint32_t key;
        int32_t index;
        std::vector<std::string> calls;
    } cases[] = {
        {0xFFFFFFFFu, -1, {"shadow create"}},
        {0, -1, {"shadow create"}},
        {0x00000107u, 7, {"shadow create", "retain 7"}},
        {0x00000009u, 9, {"shadow create", "texture add", "retain 9"}},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        OBJ_tdst_GameObject* o = NewObject();
        contentkit::ShadowFields f;
        f.flags = 0x40040u | 0x3u;
        f.textureKey = c.key;
        f.colour = 0x80402010u;
        f.p8 = 0xAB;
        f.vec[1] = 4.5f;
        std::string block = contentkit::ShadowBlock(f, kLE);
        EXPECT_EQ(block.size(), 68u);
        MDF_tdst_Modifier* m = LoadOne(o, 6, block);
        auto* d = static_cast<MDF_tdst_Shadow*>(m->p_Data);
        EXPECT_EQ(d->ul_Flags, 0x40003u);
        EXPECT_EQ(d->l_TextureIndex, c.index);
        EXPECT_EQ(d->ul_Colour, 0x80402010u);
        EXPECT_EQ(d->uc_Param8, 0xAB);
        EXPECT_EQ(d->st_Vector.y, 4.5f);
        EXPECT_EQ(d->pst_Owner, o);
        EXPECT_EQ(g_Calls, c.calls);
        uint8_t marks[16] = {};
        // Marking sets a byte at the texture's index and nothing else. With index -1 the array
        // must stay zero, with nothing written in front of it.
        MDF_Shadow_MarkTextures(marks);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(marks[i], i == c.index ? 1 : 0);
        g_Calls.clear();
        OBJ_GameObject_Remove(o, false);
        // The object was removed by the test itself, so it is taken off the fixture's list to keep
        // it from being removed a second time.
        m_Objects.pop_back();
        std::vector<std::string> gone;
        if (c.index >= 0) gone.push_back("remove " + std::to_string(c.index));
        gone.push_back("shadow destroy");
        // A held texture is given back first and the shadow destroyed after it; without a texture
        // just the destroy call is made.
        EXPECT_EQ(g_Calls, gone);
    }
}

// The owner enters a world (activated and linked) and goes through its
// visibility pass: only an active owner that the pass shows casts.
TEST_F(ShadowModifier, OnlyActiveShownOwnersCast)
{
    struct Case
    {
        const char* what;
        bool live, deactivated;
        uint32_t flags;
        bool casts;
    } cases[] = {
        {"active and shown", true, false, 0x40000, true},
        {"deactivated", true, true, 0x40000, false},
        {"hidden by the pass (not live)", false, false, 0x40000, false},
        {"not drawn while active", true, false, 0x0, false},
    };
    // The count starts at 5 to show that MDF_Shadow_MarkVisible resets it even when no shadow is
    // cast.
    GDI_tdst_ShadowRecord record{5, nullptr};
    m_Display.pst_ShadowRecord = &record;
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
        contentkit::ShadowFields f;
        f.flags = c.flags;
        LoadOne(o, 6, contentkit::ShadowBlock(f, kLE));
        WOR_tdst_World* world = NewTestWorld();
        WOR_World_AddObject(world, o, 0);
        // The order matters: the world goes live, the object may then be deactivated, and the
        // visibility pass runs last so that it sees the final state.
        if (c.live) OBJ_World_MarkLive(world);
        if (c.deactivated) WOR_World_DeactivateObject(o, world);
        WOR_World_ComputeVisibility(world, &m_Display);
        // The world is gone before the shadows are marked, so the outcome rests on what the steps
        // above left on the owner.
        FreeTestWorld(world);
        g_Calls.clear();
        record.ul_Count = 5;
        MDF_Shadow_MarkVisible();
        EXPECT_EQ(record.ul_Count, 0u);
        EXPECT_EQ(g_Calls, c.casts ? std::vector<std::string>{"shadow clear"} : std::vector<std::string>{})
            << c.what;
        OBJ_GameObject_Remove(o, false);
        m_Objects.pop_back();
    }
    // The record is a local variable, so the display must let go of it before the test ends.
    m_Display.pst_ShadowRecord = nullptr;
}

class InstanceCopies : public ModifierTest
{
protected:
    // Gives the owner a type 31 modifier and puts an animated object at (1, 1, 1) into its first
    // object slot. The other slots stay empty, which the tests use for records that point at
    // nothing.
    MDF_tdst_Modifier* Place(std::vector<contentkit::InstanceRecord> records)
    {
        owner = NewObject();
        animated = NewObject(OBJ_C_IdentityFlag_Anims, 1, 1, 1);
        uint32_t keys[5] = {0, 0, 0, 0, 0};
        MDF_tdst_Modifier* m = LoadOne(owner, 31, contentkit::InstancesBlock(keys, records, kLE), 0xFFFFFFFFu);
        static_cast<MDF_tdst_Instances*>(m->p_Data)->apst_Objects[0] = animated;
        return m;
    }
    static contentkit::InstanceRecord At(float x, uint32_t object, uint32_t enabled)
    {
        contentkit::InstanceRecord r;
        r.matrix.t[0] = x;
        r.matrix.type = 2;
        r.object = object;
        r.enabled = enabled;
        return r;
    }
    OBJ_tdst_GameObject *owner = nullptr, *animated = nullptr;
};

// Of the four records one is disabled and one names the empty slot 1, so two are drawn.
// CountEnabled goes by the enabled words alone and still says 3. The events come once around the
// whole batch, not once for each copy.
TEST_F(InstanceCopies, EnabledRecordsDrawTheObjectAtTheirMatrices)
{
    MDF_tdst_Modifier* m = Place({At(10, 0, 1), At(20, 0, 0), At(30, 0, 1), At(40, 1, 1)});
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
    EXPECT_EQ(MDF_Type31_CountEnabled(m), 3);
    GFX_tdst_Object overlay{};
    animated->pst_Base->pst_OverlayMaterial = &overlay;
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_EQ(m_Display.pst_OverlayMaterial, &overlay) << "the object's draw context";
    // The overlay is a local variable, so the object must not keep pointing at it.
    animated->pst_Base->pst_OverlayMaterial = nullptr;
    std::vector<std::string> expected{"event 0", "draw 10.0 0.0 0.0", "draw 30.0 0.0 0.0", "event 1"};
    EXPECT_EQ(g_Calls, expected);
    // Drawing puts each record's matrix in the object's place for a moment; afterwards the object
    // must stand at (1, 1, 1) again.
    EXPECT_EQ(animated->pst_Matrices->T.x, 1.0f);
    EXPECT_EQ(animated->pst_Matrices->T.y, 1.0f);
}

// The copies are still drawn during a rewind, but events 0 and 1 are left out.
TEST_F(InstanceCopies, NoEventsWhileRewinding)
{
    Place({At(10, 0, 1)});
    g_Rewinding = true;
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"draw 10.0 0.0 0.0"});
}

TEST_F(InstanceCopies, FrozenOrNonAnimatedDrawNothing)
{
    MDF_tdst_Modifier* m = Place({At(10, 0, 1)});
    // Two separate reasons to draw nothing: first the frozen flag on the modifier, then, with that
    // flag off again, an object without the animation identity flag.
    m->ul_Flags |= MDF_Cul_Frozen;
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_TRUE(g_Calls.empty());
    m->ul_Flags &= ~MDF_Cul_Frozen;
    static_cast<MDF_tdst_Instances*>(m->p_Data)->apst_Objects[0] = NewObject();
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_TRUE(g_Calls.empty());
}

// Growing keeps record 0 and zeroes the new ones. Writes with a bad record index or a negative
// object number are ignored, and reads past the end give 0 or null. Object number 4 is the highest
// tried that is accepted. A count of 0 frees the array and leaves a null pointer.
TEST_F(InstanceCopies, AccessorsGrowZeroAndCheckRanges)
{
    MDF_tdst_Modifier* m = Place({At(10, 3, 1)});
    MDF_Type31_SetRecordCount(m, 3);
    EXPECT_EQ(MDF_Type31_GetRecordObject(m, 0), 3);
    EXPECT_EQ(MDF_Type31_GetRecordEnabled(m, 2), 0);
    MDF_Type31_SetRecordObject(m, 2, -4);
    EXPECT_EQ(MDF_Type31_GetRecordObject(m, 2), 0);
    MDF_Type31_SetRecordObject(m, 2, 4);
    EXPECT_EQ(MDF_Type31_GetRecordObject(m, 2), 4);
    EXPECT_EQ(MDF_Type31_GetRecordObject(m, 3), 0);
    MDF_Type31_SetRecordEnabled(m, 5, 1);
    // The write to record 5 above was dropped, so record 0 is still the only enabled one.
    EXPECT_EQ(MDF_Type31_CountEnabled(m), 1);
    MATH_tdst_Vector t{1, 2, 3}, I{1, 0, 0}, J{0, 1, 0}, K{0, 0, 1};
    MDF_Type31_SetRecordMatrix(m, 1, &t, &I, &J, &K);
    auto* d = static_cast<MDF_tdst_Instances*>(m->p_Data);
    EXPECT_EQ(d->pst_Records[1].st_Matrix.T.z, 3.0f);
    EXPECT_EQ(d->pst_Records[1].st_Matrix.w, 1.0f);
    EXPECT_EQ(MDF_Type31_GetObject(m, 0), animated);
    EXPECT_EQ(MDF_Type31_GetObject(m, 5), nullptr);
    EXPECT_EQ(MDF_FindType31(owner), m);
    MDF_Type31_SetRecordCount(m, 0);
    EXPECT_EQ(d->pst_Records, nullptr);
    EXPECT_EQ(MDF_Type31_GetRecordObject(m, 0), 0);
}

// With the owner's instance flag the recorder keeps the records; a rewind
// puts back their count, objects, enabled words and matrices, blended
// between the samples around the rewind's time.
TEST_F(InstanceCopies, TheTimeRecorderRewindsTheRecords)
{
    MDF_tdst_Modifier* m = Place({At(0, 0, 1), At(5, 2, 1)});
    auto* d = static_cast<MDF_tdst_Instances*>(m->p_Data);
    // Set before the run is built, so that the recorder takes the owner in with its records
    // included.
    owner->pst_Extended->uw_RecordFlags = 0x0020;
    RecordedRun run(owner);
    ASSERT_NE(run.Recorder().FindEntry(owner), nullptr);
    // Record 0 slides along x at 1 unit/s; a third record appears at 1 s.
    run.Record(120, [&](double t) {
        // The check for two records makes the array grow just once. Growing can move the array, so
        // the steps reach the records through d each time and keep no pointer to one.
        if (t >= 1.0 && d->l_Count == 2) MDF_Type31_SetRecordCount(m, 3);
        d->pst_Records[0].st_Matrix.T.x = float(t);
        if (d->l_Count == 3)
        {
            MDF_Type31_SetRecordObject(m, 2, 4);
            MDF_Type31_SetRecordEnabled(m, 2, 1);
        }
    });
    int blended = 0;
    run.Rewind(100, [&](int, double t) {
        ASSERT_GE(d->l_Count, 2);
        EXPECT_EQ(d->pst_Records[1].ul_Object, 2u);
        EXPECT_EQ(d->pst_Records[1].st_Matrix.T.x, 5.0f) << "still records stay";
        const float x = d->pst_Records[0].st_Matrix.T.x;
        ASSERT_NEAR(x, t, 0.55) << "at " << t;
        // Counts the steps at which x follows the time closely. A recorder that jumped from sample
        // to sample would meet the wide bound above but match this closely far less often.
        if (std::fabs(x - float(t)) < 0.05f) ++blended;
        if (d->l_Count == 3)
        {
            EXPECT_EQ(d->pst_Records[2].ul_Object, 4u);
        }
    });
    EXPECT_GT(blended, 20) << "between samples the matrix follows the time";
    // The rewind ends before the third record appeared at 1 s, so the count itself has to go back,
    // not just the contents.
    EXPECT_EQ(d->l_Count, 2) << "back before the third record";
    EXPECT_LT(d->pst_Records[0].st_Matrix.T.x, 0.6f);
}

// A copied modifier gets an array of its own with two zeroed records, so none is enabled. The
// object slots are carried over and point at the same object as before.
TEST_F(InstanceCopies, CopyGetsZeroedRecordsOfTheSameCount)
{
    MDF_tdst_Modifier* m = Place({At(10, 2, 1), At(20, 1, 1)});
    OBJ_tdst_GameObject* other = NewObject();
    MDF_CopyList(other, m);
    MDF_tdst_Modifier* c = First(other);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(MDF_Type31_CountEnabled(c), 0);
    EXPECT_EQ(static_cast<MDF_tdst_Instances*>(c->p_Data)->l_Count, 2);
    EXPECT_EQ(MDF_Type31_GetObject(c, 0), animated);
}

}  // namespace

namespace
{
// A plain TEST has no fixture, so the tables are set up here. NaN, the infinities and 3e9, which
// is past the 32-bit limit of about 2.147e9, cannot be converted to int with a defined result, so
// the function has to return 0 for them.
TEST(Noise1, OutsideTheWholeRangeIsZero)
{
    MATH_Init();
    for (float x : {NAN, INFINITY, -INFINITY, 3e9f, -3e9f, 1e30f}) EXPECT_EQ(MDF_Noise1(&MATH_gst_Noise, x), 0.0f) << x;
}
}  // namespace

namespace
{
using TextureMarking = ModifierTest;

// Going through the object's modifiers leaves mark 5 at 0. The shadow's texture is reached by the
// engine-wide marking instead, so a caller needs both calls.
TEST_F(TextureMarking, WorldMarkingTakesTheShadowsAndEachObjectsModifiers)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::ShadowFields f;
    f.textureKey = 0x00000105u;
    LoadOne(o, 6, contentkit::ShadowBlock(f, contentkit::ModifierForm{}));
    uint8_t marks[16] = {};
    MDF_CallExtraAll(o, marks);  // a shadow has no mark-textures operation of its own
    EXPECT_EQ(marks[5], 0);
    MDF_MarkEngineTextures(marks);
    EXPECT_EQ(marks[5], 1);
    // A null object must be accepted without a crash.
    MDF_CallExtraAll(static_cast<OBJ_tdst_GameObject*>(nullptr), marks);
}
}  // namespace
