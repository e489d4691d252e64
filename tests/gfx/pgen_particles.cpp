// Particle generators: the loader of every version, the pool, emitter lists,
// emission, the fixed-step simulation, phase colours and sprite quads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "contentkit/ParticleWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/FXmanager.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/PGENgenerator.h"
#include "gfx/support/GfxContent.h"
#include "platform/crt/CRTrand.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{

using contentkit::ParticleGenerator;

// A frame a little longer than 1/60 s: every update takes exactly one step.
constexpr float kFrame = 0.017f;

// Gives null when the loader refuses the bytes, which the tests on bad files depend on. The cast
// does not check the object's type; a test that cares asks GFX_ul_Type.
PGEN_tdst_Generator* Load(const std::string& bytes)
{
    return reinterpret_cast<PGEN_tdst_Generator*>(LoadGraphic(bytes));
}

// Meant for generators a test loaded directly. One made through Object is held by its visual and
// goes away with the game object.
void Free(PGEN_tdst_Generator* g)
{
    if (g) GFX_Release(&g->st_Header);
}

// Common ground for the particle tests. Object loads a generator, hangs it on a new game object
// and gives that object an emitter list; the tests then call emission and update by hand, with
// times they choose. TearDown removes the objects and checks that each particle chunk is back in
// the pool, so every test is a leak test too.
class Particles : public ::testing::Test
{
protected:
    // Resetting the emitter counter makes the first emitter's id 1, and a fixed random seed makes
    // emission repeat from run to run. Tests that name ids or compare positions rely on both.
    void SetUp() override
    {
        InstallGraphicTypes();
        PGEN_InstallType();
        PGEN_ResetEmitterCounter();
        LOA_InitAddressTables();
        CRT_srand(1);
        MATH_InitFastTables();
    }
    void TearDown() override
    {
        // Objects go first, as their emitters still hold particle chunks that the pool check below
        // expects back. The object types are initialised again last, once the generators have been
        // released.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        FX_Close();
        LOA_ClearAddressTables();
        EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount) << "particles left in the pool";
        GFX_InitObjectTypes();
    }

    /// A game object whose visual shows a generator loaded from g (version 23).
    OBJ_tdst_GameObject* Object(const ParticleGenerator& desc, PGEN_tdst_Generator** out = nullptr)
    {
        PGEN_tdst_Generator* g = Load(contentkit::WriteParticleGenerator(desc, 23));
        EXPECT_NE(g, nullptr);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        // The visual holds a reference to the generator from here on. It has to be set before the
        // next call, which builds the emitter list for this visual.
        v->pst_GO = GFX_Retain(&g->st_Header);
        PGEN_CreateEmitterList(v);
        objects.push_back(o);
        if (out) *out = g;
        return o;
    }
    // Adds up the live particles of all emitters of the object. An object without an emitter list
    // counts as 0, because the loop tests the pointer before it reads the count.
    static int32_t Count(OBJ_tdst_GameObject* o)
    {
        PGEN_tdst_EmitterList* l = PGEN_GetObjectEmitters(o);
        int32_t n = 0;
        for (int32_t i = 0; l && i < l->l_Count; ++i) n += l->pst_Emitters[i].uw_Count;
        return n;
    }
    std::vector<OBJ_tdst_GameObject*> objects;
};

// ------------------------------------------------------------------ loader

TEST_F(Particles, EveryVersionReadsBackWhatWasWritten)
{
    // The values are chosen to differ from what older versions fall back to, so a field that is
    // skipped, or read from the wrong place, shows up below.
    ParticleGenerator d;
    d.capacity = 40;
    d.flags = 0x1440;
    d.shape = 4;
    d.velocityMode = 2;
    d.axisOffset = 0.5f;
    d.shapeSize = {1, 2, 3};
    d.rate = 7;
    d.speedMin = 2, d.speedMax = 3, d.lifeBMin = 4, d.lifeBMax = 5, d.lifeAMax = 6;
    d.gravity = {0, 0, -9};
    d.friction = 0.9f;
    d.colours = {0x80402010, 0xFF0000FF, 0x00FF00FF, 0xFFFFFFFF};
    d.floorHeight = -1, d.spinMax = 2;
    d.columns = 4, d.rows = 2, d.framePeriod = 10;
    d.moreAngles = {1, 2, 3, 4, 5, 6, 7, 8};
    d.cameraAxis1 = 1, d.cameraAxis2 = 3;
    d.soundKey = 0x1234;
    d.motionMode = 3;
    d.motion = {1, 10, 28, 2.5f, 0.01f};
    d.attractorScale = 4;
    d.attractorCentre = {1, 2, 3};
    for (bool big : {false, true})
        for (uint32_t V = 9; V <= 23; ++V)
        {
            SCOPED_TRACE(testing::Message() << "version " << V << (big ? " big-endian" : ""));
            // The byte order is a global switch used during loading. It goes back to 0 right after
            // the load, before any assertion can leave the test and carry big-endian reading over
            // to others.
            BIG_gb_BigEndian = big;
            PGEN_tdst_Generator* g = Load(contentkit::WriteParticleGenerator(d, V, big));
            BIG_gb_BigEndian = 0;
            ASSERT_NE(g, nullptr);
            ASSERT_EQ(GFX_ul_Type(&g->st_Header), GFX_C_Type_ParticleGenerator);
            EXPECT_EQ(g->ul_ParticleCapacity, 40u);
            EXPECT_EQ(g->l_EmitterCapacity, 1);
            // Versions 12 to 15 gain 0x80000000 while loading; the file itself holds 0x1440.
            EXPECT_EQ(g->ul_Flags, V >= 12 && V < 16 ? 0x80001440u : 0x1440u);
            EXPECT_EQ(g->uc_Shape, 4);
            EXPECT_EQ(g->uc_VelocityMode, 2);
            EXPECT_FLOAT_EQ(g->af_ShapeSize[2], 3);
            EXPECT_FLOAT_EQ(g->f_Rate, 7);
            EXPECT_FLOAT_EQ(g->f_LifeAMax, 6);
            EXPECT_FLOAT_EQ(g->st_Gravity.z, -9);
            EXPECT_FLOAT_EQ(g->f_Friction, 0.9f);
            EXPECT_FLOAT_EQ(g->f_SpinMax, 2);
            // Up to 12 each channel v becomes v/4 + v/8 + ... + v/128 (0xFF: 0x78).
            std::array<uint32_t, 4> colours = d.colours;
            // The order matters: the four colours are first reduced, then for versions 9 and 10
            // the reduced first colour stands for all four. As an example, 0x20 becomes 8+4+2+1 =
            // 15 = 0x0F.
            if (V <= 12) colours = {0x3F1F0F07u, 0x78000078u, 0x00780078u, 0x78787878u};
            if (V <= 10) colours.fill(colours[0]);
            EXPECT_EQ(g->ul_ColourAStart, colours[0]);
            EXPECT_EQ(g->ul_ColourBStart, colours[1]);
            EXPECT_EQ(g->ul_ColourBEnd, colours[2]);
            EXPECT_EQ(g->ul_ColourCEnd, colours[3]);
            EXPECT_EQ(g->uc_Columns, V >= 12 ? 4 : 0);
            // The period was written as 10. Versions 12 to 20 store it in a coarser unit, so it is
            // multiplied by 4 to 40; from 21 it is taken as it stands.
            EXPECT_EQ(g->uc_FramePeriod, V < 12 ? 0 : (V <= 20 ? 40 : 10));
            EXPECT_FLOAT_EQ(g->af_MoreAngles[7], V > 14 ? 8.0f : 0.0f);
            EXPECT_EQ(g->uc_CameraAxis2, V >= 17 ? 3 : 0);
            EXPECT_EQ(g->ul_SoundKey, V > 17 ? 0x1234u : 0xFFFFFFFFu);
            EXPECT_EQ(g->uc_MotionMode, V > 21 ? 3 : 0);
            EXPECT_FLOAT_EQ(g->af_Motion[2], V > 21 ? 28.0f : 0.0f);
            // The scale appears one version later than the centre: version 22 already reads the
            // centre back but still has a scale of 0.
            EXPECT_FLOAT_EQ(g->f_AttractorScale, V > 22 ? 4.0f : 0.0f);
            EXPECT_FLOAT_EQ(g->st_AttractorCentre.y, V > 21 ? 2.0f : 0.0f);
            Free(g);
        }
}

TEST_F(Particles, LoadRulesForCapacityFramePeriodAndSecondFlags)
{
    struct Case
    {
        uint32_t version, capacity, flags2;
        uint8_t period;
        uint32_t wantCapacity, wantFlags;
        uint8_t wantPeriod;
    };
    // The rows sit on both sides of each limit. The period is kept in eight bits: 63 x 4 = 252
    // still fits, whereas 64 x 4 = 256 would not, so from 64 upwards the value is held at 255.
    const Case cases[] = {
        {23, 501, 0, 0, 32, 0x40, 0},          // above 500 becomes 32
        {23, 500, 0, 0, 500, 0x40, 0},         // 500 stays
        {20, 32, 0, 63, 32, 0x40, 252},        // below 64: x 4
        {20, 32, 0, 64, 32, 0x40, 255},        // else 255
        {21, 32, 0, 64, 32, 0x40, 64},         // from 21 as written
        {23, 32, 0x10, 0, 32, 0, 0},           // clears active
        {23, 32, 0x20, 0, 32, 0x2000040, 0},   // sets motion modes
        {15, 32, 0x10, 0, 32, 0x80000040, 0},  // no second flags before 20; 0x80000000 below 16
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " capacity " << c.capacity);
        ParticleGenerator d;
        d.capacity = c.capacity;
        d.flags2 = c.flags2;
        d.framePeriod = c.period;
        PGEN_tdst_Generator* g = Load(contentkit::WriteParticleGenerator(d, c.version));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->ul_ParticleCapacity, c.wantCapacity);
        // The whole word is compared. The second flags act on it in two ways: 0x10 takes 0x40 out
        // and 0x20 puts 0x2000000 in, but in a version 15 file neither has any effect.
        EXPECT_EQ(g->ul_Flags, c.wantFlags);
        EXPECT_EQ(g->uc_FramePeriod, c.wantPeriod);
        Free(g);
    }
}

// Builds the file byte by byte, so that a mistake made alike in the writer and the loader cannot
// go unnoticed. The same bytes are loaded and, at the end, compared with what the writer produces.
TEST_F(Particles, HandWrittenVersion12FileMatchesTheWriter)
{
    // Header type 11 version 12, capacity 8, payload version 12, flags 0x40,
    // shape 1, velocity mode 0, four floats, rate 2, 14 + 3 + 2 floats, four
    // colours, 8 floats, sheet 2 x 2 with period 3, three keys and two counts.
    std::string b;
    // Lowest byte first, whatever the byte order of the machine running the test; f32 sends the
    // bits of the float through the same path.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i))); };
    auto f32 = [&](float f) { uint32_t v; std::memcpy(&v, &f, 4); u32(v); };
    // The version is stated twice, once in the object header and once in the payload after the
    // capacity. The test on bad files changes the second alone.
    u32(11), u32(12), u32(8), u32(12), u32(0x40);
    b.push_back(1), b.push_back(0);
    f32(0.25f), f32(1), f32(2), f32(3), f32(2);
    // Each of the 14 floats holds its own position, so a field read from the wrong place gives
    // itself away: the maximum speed has to be 1 and the last maximum life 13.
    for (int i = 0; i < 14; ++i) f32(float(i));
    f32(0), f32(0), f32(-1), f32(0.5f), f32(0);
    u32(0xFF804020), u32(0x04040404), u32(0x06060606), u32(0x08080808);
    for (int i = 0; i < 8; ++i) f32(0);
    b.push_back(2), b.push_back(2), b.push_back(3);
    u32(0xFFFFFFFF), u32(0xFFFFFFFF), b.append(2, '\0'), u32(0xFFFFFFFF), b.append(2, '\0');
    PGEN_tdst_Generator* g = Load(b);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ul_ParticleCapacity, 8u);
    EXPECT_EQ(g->ul_Flags, 0x80000040u);
    EXPECT_EQ(g->uc_Shape, 1);
    EXPECT_FLOAT_EQ(g->f_AxisOffset, 0.25f);
    EXPECT_FLOAT_EQ(g->f_Rate, 2);
    EXPECT_FLOAT_EQ(g->f_SpeedMax, 1);
    EXPECT_FLOAT_EQ(g->f_LifeAMax, 13);
    EXPECT_FLOAT_EQ(g->st_Gravity.z, -1);
    EXPECT_FLOAT_EQ(g->f_Friction, 0.5f);
    // Halved toward 0: each channel v/4 + v/8 + ... + v/128.
    EXPECT_EQ(g->ul_ColourAStart, 0x783F1F0Fu);
    // Small values lose the most: 0x08 gives 2+1 and then nothing but zeros, which is 3.
    EXPECT_EQ(g->ul_ColourCEnd, 0x03030303u);
    // The sheet period 3 from the file, times 4 for this version.
    EXPECT_EQ(g->uc_FramePeriod, 12);
    Free(g);

    ParticleGenerator d;
    d.capacity = 8, d.flags = 0x40, d.shape = 1, d.axisOffset = 0.25f, d.shapeSize = {1, 2, 3}, d.rate = 2;
    d.speedMin = 0, d.speedMax = 1, d.angle1 = 2, d.angle2 = 3, d.widthMin = 4, d.widthMax = 5, d.heightMin = 6;
    d.heightMax = 7, d.lifeBMin = 8, d.lifeBMax = 9, d.lifeCMin = 10, d.lifeCMax = 11, d.lifeAMin = 12;
    d.lifeAMax = 13, d.gravity = {0, 0, -1}, d.friction = 0.5f, d.growth = 0;
    d.colours = {0xFF804020, 0x04040404, 0x06060606, 0x08080808};
    d.columns = 2, d.rows = 2, d.framePeriod = 3;
    // Any change to the writer's field order or sizes for version 12 shows here as a difference in
    // bytes, even if the loader was changed to match.
    EXPECT_EQ(contentkit::WriteParticleGenerator(d, 12), b);
}

TEST_F(Particles, BadFilesAreRefusedWithoutReadingPastTheirEnd)
{
    ParticleGenerator d;
    // Versions with different layouts are cut at each length from 8 bytes up to one short of
    // complete. Every cut has to be refused, so no field may be treated as optional at the end of
    // a file.
    for (uint32_t V : {9u, 12u, 16u, 20u, 23u})
    {
        const std::string whole = contentkit::WriteParticleGenerator(d, V);
        for (size_t n = 8; n < whole.size(); ++n)
        {
            // An exact-size copy so that a read past the end is caught.
            std::vector<char> cut(whole.begin(), whole.begin() + long(n));
            EXPECT_EQ(Load(std::string(cut.begin(), cut.end())), nullptr) << "version " << V << " cut at " << n;
        }
    }
    // 8 and 24 lie just outside the accepted range of 9 to 23. The header keeps its valid version
    // 12, so the refusal has to come from the payload's version.
    for (uint32_t version : {8u, 24u, 0xFFFFFFFFu})
    {
        d.payloadVersion = version;
        EXPECT_EQ(Load(contentkit::WriteParticleGenerator(d, 12)), nullptr) << "payload version " << version;
    }
    d.payloadVersion = 0;
    d.columns = 9, d.rows = 8;  // 72 cells: an 8-bit frame reaches 64
    EXPECT_EQ(Load(contentkit::WriteParticleGenerator(d, 23)), nullptr);
    // 64 cells is the largest sheet accepted, with frames 0 to 63. This load also shows that the
    // earlier refusal was due to the sheet and not to something else in the description.
    d.columns = 8, d.rows = 8;
    PGEN_tdst_Generator* g = Load(contentkit::WriteParticleGenerator(d, 23));
    EXPECT_NE(g, nullptr);
    Free(g);
    // The sheet is within its limit again, so the shape number is all that is left to refuse.
    d.shape = 11;
    EXPECT_EQ(Load(contentkit::WriteParticleGenerator(d, 23)), nullptr);
}

// ---------------------------------------------------------- pool, emitters

TEST_F(Particles, PoolTakesWholeChunksAndGivesThemBack)
{
    // Chunks hold 32 particles, so 33 take two of them, and the next allocation starts at a + 64
    // rather than a + 33.
    PGEN_tdst_Particle* a = PGEN_AllocParticles(33);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount - 2);
    PGEN_tdst_Particle* b = PGEN_AllocParticles(32);
    EXPECT_EQ(b, a + 64);
    // The count has to be the one that was asked for, since it determines how many chunks are
    // handed back.
    PGEN_FreeParticles(a, 33);
    EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount - 1);
    // A run of three does not fit before b: it starts after it.
    PGEN_tdst_Particle* c = PGEN_AllocParticles(65);
    EXPECT_EQ(c, b + 32);
    // Asks for the whole pool while four chunks are in use, one for b and three for c. There is no
    // partial result: the call returns null and takes nothing.
    EXPECT_EQ(PGEN_AllocParticles(PGEN_Cl_ChunkCount * 32), nullptr);
    PGEN_FreeParticles(b, 32);
    PGEN_FreeParticles(c, 65);
    EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount);
}

TEST_F(Particles, ThirtyThreeParticlesTakeTwoChunksAndFreeBoth)
{
    ParticleGenerator d;
    // With a rate of 0, the burst count passed to PGEN_Emit is the sole source of particles. Many
    // tests below use this to decide exactly how many there are.
    d.capacity = 33, d.rate = 0, d.lifeBMin = d.lifeBMax = 100;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_Emit(o, g, PGEN_GetObjectEmitters(o), 0.0f, 33, false);
    EXPECT_EQ(Count(o), 33);
    EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount - 2);
    PGEN_FreeEmitters(PGEN_GetObjectEmitters(o));
    EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount);
}

TEST_F(Particles, EmitterListGrowsByTwoUpTo33ThenOnlyDeadEmittersMakeRoom)
{
    ParticleGenerator d;
    // The budget flag matters here because an emitter counts as dead when its budget is used up
    // and it has no particles; further down, one is made dead by setting its budget to 0.
    d.flags = 0x40 | PGEN_Cul_Budget;
    d.rate = 0;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->l_Count, 1);
    EXPECT_EQ(list->pst_Emitters[0].l_Id, 1);
    const MATH_tdst_Vector at{1, 2, 3};
    std::vector<int32_t> ids;
    // Starting from one place and growing by two, the capacity runs 1, 3, 5 and so on to 33, which
    // these 32 additions fill exactly.
    for (int i = 0; i < 32; ++i) ids.push_back(PGEN_AddEmitter(g, o, &at, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids.back(), 33);
    EXPECT_EQ(list->l_EmitterCapacity, 33);
    EXPECT_EQ(list->l_Count, 33);
    EXPECT_FLOAT_EQ(list->pst_Emitters[5].st_Frame.T.y, 2.0f);
    EXPECT_EQ(PGEN_AddEmitter(g, o, &at, nullptr, nullptr, nullptr, nullptr), -1);
    // An emitter with no budget and no particles is dead: it makes room.
    list->pst_Emitters[7].l_Budget = 0;
    // The new emitter takes over the dead one's place, so the count stays at 33. Its id is 34,
    // which shows that the refused call before it did not use up an id.
    EXPECT_EQ(PGEN_AddEmitter(g, o, &at, nullptr, nullptr, nullptr, nullptr), 34);
    EXPECT_EQ(list->l_Count, 33);
    EXPECT_EQ(PGEN_GetEmitterCounter(), 35);
    // The second argument is an id, not a position in the list, which holds just 33 emitters at
    // this point.
    PGEN_RemoveEmitter(list, 34);
    EXPECT_EQ(list->l_Count, 32);
}

TEST_F(Particles, ReinitRebuildsTheListOfTheObjectBeingReinitialised)
{
    ParticleGenerator d;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    const MATH_tdst_Vector at{0, 0, 0};
    PGEN_AddEmitter(g, o, &at, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(PGEN_GetObjectEmitters(o)->l_Count, 2);
    // Restarting throws away the emitter added by hand and leaves a list with one emitter, as
    // after creation. The object is passed along because the emitters belong to it and not to the
    // generator.
    PGEN_Restart(g, o);
    EXPECT_EQ(PGEN_GetObjectEmitters(o)->l_Count, 1);
    EXPECT_EQ(g->l_RestartCount, 1);
}

// ---------------------------------------------------------------- emission

TEST_F(Particles, RateTenAtSixtyFramesEmitsEverySixthFrameAndExactlyAHundred)
{
    ParticleGenerator d;
    // Room for 200 and a life of 1000 s mean that neither the capacity nor dying particles can
    // affect the count.
    d.capacity = 200, d.rate = 10, d.lifeBMin = d.lifeBMax = 1000;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    std::vector<int> emittedAt;
    // 600 frames of 1/60 s are ten seconds, so a rate of 10 has to give 100 particles. The
    // fraction of a particle due in each frame must be carried over, or none would ever be
    // emitted.
    for (int frame = 1; frame <= 600; ++frame)
    {
        const int before = Count(o);
        PGEN_Emit(o, g, list, 1.0f / 60.0f, 0, false);
        if (Count(o) != before) emittedAt.push_back(frame);
    }
    EXPECT_EQ(Count(o), 100);
    ASSERT_GE(emittedAt.size(), 2u);
    // Ten a second at sixty frames a second is one every six frames. The frame of the first
    // emission is left open; what counts is that the spacing never drifts.
    for (size_t i = 1; i < emittedAt.size(); ++i) EXPECT_EQ(emittedAt[i] - emittedAt[i - 1], 6) << "emission " << i;
}

TEST_F(Particles, BudgetOfFiveEmitsFiveInAll)
{
    ParticleGenerator d;
    // The rate would allow 200 particles in the two seconds below. The limit of 5 comes from the
    // capacity, which serves as the emitter's budget under this flag.
    d.capacity = 5, d.flags = 0x40 | PGEN_Cul_Budget, d.rate = 100, d.lifeBMin = d.lifeBMax = 1000;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    for (int frame = 0; frame < 120; ++frame) PGEN_Emit(o, g, PGEN_GetObjectEmitters(o), 1.0f / 60.0f, 0, false);
    EXPECT_EQ(Count(o), 5);
    EXPECT_EQ(PGEN_GetObjectEmitters(o)->pst_Emitters[0].l_Budget, 0);
}

TEST_F(Particles, ShapesPlaceParticlesWithinTheirExtents)
{
    struct Case
    {
        uint8_t shape;
        float maxRadius;  // from the origin, with sizes 1, 2, 3
    };
    // The limits follow from the sizes 1, 2 and 3: the square root of 5 reaches the corner of a
    // flat 1 by 2 extent, and the square root of 14 the corner of a 1 by 2 by 3 box. The other
    // shapes depend on the first size alone, and shape 0 stays at the origin.
    const Case cases[] = {{0, 0.0f}, {1, std::sqrt(5.0f)}, {2, 1.0f}, {4, 1.0f}, {5, std::sqrt(14.0f)}, {8, 1.0f},
                          {10, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << int(c.shape));
        ParticleGenerator d;
        d.capacity = 64, d.rate = 0, d.shape = c.shape, d.shapeSize = {1, 2, 3}, d.lifeBMin = d.lifeBMax = 10;
        PGEN_tdst_Generator* g = nullptr;
        OBJ_tdst_GameObject* o = Object(d, &g);
        PGEN_Emit(o, g, PGEN_GetObjectEmitters(o), 0.0f, 64, false);
        const PGEN_tdst_Emitter& e = PGEN_GetObjectEmitters(o)->pst_Emitters[0];
        ASSERT_EQ(e.uw_Count, 64);
        for (int i = 0; i < 64; ++i)
        {
            const MATH_tdst_Vector& p = e.pst_Particles[i].st_Pos;
            EXPECT_LE(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), c.maxRadius + 0.01f);
        }
        if (c.shape == 8)  // a ring: all at its radius
        {
            // The limit checked above would also accept particles inside the ring, so the distance
            // itself is measured here, in the plane of the ring.
            EXPECT_NEAR(std::hypot(e.pst_Particles[0].st_Pos.x, e.pst_Particles[0].st_Pos.y), 1.0f, 0.01f);
        }
        PGEN_FreeEmitters(PGEN_GetObjectEmitters(o));
    }
}

TEST_F(Particles, VelocityModeZeroGoesAgainstTheThirdAxisAndRotationIsPacked)
{
    ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.speedMin = d.speedMax = 3, d.flags = 0x40 | PGEN_Cul_Rotation;
    d.angleMin = d.angleMax = 3.1415927f;  // half a turn: 512 of 1024
    d.spinMin = d.spinMax = -0.5f;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_Emit(o, g, PGEN_GetObjectEmitters(o), 0.0f, 1, false);
    const PGEN_tdst_Particle& p = PGEN_GetObjectEmitters(o)->pst_Emitters[0].pst_Particles[0];
    EXPECT_FLOAT_EQ(p.st_Speed.z, -3.0f);
    // The top ten bits hold the angle, with 1024 steps to a full turn. Half a turn lands so close
    // to 512 that cutting the float may give 511, which is why the next check accepts either.
    EXPECT_EQ(p.ul_Rotation >> 22, uint32_t(int32_t(3.1415927f * 162.97466f)) & 0x3FFu);
    EXPECT_GE(p.ul_Rotation >> 22, 511u);
    // Spin is kept as a sign and a size: bit 0x8000 marks the negative value and the low 15 bits
    // hold 0.5 x 10430.378, cut to 5215.
    EXPECT_EQ(p.ul_Rotation & 0x8000u, 0x8000u);
    EXPECT_EQ(p.ul_Rotation & 0x7FFFu, uint32_t(0.5f * 10430.378f));
}

TEST_F(Particles, RadialVelocityFollowsTheDistanceToThePoint)
{
    ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    PGEN_Emit(o, g, list, 0.0f, 1, false);
    PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
    // Placed by hand at a distance of 4 along x, so that the result can be worked out on paper: 4
    // x -0.375 = -1.5, a velocity towards the point.
    p.st_Pos = {4, 0, 0};
    const MATH_tdst_Vector P{0, 0, 0};
    PGEN_SetRadialVelocity(list, &P, 2.0f, 1.0f, 0.0f);
    // f = 1/4, k = (1 - 0.25) x -(0.5) = -0.375; velocity = d x k.
    EXPECT_FLOAT_EQ(p.st_Speed.x, -1.5f);
    EXPECT_FLOAT_EQ(p.st_Speed.y, 0.0f);
}

// -------------------------------------------------------------- simulation

TEST_F(Particles, HundredthSecondFramesStepEverySecondOrThirdFrame)
{
    ParticleGenerator d;
    // One long-lived particle serves as the clock: its remaining time changes just when a
    // simulation step is taken.
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 100;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    PGEN_Emit(o, g, list, 0.0f, 1, false);
    const PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
    int sinceStep = 0, steps = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        // Comparing the remaining time around the update shows whether a step took place, and the
        // check on its size below makes sure that one frame never takes two.
        const float before = p.f_TimeLeft;
        PGEN_Update(o, g, list, 0.01f, false);
        const float aged = before - p.f_TimeLeft;
        ++sinceStep;
        if (aged > 0.0f)
        {
            EXPECT_NEAR(aged, 0.016667f, 1e-5f) << "one step at frame " << frame;
            // Time left over is carried from frame to frame, so five frames of 0.01 s make three
            // steps of 1/60 s and the gaps are one or two frames. The first gap is not judged,
            // having no step before it.
            if (steps > 0)
            {
                EXPECT_TRUE(sinceStep == 1 || sinceStep == 2) << "frame " << frame;
            }
            ++steps;
            sinceStep = 0;
        }
    }
    EXPECT_NEAR(steps, 180, 1);  // 3 s of 1/60 s steps
}

TEST_F(Particles, ThreePhasesRunTheColoursAndFireThePhaseCSubGeneratorAfterTwoSeconds)
{
    // The generator to be fired sits on its own game object with its own emitter list. With a rate
    // of 0, any particle found there must have come from the phase change.
    ParticleGenerator sub;
    sub.capacity = 16, sub.rate = 0, sub.lifeBMin = sub.lifeBMax = 100;
    OBJ_tdst_GameObject* so = Object(sub);

    ParticleGenerator d;
    d.capacity = 4, d.rate = 0;
    d.lifeAMin = d.lifeAMax = d.lifeBMin = d.lifeBMax = d.lifeCMin = d.lifeCMax = 1;
    d.colours = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00FFFFFF};  // A start, B start, B end, C end
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    g->apst_SubGenerators[0] = so;
    // Three particles are asked for, which is the count the loop waits for when it notes the step
    // of firing.
    g->auw_SubCounts[0] = 3;
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    PGEN_Emit(o, g, list, 0.0f, 1, false);
    const PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
    EXPECT_EQ(PGEN_ul_ParticleColour(g, &p), 0xFF0000FFu);
    int firedAt = -1;
    // Stops as soon as the particle dies. Three phases of one second are 180 steps, so 200 leaves
    // some slack without letting a particle that never dies hang the test.
    for (int step = 1; step <= 200 && Count(o) == 1; ++step)
    {
        PGEN_Update(o, g, list, 1.0f / 60.0f, false);
        if (firedAt < 0 && Count(so) == 3) firedAt = step;
        if (step == 59)
        {
            EXPECT_EQ(p.ul_Flags & 3u, PGEN_Cul_PhaseA);
        }
        if (step == 90)
        {
            EXPECT_EQ(p.ul_Flags & 3u, PGEN_Cul_PhaseB);
            // Each phase lasts one second, so the time left is itself the blend factor. It falls
            // from 1 to 0, and the colour moves from the start colour, given second, to the end
            // colour, given first.
            EXPECT_EQ(PGEN_ul_ParticleColour(g, &p), MATH_BlendColor(0xFFFF0000, 0xFF00FF00, p.f_TimeLeft));
        }
        if (step == 170)
        {
            EXPECT_EQ(PGEN_ul_ParticleColour(g, &p), MATH_BlendColor(0x00FFFFFF, 0xFFFF0000, p.f_TimeLeft));
        }
    }
    // Phases A and B take 120 steps and phase C begins with the next one. The margin of 2 allows
    // for rounding when the steps are added up.
    EXPECT_NEAR(firedAt, 121, 2);
    EXPECT_EQ(Count(o), 0);
}

TEST_F(Particles, FloorAtZeroWithHalfBounceSendsAParticleBackAtHalfItsSpeed)
{
    ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10, d.flags = 0x40 | PGEN_Cul_Floor;
    d.floorHeight = 0, d.floorBounce = 0.5f, d.speedMin = d.speedMax = 2;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    // Velocity mode 0 goes along -K: the default frame's K is +z, so it falls.
    PGEN_Emit(o, g, list, 0.0f, 1, false);
    PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
    // One step at speed 2 covers 2/60 = 0.033, more than the 0.01 to the floor, so the very next
    // update has to hit it.
    p.st_Pos.z = 0.01f;
    ASSERT_FLOAT_EQ(p.st_Speed.z, -2.0f);
    PGEN_Update(o, g, list, kFrame, false);
    // The particle is set on the floor and not left below it, and its speed turns from -2 to +1 by
    // the bounce of 0.5. The update after this checks that it really leaves the floor.
    EXPECT_FLOAT_EQ(p.st_Pos.z, 0.0f);
    EXPECT_FLOAT_EQ(p.st_Speed.z, 1.0f);
    PGEN_Update(o, g, list, kFrame, false);
    EXPECT_GT(p.st_Pos.z, 0.0f);
}

TEST_F(Particles, AFloorThatKillsEndsTheParticleAtTheNextUpdate)
{
    ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10;
    d.flags = 0x40 | PGEN_Cul_Floor | PGEN_Cul_FloorKills, d.speedMin = d.speedMax = 2;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    PGEN_Emit(o, g, list, 0.0f, 1, false);
    // The counter is global and may already have been raised by other tests, so the check is on
    // the difference.
    const uint32_t hits = PGEN_gul_FloorHits;
    PGEN_Update(o, g, list, kFrame, false);
    // The hit is counted at once but the particle still exists after this update; the following
    // one removes it. Code that counts particles straight after a hit has to expect it to be
    // there.
    EXPECT_EQ(Count(o), 1);
    EXPECT_EQ(PGEN_gul_FloorHits, hits + 1);
    PGEN_Update(o, g, list, kFrame, false);
    EXPECT_EQ(Count(o), 0);
}

TEST_F(Particles, SpriteFrameModes)
{
    struct Case
    {
        uint32_t flags2;
        std::vector<uint32_t> frames;
    };
    const Case cases[] = {
        {4, {1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},  // ping-pong: 0 1 2 3 2 1 0 1 ...
        {1, {1, 2, 3, 0, 1, 2, 3, 0}},        // looping
        {0, {1, 2, 3, 3, 3, 3}},              // the last frame is held
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags 2 = " << c.flags2);
        ParticleGenerator d;
        d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 100;
        // The 2 by 2 sheet has frames 0 to 3. With a period of 0 each step moves on by one frame,
        // so one update matches one entry of the expected list.
        d.columns = 2, d.rows = 2, d.framePeriod = 0, d.flags2 = c.flags2;
        PGEN_tdst_Generator* g = nullptr;
        OBJ_tdst_GameObject* o = Object(d, &g);
        PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
        PGEN_Emit(o, g, list, 0.0f, 1, false);
        const PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
        // The current frame is kept in bits 8 to 14 of the particle's flags, and a fresh particle
        // starts at frame 0.
        EXPECT_EQ((p.ul_Flags >> 8) & 0x7F, 0u);
        for (uint32_t want : c.frames)
        {
            PGEN_Update(o, g, list, 1.0f / 60.0f, false);
            EXPECT_EQ((p.ul_Flags >> 8) & 0x7F, want);
        }
        PGEN_FreeEmitters(list);
    }
}

TEST_F(Particles, PlacedParticlesAgeButDoNotMove)
{
    ParticleGenerator d;
    // The gravity is there to be ignored: a particle moved like the others would soon leave the
    // height of 3 that is checked after 30 steps.
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10, d.gravity = {0, 0, -10};
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    const MATH_tdst_Vector at{1, 2, 3}, I{1, 0, 0}, J{0, 1, 0}, K{0, 0, 1};
    PGEN_EmitParticle(g, o, &at, &I, &J, &K, 0x10);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    ASSERT_EQ(Count(o), 1);
    const PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
    // The flags given by the caller are stored together with the mark that tells the update to
    // leave the position alone.
    EXPECT_EQ(p.ul_Flags & 0xFFu, PGEN_Cul_Placed | 0x10u);
    float w;
    // For a placed particle this word does not hold packed angle and spin but a float, the
    // quaternion's w. The sign is dropped in the check because a quaternion and its negative
    // describe the same rotation.
    std::memcpy(&w, &p.ul_Rotation, 4);
    EXPECT_FLOAT_EQ(std::fabs(w), 1.0f);  // the identity's quaternion
    for (int i = 0; i < 30; ++i) PGEN_Update(o, g, list, kFrame, false);
    EXPECT_FLOAT_EQ(p.st_Pos.z, 3.0f);
    EXPECT_NEAR(p.f_TimeLeft, 10.0f - 30 * 0.016667f, 1e-4f);
    // Capacity 4 takes three placed particles: count + 1 must stay below it.
    PGEN_EmitParticle(g, o, &at, &I, &J, &K, 0);
    PGEN_EmitParticle(g, o, &at, &I, &J, &K, 0);
    PGEN_EmitParticle(g, o, &at, &I, &J, &K, 0);
    EXPECT_EQ(Count(o), 3);
}

TEST_F(Particles, BudgetedGeneratorFinishesWhenItsParticlesAreGone)
{
    ParticleGenerator d;
    d.capacity = 2, d.rate = 0, d.lifeBMin = d.lifeBMax = 0.05f, d.flags = 0x40 | PGEN_Cul_Budget;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    PGEN_Emit(o, g, list, 0.0f, 2, false);
    // Uses up the budget by hand. Without this the emitter would still have something to emit and
    // could not finish when its two particles die.
    list->pst_Emitters[0].l_Budget = 0;
    bool finished = false;
    // A life of 0.05 s is three steps, so ten updates are ample. The update's return value is what
    // reports that the generator has finished.
    for (int i = 0; i < 10 && !finished; ++i) finished = PGEN_Update(o, g, list, 1.0f / 60.0f, false);
    EXPECT_TRUE(finished);
    EXPECT_EQ(o->uc_StateFlags & 0x08, 0x08);
    // Finishing also gives the particle storage back to the pool and clears the pointer, so
    // references taken to those particles must not be used after this.
    EXPECT_EQ(list->pst_Emitters[0].pst_Particles, nullptr);
}

// ----------------------------------------------------------------- sprites

TEST_F(Particles, SpriteQuadsSpanTheirAxesWithTheirSheetCells)
{
    ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10;
    // Width and height count from the centre: 0.5 and 0.25 give a quad 1 wide and 0.5 high, as the
    // corner table below shows.
    d.widthMin = d.widthMax = 0.5f, d.heightMin = d.heightMax = 0.25f;
    d.columns = 4, d.rows = 2;
    d.cameraAxis1 = 1, d.cameraAxis2 = 2;  // the emitter frame's I and J
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    const MATH_tdst_Vector at{0, 0, 0}, I{1, 0, 0}, J{0, 1, 0}, K{0, 0, 1};
    // The emitter made with the object is replaced by one with a frame the test states itself,
    // because the sprites are to be spanned by that frame's first two axes.
    PGEN_RemoveEmitter(list, 1);
    PGEN_AddEmitter(g, o, &at, &I, &J, &K, nullptr);
    PGEN_Emit(o, g, list, 0.0f, 2, false);
    PGEN_tdst_Particle* p = list->pst_Emitters[0].pst_Particles;
    p[0].st_Pos = {10, 20, 30};
    p[1].st_Pos = {-1, -1, -1};
    p[1].ul_Flags |= 5u << 8;  // frame 5: column 1, row 1
    PGEN_DrawSprites(o);
    // The sprites are written into a geometry owned by the particle code, so it is looked at after
    // drawing and is not released here.
    GEO_tdst_Geometry* s = PGEN_pst_SpriteGeometry();
    ASSERT_NE(s, nullptr);
    // Two particles with four corners make 8 points and with two triangles each 4 triangles. The
    // 32 texture coordinates depend on the sheet instead: 4 x 2 cells with four corners each.
    ASSERT_EQ(s->l_NbPoints, 8);
    ASSERT_EQ(s->l_NbUVs, 32);
    ASSERT_EQ(s->dst_Element[0].l_NbTriangles, 4);
    const float corners[4][2] = {{-0.5f, -0.25f}, {-0.5f, 0.25f}, {0.5f, 0.25f}, {0.5f, -0.25f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(s->dst_Point[k].x, 10 + corners[k][0]);
        EXPECT_FLOAT_EQ(s->dst_Point[k].y, 20 + corners[k][1]);
        EXPECT_FLOAT_EQ(s->dst_Point[k].z, 30);
    }
    const GEO_tdst_Triangle* t = s->dst_Element[0].dst_Triangle;
    // Triangles 2 and 3 belong to the second particle, whose points follow the four of the first.
    EXPECT_EQ(t[2].auw_Index[0], 4);
    EXPECT_EQ(t[2].auw_UV[0], 20);  // 4 x frame 5
    const GEO_tdst_UV& uv = s->dst_UV[t[2].auw_UV[1]];  // second corner: left, top of cell (1, 1)
    // A cell is 1/4 wide and 1/2 high, so column 1 begins at U 0.25. Rows count downwards from V
    // 1, which puts row 1 between 0.5 and 0.
    EXPECT_FLOAT_EQ(uv.fU, 0.25f);
    EXPECT_FLOAT_EQ(uv.fV, 0.5f);
    EXPECT_FLOAT_EQ(s->dst_UV[t[2].auw_UV[0]].fV, 0.0f);
    EXPECT_EQ(s->dul_PointColors[1], PGEN_ul_ParticleColour(g, &p[0]));
}

TEST_F(Particles, RotatedSpriteTurnsItsAxesByTheTableAngle)
{
    ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10;
    // Different limits for the width make the generator keep a size for each particle. The random
    // width is then overwritten by hand, so that the expected corner is known.
    d.widthMin = 1, d.widthMax = 2, d.heightMin = d.heightMax = 1;  // per-particle sizes
    d.cameraAxis1 = 1, d.cameraAxis2 = 2;
    PGEN_tdst_Generator* g = nullptr;
    OBJ_tdst_GameObject* o = Object(d, &g);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    const MATH_tdst_Vector at{0, 0, 0}, I{1, 0, 0}, J{0, 1, 0}, K{0, 0, 1};
    PGEN_RemoveEmitter(list, 1);
    PGEN_AddEmitter(g, o, &at, &I, &J, &K, nullptr);
    PGEN_Emit(o, g, list, 0.0f, 1, false);
    PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
    p.st_Pos = {0, 0, 0};
    p.f_Width = 1, p.f_Height = 1;
    // The angle sits in the top ten bits, 1024 to a full turn, so 256 is a quarter. The spin bits
    // below stay 0, and no update runs before drawing.
    p.ul_Rotation = 256u << 22;  // a quarter turn: A' = B, B' = -A
    PGEN_DrawSprites(o);
    const GEO_tdst_Geometry* s = PGEN_pst_SpriteGeometry();
    // Corner 0 = -A' - B' = -B + A = (1, -1).
    EXPECT_NEAR(s->dst_Point[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(s->dst_Point[0].y, -1.0f, 1e-5f);
}

}  // namespace
